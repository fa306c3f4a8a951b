<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR">
    <context>
        <name>HelpPdfDialog</name>
        <message>
            <source>Quorvex Data Recovery</source>
            <translation>Quorvex Data Recovery</translation>
        </message>
        <message>
            <source>Close</source>
            <translation>Fermer</translation>
        </message>
        <message>
            <source>Help</source>
            <translation>Aide</translation>
        </message>
        <message>
            <source>Help page not found.</source>
            <translation>Page d'aide introuvable.</translation>
        </message>
        <message>
            <source> of </source>
            <translation> sur </translation>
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
            <translation>Système</translation>
        </message>
        <message>
            <source>Product Information</source>
            <translation>Informations sur le produit</translation>
        </message>
        <message>
            <source>System Information</source>
            <translation>Informations système</translation>
        </message>
        <message>
            <source>Copyright © Quorvex. All rights reserved.</source>
            <translation>Copyright © Quorvex. Tous droits réservés.</translation>
        </message>
        <message>
            <source>View User License</source>
            <translation>Afficher la licence</translation>
        </message>
        <message>
            <source>Close</source>
            <translation>Fermer</translation>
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
            <translation>À propos</translation>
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
            <translation>Sélectionner l'emplacement</translation>
        </message>
        <message>
            <source>Common Locations</source>
            <translation>Emplacements courants</translation>
        </message>
        <message>
            <source>Connected Drives</source>
            <translation>Lecteurs connectés</translation>
        </message>
        <message>
            <source>Restart as Administrator</source>
            <translation>Redémarrer en tant qu'administrateur</translation>
        </message>
        <message>
            <source>No drive could be read. Reading disks needs administrator rights.</source>
            <translation>Aucun lecteur n'a pu être lu. La lecture des disques nécessite les droits d'administrateur.</translation>
        </message>
        <message>
            <source>Some drives could not be read. Reading disks needs administrator rights.</source>
            <translation>Certains lecteurs n'ont pas pu être lus. La lecture des disques nécessite les droits d'administrateur.</translation>
        </message>
        <message>
            <source>No drive was found.</source>
            <translation>Aucun lecteur n'a été trouvé.</translation>
        </message>
        <message>
            <source>Reading disks needs administrator rights, but pkexec is not installed. Start the program as root instead, for example with: sudo %1</source>
            <translation>La lecture des disques nécessite les droits d'administrateur, mais pkexec n'est pas installé. Démarrez plutôt le programme en tant que root, par exemple avec : sudo %1</translation>
        </message>
        <message>
            <source>The program could not be started with administrator rights.</source>
            <translation>Le programme n'a pas pu être démarré avec les droits d'administrateur.</translation>
        </message>
        <message>
            <source>Other Locations</source>
            <translation>Autres emplacements</translation>
        </message>
        <message>
            <source>Scan</source>
            <translation>Analyser</translation>
        </message>
        <message>
            <source>Desktop</source>
            <translation>Bureau</translation>
        </message>
        <message>
            <source>Recover Data from Desktop</source>
            <translation>Récupérer les données du Bureau</translation>
        </message>
        <message>
            <source>My Documents</source>
            <translation>Mes documents</translation>
        </message>
        <message>
            <source>Recover from My Documents</source>
            <translation>Récupérer depuis Mes documents</translation>
        </message>
        <message>
            <source>Choose Location</source>
            <translation>Choisir l'emplacement</translation>
        </message>
        <message>
            <source>Recover from Specific Location</source>
            <translation>Récupérer depuis un emplacement précis</translation>
        </message>
        <message>
            <source>Can't Find Drive</source>
            <translation>Lecteur introuvable</translation>
        </message>
        <message>
            <source>Recover Lost Partition</source>
            <translation>Récupérer une partition perdue</translation>
        </message>
        <message>
            <source>Recover from Disk Image</source>
            <translation>Depuis une image disque</translation>
        </message>
        <message>
            <source>Create or Use Disk Image for Recovery</source>
            <translation>Créer ou utiliser une image disque pour la récupération</translation>
        </message>
        <message>
            <source>RAID Recovery</source>
            <translation>Récupération RAID</translation>
        </message>
        <message>
            <source>Recover Data from RAID Drives</source>
            <translation>Récupérer les données de lecteurs RAID</translation>
        </message>
        <message>
            <source>Deep Scan</source>
            <translation>Analyse approfondie</translation>
        </message>
        <message>
            <source>Enable in case of a severe corruption for a thorough scan</source>
            <translation>À activer en cas de corruption grave, pour une analyse minutieuse</translation>
        </message>
        <message>
            <source>Choose the location before clicking the 'Scan' button.</source>
            <translation>Choisissez l'emplacement avant de cliquer sur le bouton « Analyser ».</translation>
        </message>
        <message>
            <source> free of </source>
            <translation> libres sur </translation>
        </message>
        <message>
            <source>Free space : </source>
            <translation>Espace libre : </translation>
        </message>
        <message>
            <source>Drive</source>
            <translation>Lecteur</translation>
        </message>
        <message>
            <source>Blank Media</source>
            <translation>Support vierge</translation>
        </message>
        <message>
            <source>The chosen location is not on a drive listed under Connected Drives.</source>
            <translation>L'emplacement choisi ne se trouve sur aucun des lecteurs listés sous « Lecteurs connectés ».</translation>
        </message>
        <message>
            <source>The chosen location lies on a %1 file system, which cannot be scanned.</source>
            <translation>L'emplacement choisi se trouve sur un système de fichiers %1, qui ne peut pas être analysé.</translation>
        </message>
        <message>
            <source>The disc in the drive has changed. Choose the drive again.</source>
            <translation>Le disque dans le lecteur a changé. Choisissez à nouveau le lecteur.</translation>
        </message>
        <message>
            <source>The CD/DVD drive cannot be opened for reading.</source>
            <translation>Le lecteur CD/DVD ne peut pas être ouvert en lecture.</translation>
        </message>
        <message>
            <source>Not answering - %1</source>
            <translation>Ne répond pas - %1</translation>
        </message>
        <message>
            <source>Looking for drives...</source>
            <translation>Recherche des lecteurs...</translation>
        </message>
        <message>
            <source>The drive does not answer. It is read again; scan it once its size shows.</source>
            <translation>Le lecteur ne répond pas. Il est relu ; analysez-le dès que sa taille s'affiche.</translation>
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
            <translation>Oui</translation>
        </message>
        <message>
            <source>No</source>
            <translation>Non</translation>
        </message>
        <message>
            <source>Cancel</source>
            <translation>Annuler</translation>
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
            <translation>Liste des fichiers supprimés</translation>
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
            <translation>Nous proposons également des services de récupération de données en laboratoire : dans notre laboratoire en salle blanche, nous pouvons récupérer jusqu'à 100 % de vos données.</translation>
        </message>
        <message>
            <source>For Free Consultation</source>
            <translation>Consultation gratuite</translation>
        </message>
        <message>
            <source>Call Us: </source>
            <translation>Appelez-nous : </translation>
        </message>
        <message>
            <source>Messenger: </source>
            <translation>Messagerie : </translation>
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
            <translation>Vous n'avez pas trouvé ce que vous cherchez ?</translation>
        </message>
        <message>
            <source>Try our in-lab services. We recover up to 100% of your data in our clean-room laboratories.</source>
            <translation>Essayez nos services en laboratoire. Nous récupérons jusqu'à 100 % de vos données dans nos laboratoires en salle blanche.</translation>
        </message>
        <message>
            <source>For Free Consultation</source>
            <translation>Consultation gratuite</translation>
        </message>
        <message>
            <source>Call Us: </source>
            <translation>Appelez-nous : </translation>
        </message>
        <message>
            <source>Messenger: </source>
            <translation>Messagerie : </translation>
        </message>
    </context>
    <context>
        <name>LabConsultMsg</name>
        <message>
            <source>Learn More</source>
            <translation>En savoir plus</translation>
        </message>
        <message>
            <source>Close</source>
            <translation>Fermer</translation>
        </message>
        <message>
            <source>Do not show this message again</source>
            <translation>Ne plus afficher ce message</translation>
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
            <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Dans bien des cas, notre logiciel peut vous aider à retrouver vos données précieuses, telles que photos, vidéos et autres types de fichiers. Mais parfois, le disque dur ou le support flash lui-même est difficile d'accès ou endommagé, et aucun logiciel ne peut alors vous aider. &lt;span style=" text-decoration: underline;"&gt;Ou&lt;/span&gt; bien vous préférez simplement confier la récupération de vos données à un expert. Dans ces cas, nos services de laboratoire sont nécessaires.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
        </message>
        <message>
            <source>Cancel</source>
            <translation>Annuler</translation>
        </message>
        <message>
            <source>Go to laboratory services</source>
            <translation>Accéder aux services de laboratoire</translation>
        </message>
        <message>
            <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Quorvex Data Recovery offers such laboratory services.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
            <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Quorvex Data Recovery propose de tels services de laboratoire.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
        </message>
        <message>
            <source>Quorvex Laboratory Services</source>
            <translation>Services de laboratoire Quorvex</translation>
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
            <translation>Sélectionnez ce qu'il faut récupérer</translation>
        </message>
        <message>
            <source>Everything</source>
            <translation>Tout</translation>
        </message>
        <message>
            <source>Documents, Folders &amp; Emails</source>
            <translation>Documents, dossiers &amp; e-mails</translation>
        </message>
        <message>
            <source>Multimedia Files</source>
            <translation>Fichiers multimédias</translation>
        </message>
        <message>
            <source>All Data</source>
            <translation>Toutes les données</translation>
        </message>
        <message>
            <source>All Files and Folders</source>
            <translation>Tous les fichiers et dossiers</translation>
        </message>
        <message>
            <source>Office Documents</source>
            <translation>Documents Office</translation>
        </message>
        <message>
            <source>Word, Excel, PPT etc</source>
            <translation>Word, Excel, PPT, etc.</translation>
        </message>
        <message>
            <source>Folders</source>
            <translation>Dossiers</translation>
        </message>
        <message>
            <source>All Content within Folders</source>
            <translation>Contenu des dossiers</translation>
        </message>
        <message>
            <source>Emails</source>
            <translation>E-mails</translation>
        </message>
        <message>
            <source>MS Outlook Emails etc</source>
            <translation>E-mails MS Outlook, etc.</translation>
        </message>
        <message>
            <source>Photos</source>
            <translation>Photos</translation>
        </message>
        <message>
            <source>JPG, PNG, BMP etc</source>
            <translation>JPG, PNG, BMP, etc.</translation>
        </message>
        <message>
            <source>Audio</source>
            <translation>Audio</translation>
        </message>
        <message>
            <source>MP3, WMA, WAV etc</source>
            <translation>MP3, WMA, WAV, etc.</translation>
        </message>
        <message>
            <source>Videos</source>
            <translation>Vidéos</translation>
        </message>
        <message>
            <source>MPEG, MOV, FLV etc</source>
            <translation>MPEG, MOV, FLV, etc.</translation>
        </message>
        <message>
            <source>Next</source>
            <translation>Suivant</translation>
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
            <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;span style=" font-size:16pt;"&gt;Analyse terminée avec succès !&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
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
            <translation>Fermer</translation>
        </message>
        <message>
            <source>Deep Scan results will report all data found.</source>
            <translation>Les résultats de l'analyse approfondie indiqueront toutes les données trouvées.</translation>
        </message>
        <message>
            <source>In case you do not find what you are looking for, please click on 'Deep Scan' at the bottom of the results window for better results.</source>
            <translation>Fichiers introuvables ? Cliquez sur « Analyse approfondie » en bas de la fenêtre des résultats pour de meilleurs résultats.</translation>
        </message>
        <message>
            <source>files found in</source>
            <translation>fichiers dans</translation>
        </message>
        <message>
            <source>folders</source>
            <translation>dossiers</translation>
        </message>
        <message>
            <source>of Data Recoverable.</source>
            <translation>récupérables.</translation>
        </message>
    </context>
    <context>
        <name>PageFrame</name>
        <message>
            <source>Help</source>
            <translation>Aide</translation>
        </message>
        <message>
            <source>Advanced Settings</source>
            <translation>Paramètres avancés</translation>
        </message>
        <message>
            <source>About</source>
            <translation>À propos</translation>
        </message>
        <message>
            <source>Resume Recovery</source>
            <translation>Reprendre la récupération</translation>
        </message>
        <message>
            <source>Save Scan</source>
            <translation>Enregistrer l'analyse</translation>
        </message>
        <message>
            <source>Resume Scan</source>
            <translation>Reprendre l'analyse</translation>
        </message>
        <message>
            <source>Back</source>
            <translation>Retour</translation>
        </message>
        <message>
            <source>Home</source>
            <translation>Accueil</translation>
        </message>
        <message>
            <source>Quorvex Laboratory Services</source>
            <translation>Services de laboratoire Quorvex</translation>
        </message>
    </context>
    <context>
        <name>PlayerWindow</name>
        <message>
            <source>Play</source>
            <translation>Lire</translation>
        </message>
        <message>
            <source>Pause</source>
            <translation>Pause</translation>
        </message>
        <message>
            <source>Stop</source>
            <translation>Arrêter</translation>
        </message>
        <message>
            <source>This file cannot be played.</source>
            <translation>Ce fichier ne peut pas être lu.</translation>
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
            <translation>&lt;html&gt;&lt;head/&gt;&lt;body style=" font-family:'Segoe UI'; font-size:8.25pt; font-weight:400; font-style:normal;"&gt;&lt;p style=" margin:0px; -qt-block-indent:0; text-indent:0px;"&gt;&lt;span style=" font-size:10pt; font-weight:600;"&gt;Un aperçu partiel des fichiers audio et vidéo est disponible.&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
        </message>
        <message>
            <source>Don't show this message again</source>
            <translation>Ne plus afficher ce message</translation>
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
            <translation>Terminé</translation>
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
            <translation>Aperçu partiel</translation>
        </message>
    </context>
    <context>
        <name>QObject</name>
        <message>
            <source>Quorvex Data Recovery already running. Cannot start more than one instance of the application.</source>
            <translation>Quorvex Data Recovery est déjà en cours d'exécution. Impossible de démarrer plus d'une instance de l'application.</translation>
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
            <translation> dans </translation>
        </message>
        <message>
            <source>Total </source>
            <translation>Total </translation>
        </message>
        <message>
            <source> Files</source>
            <translation> fichiers</translation>
        </message>
        <message>
            <source> Folders</source>
            <translation> dossiers</translation>
        </message>
        <message>
            <source>This file contains bad sectors.</source>
            <translation>Ce fichier contient des secteurs défectueux.</translation>
        </message>
        <message>
            <source>Error reading sector: </source>
            <translation>Erreur de lecture du secteur : </translation>
        </message>
        <message>
            <source>Click 'Continue' to ignore bad sector and save file.</source>
            <translation>« Continuer » ignore le secteur défectueux et enregistre le fichier.</translation>
        </message>
        <message>
            <source>Click 'Ignore' to skip this file.</source>
            <translation>« Ignorer » passe ce fichier.</translation>
        </message>
    </context>
    <context>
        <name>QScanningGraph</name>
        <message>
            <source>Completed</source>
            <translation>Terminé</translation>
        </message>
        <message>
            <source>Scanned</source>
            <translation>Analysé</translation>
        </message>
    </context>
    <context>
        <name>QScanningSmallGraph</name>
        <message>
            <source>Completed</source>
            <translation>Terminé</translation>
        </message>
        <message>
            <source>Scanned</source>
            <translation>Analysé</translation>
        </message>
    </context>
    <context>
        <name>QWaitClass</name>
        <message>
            <source>Initializing...</source>
            <translation>Initialisation...</translation>
        </message>
    </context>
    <context>
        <name>RAIDBuildDialog</name>
        <message>
            <source>Select at least one block size.</source>
            <translation>Sélectionnez au moins une taille de bloc.</translation>
        </message>
        <message>
            <source>Select at least one parity order.</source>
            <translation>Sélectionnez au moins un ordre de parité.</translation>
        </message>
        <message>
            <source>Select at least one sector size.</source>
            <translation>Sélectionnez au moins une taille de secteur.</translation>
        </message>
        <message>
            <source>Too many combinations to try.

