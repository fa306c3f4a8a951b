<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR">
    <context>
        <name>CDosPartition</name>
        <message>
            <source>Raw Data</source>
            <translation>Données brutes</translation>
        </message>
        <message>
            <source>Entries Found</source>
            <translation>entrées trouvées</translation>
        </message>
        <message>
            <source>Comparing FAT copies</source>
            <translation>Comparaison des copies de la FAT</translation>
        </message>
        <message>
            <source>Verifying FAT </source>
            <translation>Vérification de la FAT </translation>
        </message>
        <message>
            <source>Loading FAT</source>
            <translation>Chargement de la FAT</translation>
        </message>
        <message>
            <source>Searching critical information...</source>
            <translation>Recherche des informations critiques...</translation>
        </message>
        <message>
            <source>Updating Large File</source>
            <translation>Mise à jour d'un gros fichier</translation>
        </message>
        <message>
            <source>for cluster</source>
            <translation>pour le cluster</translation>
        </message>
        <message>
            <source>Lost Folders</source>
            <translation>Dossiers perdus</translation>
        </message>
        <message>
            <source>Folder</source>
            <translation>Dossier</translation>
        </message>
        <message>
            <source>NTFS Folders</source>
            <translation>Dossiers NTFS</translation>
        </message>
        <message>
            <source>Untitled Disk</source>
            <translation>Disque sans titre</translation>
        </message>
        <message>
            <source>Reading Cluster  </source>
            <translation>Lecture du cluster  </translation>
        </message>
        <message>
            <source> of  </source>
            <translation> sur  </translation>
        </message>
        <message>
            <source>Reading sector </source>
            <translation>Lecture du secteur </translation>
        </message>
        <message>
            <source> of </source>
            <translation> sur </translation>
        </message>
        <message>
            <source>Reading Cluster </source>
            <translation>Lecture du cluster </translation>
        </message>
        <message>
            <source> for Broken Entries </source>
            <translation> pour les entrées endommagées </translation>
        </message>
    </context>
    <context>
        <name>CexFAT</name>
        <message>
            <source>Raw Data</source>
            <translation>Données brutes</translation>
        </message>
        <message>
            <source>Entries Found</source>
            <translation>entrées trouvées</translation>
        </message>
        <message>
            <source>Reading Cluster </source>
            <translation>Lecture du cluster </translation>
        </message>
        <message>
            <source> of </source>
            <translation> sur </translation>
        </message>
        <message>
            <source>Lost Folders</source>
            <translation>Dossiers perdus</translation>
        </message>
        <message>
            <source>Folder</source>
            <translation>Dossier</translation>
        </message>
        <message>
            <source>FAT Folders</source>
            <translation>Dossiers FAT</translation>
        </message>
        <message>
            <source>NTFS Folders</source>
            <translation>Dossiers NTFS</translation>
        </message>
        <message>
            <source>The work folder lies on the scanned volume</source>
            <translation>Le dossier de travail se trouve sur le volume analysé</translation>
        </message>
        <message>
            <source>Verify FAT</source>
            <translation>Vérification de la FAT</translation>
        </message>
        <message>
            <source>Loading FAT</source>
            <translation>Chargement de la FAT</translation>
        </message>
        <message>
            <source>Searching Critical Information</source>
            <translation>Recherche des informations critiques</translation>
        </message>
        <message>
            <source>Untitled Disk</source>
            <translation>Disque sans titre</translation>
        </message>
    </context>
    <context>
        <name>LinuxFileSys</name>
        <message>
            <source>Raw Data</source>
            <translation>Données brutes</translation>
        </message>
        <message>
            <source>Entries Found</source>
            <translation>entrées trouvées</translation>
        </message>
        <message>
            <source>Reading Block </source>
            <translation>Lecture du bloc </translation>
        </message>
        <message>
            <source>of</source>
            <translation>sur</translation>
        </message>
        <message>
            <source>Folder</source>
            <translation>Dossier</translation>
        </message>
        <message>
            <source>Lost Folders</source>
            <translation>Dossiers perdus</translation>
        </message>
        <message>
            <source>FAT Folders</source>
            <translation>Dossiers FAT</translation>
        </message>
        <message>
            <source>NTFS Folders</source>
            <translation>Dossiers NTFS</translation>
        </message>
        <message>
            <source>Untitled Disk</source>
            <translation>Disque sans titre</translation>
        </message>
        <message>
            <source>Searching critical information...</source>
            <translation>Recherche des informations critiques...</translation>
        </message>
        <message>
            <source>Reading sector</source>
            <translation>Lecture du secteur</translation>
        </message>
    </context>
    <context>
        <name>MacFileSys</name>
        <message>
            <source>Gathering files and folders information...</source>
            <translation>Collecte des informations sur les fichiers et dossiers...</translation>
        </message>
        <message>
            <source>Lost Folders</source>
            <translation>Dossiers perdus</translation>
        </message>
        <message>
            <source>Creating Directory Tree...</source>
            <translation>Création de l'arborescence des dossiers...</translation>
        </message>
        <message>
            <source>Reading Sector </source>
            <translation>Lecture du secteur </translation>
        </message>
        <message>
            <source> of </source>
            <translation> sur </translation>
        </message>
        <message>
            <source>Getting catalog file node size...</source>
            <translation>Lecture de la taille des nœuds du fichier catalogue...</translation>
        </message>
        <message>
            <source>Raw Data</source>
            <translation>Données brutes</translation>
        </message>
        <message>
            <source>Updating &amp; filtering directory entries</source>
            <translation>Mise à jour et filtrage des entrées de dossier</translation>
        </message>
        <message>
            <source>Updating directory entries</source>
            <translation>Mise à jour des entrées de dossier</translation>
        </message>
        <message>
            <source>Please wait...</source>
            <translation>Veuillez patienter...</translation>
        </message>
        <message>
            <source>Updating file entries information...</source>
            <translation>Mise à jour des informations des entrées de fichier...</translation>
        </message>
        <message>
            <source>Updating file entries size...</source>
            <translation>Mise à jour de la taille des entrées de fichier...</translation>
        </message>
        <message>
            <source>Updating &amp; creating file entries information...</source>
            <translation>Mise à jour et création des informations des entrées de fichier...</translation>
        </message>
        <message>
            <source>Updating directory information...</source>
            <translation>Mise à jour des informations de dossier...</translation>
        </message>
        <message>
            <source>Untitled Disk</source>
            <translation>Disque sans titre</translation>
        </message>
        <message>
            <source>Searching Unused Blocks...</source>
            <translation>Recherche dans les blocs inutilisés...</translation>
        </message>
    </context>
    <context>
        <name>NTFileSys</name>
        <message>
            <source>Raw Data</source>
            <translation>Données brutes</translation>
        </message>
        <message>
            <source>Entries Found</source>
            <translation>entrées trouvées</translation>
        </message>
        <message>
            <source>Searching Critical Information</source>
            <translation>Recherche des informations critiques</translation>
        </message>
        <message>
            <source>Reading Sector</source>
            <translation>Lecture du secteur</translation>
        </message>
        <message>
            <source> of </source>
            <translation> sur </translation>
        </message>
        <message>
            <source>Searching critical information</source>
            <translation>Recherche des informations critiques</translation>
        </message>
        <message>
            <source>Searching MetaData</source>
            <translation>Recherche des métadonnées</translation>
        </message>
        <message>
            <source>Reading Sector </source>
            <translation>Lecture du secteur </translation>
        </message>
        <message>
            <source>Reading Cluster </source>
            <translation>Lecture du cluster </translation>
        </message>
        <message>
            <source>Lost Folders</source>
            <translation>Dossiers perdus</translation>
        </message>
        <message>
            <source>Folder</source>
            <translation>Dossier</translation>
        </message>
        <message>
            <source>FAT Folders</source>
            <translation>Dossiers FAT</translation>
        </message>
        <message>
            <source>Phase %1 of %2</source>
            <translation>Phase %1 sur %2</translation>
        </message>
        <message>
            <source>Searching deleted entries</source>
            <translation>Recherche des entrées supprimées</translation>
        </message>
        <message>
            <source>Untitled Disk</source>
            <translation>Disque sans titre</translation>
        </message>
    </context>
    <context>
        <name>ScanEngine</name>
        <message>
            <source>Entries Found</source>
            <translation>entrées trouvées</translation>
        </message>
        <message>
            <source>Phase %1 of %2</source>
            <translation>Phase %1 sur %2</translation>
        </message>
        <message>
            <source>Searching Critical Information</source>
            <translation>Recherche des informations critiques</translation>
        </message>
    </context>
    <context>
        <name>CDFilesys</name>
        <message>
            <source>Reading sector</source>
            <translation>Lecture du secteur</translation>
        </message>
        <message>
            <source> of </source>
            <translation> sur </translation>
        </message>
        <message>
            <source>Too many bad sectors found! Process may take time...</source>
            <translation>Trop de secteurs défectueux trouvés ! L'opération peut prendre du temps...</translation>
        </message>
        <message>
            <source>Searching broken directories...</source>
            <translation>Recherche des dossiers endommagés...</translation>
        </message>
        <message>
            <source>JOLIET Lost Folder</source>
            <translation>Dossier perdu JOLIET</translation>
        </message>
        <message>
            <source>ISO 9660 Lost Folder</source>
            <translation>Dossier perdu ISO 9660</translation>
        </message>
        <message>
            <source>Searching directories...</source>
            <translation>Recherche des dossiers...</translation>
        </message>
        <message>
            <source>No private folder for a copy of the disc</source>
            <translation>Aucun dossier privé pour une copie du disque</translation>
        </message>
        <message>
            <source>Not enough free space for a copy of the disc in </source>
            <translation>Espace libre insuffisant pour une copie du disque dans </translation>
        </message>
        <message>
            <source>The copy of the disc could not be created in </source>
            <translation>La copie du disque n'a pas pu être créée dans </translation>
        </message>
        <message>
            <source>Processing image file...</source>
            <translation>Traitement du fichier image...</translation>
        </message>
        <message>
            <source>The copy of the disc could not be written</source>
            <translation>La copie du disque n'a pas pu être écrite</translation>
        </message>
        <message>
            <source>The copy of the disc was stopped</source>
            <translation>La copie du disque a été arrêtée</translation>
        </message>
        <message>
            <source> unreadable sectors of the disc were copied as zeros</source>
            <translation> secteurs illisibles du disque ont été copiés sous forme de zéros</translation>
        </message>
        <message>
            <source>Reading Audio Tracks...</source>
            <translation>Lecture des pistes audio...</translation>
        </message>
        <message>
            <source>Track </source>
            <translation>Piste </translation>
        </message>
        <message>
            <source>Disk Read Error on sector no </source>
            <translation>Erreur de lecture du disque au secteur n° </translation>
        </message>
        <message>
            <source> Entries Found</source>
            <translation> entrées trouvées</translation>
        </message>
        <message>
            <source>Searching critical information...</source>
            <translation>Recherche des informations critiques...</translation>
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
            <translation>Disque amorçable</translation>
        </message>
        <message>
            <source>Path table </source>
            <translation>Table des chemins </translation>
        </message>
        <message>
            <source>Root directory </source>
            <translation>Dossier racine </translation>
        </message>
        <message>
            <source>Directory </source>
            <translation>Dossier </translation>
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
            <translation> entrées trouvées</translation>
        </message>
    </context>
    <context>
        <name>Duration</name>
        <message numerus="yes">
            <source>%n hour(s)</source>
            <translation>
                <numerusform>%n heure</numerusform>
                <numerusform>%n heures</numerusform>
            </translation>
        </message>
        <message numerus="yes">
            <source>%n minute(s)</source>
            <translation>
                <numerusform>%n minute</numerusform>
                <numerusform>%n minutes</numerusform>
            </translation>
        </message>
        <message numerus="yes">
            <source>%n second(s)</source>
            <translation>
                <numerusform>%n seconde</numerusform>
                <numerusform>%n secondes</numerusform>
            </translation>
        </message>
    </context>
    <context>
        <name>HFSFileSys</name>
        <message>
            <source>Disk Read Error on sector no </source>
            <translation>Erreur de lecture du disque au secteur n° </translation>
        </message>
        <message>
            <source>Leaf node </source>
            <translation>Nœud feuille </translation>
        </message>
        <message>
            <source>Lost HFS Disc</source>
            <translation>Disque HFS perdu</translation>
        </message>
        <message>
            <source>HFS Volume</source>
            <translation>Volume HFS</translation>
        </message>
        <message>
            <source>Reading nodes...</source>
            <translation>Lecture des nœuds...</translation>
        </message>
        <message>
            <source>Please wait for current process to complete</source>
            <translation>Veuillez patienter jusqu'à la fin du processus en cours</translation>
        </message>
        <message>
            <source>Searching broken directories...</source>
            <translation>Recherche des dossiers endommagés...</translation>
        </message>
    </context>
</TS>
