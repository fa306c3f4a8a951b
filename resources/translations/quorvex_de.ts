<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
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
    <name>MainWindow</name>
    <message>
        <source>Quorvex Data Recovery</source>
        <translation>Quorvex Data Recovery</translation>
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
    <name>ProgressDlg</name>
    <message>
        <source>Quorvex Data Recovery</source>
        <translation>Quorvex Data Recovery</translation>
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
    <name>QWaitClass</name>
    <message>
        <source>Initializing...</source>
        <translation>Initialisierung...</translation>
    </message>
</context>
<context>
    <name>WaitDlg</name>
    <message>
        <source>Quorvex Data Recovery</source>
        <translation>Quorvex Data Recovery</translation>
    </message>
</context>
</TS>
