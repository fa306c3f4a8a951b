<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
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
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;In many cases our software can help you getting back your valuable data, such as photos, videos and other types of files. But sometimes the hard drive or the flash device itself is difficult to get access to or damaged and in that case software cannot help. &lt;span style=&quot; text-decoration: underline;&quot;&gt;Or&lt;/span&gt;, you simply prefer to have an expert to get the data back for you. In such cases our laboratory services are required.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Oft hilft Ihnen unsere Software, wertvolle Daten wie Fotos, Videos und andere Dateien zurückzuholen. Manchmal ist die Festplatte oder das Flash-Medium aber beschädigt oder nicht mehr zugänglich, und dann hilft keine Software. &lt;span style=&quot; text-decoration: underline;&quot;&gt;Oder&lt;/span&gt; Sie möchten Ihre Daten lieber von Fachleuten retten lassen. Dann sind unsere Laborleistungen gefragt.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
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
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;span style=&quot; font-size:16pt;&quot;&gt;Scanning Completed Successfully!&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;span style=&quot; font-size:16pt;&quot;&gt;Scan erfolgreich abgeschlossen!&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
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
        <source>In case you do not find what you are looking for, please click on &apos;Deep Scan&apos; at the bottom of the results window for better results.</source>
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
    <name>PartialDialog</name>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body style=&quot; font-family:&apos;Segoe UI&apos;; font-size:8.25pt; font-weight:400; font-style:normal;&quot;&gt;&lt;p style=&quot; margin:0px; -qt-block-indent:0; text-indent:0px;&quot;&gt;&lt;span style=&quot; font-size:10pt; font-weight:600;&quot;&gt;Partial preview of Audio and Video Files is available.&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body style=&quot; font-family:&apos;Segoe UI&apos;; font-size:8.25pt; font-weight:400; font-style:normal;&quot;&gt;&lt;p style=&quot; margin:0px; -qt-block-indent:0; text-indent:0px;&quot;&gt;&lt;span style=&quot; font-size:10pt; font-weight:600;&quot;&gt;Für Audio- und Videodateien ist nur eine Teilvorschau verfügbar.&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Don&apos;t show this message again</source>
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
    <name>ScanResults</name>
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
        <source>folders</source>
        <translation>Ordnern</translation>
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
        <source>Updating list...</source>
        <translation>Liste wird aktualisiert...</translation>
    </message>
</context>
</TS>