At most %1 can be searched: give more of the RAID parameters or tick fewer choices.</source>
            <translation>Trop de combinaisons à essayer.

Au plus %1 peuvent être recherchées : indiquez davantage de paramètres RAID ou cochez moins de choix.</translation>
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
            <translation>Créer le RAID</translation>
        </message>
        <message>
            <source>RAID Reconstruction</source>
            <translation>Reconstruction RAID</translation>
        </message>
        <message>
            <source>Disk No</source>
            <translation>N° disque</translation>
        </message>
        <message>
            <source>Disk Make</source>
            <translation>Fabricant</translation>
        </message>
        <message>
            <source>Total Sector</source>
            <translation>Total secteurs</translation>
        </message>
        <message>
            <source>RAID Start Sector</source>
            <translation>Secteur de début RAID</translation>
        </message>
        <message>
            <source>Missing or</source>
            <translation>Manquant ou</translation>
        </message>
        <message>
            <source>Corrupt/Bad RAID Disk</source>
            <translation>Disque RAID endommagé/défectueux</translation>
        </message>
        <message>
            <source>Corrupt/Bad RAID Disk1</source>
            <translation>Disque RAID endommagé/défectueux 1</translation>
        </message>
        <message>
            <source>Corrupt/Bad RAID Disk2</source>
            <translation>Disque RAID endommagé/défectueux 2</translation>
        </message>
        <message>
            <source>Disk</source>
            <translation>Disque</translation>
        </message>
        <message>
            <source>KB</source>
            <translation>KB</translation>
        </message>
        <message>
            <source>Don't know...</source>
            <translation>Inconnu...</translation>
        </message>
        <message>
            <source>Left Synchronous (backward dynamic)</source>
            <translation>Gauche synchrone (dynamique arrière)</translation>
        </message>
        <message>
            <source>Left Asynchronous (backward)</source>
            <translation>Gauche asynchrone (arrière)</translation>
        </message>
        <message>
            <source>Right Synchronous (forward dynamic)</source>
            <translation>Droite synchrone (dynamique avant)</translation>
        </message>
        <message>
            <source>Right Asynchronous (forward)</source>
            <translation>Droite asynchrone (avant)</translation>
        </message>
        <message>
            <source>Raid 6 - Reed Solomon</source>
            <translation>RAID 6 - Reed-Solomon</translation>
        </message>
        <message>
            <source>Unable to add more sectors.
Max entries of start sector reached.</source>
            <translation>Impossible d'ajouter d'autres secteurs.
Nombre maximal d'entrées de secteur de début atteint.</translation>
        </message>
        <message>
            <source>Missing</source>
            <translation>Absent</translation>
        </message>
        <message>
            <source>Select atleast 3 Hard Drives to Build RAID!!!

Replace failed drive with 'Missing or Corrupt/Bad RAID Disk' entry to complete order.</source>
            <translation>Sélectionnez au moins 3 disques durs pour construire le RAID !

Remplacez le disque en panne par l'entrée « Disque RAID manquant ou endommagé/défectueux » pour compléter l'ordre.</translation>
        </message>
        <message>
            <source>Insufficient or wrong RAID parameters.

Please retry.</source>
            <translation>Paramètres RAID insuffisants ou incorrects.

Veuillez réessayer.</translation>
        </message>
        <message>
            <source>Untitled Disk</source>
            <translation>Disque sans titre</translation>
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
            <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;span style=" font-weight:600;"&gt;Sélectionnez la plage pour créer l'image.&lt;/span&gt;&lt;/p&gt;&lt;p&gt;Sélectionnez le secteur de début &amp;amp; de fin OU sélectionnez une plage sur l'échelle ci-dessous.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
        </message>
        <message>
            <source>Starting Sector</source>
            <translation>Secteur de début</translation>
        </message>
        <message>
            <source>Ending Sector</source>
            <translation>Secteur de fin</translation>
        </message>
        <message>
            <source>Range Selection Scale</source>
            <translation>Échelle de plage</translation>
        </message>
        <message>
            <source>Close</source>
            <translation>Fermer</translation>
        </message>
        <message>
            <source>Advanced Settings</source>
            <translation>Paramètres avancés</translation>
        </message>
        <message>
            <source>Invalid range selected.</source>
            <translation>Plage sélectionnée non valide.</translation>
        </message>
        <message>
            <source>In case of invalid range, complete sectors will be selected by default.</source>
            <translation>En cas de plage non valide, tous les secteurs sont sélectionnés par défaut.</translation>
        </message>
    </context>
    <context>
        <name>ScanResultWin</name>
        <message>
            <source>Click here</source>
            <translation>Cliquez ici</translation>
        </message>
    </context>
    <context>
        <name>ScanResults</name>
        <message>
            <source> of </source>
            <translation> sur </translation>
        </message>
        <message>
            <source>Creating Tree</source>
            <translation>Création de l'arborescence</translation>
        </message>
        <message>
            <source>Software is listing all recoverable data for your preview.</source>
            <translation>Le logiciel liste toutes les données récupérables pour votre aperçu.</translation>
        </message>
        <message>
            <source>Please wait.</source>
            <translation>Veuillez patienter.</translation>
        </message>
        <message>
            <source>Quorvex Data Recovery</source>
            <translation>Quorvex Data Recovery</translation>
        </message>
        <message>
            <source>Phase 1 of 1</source>
            <translation>Phase 1 sur 1</translation>
        </message>
        <message>
            <source>Scanning in Progress...</source>
            <translation>Analyse en cours...</translation>
        </message>
        <message>
            <source>Scanning under progress, please wait...</source>
            <translation>Analyse en cours, veuillez patienter...</translation>
        </message>
        <message>
            <source>Scanning for files &amp; folders...</source>
            <translation>Recherche de fichiers et dossiers...</translation>
        </message>
        <message>
            <source>Calculating...</source>
            <translation>Calcul en cours...</translation>
        </message>
        <message>
            <source>Software is looking for your recoverable files.</source>
            <translation>Le logiciel recherche vos fichiers récupérables.</translation>
        </message>
        <message>
            <source>This may take some time depending on the size and condition of your storage media.</source>
            <translation>Cela peut prendre un certain temps selon la taille et l'état de votre support de stockage.</translation>
        </message>
        <message>
            <source>This source cannot be scanned.</source>
            <translation>Cette source ne peut pas être analysée.</translation>
        </message>
        <message>
            <source>hours</source>
            <translation>heures</translation>
        </message>
        <message>
            <source>minutes</source>
            <translation>minutes</translation>
        </message>
        <message>
            <source>seconds</source>
            <translation>secondes</translation>
        </message>
        <message>
            <source>elapsed</source>
            <translation>écoulé</translation>
        </message>
        <message>
            <source>left</source>
            <translation>restant</translation>
        </message>
        <message>
            <source>Software is searching critical information and this process cannot be aborted.</source>
            <translation>Le logiciel recherche des informations critiques et ce processus ne peut pas être interrompu.</translation>
        </message>
        <message>
            <source>Software is looking for critical information and this process cannot be aborted.</source>
            <translation>Le logiciel recherche des informations critiques et ce processus ne peut pas être interrompu.</translation>
        </message>
        <message>
            <source>Turn Off Preview</source>
            <translation>Désactiver l'aperçu</translation>
        </message>
        <message>
            <source>No Data Found !</source>
            <translation>Aucune donnée trouvée !</translation>
        </message>
        <message>
            <source>Scan aborted.</source>
            <translation>Analyse interrompue.</translation>
        </message>
        <message>
            <source>Back</source>
            <translation>Retour</translation>
        </message>
        <message>
            <source>Home</source>
            <translation>Accueil</translation>
        </message>
        <message>
            <source>Advanced Settings</source>
            <translation>Paramètres avancés</translation>
        </message>
        <message>
            <source>Resume Recovery</source>
            <translation>Reprendre la récupération</translation>
        </message>
        <message>
            <source>About</source>
            <translation>À propos</translation>
        </message>
        <message>
            <source>Help</source>
            <translation>Aide</translation>
        </message>
        <message>
            <source>Save Scan</source>
            <translation>Enregistrer l'analyse</translation>
        </message>
        <message>
            <source>Resume Scan</source>
            <translation>Reprendre l'analyse</translation>
        </message>
        <message>
            <source>Stop showing items</source>
            <translation>Ne plus afficher les éléments</translation>
        </message>
        <message>
            <source>Quorvex Laboratory Services</source>
            <translation>Services de laboratoire Quorvex</translation>
        </message>
        <message>
            <source>Looking for Files &amp; Folders</source>
            <translation>Recherche de fichiers et dossiers</translation>
        </message>
        <message>
            <source>If you can't find the desired files in the search result above, click on 'Deep Scan' to run more thorough scan.</source>
            <translation>Si vous ne trouvez pas les fichiers souhaités dans les résultats ci-dessus, cliquez sur « Analyse approfondie » pour lancer une analyse plus minutieuse.</translation>
        </message>
        <message>
            <source>&amp;Recover...</source>
            <translation>&amp;Récupérer...</translation>
        </message>
        <message>
            <source>Recover</source>
            <translation>Récupérer</translation>
        </message>
        <message>
            <source>No deleted data found...</source>
            <translation>Aucune donnée supprimée trouvée...</translation>
        </message>
        <message>
            <source>File Name</source>
            <translation>Nom du fichier</translation>
        </message>
        <message>
            <source>Type</source>
            <translation>Type</translation>
        </message>
        <message>
            <source>Size</source>
            <translation>Taille</translation>
        </message>
        <message>
            <source>Reserved1</source>
            <translation>Reserved1</translation>
        </message>
        <message>
            <source>Reserved2</source>
            <translation>Reserved2</translation>
        </message>
        <message>
            <source>Creation Date</source>
            <translation>Créé le</translation>
        </message>
        <message>
            <source>Modification Date</source>
            <translation>Modifié le</translation>
        </message>
        <message>
            <source>Reserved3</source>
            <translation>Reserved3</translation>
        </message>
        <message>
            <source>Reserved4</source>
            <translation>Reserved4</translation>
        </message>
        <message>
            <source>Reserved5</source>
            <translation>Reserved5</translation>
        </message>
        <message>
            <source>Creation Date Data</source>
            <translation>Données date de création</translation>
        </message>
        <message>
            <source>Modification Date Data</source>
            <translation>Données date de modification</translation>
        </message>
        <message>
            <source>Reserved6</source>
            <translation>Reserved6</translation>
        </message>
        <message>
            <source>Tree View</source>
            <translation>Arborescence</translation>
        </message>
        <message>
            <source>File Type</source>
            <translation>Type de fichier</translation>
        </message>
        <message>
            <source>Deleted List</source>
            <translation>Supprimés</translation>
        </message>
        <message>
            <source>Deep Scan</source>
            <translation>Analyse approfondie</translation>
        </message>
        <message>
            <source>Stop</source>
            <translation>Arrêter</translation>
        </message>
        <message>
            <source>Turn On Preview</source>
            <translation>Activer l'aperçu</translation>
        </message>
        <message>
            <source>Scan Progress</source>
            <translation>Progression de l'analyse</translation>
        </message>
        <message>
            <source>Looking In:</source>
            <translation>Source :</translation>
        </message>
        <message>
            <source>Scanning Status:</source>
            <translation>État de l'analyse :</translation>
        </message>
        <message>
            <source>Files Found:</source>
            <translation>Trouvés :</translation>
        </message>
        <message>
            <source>Time Elapsed:</source>
            <translation>Temps écoulé :</translation>
        </message>
        <message>
            <source>Time Left:</source>
            <translation>Temps restant :</translation>
        </message>
        <message>
            <source>Scan cannot be resumed from the current stage.</source>
            <translation>L'analyse ne peut pas être reprise à partir de l'étape actuelle.</translation>
        </message>
        <message>
            <source>Do you wish to abort the scan?</source>
            <translation>Voulez-vous interrompre l'analyse ?</translation>
        </message>
        <message>
            <source>Application Running.</source>
            <translation>Application en cours d'exécution.</translation>
        </message>
        <message>
            <source>Please halt the current process to Exit.</source>
            <translation>Veuillez arrêter le processus en cours pour quitter.</translation>
        </message>
        <message>
            <source>Save Scan Information?</source>
            <translation>Enregistrer les informations d'analyse ?</translation>
        </message>
        <message>
            <source>Click Yes if you wish to resume recovery at a later stage.</source>
            <translation>Cliquez sur Oui si vous souhaitez reprendre la récupération ultérieurement.</translation>
        </message>
        <message>
            <source>Scan result will be lost if you move away from this page.</source>
            <translation>Les résultats de l'analyse seront perdus si vous quittez cette page.</translation>
        </message>
        <message>
            <source>Are you sure to close this screen?</source>
            <translation>Voulez-vous vraiment fermer cet écran ?</translation>
        </message>
        <message>
            <source>Do you want to close Quorvex Data Recovery ?</source>
            <translation>Voulez-vous fermer Quorvex Data Recovery ?</translation>
        </message>
        <message>
            <source>Refreshing drive list, Please wait...</source>
            <translation>Actualisation de la liste des lecteurs, veuillez patienter...</translation>
        </message>
        <message>
            <source>Refreshing</source>
            <translation>Actualisation</translation>
        </message>
        <message>
            <source>Photos</source>
            <translation>Photos</translation>
        </message>
        <message>
            <source>Audio</source>
            <translation>Audio</translation>
        </message>
        <message>
            <source>Video</source>
            <translation>Vidéo</translation>
        </message>
        <message>
            <source>Document</source>
            <translation>Document</translation>
        </message>
        <message>
            <source>Text</source>
            <translation>Texte</translation>
        </message>
        <message>
            <source>Archive</source>
            <translation>Archive</translation>
        </message>
        <message>
            <source>Applications</source>
            <translation>Applications</translation>
        </message>
        <message>
            <source>Miscellaneous</source>
            <translation>Divers</translation>
        </message>
        <message>
            <source>Root</source>
            <translation>Racine</translation>
        </message>
        <message>
            <source>Untitled Disk</source>
            <translation>Disque sans titre</translation>
        </message>
        <message>
            <source>Folder</source>
            <translation>Dossier</translation>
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
            <translation>Dossier supprimé</translation>
        </message>
        <message>
            <source>Partly unreadable</source>
            <translation>Partiellement illisible</translation>
        </message>
        <message>
            <source>folders or files could not be read completely.</source>
            <translation>dossiers ou fichiers n'ont pas pu être lus entièrement.</translation>
        </message>
        <message>
            <source>Deleted File</source>
            <translation>Fichier supprimé</translation>
        </message>
        <message>
            <source>File</source>
            <translation>Fichier</translation>
        </message>
        <message>
            <source>files found in</source>
            <translation>fichiers trouvés dans</translation>
        </message>
        <message>
            <source>folders</source>
            <translation>dossiers</translation>
        </message>
        <message>
            <source>of Data Recoverable.</source>
            <translation>de données récupérables.</translation>
        </message>
        <message>
            <source>NO EXTENSION FILES</source>
            <translation>FICHIERS SANS EXTENSION</translation>
        </message>
        <message>
            <source>OTHER FILES</source>
            <translation>AUTRES FICHIERS</translation>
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
            <translation>Lecteur</translation>
        </message>
        <message>
            <source>Blank Media</source>
            <translation>Support vierge</translation>
        </message>
        <message>
            <source>Choose a valid destination to save data.</source>
            <translation>Choisissez une destination valide pour enregistrer les données.</translation>
        </message>
        <message>
            <source>Application Running !!
