<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="it_IT">
    <context>
        <name>HelpPdfDialog</name>
        <message>
            <source>Quorvex Data Recovery</source>
            <translation>Quorvex Data Recovery</translation>
        </message>
        <message>
            <source>Close</source>
            <translation>Chiudi</translation>
        </message>
        <message>
            <source>Help</source>
            <translation>Guida</translation>
        </message>
        <message>
            <source>Help page not found.</source>
            <translation>Pagina della guida non trovata.</translation>
        </message>
        <message>
            <source> of </source>
            <translation> di </translation>
        </message>
    </context>
    <context>
        <name>AboutDialog</name>
        <message>
            <source>Quorvex Data Recovery</source>
            <translation>Quorvex Data Recovery</translation>
        </message>
        <message>
            <source>Version</source>
            <translation>Versione</translation>
        </message>
        <message>
            <source>O. S.</source>
            <translation>S. O.</translation>
        </message>
        <message>
            <source>Product Information</source>
            <translation>Informazioni sul prodotto</translation>
        </message>
        <message>
            <source>System Information</source>
            <translation>Informazioni di sistema</translation>
        </message>
        <message>
            <source>Copyright © Quorvex. All rights reserved.</source>
            <translation>Copyright © Quorvex. Tutti i diritti riservati.</translation>
        </message>
        <message>
            <source>View User License</source>
            <translation>Visualizza la licenza d'uso</translation>
        </message>
        <message>
            <source>Close</source>
            <translation>Chiudi</translation>
        </message>
    </context>
    <context>
        <name>AboutDlg</name>
        <message>
            <source>Quorvex Data Recovery</source>
            <translation>Quorvex Data Recovery</translation>
        </message>
        <message>
            <source>About</source>
            <translation>Informazioni</translation>
        </message>
    </context>
    <context>
        <name>CleanInfoDlg</name>
        <message>
            <source>Quorvex Data Recovery </source>
            <translation>Quorvex Data Recovery </translation>
        </message>
    </context>
    <context>
        <name>DriveListWindow</name>
        <message>
            <source>Quorvex Data Recovery</source>
            <translation>Quorvex Data Recovery</translation>
        </message>
        <message>
            <source>Quorvex Marlune for Data Recovery</source>
            <translation>Quorvex Marlune for Data Recovery</translation>
        </message>
        <message>
            <source>Select Location</source>
            <translation>Seleziona posizione</translation>
        </message>
        <message>
            <source>Common Locations</source>
            <translation>Posizioni comuni</translation>
        </message>
        <message>
            <source>Connected Drives</source>
            <translation>Unità collegate</translation>
        </message>
        <message>
            <source>Restart as Administrator</source>
            <translation>Riavvia come amministratore</translation>
        </message>
        <message>
            <source>No drive could be read. Reading disks needs administrator rights.</source>
            <translation>Non è stato possibile leggere alcuna unità. La lettura dei dischi richiede i diritti di amministratore.</translation>
        </message>
        <message>
            <source>Some drives could not be read. Reading disks needs administrator rights.</source>
            <translation>Non è stato possibile leggere alcune unità. La lettura dei dischi richiede i diritti di amministratore.</translation>
        </message>
        <message>
            <source>No drive was found.</source>
            <translation>Nessuna unità trovata.</translation>
        </message>
        <message>
            <source>Reading disks needs administrator rights, but pkexec is not installed. Start the program as root instead, for example with: sudo %1</source>
            <translation>La lettura dei dischi richiede i diritti di amministratore, ma pkexec non è installato. Avvii invece il programma come root, ad esempio con: sudo %1</translation>
        </message>
        <message>
            <source>The program could not be started with administrator rights.</source>
            <translation>Non è stato possibile avviare il programma con i diritti di amministratore.</translation>
        </message>
        <message>
            <source>Other Locations</source>
            <translation>Altre posizioni</translation>
        </message>
        <message>
            <source>Scan</source>
            <translation>Scansiona</translation>
        </message>
        <message>
            <source>Desktop</source>
            <translation>Desktop</translation>
        </message>
        <message>
            <source>Recover Data from Desktop</source>
            <translation>Recupera dati dal desktop</translation>
        </message>
        <message>
            <source>My Documents</source>
            <translation>Documenti</translation>
        </message>
        <message>
            <source>Recover from My Documents</source>
            <translation>Recupera da Documenti</translation>
        </message>
        <message>
            <source>Choose Location</source>
            <translation>Scegli posizione</translation>
        </message>
        <message>
            <source>Recover from Specific Location</source>
            <translation>Recupera da una posizione specifica</translation>
        </message>
        <message>
            <source>Can't Find Drive</source>
            <translation>Unità non trovata</translation>
        </message>
        <message>
            <source>Recover Lost Partition</source>
            <translation>Recupera partizione persa</translation>
        </message>
        <message>
            <source>Recover from Disk Image</source>
            <translation>Da immagine disco</translation>
        </message>
        <message>
            <source>Create or Use Disk Image for Recovery</source>
            <translation>Crea o usa un'immagine disco per il recupero</translation>
        </message>
        <message>
            <source>RAID Recovery</source>
            <translation>Recupero RAID</translation>
        </message>
        <message>
            <source>Recover Data from RAID Drives</source>
            <translation>Recupera dati da unità RAID</translation>
        </message>
        <message>
            <source>Deep Scan</source>
            <translation>Scansione approfondita</translation>
        </message>
        <message>
            <source>Enable in case of a severe corruption for a thorough scan</source>
            <translation>Da attivare in caso di danni gravi per una scansione accurata</translation>
        </message>
        <message>
            <source>Choose the location before clicking the 'Scan' button.</source>
            <translation>Scelga la posizione prima di fare clic sul pulsante 'Scansiona'.</translation>
        </message>
        <message>
            <source> free of </source>
            <translation> liberi di </translation>
        </message>
        <message>
            <source>Free space : </source>
            <translation>Spazio libero : </translation>
        </message>
        <message>
            <source>Drive</source>
            <translation>Unità</translation>
        </message>
        <message>
            <source>Blank Media</source>
            <translation>Supporto vuoto</translation>
        </message>
        <message>
            <source>The chosen location is not on a drive listed under Connected Drives.</source>
            <translation>La posizione scelta non si trova su un'unità elencata in Unità collegate.</translation>
        </message>
        <message>
            <source>The chosen location lies on a %1 file system, which cannot be scanned.</source>
            <translation>La posizione scelta si trova su un file system %1, che non può essere analizzato.</translation>
        </message>
        <message>
            <source>The disc in the drive has changed. Choose the drive again.</source>
            <translation>Il disco nell'unità è cambiato. Scelga di nuovo l'unità.</translation>
        </message>
        <message>
            <source>The CD/DVD drive cannot be opened for reading.</source>
            <translation>Impossibile aprire l'unità CD/DVD in lettura.</translation>
        </message>
        <message>
            <source>Not answering - %1</source>
            <translation>Non risponde - %1</translation>
        </message>
        <message>
            <source>Looking for drives...</source>
            <translation>Ricerca delle unità...</translation>
        </message>
        <message>
            <source>The drive does not answer. It is read again; scan it once its size shows.</source>
            <translation>L'unità non risponde. Viene letta di nuovo; analizzarla quando ne compare la dimensione.</translation>
        </message>
    </context>
    <context>
        <name>ExtendedMediumMessageDlg</name>
        <message>
            <source>Quorvex Data Recovery</source>
            <translation>Quorvex Data Recovery</translation>
        </message>
        <message>
            <source>Information</source>
            <translation>Informazioni</translation>
        </message>
    </context>
    <context>
        <name>ExtendedMediumMsg</name>
        <message>
            <source>OK</source>
            <translation>OK</translation>
        </message>
    </context>
    <context>
        <name>ExtendedMessageDlg</name>
        <message>
            <source>Quorvex Data Recovery</source>
            <translation>Quorvex Data Recovery</translation>
        </message>
        <message>
            <source>Information</source>
            <translation>Informazioni</translation>
        </message>
    </context>
    <context>
        <name>ExtendedMsg</name>
        <message>
            <source>Yes</source>
            <translation>Sì</translation>
        </message>
        <message>
            <source>No</source>
            <translation>No</translation>
        </message>
        <message>
            <source>Cancel</source>
            <translation>Annulla</translation>
        </message>
    </context>
    <context>
        <name>ExtendedSmallMessageDlg</name>
        <message>
            <source>Quorvex Data Recovery</source>
            <translation>Quorvex Data Recovery</translation>
        </message>
        <message>
            <source>Information</source>
            <translation>Informazioni</translation>
        </message>
    </context>
    <context>
        <name>ExtendedSmallMsg</name>
        <message>
            <source>OK</source>
            <translation>OK</translation>
        </message>
    </context>
    <context>
        <name>FileMask</name>
        <message>
            <source>Quorvex Data Recovery</source>
            <translation>Quorvex Data Recovery</translation>
        </message>
        <message>
            <source>Deleted List</source>
            <translation>Elenco eliminati</translation>
        </message>
    </context>
    <context>
        <name>LabConsultDlg</name>
        <message>
            <source>Quorvex Data Recovery</source>
            <translation>Quorvex Data Recovery</translation>
        </message>
        <message>
            <source>Information</source>
            <translation>Informazioni</translation>
        </message>
        <message>
            <source>We also offer in-lab data recovery services where we can recover up to 100% of your data in our clean-room laboratory.</source>
            <translation>Offriamo anche servizi di recupero dati in laboratorio, con cui possiamo recuperare fino al 100% dei Suoi dati nel nostro laboratorio in camera bianca.</translation>
        </message>
        <message>
            <source>For Free Consultation</source>
            <translation>Per una consulenza gratuita</translation>
        </message>
        <message>
            <source>Call Us: </source>
            <translation>Ci chiami: </translation>
        </message>
        <message>
            <source>Messenger: </source>
            <translation>Messenger: </translation>
        </message>
    </context>
    <context>
        <name>LabConsultDlgForData</name>
        <message>
            <source>Quorvex Data Recovery</source>
            <translation>Quorvex Data Recovery</translation>
        </message>
        <message>
            <source>Information</source>
            <translation>Informazioni</translation>
        </message>
        <message>
            <source>Not found what you are looking for?</source>
            <translation>Non ha trovato ciò che cercava?</translation>
        </message>
        <message>
            <source>Try our in-lab services. We recover up to 100% of your data in our clean-room laboratories.</source>
            <translation>Provi i nostri servizi di laboratorio. Recuperiamo fino al 100% dei Suoi dati nei nostri laboratori in camera bianca.</translation>
        </message>
        <message>
            <source>For Free Consultation</source>
            <translation>Per una consulenza gratuita</translation>
        </message>
        <message>
            <source>Call Us: </source>
            <translation>Ci chiami: </translation>
        </message>
        <message>
            <source>Messenger: </source>
            <translation>Messenger: </translation>
        </message>
    </context>
    <context>
        <name>LabConsultMsg</name>
        <message>
            <source>Learn More</source>
            <translation>Ulteriori informazioni</translation>
        </message>
        <message>
            <source>Close</source>
            <translation>Chiudi</translation>
        </message>
        <message>
            <source>Do not show this message again</source>
            <translation>Non mostrare più questo messaggio</translation>
        </message>
    </context>
    <context>
        <name>LabServiceDlg</name>
        <message>
            <source>Quorvex Data Recovery</source>
            <translation>Quorvex Data Recovery</translation>
        </message>
        <message>
            <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;In many cases our software can help you getting back your valuable data, such as photos, videos and other types of files. But sometimes the hard drive or the flash device itself is difficult to get access to or damaged and in that case software cannot help. &lt;span style=" text-decoration: underline;"&gt;Or&lt;/span&gt;, you simply prefer to have an expert to get the data back for you. In such cases our laboratory services are required.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
            <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;In molti casi il nostro software può aiutarLa a riavere i Suoi dati preziosi, come foto, video e altri tipi di file. A volte però il disco rigido o il dispositivo flash stesso è difficilmente accessibile o danneggiato, e in tal caso il software non può essere d'aiuto. &lt;span style=" text-decoration: underline;"&gt;Oppure&lt;/span&gt; preferisce semplicemente che un esperto recuperi i dati per Lei. In questi casi sono necessari i nostri servizi di laboratorio.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
        </message>
        <message>
            <source>Cancel</source>
            <translation>Annulla</translation>
        </message>
        <message>
            <source>Go to laboratory services</source>
            <translation>Vai ai servizi di laboratorio</translation>
        </message>
        <message>
            <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Quorvex Data Recovery offers such laboratory services.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
            <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Quorvex Data Recovery offre tali servizi di laboratorio.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
        </message>
        <message>
            <source>Quorvex Laboratory Services</source>
            <translation>Servizi di laboratorio Quorvex</translation>
        </message>
    </context>
    <context>
        <name>MainWindow</name>
        <message>
            <source>Quorvex Data Recovery</source>
            <translation>Quorvex Data Recovery</translation>
        </message>
        <message>
            <source>Quorvex Marlune for Data Recovery</source>
            <translation>Quorvex Marlune for Data Recovery</translation>
        </message>
        <message>
            <source>Select What To Recover</source>
            <translation>Selezioni cosa recuperare</translation>
        </message>
        <message>
            <source>Everything</source>
            <translation>Tutto</translation>
        </message>
        <message>
            <source>Documents, Folders &amp; Emails</source>
            <translation>Documenti, cartelle ed e-mail</translation>
        </message>
        <message>
            <source>Multimedia Files</source>
            <translation>File multimediali</translation>
        </message>
        <message>
            <source>All Data</source>
            <translation>Tutti i dati</translation>
        </message>
        <message>
            <source>All Files and Folders</source>
            <translation>Tutti i file e le cartelle</translation>
        </message>
        <message>
            <source>Office Documents</source>
            <translation>Documenti Office</translation>
        </message>
        <message>
            <source>Word, Excel, PPT etc</source>
            <translation>Word, Excel, PPT ecc.</translation>
        </message>
        <message>
            <source>Folders</source>
            <translation>Cartelle</translation>
        </message>
        <message>
            <source>All Content within Folders</source>
            <translation>Contenuto delle cartelle</translation>
        </message>
        <message>
            <source>Emails</source>
            <translation>E-mail</translation>
        </message>
        <message>
            <source>MS Outlook Emails etc</source>
            <translation>E-mail di MS Outlook ecc.</translation>
        </message>
        <message>
            <source>Photos</source>
            <translation>Foto</translation>
        </message>
        <message>
            <source>JPG, PNG, BMP etc</source>
            <translation>JPG, PNG, BMP ecc.</translation>
        </message>
        <message>
            <source>Audio</source>
            <translation>Audio</translation>
        </message>
        <message>
            <source>MP3, WMA, WAV etc</source>
            <translation>MP3, WMA, WAV ecc.</translation>
        </message>
        <message>
            <source>Videos</source>
            <translation>Video</translation>
        </message>
        <message>
            <source>MPEG, MOV, FLV etc</source>
            <translation>MPEG, MOV, FLV ecc.</translation>
        </message>
        <message>
            <source>Next</source>
            <translation>Avanti</translation>
        </message>
    </context>
    <context>
        <name>MaskDlg</name>
        <message>
            <source>Quorvex Data Recovery </source>
            <translation>Quorvex Data Recovery </translation>
        </message>
    </context>
    <context>
        <name>MsgDlg</name>
        <message>
            <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;span style=" font-size:16pt;"&gt;Scanning Completed Successfully!&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
            <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;span style=" font-size:16pt;"&gt;Scansione completata correttamente!&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
        </message>
    </context>
    <context>
        <name>MsgInfoDlg</name>
        <message>
            <source>Quorvex Data Recovery</source>
            <translation>Quorvex Data Recovery</translation>
        </message>
        <message>
            <source>Close</source>
            <translation>Chiudi</translation>
        </message>
        <message>
            <source>Deep Scan results will report all data found.</source>
            <translation>I risultati della scansione approfondita riporteranno tutti i dati trovati.</translation>
        </message>
        <message>
            <source>In case you do not find what you are looking for, please click on 'Deep Scan' at the bottom of the results window for better results.</source>
            <translation>Se non trova ciò che cerca, faccia clic su 'Scansione approfondita' in fondo alla finestra dei risultati per ottenere risultati migliori.</translation>
        </message>
        <message>
            <source>files found in</source>
            <translation>file trovati in</translation>
        </message>
        <message>
            <source>folders</source>
            <translation>cartelle</translation>
        </message>
        <message>
            <source>of Data Recoverable.</source>
            <translation>di dati recuperabili.</translation>
        </message>
    </context>
    <context>
        <name>PageFrame</name>
        <message>
            <source>Help</source>
            <translation>Guida</translation>
        </message>
        <message>
            <source>Advanced Settings</source>
            <translation>Impostazioni avanzate</translation>
        </message>
        <message>
            <source>About</source>
            <translation>Informazioni</translation>
        </message>
        <message>
            <source>Resume Recovery</source>
            <translation>Riprendi il recupero</translation>
        </message>
        <message>
            <source>Save Scan</source>
            <translation>Salva scansione</translation>
        </message>
        <message>
            <source>Resume Scan</source>
            <translation>Riprendi scansione</translation>
        </message>
        <message>
            <source>Back</source>
            <translation>Indietro</translation>
        </message>
        <message>
            <source>Home</source>
            <translation>Home</translation>
        </message>
        <message>
            <source>Quorvex Laboratory Services</source>
            <translation>Servizi di laboratorio Quorvex</translation>
        </message>
    </context>
    <context>
        <name>PlayerWindow</name>
        <message>
            <source>Play</source>
            <translation>Riproduci</translation>
        </message>
        <message>
            <source>Pause</source>
            <translation>Pausa</translation>
        </message>
        <message>
            <source>Stop</source>
            <translation>Interrompi</translation>
        </message>
        <message>
            <source>This file cannot be played.</source>
            <translation>Impossibile riprodurre questo file.</translation>
        </message>
    </context>
    <context>
        <name>PartialDialog</name>
        <message>
            <source>OK</source>
            <translation>OK</translation>
        </message>
        <message>
            <source>&lt;html&gt;&lt;head/&gt;&lt;body style=" font-family:'Segoe UI'; font-size:8.25pt; font-weight:400; font-style:normal;"&gt;&lt;p style=" margin:0px; -qt-block-indent:0; text-indent:0px;"&gt;&lt;span style=" font-size:10pt; font-weight:600;"&gt;Partial preview of Audio and Video Files is available.&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
            <translation>&lt;html&gt;&lt;head/&gt;&lt;body style=" font-family:'Segoe UI'; font-size:8.25pt; font-weight:400; font-style:normal;"&gt;&lt;p style=" margin:0px; -qt-block-indent:0; text-indent:0px;"&gt;&lt;span style=" font-size:10pt; font-weight:600;"&gt;È disponibile un'anteprima parziale dei file audio e video.&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
        </message>
        <message>
            <source>Don't show this message again</source>
            <translation>Non mostrare più questo messaggio</translation>
        </message>
    </context>
    <context>
        <name>ProgressDlg</name>
        <message>
            <source>Quorvex Data Recovery</source>
            <translation>Quorvex Data Recovery</translation>
        </message>
    </context>
    <context>
        <name>QCreateImageGraph</name>
        <message>
            <source>Complete</source>
            <translation>Completato</translation>
        </message>
    </context>
    <context>
        <name>QMessageDialog</name>
        <message>
            <source>Quorvex Data Recovery</source>
            <translation>Quorvex Data Recovery</translation>
        </message>
        <message>
            <source>Partial Preview</source>
            <translation>Anteprima parziale</translation>
        </message>
    </context>
    <context>
        <name>QObject</name>
        <message>
            <source>Quorvex Data Recovery already running. Cannot start more than one instance of the application.</source>
            <translation>Quorvex Data Recovery è già in esecuzione. Non è possibile avviare più di un'istanza dell'applicazione.</translation>
        </message>
        <message>
            <source> GB</source>
            <translation> GB</translation>
        </message>
        <message>
            <source> MB</source>
            <translation> MB</translation>
        </message>
        <message>
            <source> KB</source>
            <translation> KB</translation>
        </message>
        <message>
            <source> in </source>
            <translation> in </translation>
        </message>
        <message>
            <source>Total </source>
            <translation>Totale </translation>
        </message>
        <message>
            <source> Files</source>
            <translation> file</translation>
        </message>
        <message>
            <source> Folders</source>
            <translation> cartelle</translation>
        </message>
        <message>
            <source>This file contains bad sectors.</source>
            <translation>Questo file contiene settori danneggiati.</translation>
        </message>
        <message>
            <source>Error reading sector: </source>
            <translation>Errore di lettura del settore: </translation>
        </message>
        <message>
            <source>Click 'Continue' to ignore bad sector and save file.</source>
            <translation>'Continua' ignora il settore danneggiato e salva il file.</translation>
        </message>
        <message>
            <source>Click 'Ignore' to skip this file.</source>
            <translation>'Ignora' salta questo file.</translation>
        </message>
    </context>
    <context>
        <name>QScanningGraph</name>
        <message>
            <source>Completed</source>
            <translation>Completato</translation>
        </message>
        <message>
            <source>Scanned</source>
            <translation>Scansionato</translation>
        </message>
    </context>
    <context>
        <name>QScanningSmallGraph</name>
        <message>
            <source>Completed</source>
            <translation>Completato</translation>
        </message>
        <message>
            <source>Scanned</source>
            <translation>Scansionato</translation>
        </message>
    </context>
    <context>
        <name>QWaitClass</name>
        <message>
            <source>Initializing...</source>
            <translation>Inizializzazione...</translation>
        </message>
    </context>
    <context>
        <name>RAIDBuildDialog</name>
        <message>
            <source>Select at least one block size.</source>
            <translation>Selezioni almeno una dimensione di blocco.</translation>
        </message>
        <message>
            <source>Select at least one parity order.</source>
            <translation>Selezioni almeno un ordine di parità.</translation>
        </message>
        <message>
            <source>Select at least one sector size.</source>
            <translation>Selezioni almeno una dimensione di settore.</translation>
        </message>
        <message>
            <source>Too many combinations to try.

