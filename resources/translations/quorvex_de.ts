<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
    <context>
        <name>HelpPdfDialog</name>
        <message>
            <source>Quorvex Data Recovery</source>
            <translation>Quorvex Data Recovery</translation>
        </message>
        <message>
            <source>Close</source>
            <translation>Schließen</translation>
        </message>
        <message>
            <source>Help</source>
            <translation>Hilfe</translation>
        </message>
        <message>
            <source>Help page not found.</source>
            <translation>Hilfeseite nicht gefunden.</translation>
        </message>
        <message>
            <source> of </source>
            <translation> von </translation>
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
            <translation>Version</translation>
        </message>
        <message>
            <source>O. S.</source>
            <translation>System</translation>
        </message>
        <message>
            <source>Product Information</source>
            <translation>Produktinformationen</translation>
        </message>
        <message>
            <source>System Information</source>
            <translation>Systeminformationen</translation>
        </message>
        <message>
            <source>Copyright © Quorvex. All rights reserved.</source>
            <translation>Copyright © Quorvex. Alle Rechte vorbehalten.</translation>
        </message>
        <message>
            <source>View User License</source>
            <translation>Lizenz anzeigen</translation>
        </message>
        <message>
            <source>Close</source>
            <translation>Schließen</translation>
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
            <translation>Info</translation>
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
            <translation>Speicherort auswählen</translation>
        </message>
        <message>
            <source>Common Locations</source>
            <translation>Häufige Speicherorte</translation>
        </message>
        <message>
            <source>Connected Drives</source>
            <translation>Angeschlossene Laufwerke</translation>
        </message>
        <message>
            <source>Restart as Administrator</source>
            <translation>Als Administrator neu starten</translation>
        </message>
        <message>
            <source>No drive could be read. Reading disks needs administrator rights.</source>
            <translation>Kein Laufwerk lesbar. Zum Lesen von Datenträgern sind Administratorrechte nötig.</translation>
        </message>
        <message>
            <source>Some drives could not be read. Reading disks needs administrator rights.</source>
            <translation>Nicht alle Laufwerke lesbar. Zum Lesen von Datenträgern sind Administratorrechte nötig.</translation>
        </message>
        <message>
            <source>No drive was found.</source>
            <translation>Es wurde kein Laufwerk gefunden.</translation>
        </message>
        <message>
            <source>Reading disks needs administrator rights, but pkexec is not installed. Start the program as root instead, for example with: sudo %1</source>
            <translation>Zum Lesen von Datenträgern sind Administratorrechte nötig, aber pkexec ist nicht installiert. Starten Sie das Programm stattdessen als root, zum Beispiel mit: sudo %1</translation>
        </message>
        <message>
            <source>The program could not be started with administrator rights.</source>
            <translation>Das Programm konnte nicht mit Administratorrechten gestartet werden.</translation>
        </message>
        <message>
            <source>Other Locations</source>
            <translation>Weitere Speicherorte</translation>
        </message>
        <message>
            <source>Scan</source>
            <translation>Scannen</translation>
        </message>
        <message>
            <source>Desktop</source>
            <translation>Desktop</translation>
        </message>
        <message>
            <source>Recover Data from Desktop</source>
            <translation>Daten vom Desktop wiederherstellen</translation>
        </message>
        <message>
            <source>My Documents</source>
            <translation>Eigene Dokumente</translation>
        </message>
        <message>
            <source>Recover from My Documents</source>
            <translation>Aus „Eigene Dokumente“ wiederherstellen</translation>
        </message>
        <message>
            <source>Choose Location</source>
            <translation>Speicherort wählen</translation>
        </message>
        <message>
            <source>Recover from Specific Location</source>
            <translation>Aus einem bestimmten Ordner wiederherstellen</translation>
        </message>
        <message>
            <source>Can't Find Drive</source>
            <translation>Laufwerk fehlt</translation>
        </message>
        <message>
            <source>Recover Lost Partition</source>
            <translation>Verlorene Partition wiederherstellen</translation>
        </message>
        <message>
            <source>Recover from Disk Image</source>
            <translation>Von Datenträgerabbild</translation>
        </message>
        <message>
            <source>Create or Use Disk Image for Recovery</source>
            <translation>Abbild erstellen oder zur Wiederherstellung nutzen</translation>
        </message>
        <message>
            <source>RAID Recovery</source>
            <translation>RAID-Wiederherstellung</translation>
        </message>
        <message>
            <source>Recover Data from RAID Drives</source>
            <translation>Daten von RAID-Laufwerken wiederherstellen</translation>
        </message>
        <message>
            <source>Deep Scan</source>
            <translation>Tiefenscan</translation>
        </message>
        <message>
            <source>Enable in case of a severe corruption for a thorough scan</source>
            <translation>Bei schwerer Beschädigung einschalten, um gründlich zu scannen</translation>
        </message>
        <message>
            <source>Choose the location before clicking the 'Scan' button.</source>
            <translation>Wählen Sie den Speicherort, bevor Sie auf „Scannen“ klicken.</translation>
        </message>
        <message>
            <source> free of </source>
            <translation> frei von </translation>
        </message>
        <message>
            <source>Free space : </source>
            <translation>Freier Speicher : </translation>
        </message>
        <message>
            <source>Drive</source>
            <translation>Laufwerk</translation>
        </message>
        <message>
            <source>Blank Media</source>
            <translation>Leeres Medium</translation>
        </message>
        <message>
            <source>The chosen location is not on a drive listed under Connected Drives.</source>
            <translation>Der gewählte Speicherort liegt auf keinem der unter „Angeschlossene Laufwerke“ aufgeführten Laufwerke.</translation>
        </message>
        <message>
            <source>The chosen location lies on a %1 file system, which cannot be scanned.</source>
            <translation>Der gewählte Speicherort liegt auf einem %1-Dateisystem, das nicht durchsucht werden kann.</translation>
        </message>
        <message>
            <source>The disc in the drive has changed. Choose the drive again.</source>
            <translation>Die Disc im Laufwerk wurde gewechselt. Wählen Sie das Laufwerk erneut.</translation>
        </message>
        <message>
            <source>The CD/DVD drive cannot be opened for reading.</source>
            <translation>Das CD/DVD-Laufwerk kann nicht zum Lesen geöffnet werden.</translation>
        </message>
        <message>
            <source>Not answering - %1</source>
            <translation>Antwortet nicht - %1</translation>
        </message>
        <message>
            <source>Looking for drives...</source>
            <translation>Laufwerke werden gesucht...</translation>
        </message>
        <message>
            <source>The drive does not answer. It is read again; scan it once its size shows.</source>
            <translation>Das Laufwerk antwortet nicht. Es wird erneut gelesen; scannen Sie es, sobald seine Größe angezeigt wird.</translation>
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
            <translation>Information</translation>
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
            <translation>Information</translation>
        </message>
    </context>
    <context>
        <name>ExtendedMsg</name>
        <message>
            <source>Yes</source>
            <translation>Ja</translation>
        </message>
        <message>
            <source>No</source>
            <translation>Nein</translation>
        </message>
        <message>
            <source>Cancel</source>
            <translation>Abbrechen</translation>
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
            <translation>Information</translation>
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
            <translation>Liste gelöschter Dateien</translation>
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
            <translation>Information</translation>
        </message>
        <message>
            <source>We also offer in-lab data recovery services where we can recover up to 100% of your data in our clean-room laboratory.</source>
            <translation>Wir bieten auch Datenrettung im Labor an: In unserem Reinraumlabor stellen wir bis zu 100 % Ihrer Daten wieder her.</translation>
        </message>
        <message>
            <source>For Free Consultation</source>
            <translation>Kostenlose Beratung</translation>
        </message>
        <message>
            <source>Call Us: </source>
            <translation>Rufen Sie uns an: </translation>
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
            <translation>Information</translation>
        </message>
        <message>
            <source>Not found what you are looking for?</source>
            <translation>Nicht gefunden, wonach Sie suchen?</translation>
        </message>
        <message>
            <source>Try our in-lab services. We recover up to 100% of your data in our clean-room laboratories.</source>
            <translation>Nutzen Sie unsere Laborleistungen: In unseren Reinraumlaboren stellen wir bis zu 100 % Ihrer Daten wieder her.</translation>
        </message>
        <message>
            <source>For Free Consultation</source>
            <translation>Kostenlose Beratung</translation>
        </message>
        <message>
            <source>Call Us: </source>
            <translation>Rufen Sie uns an: </translation>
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
            <translation>Mehr erfahren</translation>
        </message>
        <message>
            <source>Close</source>
            <translation>Schließen</translation>
        </message>
        <message>
            <source>Do not show this message again</source>
            <translation>Diese Meldung nicht mehr anzeigen</translation>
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
            <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Oft hilft Ihnen unsere Software, wertvolle Daten wie Fotos, Videos und andere Dateien zurückzuholen. Manchmal ist die Festplatte oder das Flash-Medium aber beschädigt oder nicht mehr zugänglich, und dann hilft keine Software. &lt;span style=" text-decoration: underline;"&gt;Oder&lt;/span&gt; Sie möchten Ihre Daten lieber von Fachleuten retten lassen. Dann sind unsere Laborleistungen gefragt.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
        </message>
        <message>
            <source>Cancel</source>
            <translation>Abbrechen</translation>
        </message>
        <message>
            <source>Go to laboratory services</source>
            <translation>Zu den Laborleistungen</translation>
        </message>
        <message>
            <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Quorvex Data Recovery offers such laboratory services.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
            <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Quorvex Data Recovery bietet solche Laborleistungen an.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
        </message>
        <message>
            <source>Quorvex Laboratory Services</source>
            <translation>Quorvex Laborleistungen</translation>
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
            <translation>Wählen Sie, was wiederhergestellt werden soll</translation>
        </message>
        <message>
            <source>Everything</source>
            <translation>Alles</translation>
        </message>
        <message>
            <source>Documents, Folders &amp; Emails</source>
            <translation>Dokumente, Ordner &amp; E-Mails</translation>
        </message>
        <message>
            <source>Multimedia Files</source>
            <translation>Multimediadateien</translation>
        </message>
        <message>
            <source>All Data</source>
            <translation>Alle Daten</translation>
        </message>
        <message>
            <source>All Files and Folders</source>
            <translation>Alle Dateien und Ordner</translation>
        </message>
        <message>
            <source>Office Documents</source>
            <translation>Office-Dokumente</translation>
        </message>
        <message>
            <source>Word, Excel, PPT etc</source>
            <translation>Word, Excel, PPT usw.</translation>
        </message>
        <message>
            <source>Folders</source>
            <translation>Ordner</translation>
        </message>
        <message>
            <source>All Content within Folders</source>
            <translation>Alle Inhalte in Ordnern</translation>
        </message>
        <message>
            <source>Emails</source>
            <translation>E-Mails</translation>
        </message>
        <message>
            <source>MS Outlook Emails etc</source>
            <translation>MS-Outlook-E-Mails usw.</translation>
        </message>
        <message>
            <source>Photos</source>
            <translation>Fotos</translation>
        </message>
        <message>
            <source>JPG, PNG, BMP etc</source>
            <translation>JPG, PNG, BMP usw.</translation>
        </message>
        <message>
            <source>Audio</source>
            <translation>Audio</translation>
        </message>
        <message>
            <source>MP3, WMA, WAV etc</source>
            <translation>MP3, WMA, WAV usw.</translation>
        </message>
        <message>
            <source>Videos</source>
            <translation>Videos</translation>
        </message>
        <message>
            <source>MPEG, MOV, FLV etc</source>
            <translation>MPEG, MOV, FLV usw.</translation>
        </message>
        <message>
            <source>Next</source>
            <translation>Weiter</translation>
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
            <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;span style=" font-size:16pt;"&gt;Scan erfolgreich abgeschlossen!&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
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
            <translation>Schließen</translation>
        </message>
        <message>
            <source>Deep Scan results will report all data found.</source>
            <translation>Die Ergebnisse des Tiefenscans zeigen alle gefundenen Daten.</translation>
        </message>
        <message>
            <source>In case you do not find what you are looking for, please click on 'Deep Scan' at the bottom of the results window for better results.</source>
            <translation>Falls Sie nicht finden, wonach Sie suchen, klicken Sie unten im Ergebnisfenster auf „Tiefenscan“, um bessere Ergebnisse zu erhalten.</translation>
        </message>
        <message>
            <source>files found in</source>
            <translation>Dateien in</translation>
        </message>
        <message>
            <source>folders</source>
            <translation>Ordnern</translation>
        </message>
        <message>
            <source>of Data Recoverable.</source>
            <translation>wiederherstellbar.</translation>
        </message>
    </context>
    <context>
        <name>PageFrame</name>
        <message>
            <source>Help</source>
            <translation>Hilfe</translation>
        </message>
        <message>
            <source>Advanced Settings</source>
            <translation>Erweiterte Einstellungen</translation>
        </message>
        <message>
            <source>About</source>
            <translation>Info</translation>
        </message>
        <message>
            <source>Resume Recovery</source>
            <translation>Wiederherstellung fortsetzen</translation>
        </message>
        <message>
            <source>Save Scan</source>
            <translation>Scan speichern</translation>
        </message>
        <message>
            <source>Resume Scan</source>
            <translation>Scan fortsetzen</translation>
        </message>
        <message>
            <source>Back</source>
            <translation>Zurück</translation>
        </message>
        <message>
            <source>Home</source>
            <translation>Startseite</translation>
        </message>
        <message>
            <source>Quorvex Laboratory Services</source>
            <translation>Quorvex Laborleistungen</translation>
        </message>
    </context>
    <context>
        <name>PlayerWindow</name>
        <message>
            <source>Play</source>
            <translation>Abspielen</translation>
        </message>
        <message>
            <source>Pause</source>
            <translation>Pause</translation>
        </message>
        <message>
            <source>Stop</source>
            <translation>Stopp</translation>
        </message>
        <message>
            <source>This file cannot be played.</source>
            <translation>Diese Datei kann nicht abgespielt werden.</translation>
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
            <translation>&lt;html&gt;&lt;head/&gt;&lt;body style=" font-family:'Segoe UI'; font-size:8.25pt; font-weight:400; font-style:normal;"&gt;&lt;p style=" margin:0px; -qt-block-indent:0; text-indent:0px;"&gt;&lt;span style=" font-size:10pt; font-weight:600;"&gt;Für Audio- und Videodateien ist nur eine Teilvorschau verfügbar.&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
        </message>
        <message>
            <source>Don't show this message again</source>
            <translation>Diese Meldung nicht mehr anzeigen</translation>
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
            <translation>Fertig</translation>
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
            <translation>Teilvorschau</translation>
        </message>
    </context>
    <context>
        <name>QObject</name>
        <message>
            <source>Quorvex Data Recovery already running. Cannot start more than one instance of the application.</source>
            <translation>Quorvex Data Recovery läuft bereits. Es kann nur eine Instanz der Anwendung gestartet werden.</translation>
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
            <translation>Insgesamt </translation>
        </message>
        <message>
            <source> Files</source>
            <translation> Dateien</translation>
        </message>
        <message>
            <source> Folders</source>
            <translation> Ordner</translation>
        </message>
        <message>
            <source>This file contains bad sectors.</source>
            <translation>Diese Datei enthält fehlerhafte Sektoren.</translation>
        </message>
        <message>
            <source>Error reading sector: </source>
            <translation>Fehler beim Lesen des Sektors: </translation>
        </message>
        <message>
            <source>Click 'Continue' to ignore bad sector and save file.</source>
            <translation>„Fortsetzen“ übergeht den fehlerhaften Sektor und speichert die Datei.</translation>
        </message>
        <message>
            <source>Click 'Ignore' to skip this file.</source>
            <translation>„Ignorieren“ überspringt die Datei.</translation>
        </message>
    </context>
    <context>
        <name>QScanningGraph</name>
        <message>
            <source>Completed</source>
            <translation>Abgeschlossen</translation>
        </message>
        <message>
            <source>Scanned</source>
            <translation>Gescannt</translation>
        </message>
    </context>
    <context>
        <name>QScanningSmallGraph</name>
        <message>
            <source>Completed</source>
            <translation>Abgeschlossen</translation>
        </message>
        <message>
            <source>Scanned</source>
            <translation>Gescannt</translation>
        </message>
    </context>
    <context>
        <name>QWaitClass</name>
        <message>
            <source>Initializing...</source>
            <translation>Initialisierung...</translation>
        </message>
    </context>
    <context>
        <name>RAIDBuildDialog</name>
        <message>
            <source>Select at least one block size.</source>
            <translation>Wählen Sie mindestens eine Blockgröße aus.</translation>
        </message>
        <message>
            <source>Select at least one parity order.</source>
            <translation>Wählen Sie mindestens eine Paritätsreihenfolge aus.</translation>
        </message>
        <message>
            <source>Select at least one sector size.</source>
            <translation>Wählen Sie mindestens eine Sektorgröße aus.</translation>
        </message>
        <message>
            <source>Too many combinations to try.