Please halt the current process to Exit.</source>
            <translation>Application en cours d'exécution !
Veuillez arrêter le processus en cours pour quitter.</translation>
        </message>
        <message>
            <source>No files selected.</source>
            <translation>Aucun fichier sélectionné.</translation>
        </message>
        <message>
            <source>Select files/folders in the scan result, that you wish to recover.</source>
            <translation>Sélectionnez dans les résultats de l'analyse les fichiers/dossiers que vous souhaitez récupérer.</translation>
        </message>
        <message>
            <source>Source and destination volume are same. Please select another location as destination.</source>
            <translation>Le volume source et le volume de destination sont identiques. Veuillez sélectionner un autre emplacement comme destination.</translation>
        </message>
        <message>
            <source>Source and destination CD/DVD are same. Please select another location as destination.</source>
            <translation>Le CD/DVD source et le CD/DVD de destination sont identiques. Veuillez sélectionner un autre emplacement comme destination.</translation>
        </message>
        <message>
            <source>Not Enough Space Available</source>
            <translation>Espace disponible insuffisant</translation>
        </message>
        <message>
            <source>The folder "%1" does not exist.</source>
            <translation>Le dossier « %1 » n'existe pas.</translation>
        </message>
        <message>
            <source>These files and folders could not be saved completely:</source>
            <translation>Ces fichiers et dossiers n'ont pas pu être enregistrés entièrement :</translation>
        </message>
        <message>
            <source>and %1 more.</source>
            <translation>et %1 de plus.</translation>
        </message>
        <message>
            <source>Saving Incomplete</source>
            <translation>Enregistrement incomplet</translation>
        </message>
        <message>
            <source>Updating list...</source>
            <translation>Mise à jour de la liste...</translation>
        </message>
        <message>
            <source>Saving scan information, Please wait...</source>
            <translation>Enregistrement des informations d'analyse, veuillez patienter...</translation>
        </message>
        <message>
            <source>Save Scan Information</source>
            <translation>Enregistrer les informations d'analyse</translation>
        </message>
        <message>
            <source>Cleaning temporary list, Please wait...</source>
            <translation>Nettoyage de la liste temporaire, veuillez patienter...</translation>
        </message>
        <message>
            <source>Cleaning List</source>
            <translation>Nettoyage de la liste</translation>
        </message>
        <message>
            <source>Marked </source>
            <translation>Sélection : </translation>
        </message>
        <message>
            <source> in</source>
            <translation> dans</translation>
        </message>
        <message>
            <source>files</source>
            <translation>fichiers</translation>
        </message>
        <message>
            <source>Creating fresh filter list...</source>
            <translation>Création d'une nouvelle liste de filtres...</translation>
        </message>
        <message>
            <source>Removing duplicate entries...</source>
            <translation>Suppression des entrées en double...</translation>
        </message>
        <message>
            <source>Filtering files...</source>
            <translation>Filtrage des fichiers...</translation>
        </message>
        <message>
            <source>Marking items...</source>
            <translation>Marquage des éléments...</translation>
        </message>
        <message>
            <source>Source: %1</source>
            <translation>Source : %1</translation>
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
            <translation>Passage à l'analyse approfondie</translation>
        </message>
    </context>
    <context>
        <name>SwitchToDeepScanDlg</name>
        <message>
            <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;No data found in quick scan!&lt;/p&gt;&lt;p&gt;Switching to deep scan to find data in selected drive.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
            <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;L'analyse rapide n'a trouvé aucune donnée !&lt;/p&gt;&lt;p&gt;Passage à l'analyse approfondie du lecteur.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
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
            <translation>Poursuivre l'enregistrement</translation>
        </message>
        <message>
            <source>Save File &amp;&amp; Abort</source>
            <translation>Enregistrer &amp;&amp; arrêter</translation>
        </message>
        <message>
            <source>Abort Immediately</source>
            <translation>Interrompre immédiatement</translation>
        </message>
        <message>
            <source>  is not saved completely. Click appropriate button to proceed.</source>
            <translation>  n'est pas entièrement enregistré. Cliquez sur le bouton approprié pour continuer.</translation>
        </message>
        <message>
            <source>Abort Recovering Data</source>
            <translation>Interrompre la récupération des données</translation>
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
            <translation>Nom du fichier :</translation>
        </message>
        <message>
            <source>Rename To:</source>
            <translation>Renommer en :</translation>
        </message>
        <message>
            <source>Skip</source>
            <translation>Ignorer</translation>
        </message>
        <message>
            <source>Skip All</source>
            <translation>Ignorer tout</translation>
        </message>
        <message>
            <source>Rename</source>
            <translation>Renommer</translation>
        </message>
        <message>
            <source>Rename All</source>
            <translation>Renommer tout</translation>
        </message>
        <message>
            <source>Overwrite</source>
            <translation>Remplacer</translation>
        </message>
        <message>
            <source>Overwrite All</source>
            <translation>Remplacer tout</translation>
        </message>
        <message>
            <source>File Existing</source>
            <translation>Fichier existant</translation>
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
            <translation>Continuer</translation>
        </message>
        <message>
            <source>Ignore</source>
            <translation>Ignorer</translation>
        </message>
        <message>
            <source>Do this for all files</source>
            <translation>Pour tous les fichiers</translation>
        </message>
        <message>
            <source>Read Error</source>
            <translation>Erreur de lecture</translation>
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
            <translation>Enregistrement des données</translation>
        </message>
        <message>
            <source>Saving cannot be resumed from the current stage.</source>
            <translation>L'enregistrement ne peut pas être repris à partir de l'étape actuelle.</translation>
        </message>
        <message>
            <source>Do you wish to abort the recovery?</source>
            <translation>Voulez-vous interrompre la récupération ?</translation>
        </message>
    </context>
    <context>
        <name>SavingProgressDlg</name>
        <message>
            <source>Stop</source>
            <translation>Arrêter</translation>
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
            <translation>Options avancées :</translation>
        </message>
        <message>
            <source>Zip to a single file</source>
            <translation>Dans un seul fichier Zip</translation>
        </message>
        <message>
            <source>Zip each file individually</source>
            <translation>Un Zip par fichier</translation>
        </message>
        <message>
            <source>Create Zip File</source>
            <translation>Créer un fichier Zip</translation>
        </message>
        <message>
            <source>Only deleted files and folders</source>
            <translation>Uniquement les fichiers et dossiers supprimés</translation>
        </message>
        <message>
            <source>All files and folders (Include Deleted)</source>
            <translation>Tous les fichiers et dossiers (supprimés inclus)</translation>
        </message>
        <message>
            <source>All files and  folders (Exclude deleted)</source>
            <translation>Tous les fichiers et dossiers (supprimés exclus)</translation>
        </message>
        <message>
            <source>Include these files only</source>
            <translation>Inclure uniquement ces fichiers</translation>
        </message>
        <message>
            <source>Exclude these files only</source>
            <translation>Exclure uniquement ces fichiers</translation>
        </message>
        <message>
            <source>Remove</source>
            <translation>Supprimer</translation>
        </message>
        <message>
            <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Specify file filter while saving selected data. If not present in the list, put your file extensions delimited by comma in below editbox (e.g. *.jpg, *.bmp, *.tiff)&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
            <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Indiquez un filtre de fichiers pour l'enregistrement des données sélectionnées. S'il ne figure pas dans la liste, saisissez vos extensions de fichier séparées par des virgules dans la zone de saisie ci-dessous (par ex. *.jpg, *.bmp, *.tiff)&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
        </message>
        <message>
            <source>Remove Filter</source>
            <translation>Retirer le filtre</translation>
        </message>
        <message>
            <source>Cancel</source>
            <translation>Annuler</translation>
        </message>
        <message>
            <source>OK</source>
            <translation>OK</translation>
        </message>
        <message>
            <source>Compression Option</source>
            <translation>Compression</translation>
        </message>
        <message>
            <source>Recovery Option</source>
            <translation>Récupération</translation>
        </message>
        <message>
            <source>Add Filter</source>
            <translation>Filtre</translation>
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
            <translation>Ajouter</translation>
        </message>
        <message>
            <source>Modify</source>
            <translation>Modifier</translation>
        </message>
        <message>
            <source>Advanced Settings</source>
            <translation>Paramètres avancés</translation>
        </message>
        <message>
            <source>Document Files(*.doc,*.xls,*.ppt,*.docx,*.xlsx,*.pptx,*.cwk,*.qbb,*.pdf,*.qxd,*.qxp)</source>
            <translation>Fichiers de documents(*.doc,*.xls,*.ppt,*.docx,*.xlsx,*.pptx,*.cwk,*.qbb,*.pdf,*.qxd,*.qxp)</translation>
        </message>
        <message>
            <source>Web Documents(*.html,*.htm,*.stm,*.shtml)</source>
            <translation>Documents Web(*.html,*.htm,*.stm,*.shtml)</translation>
        </message>
        <message>
            <source>Graphics Files(*.nef,*.crw,*.cr2,*.orf,*.sr2,*.k25,*.kdc,*.dcr,*.raf,*.mrw,*.pef,*.x3f,*.jpeg,*.jpg,*.tiff,*.tif,*.bmp,*.png,*.gif,*.xcf,*.pat)</source>
            <translation>Fichiers graphiques(*.nef,*.crw,*.cr2,*.orf,*.sr2,*.k25,*.kdc,*.dcr,*.raf,*.mrw,*.pef,*.x3f,*.jpeg,*.jpg,*.tiff,*.tif,*.bmp,*.png,*.gif,*.xcf,*.pat)</translation>
        </message>
        <message>
            <source>Compressed Files(*.zip,*.sit,*.sitx,*.bz2,*.rar,*.hqx,*.tar)</source>
            <translation>Fichiers compressés(*.zip,*.sit,*.sitx,*.bz2,*.rar,*.hqx,*.tar)</translation>
        </message>
        <message>
            <source>Programming Files(*.c,*.cpp,*.h,*.m,*.ui,*.nib,*.qrc,*.pro,*.pch)</source>
            <translation>Fichiers de programmation(*.c,*.cpp,*.h,*.m,*.ui,*.nib,*.qrc,*.pro,*.pch)</translation>
        </message>
        <message>
            <source>Video Files(*.avi,*.mp4,*.wmv,*.mov)</source>
            <translation>Fichiers vidéo(*.avi,*.mp4,*.wmv,*.mov)</translation>
        </message>
        <message>
            <source>Audio Files(*.wav,*.mp3,*.aiff,*.rps,*.midi,*.m4a,*.au,*.ogg,*.wma,*.rfl,*.rns)</source>
            <translation>Fichiers audio(*.wav,*.mp3,*.aiff,*.rps,*.midi,*.m4a,*.au,*.ogg,*.wma,*.rfl,*.rns)</translation>
        </message>
        <message>
            <source>Application Files(*.fla,*.psd,*.ai,*.indd,*.eps,*.swf,*.ics,*.scpt)</source>
            <translation>Fichiers d'application(*.fla,*.psd,*.ai,*.indd,*.eps,*.swf,*.ics,*.scpt)</translation>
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
            <translation>Sélectionnez la destination et cliquez sur « Enregistrer » pour enregistrer les données.</translation>
        </message>
        <message>
            <source>Browse...</source>
            <translation>Parcourir...</translation>
        </message>
        <message>
            <source>Advanced Settings</source>
            <translation>Paramètres avancés</translation>
        </message>
        <message>
            <source>Start Saving</source>
            <translation>Enregistrer</translation>
        </message>
        <message>
            <source>Close</source>
            <translation>Fermer</translation>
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
            <translation>Récupérer</translation>
        </message>
        <message>
            <source>Open Directory</source>
            <translation>Ouvrir le dossier</translation>
        </message>
    </context>
    <context>
        <name>ClearButton</name>
        <message>
            <source>Clear</source>
            <translation>Effacer</translation>
        </message>
    </context>
    <context>
        <name>CustomSearchWidget</name>
        <message>
            <source>Find</source>
            <translation>Rechercher</translation>
        </message>
        <message>
            <source>Find Next</source>
            <translation>Suivant</translation>
        </message>
    </context>
    <context>
        <name>FindFile</name>
        <message>
            <source>No matching entries found.</source>
            <translation>Aucune entrée correspondante trouvée.</translation>
        </message>
        <message>
            <source>No more matching entries found.</source>
            <translation>Aucune autre entrée correspondante trouvée.</translation>
        </message>
        <message>
            <source>Folder</source>
            <translation>Dossier</translation>
        </message>
    </context>
    <context>
        <name>QCheckUpdate</name>
        <message>
            <source>Could not check for updates.</source>
            <translation>Impossible de rechercher les mises à jour.</translation>
        </message>
        <message>
            <source>No update address is set.</source>
            <translation>Aucune adresse de mise à jour n'est définie.</translation>
        </message>
        <message>
            <source>No update available.</source>
            <translation>Aucune mise à jour disponible.</translation>
        </message>
        <message>
            <source>The installed version is not known.</source>
            <translation>La version installée est inconnue.</translation>
        </message>
        <message>
            <source>The update address is not secure.</source>
            <translation>L'adresse de mise à jour n'est pas sécurisée.</translation>
        </message>
        <message>
            <source>The update address is not valid.</source>
            <translation>L'adresse de mise à jour n'est pas valide.</translation>
        </message>
        <message>
            <source>The update server answered with status %1.</source>
            <translation>Le serveur de mise à jour a répondu avec le statut %1.</translation>
        </message>
        <message>
            <source>The update server could not be reached.</source>
            <translation>Le serveur de mise à jour est injoignable.</translation>
        </message>
        <message>
            <source>The update server's certificate could not be verified.</source>
            <translation>Le certificat du serveur de mise à jour n'a pas pu être vérifié.</translation>
        </message>
        <message>
            <source>The version file cannot be saved.</source>
            <translation>Le fichier de version ne peut pas être enregistré.</translation>
        </message>
        <message>
            <source>The version file could not be downloaded.</source>
            <translation>Le fichier de version n'a pas pu être téléchargé.</translation>
        </message>
        <message>
            <source>The version file is too large.</source>
            <translation>Le fichier de version est trop volumineux.</translation>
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
            <translation>Vérifier les mises à jour </translation>
        </message>
        <message>
            <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Click on 'Check for Updates' below to check for new updates for Quorvex Data Recovery. An active internet connection is required.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
            <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Cliquez sur « Vérifier les mises à jour » ci-dessous pour rechercher les nouvelles mises à jour de Quorvex Data Recovery. Une connexion Internet active est nécessaire.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
        </message>
        <message>
            <source>Updates:</source>
            <translation>Mises à jour :</translation>
        </message>
    </context>
    <context>
        <name>ShowUpdateAvail</name>
        <message>
            <source>Cancel</source>
            <translation>Annuler</translation>
        </message>
        <message>
            <source>Update</source>
            <translation>Mettre à jour</translation>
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
            <translation>Mettre à jour</translation>
        </message>
        <message>
            <source>A new update </source>
            <translation>Une nouvelle mise à jour </translation>
        </message>
        <message>
            <source> is available. Click Update to proceed further.</source>
            <translation> est disponible. Cliquez sur Mettre à jour pour continuer.</translation>
        </message>
        <message>
            <source>A new major release is available, You need to pay to update to new version. To update to major release go to Visit Update Page.</source>
            <translation>Une nouvelle version majeure est disponible ; la mise à jour vers cette nouvelle version est payante. Pour passer à la version majeure, cliquez sur « Visiter la page de mise à jour ».</translation>
        </message>
        <message>
            <source>Visit Update Page</source>
            <translation>Visiter la page de mise à jour</translation>
        </message>
    </context>
    <context>
        <name>DownloadUpdate</name>
        <message>
            <source>Software Update</source>
            <translation>Mise à jour du logiciel</translation>
        </message>
        <message>
            <source>Downloading Files</source>
            <translation>Téléchargement des fichiers</translation>
        </message>
        <message>
            <source>Open Folder</source>
            <translation>Ouvrir le dossier</translation>
        </message>
        <message>
            <source>Downloading under progress...</source>
            <translation>Téléchargement en cours...</translation>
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
            <translation>Mise à jour</translation>
        </message>
        <message>
            <source>Please wait process will take few </source>
            <translation>Veuillez patienter, l'opération prendra quelques </translation>
        </message>
        <message>
            <source>seconds or minutes </source>
            <translation>secondes ou minutes </translation>
        </message>
        <message>
            <source>Time Elapsed: </source>
            <translation>Temps écoulé : </translation>
        </message>
        <message>
            <source> sec </source>
            <translation> s </translation>
        </message>
        <message>
            <source> MB of  </source>
            <translation> MB sur  </translation>
        </message>
        <message>
            <source> MB copied) </source>
            <translation> MB copiés) </translation>
        </message>
        <message>
            <source>Transfer Rate: </source>
            <translation>Débit : </translation>
        </message>
        <message>
            <source> KB/sec </source>
            <translation> KB/s </translation>
        </message>
        <message>
            <source>Failed: </source>
            <translation>Échec : </translation>
        </message>
        <message>
            <source>the update address is not a secure web address</source>
            <translation>l'adresse de mise à jour n'est pas une adresse Web sécurisée</translation>
        </message>
        <message>
            <source>the private update folder cannot be made</source>
            <translation>le dossier de mise à jour privé ne peut pas être créé</translation>
        </message>
        <message>
            <source>The downloaded update could not be verified</source>
            <translation>La mise à jour téléchargée n'a pas pu être vérifiée</translation>
        </message>
        <message>
            <source>The verified update is ready</source>
            <translation>La mise à jour vérifiée est prête</translation>
        </message>
        <message>
            <source>It was saved as:</source>
            <translation>Elle a été enregistrée sous :</translation>
        </message>
        <message>
            <source>An administrator installs it with the system's package manager, in that folder:</source>
            <translation>Un administrateur l'installe avec le gestionnaire de paquets du système, dans ce dossier :</translation>
        </message>
        <message>
            <source>Quorvex Data Recovery keeps running; restart it after the update is installed.</source>
            <translation>Quorvex Data Recovery reste en cours d'exécution ; redémarrez-le une fois la mise à jour installée.</translation>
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
            <translation>Analyser</translation>
        </message>
        <message>
            <source>Lost Partition</source>
            <translation>Partition perdue</translation>
        </message>
        <message>
            <source>Select Drive</source>
            <translation>Sélectionner le lecteur</translation>
        </message>
        <message>
            <source>Physical Drive</source>
            <translation>Lecteur physique</translation>
        </message>
        <message>
            <source>Disk Make</source>
            <translation>Fabricant</translation>
        </message>
        <message>
            <source>Type</source>
            <translation>Type</translation>
        </message>
        <message>
            <source>Size</source>
            <translation>Taille</translation>
        </message>
        <message>
            <source>Disk No</source>
            <translation>N° disque</translation>
        </message>
        <message>
            <source>Search</source>
            <translation>Rechercher</translation>
        </message>
        <message>
            <source>Partitions</source>
            <translation>Partitions</translation>
        </message>
        <message>
            <source>Label</source>
            <translation>Nom</translation>
        </message>
        <message>
            <source>File System</source>
            <translation>Syst. de fichiers</translation>
        </message>
        <message>
            <source>Start Sector</source>
            <translation>Secteur début</translation>
        </message>
        <message>
            <source>If the entire partition is missing, select the drive and click on 'Search'. </source>
            <translation>Si la partition entière est manquante, sélectionnez le lecteur et cliquez sur « Rechercher ». </translation>
        </message>
        <message>
            <source>A list of partitions found will be listed under the 'Partitions' section. </source>
            <translation>La liste des partitions trouvées s'affichera dans la section « Partitions ». </translation>
        </message>
        <message>
            <source>If the desired drive does not appear, click on 'Deep Scan'. </source>
            <translation>Si le lecteur souhaité n'apparaît pas, cliquez sur « Analyse approfondie ». </translation>
        </message>
        <message>
            <source>After the desired partition is located, select it and click on 'Scan'. </source>
            <translation>Une fois la partition souhaitée localisée, sélectionnez-la et cliquez sur « Analyser ». </translation>
        </message>
        <message>
            <source>Select Hard Drive to Search Lost Partition</source>
            <translation>Sélectionnez le disque où rechercher la partition perdue</translation>
        </message>
        <message>
            <source>Select Image to Search Lost Partition</source>
            <translation>Sélectionnez l'image où rechercher la partition perdue</translation>
        </message>
        <message>
            <source>Select RAID Disk to Search Lost Partition</source>
            <translation>Sélectionnez le disque RAID où rechercher la partition perdue</translation>
        </message>
        <message>
            <source>Searched Lost Partition History</source>
            <translation>Historique des recherches de partitions</translation>
        </message>
        <message>
            <source>Select Partition</source>
            <translation>Sélectionner la partition</translation>
        </message>
        <message>
            <source>Searching Partitions</source>
            <translation>Recherche de partitions</translation>
        </message>
        <message>
            <source>Partitions Found</source>
            <translation>Partitions trouvées</translation>
        </message>
        <message>
            <source>If you can't find the Partition above, please click on 'Deep Scan'</source>
            <translation>Si vous ne trouvez pas la partition ci-dessus, cliquez sur « Analyse approfondie »</translation>
        </message>
        <message>
            <source>Deep Scan</source>
            <translation>Analyse approf.</translation>
        </message>
        <message>
            <source>Searching Selected Drive</source>
            <translation>Recherche sur le lecteur sélectionné</translation>
        </message>
        <message>
            <source>Completed</source>
            <translation>Terminé</translation>
        </message>
        <message>
            <source>Removable Drive</source>
            <translation>Lecteur amovible</translation>
        </message>
        <message>
            <source>Disk Image</source>
            <translation>Image disque</translation>
        </message>
        <message>
            <source>Virtual Drive</source>
            <translation>Lecteur virtuel</translation>
        </message>
        <message>
            <source>Local Disk</source>
            <translation>Disque local</translation>
        </message>
        <message>
            <source>FIXED</source>
            <translation>FIXE</translation>
        </message>
        <message>
            <source>Untitled Disk</source>
            <translation>Disque sans titre</translation>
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
            <translation>Disque physique</translation>
        </message>
        <message>
            <source>--</source>
            <translation>--</translation>
        </message>
        <message>
            <source>Scanning process cannot be resumed from the current stage.</source>
            <translation>Le processus d'analyse ne peut pas être repris à partir de l'étape actuelle.</translation>
        </message>
        <message>
            <source>Do you wish to abort the scanning process?</source>
            <translation>Voulez-vous interrompre le processus d'analyse ?</translation>
        </message>
        <message>
            <source>Lost Volumes Scan Information</source>
            <translation>Informations d'analyse des volumes perdus</translation>
        </message>
        <message>
            <source>Quorvex Data Recovery Scan</source>
            <translation>Analyse Quorvex Data Recovery</translation>
        </message>
        <message>
            <source>Lost Volumes Scan Information could not be saved.</source>
            <translation>Les informations d'analyse des volumes perdus n'ont pas pu être enregistrées.</translation>
        </message>
        <message>
            <source>%1 exists and is not a file.</source>
            <translation>%1 existe et n'est pas un fichier.</translation>
        </message>
        <message>
            <source>%1 already exists.</source>
            <translation>%1 existe déjà.</translation>
        </message>
        <message>
            <source>Do you want to replace it?</source>
            <translation>Voulez-vous le remplacer ?</translation>
        </message>
        <message>
            <source>Lost Volumes Scan Information is saved successfully.</source>
            <translation>Les informations d'analyse des volumes perdus ont été enregistrées.</translation>
        </message>
        <message>
            <source>The file is not a readable Lost Volumes Scan Information file.</source>
            <translation>Ce fichier n'est pas un fichier d'informations d'analyse des volumes perdus lisible.</translation>
        </message>
        <message>
            <source>Save Scan Information for Lost Volumes?</source>
            <translation>Enregistrer les informations d'analyse des volumes perdus ?</translation>
        </message>
        <message>
            <source>Click Yes if you wish to resume recovery at a later stage.</source>
            <translation>Cliquez sur Oui si vous souhaitez reprendre la récupération ultérieurement.</translation>
        </message>
        <message>
            <source>Do you want to close Quorvex Data Recovery ?</source>
            <translation>Voulez-vous fermer Quorvex Data Recovery ?</translation>
        </message>
        <message>
            <source>Refreshing drive list, Please wait...</source>
            <translation>Actualisation de la liste des lecteurs, veuillez patienter...</translation>
        </message>
        <message>
            <source>Refreshing</source>
            <translation>Actualisation</translation>
        </message>
        <message>
            <source>Parts of the disk could not be read (%1); volumes that lie there may be missing from the list.</source>
            <translation>Certaines parties du disque n'ont pas pu être lues (%1) ; les volumes qui s'y trouvent peuvent manquer dans la liste.</translation>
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
            <translation>Sélectionner une option</translation>
        </message>
        <message>
            <source>Create Image</source>
            <translation>Créer une image</translation>
        </message>
        <message>
            <source>Recover from Existing Image</source>
            <translation>Récupérer depuis une image existante</translation>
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
            <translation>Suivant</translation>
        </message>
        <message>
            <source>Close</source>
            <translation>Fermer</translation>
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
            <translation>Sélectionnez un ou plusieurs fichiers à ouvrir</translation>
        </message>
        <message>
            <source>Some files can't be processed because of file extension mismatch.</source>
            <translation>Certains fichiers ne peuvent pas être traités car leur extension ne correspond pas.</translation>
        </message>
        <message>
            <source>Some files can't be processed because they already exist in the list.</source>
            <translation>Certains fichiers ne peuvent pas être traités car ils figurent déjà dans la liste.</translation>
        </message>
        <message>
            <source>Some files can't be processed because their size is less than 256 bytes.</source>
            <translation>Certains fichiers ne peuvent pas être traités car leur taille est inférieure à 256 octets.</translation>
        </message>
        <message>
            <source>The item you are trying to add is a bundle (folder that seems like a file) and can't be added</source>
            <translation>L'élément que vous essayez d'ajouter est un paquet (dossier qui ressemble à un fichier) et ne peut pas être ajouté</translation>
        </message>
        <message>
            <source>No Signature Found</source>
            <translation>Aucune signature trouvée</translation>
        </message>
        <message>
            <source>more sample files required.</source>
            <translation>fichiers d'exemple supplémentaires requis.</translation>
        </message>
        <message>
            <source>You need to provide at least 10 sample files to add a new file header.</source>
            <translation>Vous devez fournir au moins 10 fichiers d'exemple pour ajouter un nouvel en-tête de fichier.</translation>
        </message>
        <message>
            <source>Some sample files could not be read.</source>
            <translation>Certains fichiers d'exemple n'ont pas pu être lus.</translation>
        </message>
        <message>
            <source>Only %1 of the %2 sample files could be read. You need to provide at least 10 readable sample files to add a new file header.</source>
            <translation>Seuls %1 des %2 fichiers d'exemple ont pu être lus. Vous devez fournir au moins 10 fichiers d'exemple lisibles pour ajouter un nouvel en-tête de fichier.</translation>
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
            <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Ajoutez au moins 10 fichiers d'exemple du nouveau type avec « Ajouter ». Le logiciel en déduit la signature.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
        </message>
        <message>
            <source>Add</source>
            <translation>Ajouter</translation>
        </message>
        <message>
            <source>Reset</source>
            <translation>Réinitialiser</translation>
        </message>
        <message>
            <source>Select Group:</source>
            <translation>Sélectionner le groupe :</translation>
        </message>
        <message>
            <source>Put  Average File Size:</source>
            <translation>Taille moyenne du fichier :</translation>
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
            <translation>Indiquez la signature en saisissant l'en-tête (8 octets maximum, par ex. : 01 ff 0c d1 f4 00 03 05) au format hexadécimal.