At most %1 can be searched: give more of the RAID parameters or tick fewer choices.</source>
            <translation>Troppe combinazioni da provare.

Se ne possono cercare al massimo %1: specifichi più parametri RAID o selezioni meno opzioni.</translation>
        </message>
        <message>
            <source>M%1-</source>
            <translation>M%1-</translation>
        </message>
        <message>
            <source>M-</source>
            <translation>M-</translation>
        </message>
        <message>
            <source>Build RAID</source>
            <translation>Crea RAID</translation>
        </message>
        <message>
            <source>RAID Reconstruction</source>
            <translation>Ricostruzione RAID</translation>
        </message>
        <message>
            <source>Disk No</source>
            <translation>N. disco</translation>
        </message>
        <message>
            <source>Disk Make</source>
            <translation>Marca disco</translation>
        </message>
        <message>
            <source>Total Sector</source>
            <translation>Settori totali</translation>
        </message>
        <message>
            <source>RAID Start Sector</source>
            <translation>Settore iniziale RAID</translation>
        </message>
        <message>
            <source>Missing or</source>
            <translation>Mancante o</translation>
        </message>
        <message>
            <source>Corrupt/Bad RAID Disk</source>
            <translation>Disco RAID danneggiato/guasto</translation>
        </message>
        <message>
            <source>Corrupt/Bad RAID Disk1</source>
            <translation>Disco RAID danneggiato/guasto 1</translation>
        </message>
        <message>
            <source>Corrupt/Bad RAID Disk2</source>
            <translation>Disco RAID danneggiato/guasto 2</translation>
        </message>
        <message>
            <source>Disk</source>
            <translation>Disco</translation>
        </message>
        <message>
            <source>KB</source>
            <translation>KB</translation>
        </message>
        <message>
            <source>Don't know...</source>
            <translation>Non so...</translation>
        </message>
        <message>
            <source>Left Synchronous (backward dynamic)</source>
            <translation>Sinistra sincrona (dinamica all'indietro)</translation>
        </message>
        <message>
            <source>Left Asynchronous (backward)</source>
            <translation>Sinistra asincrona (all'indietro)</translation>
        </message>
        <message>
            <source>Right Synchronous (forward dynamic)</source>
            <translation>Destra sincrona (dinamica in avanti)</translation>
        </message>
        <message>
            <source>Right Asynchronous (forward)</source>
            <translation>Destra asincrona (in avanti)</translation>
        </message>
        <message>
            <source>Raid 6 - Reed Solomon</source>
            <translation>Raid 6 - Reed Solomon</translation>
        </message>
        <message>
            <source>Unable to add more sectors.
Max entries of start sector reached.</source>
            <translation>Impossibile aggiungere altri settori.
Raggiunto il numero massimo di settori iniziali.</translation>
        </message>
        <message>
            <source>Missing</source>
            <translation>Assente</translation>
        </message>
        <message>
            <source>Select atleast 3 Hard Drives to Build RAID!!!

Replace failed drive with 'Missing or Corrupt/Bad RAID Disk' entry to complete order.</source>
            <translation>Selezioni almeno 3 dischi rigidi per creare il RAID!

Sostituisca l'unità guasta con la voce 'Mancante o disco RAID danneggiato/guasto' per completare l'ordine.</translation>
        </message>
        <message>
            <source>Insufficient or wrong RAID parameters.

Please retry.</source>
            <translation>Parametri RAID insufficienti o errati.

Riprovi.</translation>
        </message>
        <message>
            <source>Untitled Disk</source>
            <translation>Disco senza nome</translation>
        </message>
    </context>
    <context>
        <name>SelectRegionWidget</name>
        <message>
            <source>Quorvex Data Recovery</source>
            <translation>Quorvex Data Recovery</translation>
        </message>
        <message>
            <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;span style=" font-weight:600;"&gt;Select Range to Create Image.&lt;/span&gt;&lt;/p&gt;&lt;p&gt;Select Starting &amp;amp; Ending Sector OR Select Range on Scale below.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
            <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;span style=" font-weight:600;"&gt;Selezioni l'intervallo per creare l'immagine.&lt;/span&gt;&lt;/p&gt;&lt;p&gt;Selezioni il settore iniziale e finale OPPURE selezioni l'intervallo sulla scala sottostante.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
        </message>
        <message>
            <source>Starting Sector</source>
            <translation>Settore iniziale</translation>
        </message>
        <message>
            <source>Ending Sector</source>
            <translation>Settore finale</translation>
        </message>
        <message>
            <source>Range Selection Scale</source>
            <translation>Scala di selezione dell'intervallo</translation>
        </message>
        <message>
            <source>Close</source>
            <translation>Chiudi</translation>
        </message>
        <message>
            <source>Advanced Settings</source>
            <translation>Impostazioni avanzate</translation>
        </message>
        <message>
            <source>Invalid range selected.</source>
            <translation>Intervallo selezionato non valido.</translation>
        </message>
        <message>
            <source>In case of invalid range, complete sectors will be selected by default.</source>
            <translation>In caso di intervallo non valido, per impostazione predefinita vengono selezionati tutti i settori.</translation>
        </message>
    </context>
    <context>
        <name>ScanResultWin</name>
        <message>
            <source>Click here</source>
            <translation>Fare clic</translation>
        </message>
    </context>
    <context>
        <name>ScanResults</name>
        <message>
            <source> of </source>
            <translation> di </translation>
        </message>
        <message>
            <source>Creating Tree</source>
            <translation>Creazione dell'albero</translation>
        </message>
        <message>
            <source>Software is listing all recoverable data for your preview.</source>
            <translation>Il software sta elencando tutti i dati recuperabili per l'anteprima.</translation>
        </message>
        <message>
            <source>Please wait.</source>
            <translation>Attendere prego.</translation>
        </message>
        <message>
            <source>Quorvex Data Recovery</source>
            <translation>Quorvex Data Recovery</translation>
        </message>
        <message>
            <source>Phase 1 of 1</source>
            <translation>Fase 1 di 1</translation>
        </message>
        <message>
            <source>Scanning in Progress...</source>
            <translation>Scansione in corso...</translation>
        </message>
        <message>
            <source>Scanning under progress, please wait...</source>
            <translation>Scansione in corso, attendere...</translation>
        </message>
        <message>
            <source>Scanning for files &amp; folders...</source>
            <translation>Scansione di file e cartelle...</translation>
        </message>
        <message>
            <source>Calculating...</source>
            <translation>Calcolo in corso...</translation>
        </message>
        <message>
            <source>Software is looking for your recoverable files.</source>
            <translation>Il software sta cercando i Suoi file recuperabili.</translation>
        </message>
        <message>
            <source>This may take some time depending on the size and condition of your storage media.</source>
            <translation>L'operazione può richiedere del tempo a seconda delle dimensioni e delle condizioni del supporto di memorizzazione.</translation>
        </message>
        <message>
            <source>This source cannot be scanned.</source>
            <translation>Impossibile eseguire la scansione di questa origine.</translation>
        </message>
        <message>
            <source>hours</source>
            <translation>ore</translation>
        </message>
        <message>
            <source>minutes</source>
            <translation>minuti</translation>
        </message>
        <message>
            <source>seconds</source>
            <translation>secondi</translation>
        </message>
        <message>
            <source>elapsed</source>
            <translation>trascorsi</translation>
        </message>
        <message>
            <source>left</source>
            <translation>rimanenti</translation>
        </message>
        <message>
            <source>Software is searching critical information and this process cannot be aborted.</source>
            <translation>Il software sta cercando informazioni critiche e questo processo non può essere interrotto.</translation>
        </message>
        <message>
            <source>Software is looking for critical information and this process cannot be aborted.</source>
            <translation>Il software sta cercando informazioni critiche e questo processo non può essere interrotto.</translation>
        </message>
        <message>
            <source>Turn Off Preview</source>
            <translation>Disattiva anteprima</translation>
        </message>
        <message>
            <source>No Data Found !</source>
            <translation>Nessun dato trovato!</translation>
        </message>
        <message>
            <source>Scan aborted.</source>
            <translation>Scansione interrotta.</translation>
        </message>
        <message>
            <source>Back</source>
            <translation>Indietro</translation>
        </message>
        <message>
            <source>Home</source>
            <translation>Home</translation>
        </message>
        <message>
            <source>Advanced Settings</source>
            <translation>Impostazioni avanzate</translation>
        </message>
        <message>
            <source>Resume Recovery</source>
            <translation>Riprendi il recupero</translation>
        </message>
        <message>
            <source>About</source>
            <translation>Informazioni</translation>
        </message>
        <message>
            <source>Help</source>
            <translation>Guida</translation>
        </message>
        <message>
            <source>Save Scan</source>
            <translation>Salva scansione</translation>
        </message>
        <message>
            <source>Resume Scan</source>
            <translation>Riprendi scansione</translation>
        </message>
        <message>
            <source>Stop showing items</source>
            <translation>Smetti di mostrare elementi</translation>
        </message>
        <message>
            <source>Quorvex Laboratory Services</source>
            <translation>Servizi di laboratorio Quorvex</translation>
        </message>
        <message>
            <source>Looking for Files &amp; Folders</source>
            <translation>Ricerca di file e cartelle</translation>
        </message>
        <message>
            <source>If you can't find the desired files in the search result above, click on 'Deep Scan' to run more thorough scan.</source>
            <translation>Se non trova i file desiderati nei risultati di ricerca qui sopra, faccia clic su 'Scansione approfondita' per eseguire una scansione più accurata.</translation>
        </message>
        <message>
            <source>&amp;Recover...</source>
            <translation>&amp;Recupera...</translation>
        </message>
        <message>
            <source>Recover</source>
            <translation>Recupera</translation>
        </message>
        <message>
            <source>No deleted data found...</source>
            <translation>Nessun dato eliminato trovato...</translation>
        </message>
        <message>
            <source>File Name</source>
            <translation>Nome file</translation>
        </message>
        <message>
            <source>Type</source>
            <translation>Tipo</translation>
        </message>
        <message>
            <source>Size</source>
            <translation>Dimensione</translation>
        </message>
        <message>
            <source>Reserved1</source>
            <translation>Riservato1</translation>
        </message>
        <message>
            <source>Reserved2</source>
            <translation>Riservato2</translation>
        </message>
        <message>
            <source>Creation Date</source>
            <translation>Creato il</translation>
        </message>
        <message>
            <source>Modification Date</source>
            <translation>Modificato il</translation>
        </message>
        <message>
            <source>Reserved3</source>
            <translation>Riservato3</translation>
        </message>
        <message>
            <source>Reserved4</source>
            <translation>Riservato4</translation>
        </message>
        <message>
            <source>Reserved5</source>
            <translation>Riservato5</translation>
        </message>
        <message>
            <source>Creation Date Data</source>
            <translation>Data di creazione (valore)</translation>
        </message>
        <message>
            <source>Modification Date Data</source>
            <translation>Data di modifica (valore)</translation>
        </message>
        <message>
            <source>Reserved6</source>
            <translation>Riservato6</translation>
        </message>
        <message>
            <source>Tree View</source>
            <translation>Vista ad albero</translation>
        </message>
        <message>
            <source>File Type</source>
            <translation>Tipo di file</translation>
        </message>
        <message>
            <source>Deleted List</source>
            <translation>Eliminati</translation>
        </message>
        <message>
            <source>Deep Scan</source>
            <translation>Scansione approfondita</translation>
        </message>
        <message>
            <source>Stop</source>
            <translation>Interrompi</translation>
        </message>
        <message>
            <source>Turn On Preview</source>
            <translation>Attiva anteprima</translation>
        </message>
        <message>
            <source>Scan Progress</source>
            <translation>Avanzamento scansione</translation>
        </message>
        <message>
            <source>Looking In:</source>
            <translation>Ricerca in:</translation>
        </message>
        <message>
            <source>Scanning Status:</source>
            <translation>Stato scansione:</translation>
        </message>
        <message>
            <source>Files Found:</source>
            <translation>File trovati:</translation>
        </message>
        <message>
            <source>Time Elapsed:</source>
            <translation>Tempo trascorso:</translation>
        </message>
        <message>
            <source>Time Left:</source>
            <translation>Tempo rimanente:</translation>
        </message>
        <message>
            <source>Scan cannot be resumed from the current stage.</source>
            <translation>Impossibile riprendere la scansione dalla fase attuale.</translation>
        </message>
        <message>
            <source>Do you wish to abort the scan?</source>
            <translation>Desidera interrompere la scansione?</translation>
        </message>
        <message>
            <source>Application Running.</source>
            <translation>Applicazione in esecuzione.</translation>
        </message>
        <message>
            <source>Please halt the current process to Exit.</source>
            <translation>Interrompa il processo in corso per uscire.</translation>
        </message>
        <message>
            <source>Save Scan Information?</source>
            <translation>Salvare le informazioni di scansione?</translation>
        </message>
        <message>
            <source>Click Yes if you wish to resume recovery at a later stage.</source>
            <translation>Faccia clic su Sì se desidera riprendere il recupero in un secondo momento.</translation>
        </message>
        <message>
            <source>Scan result will be lost if you move away from this page.</source>
            <translation>Se abbandona questa pagina, i risultati della scansione andranno persi.</translation>
        </message>
        <message>
            <source>Are you sure to close this screen?</source>
            <translation>Chiudere davvero questa schermata?</translation>
        </message>
        <message>
            <source>Do you want to close Quorvex Data Recovery ?</source>
            <translation>Chiudere Quorvex Data Recovery?</translation>
        </message>
        <message>
            <source>Refreshing drive list, Please wait...</source>
            <translation>Aggiornamento dell'elenco unità, attendere...</translation>
        </message>
        <message>
            <source>Refreshing</source>
            <translation>Aggiornamento</translation>
        </message>
        <message>
            <source>Photos</source>
            <translation>Foto</translation>
        </message>
        <message>
            <source>Audio</source>
            <translation>Audio</translation>
        </message>
        <message>
            <source>Video</source>
            <translation>Video</translation>
        </message>
        <message>
            <source>Document</source>
            <translation>Documento</translation>
        </message>
        <message>
            <source>Text</source>
            <translation>Testo</translation>
        </message>
        <message>
            <source>Archive</source>
            <translation>Archivio</translation>
        </message>
        <message>
            <source>Applications</source>
            <translation>Applicazioni</translation>
        </message>
        <message>
            <source>Miscellaneous</source>
            <translation>Varie</translation>
        </message>
        <message>
            <source>Root</source>
            <translation>Radice</translation>
        </message>
        <message>
            <source>Untitled Disk</source>
            <translation>Disco senza nome</translation>
        </message>
        <message>
            <source>Folder</source>
            <translation>Cartella</translation>
        </message>
        <message>
            <source> GB</source>
            <translation> GB</translation>
        </message>
        <message>
            <source> MB</source>
            <translation> MB</translation>
        </message>
        <message>
            <source> KB</source>
            <translation> KB</translation>
        </message>
        <message>
            <source>Deleted Folder</source>
            <translation>Cartella eliminata</translation>
        </message>
        <message>
            <source>Partly unreadable</source>
            <translation>Parzialmente illeggibile</translation>
        </message>
        <message>
            <source>folders or files could not be read completely.</source>
            <translation>cartelle o file non sono stati letti completamente.</translation>
        </message>
        <message>
            <source>Deleted File</source>
            <translation>File eliminato</translation>
        </message>
        <message>
            <source>File</source>
            <translation>File</translation>
        </message>
        <message>
            <source>files found in</source>
            <translation>file trovati in</translation>
        </message>
        <message>
            <source>folders</source>
            <translation>cartelle</translation>
        </message>
        <message>
            <source>of Data Recoverable.</source>
            <translation>di dati recuperabili.</translation>
        </message>
        <message>
            <source>NO EXTENSION FILES</source>
            <translation>FILE SENZA ESTENSIONE</translation>
        </message>
        <message>
            <source>OTHER FILES</source>
            <translation>ALTRI FILE</translation>
        </message>
        <message>
            <source>(HFS+)</source>
            <translation>(HFS+)</translation>
        </message>
        <message>
            <source>(FAT32)</source>
            <translation>(FAT32)</translation>
        </message>
        <message>
            <source>(FAT32+)</source>
            <translation>(FAT32+)</translation>
        </message>
        <message>
            <source>(ExFAT)</source>
            <translation>(ExFAT)</translation>
        </message>
        <message>
            <source>(NTFS)</source>
            <translation>(NTFS)</translation>
        </message>
        <message>
            <source>(Ext)</source>
            <translation>(Ext)</translation>
        </message>
        <message>
            <source>Drive</source>
            <translation>Unità</translation>
        </message>
        <message>
            <source>Blank Media</source>
            <translation>Supporto vuoto</translation>
        </message>
        <message>
            <source>Choose a valid destination to save data.</source>
            <translation>Scelga una destinazione valida per salvare i dati.</translation>
        </message>
        <message>
            <source>Application Running !!
Please halt the current process to Exit.</source>
            <translation>Applicazione in esecuzione!
Interrompa il processo in corso per uscire.</translation>
        </message>
        <message>
            <source>No files selected.</source>
            <translation>Nessun file selezionato.</translation>
        </message>
        <message>
            <source>Select files/folders in the scan result, that you wish to recover.</source>
            <translation>Selezioni nei risultati della scansione i file/le cartelle che desidera recuperare.</translation>
        </message>
        <message>
            <source>Source and destination volume are same. Please select another location as destination.</source>
            <translation>Il volume di origine e quello di destinazione coincidono. Selezioni un'altra posizione come destinazione.</translation>
        </message>
        <message>
            <source>Source and destination CD/DVD are same. Please select another location as destination.</source>
            <translation>Il CD/DVD di origine e quello di destinazione coincidono. Selezioni un'altra posizione come destinazione.</translation>
        </message>
        <message>
            <source>Not Enough Space Available</source>
            <translation>Spazio disponibile insufficiente</translation>
        </message>
        <message>
            <source>The folder "%1" does not exist.</source>
            <translation>La cartella "%1" non esiste.</translation>
        </message>
        <message>
            <source>These files and folders could not be saved completely:</source>
            <translation>Non è stato possibile salvare completamente questi file e cartelle:</translation>
        </message>
        <message>
            <source>and %1 more.</source>
            <translation>e altri %1.</translation>
        </message>
        <message>
            <source>Saving Incomplete</source>
            <translation>Salvataggio incompleto</translation>
        </message>
        <message>
            <source>Updating list...</source>
            <translation>Aggiornamento dell'elenco...</translation>
        </message>
        <message>
            <source>Saving scan information, Please wait...</source>
            <translation>Salvataggio delle informazioni di scansione, attendere...</translation>
        </message>
        <message>
            <source>Save Scan Information</source>
            <translation>Salva informazioni di scansione</translation>
        </message>
        <message>
            <source>Cleaning temporary list, Please wait...</source>
            <translation>Pulizia dell'elenco temporaneo, attendere...</translation>
        </message>
        <message>
            <source>Cleaning List</source>
            <translation>Pulizia elenco</translation>
        </message>
        <message>
            <source>Marked </source>
            <translation>Selezionati: </translation>
        </message>
        <message>
            <source> in</source>
            <translation> in</translation>
        </message>
        <message>
            <source>files</source>
            <translation>file</translation>
        </message>
        <message>
            <source>Creating fresh filter list...</source>
            <translation>Creazione di un nuovo elenco filtri...</translation>
        </message>
        <message>
            <source>Removing duplicate entries...</source>
            <translation>Rimozione delle voci duplicate...</translation>
        </message>
        <message>
            <source>Filtering files...</source>
            <translation>Filtraggio dei file...</translation>
        </message>
        <message>
            <source>Marking items...</source>
            <translation>Selezione degli elementi...</translation>
        </message>
        <message>
            <source>Source: %1</source>
            <translation>Origine: %1</translation>
        </message>
    </context>
    <context>
        <name>SwitchToDeepScanDialog</name>
        <message>
            <source>Quorvex Data Recovery</source>
            <translation>Quorvex Data Recovery</translation>
        </message>
        <message>
            <source>Switching To Deep Scan</source>
            <translation>Passaggio alla scansione approfondita</translation>
        </message>
    </context>
    <context>
        <name>SwitchToDeepScanDlg</name>
        <message>
            <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;No data found in quick scan!&lt;/p&gt;&lt;p&gt;Switching to deep scan to find data in selected drive.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
            <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Nessun dato trovato dalla scansione rapida!&lt;/p&gt;&lt;p&gt;Passaggio alla scansione approfondita dell'unità.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
        </message>
    </context>
    <context>
        <name>WaitDlg</name>
        <message>
            <source>Quorvex Data Recovery</source>
            <translation>Quorvex Data Recovery</translation>
        </message>
    </context>
    <context>
        <name>AbortSaving</name>
        <message>
            <source>Quorvex Data Recovery</source>
            <translation>Quorvex Data Recovery</translation>
        </message>
        <message>
            <source>Continue Saving</source>
            <translation>Continua salvataggio</translation>
        </message>
        <message>
            <source>Save File &amp;&amp; Abort</source>
            <translation>Salva file &amp;&amp; interrompi</translation>
        </message>
        <message>
            <source>Abort Immediately</source>
            <translation>Interrompi subito</translation>
        </message>
        <message>
            <source>  is not saved completely. Click appropriate button to proceed.</source>
            <translation>  non è stato salvato completamente. Faccia clic sul pulsante appropriato per procedere.</translation>
        </message>
        <message>
            <source>Abort Recovering Data</source>
            <translation>Interrompi il recupero dei dati</translation>
        </message>
    </context>
    <context>
        <name>FileExistDlg</name>
        <message>
            <source>Quorvex Data Recovery</source>
            <translation>Quorvex Data Recovery</translation>
        </message>
        <message>
            <source>File Name:</source>
            <translation>Nome file:</translation>
        </message>
        <message>
            <source>Rename To:</source>
            <translation>Rinomina in:</translation>
        </message>
        <message>
            <source>Skip</source>
            <translation>Salta</translation>
        </message>
        <message>
            <source>Skip All</source>
            <translation>Salta tutti</translation>
        </message>
        <message>
            <source>Rename</source>
            <translation>Rinomina</translation>
        </message>
        <message>
            <source>Rename All</source>
            <translation>Rinomina tutti</translation>
        </message>
        <message>
            <source>Overwrite</source>
            <translation>Sovrascrivi</translation>
        </message>
        <message>
            <source>Overwrite All</source>
            <translation>Sovrascrivi tutti</translation>
        </message>
        <message>
            <source>File Existing</source>
            <translation>File esistente</translation>
        </message>
    </context>
    <context>
        <name>QInfoDlg</name>
        <message>
            <source>Quorvex Data Recovery</source>
            <translation>Quorvex Data Recovery</translation>
        </message>
        <message>
            <source>Continue</source>
            <translation>Continua</translation>
        </message>
        <message>
            <source>Ignore</source>
            <translation>Ignora</translation>
        </message>
        <message>
            <source>Do this for all files</source>
            <translation>Applica a tutti i file</translation>
        </message>
        <message>
            <source>Read Error</source>
            <translation>Errore di lettura</translation>
        </message>
    </context>
    <context>
        <name>QSavingProgress</name>
        <message>
            <source>Quorvex Data Recovery</source>
            <translation>Quorvex Data Recovery</translation>
        </message>
        <message>
            <source>Saving Data</source>
            <translation>Salvataggio dati</translation>
        </message>
        <message>
            <source>Saving cannot be resumed from the current stage.</source>
            <translation>Impossibile riprendere il salvataggio dalla fase attuale.</translation>
        </message>
        <message>
            <source>Do you wish to abort the recovery?</source>
            <translation>Desidera interrompere il recupero?</translation>
        </message>
    </context>
    <context>
        <name>SavingProgressDlg</name>
        <message>
            <source>Stop</source>
            <translation>Interrompi</translation>
        </message>
    </context>
    <context>
        <name>SavingSettingsDlg</name>
        <message>
            <source>Quorvex Data Recovery</source>
            <translation>Quorvex Data Recovery</translation>
        </message>
        <message>
            <source>Advanced Options:</source>
            <translation>Opzioni avanzate:</translation>
        </message>
        <message>
            <source>Zip to a single file</source>
            <translation>Comprimi in un unico file ZIP</translation>
        </message>
        <message>
            <source>Zip each file individually</source>
            <translation>Comprimi ogni file singolarmente</translation>
        </message>
        <message>
            <source>Create Zip File</source>
            <translation>Crea file ZIP</translation>
        </message>
        <message>
            <source>Only deleted files and folders</source>
            <translation>Solo file e cartelle eliminati</translation>
        </message>
        <message>
            <source>All files and folders (Include Deleted)</source>
            <translation>Tutti i file e le cartelle (inclusi eliminati)</translation>
        </message>
        <message>
            <source>All files and  folders (Exclude deleted)</source>
            <translation>Tutti i file e le cartelle (esclusi eliminati)</translation>
        </message>
        <message>
            <source>Include these files only</source>
            <translation>Includi solo questi file</translation>
        </message>
        <message>
            <source>Exclude these files only</source>
            <translation>Escludi solo questi file</translation>
        </message>
        <message>
            <source>Remove</source>
            <translation>Rimuovi</translation>
        </message>
        <message>
            <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Specify file filter while saving selected data. If not present in the list, put your file extensions delimited by comma in below editbox (e.g. *.jpg, *.bmp, *.tiff)&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
            <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Specifichi un filtro per i file durante il salvataggio dei dati selezionati. Se un tipo non è presente nell'elenco, inserisca le estensioni dei file separate da virgole nella casella sottostante (ad es. *.jpg, *.bmp, *.tiff)&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
        </message>
        <message>
            <source>Remove Filter</source>
            <translation>Rimuovi filtro</translation>
        </message>
        <message>
            <source>Cancel</source>
            <translation>Annulla</translation>
        </message>
        <message>
            <source>OK</source>
            <translation>OK</translation>
        </message>
        <message>
            <source>Compression Option</source>
            <translation>Compressione</translation>
        </message>
        <message>
            <source>Recovery Option</source>
            <translation>Opzioni di recupero</translation>
        </message>
        <message>
            <source>Add Filter</source>
            <translation>Aggiungi filtro</translation>
        </message>
    </context>
    <context>
        <name>SavingSettingsWindow</name>
        <message>
            <source>Quorvex Data Recovery</source>
            <translation>Quorvex Data Recovery</translation>
        </message>
        <message>
            <source>Add</source>
            <translation>Aggiungi</translation>
        </message>
        <message>
            <source>Modify</source>
            <translation>Modifica</translation>
        </message>
        <message>
            <source>Advanced Settings</source>
            <translation>Impostazioni avanzate</translation>
        </message>
        <message>
            <source>Document Files(*.doc,*.xls,*.ppt,*.docx,*.xlsx,*.pptx,*.cwk,*.qbb,*.pdf,*.qxd,*.qxp)</source>
            <translation>Documenti(*.doc,*.xls,*.ppt,*.docx,*.xlsx,*.pptx,*.cwk,*.qbb,*.pdf,*.qxd,*.qxp)</translation>
        </message>
        <message>
            <source>Web Documents(*.html,*.htm,*.stm,*.shtml)</source>
            <translation>Documenti web(*.html,*.htm,*.stm,*.shtml)</translation>
        </message>
        <message>
            <source>Graphics Files(*.nef,*.crw,*.cr2,*.orf,*.sr2,*.k25,*.kdc,*.dcr,*.raf,*.mrw,*.pef,*.x3f,*.jpeg,*.jpg,*.tiff,*.tif,*.bmp,*.png,*.gif,*.xcf,*.pat)</source>
            <translation>File grafici(*.nef,*.crw,*.cr2,*.orf,*.sr2,*.k25,*.kdc,*.dcr,*.raf,*.mrw,*.pef,*.x3f,*.jpeg,*.jpg,*.tiff,*.tif,*.bmp,*.png,*.gif,*.xcf,*.pat)</translation>
        </message>
        <message>
            <source>Compressed Files(*.zip,*.sit,*.sitx,*.bz2,*.rar,*.hqx,*.tar)</source>
            <translation>File compressi(*.zip,*.sit,*.sitx,*.bz2,*.rar,*.hqx,*.tar)</translation>
        </message>
        <message>
            <source>Programming Files(*.c,*.cpp,*.h,*.m,*.ui,*.nib,*.qrc,*.pro,*.pch)</source>
            <translation>File di programmazione(*.c,*.cpp,*.h,*.m,*.ui,*.nib,*.qrc,*.pro,*.pch)</translation>
        </message>
        <message>
            <source>Video Files(*.avi,*.mp4,*.wmv,*.mov)</source>
            <translation>File video(*.avi,*.mp4,*.wmv,*.mov)</translation>
        </message>
        <message>
            <source>Audio Files(*.wav,*.mp3,*.aiff,*.rps,*.midi,*.m4a,*.au,*.ogg,*.wma,*.rfl,*.rns)</source>
            <translation>File audio(*.wav,*.mp3,*.aiff,*.rps,*.midi,*.m4a,*.au,*.ogg,*.wma,*.rfl,*.rns)</translation>
        </message>
        <message>
            <source>Application Files(*.fla,*.psd,*.ai,*.indd,*.eps,*.swf,*.ics,*.scpt)</source>
            <translation>File di applicazioni(*.fla,*.psd,*.ai,*.indd,*.eps,*.swf,*.ics,*.scpt)</translation>
        </message>
    </context>
    <context>
        <name>SavingDlg</name>
        <message>
            <source>Quorvex Data Recovery</source>
            <translation>Quorvex Data Recovery</translation>
        </message>
        <message>
            <source>Select Destination and click 'Start Saving' To Save Data.</source>
            <translation>Selezioni la destinazione e faccia clic su 'Avvia salvataggio' per salvare i dati.</translation>
        </message>
        <message>
            <source>Browse...</source>
            <translation>Sfoglia...</translation>
        </message>
        <message>
            <source>Advanced Settings</source>
            <translation>Impostazioni avanzate</translation>
        </message>
        <message>
            <source>Start Saving</source>
            <translation>Avvia salvataggio</translation>
        </message>
        <message>
            <source>Close</source>
            <translation>Chiudi</translation>
        </message>
    </context>
    <context>
        <name>QSavingMainWindow</name>
        <message>
            <source>Quorvex Data Recovery</source>
            <translation>Quorvex Data Recovery</translation>
        </message>
        <message>
            <source>Recover</source>
            <translation>Recupera</translation>
        </message>
        <message>
            <source>Open Directory</source>
            <translation>Apri cartella</translation>
        </message>
    </context>
    <context>
        <name>ClearButton</name>
        <message>
            <source>Clear</source>
            <translation>Cancella</translation>
        </message>
    </context>
    <context>
        <name>CustomSearchWidget</name>
        <message>
            <source>Find</source>
            <translation>Trova</translation>
        </message>
        <message>
            <source>Find Next</source>
            <translation>Trova successivo</translation>
        </message>
    </context>
    <context>
        <name>FindFile</name>
        <message>
            <source>No matching entries found.</source>
            <translation>Nessuna voce corrispondente trovata.</translation>
        </message>
        <message>
            <source>No more matching entries found.</source>
            <translation>Nessun'altra voce corrispondente trovata.</translation>
        </message>
        <message>
            <source>Folder</source>
            <translation>Cartella</translation>
        </message>
    </context>
    <context>
        <name>QCheckUpdate</name>
        <message>
            <source>Could not check for updates.</source>
            <translation>Impossibile verificare la disponibilità di aggiornamenti.</translation>
        </message>
        <message>
            <source>No update address is set.</source>
            <translation>Nessun indirizzo di aggiornamento impostato.</translation>
        </message>
        <message>
            <source>No update available.</source>
            <translation>Nessun aggiornamento disponibile.</translation>
        </message>
        <message>
            <source>The installed version is not known.</source>
            <translation>La versione installata non è nota.</translation>
        </message>
        <message>
            <source>The update address is not secure.</source>
            <translation>L'indirizzo di aggiornamento non è sicuro.</translation>
        </message>
        <message>
            <source>The update address is not valid.</source>
            <translation>L'indirizzo di aggiornamento non è valido.</translation>
        </message>
        <message>
            <source>The update server answered with status %1.</source>
            <translation>Il server di aggiornamento ha risposto con lo stato %1.</translation>
        </message>
        <message>
            <source>The update server could not be reached.</source>
            <translation>Impossibile raggiungere il server di aggiornamento.</translation>
        </message>
        <message>
            <source>The update server's certificate could not be verified.</source>
            <translation>Impossibile verificare il certificato del server di aggiornamento.</translation>
        </message>
        <message>
            <source>The version file cannot be saved.</source>
            <translation>Impossibile salvare il file di versione.</translation>
        </message>
        <message>
            <source>The version file could not be downloaded.</source>
            <translation>Impossibile scaricare il file di versione.</translation>
        </message>
        <message>
            <source>The version file is too large.</source>
            <translation>Il file di versione è troppo grande.</translation>
        </message>
    </context>
    <context>
        <name>UpdateSettingsWdgt</name>
        <message>
            <source>Quorvex Data Recovery</source>
            <translation>Quorvex Data Recovery</translation>
        </message>
        <message>
            <source>Check for Updates </source>
            <translation>Verifica aggiornamenti </translation>
        </message>
        <message>
            <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Click on 'Check for Updates' below to check for new updates for Quorvex Data Recovery. An active internet connection is required.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
            <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Faccia clic su 'Verifica aggiornamenti' qui sotto per cercare nuovi aggiornamenti di Quorvex Data Recovery. È necessaria una connessione Internet attiva.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
        </message>
        <message>
            <source>Updates:</source>
            <translation>Aggiornamenti:</translation>
        </message>
    </context>
    <context>
        <name>ShowUpdateAvail</name>
        <message>
            <source>Cancel</source>
            <translation>Annulla</translation>
        </message>
        <message>
            <source>Update</source>
            <translation>Aggiorna</translation>
        </message>
        <message>
            <source>Quorvex Data Recovery</source>
            <translation>Quorvex Data Recovery</translation>
        </message>
    </context>
    <context>
        <name>QShowUpdate</name>
        <message>
            <source>Quorvex Data Recovery</source>
            <translation>Quorvex Data Recovery</translation>
        </message>
        <message>
            <source>Update</source>
            <translation>Aggiornamento</translation>
        </message>
        <message>
            <source>A new update </source>
            <translation>Un nuovo aggiornamento </translation>
        </message>
        <message>
            <source> is available. Click Update to proceed further.</source>
            <translation> è disponibile. Faccia clic su Aggiorna per procedere.</translation>
        </message>
        <message>
            <source>A new major release is available, You need to pay to update to new version. To update to major release go to Visit Update Page.</source>
            <translation>È disponibile una nuova versione principale; l'aggiornamento alla nuova versione è a pagamento. Per passare alla versione principale, vada a Visita pagina aggiornamenti.</translation>
        </message>
        <message>
            <source>Visit Update Page</source>
            <translation>Visita pagina aggiornamenti</translation>
        </message>
    </context>
    <context>
        <name>DownloadUpdate</name>
        <message>
            <source>Software Update</source>
            <translation>Aggiornamento software</translation>
        </message>
        <message>
            <source>Downloading Files</source>
            <translation>Download dei file</translation>
        </message>
        <message>
            <source>Open Folder</source>
            <translation>Apri cartella</translation>
        </message>
        <message>
            <source>Downloading under progress...</source>
            <translation>Download in corso...</translation>
        </message>
    </context>
    <context>
        <name>QDownloadApp</name>
        <message>
            <source>Quorvex Data Recovery</source>
            <translation>Quorvex Data Recovery</translation>
        </message>
        <message>
            <source>Update</source>
            <translation>Aggiornamento</translation>
        </message>
        <message>
            <source>Please wait process will take few </source>
            <translation>Attenda, il processo richiederà alcuni </translation>
        </message>
        <message>
            <source>seconds or minutes </source>
            <translation>secondi o minuti </translation>
        </message>
        <message>
            <source>Time Elapsed: </source>
            <translation>Tempo trascorso: </translation>
        </message>
        <message>
            <source> sec </source>
            <translation> sec </translation>
        </message>
        <message>
            <source> MB of  </source>
            <translation> MB di  </translation>
        </message>
        <message>
            <source> MB copied) </source>
            <translation> MB copiati) </translation>
        </message>
        <message>
            <source>Transfer Rate: </source>
            <translation>Velocità di trasferimento: </translation>
        </message>
        <message>
            <source> KB/sec </source>
            <translation> KB/s </translation>
        </message>
        <message>
            <source>Failed: </source>
            <translation>Non riuscito: </translation>
        </message>
        <message>
            <source>the update address is not a secure web address</source>
            <translation>l'indirizzo di aggiornamento non è un indirizzo web sicuro</translation>
        </message>
        <message>
            <source>the private update folder cannot be made</source>
            <translation>impossibile creare la cartella privata degli aggiornamenti</translation>
        </message>
        <message>
            <source>The downloaded update could not be verified</source>
            <translation>Impossibile verificare l'aggiornamento scaricato</translation>
        </message>
        <message>
            <source>The verified update is ready</source>
            <translation>L'aggiornamento verificato è pronto</translation>
        </message>
        <message>
            <source>It was saved as:</source>
            <translation>È stato salvato come:</translation>
        </message>
        <message>
            <source>An administrator installs it with the system's package manager, in that folder:</source>
            <translation>Un amministratore lo installa con il gestore pacchetti del sistema, in quella cartella:</translation>
        </message>
        <message>
            <source>Quorvex Data Recovery keeps running; restart it after the update is installed.</source>
            <translation>Quorvex Data Recovery resta in esecuzione; lo riavvii dopo l'installazione dell'aggiornamento.</translation>
        </message>
    </context>
    <context>
        <name>SearchLostPartition</name>
        <message>
            <source>Quorvex Marlune for Data Recovery</source>
            <translation>Quorvex Marlune for Data Recovery</translation>
        </message>
        <message>
            <source>Quorvex Data Recovery</source>
            <translation>Quorvex Data Recovery</translation>
        </message>
        <message>
            <source>Scan</source>
            <translation>Scansiona</translation>
        </message>
        <message>
            <source>Lost Partition</source>
            <translation>Partizione persa</translation>
        </message>
        <message>
            <source>Select Drive</source>
            <translation>Seleziona unità</translation>
        </message>
        <message>
            <source>Physical Drive</source>
            <translation>Unità fisica</translation>
        </message>
        <message>
            <source>Disk Make</source>
            <translation>Marca disco</translation>
        </message>
        <message>
            <source>Type</source>
            <translation>Tipo</translation>
        </message>
        <message>
            <source>Size</source>
            <translation>Capacità</translation>
        </message>
        <message>
            <source>Disk No</source>
            <translation>N. disco</translation>
        </message>
        <message>
            <source>Search</source>
            <translation>Cerca</translation>
        </message>
        <message>
            <source>Partitions</source>
            <translation>Partizioni</translation>
        </message>
        <message>
            <source>Label</source>
            <translation>Etichetta</translation>
        </message>
        <message>
            <source>File System</source>
            <translation>File system</translation>
        </message>
        <message>
            <source>Start Sector</source>
            <translation>Settore iniziale</translation>
        </message>
        <message>
            <source>If the entire partition is missing, select the drive and click on 'Search'. </source>
            <translation>Se manca l'intera partizione, selezioni l'unità e faccia clic su 'Cerca'. </translation>
        </message>
        <message>
            <source>A list of partitions found will be listed under the 'Partitions' section. </source>
            <translation>Le partizioni trovate verranno elencate nella sezione 'Partizioni'. </translation>
        </message>
        <message>
            <source>If the desired drive does not appear, click on 'Deep Scan'. </source>
            <translation>Se l'unità desiderata non compare, faccia clic su 'Scansione approfondita'. </translation>
        </message>
        <message>
            <source>After the desired partition is located, select it and click on 'Scan'. </source>
            <translation>Una volta individuata la partizione desiderata, la selezioni e faccia clic su 'Scansiona'. </translation>
        </message>
        <message>
            <source>Select Hard Drive to Search Lost Partition</source>
            <translation>Selezioni il disco rigido in cui cercare la partizione persa</translation>
        </message>
        <message>
            <source>Select Image to Search Lost Partition</source>
            <translation>Selezioni l'immagine in cui cercare la partizione persa</translation>
        </message>
        <message>
            <source>Select RAID Disk to Search Lost Partition</source>
            <translation>Selezioni il disco RAID in cui cercare la partizione persa</translation>
        </message>
        <message>
            <source>Searched Lost Partition History</source>
            <translation>Cronologia delle ricerche di partizioni perse</translation>
        </message>
        <message>
            <source>Select Partition</source>
            <translation>Seleziona partizione</translation>
        </message>
        <message>
            <source>Searching Partitions</source>
            <translation>Ricerca delle partizioni</translation>
        </message>
        <message>
            <source>Partitions Found</source>
            <translation>Partizioni trovate</translation>
        </message>
        <message>
            <source>If you can't find the Partition above, please click on 'Deep Scan'</source>
            <translation>Se non trova la partizione qui sopra, faccia clic su 'Scansione approfondita'</translation>
        </message>
        <message>
            <source>Deep Scan</source>
            <translation>Scans. approf.</translation>
        </message>
        <message>
            <source>Searching Selected Drive</source>
            <translation>Ricerca nell'unità selezionata</translation>
        </message>
        <message>
            <source>Completed</source>
            <translation>Completato</translation>
        </message>
        <message>
            <source>Removable Drive</source>
            <translation>Unità rimovibile</translation>
        </message>
        <message>
            <source>Disk Image</source>
            <translation>Immagine disco</translation>
        </message>
        <message>
            <source>Virtual Drive</source>
            <translation>Unità virtuale</translation>
        </message>
        <message>
            <source>Local Disk</source>
            <translation>Disco locale</translation>
        </message>
        <message>
            <source>FIXED</source>
            <translation>FISSO</translation>
        </message>
        <message>
            <source>Untitled Disk</source>
            <translation>Disco senza nome</translation>
        </message>
        <message>
            <source>RAID 0</source>
            <translation>RAID 0</translation>
        </message>
        <message>
            <source>RAID 5</source>
            <translation>RAID 5</translation>
        </message>
        <message>
            <source>RAID 6</source>
            <translation>RAID 6</translation>
        </message>
        <message>
            <source>Physical Disk</source>
            <translation>Disco fisico</translation>
        </message>
        <message>
            <source>--</source>
            <translation>--</translation>
        </message>
        <message>
            <source>Scanning process cannot be resumed from the current stage.</source>
            <translation>Impossibile riprendere il processo di scansione dalla fase attuale.</translation>
        </message>
        <message>
            <source>Do you wish to abort the scanning process?</source>
            <translation>Desidera interrompere il processo di scansione?</translation>
        </message>
        <message>
            <source>Lost Volumes Scan Information</source>
            <translation>Informazioni di scansione dei volumi persi</translation>
        </message>
        <message>
            <source>Quorvex Data Recovery Scan</source>
            <translation>Scansione Quorvex Data Recovery</translation>
        </message>
        <message>
            <source>Lost Volumes Scan Information could not be saved.</source>
            <translation>Impossibile salvare le informazioni di scansione dei volumi persi.</translation>
        </message>
        <message>
            <source>%1 exists and is not a file.</source>
            <translation>%1 esiste e non è un file.</translation>
        </message>
        <message>
            <source>%1 already exists.</source>
            <translation>%1 esiste già.</translation>
        </message>
        <message>
            <source>Do you want to replace it?</source>
            <translation>Desidera sostituirlo?</translation>
        </message>
        <message>
            <source>Lost Volumes Scan Information is saved successfully.</source>
            <translation>Le informazioni di scansione dei volumi persi sono state salvate correttamente.</translation>
        </message>
        <message>
            <source>The file is not a readable Lost Volumes Scan Information file.</source>
            <translation>Il file non è un file leggibile di informazioni di scansione dei volumi persi.</translation>
        </message>
        <message>
            <source>Save Scan Information for Lost Volumes?</source>
            <translation>Salvare le informazioni di scansione dei volumi persi?</translation>
        </message>
        <message>
            <source>Click Yes if you wish to resume recovery at a later stage.</source>
            <translation>Faccia clic su Sì se desidera riprendere il recupero in un secondo momento.</translation>
        </message>
        <message>
            <source>Do you want to close Quorvex Data Recovery ?</source>
            <translation>Chiudere Quorvex Data Recovery?</translation>
        </message>
        <message>
            <source>Refreshing drive list, Please wait...</source>
            <translation>Aggiornamento dell'elenco unità, attendere...</translation>
        </message>
        <message>
            <source>Refreshing</source>
            <translation>Aggiornamento</translation>
        </message>
        <message>
            <source>Parts of the disk could not be read (%1); volumes that lie there may be missing from the list.</source>
            <translation>Alcune parti del disco non sono state lette (%1); i volumi che si trovano lì potrebbero mancare dall'elenco.</translation>
        </message>
    </context>
    <context>
        <name>CreateImage</name>
        <message>
            <source>Quorvex Data Recovery</source>
            <translation>Quorvex Data Recovery</translation>
        </message>
        <message>
            <source>Quorvex Marlune for Data Recovery</source>
            <translation>Quorvex Marlune for Data Recovery</translation>
        </message>
    </context>
    <context>
        <name>CreatingImageWindow</name>
        <message>
            <source>Quorvex Data Recovery</source>
            <translation>Quorvex Data Recovery</translation>
        </message>
        <message>
            <source>Quorvex Marlune for Data Recovery</source>
            <translation>Quorvex Marlune for Data Recovery</translation>
        </message>
    </context>
    <context>
        <name>RecoveryFromImage</name>
        <message>
            <source>Quorvex Data Recovery</source>
            <translation>Quorvex Data Recovery</translation>
        </message>
        <message>
            <source>Quorvex Marlune for Data Recovery</source>
            <translation>Quorvex Marlune for Data Recovery</translation>
        </message>
    </context>
    <context>
        <name>CreateImagePopupWdget</name>
        <message>
            <source>Select Option</source>
            <translation>Seleziona opzione</translation>
        </message>
        <message>
            <source>Create Image</source>
            <translation>Crea immagine</translation>
        </message>
        <message>
            <source>Recover from Existing Image</source>
            <translation>Recupera da immagine esistente</translation>
        </message>
    </context>
    <context>
        <name>CreateImagePopUpWidget</name>
        <message>
            <source>Quorvex Data Recovery</source>
            <translation>Quorvex Data Recovery</translation>
        </message>
        <message>
            <source>Next</source>
            <translation>Avanti</translation>
        </message>
        <message>
            <source>Close</source>
            <translation>Chiudi</translation>
        </message>
    </context>
    <context>
        <name>CreateImageSplashWidget</name>
        <message>
            <source>Quorvex Data Recovery</source>
            <translation>Quorvex Data Recovery</translation>
        </message>
    </context>
    <context>
        <name>AddHeaderAdvancedWdgt</name>
        <message>
            <source>KB</source>
            <translation>KB</translation>
        </message>
        <message>
            <source>MB</source>
            <translation>MB</translation>
        </message>
        <message>
            <source>Select one or more files to open</source>
            <translation>Selezioni uno o più file da aprire</translation>
        </message>
        <message>
            <source>Some files can't be processed because of file extension mismatch.</source>
            <translation>Alcuni file non possono essere elaborati perché l'estensione non corrisponde.</translation>
        </message>
        <message>
            <source>Some files can't be processed because they already exist in the list.</source>
            <translation>Alcuni file non possono essere elaborati perché sono già presenti nell'elenco.</translation>
        </message>
        <message>
            <source>Some files can't be processed because their size is less than 256 bytes.</source>
            <translation>Alcuni file non possono essere elaborati perché la loro dimensione è inferiore a 256 byte.</translation>
        </message>
        <message>
            <source>The item you are trying to add is a bundle (folder that seems like a file) and can't be added</source>
            <translation>L'elemento che sta cercando di aggiungere è un pacchetto (una cartella che sembra un file) e non può essere aggiunto</translation>
        </message>
        <message>
            <source>No Signature Found</source>
            <translation>Nessuna firma trovata</translation>
        </message>
        <message>
            <source>more sample files required.</source>
            <translation>altri file di esempio necessari.</translation>
        </message>
        <message>
            <source>You need to provide at least 10 sample files to add a new file header.</source>
            <translation>Per aggiungere una nuova intestazione di file deve fornire almeno 10 file di esempio.</translation>
        </message>
        <message>
            <source>Some sample files could not be read.</source>
            <translation>Non è stato possibile leggere alcuni file di esempio.</translation>
        </message>
        <message>
            <source>Only %1 of the %2 sample files could be read. You need to provide at least 10 readable sample files to add a new file header.</source>
            <translation>È stato possibile leggere solo %1 dei %2 file di esempio. Per aggiungere una nuova intestazione di file deve fornire almeno 10 file di esempio leggibili.</translation>
        </message>
    </context>
    <context>
        <name>AdvancedAddHeader</name>
        <message>
            <source>Quorvex Data Recovery</source>
            <translation>Quorvex Data Recovery</translation>
        </message>
        <message>
            <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;To add a new file type add 10 or more sample files using 'Add' button. The software will identify the file signature for you.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
            <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Aggiunga almeno 10 file di esempio del nuovo tipo con 'Aggiungi'. Il software ne ricava la firma.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
        </message>
        <message>
            <source>Add</source>
            <translation>Aggiungi</translation>
        </message>
        <message>
            <source>Reset</source>
            <translation>Reimposta</translation>
        </message>
        <message>
            <source>Select Group:</source>
            <translation>Seleziona gruppo:</translation>
        </message>
        <message>
            <source>Put  Average File Size:</source>
            <translation>Dimensione media del file:</translation>
        </message>
    </context>
    <context>
        <name>ManuallyAddHeader</name>
        <message>
            <source>Quorvex Data Recovery</source>
            <translation>Quorvex Data Recovery</translation>
        </message>
        <message>
            <source>Specify signature by entering header (maximum of 8 bytes - Ex: 01 ff 0c d1 f4 00 03 05) in hexadecimal format.