At most %1 can be searched: give more of the RAID parameters or tick fewer choices.</source>
            <translation>Zu viele Kombinationen zum Ausprobieren.

Höchstens %1 können durchsucht werden: Geben Sie mehr RAID-Parameter an oder wählen Sie weniger Möglichkeiten aus.</translation>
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
            <translation>RAID erstellen</translation>
        </message>
        <message>
            <source>RAID Reconstruction</source>
            <translation>RAID-Rekonstruktion</translation>
        </message>
        <message>
            <source>Disk No</source>
            <translation>Datenträger-Nr.</translation>
        </message>
        <message>
            <source>Disk Make</source>
            <translation>Hersteller</translation>
        </message>
        <message>
            <source>Total Sector</source>
            <translation>Sektoren gesamt</translation>
        </message>
        <message>
            <source>RAID Start Sector</source>
            <translation>RAID-Startsektor</translation>
        </message>
        <message>
            <source>Missing or</source>
            <translation>Fehlender oder</translation>
        </message>
        <message>
            <source>Corrupt/Bad RAID Disk</source>
            <translation>defekter RAID-Datenträger</translation>
        </message>
        <message>
            <source>Corrupt/Bad RAID Disk1</source>
            <translation>defekter RAID-Datenträger 1</translation>
        </message>
        <message>
            <source>Corrupt/Bad RAID Disk2</source>
            <translation>defekter RAID-Datenträger 2</translation>
        </message>
        <message>
            <source>Disk</source>
            <translation>Platte</translation>
        </message>
        <message>
            <source>KB</source>
            <translation>KB</translation>
        </message>
        <message>
            <source>Don't know...</source>
            <translation>Unbekannt...</translation>
        </message>
        <message>
            <source>Left Synchronous (backward dynamic)</source>
            <translation>Links synchron (rückwärts dynamisch)</translation>
        </message>
        <message>
            <source>Left Asynchronous (backward)</source>
            <translation>Links asynchron (rückwärts)</translation>
        </message>
        <message>
            <source>Right Synchronous (forward dynamic)</source>
            <translation>Rechts synchron (vorwärts dynamisch)</translation>
        </message>
        <message>
            <source>Right Asynchronous (forward)</source>
            <translation>Rechts asynchron (vorwärts)</translation>
        </message>
        <message>
            <source>Raid 6 - Reed Solomon</source>
            <translation>RAID 6 - Reed-Solomon</translation>
        </message>
        <message>
            <source>Unable to add more sectors.
Max entries of start sector reached.</source>
            <translation>Es können keine weiteren Sektoren hinzugefügt werden.
Die Höchstzahl an Startsektoren ist erreicht.</translation>
        </message>
        <message>
            <source>Missing</source>
            <translation>Fehlt</translation>
        </message>
        <message>
            <source>Select atleast 3 Hard Drives to Build RAID!!!

Replace failed drive with 'Missing or Corrupt/Bad RAID Disk' entry to complete order.</source>
            <translation>Wählen Sie mindestens 3 Festplatten aus, um das RAID zu erstellen!

Ersetzen Sie eine ausgefallene Festplatte durch den Eintrag „Fehlender oder defekter RAID-Datenträger“, um die Reihenfolge zu vervollständigen.</translation>
        </message>
        <message>
            <source>Insufficient or wrong RAID parameters.

Please retry.</source>
            <translation>Unvollständige oder falsche RAID-Parameter.

Bitte versuchen Sie es erneut.</translation>
        </message>
        <message>
            <source>Untitled Disk</source>
            <translation>Unbenannter Datenträger</translation>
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
            <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;span style=" font-weight:600;"&gt;Bereich für das Abbild wählen.&lt;/span&gt;&lt;/p&gt;&lt;p&gt;Start- und Endsektor eingeben ODER den Bereich auf der Skala unten wählen.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
        </message>
        <message>
            <source>Starting Sector</source>
            <translation>Startsektor</translation>
        </message>
        <message>
            <source>Ending Sector</source>
            <translation>Endsektor</translation>
        </message>
        <message>
            <source>Range Selection Scale</source>
            <translation>Bereichsskala</translation>
        </message>
        <message>
            <source>Close</source>
            <translation>Schließen</translation>
        </message>
        <message>
            <source>Advanced Settings</source>
            <translation>Erweiterte Einstellungen</translation>
        </message>
        <message>
            <source>Invalid range selected.</source>
            <translation>Ungültiger Bereich gewählt.</translation>
        </message>
        <message>
            <source>In case of invalid range, complete sectors will be selected by default.</source>
            <translation>Bei einem ungültigen Bereich werden alle Sektoren gewählt.</translation>
        </message>
    </context>
    <context>
        <name>ScanResultWin</name>
        <message>
            <source>Click here</source>
            <translation>Klicken</translation>
        </message>
    </context>
    <context>
        <name>ScanResults</name>
        <message>
            <source> of </source>
            <translation> von </translation>
        </message>
        <message>
            <source>Creating Tree</source>
            <translation>Baum wird erstellt</translation>
        </message>
        <message>
            <source>Software is listing all recoverable data for your preview.</source>
            <translation>Die Software listet alle wiederherstellbaren Daten für Ihre Vorschau auf.</translation>
        </message>
        <message>
            <source>Please wait.</source>
            <translation>Bitte warten.</translation>
        </message>
        <message>
            <source>Quorvex Data Recovery</source>
            <translation>Quorvex Data Recovery</translation>
        </message>
        <message>
            <source>Phase 1 of 1</source>
            <translation>Phase 1 von 1</translation>
        </message>
        <message>
            <source>Scanning in Progress...</source>
            <translation>Scan läuft...</translation>
        </message>
        <message>
            <source>Scanning under progress, please wait...</source>
            <translation>Scan läuft, bitte warten...</translation>
        </message>
        <message>
            <source>Scanning for files &amp; folders...</source>
            <translation>Dateien und Ordner werden gesucht...</translation>
        </message>
        <message>
            <source>Calculating...</source>
            <translation>Wird berechnet...</translation>
        </message>
        <message>
            <source>Software is looking for your recoverable files.</source>
            <translation>Die Software sucht nach Ihren wiederherstellbaren Dateien.</translation>
        </message>
        <message>
            <source>This may take some time depending on the size and condition of your storage media.</source>
            <translation>Dies kann je nach Größe und Zustand Ihres Speichermediums einige Zeit dauern.</translation>
        </message>
        <message>
            <source>This source cannot be scanned.</source>
            <translation>Diese Quelle kann nicht gescannt werden.</translation>
        </message>
        <message>
            <source>hours</source>
            <translation>Stunden</translation>
        </message>
        <message>
            <source>minutes</source>
            <translation>Minuten</translation>
        </message>
        <message>
            <source>seconds</source>
            <translation>Sekunden</translation>
        </message>
        <message>
            <source>elapsed</source>
            <translation>vergangen</translation>
        </message>
        <message>
            <source>left</source>
            <translation>verbleibend</translation>
        </message>
        <message>
            <source>Software is searching critical information and this process cannot be aborted.</source>
            <translation>Die Software sucht wichtige Informationen; dieser Vorgang kann nicht abgebrochen werden.</translation>
        </message>
        <message>
            <source>Software is looking for critical information and this process cannot be aborted.</source>
            <translation>Die Software liest wichtige Informationen; dieser Vorgang kann nicht abgebrochen werden.</translation>
        </message>
        <message>
            <source>Turn Off Preview</source>
            <translation>Vorschau aus</translation>
        </message>
        <message>
            <source>No Data Found !</source>
            <translation>Keine Daten gefunden!</translation>
        </message>
        <message>
            <source>Scan aborted.</source>
            <translation>Scan abgebrochen.</translation>
        </message>
        <message>
            <source>Back</source>
            <translation>Zurück</translation>
        </message>
        <message>
            <source>Home</source>
            <translation>Startseite</translation>
        </message>
        <message>
            <source>Advanced Settings</source>
            <translation>Erweiterte Einstellungen</translation>
        </message>
        <message>
            <source>Resume Recovery</source>
            <translation>Wiederherstellung fortsetzen</translation>
        </message>
        <message>
            <source>About</source>
            <translation>Info</translation>
        </message>
        <message>
            <source>Help</source>
            <translation>Hilfe</translation>
        </message>
        <message>
            <source>Save Scan</source>
            <translation>Scan speichern</translation>
        </message>
        <message>
            <source>Resume Scan</source>
            <translation>Scan fortsetzen</translation>
        </message>
        <message>
            <source>Stop showing items</source>
            <translation>Anzeige der Einträge anhalten</translation>
        </message>
        <message>
            <source>Quorvex Laboratory Services</source>
            <translation>Quorvex Laborleistungen</translation>
        </message>
        <message>
            <source>Looking for Files &amp; Folders</source>
            <translation>Dateien &amp; Ordner werden gesucht</translation>
        </message>
        <message>
            <source>If you can't find the desired files in the search result above, click on 'Deep Scan' to run more thorough scan.</source>
            <translation>Wenn Sie die gewünschten Dateien im Suchergebnis oben nicht finden, klicken Sie auf 'Tiefenscan', um gründlicher zu scannen.</translation>
        </message>
        <message>
            <source>&amp;Recover...</source>
            <translation>&amp;Wiederherstellen...</translation>
        </message>
        <message>
            <source>Recover</source>
            <translation>Retten</translation>
        </message>
        <message>
            <source>No deleted data found...</source>
            <translation>Keine gelöschten Daten gefunden...</translation>
        </message>
        <message>
            <source>File Name</source>
            <translation>Dateiname</translation>
        </message>
        <message>
            <source>Type</source>
            <translation>Typ</translation>
        </message>
        <message>
            <source>Size</source>
            <translation>Größe</translation>
        </message>
        <message>
            <source>Reserved1</source>
            <translation>Reserviert1</translation>
        </message>
        <message>
            <source>Reserved2</source>
            <translation>Reserviert2</translation>
        </message>
        <message>
            <source>Creation Date</source>
            <translation>Erstellt</translation>
        </message>
        <message>
            <source>Modification Date</source>
            <translation>Geändert</translation>
        </message>
        <message>
            <source>Reserved3</source>
            <translation>Reserviert3</translation>
        </message>
        <message>
            <source>Reserved4</source>
            <translation>Reserviert4</translation>
        </message>
        <message>
            <source>Reserved5</source>
            <translation>Reserviert5</translation>
        </message>
        <message>
            <source>Creation Date Data</source>
            <translation>Erstellungsdatum (Wert)</translation>
        </message>
        <message>
            <source>Modification Date Data</source>
            <translation>Änderungsdatum (Wert)</translation>
        </message>
        <message>
            <source>Reserved6</source>
            <translation>Reserviert6</translation>
        </message>
        <message>
            <source>Tree View</source>
            <translation>Baumansicht</translation>
        </message>
        <message>
            <source>File Type</source>
            <translation>Dateityp</translation>
        </message>
        <message>
            <source>Deleted List</source>
            <translation>Gelöschte</translation>
        </message>
        <message>
            <source>Deep Scan</source>
            <translation>Tiefenscan</translation>
        </message>
        <message>
            <source>Stop</source>
            <translation>Stopp</translation>
        </message>
        <message>
            <source>Turn On Preview</source>
            <translation>Vorschau an</translation>
        </message>
        <message>
            <source>Scan Progress</source>
            <translation>Scanfortschritt</translation>
        </message>
        <message>
            <source>Looking In:</source>
            <translation>Quelle:</translation>
        </message>
        <message>
            <source>Scanning Status:</source>
            <translation>Scanstatus:</translation>
        </message>
        <message>
            <source>Files Found:</source>
            <translation>Gefunden:</translation>
        </message>
        <message>
            <source>Time Elapsed:</source>
            <translation>Vergangene Zeit:</translation>
        </message>
        <message>
            <source>Time Left:</source>
            <translation>Restzeit:</translation>
        </message>
        <message>
            <source>Scan cannot be resumed from the current stage.</source>
            <translation>Der Scan kann an dieser Stelle nicht fortgesetzt werden.</translation>
        </message>
        <message>
            <source>Do you wish to abort the scan?</source>
            <translation>Möchten Sie den Scan abbrechen?</translation>
        </message>
        <message>
            <source>Application Running.</source>
            <translation>Anwendung läuft.</translation>
        </message>
        <message>
            <source>Please halt the current process to Exit.</source>
            <translation>Bitte halten Sie den laufenden Vorgang an, um das Programm zu beenden.</translation>
        </message>
        <message>
            <source>Save Scan Information?</source>
            <translation>Scaninformationen speichern?</translation>
        </message>
        <message>
            <source>Click Yes if you wish to resume recovery at a later stage.</source>
            <translation>Klicken Sie auf Ja, wenn Sie die Wiederherstellung später fortsetzen möchten.</translation>
        </message>
        <message>
            <source>Scan result will be lost if you move away from this page.</source>
            <translation>Das Scanergebnis geht verloren, wenn Sie diese Seite verlassen.</translation>
        </message>
        <message>
            <source>Are you sure to close this screen?</source>
            <translation>Möchten Sie diese Seite wirklich verlassen?</translation>
        </message>
        <message>
            <source>Do you want to close Quorvex Data Recovery ?</source>
            <translation>Möchten Sie Quorvex Data Recovery schließen?</translation>
        </message>
        <message>
            <source>Refreshing drive list, Please wait...</source>
            <translation>Die Laufwerksliste wird aktualisiert, bitte warten...</translation>
        </message>
        <message>
            <source>Refreshing</source>
            <translation>Aktualisieren</translation>
        </message>
        <message>
            <source>Photos</source>
            <translation>Fotos</translation>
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
            <translation>Dokument</translation>
        </message>
        <message>
            <source>Text</source>
            <translation>Text</translation>
        </message>
        <message>
            <source>Archive</source>
            <translation>Archiv</translation>
        </message>
        <message>
            <source>Applications</source>
            <translation>Anwendungen</translation>
        </message>
        <message>
            <source>Miscellaneous</source>
            <translation>Sonstiges</translation>
        </message>
        <message>
            <source>Root</source>
            <translation>Stammverzeichnis</translation>
        </message>
        <message>
            <source>Untitled Disk</source>
            <translation>Unbenannter Datenträger</translation>
        </message>
        <message>
            <source>Folder</source>
            <translation>Ordner</translation>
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
            <translation>Gelöschter Ordner</translation>
        </message>
        <message>
            <source>Partly unreadable</source>
            <translation>Teilweise unlesbar</translation>
        </message>
        <message>
            <source>folders or files could not be read completely.</source>
            <translation>Ordner oder Dateien konnten nicht vollständig gelesen werden.</translation>
        </message>
        <message>
            <source>Deleted File</source>
            <translation>Gelöschte Datei</translation>
        </message>
        <message>
            <source>File</source>
            <translation>Datei</translation>
        </message>
        <message>
            <source>files found in</source>
            <translation>Dateien gefunden in</translation>
        </message>
        <message>
            <source>folders</source>
            <translation>Ordnern</translation>
        </message>
        <message>
            <source>of Data Recoverable.</source>
            <translation>an Daten wiederherstellbar.</translation>
        </message>
        <message>
            <source>NO EXTENSION FILES</source>
            <translation>DATEIEN OHNE ENDUNG</translation>
        </message>
        <message>
            <source>OTHER FILES</source>
            <translation>ANDERE DATEIEN</translation>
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
            <translation>Laufwerk</translation>
        </message>
        <message>
            <source>Blank Media</source>
            <translation>Leeres Medium</translation>
        </message>
        <message>
            <source>Choose a valid destination to save data.</source>
            <translation>Wählen Sie ein gültiges Ziel zum Speichern der Daten.</translation>
        </message>
        <message>
            <source>Application Running !!