Indiquez également son décalage correspondant (entre 0 et 511) au format décimal.</translation>
        </message>
        <message>
            <source>Software Name</source>
            <translation>Nom du logiciel</translation>
        </message>
        <message>
            <source>File Extension</source>
            <translation>Extension de fichier</translation>
        </message>
        <message>
            <source>Group</source>
            <translation>Groupe</translation>
        </message>
        <message>
            <source>Max File Size</source>
            <translation>Taille max. du fichier</translation>
        </message>
        <message>
            <source>Header 
(in hexadecimal)</source>
            <translation>En-tête 
(en hexadécimal)</translation>
        </message>
        <message>
            <source>At offset 
(in decimal)</source>
            <translation>Au décalage 
(en décimal)</translation>
        </message>
    </context>
    <context>
        <name>ManuallyAddHeaderWdgt</name>
        <message>
            <source>Add New File Type Anyway</source>
            <translation>Ajouter quand même le type de fichier</translation>
        </message>
        <message>
            <source>File extension already exists in the list.</source>
            <translation>L'extension de fichier existe déjà dans la liste.</translation>
        </message>
        <message>
            <source>If file signature is different from the one that already exists in the list, you can append the extension with new signature by clicking 'Add New File Type Anyway'.</source>
            <translation>Si la signature de fichier diffère de celle déjà présente dans la liste, vous pouvez ajouter l'extension avec la nouvelle signature en cliquant sur « Ajouter quand même le type de fichier ».</translation>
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
            <translation>Veuillez remplir tous les champs</translation>
        </message>
        <message>
            <source>Please enter file size between 1 KB and 2048 MB</source>
            <translation>Veuillez saisir une taille de fichier comprise entre 1 KB et 2048 MB</translation>
        </message>
        <message>
            <source>Invalid format of header.