Also specify its corresponding offset (between 0 and 511) in decimal format.</source>
            <translation>Specifichi la firma inserendo l'intestazione (massimo 8 byte, ad es. 01 ff 0c d1 f4 00 03 05) in formato esadecimale.

Specifichi anche l'offset corrispondente (tra 0 e 511) in formato decimale.</translation>
        </message>
        <message>
            <source>Software Name</source>
            <translation>Nome software</translation>
        </message>
        <message>
            <source>File Extension</source>
            <translation>Estensione file</translation>
        </message>
        <message>
            <source>Group</source>
            <translation>Gruppo</translation>
        </message>
        <message>
            <source>Max File Size</source>
            <translation>Dim. max file</translation>
        </message>
        <message>
            <source>Header 
(in hexadecimal)</source>
            <translation>Intestazione 
(esadecimale)</translation>
        </message>
        <message>
            <source>At offset 
(in decimal)</source>
            <translation>All'offset 
(decimale)</translation>
        </message>
    </context>
    <context>
        <name>ManuallyAddHeaderWdgt</name>
        <message>
            <source>Add New File Type Anyway</source>
            <translation>Aggiungi comunque il nuovo tipo di file</translation>
        </message>
        <message>
            <source>File extension already exists in the list.</source>
            <translation>L'estensione del file è già presente nell'elenco.</translation>
        </message>
        <message>
            <source>If file signature is different from the one that already exists in the list, you can append the extension with new signature by clicking 'Add New File Type Anyway'.</source>
            <translation>Se la firma del file è diversa da quella già presente nell'elenco, può aggiungere l'estensione con la nuova firma facendo clic su 'Aggiungi comunque il nuovo tipo di file'.</translation>
        </message>
        <message>
            <source>KB</source>
            <translation>KB</translation>
        </message>
        <message>
            <source>MB</source>
            <translation>MB</translation>
        </message>
        <message>
            <source>Please fill all the entries</source>
            <translation>Compili tutti i campi</translation>
        </message>
        <message>
            <source>Please enter file size between 1 KB and 2048 MB</source>
            <translation>Inserisca una dimensione del file compresa tra 1 KB e 2048 MB</translation>
        </message>
        <message>
            <source>Invalid format of header.