Please halt the current process to Exit.</source>
            <translation>Anwendung läuft !!
Bitte halten Sie den laufenden Vorgang an, um zu beenden.</translation>
        </message>
        <message>
            <source>No files selected.</source>
            <translation>Keine Dateien ausgewählt.</translation>
        </message>
        <message>
            <source>Select files/folders in the scan result, that you wish to recover.</source>
            <translation>Wählen Sie im Suchergebnis die Dateien/Ordner aus, die Sie wiederherstellen möchten.</translation>
        </message>
        <message>
            <source>Source and destination volume are same. Please select another location as destination.</source>
            <translation>Quell- und Ziellaufwerk sind gleich. Bitte wählen Sie einen anderen Speicherort als Ziel.</translation>
        </message>
        <message>
            <source>Source and destination CD/DVD are same. Please select another location as destination.</source>
            <translation>Quell- und Ziel-CD/DVD sind gleich. Bitte wählen Sie einen anderen Speicherort als Ziel.</translation>
        </message>
        <message>
            <source>Not Enough Space Available</source>
            <translation>Nicht genügend Speicherplatz verfügbar</translation>
        </message>
        <message>
            <source>The folder "%1" does not exist.</source>
            <translation>Der Ordner „%1“ existiert nicht.</translation>
        </message>
        <message>
            <source>These files and folders could not be saved completely:</source>
            <translation>Diese Dateien und Ordner konnten nicht vollständig gespeichert werden:</translation>
        </message>
        <message>
            <source>and %1 more.</source>
            <translation>und %1 weitere.</translation>
        </message>
        <message>
            <source>Saving Incomplete</source>
            <translation>Speichern unvollständig</translation>
        </message>
        <message>
            <source>Updating list...</source>
            <translation>Liste wird aktualisiert...</translation>
        </message>
        <message>
            <source>Saving scan information, Please wait...</source>
            <translation>Suchinformationen werden gespeichert, bitte warten...</translation>
        </message>
        <message>
            <source>Save Scan Information</source>
            <translation>Suchinformationen speichern</translation>
        </message>
        <message>
            <source>Cleaning temporary list, Please wait...</source>
            <translation>Temporäre Liste wird bereinigt, bitte warten...</translation>
        </message>
        <message>
            <source>Cleaning List</source>
            <translation>Liste bereinigen</translation>
        </message>
        <message>
            <source>Marked </source>
            <translation>Markiert: </translation>
        </message>
        <message>
            <source> in</source>
            <translation> in</translation>
        </message>
        <message>
            <source>files</source>
            <translation>Dateien</translation>
        </message>
        <message>
            <source>Creating fresh filter list...</source>
            <translation>Neue Filterliste wird erstellt...</translation>
        </message>
        <message>
            <source>Removing duplicate entries...</source>
            <translation>Doppelte Einträge werden entfernt...</translation>
        </message>
        <message>
            <source>Filtering files...</source>
            <translation>Dateien werden gefiltert...</translation>
        </message>
        <message>
            <source>Marking items...</source>
            <translation>Einträge werden markiert...</translation>
        </message>
        <message>
            <source>Source: %1</source>
            <translation>Quelle: %1</translation>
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
            <translation>Wechsel zum Tiefenscan</translation>
        </message>
    </context>
    <context>
        <name>SwitchToDeepScanDlg</name>
        <message>
            <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;No data found in quick scan!&lt;/p&gt;&lt;p&gt;Switching to deep scan to find data in selected drive.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
            <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Beim Schnellscan keine Daten gefunden!&lt;/p&gt;&lt;p&gt;Wechsel zum Tiefenscan, um Daten auf dem Laufwerk zu finden.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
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
            <translation>Speichern fortsetzen</translation>
        </message>
        <message>
            <source>Save File &amp;&amp; Abort</source>
            <translation>Datei speichern &amp;&amp; abbrechen</translation>
        </message>
        <message>
            <source>Abort Immediately</source>
            <translation>Sofort abbrechen</translation>
        </message>
        <message>
            <source>  is not saved completely. Click appropriate button to proceed.</source>
            <translation>  wurde nicht vollständig gespeichert. Klicken Sie auf die passende Schaltfläche, um fortzufahren.</translation>
        </message>
        <message>
            <source>Abort Recovering Data</source>
            <translation>Wiederherstellung abbrechen</translation>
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
            <translation>Dateiname:</translation>
        </message>
        <message>
            <source>Rename To:</source>
            <translation>Umbenennen in:</translation>
        </message>
        <message>
            <source>Skip</source>
            <translation>Überspringen</translation>
        </message>
        <message>
            <source>Skip All</source>
            <translation>Alle überspringen</translation>
        </message>
        <message>
            <source>Rename</source>
            <translation>Umbenennen</translation>
        </message>
        <message>
            <source>Rename All</source>
            <translation>Alle umbenennen</translation>
        </message>
        <message>
            <source>Overwrite</source>
            <translation>Überschreiben</translation>
        </message>
        <message>
            <source>Overwrite All</source>
            <translation>Alle überschreiben</translation>
        </message>
        <message>
            <source>File Existing</source>
            <translation>Datei vorhanden</translation>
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
            <translation>Fortsetzen</translation>
        </message>
        <message>
            <source>Ignore</source>
            <translation>Ignorieren</translation>
        </message>
        <message>
            <source>Do this for all files</source>
            <translation>Für alle Dateien</translation>
        </message>
        <message>
            <source>Read Error</source>
            <translation>Lesefehler</translation>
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
            <translation>Daten werden gespeichert</translation>
        </message>
        <message>
            <source>Saving cannot be resumed from the current stage.</source>
            <translation>Das Speichern kann nicht an dieser Stelle fortgesetzt werden.</translation>
        </message>
        <message>
            <source>Do you wish to abort the recovery?</source>
            <translation>Möchten Sie die Wiederherstellung abbrechen?</translation>
        </message>
    </context>
    <context>
        <name>SavingProgressDlg</name>
        <message>
            <source>Stop</source>
            <translation>Stopp</translation>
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
            <translation>Erweiterte Optionen:</translation>
        </message>
        <message>
            <source>Zip to a single file</source>
            <translation>In eine einzige Zip-Datei</translation>
        </message>
        <message>
            <source>Zip each file individually</source>
            <translation>Jede Datei einzeln zippen</translation>
        </message>
        <message>
            <source>Create Zip File</source>
            <translation>Zip-Datei erstellen</translation>
        </message>
        <message>
            <source>Only deleted files and folders</source>
            <translation>Nur gelöschte Dateien und Ordner</translation>
        </message>
        <message>
            <source>All files and folders (Include Deleted)</source>
            <translation>Alle Dateien und Ordner (mit gelöschten)</translation>
        </message>
        <message>
            <source>All files and  folders (Exclude deleted)</source>
            <translation>Alle Dateien und Ordner (ohne gelöschte)</translation>
        </message>
        <message>
            <source>Include these files only</source>
            <translation>Nur diese Dateien einschließen</translation>
        </message>
        <message>
            <source>Exclude these files only</source>
            <translation>Nur diese Dateien ausschließen</translation>
        </message>
        <message>
            <source>Remove</source>
            <translation>Entfernen</translation>
        </message>
        <message>
            <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Specify file filter while saving selected data. If not present in the list, put your file extensions delimited by comma in below editbox (e.g. *.jpg, *.bmp, *.tiff)&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
            <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Legen Sie einen Dateifilter für das Speichern fest. Fehlt ein Typ in der Liste, geben Sie die Dateiendungen durch Komma getrennt unten ein (z. B. *.jpg, *.bmp, *.tiff)&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
        </message>
        <message>
            <source>Remove Filter</source>
            <translation>Filter entfernen</translation>
        </message>
        <message>
            <source>Cancel</source>
            <translation>Abbrechen</translation>
        </message>
        <message>
            <source>OK</source>
            <translation>OK</translation>
        </message>
        <message>
            <source>Compression Option</source>
            <translation>Komprimierung</translation>
        </message>
        <message>
            <source>Recovery Option</source>
            <translation>Wiederherstellung</translation>
        </message>
        <message>
            <source>Add Filter</source>
            <translation>Filter hinzufügen</translation>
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
            <translation>Hinzufügen</translation>
        </message>
        <message>
            <source>Modify</source>
            <translation>Ändern</translation>
        </message>
        <message>
            <source>Advanced Settings</source>
            <translation>Erweiterte Einstellungen</translation>
        </message>
        <message>
            <source>Document Files(*.doc,*.xls,*.ppt,*.docx,*.xlsx,*.pptx,*.cwk,*.qbb,*.pdf,*.qxd,*.qxp)</source>
            <translation>Dokumente(*.doc,*.xls,*.ppt,*.docx,*.xlsx,*.pptx,*.cwk,*.qbb,*.pdf,*.qxd,*.qxp)</translation>
        </message>
        <message>
            <source>Web Documents(*.html,*.htm,*.stm,*.shtml)</source>
            <translation>Webdokumente(*.html,*.htm,*.stm,*.shtml)</translation>
        </message>
        <message>
            <source>Graphics Files(*.nef,*.crw,*.cr2,*.orf,*.sr2,*.k25,*.kdc,*.dcr,*.raf,*.mrw,*.pef,*.x3f,*.jpeg,*.jpg,*.tiff,*.tif,*.bmp,*.png,*.gif,*.xcf,*.pat)</source>
            <translation>Grafikdateien(*.nef,*.crw,*.cr2,*.orf,*.sr2,*.k25,*.kdc,*.dcr,*.raf,*.mrw,*.pef,*.x3f,*.jpeg,*.jpg,*.tiff,*.tif,*.bmp,*.png,*.gif,*.xcf,*.pat)</translation>
        </message>
        <message>
            <source>Compressed Files(*.zip,*.sit,*.sitx,*.bz2,*.rar,*.hqx,*.tar)</source>
            <translation>Archive(*.zip,*.sit,*.sitx,*.bz2,*.rar,*.hqx,*.tar)</translation>
        </message>
        <message>
            <source>Programming Files(*.c,*.cpp,*.h,*.m,*.ui,*.nib,*.qrc,*.pro,*.pch)</source>
            <translation>Programmdateien(*.c,*.cpp,*.h,*.m,*.ui,*.nib,*.qrc,*.pro,*.pch)</translation>
        </message>
        <message>
            <source>Video Files(*.avi,*.mp4,*.wmv,*.mov)</source>
            <translation>Videodateien(*.avi,*.mp4,*.wmv,*.mov)</translation>
        </message>
        <message>
            <source>Audio Files(*.wav,*.mp3,*.aiff,*.rps,*.midi,*.m4a,*.au,*.ogg,*.wma,*.rfl,*.rns)</source>
            <translation>Audiodateien(*.wav,*.mp3,*.aiff,*.rps,*.midi,*.m4a,*.au,*.ogg,*.wma,*.rfl,*.rns)</translation>
        </message>
        <message>
            <source>Application Files(*.fla,*.psd,*.ai,*.indd,*.eps,*.swf,*.ics,*.scpt)</source>
            <translation>Anwendungsdateien(*.fla,*.psd,*.ai,*.indd,*.eps,*.swf,*.ics,*.scpt)</translation>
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
            <translation>Wählen Sie ein Ziel und klicken Sie auf „Speichern starten“, um die Daten zu speichern.</translation>
        </message>
        <message>
            <source>Browse...</source>
            <translation>Durchsuchen...</translation>
        </message>
        <message>
            <source>Advanced Settings</source>
            <translation>Erweiterte Einstellungen</translation>
        </message>
        <message>
            <source>Start Saving</source>
            <translation>Speichern starten</translation>
        </message>
        <message>
            <source>Close</source>
            <translation>Schließen</translation>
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
            <translation>Wiederherstellen</translation>
        </message>
        <message>
            <source>Open Directory</source>
            <translation>Ordner öffnen</translation>
        </message>
    </context>
    <context>
        <name>ClearButton</name>
        <message>
            <source>Clear</source>
            <translation>Leeren</translation>
        </message>
    </context>
    <context>
        <name>CustomSearchWidget</name>
        <message>
            <source>Find</source>
            <translation>Suchen</translation>
        </message>
        <message>
            <source>Find Next</source>
            <translation>Weitersuchen</translation>
        </message>
    </context>
    <context>
        <name>FindFile</name>
        <message>
            <source>No matching entries found.</source>
            <translation>Keine passenden Einträge gefunden.</translation>
        </message>
        <message>
            <source>No more matching entries found.</source>
            <translation>Keine weiteren passenden Einträge gefunden.</translation>
        </message>
        <message>
            <source>Folder</source>
            <translation>Ordner</translation>
        </message>
    </context>
    <context>
        <name>QCheckUpdate</name>
        <message>
            <source>Could not check for updates.</source>
            <translation>Die Suche nach Updates ist fehlgeschlagen.</translation>
        </message>
        <message>
            <source>No update address is set.</source>
            <translation>Es ist keine Update-Adresse eingestellt.</translation>
        </message>
        <message>
            <source>No update available.</source>
            <translation>Kein Update verfügbar.</translation>
        </message>
        <message>
            <source>The installed version is not known.</source>
            <translation>Die installierte Version ist nicht bekannt.</translation>
        </message>
        <message>
            <source>The update address is not secure.</source>
            <translation>Die Update-Adresse ist nicht sicher.</translation>
        </message>
        <message>
            <source>The update address is not valid.</source>
            <translation>Die Update-Adresse ist ungültig.</translation>
        </message>
        <message>
            <source>The update server answered with status %1.</source>
            <translation>Der Update-Server antwortete mit dem Status %1.</translation>
        </message>
        <message>
            <source>The update server could not be reached.</source>
            <translation>Der Update-Server ist nicht erreichbar.</translation>
        </message>
        <message>
            <source>The update server's certificate could not be verified.</source>
            <translation>Das Zertifikat des Update-Servers konnte nicht überprüft werden.</translation>
        </message>
        <message>
            <source>The version file cannot be saved.</source>
            <translation>Die Versionsdatei kann nicht gespeichert werden.</translation>
        </message>
        <message>
            <source>The version file could not be downloaded.</source>
            <translation>Die Versionsdatei konnte nicht heruntergeladen werden.</translation>
        </message>
        <message>
            <source>The version file is too large.</source>
            <translation>Die Versionsdatei ist zu groß.</translation>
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
            <translation>Nach Updates suchen </translation>
        </message>
        <message>
            <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Click on 'Check for Updates' below to check for new updates for Quorvex Data Recovery. An active internet connection is required.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
            <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Klicken Sie unten auf „Nach Updates suchen“, um nach neuen Updates für Quorvex Data Recovery zu suchen. Eine aktive Internetverbindung ist erforderlich.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
        </message>
        <message>
            <source>Updates:</source>
            <translation>Updates:</translation>
        </message>
    </context>
    <context>
        <name>ShowUpdateAvail</name>
        <message>
            <source>Cancel</source>
            <translation>Abbrechen</translation>
        </message>
        <message>
            <source>Update</source>
            <translation>Aktualisieren</translation>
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
            <translation>Update</translation>
        </message>
        <message>
            <source>A new update </source>
            <translation>Ein neues Update </translation>
        </message>
        <message>
            <source> is available. Click Update to proceed further.</source>
            <translation> ist verfügbar. Klicken Sie auf „Aktualisieren“, um fortzufahren.</translation>
        </message>
        <message>
            <source>A new major release is available, You need to pay to update to new version. To update to major release go to Visit Update Page.</source>
            <translation>Eine neue Hauptversion ist verfügbar. Das Update auf die neue Version ist kostenpflichtig. Informationen zur Hauptversion finden Sie unter „Update-Seite besuchen“.</translation>
        </message>
        <message>
            <source>Visit Update Page</source>
            <translation>Update-Seite besuchen</translation>
        </message>
    </context>
    <context>
        <name>DownloadUpdate</name>
        <message>
            <source>Software Update</source>
            <translation>Software-Update</translation>
        </message>
        <message>
            <source>Downloading Files</source>
            <translation>Dateien werden heruntergeladen</translation>
        </message>
        <message>
            <source>Open Folder</source>
            <translation>Ordner öffnen</translation>
        </message>
        <message>
            <source>Downloading under progress...</source>
            <translation>Download läuft...</translation>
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
            <translation>Update</translation>
        </message>
        <message>
            <source>Please wait process will take few </source>
            <translation>Bitte warten Sie, der Vorgang dauert einige </translation>
        </message>
        <message>
            <source>seconds or minutes </source>
            <translation>Sekunden oder Minuten </translation>
        </message>
        <message>
            <source>Time Elapsed: </source>
            <translation>Verstrichene Zeit: </translation>
        </message>
        <message>
            <source> sec </source>
            <translation> Sek. </translation>
        </message>
        <message>
            <source> MB of  </source>
            <translation> MB von  </translation>
        </message>
        <message>
            <source> MB copied) </source>
            <translation> MB kopiert) </translation>
        </message>
        <message>
            <source>Transfer Rate: </source>
            <translation>Übertragungsrate: </translation>
        </message>
        <message>
            <source> KB/sec </source>
            <translation> KB/Sek. </translation>
        </message>
        <message>
            <source>Failed: </source>
            <translation>Fehlgeschlagen: </translation>
        </message>
        <message>
            <source>the update address is not a secure web address</source>
            <translation>die Update-Adresse ist keine sichere Webadresse</translation>
        </message>
        <message>
            <source>the private update folder cannot be made</source>
            <translation>der private Update-Ordner kann nicht angelegt werden</translation>
        </message>
        <message>
            <source>The downloaded update could not be verified</source>
            <translation>Das heruntergeladene Update konnte nicht überprüft werden</translation>
        </message>
        <message>
            <source>The verified update is ready</source>
            <translation>Das überprüfte Update ist bereit</translation>
        </message>
        <message>
            <source>It was saved as:</source>
            <translation>Es wurde gespeichert als:</translation>
        </message>
        <message>
            <source>An administrator installs it with the system's package manager, in that folder:</source>
            <translation>Ein Administrator installiert es mit der Paketverwaltung des Systems, in diesem Ordner:</translation>
        </message>
        <message>
            <source>Quorvex Data Recovery keeps running; restart it after the update is installed.</source>
            <translation>Quorvex Data Recovery läuft weiter; starten Sie es nach der Installation des Updates neu.</translation>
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
            <translation>Scannen</translation>
        </message>
        <message>
            <source>Lost Partition</source>
            <translation>Verlorene Partition</translation>
        </message>
        <message>
            <source>Select Drive</source>
            <translation>Laufwerk auswählen</translation>
        </message>
        <message>
            <source>Physical Drive</source>
            <translation>Physisches Laufwerk</translation>
        </message>
        <message>
            <source>Disk Make</source>
            <translation>Hersteller</translation>
        </message>
        <message>
            <source>Type</source>
            <translation>Typ</translation>
        </message>
        <message>
            <source>Size</source>
            <translation>Größe</translation>
        </message>
        <message>
            <source>Disk No</source>
            <translation>Datenträger-Nr.</translation>
        </message>
        <message>
            <source>Search</source>
            <translation>Suche</translation>
        </message>
        <message>
            <source>Partitions</source>
            <translation>Partitionen</translation>
        </message>
        <message>
            <source>Label</source>
            <translation>Bezeichnung</translation>
        </message>
        <message>
            <source>File System</source>
            <translation>Dateisystem</translation>
        </message>
        <message>
            <source>Start Sector</source>
            <translation>Startsektor</translation>
        </message>
        <message>
            <source>If the entire partition is missing, select the drive and click on 'Search'. </source>
            <translation>Fehlt die ganze Partition, wählen Sie das Laufwerk und klicken Sie auf „Suche“. </translation>
        </message>
        <message>
            <source>A list of partitions found will be listed under the 'Partitions' section. </source>
            <translation>Die gefundenen Partitionen werden im Bereich „Partitionen“ aufgelistet. </translation>
        </message>
        <message>
            <source>If the desired drive does not appear, click on 'Deep Scan'. </source>
            <translation>Erscheint das gewünschte Laufwerk nicht, klicken Sie auf „Tiefenscan“. </translation>
        </message>
        <message>
            <source>After the desired partition is located, select it and click on 'Scan'. </source>
            <translation>Ist die gewünschte Partition gefunden, wählen Sie sie und klicken Sie auf „Scannen“. </translation>
        </message>
        <message>
            <source>Select Hard Drive to Search Lost Partition</source>
            <translation>Festplatte für die Partitionssuche wählen</translation>
        </message>
        <message>
            <source>Select Image to Search Lost Partition</source>
            <translation>Abbild für die Partitionssuche wählen</translation>
        </message>
        <message>
            <source>Select RAID Disk to Search Lost Partition</source>
            <translation>RAID-Datenträger für die Partitionssuche wählen</translation>
        </message>
        <message>
            <source>Searched Lost Partition History</source>
            <translation>Verlauf der Partitionssuche</translation>
        </message>
        <message>
            <source>Select Partition</source>
            <translation>Partition auswählen</translation>
        </message>
        <message>
            <source>Searching Partitions</source>
            <translation>Partitionen werden gesucht</translation>
        </message>
        <message>
            <source>Partitions Found</source>
            <translation>Gefundene Partitionen</translation>
        </message>
        <message>
            <source>If you can't find the Partition above, please click on 'Deep Scan'</source>
            <translation>Finden Sie die Partition oben nicht, klicken Sie bitte auf „Tiefenscan“</translation>
        </message>
        <message>
            <source>Deep Scan</source>
            <translation>Tiefenscan</translation>
        </message>
        <message>
            <source>Searching Selected Drive</source>
            <translation>Ausgewähltes Laufwerk wird durchsucht</translation>
        </message>
        <message>
            <source>Completed</source>
            <translation>abgeschlossen</translation>
        </message>
        <message>
            <source>Removable Drive</source>
            <translation>Wechseldatenträger</translation>
        </message>
        <message>
            <source>Disk Image</source>
            <translation>Datenträgerabbild</translation>
        </message>
        <message>
            <source>Virtual Drive</source>
            <translation>Virtuelles Laufwerk</translation>
        </message>
        <message>
            <source>Local Disk</source>
            <translation>Lokaler Datenträger</translation>
        </message>
        <message>
            <source>FIXED</source>
            <translation>FEST</translation>
        </message>
        <message>
            <source>Untitled Disk</source>
            <translation>Unbenannter Datenträger</translation>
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
            <translation>Physischer Datenträger</translation>
        </message>
        <message>
            <source>--</source>
            <translation>--</translation>
        </message>
        <message>
            <source>Scanning process cannot be resumed from the current stage.</source>
            <translation>Der Scanvorgang kann ab dem aktuellen Stand nicht fortgesetzt werden.</translation>
        </message>
        <message>
            <source>Do you wish to abort the scanning process?</source>
            <translation>Möchten Sie den Scanvorgang abbrechen?</translation>
        </message>
        <message>
            <source>Lost Volumes Scan Information</source>
            <translation>Scaninformationen verlorener Volumes</translation>
        </message>
        <message>
            <source>Quorvex Data Recovery Scan</source>
            <translation>Quorvex Data Recovery Scan</translation>
        </message>
        <message>
            <source>Lost Volumes Scan Information could not be saved.</source>
            <translation>Die Scaninformationen verlorener Volumes konnten nicht gespeichert werden.</translation>
        </message>
        <message>
            <source>%1 exists and is not a file.</source>
            <translation>%1 ist vorhanden und keine Datei.</translation>
        </message>
        <message>
            <source>%1 already exists.</source>
            <translation>%1 ist bereits vorhanden.</translation>
        </message>
        <message>
            <source>Do you want to replace it?</source>
            <translation>Möchten Sie die Datei ersetzen?</translation>
        </message>
        <message>
            <source>Lost Volumes Scan Information is saved successfully.</source>
            <translation>Die Scaninformationen verlorener Volumes wurden erfolgreich gespeichert.</translation>
        </message>
        <message>
            <source>The file is not a readable Lost Volumes Scan Information file.</source>
            <translation>Die Datei ist keine lesbare Datei mit Scaninformationen verlorener Volumes.</translation>
        </message>
        <message>
            <source>Save Scan Information for Lost Volumes?</source>
            <translation>Scaninformationen für verlorene Volumes speichern?</translation>
        </message>
        <message>
            <source>Click Yes if you wish to resume recovery at a later stage.</source>
            <translation>Klicken Sie auf Ja, wenn Sie die Wiederherstellung später fortsetzen möchten.</translation>
        </message>
        <message>
            <source>Do you want to close Quorvex Data Recovery ?</source>
            <translation>Möchten Sie Quorvex Data Recovery schließen?</translation>
        </message>
        <message>
            <source>Refreshing drive list, Please wait...</source>
            <translation>Die Laufwerksliste wird aktualisiert, bitte warten...</translation>
        </message>
        <message>
            <source>Refreshing</source>
            <translation>Aktualisieren</translation>
        </message>
        <message>
            <source>Parts of the disk could not be read (%1); volumes that lie there may be missing from the list.</source>
            <translation>Teile des Datenträgers konnten nicht gelesen werden (%1); Volumes, die dort liegen, fehlen möglicherweise in der Liste.</translation>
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
            <translation>Option auswählen</translation>
        </message>
        <message>
            <source>Create Image</source>
            <translation>Abbild erstellen</translation>
        </message>
        <message>
            <source>Recover from Existing Image</source>
            <translation>Aus vorhandenem Abbild wiederherstellen</translation>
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
            <translation>Weiter</translation>
        </message>
        <message>
            <source>Close</source>
            <translation>Schließen</translation>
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
            <translation>Eine oder mehrere Dateien zum Öffnen auswählen</translation>
        </message>
        <message>
            <source>Some files can't be processed because of file extension mismatch.</source>
            <translation>Einige Dateien können nicht verarbeitet werden, weil ihre Dateierweiterung nicht passt.</translation>
        </message>
        <message>
            <source>Some files can't be processed because they already exist in the list.</source>
            <translation>Einige Dateien können nicht verarbeitet werden, weil sie bereits in der Liste stehen.</translation>
        </message>
        <message>
            <source>Some files can't be processed because their size is less than 256 bytes.</source>
            <translation>Einige Dateien können nicht verarbeitet werden, weil sie kleiner als 256 Byte sind.</translation>
        </message>
        <message>
            <source>The item you are trying to add is a bundle (folder that seems like a file) and can't be added</source>
            <translation>Das Element, das Sie hinzufügen möchten, ist ein Paket (ein Ordner, der wie eine Datei aussieht) und kann nicht hinzugefügt werden</translation>
        </message>
        <message>
            <source>No Signature Found</source>
            <translation>Keine Signatur gefunden</translation>
        </message>
        <message>
            <source>more sample files required.</source>
            <translation>weitere Beispieldateien erforderlich.</translation>
        </message>
        <message>
            <source>You need to provide at least 10 sample files to add a new file header.</source>
            <translation>Sie müssen mindestens 10 Beispieldateien angeben, um einen neuen Dateiheader hinzuzufügen.</translation>
        </message>
        <message>
            <source>Some sample files could not be read.</source>
            <translation>Einige Beispieldateien konnten nicht gelesen werden.</translation>
        </message>
        <message>
            <source>Only %1 of the %2 sample files could be read. You need to provide at least 10 readable sample files to add a new file header.</source>
            <translation>Nur %1 der %2 Beispieldateien konnten gelesen werden. Sie müssen mindestens 10 lesbare Beispieldateien angeben, um einen neuen Dateiheader hinzuzufügen.</translation>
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
            <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Fügen Sie mit 'Hinzufügen' 10 oder mehr Beispieldateien des neuen Dateityps hinzu. Die Software ermittelt die Signatur selbst.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
        </message>
        <message>
            <source>Add</source>
            <translation>Hinzufügen</translation>
        </message>
        <message>
            <source>Reset</source>
            <translation>Zurücksetzen</translation>
        </message>
        <message>
            <source>Select Group:</source>
            <translation>Gruppe wählen:</translation>
        </message>
        <message>
            <source>Put  Average File Size:</source>
            <translation>Durchschnittliche Dateigröße:</translation>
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
            <translation>Geben Sie die Signatur als Header in hexadezimaler Form ein (höchstens 8 Byte, z. B. 01 ff 0c d1 f4 00 03 05).