Follow instructions in left pane.</source>
            <translation>Format d'en-tête non valide.
Suivez les instructions du volet de gauche.</translation>
        </message>
    </context>
    <context>
        <name>SignatureGroups</name>
        <message>
            <source>Application Files</source>
            <translation>Applications</translation>
        </message>
        <message>
            <source>Document</source>
            <translation>Document</translation>
        </message>
        <message>
            <source>Video</source>
            <translation>Vidéo</translation>
        </message>
        <message>
            <source>Text</source>
            <translation>Texte</translation>
        </message>
        <message>
            <source>Audio</source>
            <translation>Audio</translation>
        </message>
        <message>
            <source>Photos</source>
            <translation>Photos</translation>
        </message>
        <message>
            <source>Archive</source>
            <translation>Archive</translation>
        </message>
        <message>
            <source>Miscellaneous</source>
            <translation>Divers</translation>
        </message>
    </context>
    <context>
        <name>SignatureCatalogue</name>
        <message>
            <source>Could not write the signature file</source>
            <translation>Impossible d'écrire le fichier de signatures</translation>
        </message>
        <message>
            <source>The signature file could not be read, so no file type can be added to it.</source>
            <translation>Le fichier de signatures n'a pas pu être lu ; aucun type de fichier ne peut donc y être ajouté.</translation>
        </message>
        <message>
            <source>No more file types can be added: the signature file already holds the 20 file types of your own that it can tell apart. Remove one to add another.</source>
            <translation>Impossible d'ajouter d'autres types de fichiers : le fichier de signatures contient déjà les 20 types de fichiers personnalisés qu'il peut distinguer. Supprimez-en un pour en ajouter un autre.</translation>
        </message>
        <message>
            <source>A file header has 1 to 15 bytes.</source>
            <translation>Un en-tête de fichier compte de 1 à 15 octets.</translation>
        </message>
        <message>
            <source>The file header must lie within the first 512 bytes of a file.</source>
            <translation>L'en-tête de fichier doit se trouver dans les 512 premiers octets d'un fichier.</translation>
        </message>
        <message>
            <source>The name of the file type must have 1 to 259 characters.</source>
            <translation>Le nom du type de fichier doit comporter de 1 à 259 caractères.</translation>
        </message>
        <message>
            <source>The file extension must have 1 to 15 characters.</source>
            <translation>L'extension de fichier doit comporter de 1 à 15 caractères.</translation>
        </message>
        <message>
            <source>The name and the extension may only hold Western European (Latin-1) characters.</source>
            <translation>Le nom et l'extension ne peuvent contenir que des caractères d'Europe occidentale (Latin-1).</translation>
        </message>
        <message>
            <source>The file size must lie between 1 KB and 2048 MB.</source>
            <translation>La taille du fichier doit être comprise entre 1 KB et 2048 MB.</translation>
        </message>
        <message>
            <source>This file type is not in the signature file.</source>
            <translation>Ce type de fichier ne figure pas dans le fichier de signatures.</translation>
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
            <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Ajouter ou modifier un type de fichier :&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
        </message>
        <message>
            <source>Add File Type</source>
            <translation>Ajouter un type de fichier</translation>
        </message>
        <message>
            <source>Edit File Type</source>
            <translation>Modifier le type de fichier</translation>
        </message>
        <message>
            <source>I don't know how to add file type</source>
            <translation>Je ne sais pas comment ajouter un type de fichier</translation>
        </message>
        <message>
            <source>I know how to add file type</source>
            <translation>Je sais comment ajouter un type de fichier</translation>
        </message>
        <message>
            <source>Using 'Edit Size' button, edit the average size of a file type if listed here. Not applicable to file types that support exact file size recovery.
You can delete user defined file types using 'Remove' button.</source>
            <translation>Le bouton « Modifier la taille » permet de modifier la taille moyenne d'un type de fichier listé ici. Ne s'applique pas aux types de fichiers dont la taille exacte peut être récupérée.
Le bouton « Supprimer » permet de supprimer les types de fichiers définis par l'utilisateur.</translation>
        </message>
        <message>
            <source>Edit Size</source>
            <translation>Modifier la taille</translation>
        </message>
        <message>
            <source>Put New Average Size</source>
            <translation>Nouvelle taille moyenne</translation>
        </message>
        <message>
            <source>Remove</source>
            <translation>Supprimer</translation>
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
            <translation>Type de fichier</translation>
        </message>
        <message>
            <source>Extension</source>
            <translation>Extension</translation>
        </message>
        <message>
            <source>Size(KB)</source>
            <translation>Taille (KB)</translation>
        </message>
        <message>
            <source>Id</source>
            <translation>Id</translation>
        </message>
        <message>
            <source>Please fill the file size</source>
            <translation>Veuillez indiquer la taille du fichier</translation>
        </message>
        <message>
            <source>Please enter file size between 1 KB and 2048 MB</source>
            <translation>Veuillez saisir une taille de fichier comprise entre 1 KB et 2048 MB</translation>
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
            <translation>Liste des fichiers :</translation>
        </message>
        <message>
            <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;For faster scanning and better recovery results, select only those file types that are to be recovered.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
            <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Pour une analyse plus rapide et de meilleurs résultats de récupération, sélectionnez uniquement les types de fichiers à récupérer.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
        </message>
        <message>
            <source>Photo, Audio &amp; Video formats</source>
            <translation>Formats photo, audio et vidéo</translation>
        </message>
        <message>
            <source>Document formats</source>
            <translation>Formats de documents</translation>
        </message>
        <message>
            <source>Archive formats</source>
            <translation>Formats d'archives</translation>
        </message>
        <message>
            <source>Application formats</source>
            <translation>Formats d'applications</translation>
        </message>
        <message>
            <source>Text &amp; other formats</source>
            <translation>Formats texte et autres</translation>
        </message>
        <message>
            <source>File Type</source>
            <translation>Type de fichier</translation>
        </message>
        <message>
            <source>Extension</source>
            <translation>Extension</translation>
        </message>
        <message>
            <source>Size(KB)</source>
            <translation>Taille (KB)</translation>
        </message>
        <message>
            <source>Id</source>
            <translation>Id</translation>
        </message>
        <message>
            <source>Exact Size</source>
            <translation>Taille exacte</translation>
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
            <translation>Détails</translation>
        </message>
        <message>
            <source>Score</source>
            <translation>Score</translation>
        </message>
        <message>
            <source>Start Sector</source>
            <translation>Secteur début</translation>
        </message>
        <message>
            <source>Parity Order</source>
            <translation>Ordre de parité</translation>
        </message>
        <message>
            <source>Block Size</source>
            <translation>Taille de bloc</translation>
        </message>
        <message>
            <source>Select Constructed RAID</source>
            <translation>Sélectionner le RAID reconstruit</translation>
        </message>
        <message>
            <source>Volume(s) found</source>
            <translation>Volume(s) trouvé(s)</translation>
        </message>
        <message>
            <source>HDD Order</source>
            <translation>Ordre des disques</translation>
        </message>
        <message>
            <source>Left Synchronous</source>
            <translation>Gauche synchrone</translation>
        </message>
        <message>
            <source>Left Asynchronous</source>
            <translation>Gauche asynchrone</translation>
        </message>
        <message>
            <source>Right Synchronous</source>
            <translation>Droite synchrone</translation>
        </message>
        <message>
            <source>Right Asynchronous</source>
            <translation>Droite asynchrone</translation>
        </message>
        <message>
            <source>No Parity</source>
            <translation>Sans parité</translation>
        </message>
        <message>
            <source>KB</source>
            <translation>KB</translation>
        </message>
        <message>
            <source>Scanning process cannot be resumed from the current stage.</source>
            <translation>Le processus d'analyse ne peut pas être repris à partir de l'étape actuelle.</translation>
        </message>
        <message>
            <source>Do you wish to abort the scanning process?</source>
            <translation>Voulez-vous interrompre le processus d'analyse ?</translation>
        </message>
        <message>
            <source>Do you want to go back to reconstruct RAID again with new parameters ?</source>
            <translation>Voulez-vous revenir en arrière pour reconstruire le RAID avec de nouveaux paramètres ?</translation>
        </message>
        <message>
            <source>Refreshing drive list, Please wait...</source>
            <translation>Actualisation de la liste des lecteurs, veuillez patienter...</translation>
        </message>
        <message>
            <source>Refreshing</source>
            <translation>Actualisation</translation>
        </message>
        <message>
            <source>No correct RAID parameters found based on given inputs.
Try again by providing different set of parameters.</source>
            <translation>Aucun paramètre RAID correct trouvé d'après les données fournies.