Follow instructions in left pane.</source>
            <translation>Formato dell'intestazione non valido.
Segua le istruzioni nel riquadro a sinistra.</translation>
        </message>
    </context>
    <context>
        <name>SignatureGroups</name>
        <message>
            <source>Application Files</source>
            <translation>Applicazioni</translation>
        </message>
        <message>
            <source>Document</source>
            <translation>Documento</translation>
        </message>
        <message>
            <source>Video</source>
            <translation>Video</translation>
        </message>
        <message>
            <source>Text</source>
            <translation>Testo</translation>
        </message>
        <message>
            <source>Audio</source>
            <translation>Audio</translation>
        </message>
        <message>
            <source>Photos</source>
            <translation>Foto</translation>
        </message>
        <message>
            <source>Archive</source>
            <translation>Archivio</translation>
        </message>
        <message>
            <source>Miscellaneous</source>
            <translation>Varie</translation>
        </message>
    </context>
    <context>
        <name>SignatureCatalogue</name>
        <message>
            <source>Could not write the signature file</source>
            <translation>Impossibile scrivere il file delle firme</translation>
        </message>
        <message>
            <source>The signature file could not be read, so no file type can be added to it.</source>
            <translation>Impossibile leggere il file delle firme, pertanto non è possibile aggiungervi alcun tipo di file.</translation>
        </message>
        <message>
            <source>No more file types can be added: the signature file already holds the 20 file types of your own that it can tell apart. Remove one to add another.</source>
            <translation>Non è possibile aggiungere altri tipi di file: il file delle firme contiene già i 20 tipi di file personalizzati che è in grado di distinguere. Ne rimuova uno per aggiungerne un altro.</translation>
        </message>
        <message>
            <source>A file header has 1 to 15 bytes.</source>
            <translation>Un'intestazione di file è composta da 1 a 15 byte.</translation>
        </message>
        <message>
            <source>The file header must lie within the first 512 bytes of a file.</source>
            <translation>L'intestazione del file deve trovarsi entro i primi 512 byte del file.</translation>
        </message>
        <message>
            <source>The name of the file type must have 1 to 259 characters.</source>
            <translation>Il nome del tipo di file deve contenere da 1 a 259 caratteri.</translation>
        </message>
        <message>
            <source>The file extension must have 1 to 15 characters.</source>
            <translation>L'estensione del file deve contenere da 1 a 15 caratteri.</translation>
        </message>
        <message>
            <source>The name and the extension may only hold Western European (Latin-1) characters.</source>
            <translation>Il nome e l'estensione possono contenere solo caratteri dell'Europa occidentale (Latin-1).</translation>
        </message>
        <message>
            <source>The file size must lie between 1 KB and 2048 MB.</source>
            <translation>La dimensione del file deve essere compresa tra 1 KB e 2048 MB.</translation>
        </message>
        <message>
            <source>This file type is not in the signature file.</source>
            <translation>Questo tipo di file non è presente nel file delle firme.</translation>
        </message>
    </context>
    <context>
        <name>AdvancePreferenceWdgt</name>
        <message>
            <source>Quorvex Data Recovery</source>
            <translation>Quorvex Data Recovery</translation>
        </message>
        <message>
            <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Add or Edit File Type:&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
            <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Aggiungi o modifica tipo di file:&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
        </message>
        <message>
            <source>Add File Type</source>
            <translation>Aggiungi tipo di file</translation>
        </message>
        <message>
            <source>Edit File Type</source>
            <translation>Modifica tipo di file</translation>
        </message>
        <message>
            <source>I don't know how to add file type</source>
            <translation>Non so come aggiungere un tipo di file</translation>
        </message>
        <message>
            <source>I know how to add file type</source>
            <translation>So come aggiungere un tipo di file</translation>
        </message>
        <message>
            <source>Using 'Edit Size' button, edit the average size of a file type if listed here. Not applicable to file types that support exact file size recovery.