Geben Sie auch ihren Offset (0 bis 511) dezimal an.</translation>
        </message>
        <message>
            <source>Software Name</source>
            <translation>Softwarename</translation>
        </message>
        <message>
            <source>File Extension</source>
            <translation>Dateierweiterung</translation>
        </message>
        <message>
            <source>Group</source>
            <translation>Gruppe</translation>
        </message>
        <message>
            <source>Max File Size</source>
            <translation>Max. Dateigröße</translation>
        </message>
        <message>
            <source>Header 
(in hexadecimal)</source>
            <translation>Header 
(hexadezimal)</translation>
        </message>
        <message>
            <source>At offset 
(in decimal)</source>
            <translation>Bei Offset 
(dezimal)</translation>
        </message>
    </context>
    <context>
        <name>ManuallyAddHeaderWdgt</name>
        <message>
            <source>Add New File Type Anyway</source>
            <translation>Trotzdem neuen Dateityp hinzufügen</translation>
        </message>
        <message>
            <source>File extension already exists in the list.</source>
            <translation>Die Dateierweiterung ist bereits in der Liste.</translation>
        </message>
        <message>
            <source>If file signature is different from the one that already exists in the list, you can append the extension with new signature by clicking 'Add New File Type Anyway'.</source>
            <translation>Wenn sich die Dateisignatur von der bereits in der Liste vorhandenen unterscheidet, können Sie die Erweiterung mit der neuen Signatur hinzufügen, indem Sie auf 'Trotzdem neuen Dateityp hinzufügen' klicken.</translation>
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
            <translation>Bitte füllen Sie alle Felder aus</translation>
        </message>
        <message>
            <source>Please enter file size between 1 KB and 2048 MB</source>
            <translation>Bitte geben Sie eine Dateigröße zwischen 1 KB und 2048 MB ein</translation>
        </message>
        <message>
            <source>Invalid format of header.
