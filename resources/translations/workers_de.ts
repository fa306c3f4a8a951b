<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
    <context>
        <name>CDosPartition</name>
        <message>
            <source>Raw Data</source>
            <translation>Rohdaten</translation>
        </message>
        <message>
            <source>Entries Found</source>
            <translation>Einträge gefunden</translation>
        </message>
        <message>
            <source>Comparing FAT copies</source>
            <translation>FAT-Kopien werden verglichen</translation>
        </message>
        <message>
            <source>Verifying FAT </source>
            <translation>Prüfe FAT </translation>
        </message>
        <message>
            <source>Loading FAT</source>
            <translation>FAT wird geladen</translation>
        </message>
        <message>
            <source>Searching critical information...</source>
            <translation>Kritische Informationen werden gesucht...</translation>
        </message>
        <message>
            <source>Updating Large File</source>
            <translation>Große Datei wird aktualisiert</translation>
        </message>
        <message>
            <source>for cluster</source>
            <translation>für Cluster</translation>
        </message>
        <message>
            <source>Lost Folders</source>
            <translation>Verlorene Ordner</translation>
        </message>
        <message>
            <source>Folder</source>
            <translation>Ordner</translation>
        </message>
        <message>
            <source>NTFS Folders</source>
            <translation>NTFS-Ordner</translation>
        </message>
        <message>
            <source>Untitled Disk</source>
            <translation>Unbenannter Datenträger</translation>
        </message>
        <message>
            <source>Reading Cluster  </source>
            <translation>Lese Cluster  </translation>
        </message>
        <message>
            <source> of  </source>
            <translation> von  </translation>
        </message>
        <message>
            <source>Reading sector </source>
            <translation>Lese Sektor </translation>
        </message>
        <message>
            <source> of </source>
            <translation> von </translation>
        </message>
        <message>
            <source>Reading Cluster </source>
            <translation>Lese Cluster </translation>
        </message>
        <message>
            <source> for Broken Entries </source>
            <translation> für beschädigte Einträge </translation>
        </message>
    </context>
    <context>
        <name>CexFAT</name>
        <message>
            <source>Raw Data</source>
            <translation>Rohdaten</translation>
        </message>
        <message>
            <source>Entries Found</source>
            <translation>Einträge gefunden</translation>
        </message>
        <message>
            <source>Reading Cluster </source>
            <translation>Lese Cluster </translation>
        </message>
        <message>
            <source> of </source>
            <translation> von </translation>
        </message>
        <message>
            <source>Lost Folders</source>
            <translation>Verlorene Ordner</translation>
        </message>
        <message>
            <source>Folder</source>
            <translation>Ordner</translation>
        </message>
        <message>
            <source>FAT Folders</source>
            <translation>FAT-Ordner</translation>
        </message>
        <message>
            <source>NTFS Folders</source>
            <translation>NTFS-Ordner</translation>
        </message>
        <message>
            <source>The work folder lies on the scanned volume</source>
            <translation>Der Arbeitsordner liegt auf dem gescannten Volume</translation>
        </message>
        <message>
            <source>Verify FAT</source>
            <translation>FAT wird geprüft</translation>
        </message>
        <message>
            <source>Loading FAT</source>
            <translation>FAT wird geladen</translation>
        </message>
        <message>
            <source>Searching Critical Information</source>
            <translation>Kritische Informationen werden gesucht</translation>
        </message>
        <message>
            <source>Untitled Disk</source>
            <translation>Unbenannter Datenträger</translation>
        </message>
    </context>
    <context>
        <name>LinuxFileSys</name>
        <message>
            <source>Raw Data</source>
            <translation>Rohdaten</translation>
        </message>
        <message>
            <source>Entries Found</source>
            <translation>Einträge gefunden</translation>
        </message>
        <message>
            <source>Reading Block </source>
            <translation>Lese Block </translation>
        </message>
        <message>
            <source>of</source>
            <translation>von</translation>
        </message>
        <message>
            <source>Folder</source>
            <translation>Ordner</translation>
        </message>
        <message>
            <source>Lost Folders</source>
            <translation>Verlorene Ordner</translation>
        </message>
        <message>
            <source>FAT Folders</source>
            <translation>FAT-Ordner</translation>
        </message>
        <message>
            <source>NTFS Folders</source>
            <translation>NTFS-Ordner</translation>
        </message>
        <message>
            <source>Untitled Disk</source>
            <translation>Unbenannter Datenträger</translation>
        </message>
        <message>
            <source>Searching critical information...</source>
            <translation>Kritische Informationen werden gesucht...</translation>
        </message>
        <message>
            <source>Reading sector</source>
            <translation>Lese Sektor</translation>
        </message>
    </context>
    <context>
        <name>MacFileSys</name>
        <message>
            <source>Gathering files and folders information...</source>
            <translation>Datei- und Ordnerinformationen werden gesammelt...</translation>
        </message>
        <message>
            <source>Lost Folders</source>
            <translation>Verlorene Ordner</translation>
        </message>
        <message>
            <source>Creating Directory Tree...</source>
            <translation>Verzeichnisbaum wird erstellt...</translation>
        </message>
        <message>
            <source>Reading Sector </source>
            <translation>Lese Sektor </translation>
        </message>
        <message>
            <source> of </source>
            <translation> von </translation>
        </message>
        <message>
            <source>Getting catalog file node size...</source>
            <translation>Knotengröße der Katalogdatei wird ermittelt...</translation>
        </message>
        <message>
            <source>Raw Data</source>
            <translation>Rohdaten</translation>
        </message>
        <message>
            <source>Updating &amp; filtering directory entries</source>
            <translation>Verzeichniseinträge werden aktualisiert und gefiltert</translation>
        </message>
        <message>
            <source>Updating directory entries</source>
            <translation>Verzeichniseinträge werden aktualisiert</translation>
        </message>
        <message>
            <source>Please wait...</source>
            <translation>Bitte warten...</translation>
        </message>
        <message>
            <source>Updating file entries information...</source>
            <translation>Informationen der Dateieinträge werden aktualisiert...</translation>
        </message>
        <message>
            <source>Updating file entries size...</source>
            <translation>Größen der Dateieinträge werden aktualisiert...</translation>
        </message>
        <message>
            <source>Updating &amp; creating file entries information...</source>
            <translation>Informationen der Dateieinträge werden aktualisiert und erstellt...</translation>
        </message>
        <message>
            <source>Updating directory information...</source>
            <translation>Verzeichnisinformationen werden aktualisiert...</translation>
        </message>
        <message>
            <source>Untitled Disk</source>
            <translation>Unbenannter Datenträger</translation>
        </message>
        <message>
            <source>Searching Unused Blocks...</source>
            <translation>Nicht belegte Blöcke werden durchsucht...</translation>
        </message>
    </context>
    <context>
        <name>NTFileSys</name>
        <message>
            <source>Raw Data</source>
            <translation>Rohdaten</translation>
        </message>
        <message>
            <source>Entries Found</source>
            <translation>Einträge gefunden</translation>
        </message>
        <message>
            <source>Searching Critical Information</source>
            <translation>Kritische Informationen werden gesucht</translation>
        </message>
        <message>
            <source>Reading Sector</source>
            <translation>Lese Sektor</translation>
        </message>
        <message>
            <source> of </source>
            <translation> von </translation>
        </message>
        <message>
            <source>Searching critical information</source>
            <translation>Kritische Informationen werden gesucht</translation>
        </message>
        <message>
            <source>Searching MetaData</source>
            <translation>Metadaten werden gesucht</translation>
        </message>
        <message>
            <source>Reading Sector </source>
            <translation>Lese Sektor </translation>
        </message>
        <message>
            <source>Reading Cluster </source>
            <translation>Lese Cluster </translation>
        </message>
        <message>
            <source>Lost Folders</source>
            <translation>Verlorene Ordner</translation>
        </message>
        <message>
            <source>Folder</source>
            <translation>Ordner</translation>
        </message>
        <message>
            <source>FAT Folders</source>
            <translation>FAT-Ordner</translation>
        </message>
        <message>
            <source>Phase %1 of %2</source>
            <translation>Phase %1 von %2</translation>
        </message>
        <message>
            <source>Searching deleted entries</source>
            <translation>Gelöschte Einträge werden gesucht</translation>
        </message>
        <message>
            <source>Untitled Disk</source>
            <translation>Unbenannter Datenträger</translation>
        </message>
    </context>
    <context>
        <name>ScanEngine</name>
        <message>
            <source>Entries Found</source>
            <translation>Einträge gefunden</translation>
        </message>
        <message>
            <source>Phase %1 of %2</source>
            <translation>Phase %1 von %2</translation>
        </message>
        <message>
            <source>Searching Critical Information</source>
            <translation>Kritische Informationen werden gesucht</translation>
        </message>
    </context>
    <context>
        <name>CDFilesys</name>
        <message>
            <source>Reading sector</source>
            <translation>Lese Sektor</translation>
        </message>
        <message>
            <source> of </source>
            <translation> von </translation>
        </message>
        <message>
            <source>Too many bad sectors found! Process may take time...</source>
            <translation>Zu viele fehlerhafte Sektoren gefunden! Der Vorgang kann länger dauern...</translation>
        </message>
        <message>
            <source>Searching broken directories...</source>
            <translation>Beschädigte Verzeichnisse werden gesucht...</translation>
        </message>
        <message>
            <source>JOLIET Lost Folder</source>
            <translation>JOLIET – verlorener Ordner</translation>
        </message>
        <message>
            <source>ISO 9660 Lost Folder</source>
            <translation>ISO 9660 – verlorener Ordner</translation>
        </message>
        <message>
            <source>Searching directories...</source>
            <translation>Verzeichnisse werden gesucht...</translation>
        </message>
        <message>
            <source>No private folder for a copy of the disc</source>
            <translation>Kein privater Ordner für eine Kopie der Disc</translation>
        </message>
        <message>
            <source>Not enough free space for a copy of the disc in </source>
            <translation>Nicht genug freier Speicher für eine Kopie der Disc in </translation>
        </message>
        <message>
            <source>The copy of the disc could not be created in </source>
            <translation>Die Kopie der Disc konnte nicht erstellt werden in </translation>
        </message>
        <message>
            <source>Processing image file...</source>
            <translation>Abbilddatei wird verarbeitet...</translation>
        </message>
        <message>
            <source>The copy of the disc could not be written</source>
            <translation>Die Kopie der Disc konnte nicht geschrieben werden</translation>
        </message>
        <message>
            <source>The copy of the disc was stopped</source>
            <translation>Die Kopie der Disc wurde angehalten</translation>
        </message>
        <message>
            <source> unreadable sectors of the disc were copied as zeros</source>
            <translation> unlesbare Sektoren der Disc wurden als Nullen kopiert</translation>
        </message>
        <message>
            <source>Reading Audio Tracks...</source>
            <translation>Audiospuren werden gelesen...</translation>
        </message>
        <message>
            <source>Track </source>
            <translation>Titel </translation>
        </message>
        <message>
            <source>Disk Read Error on sector no </source>
            <translation>Lesefehler auf Sektor Nr. </translation>
        </message>
        <message>
            <source> Entries Found</source>
            <translation> Einträge gefunden</translation>
        </message>
        <message>
            <source>Searching critical information...</source>
            <translation>Kritische Informationen werden gesucht...</translation>
        </message>
        <message>
            <source>ISO Volume</source>
            <translation>ISO-Volume</translation>
        </message>
        <message>
            <source>RockRidge Volume</source>
            <translation>RockRidge-Volume</translation>
        </message>
        <message>
            <source>JOLIET Volume</source>
            <translation>JOLIET-Volume</translation>
        </message>
        <message>
            <source>Bootable Disc</source>
            <translation>Startfähige Disc</translation>
        </message>
        <message>
            <source>Path table </source>
            <translation>Pfadtabelle </translation>
        </message>
        <message>
            <source>Root directory </source>
            <translation>Stammverzeichnis </translation>
        </message>
        <message>
            <source>Directory </source>
            <translation>Verzeichnis </translation>
        </message>
    </context>
    <context>
        <name>UDFileSys</name>
        <message>
            <source>UDF Volume</source>
            <translation>UDF-Volume</translation>
        </message>
        <message>
            <source> Entries Found</source>
            <translation> Einträge gefunden</translation>
        </message>
    </context>
    <context>
        <name>Duration</name>
        <message numerus="yes">
            <source>%n hour(s)</source>
            <translation>
                <numerusform>%n Stunde</numerusform>
                <numerusform>%n Stunden</numerusform>
            </translation>
        </message>
        <message numerus="yes">
            <source>%n minute(s)</source>
            <translation>
                <numerusform>%n Minute</numerusform>
                <numerusform>%n Minuten</numerusform>
            </translation>
        </message>
        <message numerus="yes">
            <source>%n second(s)</source>
            <translation>
                <numerusform>%n Sekunde</numerusform>
                <numerusform>%n Sekunden</numerusform>
            </translation>
        </message>
    </context>
    <context>
        <name>HFSFileSys</name>
        <message>
            <source>Disk Read Error on sector no </source>
            <translation>Lesefehler auf Sektor Nr. </translation>
        </message>
        <message>
            <source>Leaf node </source>
            <translation>Blattknoten </translation>
        </message>
        <message>
            <source>Lost HFS Disc</source>
            <translation>Verlorene HFS-Disc</translation>
        </message>
        <message>
            <source>HFS Volume</source>
            <translation>HFS-Volume</translation>
        </message>
        <message>
            <source>Reading nodes...</source>
            <translation>Knoten werden gelesen...</translation>
        </message>
        <message>
            <source>Please wait for current process to complete</source>
            <translation>Bitte warten Sie, bis der aktuelle Vorgang abgeschlossen ist</translation>
        </message>
        <message>
            <source>Searching broken directories...</source>
            <translation>Beschädigte Verzeichnisse werden gesucht...</translation>
        </message>
    </context>
</TS>