You can delete user defined file types using 'Remove' button.</source>
            <translation>Con il pulsante 'Modifica dimensione' può modificare la dimensione media di un tipo di file elencato qui. Non valido per i tipi di file che supportano il recupero con dimensione esatta.
Con il pulsante 'Rimuovi' può eliminare i tipi di file definiti dall'utente.</translation>
        </message>
        <message>
            <source>Edit Size</source>
            <translation>Modifica dimensione</translation>
        </message>
        <message>
            <source>Put New Average Size</source>
            <translation>Nuova dimensione media</translation>
        </message>
        <message>
            <source>Remove</source>
            <translation>Rimuovi</translation>
        </message>
        <message>
            <source>KB</source>
            <translation>KB</translation>
        </message>
        <message>
            <source>MB</source>
            <translation>MB</translation>
        </message>
        <message>
            <source>File Type</source>
            <translation>Tipo di file</translation>
        </message>
        <message>
            <source>Extension</source>
            <translation>Estensione</translation>
        </message>
        <message>
            <source>Size(KB)</source>
            <translation>Dim. (KB)</translation>
        </message>
        <message>
            <source>Id</source>
            <translation>Id</translation>
        </message>
        <message>
            <source>Please fill the file size</source>
            <translation>Inserisca la dimensione del file</translation>
        </message>
        <message>
            <source>Please enter file size between 1 KB and 2048 MB</source>
            <translation>Inserisca una dimensione del file compresa tra 1 KB e 2048 MB</translation>
        </message>
    </context>
    <context>
        <name>FileListSettings</name>
        <message>
            <source>Quorvex Data Recovery</source>
            <translation>Quorvex Data Recovery</translation>
        </message>
        <message>
            <source>File List:</source>
            <translation>Elenco file:</translation>
        </message>
        <message>
            <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;For faster scanning and better recovery results, select only those file types that are to be recovered.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
            <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Per una scansione più veloce e risultati di recupero migliori, selezioni solo i tipi di file da recuperare.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
        </message>
        <message>
            <source>Photo, Audio &amp; Video formats</source>
            <translation>Formati foto, audio e video</translation>
        </message>
        <message>
            <source>Document formats</source>
            <translation>Formati di documenti</translation>
        </message>
        <message>
            <source>Archive formats</source>
            <translation>Formati di archivio</translation>
        </message>
        <message>
            <source>Application formats</source>
            <translation>Formati di applicazioni</translation>
        </message>
        <message>
            <source>Text &amp; other formats</source>
            <translation>Testo e altri formati</translation>
        </message>
        <message>
            <source>File Type</source>
            <translation>Tipo di file</translation>
        </message>
        <message>
            <source>Extension</source>
            <translation>Estensione</translation>
        </message>
        <message>
            <source>Size(KB)</source>
            <translation>Dim. (KB)</translation>
        </message>
        <message>
            <source>Id</source>
            <translation>Id</translation>
        </message>
        <message>
            <source>Exact Size</source>
            <translation>Dim. esatta</translation>
        </message>
    </context>
    <context>
        <name>RAIDProcessDialog</name>
        <message>
            <source>Quorvex Data Recovery</source>
            <translation>Quorvex Data Recovery</translation>
        </message>
        <message>
            <source>Details</source>
            <translation>Dettagli</translation>
        </message>
        <message>
            <source>Score</source>
            <translation>Punti</translation>
        </message>
        <message>
            <source>Start Sector</source>
            <translation>Settore iniz.</translation>
        </message>
        <message>
            <source>Parity Order</source>
            <translation>Ordine di parità</translation>
        </message>
        <message>
            <source>Block Size</source>
            <translation>Dimensione blocco</translation>
        </message>
        <message>
            <source>Select Constructed RAID</source>
            <translation>Seleziona RAID ricostruito</translation>
        </message>
        <message>
            <source>Volume(s) found</source>
            <translation>Volume trovati</translation>
        </message>
        <message>
            <source>HDD Order</source>
            <translation>Ordine dischi</translation>
        </message>
        <message>
            <source>Left Synchronous</source>
            <translation>Sinistra sincrona</translation>
        </message>
        <message>
            <source>Left Asynchronous</source>
            <translation>Sinistra asincrona</translation>
        </message>
        <message>
            <source>Right Synchronous</source>
            <translation>Destra sincrona</translation>
        </message>
        <message>
            <source>Right Asynchronous</source>
            <translation>Destra asincrona</translation>
        </message>
        <message>
            <source>No Parity</source>
            <translation>Nessuna parità</translation>
        </message>
        <message>
            <source>KB</source>
            <translation>KB</translation>
        </message>
        <message>
            <source>Scanning process cannot be resumed from the current stage.</source>
            <translation>Impossibile riprendere il processo di scansione dalla fase attuale.</translation>
        </message>
        <message>
            <source>Do you wish to abort the scanning process?</source>
            <translation>Desidera interrompere il processo di scansione?</translation>
        </message>
        <message>
            <source>Do you want to go back to reconstruct RAID again with new parameters ?</source>
            <translation>Desidera tornare indietro per ricostruire di nuovo il RAID con nuovi parametri?</translation>
        </message>
        <message>
            <source>Refreshing drive list, Please wait...</source>
            <translation>Aggiornamento dell'elenco unità, attendere...</translation>
        </message>
        <message>
            <source>Refreshing</source>
            <translation>Aggiornamento</translation>
        </message>
        <message>
            <source>No correct RAID parameters found based on given inputs.