Follow instructions in left pane.</source>
            <translation>Ungültiges Header-Format.
Beachten Sie die Hinweise links.</translation>
        </message>
    </context>
    <context>
        <name>SignatureGroups</name>
        <message>
            <source>Application Files</source>
            <translation>Anwendungen</translation>
        </message>
        <message>
            <source>Document</source>
            <translation>Dokument</translation>
        </message>
        <message>
            <source>Video</source>
            <translation>Video</translation>
        </message>
        <message>
            <source>Text</source>
            <translation>Text</translation>
        </message>
        <message>
            <source>Audio</source>
            <translation>Audio</translation>
        </message>
        <message>
            <source>Photos</source>
            <translation>Fotos</translation>
        </message>
        <message>
            <source>Archive</source>
            <translation>Archiv</translation>
        </message>
        <message>
            <source>Miscellaneous</source>
            <translation>Sonstiges</translation>
        </message>
    </context>
    <context>
        <name>SignatureCatalogue</name>
        <message>
            <source>Could not write the signature file</source>
            <translation>Die Signaturdatei konnte nicht geschrieben werden</translation>
        </message>
        <message>
            <source>The signature file could not be read, so no file type can be added to it.</source>
            <translation>Die Signaturdatei konnte nicht gelesen werden, daher kann kein Dateityp hinzugefügt werden.</translation>
        </message>
        <message>
            <source>No more file types can be added: the signature file already holds the 20 file types of your own that it can tell apart. Remove one to add another.</source>
            <translation>Es können keine weiteren Dateitypen hinzugefügt werden: Die Signaturdatei enthält bereits die 20 eigenen Dateitypen, die sie unterscheiden kann. Entfernen Sie einen, um einen anderen hinzuzufügen.</translation>
        </message>
        <message>
            <source>A file header has 1 to 15 bytes.</source>
            <translation>Ein Dateiheader hat 1 bis 15 Byte.</translation>
        </message>
        <message>
            <source>The file header must lie within the first 512 bytes of a file.</source>
            <translation>Der Dateiheader muss innerhalb der ersten 512 Byte einer Datei liegen.</translation>
        </message>
        <message>
            <source>The name of the file type must have 1 to 259 characters.</source>
            <translation>Der Name des Dateityps muss 1 bis 259 Zeichen haben.</translation>
        </message>
        <message>
            <source>The file extension must have 1 to 15 characters.</source>
            <translation>Die Dateierweiterung muss 1 bis 15 Zeichen haben.</translation>
        </message>
        <message>
            <source>The name and the extension may only hold Western European (Latin-1) characters.</source>
            <translation>Name und Erweiterung dürfen nur westeuropäische Zeichen (Latin-1) enthalten.</translation>
        </message>
        <message>
            <source>The file size must lie between 1 KB and 2048 MB.</source>
            <translation>Die Dateigröße muss zwischen 1 KB und 2048 MB liegen.</translation>
        </message>
        <message>
            <source>This file type is not in the signature file.</source>
            <translation>Dieser Dateityp ist nicht in der Signaturdatei.</translation>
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
            <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Dateityp hinzufügen oder bearbeiten:&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
        </message>
        <message>
            <source>Add File Type</source>
            <translation>Dateityp hinzufügen</translation>
        </message>
        <message>
            <source>Edit File Type</source>
            <translation>Dateityp bearbeiten</translation>
        </message>
        <message>
            <source>I don't know how to add file type</source>
            <translation>Ich weiß nicht, wie man einen Dateityp hinzufügt</translation>
        </message>
        <message>
            <source>I know how to add file type</source>
            <translation>Ich weiß, wie man einen Dateityp hinzufügt</translation>
        </message>
        <message>
            <source>Using 'Edit Size' button, edit the average size of a file type if listed here. Not applicable to file types that support exact file size recovery.
You can delete user defined file types using 'Remove' button.</source>
            <translation>Mit der Schaltfläche 'Größe ändern' ändern Sie die durchschnittliche Größe eines hier aufgeführten Dateityps. Nicht für Dateitypen, deren genaue Dateigröße wiederhergestellt wird.
Eigene Dateitypen löschen Sie mit der Schaltfläche 'Entfernen'.</translation>
        </message>
        <message>
            <source>Edit Size</source>
            <translation>Größe ändern</translation>
        </message>
        <message>
            <source>Put New Average Size</source>
            <translation>Neue Durchschnittsgröße</translation>
        </message>
        <message>
            <source>Remove</source>
            <translation>Entfernen</translation>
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
            <translation>Dateityp</translation>
        </message>
        <message>
            <source>Extension</source>
            <translation>Erweiterung</translation>
        </message>
        <message>
            <source>Size(KB)</source>
            <translation>Größe (KB)</translation>
        </message>
        <message>
            <source>Id</source>
            <translation>Id</translation>
        </message>
        <message>
            <source>Please fill the file size</source>
            <translation>Bitte geben Sie die Dateigröße ein</translation>
        </message>
        <message>
            <source>Please enter file size between 1 KB and 2048 MB</source>
            <translation>Bitte geben Sie eine Dateigröße zwischen 1 KB und 2048 MB ein</translation>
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
            <translation>Dateiliste:</translation>
        </message>
        <message>
            <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;For faster scanning and better recovery results, select only those file types that are to be recovered.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
            <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Für einen schnelleren Scan und bessere Ergebnisse wählen Sie nur die Dateitypen, die wiederhergestellt werden sollen.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
        </message>
        <message>
            <source>Photo, Audio &amp; Video formats</source>
            <translation>Foto-, Audio- und Videoformate</translation>
        </message>
        <message>
            <source>Document formats</source>
            <translation>Dokumentformate</translation>
        </message>
        <message>
            <source>Archive formats</source>
            <translation>Archivformate</translation>
        </message>
        <message>
            <source>Application formats</source>
            <translation>Anwendungsformate</translation>
        </message>
        <message>
            <source>Text &amp; other formats</source>
            <translation>Text und andere Formate</translation>
        </message>
        <message>
            <source>File Type</source>
            <translation>Dateityp</translation>
        </message>
        <message>
            <source>Extension</source>
            <translation>Erweiterung</translation>
        </message>
        <message>
            <source>Size(KB)</source>
            <translation>Größe (KB)</translation>
        </message>
        <message>
            <source>Id</source>
            <translation>Id</translation>
        </message>
        <message>
            <source>Exact Size</source>
            <translation>Exakt</translation>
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
            <translation>Details</translation>
        </message>
        <message>
            <source>Score</source>
            <translation>Güte</translation>
        </message>
        <message>
            <source>Start Sector</source>
            <translation>Startsektor</translation>
        </message>
        <message>
            <source>Parity Order</source>
            <translation>Paritätsfolge</translation>
        </message>
        <message>
            <source>Block Size</source>
            <translation>Blockgröße</translation>
        </message>
        <message>
            <source>Select Constructed RAID</source>
            <translation>Rekonstruiertes RAID wählen</translation>
        </message>
        <message>
            <source>Volume(s) found</source>
            <translation>Volume(s) gefunden</translation>
        </message>
        <message>
            <source>HDD Order</source>
            <translation>Festplattenfolge</translation>
        </message>
        <message>
            <source>Left Synchronous</source>
            <translation>Links synchron</translation>
        </message>
        <message>
            <source>Left Asynchronous</source>
            <translation>Links asynchron</translation>
        </message>
        <message>
            <source>Right Synchronous</source>
            <translation>Rechts synchron</translation>
        </message>
        <message>
            <source>Right Asynchronous</source>
            <translation>Rechts asynchron</translation>
        </message>
        <message>
            <source>No Parity</source>
            <translation>Keine Parität</translation>
        </message>
        <message>
            <source>KB</source>
            <translation>KB</translation>
        </message>
        <message>
            <source>Scanning process cannot be resumed from the current stage.</source>
            <translation>Der Scanvorgang kann ab dem aktuellen Stand nicht fortgesetzt werden.</translation>
        </message>
        <message>
            <source>Do you wish to abort the scanning process?</source>
            <translation>Möchten Sie den Scanvorgang abbrechen?</translation>
        </message>
        <message>
            <source>Do you want to go back to reconstruct RAID again with new parameters ?</source>
            <translation>Möchten Sie zurückgehen und das RAID mit neuen Parametern erneut rekonstruieren?</translation>
        </message>
        <message>
            <source>Refreshing drive list, Please wait...</source>
            <translation>Die Laufwerksliste wird aktualisiert, bitte warten...</translation>
        </message>
        <message>
            <source>Refreshing</source>
            <translation>Aktualisieren</translation>
        </message>
        <message>
            <source>No correct RAID parameters found based on given inputs.
Try again by providing different set of parameters.</source>
            <translation>Anhand der Eingaben wurden keine passenden RAID-Parameter gefunden.