Réessayez avec un autre jeu de paramètres.</translation>
        </message>
        <message>
            <source>No RAID Volume found. Create virtual RAID hard drive to search for lost volumes.</source>
            <translation>Aucun volume RAID trouvé. Créez un disque dur RAID virtuel pour rechercher les volumes perdus.</translation>
        </message>
        <message>
            <source>Scanning for RAID Volumes</source>
            <translation>Analyse des volumes RAID</translation>
        </message>
        <message>
            <source>Searching RAID Volumes...</source>
            <translation>Recherche des volumes RAID...</translation>
        </message>
        <message>
            <source>Select probable RAID reconstruction from above list and click 'Show Volume List' button. You can select only one list at a time.</source>
            <translation>Sélectionnez une reconstruction RAID probable dans la liste ci-dessus et cliquez sur le bouton « Afficher les volumes ». Vous ne pouvez sélectionner qu'une liste à la fois.</translation>
        </message>
        <message>
            <source>Important Information</source>
            <translation>Information importante</translation>
        </message>
        <message>
            <source>Select RAID from the list to proceed.</source>
            <translation>Sélectionnez un RAID dans la liste pour continuer.</translation>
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
            <translation>Sélectionner le RAID reconstruit</translation>
        </message>
        <message>
            <source>Scanning RAID Drives</source>
            <translation>Analyse des lecteurs RAID</translation>
        </message>
        <message>
            <source>Show Volume List</source>
            <translation>Afficher les volumes</translation>
        </message>
        <message>
            <source>Create Virtual RAID Drive</source>
            <translation>Créer un lecteur RAID virtuel</translation>
        </message>
        <message>
            <source>Stop</source>
            <translation>Arrêter</translation>
        </message>
        <message>
            <source>Searching</source>
            <translation>Recherche</translation>
        </message>
        <message>
            <source>Select probable RAID reconstruction from above list and click 'Show Volume List' button.You can select only one list at a time.</source>
            <translation>Sélectionnez une reconstruction RAID probable dans la liste ci-dessus et cliquez sur le bouton « Afficher les volumes ». Vous ne pouvez sélectionner qu'une liste à la fois.</translation>
        </message>
    </context>
    <context>
        <name>CreateImage</name>
        <message>
            <source>Create Image</source>
            <translation>Créer une image</translation>
        </message>
        <message>
            <source>Create exact replica of the drive or partition you wish to recover data from to speed up the recovery process. </source>
            <translation>Créez une copie exacte du lecteur ou de la partition dont vous souhaitez récupérer les données afin d'accélérer la récupération. </translation>
        </message>
        <message>
            <source>Select the drive or partition and click on 'Start Imaging' to begin the process. </source>
            <translation>Sélectionnez le lecteur ou la partition et cliquez sur « Créer l'image » pour lancer le processus. </translation>
        </message>
        <message>
            <source>To create an image of a particular region select the region through 'Advanced Settings' below. </source>
            <translation>Pour créer l'image d'une zone particulière, sélectionnez la zone via « Paramètres avancés » ci-dessous. </translation>
        </message>
        <message>
            <source>Size</source>
            <translation>Taille</translation>
        </message>
        <message>
            <source>Local Disk</source>
            <translation>Disque local</translation>
        </message>
        <message>
            <source>Physical Disk</source>
            <translation>Disque physique</translation>
        </message>
        <message>
            <source>Removable Disk</source>
            <translation>Disque amovible</translation>
        </message>
        <message>
            <source>Advanced Settings</source>
            <translation>Paramètres avancés</translation>
        </message>
        <message>
            <source>Start Imaging</source>
            <translation>Créer l'image</translation>
        </message>
        <message>
            <source>Select Drive or Partition to Start Imaging</source>
            <translation>Sélectionnez le lecteur ou la partition pour démarrer la création d'image</translation>
        </message>
        <message>
            <source>Media Name</source>
            <translation>Nom du support</translation>
        </message>
        <message>
            <source>Type</source>
            <translation>Type</translation>
        </message>
        <message>
            <source>File System</source>
            <translation>Syst. de fichiers</translation>
        </message>
        <message>
            <source>Untitled Disk</source>
            <translation>Disque sans titre</translation>
        </message>
        <message>
            <source>Source and destination volume are same. Please select another location as destination.</source>
            <translation>Le volume source et le volume de destination sont identiques. Veuillez sélectionner un autre emplacement comme destination.</translation>
        </message>
        <message>
            <source>Not Enough Space Available</source>
            <translation>Espace disponible insuffisant</translation>
        </message>
        <message>
            <source>The drive chosen for imaging is no longer attached. No image was made.</source>
            <translation>Le lecteur choisi pour l'image n'est plus connecté. Aucune image n'a été créée.</translation>
        </message>
        <message>
            <source>Creating Media Image to Save</source>
            <translation>Enregistrer l'image du support</translation>
        </message>
        <message>
            <source>Exceeded limit of file name or file location.</source>
            <translation>Nom ou emplacement du fichier trop long.</translation>
        </message>
        <message>
            <source>Please use short file name or file location to create image.</source>
            <translation>Veuillez utiliser un nom ou un emplacement de fichier plus court pour créer l'image.</translation>
        </message>
        <message>
            <source>The chosen name is a folder. Please choose another name for the image.</source>
            <translation>Le nom choisi est un dossier. Veuillez choisir un autre nom pour l'image.</translation>
        </message>
        <message>
            <source>The image file already exists.</source>
            <translation>Le fichier image existe déjà.</translation>
        </message>
        <message>
            <source>Do you wish to replace it?</source>
            <translation>Voulez-vous le remplacer ?</translation>
        </message>
        <message>
            <source>CD/DVD</source>
            <translation>CD/DVD</translation>
        </message>
        <message>
            <source>Drive</source>
            <translation>Lecteur</translation>
        </message>
    </context>
    <context>
        <name>CreatingImageWindow</name>
        <message>
            <source>Create Image</source>
            <translation>Créer une image</translation>
        </message>
        <message>
            <source>Create exact replica of the drive or partition you wish to recover data from to speed up the recovery process. </source>
            <translation>Créez une copie exacte du lecteur ou de la partition dont vous souhaitez récupérer les données afin d'accélérer la récupération. </translation>
        </message>
        <message>
            <source>Select the drive or partition and click on 'Start Imaging' to begin the process. </source>
            <translation>Sélectionnez le lecteur ou la partition et cliquez sur « Créer l'image » pour lancer le processus. </translation>
        </message>
        <message>
            <source>To create an image of a particular region select the region through 'Advanced Settings' below. </source>
            <translation>Pour créer l'image d'une zone particulière, sélectionnez la zone via « Paramètres avancés » ci-dessous. </translation>
        </message>
        <message>
            <source>Size</source>
            <translation>Taille</translation>
        </message>
        <message>
            <source>Local Disk</source>
            <translation>Disque local</translation>
        </message>
        <message>
            <source>Physical Disk</source>
            <translation>Disque physique</translation>
        </message>
        <message>
            <source>Removable Disk</source>
            <translation>Disque amovible</translation>
        </message>
        <message>
            <source>Scanning process cannot be resumed from the current stage.</source>
            <translation>Le processus d'analyse ne peut pas être repris à partir de l'étape actuelle.</translation>
        </message>
        <message>
            <source>Do you wish to abort the scanning process?</source>
            <translation>Voulez-vous interrompre le processus d'analyse ?</translation>
        </message>
        <message>
            <source>Stop</source>
            <translation>Arrêter</translation>
        </message>
        <message>
            <source>Scan</source>
            <translation>Analyser</translation>
        </message>
        <message>
            <source>Creating Image</source>
            <translation>Création de l'image</translation>
        </message>
        <message>
            <source>Image Name</source>
            <translation>Nom de l'image</translation>
        </message>
        <message>
            <source>Creating and saving image at: </source>
            <translation>Création et enregistrement de l'image dans : </translation>
        </message>
        <message>
            <source>Image Created Successfully</source>
            <translation>Image créée avec succès</translation>
        </message>
        <message>
            <source>Image Aborted</source>
            <translation>Image interrompue</translation>
        </message>
        <message>
            <source>Image could not be created: %1</source>
            <translation>L'image n'a pas pu être créée : %1</translation>
        </message>
        <message>
            <source>Image Location:</source>
            <translation>Emplacement de l'image :</translation>
        </message>
        <message>
            <source>Image Created On:</source>
            <translation>Image créée le :</translation>
        </message>
        <message>
            <source>Image Type:</source>
            <translation>Type d'image :</translation>
        </message>
        <message>
            <source>Local Disk Size:</source>
            <translation>Taille du disque local :</translation>
        </message>
        <message>
            <source>File System:</source>
            <translation>Système de fichiers :</translation>
        </message>
        <message>
            <source>Local Disk Type:</source>
            <translation>Type de disque local :</translation>
        </message>
        <message>
            <source>CD</source>
            <translation>CD</translation>
        </message>
        <message>
            <source>Start Sector</source>
            <translation>Secteur de début</translation>
        </message>
        <message>
            <source>End Sector</source>
            <translation>Secteur de fin</translation>
        </message>
        <message>
            <source>Another image is being written.</source>
            <translation>Une autre image est en cours d'écriture.</translation>
        </message>
        <message>
            <source>Disk Image</source>
            <translation>Image disque</translation>
        </message>
        <message>
            <source>Volume Image</source>
            <translation>Image de volume</translation>
        </message>
        <message>
            <source>Local Disk in Disk Image</source>
            <translation>Disque local dans l'image disque</translation>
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
            <translation>Secteur de début des lecteurs inconnu. Afficher la liste des secteurs de début probables</translation>
        </message>
        <message>
            <source>RAID Parity Order Map</source>
            <translation>Ordre de parité RAID</translation>
        </message>
        <message>
            <source>Select RAID Parameters</source>
            <translation>Sélectionner les paramètres RAID</translation>
        </message>
        <message>
            <source>Select Parity Repetition/Delay</source>
            <translation>Répétition/délai de parité</translation>
        </message>
        <message>
            <source>Select Stripe/Block Size</source>
            <translation>Taille de bande/bloc</translation>
        </message>
        <message>
            <source>Select one or more block size:</source>
            <translation>Une ou plusieurs tailles de bloc :</translation>
        </message>
        <message>
            <source>Select Parity Order/Rotation</source>
            <translation>Ordre/rotation de parité</translation>
        </message>
        <message>
            <source>Select one or more parity order:</source>
            <translation>Un ou plusieurs ordres de parité :</translation>
        </message>
        <message>
            <source>Select one or more probable start sectors</source>
            <translation>Sélectionnez un ou plusieurs secteurs de début probables</translation>
        </message>
        <message>
            <source>If desired start sector is not listed, you can add here. (Max 32 entries allowed).</source>
            <translation>Si le secteur de début souhaité manque, ajoutez-le ici (32 entrées au maximum).</translation>
        </message>
        <message>
            <source>Add Sector</source>
            <translation>Ajouter</translation>
        </message>
        <message>
            <source>RAID 6 Type</source>
            <translation>Type de RAID 6</translation>
        </message>
        <message>
            <source>Select Hard Drives to Reconstruct RAID</source>
            <translation>Sélectionnez les disques durs pour reconstruire le RAID</translation>
        </message>
        <message>
            <source>Move hard drives up/down for disk order</source>
            <translation>Ordre des disques : déplacer haut/bas</translation>
        </message>
    </context>
    <context>
        <name>RecoveryFromImage</name>
        <message>
            <source>Scan</source>
            <translation>Analyser</translation>
        </message>
        <message>
            <source>Recovery from Image</source>
            <translation>Récupération depuis une image</translation>
        </message>
        <message>
            <source>Add</source>
            <translation>Ajouter</translation>
        </message>
        <message>
            <source>Remove</source>
            <translation>Supprimer</translation>
        </message>
        <message>
            <source>Reset</source>
            <translation>Réinitialiser</translation>
        </message>
        <message>
            <source>All existing drive images that have been found are listed here. </source>
            <translation>Toutes les images de lecteur existantes trouvées sont listées ici. </translation>
        </message>
        <message>
            <source>To begin recovering your data from any of the images, please select the desired image file from the 'Image Name' section and click on 'Scan' to begin the data recovery process.</source>
            <translation>Pour commencer à récupérer vos données depuis l'une des images, sélectionnez le fichier image souhaité dans la section « Nom de l'image » et cliquez sur « Analyser » pour lancer la récupération des données.</translation>
        </message>
        <message>
            <source>Image Name</source>
            <translation>Nom de l'image</translation>
        </message>
        <message>
            <source>Size</source>
            <translation>Taille</translation>
        </message>
        <message>
            <source>Image Location:</source>
            <translation>Emplacement de l'image :</translation>
        </message>
        <message>
            <source>Image Created On:</source>
            <translation>Image créée le :</translation>
        </message>
        <message>
            <source>Image Type:</source>
            <translation>Type d'image :</translation>
        </message>
        <message>
            <source>Local Disk Size:</source>
            <translation>Taille du disque local :</translation>
        </message>
        <message>
            <source>File System:</source>
            <translation>Système de fichiers :</translation>
        </message>
        <message>
            <source>Local Disk Type:</source>
            <translation>Type de disque local :</translation>
        </message>
        <message>
            <source>Local Disk in Disk Image</source>
            <translation>Disque local dans l'image disque</translation>
        </message>
        <message>
            <source>Open File</source>
            <translation>Ouvrir un fichier</translation>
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
            <translation>Nom du support</translation>
        </message>
        <message>
            <source>ID</source>
            <translation>ID</translation>
        </message>
        <message>
            <source>Label</source>
            <translation>Nom</translation>
        </message>
        <message>
            <source>Type</source>
            <translation>Type</translation>
        </message>
        <message>
            <source>Size</source>
            <translation>Taille</translation>
        </message>
        <message>
            <source>File System</source>
            <translation>Syst. fich.</translation>
        </message>
        <message>
            <source>Disk No</source>
            <translation>N° disque</translation>
        </message>
        <message>
            <source>Select Volume to Recover Data</source>
            <translation>Sélectionnez le volume dont récupérer les données</translation>
        </message>
        <message>
            <source>Reconstruct RAID</source>
            <translation>Reconstruire le RAID</translation>
        </message>
        <message>
            <source>Load Reconstructed RAID</source>
            <translation>Charger RAID reconstruit</translation>
        </message>
        <message>
            <source>Scan</source>
            <translation>Analyser</translation>
        </message>
        <message>
            <source>RAID Recovery</source>
            <translation>Récupération RAID</translation>
        </message>
        <message>
            <source>Select the RAID Volume and click 'Scan' to begin the recovery process. </source>
            <translation>Sélectionnez le volume RAID et cliquez sur « Analyser » pour lancer la récupération. </translation>
        </message>
        <message>
            <source>If your volume is not displayed in the list, select Physical Disk and click 'Scan' to search for lost volumes. </source>
            <translation>Si votre volume n'apparaît pas dans la liste, sélectionnez Disque physique et cliquez sur « Analyser » pour rechercher les volumes perdus. </translation>
        </message>
        <message>
            <source>Physical Disk</source>
            <translation>Disque physique</translation>
        </message>
        <message>
            <source>Volume(s)</source>
            <translation>Volume(s)</translation>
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
            <translation>Lecteur virtuel</translation>
        </message>
        <message>
            <source>Refreshing drive list, Please wait...</source>
            <translation>Actualisation de la liste des lecteurs, veuillez patienter...</translation>
        </message>
        <message>
            <source>Refreshing</source>
            <translation>Actualisation</translation>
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
            <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Quorvex Data Recovery peut reprendre une analyse précédemment incomplète si ses informations ont été enregistrées. Cliquez sur « Reprendre la récupération » ci-dessous pour reprendre la récupération des données. &lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
        </message>
        <message>
            <source>Resume Recovery</source>
            <translation>Reprendre la récupération</translation>
        </message>
        <message>
            <source>Add</source>
            <translation>Ajouter</translation>
        </message>
        <message>
            <source>Remove</source>
            <translation>Supprimer</translation>
        </message>
        <message>
            <source>Reset</source>
            <translation>Rétablir</translation>
        </message>
        <message>
            <source>Resume Recovery:</source>
            <translation>Reprendre la récup. :</translation>
        </message>
    </context>
    <context>
        <name>ResumeRecovery</name>
        <message>
            <source>%1, image file %2 (attach it again as a loop device)</source>
            <translation>%1, fichier image %2 (à rattacher comme périphérique loop)</translation>
        </message>
        <message>
            <source>it cannot be read (%1).</source>
            <translation>il ne peut pas être lu (%1).</translation>
        </message>
        <message>
            <source>it is not a scan information file of Quorvex Data Recovery.</source>
            <translation>ce n'est pas un fichier d'informations d'analyse de Quorvex Data Recovery.</translation>
        </message>
        <message>
            <source>it is cut short: the file ends inside its header.</source>
            <translation>il est tronqué : le fichier se termine dans son en-tête.</translation>
        </message>
        <message>
            <source>it was written by another version of Quorvex Data Recovery.</source>
            <translation>il a été écrit par une autre version de Quorvex Data Recovery.</translation>
        </message>
        <message>
            <source>its contents are damaged or cut short.</source>
            <translation>son contenu est endommagé ou tronqué.</translation>
        </message>
        <message>
            <source>The scan information file %1 cannot be resumed: %2</source>
            <translation>Le fichier d'informations d'analyse %1 ne peut pas être repris : %2</translation>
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
            <translation>Nom du fichier : </translation>
        </message>
        <message>
            <source>File Size: </source>
            <translation>Taille du fichier : </translation>
        </message>
        <message>
            <source>File Location: </source>
            <translation>Emplacement du fichier : </translation>
        </message>
        <message>
            <source>Saved Scan Type: </source>
            <translation>Type d'analyse enregistrée : </translation>
        </message>
        <message>
            <source>Lost Volumes Saved Scan</source>
            <translation>Analyse enregistrée des volumes perdus</translation>
        </message>
        <message>
            <source>Scan Information of: </source>
            <translation>Informations d'analyse de : </translation>
        </message>
        <message>
            <source>Scan Date: </source>
            <translation>Date de l'analyse : </translation>
        </message>
        <message>
            <source>It is not a valid scan file.</source>
            <translation>Ce n'est pas un fichier d'analyse valide.</translation>
        </message>
        <message>
            <source>Please select a valid scan file or Image that is created by Quorvex Data Recovery.</source>
            <translation>Veuillez sélectionner un fichier d'analyse ou une image valide créé(e) par Quorvex Data Recovery.</translation>
        </message>
        <message>
            <source>Open File</source>
            <translation>Ouvrir un fichier</translation>
        </message>
        <message>
            <source>Untitled Disk</source>
            <translation>Disque sans titre</translation>
        </message>
        <message>
            <source>Checking connected drives...</source>
            <translation>Vérification des lecteurs connectés...</translation>
        </message>
        <message>
            <source>Refreshing list...</source>
            <translation>Actualisation de la liste...</translation>
        </message>
        <message>
            <source>Please make sure to connect the media whose scan information is being used for recovery.</source>
            <translation>Veuillez vous assurer de connecter le support dont les informations d'analyse sont utilisées pour la récupération.</translation>
        </message>
        <message>
            <source>If scan information is of an image file please verify that it is present at the same location.</source>
            <translation>Si les informations d'analyse concernent un fichier image, vérifiez que celui-ci se trouve toujours au même emplacement.</translation>
        </message>
        <message>
            <source>Drive/Media or Image Name : </source>
            <translation>Lecteur/support ou nom de l'image : </translation>
        </message>
        <message>
            <source>The scanned medium was not found.</source>
            <translation>Le support analysé est introuvable.</translation>
        </message>
    </context>
    <context>
        <name>MacFileSys</name>
        <message>
            <source>FAT Folders</source>
            <translation>Dossiers FAT</translation>
        </message>
        <message>
            <source>NTFS Folders</source>
            <translation>Dossiers NTFS</translation>
        </message>
        <message>
            <source>Folder</source>
            <translation>Dossier</translation>
        </message>
    </context>
    <context>
        <name>ScanInfo</name>
        <message>
            <source>This scan cannot be saved.</source>
            <translation>Cette analyse ne peut pas être enregistrée.</translation>
        </message>
        <message>
            <source>This scan cannot be loaded.</source>
            <translation>Cette analyse ne peut pas être chargée.</translation>
        </message>
        <message>
            <source>The path of the scanned image is too long to be saved: %1</source>
            <translation>Le chemin de l'image analysée est trop long pour être enregistré : %1</translation>
        </message>
        <message>
            <source>A scan of a volume with clusters of 32 MB cannot be saved.</source>
            <translation>Une analyse d'un volume avec des clusters de 32 MB ne peut pas être enregistrée.</translation>
        </message>
        <message>
            <source>The exFAT work files of this scan cannot be read.</source>
            <translation>Les fichiers de travail exFAT de cette analyse ne peuvent pas être lus.</translation>
        </message>
        <message>
            <source>The work files of the scan cannot be made in the program's private folder.</source>
            <translation>Les fichiers de travail de l'analyse ne peuvent pas être créés dans le dossier privé du programme.</translation>
        </message>
        <message>
            <source>The source path is too long to be saved: %1</source>
            <translation>Le chemin de la source est trop long pour être enregistré : %1</translation>
        </message>
        <message>
            <source>The source name is too long to be saved: %1</source>
            <translation>Le nom de la source est trop long pour être enregistré : %1</translation>
        </message>
        <message>
            <source>the engine tables do not match the header</source>
            <translation>les tables des moteurs ne correspondent pas à l'en-tête</translation>
        </message>
        <message>
            <source>unknown scan file kind</source>
            <translation>type de fichier d'analyse inconnu</translation>
        </message>
        <message>
            <source>too many drive-list records</source>
            <translation>trop d'entrées dans la liste des lecteurs</translation>
        </message>
        <message>
            <source>a found entry's name does not fit its record</source>
            <translation>le nom d'une entrée trouvée ne tient pas dans son enregistrement</translation>
        </message>
        <message>
            <source>a lost-volume file holds volumes only</source>
            <translation>un fichier de volumes perdus ne contient que des volumes</translation>
        </message>
        <message>
            <source>damaged scan file</source>
            <translation>fichier d'analyse endommagé</translation>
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
            <translation>Désactiver l'aperçu pendant l'analyse peut accélérer considérablement l'analyse.</translation>
        </message>
        <message>
            <source>Preview corrupt photos in safe mode</source>
            <translation>Aperçu des photos endommagées en mode sans échec</translation>
        </message>
        <message>
            <source>This option shows preview of corrupt photos in safe mode. It takes some additional time in processing.</source>
            <translation>Cette option affiche l'aperçu des photos endommagées en mode sans échec. Le traitement prend un peu plus de temps.</translation>
        </message>
        <message>
            <source>Preview:</source>
            <translation>Aperçu :</translation>
        </message>
    </context>
    <context>
        <name>GeneralPreference</name>
        <message>
            <source>Turn On Preview</source>
            <translation>Activer l'aperçu</translation>
        </message>
        <message>
            <source>Turn Off Preview</source>
            <translation>Désactiver l'aperçu</translation>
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
            <translation>Paramètres avancés</translation>
        </message>
        <message>
            <source>Resume Recovery</source>
            <translation>Reprendre la récupération</translation>
        </message>
        <message>
            <source>Preview</source>
            <translation>Aperçu</translation>
        </message>
        <message>
            <source>File List</source>
            <translation>Liste des fichiers</translation>
        </message>
        <message>
            <source>Add File Type</source>
            <translation>Ajouter un type</translation>
        </message>
        <message>
            <source>Update</source>
            <translation>Mise à jour</translation>
        </message>
        <message>
            <source>Help</source>
            <translation>Aide</translation>
        </message>
        <message>
            <source>Languages</source>
            <translation>Langues</translation>
        </message>
        <message>
            <source>Close</source>
            <translation>Fermer</translation>
        </message>
        <message>
            <source>New Header Added Successfully.</source>
            <translation>Nouvel en-tête ajouté avec succès.</translation>
        </message>
        <message>
            <source>New header will be listed in the file format group under Advanced Settings.</source>
            <translation>Le nouvel en-tête sera listé dans le groupe de formats de fichiers sous Paramètres avancés.</translation>
        </message>
        <message>
            <source>Failed to add new header.</source>
            <translation>Échec de l'ajout du nouvel en-tête.</translation>
        </message>
        <message>
            <source>New header can't be processed due to zero average size of file.</source>
            <translation>Le nouvel en-tête ne peut pas être traité car la taille moyenne du fichier est nulle.</translation>
        </message>
        <message>
            <source>For adding a new header, put average file size between 1 KB and 2048 MB.</source>
            <translation>Pour ajouter un nouvel en-tête, indiquez une taille moyenne de fichier comprise entre 1 KB et 2048 MB.</translation>
        </message>
    </context>
    <context>
        <name>ThreadForSavingScanInfo</name>
        <message>
            <source>Invalid Handle</source>
            <translation>Handle non valide</translation>
        </message>
        <message>
            <source>The chosen name is not a regular file.</source>
            <translation>Le nom choisi n'est pas un fichier ordinaire.</translation>
        </message>
        <message>
            <source>The file could not be written</source>
            <translation>Le fichier n'a pas pu être écrit</translation>
        </message>
        <message>
            <source>The file could not be closed</source>
            <translation>Le fichier n'a pas pu être fermé</translation>
        </message>
        <message>
            <source>Scan information is being saved or loaded. Please wait.</source>
            <translation>Les informations d'analyse sont en cours d'enregistrement ou de chargement. Veuillez patienter.</translation>
        </message>
        <message>
            <source>The path is too long for a scan information file: %1</source>
            <translation>Le chemin est trop long pour un fichier d'informations d'analyse : %1</translation>
        </message>
        <message>
            <source>This scan cannot be saved.</source>
            <translation>Cette analyse ne peut pas être enregistrée.</translation>
        </message>
        <message>
            <source>A found entry's name does not fit the file: %1</source>
            <translation>Le nom d'une entrée trouvée ne tient pas dans le fichier : %1</translation>
        </message>
        <message>
            <source>Error in Scan File</source>
            <translation>Erreur dans le fichier d'analyse</translation>
        </message>
        <message>
            <source>The scanned source was not found.</source>
            <translation>La source analysée est introuvable.</translation>
        </message>
        <message>
            <source>Untitled Disk</source>
            <translation>Disque sans titre</translation>
        </message>
        <message>
            <source>Entries Found</source>
            <translation>Entrées trouvées</translation>
        </message>
    </context>
    <context>
        <name>ScanInfoWindowLink</name>
        <message>
            <source>SaveScanInformation</source>
            <translation>Enregistrer les informations d'analyse</translation>
        </message>
        <message>
            <source>The file already exists.</source>
            <translation>Le fichier existe déjà.</translation>
        </message>
        <message>
            <source>Do you want to replace %1?</source>
            <translation>Voulez-vous remplacer %1 ?</translation>
        </message>
        <message>
            <source>Saved Scan</source>
            <translation>Analyse enregistrée</translation>
        </message>
        <message>
            <source>Scan information is being saved or loaded. Please wait.</source>
            <translation>Les informations d'analyse sont en cours d'enregistrement ou de chargement. Veuillez patienter.</translation>
        </message>
        <message>
            <source>The path is too long for a scan information file: %1</source>
            <translation>Le chemin est trop long pour un fichier d'informations d'analyse : %1</translation>
        </message>
        <message>
            <source>Scan information is saved successfully.</source>
            <translation>Les informations d'analyse ont été enregistrées.</translation>
        </message>
        <message>
            <source>Scan information saving aborted.</source>
            <translation>Enregistrement des informations d'analyse interrompu.</translation>
        </message>
        <message>
            <source>Scan information could not be saved.</source>
            <translation>Les informations d'analyse n'ont pas pu être enregistrées.</translation>
        </message>
    </context>
    <context>
        <name>QPreferencesMainWindow</name>
        <message>
            <source>English</source>
            <translation>Anglais</translation>
        </message>
        <message>
            <source>German</source>
            <translation>Allemand</translation>
        </message>
        <message>
            <source>French</source>
            <translation>Français</translation>
        </message>
        <message>
            <source>Italian</source>
            <translation>Italien</translation>
        </message>
        <message>
            <source>Spanish</source>
            <translation>Espagnol</translation>
        </message>
        <message>
            <source>Japanese</source>
            <translation>Japonais</translation>
        </message>
        <message>
            <source>Chinese</source>
            <translation>Chinois</translation>
        </message>
    </context>
    <context>
        <name>GetVol</name>
        <message>
            <source>FreeSpace</source>
            <translation>EspaceLibre</translation>
        </message>
        <message>
            <source>Untitled</source>
            <translation>Sans titre</translation>
        </message>
    </context>
    <context>
        <name>GlobalApp</name>
        <message>
            <source>The signature file "%1" is missing. Deep scans cannot recognise files by their contents until it is restored.</source>
            <translation>Le fichier de signatures « %1 » est manquant. Les analyses approfondies ne peuvent pas reconnaître les fichiers d'après leur contenu tant qu'il n'est pas restauré.</translation>
        </message>
        <message>
            <source>The signature file "%1" could not be read. Deep scans cannot recognise files by their contents until it is restored.</source>
            <translation>Le fichier de signatures « %1 » n'a pas pu être lu. Les analyses approfondies ne peuvent pas reconnaître les fichiers d'après leur contenu tant qu'il n'est pas restauré.</translation>
        </message>
        <message>
            <source>The signature file "%1" is empty. Deep scans cannot recognise files by their contents until it is restored.</source>
            <translation>Le fichier de signatures « %1 » est vide. Les analyses approfondies ne peuvent pas reconnaître les fichiers d'après leur contenu tant qu'il n'est pas restauré.</translation>
        </message>
        <message>
            <source>The signature file "%1" is damaged. Only its first %2 signatures are used.</source>
            <translation>Le fichier de signatures « %1 » est endommagé. Seules ses %2 premières signatures sont utilisées.</translation>
        </message>
    </context>
    <context>
        <name>QCreateImageThread</name>
        <message>
            <source>The image file could not be written to the end: %1. Check that the destination has enough free space.</source>
            <translation>Le fichier image n'a pas pu être écrit jusqu'au bout : %1. Vérifiez que la destination dispose de suffisamment d'espace libre.</translation>
        </message>
        <message>
            <source>The image file could not be created: %1</source>
            <translation>Le fichier image n'a pas pu être créé : %1</translation>
        </message>
        <message>
            <source>Reading Sector  </source>
            <translation>Lecture du secteur  </translation>
        </message>
        <message>
            <source> of  </source>
            <translation> sur  </translation>
        </message>
        <message>
            <source>Processed </source>
            <translation>Traité : </translation>
        </message>
        <message>
            <source> MB of </source>
            <translation> MB sur </translation>
        </message>
        <message>
            <source>MB</source>
            <translation>MB</translation>
        </message>
        <message>
            <source>This source cannot be imaged.</source>
            <translation>Impossible de créer une image de cette source.</translation>
        </message>
        <message>
            <source>The source could not be opened: %1</source>
            <translation>La source n'a pas pu être ouverte : %1</translation>
        </message>
    </context>
    <context>
        <name>QSavingFilesThread</name>
        <message>
            <source>File</source>
            <translation>Fichier</translation>
        </message>
        <message>
            <source>cannot be created: %1</source>
            <translation>ne peut pas être créé : %1</translation>
        </message>
        <message>
            <source>not saved: its data could not be read</source>
            <translation>non enregistré : ses données n'ont pas pu être lues</translation>
        </message>
        <message>
            <source>write failed: %1</source>
            <translation>échec de l'écriture : %1</translation>
        </message>
        <message>
            <source>incomplete: saving was stopped</source>
            <translation>incomplet : l'enregistrement a été arrêté</translation>
        </message>
        <message>
            <source>incomplete: unreadable sectors were written as zeros</source>
            <translation>incomplet : les secteurs illisibles ont été écrits sous forme de zéros</translation>
        </message>
        <message>
            <source>incomplete: the data ends before the file's size</source>
            <translation>incomplet : les données s'arrêtent avant la taille du fichier</translation>
        </message>
        <message>
            <source>the volume is not open</source>
            <translation>le volume n'est pas ouvert</translation>
        </message>
        <message>
            <source>the %1 volume is not open</source>
            <translation>le volume %1 n'est pas ouvert</translation>
        </message>
        <message>
            <source>the CD/DVD drive is not open</source>
            <translation>le lecteur CD/DVD n'est pas ouvert</translation>
        </message>
        <message>
            <source>the HFS volume is not open</source>
            <translation>le volume HFS n'est pas ouvert</translation>
        </message>
        <message>
            <source>NTFS records of this volume cannot be read</source>
            <translation>les enregistrements NTFS de ce volume ne peuvent pas être lus</translation>
        </message>
        <message>
            <source>not saved: its first sector cannot be placed</source>
            <translation>non enregistré : son premier secteur ne peut pas être localisé</translation>
        </message>
        <message>
            <source>not saved: its header could not be read</source>
            <translation>non enregistré : son en-tête n'a pas pu être lu</translation>
        </message>
        <message>
            <source>incomplete: the clip's media could not be searched for</source>
            <translation>incomplet : le support du clip n'a pas pu être recherché</translation>
        </message>
        <message>
            <source>incomplete: the clip's media was not found again</source>
            <translation>incomplet : le support du clip n'a pas été retrouvé</translation>
        </message>
        <message>
            <source>incomplete: a read of the clip failed</source>
            <translation>incomplet : une lecture du clip a échoué</translation>
        </message>
        <message>
            <source>not saved: the file's first sector cannot be placed</source>
            <translation>non enregistré : le premier secteur du fichier ne peut pas être localisé</translation>
        </message>
        <message>
            <source>not saved: the embedded picture claims %1 bytes</source>
            <translation>non enregistré : l'image incorporée indique %1 octets</translation>
        </message>
        <message>
            <source>Saving Files...</source>
            <translation>Enregistrement des fichiers...</translation>
        </message>
        <message>
            <source>the destination cannot be opened: %1</source>
            <translation>la destination ne peut pas être ouverte : %1</translation>
        </message>
        <message>
            <source>#Root</source>
            <translation>#Root</translation>
        </message>
        <message>
            <source>the archive cannot be created: %1</source>
            <translation>l'archive ne peut pas être créée : %1</translation>
        </message>
        <message>
            <source>the archive could not be finished and was removed: %1</source>
            <translation>l'archive n'a pas pu être finalisée et a été supprimée : %1</translation>
        </message>
        <message>
            <source>not saved: the archive %1 could not be finished</source>
            <translation>non enregistré : l'archive %1 n'a pas pu être finalisée</translation>
        </message>
        <message>
            <source>the folder cannot be created: %1</source>
            <translation>le dossier ne peut pas être créé : %1</translation>
        </message>
        <message>
            <source>Folder</source>
            <translation>Dossier</translation>
        </message>
        <message>
            <source>not saved: the folders nest too deep</source>
            <translation>non enregistré : les dossiers sont imbriqués trop profondément</translation>
        </message>
        <message>
            <source>no saver for this file system</source>
            <translation>aucun module d'enregistrement pour ce système de fichiers</translation>
        </message>
    </context>
    <context>
        <name>ThreadForSearchVolume</name>
        <message>
            <source>Reading Sector</source>
            <translation>Lecture du secteur</translation>
        </message>
        <message>
            <source> of </source>
            <translation> sur </translation>
        </message>
        <message>
            <source>Std Vol </source>
            <translation>Vol std </translation>
        </message>
        <message>
            <source>Verifying volumes</source>
            <translation>Vérification des volumes</translation>
        </message>
        <message>
            <source>Adv Vol </source>
            <translation>Vol av </translation>
        </message>
    </context>
    <context>
        <name>SelectRegionWidget</name>
        <message>
            <source>The ending sector is the last sector copied into the image; it is included.</source>
            <translation>Le secteur de fin est le dernier secteur copié dans l'image ; il est inclus.</translation>
        </message>
    </context>
    <context>
        <name>CreatingImageWindow</name>
        <message>
            <source>the image holds %1 sectors where %2 were to be copied.</source>
            <translation>l'image contient %1 secteurs alors que %2 devaient être copiés.</translation>
        </message>
    </context>
    <context>
        <name>RecoveryFromImage</name>
        <message>
            <source>"%1" is not a disk image made by this program: its name does not end in ".img". Raw copies and CD/DVD images (.iso) cannot be added here.</source>
            <translation>« %1 » n'est pas une image disque créée par ce programme : son nom ne se termine pas par « .img ». Les copies brutes et les images CD/DVD (.iso) ne peuvent pas être ajoutées ici.</translation>
        </message>
        <message>
            <source>"%1" is not a regular file.</source>
            <translation>« %1 » n'est pas un fichier ordinaire.</translation>
        </message>
        <message>
            <source>"%1" is too short to be a disk image made by this program.</source>
            <translation>« %1 » est trop court pour être une image disque créée par ce programme.</translation>
        </message>
        <message>
            <source>"%1" cannot be read: %2</source>
            <translation>« %1 » ne peut pas être lu : %2</translation>
        </message>
        <message>
            <source>"%1" does not end with the trailer of this program's disk images: it is a raw copy or an image made by another program.</source>
            <translation>« %1 » ne se termine pas par le bloc final des images disque de ce programme : c'est une copie brute ou une image créée par un autre programme.</translation>
        </message>
        <message>
            <source>"%1" is an image of a CD or DVD; this page scans images of disks and volumes.</source>
            <translation>« %1 » est une image de CD ou de DVD ; cette page analyse les images de disques et de volumes.</translation>
        </message>
        <message>
            <source>"%1" records a kind of source that this page cannot scan.</source>
            <translation>« %1 » décrit un type de source que cette page ne peut pas analyser.</translation>
        </message>
        <message>
            <source>The file cannot be added.</source>
            <translation>Le fichier ne peut pas être ajouté.</translation>
        </message>
        <message>
            <source>"%1" is not a disk image made by this program: its name does not end in ".img". Raw copies of disks cannot be added here.</source>
            <translation>« %1 » n'est pas une image disque créée par ce programme : son nom ne se termine pas par « .img ». Les copies brutes de disques ne peuvent pas être ajoutées ici.</translation>
        </message>
        <message>
            <source>The disc cannot be read.</source>
            <translation>Le disque ne peut pas être lu.</translation>
        </message>
        <message>
            <source>"%1" cannot be read as a CD or DVD.</source>
            <translation>« %1 » ne peut pas être lu comme un CD ou un DVD.</translation>
        </message>
    </context>
    <context>
        <name>ImageTrailer</name>
        <message>
            <source>Physical Disk Image </source>
            <translation>Image de disque physique </translation>
        </message>
        <message>
            <source>Local Disk Image </source>
            <translation>Image de disque local </translation>
        </message>
        <message>
            <source>CD Image </source>
            <translation>Image CD </translation>
        </message>
        <message>
            <source>Removable Disk Image </source>
            <translation>Image de disque amovible </translation>
        </message>
        <message>
            <source>Undefined Image Format</source>
            <translation>Format d'image non défini</translation>
        </message>
        <message>
            <source>Image is not created by Quorvex Data Recovery</source>
            <translation>L'image n'a pas été créée par Quorvex Data Recovery</translation>
        </message>
    </context>
    <context>
        <name>RAIDBuildDialog</name>
        <message>
            <source>Select at least 2 Hard Drives to Build RAID 0.</source>
            <translation>Sélectionnez au moins 2 disques durs pour construire le RAID 0.</translation>
        </message>
        <message>
            <source>Select at least 4 Hard Drives to Build RAID 6.