Try again by providing different set of parameters.</source>
            <translation>Nessun parametro RAID corretto trovato in base ai dati immessi.
Riprovi fornendo un insieme di parametri diverso.</translation>
        </message>
        <message>
            <source>No RAID Volume found. Create virtual RAID hard drive to search for lost volumes.</source>
            <translation>Nessun volume RAID trovato. Crei un'unità RAID virtuale per cercare i volumi persi.</translation>
        </message>
        <message>
            <source>Scanning for RAID Volumes</source>
            <translation>Scansione dei volumi RAID</translation>
        </message>
        <message>
            <source>Searching RAID Volumes...</source>
            <translation>Ricerca dei volumi RAID...</translation>
        </message>
        <message>
            <source>Select probable RAID reconstruction from above list and click 'Show Volume List' button. You can select only one list at a time.</source>
            <translation>Selezioni dall'elenco qui sopra una probabile ricostruzione RAID e faccia clic sul pulsante 'Mostra elenco volumi'. È possibile selezionare un solo elenco alla volta.</translation>
        </message>
        <message>
            <source>Important Information</source>
            <translation>Informazioni importanti</translation>
        </message>
        <message>
            <source>Select RAID from the list to proceed.</source>
            <translation>Selezioni un RAID dall'elenco per procedere.</translation>
        </message>
        <message>
            <source>Raid-Vol %1</source>
            <translation>Vol. RAID %1</translation>
        </message>
    </context>
    <context>
        <name>RAIDProcessDlg</name>
        <message>
            <source>Quorvex Data Recovery </source>
            <translation>Quorvex Data Recovery </translation>
        </message>
        <message>
            <source>Select Constructed RAID</source>
            <translation>Seleziona RAID ricostruito</translation>
        </message>
        <message>
            <source>Scanning RAID Drives</source>
            <translation>Scansione delle unità RAID</translation>
        </message>
        <message>
            <source>Show Volume List</source>
            <translation>Mostra elenco volumi</translation>
        </message>
        <message>
            <source>Create Virtual RAID Drive</source>
            <translation>Crea unità RAID virtuale</translation>
        </message>
        <message>
            <source>Stop</source>
            <translation>Interrompi</translation>
        </message>
        <message>
            <source>Searching</source>
            <translation>Ricerca in corso</translation>
        </message>
        <message>
            <source>Select probable RAID reconstruction from above list and click 'Show Volume List' button.You can select only one list at a time.</source>
            <translation>Selezioni dall'elenco qui sopra una probabile ricostruzione RAID e faccia clic sul pulsante 'Mostra elenco volumi'. È possibile selezionare un solo elenco alla volta.</translation>
        </message>
    </context>
    <context>
        <name>CreateImage</name>
        <message>
            <source>Create Image</source>
            <translation>Crea immagine</translation>
        </message>
        <message>
            <source>Create exact replica of the drive or partition you wish to recover data from to speed up the recovery process. </source>
            <translation>Crei una copia esatta dell'unità o della partizione da cui desidera recuperare i dati, per velocizzare il processo di recupero. </translation>
        </message>
        <message>
            <source>Select the drive or partition and click on 'Start Imaging' to begin the process. </source>
            <translation>Selezioni l'unità o la partizione e faccia clic su 'Crea immagine' per iniziare il processo. </translation>
        </message>
        <message>
            <source>To create an image of a particular region select the region through 'Advanced Settings' below. </source>
            <translation>Per creare un'immagine di un'area specifica, selezioni l'area tramite 'Impostazioni avanzate' qui sotto. </translation>
        </message>
        <message>
            <source>Size</source>
            <translation>Dimensione</translation>
        </message>
        <message>
            <source>Local Disk</source>
            <translation>Disco locale</translation>
        </message>
        <message>
            <source>Physical Disk</source>
            <translation>Disco fisico</translation>
        </message>
        <message>
            <source>Removable Disk</source>
            <translation>Disco rimovibile</translation>
        </message>
        <message>
            <source>Advanced Settings</source>
            <translation>Impostazioni avanzate</translation>
        </message>
        <message>
            <source>Start Imaging</source>
            <translation>Crea immagine</translation>
        </message>
        <message>
            <source>Select Drive or Partition to Start Imaging</source>
            <translation>Selezioni l'unità o la partizione di cui creare l'immagine</translation>
        </message>
        <message>
            <source>Media Name</source>
            <translation>Nome supporto</translation>
        </message>
        <message>
            <source>Type</source>
            <translation>Tipo</translation>
        </message>
        <message>
            <source>File System</source>
            <translation>File system</translation>
        </message>
        <message>
            <source>Untitled Disk</source>
            <translation>Disco senza nome</translation>
        </message>
        <message>
            <source>Source and destination volume are same. Please select another location as destination.</source>
            <translation>Il volume di origine e quello di destinazione coincidono. Selezioni un'altra posizione come destinazione.</translation>
        </message>
        <message>
            <source>Not Enough Space Available</source>
            <translation>Spazio disponibile insufficiente</translation>
        </message>
        <message>
            <source>The drive chosen for imaging is no longer attached. No image was made.</source>
            <translation>L'unità scelta per l'immagine non è più collegata. Non è stata creata alcuna immagine.</translation>
        </message>
        <message>
            <source>Creating Media Image to Save</source>
            <translation>Posizione in cui salvare l'immagine del supporto</translation>
        </message>
        <message>
            <source>Exceeded limit of file name or file location.</source>
            <translation>Superato il limite di lunghezza del nome o del percorso del file.</translation>
        </message>
        <message>
            <source>Please use short file name or file location to create image.</source>
            <translation>Per creare l'immagine usi un nome o un percorso del file più breve.</translation>
        </message>
        <message>
            <source>The chosen name is a folder. Please choose another name for the image.</source>
            <translation>Il nome scelto è una cartella. Scelga un altro nome per l'immagine.</translation>
        </message>
        <message>
            <source>The image file already exists.</source>
            <translation>Il file immagine esiste già.</translation>
        </message>
        <message>
            <source>Do you wish to replace it?</source>
            <translation>Desidera sostituirlo?</translation>
        </message>
        <message>
            <source>CD/DVD</source>
            <translation>CD/DVD</translation>
        </message>
        <message>
            <source>Drive</source>
            <translation>Unità</translation>
        </message>
    </context>
    <context>
        <name>CreatingImageWindow</name>
        <message>
            <source>Create Image</source>
            <translation>Crea immagine</translation>
        </message>
        <message>
            <source>Create exact replica of the drive or partition you wish to recover data from to speed up the recovery process. </source>
            <translation>Crei una copia esatta dell'unità o della partizione da cui desidera recuperare i dati, per velocizzare il processo di recupero. </translation>
        </message>
        <message>
            <source>Select the drive or partition and click on 'Start Imaging' to begin the process. </source>
            <translation>Selezioni l'unità o la partizione e faccia clic su 'Crea immagine' per iniziare il processo. </translation>
        </message>
        <message>
            <source>To create an image of a particular region select the region through 'Advanced Settings' below. </source>
            <translation>Per creare un'immagine di un'area specifica, selezioni l'area tramite 'Impostazioni avanzate' qui sotto. </translation>
        </message>
        <message>
            <source>Size</source>
            <translation>Dimensione</translation>
        </message>
        <message>
            <source>Local Disk</source>
            <translation>Disco locale</translation>
        </message>
        <message>
            <source>Physical Disk</source>
            <translation>Disco fisico</translation>
        </message>
        <message>
            <source>Removable Disk</source>
            <translation>Disco rimovibile</translation>
        </message>
        <message>
            <source>Scanning process cannot be resumed from the current stage.</source>
            <translation>Impossibile riprendere il processo di scansione dalla fase attuale.</translation>
        </message>
        <message>
            <source>Do you wish to abort the scanning process?</source>
            <translation>Desidera interrompere il processo di scansione?</translation>
        </message>
        <message>
            <source>Stop</source>
            <translation>Interrompi</translation>
        </message>
        <message>
            <source>Scan</source>
            <translation>Scansiona</translation>
        </message>
        <message>
            <source>Creating Image</source>
            <translation>Creazione dell'immagine</translation>
        </message>
        <message>
            <source>Image Name</source>
            <translation>Nome immagine</translation>
        </message>
        <message>
            <source>Creating and saving image at: </source>
            <translation>Creazione e salvataggio dell'immagine in: </translation>
        </message>
        <message>
            <source>Image Created Successfully</source>
            <translation>Immagine creata correttamente</translation>
        </message>
        <message>
            <source>Image Aborted</source>
            <translation>Immagine interrotta</translation>
        </message>
        <message>
            <source>Image could not be created: %1</source>
            <translation>Impossibile creare l'immagine: %1</translation>
        </message>
        <message>
            <source>Image Location:</source>
            <translation>Posizione immagine:</translation>
        </message>
        <message>
            <source>Image Created On:</source>
            <translation>Immagine creata il:</translation>
        </message>
        <message>
            <source>Image Type:</source>
            <translation>Tipo di immagine:</translation>
        </message>
        <message>
            <source>Local Disk Size:</source>
            <translation>Dimensione disco locale:</translation>
        </message>
        <message>
            <source>File System:</source>
            <translation>File system:</translation>
        </message>
        <message>
            <source>Local Disk Type:</source>
            <translation>Tipo di disco locale:</translation>
        </message>
        <message>
            <source>CD</source>
            <translation>CD</translation>
        </message>
        <message>
            <source>Start Sector</source>
            <translation>Settore iniziale</translation>
        </message>
        <message>
            <source>End Sector</source>
            <translation>Settore finale</translation>
        </message>
        <message>
            <source>Another image is being written.</source>
            <translation>È già in corso la scrittura di un'altra immagine.</translation>
        </message>
        <message>
            <source>Disk Image</source>
            <translation>Immagine disco</translation>
        </message>
        <message>
            <source>Volume Image</source>
            <translation>Immagine volume</translation>
        </message>
        <message>
            <source>Local Disk in Disk Image</source>
            <translation>Disco locale nell'immagine disco</translation>
        </message>
    </context>
    <context>
        <name>RAIDBuildDlg</name>
        <message>
            <source>Quorvex Data Recovery </source>
            <translation>Quorvex Data Recovery </translation>
        </message>
        <message>
            <source>RAID 0</source>
            <translation>RAID 0</translation>
        </message>
        <message>
            <source>RAID 5</source>
            <translation>RAID 5</translation>
        </message>
        <message>
            <source>RAID 6</source>
            <translation>RAID 6</translation>
        </message>
        <message>
            <source>Don't know start sector of drives. Show list of probable start sectors</source>
            <translation>Settore iniziale delle unità sconosciuto. Mostra l'elenco dei probabili settori iniziali</translation>
        </message>
        <message>
            <source>RAID Parity Order Map</source>
            <translation>Mappa dell'ordine di parità RAID</translation>
        </message>
        <message>
            <source>Select RAID Parameters</source>
            <translation>Seleziona parametri RAID</translation>
        </message>
        <message>
            <source>Select Parity Repetition/Delay</source>
            <translation>Ripetizione/ritardo di parità</translation>
        </message>
        <message>
            <source>Select Stripe/Block Size</source>
            <translation>Dimensione stripe/blocco</translation>
        </message>
        <message>
            <source>Select one or more block size:</source>
            <translation>Una o più dimensioni di blocco:</translation>
        </message>
        <message>
            <source>Select Parity Order/Rotation</source>
            <translation>Ordine/rotazione di parità</translation>
        </message>
        <message>
            <source>Select one or more parity order:</source>
            <translation>Uno o più ordini di parità:</translation>
        </message>
        <message>
            <source>Select one or more probable start sectors</source>
            <translation>Selezioni uno o più probabili settori iniziali</translation>
        </message>
        <message>
            <source>If desired start sector is not listed, you can add here. (Max 32 entries allowed).</source>
            <translation>Se il settore iniziale desiderato non è elencato, può aggiungerlo qui (massimo 32 voci).</translation>
        </message>
        <message>
            <source>Add Sector</source>
            <translation>Aggiungi</translation>
        </message>
        <message>
            <source>RAID 6 Type</source>
            <translation>Tipo RAID 6</translation>
        </message>
        <message>
            <source>Select Hard Drives to Reconstruct RAID</source>
            <translation>Selezioni i dischi rigidi per ricostruire il RAID</translation>
        </message>
        <message>
            <source>Move hard drives up/down for disk order</source>
            <translation>Ordine dei dischi: sposta su/giù</translation>
        </message>
    </context>
    <context>
        <name>RecoveryFromImage</name>
        <message>
            <source>Scan</source>
            <translation>Scansiona</translation>
        </message>
        <message>
            <source>Recovery from Image</source>
            <translation>Recupero da immagine</translation>
        </message>
        <message>
            <source>Add</source>
            <translation>Aggiungi</translation>
        </message>
        <message>
            <source>Remove</source>
            <translation>Rimuovi</translation>
        </message>
        <message>
            <source>Reset</source>
            <translation>Reimposta</translation>
        </message>
        <message>
            <source>All existing drive images that have been found are listed here. </source>
            <translation>Qui sono elencate tutte le immagini di unità esistenti che sono state trovate. </translation>
        </message>
        <message>
            <source>To begin recovering your data from any of the images, please select the desired image file from the 'Image Name' section and click on 'Scan' to begin the data recovery process.</source>
            <translation>Per iniziare a recuperare i dati da una delle immagini, selezioni il file immagine desiderato nella sezione 'Nome immagine' e faccia clic su 'Scansiona' per avviare il processo di recupero dei dati.</translation>
        </message>
        <message>
            <source>Image Name</source>
            <translation>Nome immagine</translation>
        </message>
        <message>
            <source>Size</source>
            <translation>Dimensione</translation>
        </message>
        <message>
            <source>Image Location:</source>
            <translation>Posizione immagine:</translation>
        </message>
        <message>
            <source>Image Created On:</source>
            <translation>Immagine creata il:</translation>
        </message>
        <message>
            <source>Image Type:</source>
            <translation>Tipo di immagine:</translation>
        </message>
        <message>
            <source>Local Disk Size:</source>
            <translation>Dimensione disco locale:</translation>
        </message>
        <message>
            <source>File System:</source>
            <translation>File system:</translation>
        </message>
        <message>
            <source>Local Disk Type:</source>
            <translation>Tipo di disco locale:</translation>
        </message>
        <message>
            <source>Local Disk in Disk Image</source>
            <translation>Disco locale nell'immagine disco</translation>
        </message>
        <message>
            <source>Open File</source>
            <translation>Apri file</translation>
        </message>
        <message>
            <source> GB</source>
            <translation> GB</translation>
        </message>
        <message>
            <source> MB</source>
            <translation> MB</translation>
        </message>
        <message>
            <source> KB</source>
            <translation> KB</translation>
        </message>
    </context>
    <context>
        <name>RAIDRecovery</name>
        <message>
            <source>Quorvex Data Recovery</source>
            <translation>Quorvex Data Recovery</translation>
        </message>
        <message>
            <source>Quorvex Marlune for Data Recovery</source>
            <translation>Quorvex Marlune for Data Recovery</translation>
        </message>
        <message>
            <source>Media Name</source>
            <translation>Nome supporto</translation>
        </message>
        <message>
            <source>ID</source>
            <translation>ID</translation>
        </message>
        <message>
            <source>Label</source>
            <translation>Etichetta</translation>
        </message>
        <message>
            <source>Type</source>
            <translation>Tipo</translation>
        </message>
        <message>
            <source>Size</source>
            <translation>Capacità</translation>
        </message>
        <message>
            <source>File System</source>
            <translation>File system</translation>
        </message>
        <message>
            <source>Disk No</source>
            <translation>N. disco</translation>
        </message>
        <message>
            <source>Select Volume to Recover Data</source>
            <translation>Selezioni il volume da cui recuperare i dati</translation>
        </message>
        <message>
            <source>Reconstruct RAID</source>
            <translation>Ricostruisci RAID</translation>
        </message>
        <message>
            <source>Load Reconstructed RAID</source>
            <translation>Carica RAID ricostruito</translation>
        </message>
        <message>
            <source>Scan</source>
            <translation>Scansiona</translation>
        </message>
        <message>
            <source>RAID Recovery</source>
            <translation>Recupero RAID</translation>
        </message>
        <message>
            <source>Select the RAID Volume and click 'Scan' to begin the recovery process. </source>
            <translation>Selezioni il volume RAID e faccia clic su 'Scansiona' per avviare il processo di recupero. </translation>
        </message>
        <message>
            <source>If your volume is not displayed in the list, select Physical Disk and click 'Scan' to search for lost volumes. </source>
            <translation>Se il Suo volume non compare nell'elenco, selezioni Disco fisico e faccia clic su 'Scansiona' per cercare i volumi persi. </translation>
        </message>
        <message>
            <source>Physical Disk</source>
            <translation>Disco fisico</translation>
        </message>
        <message>
            <source>Volume(s)</source>
            <translation>Volume</translation>
        </message>
        <message>
            <source>RAID 0</source>
            <translation>RAID 0</translation>
        </message>
        <message>
            <source>RAID 5</source>
            <translation>RAID 5</translation>
        </message>
        <message>
            <source>RAID 6</source>
            <translation>RAID 6</translation>
        </message>
        <message>
            <source>Virtual Drive</source>
            <translation>Unità virtuale</translation>
        </message>
        <message>
            <source>Refreshing drive list, Please wait...</source>
            <translation>Aggiornamento dell'elenco unità, attendere...</translation>
        </message>
        <message>
            <source>Refreshing</source>
            <translation>Aggiornamento</translation>
        </message>
    </context>
    <context>
        <name>ResumeRecoverySettingsWdgt</name>
        <message>
            <source>Quorvex Data Recovery</source>
            <translation>Quorvex Data Recovery</translation>
        </message>
        <message>
            <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Quorvex Data Recovery can resume a scan from a previously incomplete scan if its information has been saved. Click on 'Resume Recovery' below to resume data recovery. &lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
            <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Quorvex Data Recovery può riprendere una scansione incompleta, se le sue informazioni sono state salvate. Faccia clic su 'Riprendi il recupero' qui sotto per riprendere il recupero dei dati. &lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
        </message>
        <message>
            <source>Resume Recovery</source>
            <translation>Riprendi il recupero</translation>
        </message>
        <message>
            <source>Add</source>
            <translation>Aggiungi</translation>
        </message>
        <message>
            <source>Remove</source>
            <translation>Rimuovi</translation>
        </message>
        <message>
            <source>Reset</source>
            <translation>Reimposta</translation>
        </message>
        <message>
            <source>Resume Recovery:</source>
            <translation>Riprendi il recupero:</translation>
        </message>
    </context>
    <context>
        <name>ResumeRecovery</name>
        <message>
            <source>%1, image file %2 (attach it again as a loop device)</source>
            <translation>%1, file immagine %2 (da collegare di nuovo come dispositivo loop)</translation>
        </message>
        <message>
            <source>it cannot be read (%1).</source>
            <translation>non può essere letto (%1).</translation>
        </message>
        <message>
            <source>it is not a scan information file of Quorvex Data Recovery.</source>
            <translation>non è un file di informazioni di scansione di Quorvex Data Recovery.</translation>
        </message>
        <message>
            <source>it is cut short: the file ends inside its header.</source>
            <translation>è troncato: il file termina all'interno della sua intestazione.</translation>
        </message>
        <message>
            <source>it was written by another version of Quorvex Data Recovery.</source>
            <translation>è stato scritto da un'altra versione di Quorvex Data Recovery.</translation>
        </message>
        <message>
            <source>its contents are damaged or cut short.</source>
            <translation>il suo contenuto è danneggiato o troncato.</translation>
        </message>
        <message>
            <source>The scan information file %1 cannot be resumed: %2</source>
            <translation>Il file di informazioni di scansione %1 non può essere ripreso: %2</translation>
        </message>
        <message>
            <source> GB</source>
            <translation> GB</translation>
        </message>
        <message>
            <source> MB</source>
            <translation> MB</translation>
        </message>
        <message>
            <source> KB</source>
            <translation> KB</translation>
        </message>
        <message>
            <source>File Name: </source>
            <translation>Nome file: </translation>
        </message>
        <message>
            <source>File Size: </source>
            <translation>Dimensione file: </translation>
        </message>
        <message>
            <source>File Location: </source>
            <translation>Posizione file: </translation>
        </message>
        <message>
            <source>Saved Scan Type: </source>
            <translation>Tipo di scansione salvata: </translation>
        </message>
        <message>
            <source>Lost Volumes Saved Scan</source>
            <translation>Scansione salvata dei volumi persi</translation>
        </message>
        <message>
            <source>Scan Information of: </source>
            <translation>Informazioni di scansione di: </translation>
        </message>
        <message>
            <source>Scan Date: </source>
            <translation>Data scansione: </translation>
        </message>
        <message>
            <source>It is not a valid scan file.</source>
            <translation>Non è un file di scansione valido.</translation>
        </message>
        <message>
            <source>Please select a valid scan file or Image that is created by Quorvex Data Recovery.</source>
            <translation>Selezioni un file di scansione valido o un'immagine creata da Quorvex Data Recovery.</translation>
        </message>
        <message>
            <source>Open File</source>
            <translation>Apri file</translation>
        </message>
        <message>
            <source>Untitled Disk</source>
            <translation>Disco senza nome</translation>
        </message>
        <message>
            <source>Checking connected drives...</source>
            <translation>Verifica delle unità collegate...</translation>
        </message>
        <message>
            <source>Refreshing list...</source>
            <translation>Aggiornamento dell'elenco...</translation>
        </message>
        <message>
            <source>Please make sure to connect the media whose scan information is being used for recovery.</source>
            <translation>Si assicuri di collegare il supporto le cui informazioni di scansione vengono usate per il recupero.</translation>
        </message>
        <message>
            <source>If scan information is of an image file please verify that it is present at the same location.</source>
            <translation>Se le informazioni di scansione si riferiscono a un file immagine, verifichi che si trovi nella stessa posizione.</translation>
        </message>
        <message>
            <source>Drive/Media or Image Name : </source>
            <translation>Unità/supporto o nome immagine : </translation>
        </message>
        <message>
            <source>The scanned medium was not found.</source>
            <translation>Il supporto scansionato non è stato trovato.</translation>
        </message>
    </context>
    <context>
        <name>MacFileSys</name>
        <message>
            <source>FAT Folders</source>
            <translation>Cartelle FAT</translation>
        </message>
        <message>
            <source>NTFS Folders</source>
            <translation>Cartelle NTFS</translation>
        </message>
        <message>
            <source>Folder</source>
            <translation>Cartella</translation>
        </message>
    </context>
    <context>
        <name>ScanInfo</name>
        <message>
            <source>This scan cannot be saved.</source>
            <translation>Impossibile salvare questa scansione.</translation>
        </message>
        <message>
            <source>This scan cannot be loaded.</source>
            <translation>Impossibile caricare questa scansione.</translation>
        </message>
        <message>
            <source>The path of the scanned image is too long to be saved: %1</source>
            <translation>Il percorso dell'immagine scansionata è troppo lungo per essere salvato: %1</translation>
        </message>
        <message>
            <source>A scan of a volume with clusters of 32 MB cannot be saved.</source>
            <translation>Non è possibile salvare la scansione di un volume con cluster da 32 MB.</translation>
        </message>
        <message>
            <source>The exFAT work files of this scan cannot be read.</source>
            <translation>Impossibile leggere i file di lavoro exFAT di questa scansione.</translation>
        </message>
        <message>
            <source>The work files of the scan cannot be made in the program's private folder.</source>
            <translation>Impossibile creare i file di lavoro della scansione nella cartella privata del programma.</translation>
        </message>
        <message>
            <source>The source path is too long to be saved: %1</source>
            <translation>Il percorso dell'origine è troppo lungo per essere salvato: %1</translation>
        </message>
        <message>
            <source>The source name is too long to be saved: %1</source>
            <translation>Il nome dell'origine è troppo lungo per essere salvato: %1</translation>
        </message>
        <message>
            <source>the engine tables do not match the header</source>
            <translation>le tabelle dei motori non corrispondono all'intestazione</translation>
        </message>
        <message>
            <source>unknown scan file kind</source>
            <translation>tipo di file di scansione sconosciuto</translation>
        </message>
        <message>
            <source>too many drive-list records</source>
            <translation>troppe voci nell'elenco delle unità</translation>
        </message>
        <message>
            <source>a found entry's name does not fit its record</source>
            <translation>il nome di una voce trovata non entra nel suo record</translation>
        </message>
        <message>
            <source>a lost-volume file holds volumes only</source>
            <translation>un file di volumi persi contiene solo volumi</translation>
        </message>
        <message>
            <source>damaged scan file</source>
            <translation>file di scansione danneggiato</translation>
        </message>
    </context>
    <context>
        <name>PreviewSettingsWdgt</name>
        <message>
            <source>Quorvex Data Recovery</source>
            <translation>Quorvex Data Recovery</translation>
        </message>
        <message>
            <source>Turning preview off during scan can significantly speed up scan time.</source>
            <translation>Disattivare l'anteprima durante la scansione può ridurre notevolmente la durata della scansione.</translation>
        </message>
        <message>
            <source>Preview corrupt photos in safe mode</source>
            <translation>Anteprima delle foto danneggiate in modalità sicura</translation>
        </message>
        <message>
            <source>This option shows preview of corrupt photos in safe mode. It takes some additional time in processing.</source>
            <translation>Questa opzione mostra l'anteprima delle foto danneggiate in modalità sicura. L'elaborazione richiede un po' di tempo in più.</translation>
        </message>
        <message>
            <source>Preview:</source>
            <translation>Anteprima:</translation>
        </message>
    </context>
    <context>
        <name>GeneralPreference</name>
        <message>
            <source>Turn On Preview</source>
            <translation>Attiva anteprima</translation>
        </message>
        <message>
            <source>Turn Off Preview</source>
            <translation>Disattiva anteprima</translation>
        </message>
    </context>
    <context>
        <name>PreferencesMainWin</name>
        <message>
            <source>Quorvex Data Recovery</source>
            <translation>Quorvex Data Recovery</translation>
        </message>
    </context>
    <context>
        <name>QPreferencesMainWindow</name>
        <message>
            <source>Quorvex Data Recovery</source>
            <translation>Quorvex Data Recovery</translation>
        </message>
        <message>
            <source>Advanced Settings</source>
            <translation>Impostazioni avanzate</translation>
        </message>
        <message>
            <source>Resume Recovery</source>
            <translation>Riprendi il recupero</translation>
        </message>
        <message>
            <source>Preview</source>
            <translation>Anteprima</translation>
        </message>
        <message>
            <source>File List</source>
            <translation>Elenco file</translation>
        </message>
        <message>
            <source>Add File Type</source>
            <translation>Aggiungi tipo di file</translation>
        </message>
        <message>
            <source>Update</source>
            <translation>Aggiornamento</translation>
        </message>
        <message>
            <source>Help</source>
            <translation>Guida</translation>
        </message>
        <message>
            <source>Languages</source>
            <translation>Lingue</translation>
        </message>
        <message>
            <source>Close</source>
            <translation>Chiudi</translation>
        </message>
        <message>
            <source>New Header Added Successfully.</source>
            <translation>Nuova intestazione aggiunta correttamente.</translation>
        </message>
        <message>
            <source>New header will be listed in the file format group under Advanced Settings.</source>
            <translation>La nuova intestazione verrà elencata nel gruppo di formati di file in Impostazioni avanzate.</translation>
        </message>
        <message>
            <source>Failed to add new header.</source>
            <translation>Impossibile aggiungere la nuova intestazione.</translation>
        </message>
        <message>
            <source>New header can't be processed due to zero average size of file.</source>
            <translation>Impossibile elaborare la nuova intestazione perché la dimensione media del file è zero.</translation>
        </message>
        <message>
            <source>For adding a new header, put average file size between 1 KB and 2048 MB.</source>
            <translation>Per aggiungere una nuova intestazione, inserisca una dimensione media del file compresa tra 1 KB e 2048 MB.</translation>
        </message>
    </context>
    <context>
        <name>ThreadForSavingScanInfo</name>
        <message>
            <source>Invalid Handle</source>
            <translation>Handle non valido</translation>
        </message>
        <message>
            <source>The chosen name is not a regular file.</source>
            <translation>Il nome scelto non è un file normale.</translation>
        </message>
        <message>
            <source>The file could not be written</source>
            <translation>Impossibile scrivere il file</translation>
        </message>
        <message>
            <source>The file could not be closed</source>
            <translation>Impossibile chiudere il file</translation>
        </message>
        <message>
            <source>Scan information is being saved or loaded. Please wait.</source>
            <translation>Salvataggio o caricamento delle informazioni di scansione in corso. Attendere.</translation>
        </message>
        <message>
            <source>The path is too long for a scan information file: %1</source>
            <translation>Il percorso è troppo lungo per un file di informazioni di scansione: %1</translation>
        </message>
        <message>
            <source>This scan cannot be saved.</source>
            <translation>Impossibile salvare questa scansione.</translation>
        </message>
        <message>
            <source>A found entry's name does not fit the file: %1</source>
            <translation>Il nome di una voce trovata non può essere memorizzato nel file: %1</translation>
        </message>
        <message>
            <source>Error in Scan File</source>
            <translation>Errore nel file di scansione</translation>
        </message>
        <message>
            <source>The scanned source was not found.</source>
            <translation>L'origine scansionata non è stata trovata.</translation>
        </message>
        <message>
            <source>Untitled Disk</source>
            <translation>Disco senza nome</translation>
        </message>
        <message>
            <source>Entries Found</source>
            <translation>voci trovate</translation>
        </message>
    </context>
    <context>
        <name>ScanInfoWindowLink</name>
        <message>
            <source>SaveScanInformation</source>
            <translation>Salva informazioni di scansione</translation>
        </message>
        <message>
            <source>The file already exists.</source>
            <translation>Il file esiste già.</translation>
        </message>
        <message>
            <source>Do you want to replace %1?</source>
            <translation>Desidera sostituire %1?</translation>
        </message>
        <message>
            <source>Saved Scan</source>
            <translation>Scansione salvata</translation>
        </message>
        <message>
            <source>Scan information is being saved or loaded. Please wait.</source>
            <translation>Salvataggio o caricamento delle informazioni di scansione in corso. Attendere.</translation>
        </message>
        <message>
            <source>The path is too long for a scan information file: %1</source>
            <translation>Il percorso è troppo lungo per un file di informazioni di scansione: %1</translation>
        </message>
        <message>
            <source>Scan information is saved successfully.</source>
            <translation>Le informazioni di scansione sono state salvate correttamente.</translation>
        </message>
        <message>
            <source>Scan information saving aborted.</source>
            <translation>Salvataggio delle informazioni di scansione interrotto.</translation>
        </message>
        <message>
            <source>Scan information could not be saved.</source>
            <translation>Impossibile salvare le informazioni di scansione.</translation>
        </message>
    </context>
    <context>
        <name>QPreferencesMainWindow</name>
        <message>
            <source>English</source>
            <translation>Inglese</translation>
        </message>
        <message>
            <source>German</source>
            <translation>Tedesco</translation>
        </message>
        <message>
            <source>French</source>
            <translation>Francese</translation>
        </message>
        <message>
            <source>Italian</source>
            <translation>Italiano</translation>
        </message>
        <message>
            <source>Spanish</source>
            <translation>Spagnolo</translation>
        </message>
        <message>
            <source>Japanese</source>
            <translation>Giapponese</translation>
        </message>
        <message>
            <source>Chinese</source>
            <translation>Cinese</translation>
        </message>
    </context>
    <context>
        <name>GetVol</name>
        <message>
            <source>FreeSpace</source>
            <translation>SpazioLibero</translation>
        </message>
        <message>
            <source>Untitled</source>
            <translation>Senza nome</translation>
        </message>
    </context>
    <context>
        <name>GlobalApp</name>
        <message>
            <source>The signature file "%1" is missing. Deep scans cannot recognise files by their contents until it is restored.</source>
            <translation>Il file delle firme "%1" non è presente. Finché non verrà ripristinato, le scansioni approfondite non potranno riconoscere i file in base al contenuto.</translation>
        </message>
        <message>
            <source>The signature file "%1" could not be read. Deep scans cannot recognise files by their contents until it is restored.</source>
            <translation>Impossibile leggere il file delle firme "%1". Finché non verrà ripristinato, le scansioni approfondite non potranno riconoscere i file in base al contenuto.</translation>
        </message>
        <message>
            <source>The signature file "%1" is empty. Deep scans cannot recognise files by their contents until it is restored.</source>
            <translation>Il file delle firme "%1" è vuoto. Finché non verrà ripristinato, le scansioni approfondite non potranno riconoscere i file in base al contenuto.</translation>
        </message>
        <message>
            <source>The signature file "%1" is damaged. Only its first %2 signatures are used.</source>
            <translation>Il file delle firme "%1" è danneggiato. Vengono usate solo le sue prime %2 firme.</translation>
        </message>
    </context>
    <context>
        <name>QCreateImageThread</name>
        <message>
            <source>The image file could not be written to the end: %1. Check that the destination has enough free space.</source>
            <translation>Impossibile scrivere il file immagine fino alla fine: %1. Verifichi che la destinazione disponga di spazio libero sufficiente.</translation>
        </message>
        <message>
            <source>The image file could not be created: %1</source>
            <translation>Impossibile creare il file immagine: %1</translation>
        </message>
        <message>
            <source>Reading Sector  </source>
            <translation>Lettura settore  </translation>
        </message>
        <message>
            <source> of  </source>
            <translation> di  </translation>
        </message>
        <message>
            <source>Processed </source>
            <translation>Elaborati </translation>
        </message>
        <message>
            <source> MB of </source>
            <translation> MB di </translation>
        </message>
        <message>
            <source>MB</source>
            <translation>MB</translation>
        </message>
        <message>
            <source>This source cannot be imaged.</source>
            <translation>Impossibile creare un'immagine di questa origine.</translation>
        </message>
        <message>
            <source>The source could not be opened: %1</source>
            <translation>Impossibile aprire l'origine: %1</translation>
        </message>
    </context>
    <context>
        <name>QSavingFilesThread</name>
        <message>
            <source>File</source>
            <translation>File</translation>
        </message>
        <message>
            <source>cannot be created: %1</source>
            <translation>creazione non riuscita: %1</translation>
        </message>
        <message>
            <source>not saved: its data could not be read</source>
            <translation>non salvato: impossibile leggerne i dati</translation>
        </message>
        <message>
            <source>write failed: %1</source>
            <translation>scrittura non riuscita: %1</translation>
        </message>
        <message>
            <source>incomplete: saving was stopped</source>
            <translation>incompleto: il salvataggio è stato interrotto</translation>
        </message>
        <message>
            <source>incomplete: unreadable sectors were written as zeros</source>
            <translation>incompleto: i settori illeggibili sono stati scritti come zeri</translation>
        </message>
        <message>
            <source>incomplete: the data ends before the file's size</source>
            <translation>incompleto: i dati terminano prima della dimensione del file</translation>
        </message>
        <message>
            <source>the volume is not open</source>
            <translation>il volume non è aperto</translation>
        </message>
        <message>
            <source>the %1 volume is not open</source>
            <translation>il volume %1 non è aperto</translation>
        </message>
        <message>
            <source>the CD/DVD drive is not open</source>
            <translation>l'unità CD/DVD non è aperta</translation>
        </message>
        <message>
            <source>the HFS volume is not open</source>
            <translation>il volume HFS non è aperto</translation>
        </message>
        <message>
            <source>NTFS records of this volume cannot be read</source>
            <translation>impossibile leggere i record NTFS di questo volume</translation>
        </message>
        <message>
            <source>not saved: its first sector cannot be placed</source>
            <translation>non salvato: impossibile individuare il suo primo settore</translation>
        </message>
        <message>
            <source>not saved: its header could not be read</source>
            <translation>non salvato: impossibile leggerne l'intestazione</translation>
        </message>
        <message>
            <source>incomplete: the clip's media could not be searched for</source>
            <translation>incompleto: impossibile cercare i dati multimediali della clip</translation>
        </message>
        <message>
            <source>incomplete: the clip's media was not found again</source>
            <translation>incompleto: i dati multimediali della clip non sono stati ritrovati</translation>
        </message>
        <message>
            <source>incomplete: a read of the clip failed</source>
            <translation>incompleto: lettura della clip non riuscita</translation>
        </message>
        <message>
            <source>not saved: the file's first sector cannot be placed</source>
            <translation>non salvato: impossibile individuare il primo settore del file</translation>
        </message>
        <message>
            <source>not saved: the embedded picture claims %1 bytes</source>
            <translation>non salvato: l'immagine incorporata dichiara %1 byte</translation>
        </message>
        <message>
            <source>Saving Files...</source>
            <translation>Salvataggio dei file...</translation>
        </message>
        <message>
            <source>the destination cannot be opened: %1</source>
            <translation>impossibile aprire la destinazione: %1</translation>
        </message>
        <message>
            <source>#Root</source>
            <translation>#Root</translation>
        </message>
        <message>
            <source>the archive cannot be created: %1</source>
            <translation>impossibile creare l'archivio: %1</translation>
        </message>
        <message>
            <source>the archive could not be finished and was removed: %1</source>
            <translation>impossibile completare l'archivio, che è stato rimosso: %1</translation>
        </message>
        <message>
            <source>not saved: the archive %1 could not be finished</source>
            <translation>non salvato: impossibile completare l'archivio %1</translation>
        </message>
        <message>
            <source>the folder cannot be created: %1</source>
            <translation>impossibile creare la cartella: %1</translation>
        </message>
        <message>
            <source>Folder</source>
            <translation>Cartella</translation>
        </message>
        <message>
            <source>not saved: the folders nest too deep</source>
            <translation>non salvato: le cartelle sono annidate troppo in profondità</translation>
        </message>
        <message>
            <source>no saver for this file system</source>
            <translation>nessuna funzione di salvataggio per questo file system</translation>
        </message>
    </context>
    <context>
        <name>ThreadForSearchVolume</name>
        <message>
            <source>Reading Sector</source>
            <translation>Lettura settore</translation>
        </message>
        <message>
            <source> of </source>
            <translation> di </translation>
        </message>
        <message>
            <source>Std Vol </source>
            <translation>Vol. std </translation>
        </message>
        <message>
            <source>Verifying volumes</source>
            <translation>Verifica dei volumi</translation>
        </message>
        <message>
            <source>Adv Vol </source>
            <translation>Vol. avanz. </translation>
        </message>
    </context>
    <context>
        <name>SelectRegionWidget</name>
        <message>
            <source>The ending sector is the last sector copied into the image; it is included.</source>
            <translation>Il settore finale è l'ultimo settore copiato nell'immagine; è incluso.</translation>
        </message>
    </context>
    <context>
        <name>CreatingImageWindow</name>
        <message>
            <source>the image holds %1 sectors where %2 were to be copied.</source>
            <translation>l'immagine contiene %1 settori, mentre ne andavano copiati %2.</translation>
        </message>
    </context>
    <context>
        <name>RecoveryFromImage</name>
        <message>
            <source>"%1" is not a disk image made by this program: its name does not end in ".img". Raw copies and CD/DVD images (.iso) cannot be added here.</source>
            <translation>"%1" non è un'immagine disco creata da questo programma: il nome non termina con ".img". Copie grezze e immagini CD/DVD (.iso) non possono essere aggiunte qui.</translation>
        </message>
        <message>
            <source>"%1" is not a regular file.</source>
            <translation>"%1" non è un file normale.</translation>
        </message>
        <message>
            <source>"%1" is too short to be a disk image made by this program.</source>
            <translation>"%1" è troppo corto per essere un'immagine disco creata da questo programma.</translation>
        </message>
        <message>
            <source>"%1" cannot be read: %2</source>
            <translation>Impossibile leggere "%1": %2</translation>
        </message>
        <message>
            <source>"%1" does not end with the trailer of this program's disk images: it is a raw copy or an image made by another program.</source>
            <translation>"%1" non termina con il blocco finale delle immagini disco di questo programma: è una copia grezza o un'immagine creata da un altro programma.</translation>
        </message>
        <message>
            <source>"%1" is an image of a CD or DVD; this page scans images of disks and volumes.</source>
            <translation>"%1" è un'immagine di un CD o DVD; questa pagina analizza immagini di dischi e volumi.</translation>
        </message>
        <message>
            <source>"%1" records a kind of source that this page cannot scan.</source>
            <translation>"%1" indica un tipo di origine che questa pagina non può analizzare.</translation>
        </message>
        <message>
            <source>The file cannot be added.</source>
            <translation>Impossibile aggiungere il file.</translation>
        </message>
        <message>
            <source>"%1" is not a disk image made by this program: its name does not end in ".img". Raw copies of disks cannot be added here.</source>
            <translation>"%1" non è un'immagine disco creata da questo programma: il suo nome non termina con ".img". Le copie grezze dei dischi non possono essere aggiunte qui.</translation>
        </message>
        <message>
            <source>The disc cannot be read.</source>
            <translation>Impossibile leggere il disco.</translation>
        </message>
        <message>
            <source>"%1" cannot be read as a CD or DVD.</source>
            <translation>"%1" non può essere letto come CD o DVD.</translation>
        </message>
    </context>
    <context>
        <name>ImageTrailer</name>
        <message>
            <source>Physical Disk Image </source>
            <translation>Immagine disco fisico </translation>
        </message>
        <message>
            <source>Local Disk Image </source>
            <translation>Immagine disco locale </translation>
        </message>
        <message>
            <source>CD Image </source>
            <translation>Immagine CD </translation>
        </message>
        <message>
            <source>Removable Disk Image </source>
            <translation>Immagine disco rimovibile </translation>
        </message>
        <message>
            <source>Undefined Image Format</source>
            <translation>Formato immagine non definito</translation>
        </message>
        <message>
            <source>Image is not created by Quorvex Data Recovery</source>
            <translation>L'immagine non è stata creata da Quorvex Data Recovery</translation>
        </message>
    </context>
    <context>
        <name>RAIDBuildDialog</name>
        <message>
            <source>Select at least 2 Hard Drives to Build RAID 0.</source>
            <translation>Selezioni almeno 2 dischi rigidi per creare il RAID 0.</translation>
        </message>
        <message>
            <source>Select at least 4 Hard Drives to Build RAID 6.