Versuchen Sie es mit anderen Parametern erneut.</translation>
        </message>
        <message>
            <source>No RAID Volume found. Create virtual RAID hard drive to search for lost volumes.</source>
            <translation>Kein RAID-Volume gefunden. Erstellen Sie ein virtuelles RAID-Laufwerk, um nach verlorenen Volumes zu suchen.</translation>
        </message>
        <message>
            <source>Scanning for RAID Volumes</source>
            <translation>Suche nach RAID-Volumes</translation>
        </message>
        <message>
            <source>Searching RAID Volumes...</source>
            <translation>RAID-Volumes werden gesucht...</translation>
        </message>
        <message>
            <source>Select probable RAID reconstruction from above list and click 'Show Volume List' button. You can select only one list at a time.</source>
            <translation>Wählen Sie oben eine mögliche RAID-Rekonstruktion aus und klicken Sie auf „Volume-Liste anzeigen“. Es kann jeweils nur eine Liste gewählt werden.</translation>
        </message>
        <message>
            <source>Important Information</source>
            <translation>Wichtige Information</translation>
        </message>
        <message>
            <source>Select RAID from the list to proceed.</source>
            <translation>Wählen Sie ein RAID aus der Liste, um fortzufahren.</translation>
        </message>
        <message>
            <source>Raid-Vol %1</source>
            <translation>RAID-Vol. %1</translation>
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
            <translation>Rekonstruiertes RAID wählen</translation>
        </message>
        <message>
            <source>Scanning RAID Drives</source>
            <translation>RAID-Laufwerke werden durchsucht</translation>
        </message>
        <message>
            <source>Show Volume List</source>
            <translation>Volume-Liste anzeigen</translation>
        </message>
        <message>
            <source>Create Virtual RAID Drive</source>
            <translation>Virtuelles RAID anlegen</translation>
        </message>
        <message>
            <source>Stop</source>
            <translation>Stopp</translation>
        </message>
        <message>
            <source>Searching</source>
            <translation>Suche läuft</translation>
        </message>
        <message>
            <source>Select probable RAID reconstruction from above list and click 'Show Volume List' button.You can select only one list at a time.</source>
            <translation>Wählen Sie oben eine mögliche RAID-Rekonstruktion aus und klicken Sie auf „Volume-Liste anzeigen“. Es kann jeweils nur eine Liste gewählt werden.</translation>
        </message>
    </context>
    <context>
        <name>CreateImage</name>
        <message>
            <source>Create Image</source>
            <translation>Abbild erstellen</translation>
        </message>
        <message>
            <source>Create exact replica of the drive or partition you wish to recover data from to speed up the recovery process. </source>
            <translation>Erstellen Sie eine exakte Kopie des Laufwerks oder der Partition, von der Sie Daten wiederherstellen möchten, um die Wiederherstellung zu beschleunigen. </translation>
        </message>
        <message>
            <source>Select the drive or partition and click on 'Start Imaging' to begin the process. </source>
            <translation>Wählen Sie das Laufwerk oder die Partition und klicken Sie auf „Abbild starten“, um den Vorgang zu beginnen. </translation>
        </message>
        <message>
            <source>To create an image of a particular region select the region through 'Advanced Settings' below. </source>
            <translation>Um ein Abbild eines bestimmten Bereichs zu erstellen, wählen Sie den Bereich unten über „Erweiterte Einstellungen“. </translation>
        </message>
        <message>
            <source>Size</source>
            <translation>Größe</translation>
        </message>
        <message>
            <source>Local Disk</source>
            <translation>Lokaler Datenträger</translation>
        </message>
        <message>
            <source>Physical Disk</source>
            <translation>Physischer Datenträger</translation>
        </message>
        <message>
            <source>Removable Disk</source>
            <translation>Wechseldatenträger</translation>
        </message>
        <message>
            <source>Advanced Settings</source>
            <translation>Erweiterte Einstellungen</translation>
        </message>
        <message>
            <source>Start Imaging</source>
            <translation>Abbild starten</translation>
        </message>
        <message>
            <source>Select Drive or Partition to Start Imaging</source>
            <translation>Laufwerk oder Partition für das Abbild wählen</translation>
        </message>
        <message>
            <source>Media Name</source>
            <translation>Medienname</translation>
        </message>
        <message>
            <source>Type</source>
            <translation>Typ</translation>
        </message>
        <message>
            <source>File System</source>
            <translation>Dateisystem</translation>
        </message>
        <message>
            <source>Untitled Disk</source>
            <translation>Unbenannter Datenträger</translation>
        </message>
        <message>
            <source>Source and destination volume are same. Please select another location as destination.</source>
            <translation>Quell- und Zielvolume sind identisch. Bitte wählen Sie einen anderen Speicherort als Ziel.</translation>
        </message>
        <message>
            <source>Not Enough Space Available</source>
            <translation>Nicht genügend Speicherplatz verfügbar</translation>
        </message>
        <message>
            <source>The drive chosen for imaging is no longer attached. No image was made.</source>
            <translation>Das für das Abbild gewählte Laufwerk ist nicht mehr angeschlossen. Es wurde kein Abbild erstellt.</translation>
        </message>
        <message>
            <source>Creating Media Image to Save</source>
            <translation>Speicherort für das Medienabbild</translation>
        </message>
        <message>
            <source>Exceeded limit of file name or file location.</source>
            <translation>Dateiname oder Speicherort ist zu lang.</translation>
        </message>
        <message>
            <source>Please use short file name or file location to create image.</source>
            <translation>Bitte verwenden Sie einen kürzeren Dateinamen oder Speicherort für das Abbild.</translation>
        </message>
        <message>
            <source>The chosen name is a folder. Please choose another name for the image.</source>
            <translation>Der gewählte Name ist ein Ordner. Bitte wählen Sie einen anderen Namen für das Abbild.</translation>
        </message>
        <message>
            <source>The image file already exists.</source>
            <translation>Die Abbilddatei ist bereits vorhanden.</translation>
        </message>
        <message>
            <source>Do you wish to replace it?</source>
            <translation>Möchten Sie sie ersetzen?</translation>
        </message>
        <message>
            <source>CD/DVD</source>
            <translation>CD/DVD</translation>
        </message>
        <message>
            <source>Drive</source>
            <translation>Laufwerk</translation>
        </message>
    </context>
    <context>
        <name>CreatingImageWindow</name>
        <message>
            <source>Create Image</source>
            <translation>Abbild erstellen</translation>
        </message>
        <message>
            <source>Create exact replica of the drive or partition you wish to recover data from to speed up the recovery process. </source>
            <translation>Erstellen Sie eine exakte Kopie des Laufwerks oder der Partition, von der Sie Daten wiederherstellen möchten, um die Wiederherstellung zu beschleunigen. </translation>
        </message>
        <message>
            <source>Select the drive or partition and click on 'Start Imaging' to begin the process. </source>
            <translation>Wählen Sie das Laufwerk oder die Partition und klicken Sie auf „Abbild starten“, um den Vorgang zu beginnen. </translation>
        </message>
        <message>
            <source>To create an image of a particular region select the region through 'Advanced Settings' below. </source>
            <translation>Um ein Abbild eines bestimmten Bereichs zu erstellen, wählen Sie den Bereich unten über „Erweiterte Einstellungen“. </translation>
        </message>
        <message>
            <source>Size</source>
            <translation>Größe</translation>
        </message>
        <message>
            <source>Local Disk</source>
            <translation>Lokaler Datenträger</translation>
        </message>
        <message>
            <source>Physical Disk</source>
            <translation>Physischer Datenträger</translation>
        </message>
        <message>
            <source>Removable Disk</source>
            <translation>Wechseldatenträger</translation>
        </message>
        <message>
            <source>Scanning process cannot be resumed from the current stage.</source>
            <translation>Der Scanvorgang kann ab dem aktuellen Stand nicht fortgesetzt werden.</translation>
        </message>
        <message>
            <source>Do you wish to abort the scanning process?</source>
            <translation>Möchten Sie den Scanvorgang abbrechen?</translation>
        </message>
        <message>
            <source>Stop</source>
            <translation>Stopp</translation>
        </message>
        <message>
            <source>Scan</source>
            <translation>Scannen</translation>
        </message>
        <message>
            <source>Creating Image</source>
            <translation>Abbild wird erstellt</translation>
        </message>
        <message>
            <source>Image Name</source>
            <translation>Abbildname</translation>
        </message>
        <message>
            <source>Creating and saving image at: </source>
            <translation>Abbild wird erstellt und gespeichert unter: </translation>
        </message>
        <message>
            <source>Image Created Successfully</source>
            <translation>Abbild erfolgreich erstellt</translation>
        </message>
        <message>
            <source>Image Aborted</source>
            <translation>Abbild abgebrochen</translation>
        </message>
        <message>
            <source>Image could not be created: %1</source>
            <translation>Abbild konnte nicht erstellt werden: %1</translation>
        </message>
        <message>
            <source>Image Location:</source>
            <translation>Speicherort:</translation>
        </message>
        <message>
            <source>Image Created On:</source>
            <translation>Erstellt am:</translation>
        </message>
        <message>
            <source>Image Type:</source>
            <translation>Abbildtyp:</translation>
        </message>
        <message>
            <source>Local Disk Size:</source>
            <translation>Größe:</translation>
        </message>
        <message>
            <source>File System:</source>
            <translation>Dateisystem:</translation>
        </message>
        <message>
            <source>Local Disk Type:</source>
            <translation>Typ:</translation>
        </message>
        <message>
            <source>CD</source>
            <translation>CD</translation>
        </message>
        <message>
            <source>Start Sector</source>
            <translation>Startsektor</translation>
        </message>
        <message>
            <source>End Sector</source>
            <translation>Endsektor</translation>
        </message>
        <message>
            <source>Another image is being written.</source>
            <translation>Es wird bereits ein anderes Abbild geschrieben.</translation>
        </message>
        <message>
            <source>Disk Image</source>
            <translation>Datenträgerabbild</translation>
        </message>
        <message>
            <source>Volume Image</source>
            <translation>Volume-Abbild</translation>
        </message>
        <message>
            <source>Local Disk in Disk Image</source>
            <translation>Lokaler Datenträger im Abbild</translation>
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
            <translation>Startsektor der Laufwerke unbekannt. Liste möglicher Startsektoren anzeigen</translation>
        </message>
        <message>
            <source>RAID Parity Order Map</source>
            <translation>RAID-Paritätsverteilung</translation>
        </message>
        <message>
            <source>Select RAID Parameters</source>
            <translation>RAID-Parameter auswählen</translation>
        </message>
        <message>
            <source>Select Parity Repetition/Delay</source>
            <translation>Paritätswiederholung/-verzögerung</translation>
        </message>
        <message>
            <source>Select Stripe/Block Size</source>
            <translation>Stripe-/Blockgröße auswählen</translation>
        </message>
        <message>
            <source>Select one or more block size:</source>
            <translation>Eine oder mehrere Blockgrößen:</translation>
        </message>
        <message>
            <source>Select Parity Order/Rotation</source>
            <translation>Paritätsreihenfolge/-rotation</translation>
        </message>
        <message>
            <source>Select one or more parity order:</source>
            <translation>Eine oder mehrere Reihenfolgen:</translation>
        </message>
        <message>
            <source>Select one or more probable start sectors</source>
            <translation>Einen oder mehrere mögliche Startsektoren auswählen</translation>
        </message>
        <message>
            <source>If desired start sector is not listed, you can add here. (Max 32 entries allowed).</source>
            <translation>Fehlt der gewünschte Startsektor, können Sie ihn hier hinzufügen (höchstens 32 Einträge).</translation>
        </message>
        <message>
            <source>Add Sector</source>
            <translation>Hinzufügen</translation>
        </message>
        <message>
            <source>RAID 6 Type</source>
            <translation>RAID-6-Typ</translation>
        </message>
        <message>
            <source>Select Hard Drives to Reconstruct RAID</source>
            <translation>Festplatten für die RAID-Rekonstruktion auswählen</translation>
        </message>
        <message>
            <source>Move hard drives up/down for disk order</source>
            <translation>Reihenfolge mit Auf/Ab festlegen</translation>
        </message>
    </context>
    <context>
        <name>RecoveryFromImage</name>
        <message>
            <source>Scan</source>
            <translation>Scannen</translation>
        </message>
        <message>
            <source>Recovery from Image</source>
            <translation>Aus Abbild retten</translation>
        </message>
        <message>
            <source>Add</source>
            <translation>Hinzufügen</translation>
        </message>
        <message>
            <source>Remove</source>
            <translation>Entfernen</translation>
        </message>
        <message>
            <source>Reset</source>
            <translation>Neu laden</translation>
        </message>
        <message>
            <source>All existing drive images that have been found are listed here. </source>
            <translation>Hier sind alle gefundenen Laufwerksabbilder aufgeführt. </translation>
        </message>
        <message>
            <source>To begin recovering your data from any of the images, please select the desired image file from the 'Image Name' section and click on 'Scan' to begin the data recovery process.</source>
            <translation>Um Daten aus einem Abbild wiederherzustellen, wählen Sie die gewünschte Abbilddatei im Bereich „Abbildname“ aus und klicken Sie auf „Scannen“, um die Wiederherstellung zu beginnen.</translation>
        </message>
        <message>
            <source>Image Name</source>
            <translation>Abbildname</translation>
        </message>
        <message>
            <source>Size</source>
            <translation>Größe</translation>
        </message>
        <message>
            <source>Image Location:</source>
            <translation>Speicherort:</translation>
        </message>
        <message>
            <source>Image Created On:</source>
            <translation>Erstellt am:</translation>
        </message>
        <message>
            <source>Image Type:</source>
            <translation>Abbildtyp:</translation>
        </message>
        <message>
            <source>Local Disk Size:</source>
            <translation>Größe:</translation>
        </message>
        <message>
            <source>File System:</source>
            <translation>Dateisystem:</translation>
        </message>
        <message>
            <source>Local Disk Type:</source>
            <translation>Typ:</translation>
        </message>
        <message>
            <source>Local Disk in Disk Image</source>
            <translation>Lokaler Datenträger im Abbild</translation>
        </message>
        <message>
            <source>Open File</source>
            <translation>Datei öffnen</translation>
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
            <translation>Medienname</translation>
        </message>
        <message>
            <source>ID</source>
            <translation>ID</translation>
        </message>
        <message>
            <source>Label</source>
            <translation>Bezeichnung</translation>
        </message>
        <message>
            <source>Type</source>
            <translation>Typ</translation>
        </message>
        <message>
            <source>Size</source>
            <translation>Größe</translation>
        </message>
        <message>
            <source>File System</source>
            <translation>Dateisyst.</translation>
        </message>
        <message>
            <source>Disk No</source>
            <translation>Datenträger-Nr.</translation>
        </message>
        <message>
            <source>Select Volume to Recover Data</source>
            <translation>Volume für die Datenwiederherstellung auswählen</translation>
        </message>
        <message>
            <source>Reconstruct RAID</source>
            <translation>RAID rekonstruieren</translation>
        </message>
        <message>
            <source>Load Reconstructed RAID</source>
            <translation>Rekonstruiertes RAID laden</translation>
        </message>
        <message>
            <source>Scan</source>
            <translation>Scannen</translation>
        </message>
        <message>
            <source>RAID Recovery</source>
            <translation>RAID-Daten retten</translation>
        </message>
        <message>
            <source>Select the RAID Volume and click 'Scan' to begin the recovery process. </source>
            <translation>Wählen Sie das RAID-Volume und klicken Sie auf „Scannen“, um die Wiederherstellung zu beginnen. </translation>
        </message>
        <message>
            <source>If your volume is not displayed in the list, select Physical Disk and click 'Scan' to search for lost volumes. </source>
            <translation>Wird Ihr Volume nicht angezeigt, wählen Sie „Physischer Datenträger“ und klicken Sie auf „Scannen“, um nach verlorenen Volumes zu suchen. </translation>
        </message>
        <message>
            <source>Physical Disk</source>
            <translation>Physischer Datenträger</translation>
        </message>
        <message>
            <source>Volume(s)</source>
            <translation>Volumes</translation>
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
            <translation>Virtuelles Laufwerk</translation>
        </message>
        <message>
            <source>Refreshing drive list, Please wait...</source>
            <translation>Laufwerksliste wird aktualisiert, bitte warten...</translation>
        </message>
        <message>
            <source>Refreshing</source>
            <translation>Aktualisieren</translation>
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
            <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Quorvex Data Recovery kann einen früheren, unvollständigen Scan fortsetzen, wenn seine Informationen gespeichert wurden. Klicken Sie unten auf „Fortsetzen“, um die Datenwiederherstellung fortzusetzen. &lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
        </message>
        <message>
            <source>Resume Recovery</source>
            <translation>Fortsetzen</translation>
        </message>
        <message>
            <source>Add</source>
            <translation>Hinzufügen</translation>
        </message>
        <message>
            <source>Remove</source>
            <translation>Entfernen</translation>
        </message>
        <message>
            <source>Reset</source>
            <translation>Neu laden</translation>
        </message>
        <message>
            <source>Resume Recovery:</source>
            <translation>Wiederherstellung fortsetzen:</translation>
        </message>
    </context>
    <context>
        <name>ResumeRecovery</name>
        <message>
            <source>%1, image file %2 (attach it again as a loop device)</source>
            <translation>%1, Abbilddatei %2 (erneut als Loop-Gerät einbinden)</translation>
        </message>
        <message>
            <source>it cannot be read (%1).</source>
            <translation>sie kann nicht gelesen werden (%1).</translation>
        </message>
        <message>
            <source>it is not a scan information file of Quorvex Data Recovery.</source>
            <translation>sie ist keine Scaninformationsdatei von Quorvex Data Recovery.</translation>
        </message>
        <message>
            <source>it is cut short: the file ends inside its header.</source>
            <translation>sie ist unvollständig: die Datei endet in ihrem Kopf.</translation>
        </message>
        <message>
            <source>it was written by another version of Quorvex Data Recovery.</source>
            <translation>sie wurde von einer anderen Version von Quorvex Data Recovery geschrieben.</translation>
        </message>
        <message>
            <source>its contents are damaged or cut short.</source>
            <translation>ihr Inhalt ist beschädigt oder unvollständig.</translation>
        </message>
        <message>
            <source>The scan information file %1 cannot be resumed: %2</source>
            <translation>Die Scaninformationsdatei %1 kann nicht fortgesetzt werden: %2</translation>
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
            <translation>Dateiname: </translation>
        </message>
        <message>
            <source>File Size: </source>
            <translation>Dateigröße: </translation>
        </message>
        <message>
            <source>File Location: </source>
            <translation>Speicherort: </translation>
        </message>
        <message>
            <source>Saved Scan Type: </source>
            <translation>Art des gespeicherten Scans: </translation>
        </message>
        <message>
            <source>Lost Volumes Saved Scan</source>
            <translation>Gespeicherte Suche nach verlorenen Volumes</translation>
        </message>
        <message>
            <source>Scan Information of: </source>
            <translation>Scan-Informationen von: </translation>
        </message>
        <message>
            <source>Scan Date: </source>
            <translation>Scan-Datum: </translation>
        </message>
        <message>
            <source>It is not a valid scan file.</source>
            <translation>Dies ist keine gültige Scan-Datei.</translation>
        </message>
        <message>
            <source>Please select a valid scan file or Image that is created by Quorvex Data Recovery.</source>
            <translation>Bitte wählen Sie eine gültige Scan-Datei oder ein Abbild, das mit Quorvex Data Recovery erstellt wurde.</translation>
        </message>
        <message>
            <source>Open File</source>
            <translation>Datei öffnen</translation>
        </message>
        <message>
            <source>Untitled Disk</source>
            <translation>Unbenannter Datenträger</translation>
        </message>
        <message>
            <source>Checking connected drives...</source>
            <translation>Angeschlossene Laufwerke werden geprüft...</translation>
        </message>
        <message>
            <source>Refreshing list...</source>
            <translation>Liste wird aktualisiert...</translation>
        </message>
        <message>
            <source>Please make sure to connect the media whose scan information is being used for recovery.</source>
            <translation>Bitte schließen Sie den Datenträger des gespeicherten Scans an.</translation>
        </message>
        <message>
            <source>If scan information is of an image file please verify that it is present at the same location.</source>
            <translation>Stammt der Scan von einer Abbilddatei, prüfen Sie, ob sie noch am selben Ort liegt.</translation>
        </message>
        <message>
            <source>Drive/Media or Image Name : </source>
            <translation>Datenträger oder Abbild : </translation>
        </message>
        <message>
            <source>The scanned medium was not found.</source>
            <translation>Der gescannte Datenträger wurde nicht gefunden.</translation>
        </message>
    </context>
    <context>
        <name>MacFileSys</name>
        <message>
            <source>FAT Folders</source>
            <translation>FAT-Ordner</translation>
        </message>
        <message>
            <source>NTFS Folders</source>
            <translation>NTFS-Ordner</translation>
        </message>
        <message>
            <source>Folder</source>
            <translation>Ordner</translation>
        </message>
    </context>
    <context>
        <name>ScanInfo</name>
        <message>
            <source>This scan cannot be saved.</source>
            <translation>Dieser Scan kann nicht gespeichert werden.</translation>
        </message>
        <message>
            <source>This scan cannot be loaded.</source>
            <translation>Dieser Scan kann nicht geladen werden.</translation>
        </message>
        <message>
            <source>The path of the scanned image is too long to be saved: %1</source>
            <translation>Der Pfad des gescannten Abbilds ist zu lang zum Speichern: %1</translation>
        </message>
        <message>
            <source>A scan of a volume with clusters of 32 MB cannot be saved.</source>
            <translation>Der Scan eines Volumes mit Clustern von 32 MB kann nicht gespeichert werden.</translation>
        </message>
        <message>
            <source>The exFAT work files of this scan cannot be read.</source>
            <translation>Die exFAT-Arbeitsdateien dieses Scans können nicht gelesen werden.</translation>
        </message>
        <message>
            <source>The work files of the scan cannot be made in the program's private folder.</source>
            <translation>Die Arbeitsdateien des Scans können im privaten Ordner des Programms nicht angelegt werden.</translation>
        </message>
        <message>
            <source>The source path is too long to be saved: %1</source>
            <translation>Der Pfad der Quelle ist zu lang, um gespeichert zu werden: %1</translation>
        </message>
        <message>
            <source>The source name is too long to be saved: %1</source>
            <translation>Der Name der Quelle ist zu lang, um gespeichert zu werden: %1</translation>
        </message>
        <message>
            <source>the engine tables do not match the header</source>
            <translation>die Tabellen der Scan-Module passen nicht zum Dateikopf</translation>
        </message>
        <message>
            <source>unknown scan file kind</source>
            <translation>unbekannte Art von Scan-Datei</translation>
        </message>
        <message>
            <source>too many drive-list records</source>
            <translation>zu viele Einträge in der Laufwerksliste</translation>
        </message>
        <message>
            <source>a found entry's name does not fit its record</source>
            <translation>der Name eines gefundenen Eintrags passt nicht in seinen Datensatz</translation>
        </message>
        <message>
            <source>a lost-volume file holds volumes only</source>
            <translation>eine Datei verlorener Volumes enthält nur Volumes</translation>
        </message>
        <message>
            <source>damaged scan file</source>
            <translation>beschädigte Scan-Datei</translation>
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
            <translation>Wenn Sie die Vorschau während des Scans ausschalten, wird der Scan deutlich schneller.</translation>
        </message>
        <message>
            <source>Preview corrupt photos in safe mode</source>
            <translation>Beschädigte Fotos im abgesicherten Modus anzeigen</translation>
        </message>
        <message>
            <source>This option shows preview of corrupt photos in safe mode. It takes some additional time in processing.</source>
            <translation>Diese Option zeigt beschädigte Fotos im abgesicherten Modus an. Die Verarbeitung dauert dadurch etwas länger.</translation>
        </message>
        <message>
            <source>Preview:</source>
            <translation>Vorschau:</translation>
        </message>
    </context>
    <context>
        <name>GeneralPreference</name>
        <message>
            <source>Turn On Preview</source>
            <translation>Vorschau an</translation>
        </message>
        <message>
            <source>Turn Off Preview</source>
            <translation>Vorschau aus</translation>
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
            <translation>Erweiterte Einstellungen</translation>
        </message>
        <message>
            <source>Resume Recovery</source>
            <translation>Wiederherstellung fortsetzen</translation>
        </message>
        <message>
            <source>Preview</source>
            <translation>Vorschau</translation>
        </message>
        <message>
            <source>File List</source>
            <translation>Dateiliste</translation>
        </message>
        <message>
            <source>Add File Type</source>
            <translation>Dateityp hinzufügen</translation>
        </message>
        <message>
            <source>Update</source>
            <translation>Update</translation>
        </message>
        <message>
            <source>Help</source>
            <translation>Hilfe</translation>
        </message>
        <message>
            <source>Languages</source>
            <translation>Sprachen</translation>
        </message>
        <message>
            <source>Close</source>
            <translation>Schließen</translation>
        </message>
        <message>
            <source>New Header Added Successfully.</source>
            <translation>Neuer Header erfolgreich hinzugefügt.</translation>
        </message>
        <message>
            <source>New header will be listed in the file format group under Advanced Settings.</source>
            <translation>Der neue Header wird in der Dateiformatgruppe unter Erweiterte Einstellungen aufgeführt.</translation>
        </message>
        <message>
            <source>Failed to add new header.</source>
            <translation>Der neue Header konnte nicht hinzugefügt werden.</translation>
        </message>
        <message>
            <source>New header can't be processed due to zero average size of file.</source>
            <translation>Der neue Header kann nicht verarbeitet werden, da die durchschnittliche Dateigröße null ist.</translation>
        </message>
        <message>
            <source>For adding a new header, put average file size between 1 KB and 2048 MB.</source>
            <translation>Geben Sie zum Hinzufügen eines neuen Headers eine durchschnittliche Dateigröße zwischen 1 KB und 2048 MB an.</translation>
        </message>
    </context>
    <context>
        <name>ThreadForSavingScanInfo</name>
        <message>
            <source>Invalid Handle</source>
            <translation>Ungültiges Handle</translation>
        </message>
        <message>
            <source>The chosen name is not a regular file.</source>
            <translation>Der gewählte Name ist keine normale Datei.</translation>
        </message>
        <message>
            <source>The file could not be written</source>
            <translation>Die Datei konnte nicht geschrieben werden</translation>
        </message>
        <message>
            <source>The file could not be closed</source>
            <translation>Die Datei konnte nicht geschlossen werden</translation>
        </message>
        <message>
            <source>Scan information is being saved or loaded. Please wait.</source>
            <translation>Scan-Informationen werden gespeichert oder geladen. Bitte warten.</translation>
        </message>
        <message>
            <source>The path is too long for a scan information file: %1</source>
            <translation>Der Pfad ist für eine Scan-Informationsdatei zu lang: %1</translation>
        </message>
        <message>
            <source>This scan cannot be saved.</source>
            <translation>Dieser Scan kann nicht gespeichert werden.</translation>
        </message>
        <message>
            <source>A found entry's name does not fit the file: %1</source>
            <translation>Der Name eines gefundenen Eintrags passt nicht in die Datei: %1</translation>
        </message>
        <message>
            <source>Error in Scan File</source>
            <translation>Fehler in der Scan-Datei</translation>
        </message>
        <message>
            <source>The scanned source was not found.</source>
            <translation>Die gescannte Quelle wurde nicht gefunden.</translation>
        </message>
        <message>
            <source>Untitled Disk</source>
            <translation>Unbenannter Datenträger</translation>
        </message>
        <message>
            <source>Entries Found</source>
            <translation>Einträge gefunden</translation>
        </message>
    </context>
    <context>
        <name>ScanInfoWindowLink</name>
        <message>
            <source>SaveScanInformation</source>
            <translation>Scan-Informationen speichern</translation>
        </message>
        <message>
            <source>The file already exists.</source>
            <translation>Die Datei existiert bereits.</translation>
        </message>
        <message>
            <source>Do you want to replace %1?</source>
            <translation>Möchten Sie %1 ersetzen?</translation>
        </message>
        <message>
            <source>Saved Scan</source>
            <translation>Gespeicherter Scan</translation>
        </message>
        <message>
            <source>Scan information is being saved or loaded. Please wait.</source>
            <translation>Scan-Informationen werden gespeichert oder geladen. Bitte warten.</translation>
        </message>
        <message>
            <source>The path is too long for a scan information file: %1</source>
            <translation>Der Pfad ist für eine Scan-Informationsdatei zu lang: %1</translation>
        </message>
        <message>
            <source>Scan information is saved successfully.</source>
            <translation>Scan-Informationen wurden erfolgreich gespeichert.</translation>
        </message>
        <message>
            <source>Scan information saving aborted.</source>
            <translation>Speichern der Scan-Informationen abgebrochen.</translation>
        </message>
        <message>
            <source>Scan information could not be saved.</source>
            <translation>Scan-Informationen konnten nicht gespeichert werden.</translation>
        </message>
    </context>
    <context>
        <name>QPreferencesMainWindow</name>
        <message>
            <source>English</source>
            <translation>Englisch</translation>
        </message>
        <message>
            <source>German</source>
            <translation>Deutsch</translation>
        </message>
        <message>
            <source>French</source>
            <translation>Französisch</translation>
        </message>
        <message>
            <source>Italian</source>
            <translation>Italienisch</translation>
        </message>
        <message>
            <source>Spanish</source>
            <translation>Spanisch</translation>
        </message>
        <message>
            <source>Japanese</source>
            <translation>Japanisch</translation>
        </message>
        <message>
            <source>Chinese</source>
            <translation>Chinesisch</translation>
        </message>
    </context>
    <context>
        <name>GetVol</name>
        <message>
            <source>FreeSpace</source>
            <translation>FreierBereich</translation>
        </message>
        <message>
            <source>Untitled</source>
            <translation>Unbenannt</translation>
        </message>
    </context>
    <context>
        <name>GlobalApp</name>
        <message>
            <source>The signature file "%1" is missing. Deep scans cannot recognise files by their contents until it is restored.</source>
            <translation>Die Signaturdatei „%1“ fehlt. Der Tiefenscan kann Dateien erst wieder an ihrem Inhalt erkennen, wenn sie wiederhergestellt ist.</translation>
        </message>
        <message>
            <source>The signature file "%1" could not be read. Deep scans cannot recognise files by their contents until it is restored.</source>
            <translation>Die Signaturdatei „%1“ konnte nicht gelesen werden. Der Tiefenscan kann Dateien erst wieder an ihrem Inhalt erkennen, wenn sie wiederhergestellt ist.</translation>
        </message>
        <message>
            <source>The signature file "%1" is empty. Deep scans cannot recognise files by their contents until it is restored.</source>
            <translation>Die Signaturdatei „%1“ ist leer. Der Tiefenscan kann Dateien erst wieder an ihrem Inhalt erkennen, wenn sie wiederhergestellt ist.</translation>
        </message>
        <message>
            <source>The signature file "%1" is damaged. Only its first %2 signatures are used.</source>
            <translation>Die Signaturdatei „%1“ ist beschädigt. Nur ihre ersten %2 Signaturen werden verwendet.</translation>
        </message>
    </context>
    <context>
        <name>QCreateImageThread</name>
        <message>
            <source>The image file could not be written to the end: %1. Check that the destination has enough free space.</source>
            <translation>Die Abbilddatei konnte nicht bis zum Ende geschrieben werden: %1. Prüfen Sie, ob das Ziel genug freien Speicher hat.</translation>
        </message>
        <message>
            <source>The image file could not be created: %1</source>
            <translation>Die Abbilddatei konnte nicht erstellt werden: %1</translation>
        </message>
        <message>
            <source>Reading Sector  </source>
            <translation>Lese Sektor  </translation>
        </message>
        <message>
            <source> of  </source>
            <translation> von  </translation>
        </message>
        <message>
            <source>Processed </source>
            <translation>Verarbeitet </translation>
        </message>
        <message>
            <source> MB of </source>
            <translation> MB von </translation>
        </message>
        <message>
            <source>MB</source>
            <translation>MB</translation>
        </message>
        <message>
            <source>This source cannot be imaged.</source>
            <translation>Von dieser Quelle kann kein Abbild erstellt werden.</translation>
        </message>
        <message>
            <source>The source could not be opened: %1</source>
            <translation>Die Quelle konnte nicht geöffnet werden: %1</translation>
        </message>
    </context>
    <context>
        <name>QSavingFilesThread</name>
        <message>
            <source>File</source>
            <translation>Datei</translation>
        </message>
        <message>
            <source>cannot be created: %1</source>
            <translation>kann nicht erstellt werden: %1</translation>
        </message>
        <message>
            <source>not saved: its data could not be read</source>
            <translation>nicht gespeichert: ihre Daten konnten nicht gelesen werden</translation>
        </message>
        <message>
            <source>write failed: %1</source>
            <translation>Schreiben fehlgeschlagen: %1</translation>
        </message>
        <message>
            <source>incomplete: saving was stopped</source>
            <translation>unvollständig: das Speichern wurde abgebrochen</translation>
        </message>
        <message>
            <source>incomplete: unreadable sectors were written as zeros</source>
            <translation>unvollständig: unlesbare Sektoren wurden als Nullen geschrieben</translation>
        </message>
        <message>
            <source>incomplete: the data ends before the file's size</source>
            <translation>unvollständig: die Daten enden vor der Dateigröße</translation>
        </message>
        <message>
            <source>the volume is not open</source>
            <translation>das Volume ist nicht geöffnet</translation>
        </message>
        <message>
            <source>the %1 volume is not open</source>
            <translation>das %1-Volume ist nicht geöffnet</translation>
        </message>
        <message>
            <source>the CD/DVD drive is not open</source>
            <translation>das CD/DVD-Laufwerk ist nicht geöffnet</translation>
        </message>
        <message>
            <source>the HFS volume is not open</source>
            <translation>das HFS-Volume ist nicht geöffnet</translation>
        </message>
        <message>
            <source>NTFS records of this volume cannot be read</source>
            <translation>NTFS-Einträge dieses Volumes können nicht gelesen werden</translation>
        </message>
        <message>
            <source>not saved: its first sector cannot be placed</source>
            <translation>nicht gespeichert: ihr erster Sektor lässt sich nicht zuordnen</translation>
        </message>
        <message>
            <source>not saved: its header could not be read</source>
            <translation>nicht gespeichert: ihr Kopf konnte nicht gelesen werden</translation>
        </message>
        <message>
            <source>incomplete: the clip's media could not be searched for</source>
            <translation>unvollständig: die Mediendaten des Clips konnten nicht gesucht werden</translation>
        </message>
        <message>
            <source>incomplete: the clip's media was not found again</source>
            <translation>unvollständig: die Mediendaten des Clips wurden nicht wiedergefunden</translation>
        </message>
        <message>
            <source>incomplete: a read of the clip failed</source>
            <translation>unvollständig: ein Lesevorgang des Clips schlug fehl</translation>
        </message>
        <message>
            <source>not saved: the file's first sector cannot be placed</source>
            <translation>nicht gespeichert: der erste Sektor der Datei lässt sich nicht zuordnen</translation>
        </message>
        <message>
            <source>not saved: the embedded picture claims %1 bytes</source>
            <translation>nicht gespeichert: das eingebettete Bild gibt %1 Bytes an</translation>
        </message>
        <message>
            <source>Saving Files...</source>
            <translation>Dateien werden gespeichert...</translation>
        </message>
        <message>
            <source>the destination cannot be opened: %1</source>
            <translation>das Ziel kann nicht geöffnet werden: %1</translation>
        </message>
        <message>
            <source>#Root</source>
            <translation>#Root</translation>
        </message>
        <message>
            <source>the archive cannot be created: %1</source>
            <translation>das Archiv kann nicht erstellt werden: %1</translation>
        </message>
        <message>
            <source>the archive could not be finished and was removed: %1</source>
            <translation>das Archiv konnte nicht abgeschlossen werden und wurde entfernt: %1</translation>
        </message>
        <message>
            <source>not saved: the archive %1 could not be finished</source>
            <translation>nicht gespeichert: das Archiv %1 konnte nicht abgeschlossen werden</translation>
        </message>
        <message>
            <source>the folder cannot be created: %1</source>
            <translation>der Ordner kann nicht erstellt werden: %1</translation>
        </message>
        <message>
            <source>Folder</source>
            <translation>Ordner</translation>
        </message>
        <message>
            <source>not saved: the folders nest too deep</source>
            <translation>nicht gespeichert: die Ordner sind zu tief verschachtelt</translation>
        </message>
        <message>
            <source>no saver for this file system</source>
            <translation>kein Speicherverfahren für dieses Dateisystem</translation>
        </message>
    </context>
    <context>
        <name>ThreadForSearchVolume</name>
        <message>
            <source>Reading Sector</source>
            <translation>Lese Sektor</translation>
        </message>
        <message>
            <source> of </source>
            <translation> von </translation>
        </message>
        <message>
            <source>Std Vol </source>
            <translation>Std-Vol </translation>
        </message>
        <message>
            <source>Verifying volumes</source>
            <translation>Volumes werden geprüft</translation>
        </message>
        <message>
            <source>Adv Vol </source>
            <translation>Erw-Vol </translation>
        </message>
    </context>
    <context>
        <name>SelectRegionWidget</name>
        <message>
            <source>The ending sector is the last sector copied into the image; it is included.</source>
            <translation>Der Endsektor ist der letzte Sektor, der in das Abbild kopiert wird; er ist eingeschlossen.</translation>
        </message>
    </context>
    <context>
        <name>CreatingImageWindow</name>
        <message>
            <source>the image holds %1 sectors where %2 were to be copied.</source>
            <translation>das Abbild enthält %1 Sektoren, kopiert werden sollten %2.</translation>
        </message>
    </context>
    <context>
        <name>RecoveryFromImage</name>
        <message>
            <source>"%1" is not a disk image made by this program: its name does not end in ".img". Raw copies and CD/DVD images (.iso) cannot be added here.</source>
            <translation>„%1“ ist kein Abbild dieses Programms: Sein Name endet nicht auf „.img“. Rohkopien und CD/DVD-Abbilder (.iso) können hier nicht hinzugefügt werden.</translation>
        </message>
        <message>
            <source>"%1" is not a regular file.</source>
            <translation>„%1“ ist keine normale Datei.</translation>
        </message>
        <message>
            <source>"%1" is too short to be a disk image made by this program.</source>
            <translation>„%1“ ist zu kurz für ein Abbild dieses Programms.</translation>
        </message>
        <message>
            <source>"%1" cannot be read: %2</source>
            <translation>„%1“ kann nicht gelesen werden: %2</translation>
        </message>
        <message>
            <source>"%1" does not end with the trailer of this program's disk images: it is a raw copy or an image made by another program.</source>
            <translation>„%1“ endet nicht mit dem Abschlussblock der Abbilder dieses Programms: Es ist eine Rohkopie oder ein Abbild eines anderen Programms.</translation>
        </message>
        <message>
            <source>"%1" is an image of a CD or DVD; this page scans images of disks and volumes.</source>
            <translation>„%1“ ist ein Abbild einer CD oder DVD; diese Seite durchsucht Abbilder von Datenträgern und Volumes.</translation>
        </message>
        <message>
            <source>"%1" records a kind of source that this page cannot scan.</source>
            <translation>„%1“ beschreibt eine Art von Quelle, die diese Seite nicht durchsuchen kann.</translation>
        </message>
        <message>
            <source>The file cannot be added.</source>
            <translation>Die Datei kann nicht hinzugefügt werden.</translation>
        </message>
        <message>
            <source>"%1" is not a disk image made by this program: its name does not end in ".img". Raw copies of disks cannot be added here.</source>
            <translation>„%1“ ist kein von diesem Programm erstelltes Datenträgerabbild: Sein Name endet nicht auf „.img“. Rohkopien von Datenträgern können hier nicht hinzugefügt werden.</translation>
        </message>
        <message>
            <source>The disc cannot be read.</source>
            <translation>Der Datenträger kann nicht gelesen werden.</translation>
        </message>
        <message>
            <source>"%1" cannot be read as a CD or DVD.</source>
            <translation>„%1“ kann nicht als CD oder DVD gelesen werden.</translation>
        </message>
    </context>
    <context>
        <name>ImageTrailer</name>
        <message>
            <source>Physical Disk Image </source>
            <translation>Abbild eines physischen Datenträgers </translation>
        </message>
        <message>
            <source>Local Disk Image </source>
            <translation>Abbild eines lokalen Datenträgers </translation>
        </message>
        <message>
            <source>CD Image </source>
            <translation>CD-Abbild </translation>
        </message>
        <message>
            <source>Removable Disk Image </source>
            <translation>Abbild eines Wechseldatenträgers </translation>
        </message>
        <message>
            <source>Undefined Image Format</source>
            <translation>Unbekanntes Abbildformat</translation>
        </message>
        <message>
            <source>Image is not created by Quorvex Data Recovery</source>
            <translation>Das Abbild wurde nicht mit Quorvex Data Recovery erstellt</translation>
        </message>
    </context>
    <context>
        <name>RAIDBuildDialog</name>
        <message>
            <source>Select at least 2 Hard Drives to Build RAID 0.</source>
            <translation>Wählen Sie mindestens 2 Festplatten aus, um RAID 0 zu erstellen.</translation>
        </message>
        <message>
            <source>Select at least 4 Hard Drives to Build RAID 6.

