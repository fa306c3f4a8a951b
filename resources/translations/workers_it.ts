<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="it_IT">
    <context>
        <name>CDosPartition</name>
        <message>
            <source>Raw Data</source>
            <translation>Dati grezzi</translation>
        </message>
        <message>
            <source>Entries Found</source>
            <translation>voci trovate</translation>
        </message>
        <message>
            <source>Comparing FAT copies</source>
            <translation>Confronto delle copie della FAT</translation>
        </message>
        <message>
            <source>Verifying FAT </source>
            <translation>Verifica della FAT </translation>
        </message>
        <message>
            <source>Loading FAT</source>
            <translation>Caricamento della FAT</translation>
        </message>
        <message>
            <source>Searching critical information...</source>
            <translation>Ricerca delle informazioni critiche...</translation>
        </message>
        <message>
            <source>Updating Large File</source>
            <translation>Aggiornamento di un file di grandi dimensioni</translation>
        </message>
        <message>
            <source>for cluster</source>
            <translation>per il cluster</translation>
        </message>
        <message>
            <source>Lost Folders</source>
            <translation>Cartelle perse</translation>
        </message>
        <message>
            <source>Folder</source>
            <translation>Cartella</translation>
        </message>
        <message>
            <source>NTFS Folders</source>
            <translation>Cartelle NTFS</translation>
        </message>
        <message>
            <source>Untitled Disk</source>
            <translation>Disco senza nome</translation>
        </message>
        <message>
            <source>Reading Cluster  </source>
            <translation>Lettura cluster  </translation>
        </message>
        <message>
            <source> of  </source>
            <translation> di  </translation>
        </message>
        <message>
            <source>Reading sector </source>
            <translation>Lettura settore </translation>
        </message>
        <message>
            <source> of </source>
            <translation> di </translation>
        </message>
        <message>
            <source>Reading Cluster </source>
            <translation>Lettura cluster </translation>
        </message>
        <message>
            <source> for Broken Entries </source>
            <translation> per le voci danneggiate </translation>
        </message>
    </context>
    <context>
        <name>CexFAT</name>
        <message>
            <source>Raw Data</source>
            <translation>Dati grezzi</translation>
        </message>
        <message>
            <source>Entries Found</source>
            <translation>voci trovate</translation>
        </message>
        <message>
            <source>Reading Cluster </source>
            <translation>Lettura cluster </translation>
        </message>
        <message>
            <source> of </source>
            <translation> di </translation>
        </message>
        <message>
            <source>Lost Folders</source>
            <translation>Cartelle perse</translation>
        </message>
        <message>
            <source>Folder</source>
            <translation>Cartella</translation>
        </message>
        <message>
            <source>FAT Folders</source>
            <translation>Cartelle FAT</translation>
        </message>
        <message>
            <source>NTFS Folders</source>
            <translation>Cartelle NTFS</translation>
        </message>
        <message>
            <source>The work folder lies on the scanned volume</source>
            <translation>La cartella di lavoro si trova sul volume scansionato</translation>
        </message>
        <message>
            <source>Verify FAT</source>
            <translation>Verifica della FAT</translation>
        </message>
        <message>
            <source>Loading FAT</source>
            <translation>Caricamento della FAT</translation>
        </message>
        <message>
            <source>Searching Critical Information</source>
            <translation>Ricerca delle informazioni critiche</translation>
        </message>
        <message>
            <source>Untitled Disk</source>
            <translation>Disco senza nome</translation>
        </message>
    </context>
    <context>
        <name>LinuxFileSys</name>
        <message>
            <source>Raw Data</source>
            <translation>Dati grezzi</translation>
        </message>
        <message>
            <source>Entries Found</source>
            <translation>voci trovate</translation>
        </message>
        <message>
            <source>Reading Block </source>
            <translation>Lettura blocco </translation>
        </message>
        <message>
            <source>of</source>
            <translation>di</translation>
        </message>
        <message>
            <source>Folder</source>
            <translation>Cartella</translation>
        </message>
        <message>
            <source>Lost Folders</source>
            <translation>Cartelle perse</translation>
        </message>
        <message>
            <source>FAT Folders</source>
            <translation>Cartelle FAT</translation>
        </message>
        <message>
            <source>NTFS Folders</source>
            <translation>Cartelle NTFS</translation>
        </message>
        <message>
            <source>Untitled Disk</source>
            <translation>Disco senza nome</translation>
        </message>
        <message>
            <source>Searching critical information...</source>
            <translation>Ricerca delle informazioni critiche...</translation>
        </message>
        <message>
            <source>Reading sector</source>
            <translation>Lettura del settore</translation>
        </message>
    </context>
    <context>
        <name>MacFileSys</name>
        <message>
            <source>Gathering files and folders information...</source>
            <translation>Raccolta delle informazioni su file e cartelle...</translation>
        </message>
        <message>
            <source>Lost Folders</source>
            <translation>Cartelle perse</translation>
        </message>
        <message>
            <source>Creating Directory Tree...</source>
            <translation>Creazione dell'albero delle cartelle...</translation>
        </message>
        <message>
            <source>Reading Sector </source>
            <translation>Lettura settore </translation>
        </message>
        <message>
            <source> of </source>
            <translation> di </translation>
        </message>
        <message>
            <source>Getting catalog file node size...</source>
            <translation>Lettura della dimensione dei nodi del file catalogo...</translation>
        </message>
        <message>
            <source>Raw Data</source>
            <translation>Dati grezzi</translation>
        </message>
        <message>
            <source>Updating &amp; filtering directory entries</source>
            <translation>Aggiornamento e filtro delle voci di cartella</translation>
        </message>
        <message>
            <source>Updating directory entries</source>
            <translation>Aggiornamento delle voci di cartella</translation>
        </message>
        <message>
            <source>Please wait...</source>
            <translation>Attendere prego...</translation>
        </message>
        <message>
            <source>Updating file entries information...</source>
            <translation>Aggiornamento delle informazioni delle voci di file...</translation>
        </message>
        <message>
            <source>Updating file entries size...</source>
            <translation>Aggiornamento della dimensione delle voci di file...</translation>
        </message>
        <message>
            <source>Updating &amp; creating file entries information...</source>
            <translation>Aggiornamento e creazione delle informazioni delle voci di file...</translation>
        </message>
        <message>
            <source>Updating directory information...</source>
            <translation>Aggiornamento delle informazioni delle cartelle...</translation>
        </message>
        <message>
            <source>Untitled Disk</source>
            <translation>Disco senza nome</translation>
        </message>
        <message>
            <source>Searching Unused Blocks...</source>
            <translation>Ricerca nei blocchi non utilizzati...</translation>
        </message>
    </context>
    <context>
        <name>NTFileSys</name>
        <message>
            <source>Raw Data</source>
            <translation>Dati grezzi</translation>
        </message>
        <message>
            <source>Entries Found</source>
            <translation>voci trovate</translation>
        </message>
        <message>
            <source>Searching Critical Information</source>
            <translation>Ricerca delle informazioni critiche</translation>
        </message>
        <message>
            <source>Reading Sector</source>
            <translation>Lettura settore</translation>
        </message>
        <message>
            <source> of </source>
            <translation> di </translation>
        </message>
        <message>
            <source>Searching critical information</source>
            <translation>Ricerca delle informazioni critiche</translation>
        </message>
        <message>
            <source>Searching MetaData</source>
            <translation>Ricerca dei metadati</translation>
        </message>
        <message>
            <source>Reading Sector </source>
            <translation>Lettura settore </translation>
        </message>
        <message>
            <source>Reading Cluster </source>
            <translation>Lettura cluster </translation>
        </message>
        <message>
            <source>Lost Folders</source>
            <translation>Cartelle perse</translation>
        </message>
        <message>
            <source>Folder</source>
            <translation>Cartella</translation>
        </message>
        <message>
            <source>FAT Folders</source>
            <translation>Cartelle FAT</translation>
        </message>
        <message>
            <source>Phase %1 of %2</source>
            <translation>Fase %1 di %2</translation>
        </message>
        <message>
            <source>Searching deleted entries</source>
            <translation>Ricerca delle voci eliminate</translation>
        </message>
        <message>
            <source>Untitled Disk</source>
            <translation>Disco senza nome</translation>
        </message>
    </context>
    <context>
        <name>ScanEngine</name>
        <message>
            <source>Entries Found</source>
            <translation>voci trovate</translation>
        </message>
        <message>
            <source>Phase %1 of %2</source>
            <translation>Fase %1 di %2</translation>
        </message>
        <message>
            <source>Searching Critical Information</source>
            <translation>Ricerca delle informazioni critiche</translation>
        </message>
    </context>
    <context>
        <name>CDFilesys</name>
        <message>
            <source>Reading sector</source>
            <translation>Lettura settore</translation>
        </message>
        <message>
            <source> of </source>
            <translation> di </translation>
        </message>
        <message>
            <source>Too many bad sectors found! Process may take time...</source>
            <translation>Trovati troppi settori danneggiati! Il processo potrebbe richiedere tempo...</translation>
        </message>
        <message>
            <source>Searching broken directories...</source>
            <translation>Ricerca delle cartelle danneggiate...</translation>
        </message>
        <message>
            <source>JOLIET Lost Folder</source>
            <translation>Cartella persa JOLIET</translation>
        </message>
        <message>
            <source>ISO 9660 Lost Folder</source>
            <translation>Cartella persa ISO 9660</translation>
        </message>
        <message>
            <source>Searching directories...</source>
            <translation>Ricerca delle cartelle...</translation>
        </message>
        <message>
            <source>No private folder for a copy of the disc</source>
            <translation>Nessuna cartella privata per una copia del disco</translation>
        </message>
        <message>
            <source>Not enough free space for a copy of the disc in </source>
            <translation>Spazio libero insufficiente per una copia del disco in </translation>
        </message>
        <message>
            <source>The copy of the disc could not be created in </source>
            <translation>Impossibile creare la copia del disco in </translation>
        </message>
        <message>
            <source>Processing image file...</source>
            <translation>Elaborazione del file immagine...</translation>
        </message>
        <message>
            <source>The copy of the disc could not be written</source>
            <translation>Impossibile scrivere la copia del disco</translation>
        </message>
        <message>
            <source>The copy of the disc was stopped</source>
            <translation>La copia del disco è stata interrotta</translation>
        </message>
        <message>
            <source> unreadable sectors of the disc were copied as zeros</source>
            <translation> settori illeggibili del disco sono stati copiati come zeri</translation>
        </message>
        <message>
            <source>Reading Audio Tracks...</source>
            <translation>Lettura delle tracce audio...</translation>
        </message>
        <message>
            <source>Track </source>
            <translation>Traccia </translation>
        </message>
        <message>
            <source>Disk Read Error on sector no </source>
            <translation>Errore di lettura del disco al settore n. </translation>
        </message>
        <message>
            <source> Entries Found</source>
            <translation> voci trovate</translation>
        </message>
        <message>
            <source>Searching critical information...</source>
            <translation>Ricerca delle informazioni critiche...</translation>
        </message>
        <message>
            <source>ISO Volume</source>
            <translation>Volume ISO</translation>
        </message>
        <message>
            <source>RockRidge Volume</source>
            <translation>Volume RockRidge</translation>
        </message>
        <message>
            <source>JOLIET Volume</source>
            <translation>Volume JOLIET</translation>
        </message>
        <message>
            <source>Bootable Disc</source>
            <translation>Disco avviabile</translation>
        </message>
        <message>
            <source>Path table </source>
            <translation>Tabella dei percorsi </translation>
        </message>
        <message>
            <source>Root directory </source>
            <translation>Cartella principale </translation>
        </message>
        <message>
            <source>Directory </source>
            <translation>Cartella </translation>
        </message>
    </context>
    <context>
        <name>UDFileSys</name>
        <message>
            <source>UDF Volume</source>
            <translation>Volume UDF</translation>
        </message>
        <message>
            <source> Entries Found</source>
            <translation> voci trovate</translation>
        </message>
    </context>
    <context>
        <name>Duration</name>
        <message numerus="yes">
            <source>%n hour(s)</source>
            <translation>
                <numerusform>%n ora</numerusform>
                <numerusform>%n ore</numerusform>
            </translation>
        </message>
        <message numerus="yes">
            <source>%n minute(s)</source>
            <translation>
                <numerusform>%n minuto</numerusform>
                <numerusform>%n minuti</numerusform>
            </translation>
        </message>
        <message numerus="yes">
            <source>%n second(s)</source>
            <translation>
                <numerusform>%n secondo</numerusform>
                <numerusform>%n secondi</numerusform>
            </translation>
        </message>
    </context>
    <context>
        <name>HFSFileSys</name>
        <message>
            <source>Disk Read Error on sector no </source>
            <translation>Errore di lettura del disco al settore n. </translation>
        </message>
        <message>
            <source>Leaf node </source>
            <translation>Nodo foglia </translation>
        </message>
        <message>
            <source>Lost HFS Disc</source>
            <translation>Disco HFS perso</translation>
        </message>
        <message>
            <source>HFS Volume</source>
            <translation>Volume HFS</translation>
        </message>
        <message>
            <source>Reading nodes...</source>
            <translation>Lettura dei nodi...</translation>
        </message>
        <message>
            <source>Please wait for current process to complete</source>
            <translation>Attendere il completamento del processo in corso</translation>
        </message>
        <message>
            <source>Searching broken directories...</source>
            <translation>Ricerca delle cartelle danneggiate...</translation>
        </message>
    </context>
</TS>