Replace failed drive with 'Missing or Corrupt/Bad RAID Disk' entry to complete order.</source>
            <translation>Selezioni almeno 4 dischi rigidi per creare il RAID 6.

Sostituisca l'unità guasta con la voce 'Mancante o disco RAID danneggiato/guasto' per completare l'ordine.</translation>
        </message>
    </context>
    <context>
        <name>Help</name>
        <message>
            <source>No program on this system opens it. The file is here:
%1</source>
            <translation>Nessun programma di questo sistema può aprirlo. Il file si trova qui:
%1</translation>
        </message>
        <message>
            <source>No program on this system opens it. The page is at:
%1</source>
            <translation>Nessun programma di questo sistema può aprirlo. La pagina si trova a:
%1</translation>
        </message>
        <message>
            <source>The document could not be opened.</source>
            <translation>Impossibile aprire il documento.</translation>
        </message>
    </context>
    <context>
        <name>UnreadableAreasLink</name>
        <message>
            <source>Show the areas of the source that could not be read</source>
            <translation>Mostra le aree dell'origine che non è stato possibile leggere</translation>
        </message>
    </context>
    <context>
        <name>UnreadableRanges</name>
        <message>
            <source>The source could not be opened</source>
            <translation>Impossibile aprire l'origine</translation>
        </message>
        <message>
            <source>Beyond the end of the device</source>
            <translation>Oltre la fine del dispositivo</translation>
        </message>
        <message>
            <source>Beyond the end of the image file</source>
            <translation>Oltre la fine del file immagine</translation>
        </message>
        <message>
            <source>Read error</source>
            <translation>Errore di lettura</translation>
        </message>
    </context>
    <context>
        <name>UnreadableRangesDialog</name>
        <message>
            <source>Unreadable Areas</source>
            <translation>Aree illeggibili</translation>
        </message>
        <message>
            <source>First Sector</source>
            <translation>Primo settore</translation>
        </message>
        <message>
            <source>Sectors</source>
            <translation>Settori</translation>
        </message>
        <message>
            <source>Size</source>
            <translation>Dimensione</translation>
        </message>
        <message>
            <source>Reason</source>
            <translation>Causa</translation>
        </message>
        <message>
            <source>The first %1 are listed.</source>
            <translation>Sono elencate le prime %1.</translation>
        </message>
        <message>
            <source>Files and folders stored there are marked as partly unreadable.</source>
            <translation>I file e le cartelle memorizzati lì sono contrassegnati come parzialmente illeggibili.</translation>
        </message>
    </context>
    <context>
        <name>LostVolumeFile</name>
        <message>
            <source>not a lost-volume file</source>
            <translation>non è un file di volumi persi</translation>
        </message>
        <message>
            <source>a stored node is not a found volume</source>
            <translation>una voce salvata non è un volume trovato</translation>
        </message>
        <message>
            <source>a stored FAT volume has an impossible geometry</source>
            <translation>un volume FAT salvato ha una geometria impossibile</translation>
        </message>
        <message>
            <source>the disk image %1 is not a regular file</source>
            <translation>l'immagine disco %1 non è un file normale</translation>
        </message>
        <message>
            <source>the file is larger than any lost-volume file</source>
            <translation>il file è più grande di qualsiasi file di volumi persi</translation>
        </message>
    </context>
    <context>
        <name>RegularFile</name>
        <message>
            <source>no file</source>
            <translation>nessun file</translation>
        </message>
        <message>
            <source>not a regular file</source>
            <translation>non è un file normale</translation>
        </message>
        <message>
            <source>the file is too large</source>
            <translation>il file è troppo grande</translation>
        </message>
        <message>
            <source>the file is too short</source>
            <translation>il file è troppo corto</translation>
        </message>
        <message>
            <source>short read</source>
            <translation>la lettura si è interrotta prima della fine</translation>
        </message>
        <message>
            <source>not enough memory to read the file</source>
            <translation>memoria insufficiente per leggere il file</translation>
        </message>
    </context>
</TS>