Replace failed drive with 'Missing or Corrupt/Bad RAID Disk' entry to complete order.</source>
            <translation>Sélectionnez au moins 4 disques durs pour construire le RAID 6.

Remplacez le disque en panne par l'entrée « Disque RAID manquant ou endommagé/défectueux » pour compléter l'ordre.</translation>
        </message>
    </context>
    <context>
        <name>Help</name>
        <message>
            <source>No program on this system opens it. The file is here:
%1</source>
            <translation>Aucun programme de ce système ne peut l'ouvrir. Le fichier se trouve ici :
%1</translation>
        </message>
        <message>
            <source>No program on this system opens it. The page is at:
%1</source>
            <translation>Aucun programme de ce système ne peut l'ouvrir. La page se trouve à l'adresse :
%1</translation>
        </message>
        <message>
            <source>The document could not be opened.</source>
            <translation>Le document n'a pas pu être ouvert.</translation>
        </message>
    </context>
    <context>
        <name>UnreadableAreasLink</name>
        <message>
            <source>Show the areas of the source that could not be read</source>
            <translation>Afficher les zones de la source qui n'ont pas pu être lues</translation>
        </message>
    </context>
    <context>
        <name>UnreadableRanges</name>
        <message>
            <source>The source could not be opened</source>
            <translation>La source n'a pas pu être ouverte</translation>
        </message>
        <message>
            <source>Beyond the end of the device</source>
            <translation>Au-delà de la fin du périphérique</translation>
        </message>
        <message>
            <source>Beyond the end of the image file</source>
            <translation>Au-delà de la fin du fichier image</translation>
        </message>
        <message>
            <source>Read error</source>
            <translation>Erreur de lecture</translation>
        </message>
    </context>
    <context>
        <name>UnreadableRangesDialog</name>
        <message>
            <source>Unreadable Areas</source>
            <translation>Zones illisibles</translation>
        </message>
        <message>
            <source>First Sector</source>
            <translation>Premier secteur</translation>
        </message>
        <message>
            <source>Sectors</source>
            <translation>Secteurs</translation>
        </message>
        <message>
            <source>Size</source>
            <translation>Taille</translation>
        </message>
        <message>
            <source>Reason</source>
            <translation>Cause</translation>
        </message>
        <message>
            <source>The first %1 are listed.</source>
            <translation>Les %1 premières sont listées.</translation>
        </message>
        <message>
            <source>Files and folders stored there are marked as partly unreadable.</source>
            <translation>Les fichiers et dossiers qui y sont stockés sont marqués comme partiellement illisibles.</translation>
        </message>
    </context>
    <context>
        <name>LostVolumeFile</name>
        <message>
            <source>not a lost-volume file</source>
            <translation>ce n'est pas un fichier de volumes perdus</translation>
        </message>
        <message>
            <source>a stored node is not a found volume</source>
            <translation>une entrée enregistrée n'est pas un volume trouvé</translation>
        </message>
        <message>
            <source>a stored FAT volume has an impossible geometry</source>
            <translation>un volume FAT enregistré a une géométrie impossible</translation>
        </message>
        <message>
            <source>the disk image %1 is not a regular file</source>
            <translation>l'image disque %1 n'est pas un fichier ordinaire</translation>
        </message>
        <message>
            <source>the file is larger than any lost-volume file</source>
            <translation>le fichier est plus grand que tout fichier de volumes perdus</translation>
        </message>
    </context>
    <context>
        <name>RegularFile</name>
        <message>
            <source>no file</source>
            <translation>aucun fichier</translation>
        </message>
        <message>
            <source>not a regular file</source>
            <translation>ce n'est pas un fichier ordinaire</translation>
        </message>
        <message>
            <source>the file is too large</source>
            <translation>le fichier est trop grand</translation>
        </message>
        <message>
            <source>the file is too short</source>
            <translation>le fichier est trop court</translation>
        </message>
        <message>
            <source>short read</source>
            <translation>la lecture s'est arrêtée avant la fin</translation>
        </message>
        <message>
            <source>not enough memory to read the file</source>
            <translation>mémoire insuffisante pour lire le fichier</translation>
        </message>
    </context>
</TS>