Replace failed drive with 'Missing or Corrupt/Bad RAID Disk' entry to complete order.</source>
            <translation>Wählen Sie mindestens 4 Festplatten aus, um RAID 6 zu erstellen.

Ersetzen Sie eine ausgefallene Festplatte durch den Eintrag „Fehlender oder defekter RAID-Datenträger“, um die Reihenfolge zu vervollständigen.</translation>
        </message>
    </context>
    <context>
        <name>Help</name>
        <message>
            <source>No program on this system opens it. The file is here:
%1</source>
            <translation>Kein Programm auf diesem System kann es öffnen. Die Datei liegt hier:
%1</translation>
        </message>
        <message>
            <source>No program on this system opens it. The page is at:
%1</source>
            <translation>Kein Programm auf diesem System kann es öffnen. Die Seite ist hier:
%1</translation>
        </message>
        <message>
            <source>The document could not be opened.</source>
            <translation>Das Dokument konnte nicht geöffnet werden.</translation>
        </message>
    </context>
    <context>
        <name>UnreadableAreasLink</name>
        <message>
            <source>Show the areas of the source that could not be read</source>
            <translation>Die Bereiche der Quelle anzeigen, die nicht gelesen werden konnten</translation>
        </message>
    </context>
    <context>
        <name>UnreadableRanges</name>
        <message>
            <source>The source could not be opened</source>
            <translation>Die Quelle konnte nicht geöffnet werden</translation>
        </message>
        <message>
            <source>Beyond the end of the device</source>
            <translation>Hinter dem Ende des Geräts</translation>
        </message>
        <message>
            <source>Beyond the end of the image file</source>
            <translation>Hinter dem Ende der Abbilddatei</translation>
        </message>
        <message>
            <source>Read error</source>
            <translation>Lesefehler</translation>
        </message>
    </context>
    <context>
        <name>UnreadableRangesDialog</name>
        <message>
            <source>Unreadable Areas</source>
            <translation>Nicht lesbare Bereiche</translation>
        </message>
        <message>
            <source>First Sector</source>
            <translation>Erster Sektor</translation>
        </message>
        <message>
            <source>Sectors</source>
            <translation>Sektoren</translation>
        </message>
        <message>
            <source>Size</source>
            <translation>Größe</translation>
        </message>
        <message>
            <source>Reason</source>
            <translation>Ursache</translation>
        </message>
        <message>
            <source>The first %1 are listed.</source>
            <translation>Die ersten %1 sind aufgeführt.</translation>
        </message>
        <message>
            <source>Files and folders stored there are marked as partly unreadable.</source>
            <translation>Dateien und Ordner, die dort gespeichert sind, werden als teilweise nicht lesbar markiert.</translation>
        </message>
    </context>
    <context>
        <name>LostVolumeFile</name>
        <message>
            <source>not a lost-volume file</source>
            <translation>keine Datei verlorener Volumes</translation>
        </message>
        <message>
            <source>a stored node is not a found volume</source>
            <translation>ein gespeicherter Eintrag ist kein gefundenes Volume</translation>
        </message>
        <message>
            <source>a stored FAT volume has an impossible geometry</source>
            <translation>ein gespeichertes FAT-Volume hat eine unmögliche Geometrie</translation>
        </message>
        <message>
            <source>the disk image %1 is not a regular file</source>
            <translation>das Datenträgerabbild %1 ist keine normale Datei</translation>
        </message>
        <message>
            <source>the file is larger than any lost-volume file</source>
            <translation>die Datei ist größer als jede Datei verlorener Volumes</translation>
        </message>
    </context>
    <context>
        <name>RegularFile</name>
        <message>
            <source>no file</source>
            <translation>keine Datei</translation>
        </message>
        <message>
            <source>not a regular file</source>
            <translation>keine normale Datei</translation>
        </message>
        <message>
            <source>the file is too large</source>
            <translation>die Datei ist zu groß</translation>
        </message>
        <message>
            <source>the file is too short</source>
            <translation>die Datei ist zu kurz</translation>
        </message>
        <message>
            <source>short read</source>
            <translation>die Datei endete beim Lesen vorzeitig</translation>
        </message>
        <message>
            <source>not enough memory to read the file</source>
            <translation>nicht genug Speicher, um die Datei zu lesen</translation>
        </message>
    </context>
</TS>
