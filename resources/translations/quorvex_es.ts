<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es_ES">
    <context>
        <name>HelpPdfDialog</name>
        <message>
            <source>Quorvex Data Recovery</source>
            <translation>Quorvex Data Recovery</translation>
        </message>
        <message>
            <source>Close</source>
            <translation>Cerrar</translation>
        </message>
        <message>
            <source>Help</source>
            <translation>Ayuda</translation>
        </message>
        <message>
            <source>Help page not found.</source>
            <translation>No se encontró la página de ayuda.</translation>
        </message>
        <message>
            <source> of </source>
            <translation> de </translation>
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
            <translation>Versión</translation>
        </message>
        <message>
            <source>O. S.</source>
            <translation>S. O.</translation>
        </message>
        <message>
            <source>Product Information</source>
            <translation>Información del producto</translation>
        </message>
        <message>
            <source>System Information</source>
            <translation>Información del sistema</translation>
        </message>
        <message>
            <source>Copyright © Quorvex. All rights reserved.</source>
            <translation>Copyright © Quorvex. Todos los derechos reservados.</translation>
        </message>
        <message>
            <source>View User License</source>
            <translation>Ver licencia de usuario</translation>
        </message>
        <message>
            <source>Close</source>
            <translation>Cerrar</translation>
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
            <translation>Acerca de</translation>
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
            <translation>Seleccionar ubicación</translation>
        </message>
        <message>
            <source>Common Locations</source>
            <translation>Ubicaciones comunes</translation>
        </message>
        <message>
            <source>Connected Drives</source>
            <translation>Unidades conectadas</translation>
        </message>
        <message>
            <source>Restart as Administrator</source>
            <translation>Reiniciar como administrador</translation>
        </message>
        <message>
            <source>No drive could be read. Reading disks needs administrator rights.</source>
            <translation>No se pudo leer ninguna unidad. Para leer discos se necesitan derechos de administrador.</translation>
        </message>
        <message>
            <source>Some drives could not be read. Reading disks needs administrator rights.</source>
            <translation>No se pudieron leer algunas unidades. Para leer discos se necesitan derechos de administrador.</translation>
        </message>
        <message>
            <source>No drive was found.</source>
            <translation>No se encontró ninguna unidad.</translation>
        </message>
        <message>
            <source>Reading disks needs administrator rights, but pkexec is not installed. Start the program as root instead, for example with: sudo %1</source>
            <translation>Para leer discos se necesitan derechos de administrador, pero pkexec no está instalado. Inicie el programa como root, por ejemplo con: sudo %1</translation>
        </message>
        <message>
            <source>The program could not be started with administrator rights.</source>
            <translation>No se pudo iniciar el programa con derechos de administrador.</translation>
        </message>
        <message>
            <source>Other Locations</source>
            <translation>Otras ubicaciones</translation>
        </message>
        <message>
            <source>Scan</source>
            <translation>Analizar</translation>
        </message>
        <message>
            <source>Desktop</source>
            <translation>Escritorio</translation>
        </message>
        <message>
            <source>Recover Data from Desktop</source>
            <translation>Recuperar datos del escritorio</translation>
        </message>
        <message>
            <source>My Documents</source>
            <translation>Mis documentos</translation>
        </message>
        <message>
            <source>Recover from My Documents</source>
            <translation>Recuperar de Mis documentos</translation>
        </message>
        <message>
            <source>Choose Location</source>
            <translation>Elegir ubicación</translation>
        </message>
        <message>
            <source>Recover from Specific Location</source>
            <translation>Recuperar de una ubicación específica</translation>
        </message>
        <message>
            <source>Can't Find Drive</source>
            <translation>Unidad no encontrada</translation>
        </message>
        <message>
            <source>Recover Lost Partition</source>
            <translation>Recuperar partición perdida</translation>
        </message>
        <message>
            <source>Recover from Disk Image</source>
            <translation>Desde imagen de disco</translation>
        </message>
        <message>
            <source>Create or Use Disk Image for Recovery</source>
            <translation>Crear o usar una imagen de disco para la recuperación</translation>
        </message>
        <message>
            <source>RAID Recovery</source>
            <translation>Recuperación RAID</translation>
        </message>
        <message>
            <source>Recover Data from RAID Drives</source>
            <translation>Recuperar datos de unidades RAID</translation>
        </message>
        <message>
            <source>Deep Scan</source>
            <translation>Análisis profundo</translation>
        </message>
        <message>
            <source>Enable in case of a severe corruption for a thorough scan</source>
            <translation>Actívelo en caso de daños graves para un análisis exhaustivo</translation>
        </message>
        <message>
            <source>Choose the location before clicking the 'Scan' button.</source>
            <translation>Elija la ubicación antes de hacer clic en el botón 'Analizar'.</translation>
        </message>
        <message>
            <source> free of </source>
            <translation> libres de </translation>
        </message>
        <message>
            <source>Free space : </source>
            <translation>Espacio libre : </translation>
        </message>
        <message>
            <source>Drive</source>
            <translation>Unidad</translation>
        </message>
        <message>
            <source>Blank Media</source>
            <translation>Soporte vacío</translation>
        </message>
        <message>
            <source>The chosen location is not on a drive listed under Connected Drives.</source>
            <translation>La ubicación elegida no está en ninguna unidad de la lista Unidades conectadas.</translation>
        </message>
        <message>
            <source>The chosen location lies on a %1 file system, which cannot be scanned.</source>
            <translation>La ubicación elegida está en un sistema de archivos %1, que no se puede analizar.</translation>
        </message>
        <message>
            <source>The disc in the drive has changed. Choose the drive again.</source>
            <translation>El disco de la unidad ha cambiado. Vuelva a elegir la unidad.</translation>
        </message>
        <message>
            <source>The CD/DVD drive cannot be opened for reading.</source>
            <translation>No se puede abrir la unidad de CD/DVD para lectura.</translation>
        </message>
        <message>
            <source>Not answering - %1</source>
            <translation>No responde - %1</translation>
        </message>
        <message>
            <source>Looking for drives...</source>
            <translation>Buscando unidades...</translation>
        </message>
        <message>
            <source>The drive does not answer. It is read again; scan it once its size shows.</source>
            <translation>La unidad no responde. Se vuelve a leer; analícela cuando se muestre su tamaño.</translation>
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
            <translation>Información</translation>
        </message>
    </context>
    <context>
        <name>ExtendedMediumMsg</name>
        <message>
            <source>OK</source>
            <translation>Aceptar</translation>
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
            <translation>Información</translation>
        </message>
    </context>
    <context>
        <name>ExtendedMsg</name>
        <message>
            <source>Yes</source>
            <translation>Sí</translation>
        </message>
        <message>
            <source>No</source>
            <translation>No</translation>
        </message>
        <message>
            <source>Cancel</source>
            <translation>Cancelar</translation>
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
            <translation>Información</translation>
        </message>
    </context>
    <context>
        <name>ExtendedSmallMsg</name>
        <message>
            <source>OK</source>
            <translation>Aceptar</translation>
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
            <translation>Lista de archivos eliminados</translation>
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
            <translation>Información</translation>
        </message>
        <message>
            <source>We also offer in-lab data recovery services where we can recover up to 100% of your data in our clean-room laboratory.</source>
            <translation>También ofrecemos servicios de recuperación de datos en laboratorio, con los que podemos recuperar hasta el 100 % de sus datos en nuestro laboratorio de sala limpia.</translation>
        </message>
        <message>
            <source>For Free Consultation</source>
            <translation>Para una consulta gratuita</translation>
        </message>
        <message>
            <source>Call Us: </source>
            <translation>Llámenos: </translation>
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
            <translation>Información</translation>
        </message>
        <message>
            <source>Not found what you are looking for?</source>
            <translation>¿No ha encontrado lo que buscaba?</translation>
        </message>
        <message>
            <source>Try our in-lab services. We recover up to 100% of your data in our clean-room laboratories.</source>
            <translation>Pruebe nuestros servicios de laboratorio. Recuperamos hasta el 100 % de sus datos en nuestros laboratorios de sala limpia.</translation>
        </message>
        <message>
            <source>For Free Consultation</source>
            <translation>Para una consulta gratuita</translation>
        </message>
        <message>
            <source>Call Us: </source>
            <translation>Llámenos: </translation>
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
            <translation>Más información</translation>
        </message>
        <message>
            <source>Close</source>
            <translation>Cerrar</translation>
        </message>
        <message>
            <source>Do not show this message again</source>
            <translation>No volver a mostrar este mensaje</translation>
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
            <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;En muchos casos, nuestro software puede ayudarle a recuperar sus valiosos datos, como fotos, vídeos y otros tipos de archivos. Pero a veces el propio disco duro o dispositivo flash está dañado o es de difícil acceso, y en ese caso el software no puede ayudar. &lt;span style=" text-decoration: underline;"&gt;O&lt;/span&gt; simplemente prefiere que un experto recupere los datos por usted. En esos casos se necesitan nuestros servicios de laboratorio.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
        </message>
        <message>
            <source>Cancel</source>
            <translation>Cancelar</translation>
        </message>
        <message>
            <source>Go to laboratory services</source>
            <translation>Ir a los servicios de laboratorio</translation>
        </message>
        <message>
            <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Quorvex Data Recovery offers such laboratory services.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
            <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Quorvex Data Recovery ofrece estos servicios de laboratorio.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
        </message>
        <message>
            <source>Quorvex Laboratory Services</source>
            <translation>Servicios de laboratorio de Quorvex</translation>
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
            <translation>Seleccione qué desea recuperar</translation>
        </message>
        <message>
            <source>Everything</source>
            <translation>Todo</translation>
        </message>
        <message>
            <source>Documents, Folders &amp; Emails</source>
            <translation>Documentos, carpetas y correos</translation>
        </message>
        <message>
            <source>Multimedia Files</source>
            <translation>Archivos multimedia</translation>
        </message>
        <message>
            <source>All Data</source>
            <translation>Todos los datos</translation>
        </message>
        <message>
            <source>All Files and Folders</source>
            <translation>Archivos y carpetas</translation>
        </message>
        <message>
            <source>Office Documents</source>
            <translation>Documentos de Office</translation>
        </message>
        <message>
            <source>Word, Excel, PPT etc</source>
            <translation>Word, Excel, PPT, etc.</translation>
        </message>
        <message>
            <source>Folders</source>
            <translation>Carpetas</translation>
        </message>
        <message>
            <source>All Content within Folders</source>
            <translation>Contenido de las carpetas</translation>
        </message>
        <message>
            <source>Emails</source>
            <translation>Correos electrónicos</translation>
        </message>
        <message>
            <source>MS Outlook Emails etc</source>
            <translation>Correos de MS Outlook, etc.</translation>
        </message>
        <message>
            <source>Photos</source>
            <translation>Fotos</translation>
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
            <translation>Vídeos</translation>
        </message>
        <message>
            <source>MPEG, MOV, FLV etc</source>
            <translation>MPEG, MOV, FLV, etc.</translation>
        </message>
        <message>
            <source>Next</source>
            <translation>Siguiente</translation>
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
            <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;span style=" font-size:16pt;"&gt;¡Análisis completado correctamente!&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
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
            <translation>Cerrar</translation>
        </message>
        <message>
            <source>Deep Scan results will report all data found.</source>
            <translation>Los resultados del análisis profundo mostrarán todos los datos encontrados.</translation>
        </message>
        <message>
            <source>In case you do not find what you are looking for, please click on 'Deep Scan' at the bottom of the results window for better results.</source>
            <translation>Si no encuentra lo que busca, haga clic en 'Análisis profundo' en la parte inferior de la ventana de resultados para obtener mejores resultados.</translation>
        </message>
        <message>
            <source>files found in</source>
            <translation>archivos en</translation>
        </message>
        <message>
            <source>folders</source>
            <translation>carpetas</translation>
        </message>
        <message>
            <source>of Data Recoverable.</source>
            <translation>recuperables.</translation>
        </message>
    </context>
    <context>
        <name>PageFrame</name>
        <message>
            <source>Help</source>
            <translation>Ayuda</translation>
        </message>
        <message>
            <source>Advanced Settings</source>
            <translation>Configuración avanzada</translation>
        </message>
        <message>
            <source>About</source>
            <translation>Acerca de</translation>
        </message>
        <message>
            <source>Resume Recovery</source>
            <translation>Reanudar la recuperación</translation>
        </message>
        <message>
            <source>Save Scan</source>
            <translation>Guardar análisis</translation>
        </message>
        <message>
            <source>Resume Scan</source>
            <translation>Reanudar análisis</translation>
        </message>
        <message>
            <source>Back</source>
            <translation>Atrás</translation>
        </message>
        <message>
            <source>Home</source>
            <translation>Inicio</translation>
        </message>
        <message>
            <source>Quorvex Laboratory Services</source>
            <translation>Servicios de laboratorio de Quorvex</translation>
        </message>
    </context>
    <context>
        <name>PlayerWindow</name>
        <message>
            <source>Play</source>
            <translation>Reproducir</translation>
        </message>
        <message>
            <source>Pause</source>
            <translation>Pausa</translation>
        </message>
        <message>
            <source>Stop</source>
            <translation>Detener</translation>
        </message>
        <message>
            <source>This file cannot be played.</source>
            <translation>Este archivo no se puede reproducir.</translation>
        </message>
    </context>
    <context>
        <name>PartialDialog</name>
        <message>
            <source>OK</source>
            <translation>Aceptar</translation>
        </message>
        <message>
            <source>&lt;html&gt;&lt;head/&gt;&lt;body style=" font-family:'Segoe UI'; font-size:8.25pt; font-weight:400; font-style:normal;"&gt;&lt;p style=" margin:0px; -qt-block-indent:0; text-indent:0px;"&gt;&lt;span style=" font-size:10pt; font-weight:600;"&gt;Partial preview of Audio and Video Files is available.&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
            <translation>&lt;html&gt;&lt;head/&gt;&lt;body style=" font-family:'Segoe UI'; font-size:8.25pt; font-weight:400; font-style:normal;"&gt;&lt;p style=" margin:0px; -qt-block-indent:0; text-indent:0px;"&gt;&lt;span style=" font-size:10pt; font-weight:600;"&gt;Hay disponible una vista previa parcial de los archivos de audio y vídeo.&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
        </message>
        <message>
            <source>Don't show this message again</source>
            <translation>No volver a mostrar este mensaje</translation>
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
            <translation>Completado</translation>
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
            <translation>Vista previa parcial</translation>
        </message>
    </context>
    <context>
        <name>QObject</name>
        <message>
            <source>Quorvex Data Recovery already running. Cannot start more than one instance of the application.</source>
            <translation>Quorvex Data Recovery ya se está ejecutando. No se puede iniciar más de una instancia de la aplicación.</translation>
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
            <translation> en </translation>
        </message>
        <message>
            <source>Total </source>
            <translation>Total </translation>
        </message>
        <message>
            <source> Files</source>
            <translation> archivos</translation>
        </message>
        <message>
            <source> Folders</source>
            <translation> carpetas</translation>
        </message>
        <message>
            <source>This file contains bad sectors.</source>
            <translation>Este archivo contiene sectores defectuosos.</translation>
        </message>
        <message>
            <source>Error reading sector: </source>
            <translation>Error al leer el sector: </translation>
        </message>
        <message>
            <source>Click 'Continue' to ignore bad sector and save file.</source>
            <translation>'Continuar' ignora el sector defectuoso y guarda el archivo.</translation>
        </message>
        <message>
            <source>Click 'Ignore' to skip this file.</source>
            <translation>'Ignorar' omite este archivo.</translation>
        </message>
    </context>
    <context>
        <name>QScanningGraph</name>
        <message>
            <source>Completed</source>
            <translation>Completado</translation>
        </message>
        <message>
            <source>Scanned</source>
            <translation>Analizado</translation>
        </message>
    </context>
    <context>
        <name>QScanningSmallGraph</name>
        <message>
            <source>Completed</source>
            <translation>Completado</translation>
        </message>
        <message>
            <source>Scanned</source>
            <translation>Analizado</translation>
        </message>
    </context>
    <context>
        <name>QWaitClass</name>
        <message>
            <source>Initializing...</source>
            <translation>Inicializando...</translation>
        </message>
    </context>
    <context>
        <name>RAIDBuildDialog</name>
        <message>
            <source>Select at least one block size.</source>
            <translation>Seleccione al menos un tamaño de bloque.</translation>
        </message>
        <message>
            <source>Select at least one parity order.</source>
            <translation>Seleccione al menos un orden de paridad.</translation>
        </message>
        <message>
            <source>Select at least one sector size.</source>
            <translation>Seleccione al menos un tamaño de sector.</translation>
        </message>
        <message>
            <source>Too many combinations to try.

At most %1 can be searched: give more of the RAID parameters or tick fewer choices.</source>
            <translation>Demasiadas combinaciones para probar.

Se pueden buscar como máximo %1: indique más parámetros del RAID o marque menos opciones.</translation>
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
            <translation>Crear RAID</translation>
        </message>
        <message>
            <source>RAID Reconstruction</source>
            <translation>Reconstrucción de RAID</translation>
        </message>
        <message>
            <source>Disk No</source>
            <translation>N.º de disco</translation>
        </message>
        <message>
            <source>Disk Make</source>
            <translation>Fabricante</translation>
        </message>
        <message>
            <source>Total Sector</source>
            <translation>Sectores totales</translation>
        </message>
        <message>
            <source>RAID Start Sector</source>
            <translation>Sector inicial del RAID</translation>
        </message>
        <message>
            <source>Missing or</source>
            <translation>Disco RAID ausente o</translation>
        </message>
        <message>
            <source>Corrupt/Bad RAID Disk</source>
            <translation>dañado/defectuoso</translation>
        </message>
        <message>
            <source>Corrupt/Bad RAID Disk1</source>
            <translation>Disco RAID dañado/defectuoso 1</translation>
        </message>
        <message>
            <source>Corrupt/Bad RAID Disk2</source>
            <translation>Disco RAID dañado/defectuoso 2</translation>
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
            <translation>No lo sé...</translation>
        </message>
        <message>
            <source>Left Synchronous (backward dynamic)</source>
            <translation>Izquierda síncrona (dinámica hacia atrás)</translation>
        </message>
        <message>
            <source>Left Asynchronous (backward)</source>
            <translation>Izquierda asíncrona (hacia atrás)</translation>
        </message>
        <message>
            <source>Right Synchronous (forward dynamic)</source>
            <translation>Derecha síncrona (dinámica hacia delante)</translation>
        </message>
        <message>
            <source>Right Asynchronous (forward)</source>
            <translation>Derecha asíncrona (hacia delante)</translation>
        </message>
        <message>
            <source>Raid 6 - Reed Solomon</source>
            <translation>RAID 6 - Reed Solomon</translation>
        </message>
        <message>
            <source>Unable to add more sectors.
Max entries of start sector reached.</source>
            <translation>No se pueden añadir más sectores.
Se ha alcanzado el número máximo de entradas de sector inicial.</translation>
        </message>
        <message>
            <source>Missing</source>
            <translation>Ausente</translation>
        </message>
        <message>
            <source>Select atleast 3 Hard Drives to Build RAID!!!

Replace failed drive with 'Missing or Corrupt/Bad RAID Disk' entry to complete order.</source>
            <translation>¡Seleccione al menos 3 discos duros para crear el RAID!

Sustituya la unidad averiada por la entrada 'Disco RAID ausente o dañado/defectuoso' para completar el orden.</translation>
        </message>
        <message>
            <source>Insufficient or wrong RAID parameters.

Please retry.</source>
            <translation>Parámetros de RAID insuficientes o incorrectos.

Vuelva a intentarlo.</translation>
        </message>
        <message>
            <source>Untitled Disk</source>
            <translation>Disco sin título</translation>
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
            <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;span style=" font-weight:600;"&gt;Seleccione el rango para crear la imagen.&lt;/span&gt;&lt;/p&gt;&lt;p&gt;Seleccione el sector inicial y el final, O seleccione el rango en la escala de abajo.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
        </message>
        <message>
            <source>Starting Sector</source>
            <translation>Sector inicial</translation>
        </message>
        <message>
            <source>Ending Sector</source>
            <translation>Sector final</translation>
        </message>
        <message>
            <source>Range Selection Scale</source>
            <translation>Escala de selección de rango</translation>
        </message>
        <message>
            <source>Close</source>
            <translation>Cerrar</translation>
        </message>
        <message>
            <source>Advanced Settings</source>
            <translation>Configuración avanzada</translation>
        </message>
        <message>
            <source>Invalid range selected.</source>
            <translation>El rango seleccionado no es válido.</translation>
        </message>
        <message>
            <source>In case of invalid range, complete sectors will be selected by default.</source>
            <translation>Si el rango no es válido, se seleccionarán todos los sectores de forma predeterminada.</translation>
        </message>
    </context>
    <context>
        <name>ScanResultWin</name>
        <message>
            <source>Click here</source>
            <translation>Haga clic aquí</translation>
        </message>
    </context>
    <context>
        <name>ScanResults</name>
        <message>
            <source> of </source>
            <translation> de </translation>
        </message>
        <message>
            <source>Creating Tree</source>
            <translation>Creando árbol</translation>
        </message>
        <message>
            <source>Software is listing all recoverable data for your preview.</source>
            <translation>El software está listando todos los datos recuperables para su vista previa.</translation>
        </message>
        <message>
            <source>Please wait.</source>
            <translation>Espere, por favor.</translation>
        </message>
        <message>
            <source>Quorvex Data Recovery</source>
            <translation>Quorvex Data Recovery</translation>
        </message>
        <message>
            <source>Phase 1 of 1</source>
            <translation>Fase 1 de 1</translation>
        </message>
        <message>
            <source>Scanning in Progress...</source>
            <translation>Análisis en curso...</translation>
        </message>
        <message>
            <source>Scanning under progress, please wait...</source>
            <translation>Análisis en curso, espere...</translation>
        </message>
        <message>
            <source>Scanning for files &amp; folders...</source>
            <translation>Buscando archivos y carpetas...</translation>
        </message>
        <message>
            <source>Calculating...</source>
            <translation>Calculando...</translation>
        </message>
        <message>
            <source>Software is looking for your recoverable files.</source>
            <translation>El software está buscando sus archivos recuperables.</translation>
        </message>
        <message>
            <source>This may take some time depending on the size and condition of your storage media.</source>
            <translation>Esto puede tardar un tiempo según el tamaño y el estado de su medio de almacenamiento.</translation>
        </message>
        <message>
            <source>This source cannot be scanned.</source>
            <translation>Este origen no se puede analizar.</translation>
        </message>
        <message>
            <source>hours</source>
            <translation>horas</translation>
        </message>
        <message>
            <source>minutes</source>
            <translation>minutos</translation>
        </message>
        <message>
            <source>seconds</source>
            <translation>segundos</translation>
        </message>
        <message>
            <source>elapsed</source>
            <translation>transcurridos</translation>
        </message>
        <message>
            <source>left</source>
            <translation>restantes</translation>
        </message>
        <message>
            <source>Software is searching critical information and this process cannot be aborted.</source>
            <translation>El software está buscando información crítica y este proceso no se puede cancelar.</translation>
        </message>
        <message>
            <source>Software is looking for critical information and this process cannot be aborted.</source>
            <translation>El software está localizando información crítica y este proceso no se puede cancelar.</translation>
        </message>
        <message>
            <source>Turn Off Preview</source>
            <translation>Desactivar vista previa</translation>
        </message>
        <message>
            <source>No Data Found !</source>
            <translation>¡No se encontraron datos!</translation>
        </message>
        <message>
            <source>Scan aborted.</source>
            <translation>Análisis cancelado.</translation>
        </message>
        <message>
            <source>Back</source>
            <translation>Atrás</translation>
        </message>
        <message>
            <source>Home</source>
            <translation>Inicio</translation>
        </message>
        <message>
            <source>Advanced Settings</source>
            <translation>Configuración avanzada</translation>
        </message>
        <message>
            <source>Resume Recovery</source>
            <translation>Reanudar la recuperación</translation>
        </message>
        <message>
            <source>About</source>
            <translation>Acerca de</translation>
        </message>
        <message>
            <source>Help</source>
            <translation>Ayuda</translation>
        </message>
        <message>
            <source>Save Scan</source>
            <translation>Guardar análisis</translation>
        </message>
        <message>
            <source>Resume Scan</source>
            <translation>Reanudar análisis</translation>
        </message>
        <message>
            <source>Stop showing items</source>
            <translation>Dejar de mostrar elementos</translation>
        </message>
        <message>
            <source>Quorvex Laboratory Services</source>
            <translation>Servicios de laboratorio de Quorvex</translation>
        </message>
        <message>
            <source>Looking for Files &amp; Folders</source>
            <translation>Buscando archivos y carpetas</translation>
        </message>
        <message>
            <source>If you can't find the desired files in the search result above, click on 'Deep Scan' to run more thorough scan.</source>
            <translation>Si no encuentra los archivos deseados en el resultado de búsqueda anterior, haga clic en 'Análisis profundo' para realizar un análisis más exhaustivo.</translation>
        </message>
        <message>
            <source>&amp;Recover...</source>
            <translation>&amp;Recuperar...</translation>
        </message>
        <message>
            <source>Recover</source>
            <translation>Recuperar</translation>
        </message>
        <message>
            <source>No deleted data found...</source>
            <translation>No se encontraron datos eliminados...</translation>
        </message>
        <message>
            <source>File Name</source>
            <translation>Nombre de archivo</translation>
        </message>
        <message>
            <source>Type</source>
            <translation>Tipo</translation>
        </message>
        <message>
            <source>Size</source>
            <translation>Tamaño</translation>
        </message>
        <message>
            <source>Reserved1</source>
            <translation>Reservado1</translation>
        </message>
        <message>
            <source>Reserved2</source>
            <translation>Reservado2</translation>
        </message>
        <message>
            <source>Creation Date</source>
            <translation>Creado</translation>
        </message>
        <message>
            <source>Modification Date</source>
            <translation>Modificado</translation>
        </message>
        <message>
            <source>Reserved3</source>
            <translation>Reservado3</translation>
        </message>
        <message>
            <source>Reserved4</source>
            <translation>Reservado4</translation>
        </message>
        <message>
            <source>Reserved5</source>
            <translation>Reservado5</translation>
        </message>
        <message>
            <source>Creation Date Data</source>
            <translation>Fecha de creación (valor)</translation>
        </message>
        <message>
            <source>Modification Date Data</source>
            <translation>Fecha de modificación (valor)</translation>
        </message>
        <message>
            <source>Reserved6</source>
            <translation>Reservado6</translation>
        </message>
        <message>
            <source>Tree View</source>
            <translation>Vista de árbol</translation>
        </message>
        <message>
            <source>File Type</source>
            <translation>Por tipo</translation>
        </message>
        <message>
            <source>Deleted List</source>
            <translation>Eliminados</translation>
        </message>
        <message>
            <source>Deep Scan</source>
            <translation>Análisis profundo</translation>
        </message>
        <message>
            <source>Stop</source>
            <translation>Detener</translation>
        </message>
        <message>
            <source>Turn On Preview</source>
            <translation>Activar vista previa</translation>
        </message>
        <message>
            <source>Scan Progress</source>
            <translation>Progreso del análisis</translation>
        </message>
        <message>
            <source>Looking In:</source>
            <translation>Origen:</translation>
        </message>
        <message>
            <source>Scanning Status:</source>
            <translation>Estado del análisis:</translation>
        </message>
        <message>
            <source>Files Found:</source>
            <translation>Archivos encontrados:</translation>
        </message>
        <message>
            <source>Time Elapsed:</source>
            <translation>Tiempo transcurrido:</translation>
        </message>
        <message>
            <source>Time Left:</source>
            <translation>Tiempo restante:</translation>
        </message>
        <message>
            <source>Scan cannot be resumed from the current stage.</source>
            <translation>El análisis no se puede reanudar desde la fase actual.</translation>
        </message>
        <message>
            <source>Do you wish to abort the scan?</source>
            <translation>¿Desea cancelar el análisis?</translation>
        </message>
        <message>
            <source>Application Running.</source>
            <translation>Aplicación en ejecución.</translation>
        </message>
        <message>
            <source>Please halt the current process to Exit.</source>
            <translation>Detenga el proceso actual para salir.</translation>
        </message>
        <message>
            <source>Save Scan Information?</source>
            <translation>¿Guardar la información del análisis?</translation>
        </message>
        <message>
            <source>Click Yes if you wish to resume recovery at a later stage.</source>
            <translation>Haga clic en Sí si desea reanudar la recuperación más adelante.</translation>
        </message>
        <message>
            <source>Scan result will be lost if you move away from this page.</source>
            <translation>El resultado del análisis se perderá si sale de esta página.</translation>
        </message>
        <message>
            <source>Are you sure to close this screen?</source>
            <translation>¿Seguro que desea cerrar esta pantalla?</translation>
        </message>
        <message>
            <source>Do you want to close Quorvex Data Recovery ?</source>
            <translation>¿Desea cerrar Quorvex Data Recovery?</translation>
        </message>
        <message>
            <source>Refreshing drive list, Please wait...</source>
            <translation>Actualizando la lista de unidades, espere...</translation>
        </message>
        <message>
            <source>Refreshing</source>
            <translation>Actualizando</translation>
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
            <translation>Vídeo</translation>
        </message>
        <message>
            <source>Document</source>
            <translation>Documento</translation>
        </message>
        <message>
            <source>Text</source>
            <translation>Texto</translation>
        </message>
        <message>
            <source>Archive</source>
            <translation>Archivo comprimido</translation>
        </message>
        <message>
            <source>Applications</source>
            <translation>Aplicaciones</translation>
        </message>
        <message>
            <source>Miscellaneous</source>
            <translation>Varios</translation>
        </message>
        <message>
            <source>Root</source>
            <translation>Raíz</translation>
        </message>
        <message>
            <source>Untitled Disk</source>
            <translation>Disco sin título</translation>
        </message>
        <message>
            <source>Folder</source>
            <translation>Carpeta</translation>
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
            <translation>Carpeta eliminada</translation>
        </message>
        <message>
            <source>Partly unreadable</source>
            <translation>Parcialmente ilegible</translation>
        </message>
        <message>
            <source>folders or files could not be read completely.</source>
            <translation>carpetas o archivos no se pudieron leer por completo.</translation>
        </message>
        <message>
            <source>Deleted File</source>
            <translation>Archivo eliminado</translation>
        </message>
        <message>
            <source>File</source>
            <translation>Archivo</translation>
        </message>
        <message>
            <source>files found in</source>
            <translation>archivos encontrados en</translation>
        </message>
        <message>
            <source>folders</source>
            <translation>carpetas</translation>
        </message>
        <message>
            <source>of Data Recoverable.</source>
            <translation>de datos recuperables.</translation>
        </message>
        <message>
            <source>NO EXTENSION FILES</source>
            <translation>ARCHIVOS SIN EXTENSIÓN</translation>
        </message>
        <message>
            <source>OTHER FILES</source>
            <translation>OTROS ARCHIVOS</translation>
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
            <translation>Unidad</translation>
        </message>
        <message>
            <source>Blank Media</source>
            <translation>Soporte vacío</translation>
        </message>
        <message>
            <source>Choose a valid destination to save data.</source>
            <translation>Elija un destino válido para guardar los datos.</translation>
        </message>
        <message>
            <source>Application Running !!
Please halt the current process to Exit.</source>
            <translation>¡Aplicación en ejecución!
Detenga el proceso actual para salir.</translation>
        </message>
        <message>
            <source>No files selected.</source>
            <translation>No hay archivos seleccionados.</translation>
        </message>
        <message>
            <source>Select files/folders in the scan result, that you wish to recover.</source>
            <translation>Seleccione en el resultado del análisis los archivos o carpetas que desea recuperar.</translation>
        </message>
        <message>
            <source>Source and destination volume are same. Please select another location as destination.</source>
            <translation>El volumen de origen y el de destino son el mismo. Seleccione otra ubicación como destino.</translation>
        </message>
        <message>
            <source>Source and destination CD/DVD are same. Please select another location as destination.</source>
            <translation>El CD/DVD de origen y el de destino son el mismo. Seleccione otra ubicación como destino.</translation>
        </message>
        <message>
            <source>Not Enough Space Available</source>
            <translation>No hay suficiente espacio disponible</translation>
        </message>
        <message>
            <source>The folder "%1" does not exist.</source>
            <translation>La carpeta "%1" no existe.</translation>
        </message>
        <message>
            <source>These files and folders could not be saved completely:</source>
            <translation>Estos archivos y carpetas no se pudieron guardar por completo:</translation>
        </message>
        <message>
            <source>and %1 more.</source>
            <translation>y %1 más.</translation>
        </message>
        <message>
            <source>Saving Incomplete</source>
            <translation>Guardado incompleto</translation>
        </message>
        <message>
            <source>Updating list...</source>
            <translation>Actualizando la lista...</translation>
        </message>
        <message>
            <source>Saving scan information, Please wait...</source>
            <translation>Guardando la información del análisis, espere...</translation>
        </message>
        <message>
            <source>Save Scan Information</source>
            <translation>Guardar información del análisis</translation>
        </message>
        <message>
            <source>Cleaning temporary list, Please wait...</source>
            <translation>Limpiando la lista temporal, espere...</translation>
        </message>
        <message>
            <source>Cleaning List</source>
            <translation>Limpiando la lista</translation>
        </message>
        <message>
            <source>Marked </source>
            <translation>Marcado: </translation>
        </message>
        <message>
            <source> in</source>
            <translation> en</translation>
        </message>
        <message>
            <source>files</source>
            <translation>archivos</translation>
        </message>
        <message>
            <source>Creating fresh filter list...</source>
            <translation>Creando una nueva lista de filtros...</translation>
        </message>
        <message>
            <source>Removing duplicate entries...</source>
            <translation>Eliminando entradas duplicadas...</translation>
        </message>
        <message>
            <source>Filtering files...</source>
            <translation>Filtrando archivos...</translation>
        </message>
        <message>
            <source>Marking items...</source>
            <translation>Marcando elementos...</translation>
        </message>
        <message>
            <source>Source: %1</source>
            <translation>Origen: %1</translation>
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
            <translation>Cambiando a análisis profundo</translation>
        </message>
    </context>
    <context>
        <name>SwitchToDeepScanDlg</name>
        <message>
            <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;No data found in quick scan!&lt;/p&gt;&lt;p&gt;Switching to deep scan to find data in selected drive.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
            <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;¡El análisis rápido no encontró datos!&lt;/p&gt;&lt;p&gt;Cambiando a análisis profundo de la unidad.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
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
            <translation>Seguir guardando</translation>
        </message>
        <message>
            <source>Save File &amp;&amp; Abort</source>
            <translation>Guardar archivo &amp;&amp; cancelar</translation>
        </message>
        <message>
            <source>Abort Immediately</source>
            <translation>Cancelar inmediatamente</translation>
        </message>
        <message>
            <source>  is not saved completely. Click appropriate button to proceed.</source>
            <translation>  no se ha guardado por completo. Haga clic en el botón correspondiente para continuar.</translation>
        </message>
        <message>
            <source>Abort Recovering Data</source>
            <translation>Cancelar la recuperación de datos</translation>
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
            <translation>Archivo:</translation>
        </message>
        <message>
            <source>Rename To:</source>
            <translation>Nuevo nombre:</translation>
        </message>
        <message>
            <source>Skip</source>
            <translation>Omitir</translation>
        </message>
        <message>
            <source>Skip All</source>
            <translation>Omitir todo</translation>
        </message>
        <message>
            <source>Rename</source>
            <translation>Renombrar</translation>
        </message>
        <message>
            <source>Rename All</source>
            <translation>Renombrar todos</translation>
        </message>
        <message>
            <source>Overwrite</source>
            <translation>Sobrescribir</translation>
        </message>
        <message>
            <source>Overwrite All</source>
            <translation>Sobrescribir todo</translation>
        </message>
        <message>
            <source>File Existing</source>
            <translation>El archivo ya existe</translation>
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
            <translation>Continuar</translation>
        </message>
        <message>
            <source>Ignore</source>
            <translation>Ignorar</translation>
        </message>
        <message>
            <source>Do this for all files</source>
            <translation>Aplicar a todos</translation>
        </message>
        <message>
            <source>Read Error</source>
            <translation>Error de lectura</translation>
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
            <translation>Guardando datos</translation>
        </message>
        <message>
            <source>Saving cannot be resumed from the current stage.</source>
            <translation>El guardado no se puede reanudar desde la fase actual.</translation>
        </message>
        <message>
            <source>Do you wish to abort the recovery?</source>
            <translation>¿Desea cancelar la recuperación?</translation>
        </message>
    </context>
    <context>
        <name>SavingProgressDlg</name>
        <message>
            <source>Stop</source>
            <translation>Detener</translation>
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
            <translation>Opciones avanzadas:</translation>
        </message>
        <message>
            <source>Zip to a single file</source>
            <translation>Comprimir en un solo archivo ZIP</translation>
        </message>
        <message>
            <source>Zip each file individually</source>
            <translation>Comprimir cada archivo por separado</translation>
        </message>
        <message>
            <source>Create Zip File</source>
            <translation>Crear archivo ZIP</translation>
        </message>
        <message>
            <source>Only deleted files and folders</source>
            <translation>Solo archivos y carpetas eliminados</translation>
        </message>
        <message>
            <source>All files and folders (Include Deleted)</source>
            <translation>Todos los archivos y carpetas (con eliminados)</translation>
        </message>
        <message>
            <source>All files and  folders (Exclude deleted)</source>
            <translation>Todos los archivos y carpetas (sin eliminados)</translation>
        </message>
        <message>
            <source>Include these files only</source>
            <translation>Incluir solo estos archivos</translation>
        </message>
        <message>
            <source>Exclude these files only</source>
            <translation>Excluir solo estos archivos</translation>
        </message>
        <message>
            <source>Remove</source>
            <translation>Quitar</translation>
        </message>
        <message>
            <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Specify file filter while saving selected data. If not present in the list, put your file extensions delimited by comma in below editbox (e.g. *.jpg, *.bmp, *.tiff)&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
            <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Especifique un filtro de archivos para guardar los datos seleccionados. Si no figura en la lista, escriba sus extensiones de archivo separadas por comas en el cuadro de abajo (p. ej., *.jpg, *.bmp, *.tiff)&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
        </message>
        <message>
            <source>Remove Filter</source>
            <translation>Quitar filtro</translation>
        </message>
        <message>
            <source>Cancel</source>
            <translation>Cancelar</translation>
        </message>
        <message>
            <source>OK</source>
            <translation>Aceptar</translation>
        </message>
        <message>
            <source>Compression Option</source>
            <translation>Opción de compresión</translation>
        </message>
        <message>
            <source>Recovery Option</source>
            <translation>Opción de recuperación</translation>
        </message>
        <message>
            <source>Add Filter</source>
            <translation>Añadir filtro</translation>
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
            <translation>Añadir</translation>
        </message>
        <message>
            <source>Modify</source>
            <translation>Modificar</translation>
        </message>
        <message>
            <source>Advanced Settings</source>
            <translation>Configuración avanzada</translation>
        </message>
        <message>
            <source>Document Files(*.doc,*.xls,*.ppt,*.docx,*.xlsx,*.pptx,*.cwk,*.qbb,*.pdf,*.qxd,*.qxp)</source>
            <translation>Documentos(*.doc,*.xls,*.ppt,*.docx,*.xlsx,*.pptx,*.cwk,*.qbb,*.pdf,*.qxd,*.qxp)</translation>
        </message>
        <message>
            <source>Web Documents(*.html,*.htm,*.stm,*.shtml)</source>
            <translation>Documentos web(*.html,*.htm,*.stm,*.shtml)</translation>
        </message>
        <message>
            <source>Graphics Files(*.nef,*.crw,*.cr2,*.orf,*.sr2,*.k25,*.kdc,*.dcr,*.raf,*.mrw,*.pef,*.x3f,*.jpeg,*.jpg,*.tiff,*.tif,*.bmp,*.png,*.gif,*.xcf,*.pat)</source>
            <translation>Archivos gráficos(*.nef,*.crw,*.cr2,*.orf,*.sr2,*.k25,*.kdc,*.dcr,*.raf,*.mrw,*.pef,*.x3f,*.jpeg,*.jpg,*.tiff,*.tif,*.bmp,*.png,*.gif,*.xcf,*.pat)</translation>
        </message>
        <message>
            <source>Compressed Files(*.zip,*.sit,*.sitx,*.bz2,*.rar,*.hqx,*.tar)</source>
            <translation>Archivos comprimidos(*.zip,*.sit,*.sitx,*.bz2,*.rar,*.hqx,*.tar)</translation>
        </message>
        <message>
            <source>Programming Files(*.c,*.cpp,*.h,*.m,*.ui,*.nib,*.qrc,*.pro,*.pch)</source>
            <translation>Archivos de programación(*.c,*.cpp,*.h,*.m,*.ui,*.nib,*.qrc,*.pro,*.pch)</translation>
        </message>
        <message>
            <source>Video Files(*.avi,*.mp4,*.wmv,*.mov)</source>
            <translation>Archivos de vídeo(*.avi,*.mp4,*.wmv,*.mov)</translation>
        </message>
        <message>
            <source>Audio Files(*.wav,*.mp3,*.aiff,*.rps,*.midi,*.m4a,*.au,*.ogg,*.wma,*.rfl,*.rns)</source>
            <translation>Archivos de audio(*.wav,*.mp3,*.aiff,*.rps,*.midi,*.m4a,*.au,*.ogg,*.wma,*.rfl,*.rns)</translation>
        </message>
        <message>
            <source>Application Files(*.fla,*.psd,*.ai,*.indd,*.eps,*.swf,*.ics,*.scpt)</source>
            <translation>Archivos de aplicación(*.fla,*.psd,*.ai,*.indd,*.eps,*.swf,*.ics,*.scpt)</translation>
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
            <translation>Seleccione el destino y haga clic en 'Iniciar guardado' para guardar los datos.</translation>
        </message>
        <message>
            <source>Browse...</source>
            <translation>Examinar...</translation>
        </message>
        <message>
            <source>Advanced Settings</source>
            <translation>Configuración avanzada</translation>
        </message>
        <message>
            <source>Start Saving</source>
            <translation>Iniciar guardado</translation>
        </message>
        <message>
            <source>Close</source>
            <translation>Cerrar</translation>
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
            <translation>Recuperar</translation>
        </message>
        <message>
            <source>Open Directory</source>
            <translation>Abrir carpeta</translation>
        </message>
    </context>
    <context>
        <name>ClearButton</name>
        <message>
            <source>Clear</source>
            <translation>Borrar</translation>
        </message>
    </context>
    <context>
        <name>CustomSearchWidget</name>
        <message>
            <source>Find</source>
            <translation>Buscar</translation>
        </message>
        <message>
            <source>Find Next</source>
            <translation>Buscar siguiente</translation>
        </message>
    </context>
    <context>
        <name>FindFile</name>
        <message>
            <source>No matching entries found.</source>
            <translation>No se encontraron entradas coincidentes.</translation>
        </message>
        <message>
            <source>No more matching entries found.</source>
            <translation>No se encontraron más entradas coincidentes.</translation>
        </message>
        <message>
            <source>Folder</source>
            <translation>Carpeta</translation>
        </message>
    </context>
    <context>
        <name>QCheckUpdate</name>
        <message>
            <source>Could not check for updates.</source>
            <translation>No se pudo buscar actualizaciones.</translation>
        </message>
        <message>
            <source>No update address is set.</source>
            <translation>No hay ninguna dirección de actualización configurada.</translation>
        </message>
        <message>
            <source>No update available.</source>
            <translation>No hay ninguna actualización disponible.</translation>
        </message>
        <message>
            <source>The installed version is not known.</source>
            <translation>Se desconoce la versión instalada.</translation>
        </message>
        <message>
            <source>The update address is not secure.</source>
            <translation>La dirección de actualización no es segura.</translation>
        </message>
        <message>
            <source>The update address is not valid.</source>
            <translation>La dirección de actualización no es válida.</translation>
        </message>
        <message>
            <source>The update server answered with status %1.</source>
            <translation>El servidor de actualizaciones respondió con el estado %1.</translation>
        </message>
        <message>
            <source>The update server could not be reached.</source>
            <translation>No se pudo conectar con el servidor de actualizaciones.</translation>
        </message>
        <message>
            <source>The update server's certificate could not be verified.</source>
            <translation>No se pudo verificar el certificado del servidor de actualizaciones.</translation>
        </message>
        <message>
            <source>The version file cannot be saved.</source>
            <translation>No se puede guardar el archivo de versión.</translation>
        </message>
        <message>
            <source>The version file could not be downloaded.</source>
            <translation>No se pudo descargar el archivo de versión.</translation>
        </message>
        <message>
            <source>The version file is too large.</source>
            <translation>El archivo de versión es demasiado grande.</translation>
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
            <translation>Buscar actualizaciones </translation>
        </message>
        <message>
            <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Click on 'Check for Updates' below to check for new updates for Quorvex Data Recovery. An active internet connection is required.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
            <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Haga clic en 'Buscar actualizaciones' abajo para buscar nuevas actualizaciones de Quorvex Data Recovery. Se necesita una conexión a Internet activa.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
        </message>
        <message>
            <source>Updates:</source>
            <translation>Actualizaciones:</translation>
        </message>
    </context>
    <context>
        <name>ShowUpdateAvail</name>
        <message>
            <source>Cancel</source>
            <translation>Cancelar</translation>
        </message>
        <message>
            <source>Update</source>
            <translation>Actualizar</translation>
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
            <translation>Actualizar</translation>
        </message>
        <message>
            <source>A new update </source>
            <translation>Una nueva actualización </translation>
        </message>
        <message>
            <source> is available. Click Update to proceed further.</source>
            <translation> está disponible. Haga clic en Actualizar para continuar.</translation>
        </message>
        <message>
            <source>A new major release is available, You need to pay to update to new version. To update to major release go to Visit Update Page.</source>
            <translation>Hay disponible una nueva versión principal. La actualización a la nueva versión es de pago. Para actualizar a la versión principal, vaya a Visitar la página de actualización.</translation>
        </message>
        <message>
            <source>Visit Update Page</source>
            <translation>Visitar la página de actualización</translation>
        </message>
    </context>
    <context>
        <name>DownloadUpdate</name>
        <message>
            <source>Software Update</source>
            <translation>Actualización de software</translation>
        </message>
        <message>
            <source>Downloading Files</source>
            <translation>Descargando archivos</translation>
        </message>
        <message>
            <source>Open Folder</source>
            <translation>Abrir carpeta</translation>
        </message>
        <message>
            <source>Downloading under progress...</source>
            <translation>Descarga en curso...</translation>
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
            <translation>Actualizar</translation>
        </message>
        <message>
            <source>Please wait process will take few </source>
            <translation>Espere, el proceso tardará unos </translation>
        </message>
        <message>
            <source>seconds or minutes </source>
            <translation>segundos o minutos </translation>
        </message>
        <message>
            <source>Time Elapsed: </source>
            <translation>Tiempo transcurrido: </translation>
        </message>
        <message>
            <source> sec </source>
            <translation> s </translation>
        </message>
        <message>
            <source> MB of  </source>
            <translation> MB de  </translation>
        </message>
        <message>
            <source> MB copied) </source>
            <translation> MB copiados) </translation>
        </message>
        <message>
            <source>Transfer Rate: </source>
            <translation>Velocidad de transferencia: </translation>
        </message>
        <message>
            <source> KB/sec </source>
            <translation> KB/s </translation>
        </message>
        <message>
            <source>Failed: </source>
            <translation>Error: </translation>
        </message>
        <message>
            <source>the update address is not a secure web address</source>
            <translation>la dirección de actualización no es una dirección web segura</translation>
        </message>
        <message>
            <source>the private update folder cannot be made</source>
            <translation>no se puede crear la carpeta privada de actualizaciones</translation>
        </message>
        <message>
            <source>The downloaded update could not be verified</source>
            <translation>No se pudo verificar la actualización descargada</translation>
        </message>
        <message>
            <source>The verified update is ready</source>
            <translation>La actualización verificada está lista</translation>
        </message>
        <message>
            <source>It was saved as:</source>
            <translation>Se guardó como:</translation>
        </message>
        <message>
            <source>An administrator installs it with the system's package manager, in that folder:</source>
            <translation>Un administrador la instala con el gestor de paquetes del sistema, en esa carpeta:</translation>
        </message>
        <message>
            <source>Quorvex Data Recovery keeps running; restart it after the update is installed.</source>
            <translation>Quorvex Data Recovery sigue en ejecución; reinícielo después de instalar la actualización.</translation>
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
            <translation>Analizar</translation>
        </message>
        <message>
            <source>Lost Partition</source>
            <translation>Partición perdida</translation>
        </message>
        <message>
            <source>Select Drive</source>
            <translation>Seleccionar unidad</translation>
        </message>
        <message>
            <source>Physical Drive</source>
            <translation>Unidad física</translation>
        </message>
        <message>
            <source>Disk Make</source>
            <translation>Fabricante</translation>
        </message>
        <message>
            <source>Type</source>
            <translation>Tipo</translation>
        </message>
        <message>
            <source>Size</source>
            <translation>Tamaño</translation>
        </message>
        <message>
            <source>Disk No</source>
            <translation>N.º de disco</translation>
        </message>
        <message>
            <source>Search</source>
            <translation>Buscar</translation>
        </message>
        <message>
            <source>Partitions</source>
            <translation>Particiones</translation>
        </message>
        <message>
            <source>Label</source>
            <translation>Etiqueta</translation>
        </message>
        <message>
            <source>File System</source>
            <translation>Sist. de archivos</translation>
        </message>
        <message>
            <source>Start Sector</source>
            <translation>Sector inicial</translation>
        </message>
        <message>
            <source>If the entire partition is missing, select the drive and click on 'Search'. </source>
            <translation>Si falta la partición entera, seleccione la unidad y haga clic en 'Buscar'. </translation>
        </message>
        <message>
            <source>A list of partitions found will be listed under the 'Partitions' section. </source>
            <translation>Las particiones encontradas aparecerán en la sección 'Particiones'. </translation>
        </message>
        <message>
            <source>If the desired drive does not appear, click on 'Deep Scan'. </source>
            <translation>Si no aparece la unidad deseada, haga clic en 'Análisis profundo'. </translation>
        </message>
        <message>
            <source>After the desired partition is located, select it and click on 'Scan'. </source>
            <translation>Cuando haya localizado la partición deseada, selecciónela y haga clic en 'Analizar'. </translation>
        </message>
        <message>
            <source>Select Hard Drive to Search Lost Partition</source>
            <translation>Seleccione el disco donde buscar la partición perdida</translation>
        </message>
        <message>
            <source>Select Image to Search Lost Partition</source>
            <translation>Seleccione la imagen en la que buscar la partición perdida</translation>
        </message>
        <message>
            <source>Select RAID Disk to Search Lost Partition</source>
            <translation>Seleccione el disco RAID en el que buscar la partición perdida</translation>
        </message>
        <message>
            <source>Searched Lost Partition History</source>
            <translation>Historial de búsqueda de particiones perdidas</translation>
        </message>
        <message>
            <source>Select Partition</source>
            <translation>Seleccionar partición</translation>
        </message>
        <message>
            <source>Searching Partitions</source>
            <translation>Buscando particiones</translation>
        </message>
        <message>
            <source>Partitions Found</source>
            <translation>Particiones encontradas</translation>
        </message>
        <message>
            <source>If you can't find the Partition above, please click on 'Deep Scan'</source>
            <translation>Si no encuentra la partición arriba, haga clic en 'Análisis profundo'</translation>
        </message>
        <message>
            <source>Deep Scan</source>
            <translation>Análisis profundo</translation>
        </message>
        <message>
            <source>Searching Selected Drive</source>
            <translation>Buscando en la unidad seleccionada</translation>
        </message>
        <message>
            <source>Completed</source>
            <translation>Completado</translation>
        </message>
        <message>
            <source>Removable Drive</source>
            <translation>Unidad extraíble</translation>
        </message>
        <message>
            <source>Disk Image</source>
            <translation>Imagen de disco</translation>
        </message>
        <message>
            <source>Virtual Drive</source>
            <translation>Unidad virtual</translation>
        </message>
        <message>
            <source>Local Disk</source>
            <translation>Disco local</translation>
        </message>
        <message>
            <source>FIXED</source>
            <translation>FIJO</translation>
        </message>
        <message>
            <source>Untitled Disk</source>
            <translation>Disco sin título</translation>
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
            <translation>Disco físico</translation>
        </message>
        <message>
            <source>--</source>
            <translation>--</translation>
        </message>
        <message>
            <source>Scanning process cannot be resumed from the current stage.</source>
            <translation>El proceso de análisis no se puede reanudar desde la fase actual.</translation>
        </message>
        <message>
            <source>Do you wish to abort the scanning process?</source>
            <translation>¿Desea cancelar el proceso de análisis?</translation>
        </message>
        <message>
            <source>Lost Volumes Scan Information</source>
            <translation>Información del análisis de volúmenes perdidos</translation>
        </message>
        <message>
            <source>Quorvex Data Recovery Scan</source>
            <translation>Análisis de Quorvex Data Recovery</translation>
        </message>
        <message>
            <source>Lost Volumes Scan Information could not be saved.</source>
            <translation>No se pudo guardar la información del análisis de volúmenes perdidos.</translation>
        </message>
        <message>
            <source>%1 exists and is not a file.</source>
            <translation>%1 existe y no es un archivo.</translation>
        </message>
        <message>
            <source>%1 already exists.</source>
            <translation>%1 ya existe.</translation>
        </message>
        <message>
            <source>Do you want to replace it?</source>
            <translation>¿Desea reemplazarlo?</translation>
        </message>
        <message>
            <source>Lost Volumes Scan Information is saved successfully.</source>
            <translation>La información del análisis de volúmenes perdidos se guardó correctamente.</translation>
        </message>
        <message>
            <source>The file is not a readable Lost Volumes Scan Information file.</source>
            <translation>El archivo no es un archivo de información del análisis de volúmenes perdidos legible.</translation>
        </message>
        <message>
            <source>Save Scan Information for Lost Volumes?</source>
            <translation>¿Guardar la información del análisis de volúmenes perdidos?</translation>
        </message>
        <message>
            <source>Click Yes if you wish to resume recovery at a later stage.</source>
            <translation>Haga clic en Sí si desea reanudar la recuperación más adelante.</translation>
        </message>
        <message>
            <source>Do you want to close Quorvex Data Recovery ?</source>
            <translation>¿Desea cerrar Quorvex Data Recovery?</translation>
        </message>
        <message>
            <source>Refreshing drive list, Please wait...</source>
            <translation>Actualizando la lista de unidades, espere...</translation>
        </message>
        <message>
            <source>Refreshing</source>
            <translation>Actualizando</translation>
        </message>
        <message>
            <source>Parts of the disk could not be read (%1); volumes that lie there may be missing from the list.</source>
            <translation>No se pudieron leer partes del disco (%1); es posible que falten en la lista los volúmenes situados allí.</translation>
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
            <translation>Seleccionar opción</translation>
        </message>
        <message>
            <source>Create Image</source>
            <translation>Crear imagen</translation>
        </message>
        <message>
            <source>Recover from Existing Image</source>
            <translation>Recuperar de una imagen existente</translation>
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
            <translation>Siguiente</translation>
        </message>
        <message>
            <source>Close</source>
            <translation>Cerrar</translation>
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
            <translation>Seleccione uno o varios archivos para abrir</translation>
        </message>
        <message>
            <source>Some files can't be processed because of file extension mismatch.</source>
            <translation>Algunos archivos no se pueden procesar porque su extensión no coincide.</translation>
        </message>
        <message>
            <source>Some files can't be processed because they already exist in the list.</source>
            <translation>Algunos archivos no se pueden procesar porque ya están en la lista.</translation>
        </message>
        <message>
            <source>Some files can't be processed because their size is less than 256 bytes.</source>
            <translation>Algunos archivos no se pueden procesar porque su tamaño es inferior a 256 bytes.</translation>
        </message>
        <message>
            <source>The item you are trying to add is a bundle (folder that seems like a file) and can't be added</source>
            <translation>El elemento que intenta añadir es un paquete (una carpeta que parece un archivo) y no se puede añadir</translation>
        </message>
        <message>
            <source>No Signature Found</source>
            <translation>No se encontró ninguna firma</translation>
        </message>
        <message>
            <source>more sample files required.</source>
            <translation>archivos de muestra adicionales necesarios.</translation>
        </message>
        <message>
            <source>You need to provide at least 10 sample files to add a new file header.</source>
            <translation>Debe proporcionar al menos 10 archivos de muestra para añadir un nuevo encabezado de archivo.</translation>
        </message>
        <message>
            <source>Some sample files could not be read.</source>
            <translation>No se pudieron leer algunos archivos de muestra.</translation>
        </message>
        <message>
            <source>Only %1 of the %2 sample files could be read. You need to provide at least 10 readable sample files to add a new file header.</source>
            <translation>Solo se pudieron leer %1 de los %2 archivos de muestra. Debe proporcionar al menos 10 archivos de muestra legibles para añadir un nuevo encabezado de archivo.</translation>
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
            <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Añada 10 o más archivos de muestra del nuevo tipo con 'Añadir'. El software detecta la firma.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
        </message>
        <message>
            <source>Add</source>
            <translation>Añadir</translation>
        </message>
        <message>
            <source>Reset</source>
            <translation>Restablecer</translation>
        </message>
        <message>
            <source>Select Group:</source>
            <translation>Seleccionar grupo:</translation>
        </message>
        <message>
            <source>Put  Average File Size:</source>
            <translation>Tamaño medio de archivo:</translation>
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
            <translation>Especifique la firma introduciendo el encabezado (8 bytes como máximo; p. ej.: 01 ff 0c d1 f4 00 03 05) en formato hexadecimal.

Especifique también su desplazamiento correspondiente (entre 0 y 511) en formato decimal.</translation>
        </message>
        <message>
            <source>Software Name</source>
            <translation>Nombre del software</translation>
        </message>
        <message>
            <source>File Extension</source>
            <translation>Extensión de archivo</translation>
        </message>
        <message>
            <source>Group</source>
            <translation>Grupo</translation>
        </message>
        <message>
            <source>Max File Size</source>
            <translation>Tamaño máx. de archivo</translation>
        </message>
        <message>
            <source>Header 
(in hexadecimal)</source>
            <translation>Encabezado 
(en hexadecimal)</translation>
        </message>
        <message>
            <source>At offset 
(in decimal)</source>
            <translation>En el desplazamiento 
(en decimal)</translation>
        </message>
    </context>
    <context>
        <name>ManuallyAddHeaderWdgt</name>
        <message>
            <source>Add New File Type Anyway</source>
            <translation>Añadir el nuevo tipo de archivo de todos modos</translation>
        </message>
        <message>
            <source>File extension already exists in the list.</source>
            <translation>La extensión de archivo ya existe en la lista.</translation>
        </message>
        <message>
            <source>If file signature is different from the one that already exists in the list, you can append the extension with new signature by clicking 'Add New File Type Anyway'.</source>
            <translation>Si la firma de archivo es distinta de la que ya existe en la lista, puede añadir la extensión con la nueva firma haciendo clic en 'Añadir el nuevo tipo de archivo de todos modos'.</translation>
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
            <translation>Rellene todos los campos</translation>
        </message>
        <message>
            <source>Please enter file size between 1 KB and 2048 MB</source>
            <translation>Introduzca un tamaño de archivo entre 1 KB y 2048 MB</translation>
        </message>
        <message>
            <source>Invalid format of header.
Follow instructions in left pane.</source>
            <translation>Formato de encabezado no válido.
Siga las instrucciones del panel izquierdo.</translation>
        </message>
    </context>
    <context>
        <name>SignatureGroups</name>
        <message>
            <source>Application Files</source>
            <translation>Aplicaciones</translation>
        </message>
        <message>
            <source>Document</source>
            <translation>Documento</translation>
        </message>
        <message>
            <source>Video</source>
            <translation>Vídeo</translation>
        </message>
        <message>
            <source>Text</source>
            <translation>Texto</translation>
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
            <translation>Archivo comprimido</translation>
        </message>
        <message>
            <source>Miscellaneous</source>
            <translation>Varios</translation>
        </message>
    </context>
    <context>
        <name>SignatureCatalogue</name>
        <message>
            <source>Could not write the signature file</source>
            <translation>No se pudo escribir el archivo de firmas</translation>
        </message>
        <message>
            <source>The signature file could not be read, so no file type can be added to it.</source>
            <translation>No se pudo leer el archivo de firmas, por lo que no se puede añadir ningún tipo de archivo.</translation>
        </message>
        <message>
            <source>No more file types can be added: the signature file already holds the 20 file types of your own that it can tell apart. Remove one to add another.</source>
            <translation>No se pueden añadir más tipos de archivo: el archivo de firmas ya contiene los 20 tipos de archivo propios que puede distinguir. Quite uno para añadir otro.</translation>
        </message>
        <message>
            <source>A file header has 1 to 15 bytes.</source>
            <translation>Un encabezado de archivo tiene de 1 a 15 bytes.</translation>
        </message>
        <message>
            <source>The file header must lie within the first 512 bytes of a file.</source>
            <translation>El encabezado de archivo debe estar dentro de los primeros 512 bytes de un archivo.</translation>
        </message>
        <message>
            <source>The name of the file type must have 1 to 259 characters.</source>
            <translation>El nombre del tipo de archivo debe tener de 1 a 259 caracteres.</translation>
        </message>
        <message>
            <source>The file extension must have 1 to 15 characters.</source>
            <translation>La extensión de archivo debe tener de 1 a 15 caracteres.</translation>
        </message>
        <message>
            <source>The name and the extension may only hold Western European (Latin-1) characters.</source>
            <translation>El nombre y la extensión solo pueden contener caracteres de Europa occidental (Latin-1).</translation>
        </message>
        <message>
            <source>The file size must lie between 1 KB and 2048 MB.</source>
            <translation>El tamaño de archivo debe estar entre 1 KB y 2048 MB.</translation>
        </message>
        <message>
            <source>This file type is not in the signature file.</source>
            <translation>Este tipo de archivo no está en el archivo de firmas.</translation>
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
            <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Añadir o editar tipo de archivo:&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
        </message>
        <message>
            <source>Add File Type</source>
            <translation>Añadir tipo de archivo</translation>
        </message>
        <message>
            <source>Edit File Type</source>
            <translation>Editar tipo de archivo</translation>
        </message>
        <message>
            <source>I don't know how to add file type</source>
            <translation>No sé cómo añadir un tipo de archivo</translation>
        </message>
        <message>
            <source>I know how to add file type</source>
            <translation>Sé cómo añadir un tipo de archivo</translation>
        </message>
        <message>
            <source>Using 'Edit Size' button, edit the average size of a file type if listed here. Not applicable to file types that support exact file size recovery.
You can delete user defined file types using 'Remove' button.</source>
            <translation>Con el botón 'Editar tamaño' puede editar el tamaño medio de un tipo de archivo de esta lista. No se aplica a los tipos de archivo que admiten la recuperación con el tamaño exacto.
Puede eliminar los tipos de archivo definidos por el usuario con el botón 'Quitar'.</translation>
        </message>
        <message>
            <source>Edit Size</source>
            <translation>Editar tamaño</translation>
        </message>
        <message>
            <source>Put New Average Size</source>
            <translation>Nuevo tamaño medio</translation>
        </message>
        <message>
            <source>Remove</source>
            <translation>Quitar</translation>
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
            <translation>Tipo de archivo</translation>
        </message>
        <message>
            <source>Extension</source>
            <translation>Extensión</translation>
        </message>
        <message>
            <source>Size(KB)</source>
            <translation>Tamaño (KB)</translation>
        </message>
        <message>
            <source>Id</source>
            <translation>Id</translation>
        </message>
        <message>
            <source>Please fill the file size</source>
            <translation>Indique el tamaño de archivo</translation>
        </message>
        <message>
            <source>Please enter file size between 1 KB and 2048 MB</source>
            <translation>Introduzca un tamaño de archivo entre 1 KB y 2048 MB</translation>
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
            <translation>Lista de archivos:</translation>
        </message>
        <message>
            <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;For faster scanning and better recovery results, select only those file types that are to be recovered.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
            <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Para un análisis más rápido y mejores resultados de recuperación, seleccione solo los tipos de archivo que desea recuperar.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
        </message>
        <message>
            <source>Photo, Audio &amp; Video formats</source>
            <translation>Formatos de foto, audio y vídeo</translation>
        </message>
        <message>
            <source>Document formats</source>
            <translation>Formatos de documento</translation>
        </message>
        <message>
            <source>Archive formats</source>
            <translation>Formatos de archivo comprimido</translation>
        </message>
        <message>
            <source>Application formats</source>
            <translation>Formatos de aplicación</translation>
        </message>
        <message>
            <source>Text &amp; other formats</source>
            <translation>Formatos de texto y otros</translation>
        </message>
        <message>
            <source>File Type</source>
            <translation>Tipo de archivo</translation>
        </message>
        <message>
            <source>Extension</source>
            <translation>Extensión</translation>
        </message>
        <message>
            <source>Size(KB)</source>
            <translation>Tamaño (KB)</translation>
        </message>
        <message>
            <source>Id</source>
            <translation>Id</translation>
        </message>
        <message>
            <source>Exact Size</source>
            <translation>Tam. exacto</translation>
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
            <translation>Detalles</translation>
        </message>
        <message>
            <source>Score</source>
            <translation>Punt.</translation>
        </message>
        <message>
            <source>Start Sector</source>
            <translation>Sector inicial</translation>
        </message>
        <message>
            <source>Parity Order</source>
            <translation>Orden de paridad</translation>
        </message>
        <message>
            <source>Block Size</source>
            <translation>Tamaño de bloque</translation>
        </message>
        <message>
            <source>Select Constructed RAID</source>
            <translation>Seleccionar RAID reconstruido</translation>
        </message>
        <message>
            <source>Volume(s) found</source>
            <translation>Volumen(es) encontrado(s)</translation>
        </message>
        <message>
            <source>HDD Order</source>
            <translation>Orden de discos</translation>
        </message>
        <message>
            <source>Left Synchronous</source>
            <translation>Izquierda síncrona</translation>
        </message>
        <message>
            <source>Left Asynchronous</source>
            <translation>Izquierda asíncrona</translation>
        </message>
        <message>
            <source>Right Synchronous</source>
            <translation>Derecha síncrona</translation>
        </message>
        <message>
            <source>Right Asynchronous</source>
            <translation>Derecha asíncrona</translation>
        </message>
        <message>
            <source>No Parity</source>
            <translation>Sin paridad</translation>
        </message>
        <message>
            <source>KB</source>
            <translation>KB</translation>
        </message>
        <message>
            <source>Scanning process cannot be resumed from the current stage.</source>
            <translation>El proceso de análisis no se puede reanudar desde la fase actual.</translation>
        </message>
        <message>
            <source>Do you wish to abort the scanning process?</source>
            <translation>¿Desea cancelar el proceso de análisis?</translation>
        </message>
        <message>
            <source>Do you want to go back to reconstruct RAID again with new parameters ?</source>
            <translation>¿Desea volver atrás para reconstruir el RAID de nuevo con nuevos parámetros?</translation>
        </message>
        <message>
            <source>Refreshing drive list, Please wait...</source>
            <translation>Actualizando la lista de unidades, espere...</translation>
        </message>
        <message>
            <source>Refreshing</source>
            <translation>Actualizando</translation>
        </message>
        <message>
            <source>No correct RAID parameters found based on given inputs.
Try again by providing different set of parameters.</source>
            <translation>No se encontraron parámetros de RAID correctos con los datos indicados.
Vuelva a intentarlo con otro conjunto de parámetros.</translation>
        </message>
        <message>
            <source>No RAID Volume found. Create virtual RAID hard drive to search for lost volumes.</source>
            <translation>No se encontró ningún volumen RAID. Cree una unidad RAID virtual para buscar volúmenes perdidos.</translation>
        </message>
        <message>
            <source>Scanning for RAID Volumes</source>
            <translation>Analizando en busca de volúmenes RAID</translation>
        </message>
        <message>
            <source>Searching RAID Volumes...</source>
            <translation>Buscando volúmenes RAID...</translation>
        </message>
        <message>
            <source>Select probable RAID reconstruction from above list and click 'Show Volume List' button. You can select only one list at a time.</source>
            <translation>Seleccione una posible reconstrucción de RAID de la lista anterior y haga clic en el botón 'Mostrar lista de volúmenes'. Solo puede seleccionar una lista a la vez.</translation>
        </message>
        <message>
            <source>Important Information</source>
            <translation>Información importante</translation>
        </message>
        <message>
            <source>Select RAID from the list to proceed.</source>
            <translation>Seleccione un RAID de la lista para continuar.</translation>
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
            <translation>Seleccionar RAID reconstruido</translation>
        </message>
        <message>
            <source>Scanning RAID Drives</source>
            <translation>Analizando unidades RAID</translation>
        </message>
        <message>
            <source>Show Volume List</source>
            <translation>Mostrar lista de volúmenes</translation>
        </message>
        <message>
            <source>Create Virtual RAID Drive</source>
            <translation>Crear unidad RAID virtual</translation>
        </message>
        <message>
            <source>Stop</source>
            <translation>Detener</translation>
        </message>
        <message>
            <source>Searching</source>
            <translation>Buscando</translation>
        </message>
        <message>
            <source>Select probable RAID reconstruction from above list and click 'Show Volume List' button.You can select only one list at a time.</source>
            <translation>Seleccione una posible reconstrucción de RAID de la lista anterior y haga clic en el botón 'Mostrar lista de volúmenes'. Solo puede seleccionar una lista a la vez.</translation>
        </message>
    </context>
    <context>
        <name>CreateImage</name>
        <message>
            <source>Create Image</source>
            <translation>Crear imagen</translation>
        </message>
        <message>
            <source>Create exact replica of the drive or partition you wish to recover data from to speed up the recovery process. </source>
            <translation>Cree una réplica exacta de la unidad o partición de la que desea recuperar datos para agilizar el proceso de recuperación. </translation>
        </message>
        <message>
            <source>Select the drive or partition and click on 'Start Imaging' to begin the process. </source>
            <translation>Seleccione la unidad o partición y haga clic en 'Crear imagen' para comenzar el proceso. </translation>
        </message>
        <message>
            <source>To create an image of a particular region select the region through 'Advanced Settings' below. </source>
            <translation>Para crear una imagen de una región concreta, seleccione la región en 'Configuración avanzada' abajo. </translation>
        </message>
        <message>
            <source>Size</source>
            <translation>Tamaño</translation>
        </message>
        <message>
            <source>Local Disk</source>
            <translation>Disco local</translation>
        </message>
        <message>
            <source>Physical Disk</source>
            <translation>Disco físico</translation>
        </message>
        <message>
            <source>Removable Disk</source>
            <translation>Disco extraíble</translation>
        </message>
        <message>
            <source>Advanced Settings</source>
            <translation>Configuración avanzada</translation>
        </message>
        <message>
            <source>Start Imaging</source>
            <translation>Crear imagen</translation>
        </message>
        <message>
            <source>Select Drive or Partition to Start Imaging</source>
            <translation>Seleccione la unidad o partición para iniciar la creación de imagen</translation>
        </message>
        <message>
            <source>Media Name</source>
            <translation>Nombre del medio</translation>
        </message>
        <message>
            <source>Type</source>
            <translation>Tipo</translation>
        </message>
        <message>
            <source>File System</source>
            <translation>Sist. de archivos</translation>
        </message>
        <message>
            <source>Untitled Disk</source>
            <translation>Disco sin título</translation>
        </message>
        <message>
            <source>Source and destination volume are same. Please select another location as destination.</source>
            <translation>El volumen de origen y el de destino son el mismo. Seleccione otra ubicación como destino.</translation>
        </message>
        <message>
            <source>Not Enough Space Available</source>
            <translation>No hay suficiente espacio disponible</translation>
        </message>
        <message>
            <source>The drive chosen for imaging is no longer attached. No image was made.</source>
            <translation>La unidad elegida para la imagen ya no está conectada. No se ha creado ninguna imagen.</translation>
        </message>
        <message>
            <source>Creating Media Image to Save</source>
            <translation>Creando la imagen del medio para guardarla</translation>
        </message>
        <message>
            <source>Exceeded limit of file name or file location.</source>
            <translation>Se ha superado el límite del nombre o de la ubicación del archivo.</translation>
        </message>
        <message>
            <source>Please use short file name or file location to create image.</source>
            <translation>Use un nombre o una ubicación de archivo más corto para crear la imagen.</translation>
        </message>
        <message>
            <source>The chosen name is a folder. Please choose another name for the image.</source>
            <translation>El nombre elegido es una carpeta. Elija otro nombre para la imagen.</translation>
        </message>
        <message>
            <source>The image file already exists.</source>
            <translation>El archivo de imagen ya existe.</translation>
        </message>
        <message>
            <source>Do you wish to replace it?</source>
            <translation>¿Desea reemplazarlo?</translation>
        </message>
        <message>
            <source>CD/DVD</source>
            <translation>CD/DVD</translation>
        </message>
        <message>
            <source>Drive</source>
            <translation>Unidad</translation>
        </message>
    </context>
    <context>
        <name>CreatingImageWindow</name>
        <message>
            <source>Create Image</source>
            <translation>Crear imagen</translation>
        </message>
        <message>
            <source>Create exact replica of the drive or partition you wish to recover data from to speed up the recovery process. </source>
            <translation>Cree una réplica exacta de la unidad o partición de la que desea recuperar datos para agilizar el proceso de recuperación. </translation>
        </message>
        <message>
            <source>Select the drive or partition and click on 'Start Imaging' to begin the process. </source>
            <translation>Seleccione la unidad o partición y haga clic en 'Crear imagen' para comenzar el proceso. </translation>
        </message>
        <message>
            <source>To create an image of a particular region select the region through 'Advanced Settings' below. </source>
            <translation>Para crear una imagen de una región concreta, seleccione la región en 'Configuración avanzada' abajo. </translation>
        </message>
        <message>
            <source>Size</source>
            <translation>Tamaño</translation>
        </message>
        <message>
            <source>Local Disk</source>
            <translation>Disco local</translation>
        </message>
        <message>
            <source>Physical Disk</source>
            <translation>Disco físico</translation>
        </message>
        <message>
            <source>Removable Disk</source>
            <translation>Disco extraíble</translation>
        </message>
        <message>
            <source>Scanning process cannot be resumed from the current stage.</source>
            <translation>El proceso de análisis no se puede reanudar desde la fase actual.</translation>
        </message>
        <message>
            <source>Do you wish to abort the scanning process?</source>
            <translation>¿Desea cancelar el proceso de análisis?</translation>
        </message>
        <message>
            <source>Stop</source>
            <translation>Detener</translation>
        </message>
        <message>
            <source>Scan</source>
            <translation>Analizar</translation>
        </message>
        <message>
            <source>Creating Image</source>
            <translation>Creando imagen</translation>
        </message>
        <message>
            <source>Image Name</source>
            <translation>Nombre de la imagen</translation>
        </message>
        <message>
            <source>Creating and saving image at: </source>
            <translation>Creando y guardando la imagen en: </translation>
        </message>
        <message>
            <source>Image Created Successfully</source>
            <translation>Imagen creada correctamente</translation>
        </message>
        <message>
            <source>Image Aborted</source>
            <translation>Imagen cancelada</translation>
        </message>
        <message>
            <source>Image could not be created: %1</source>
            <translation>No se pudo crear la imagen: %1</translation>
        </message>
        <message>
            <source>Image Location:</source>
            <translation>Ubicación de la imagen:</translation>
        </message>
        <message>
            <source>Image Created On:</source>
            <translation>Imagen creada el:</translation>
        </message>
        <message>
            <source>Image Type:</source>
            <translation>Tipo de imagen:</translation>
        </message>
        <message>
            <source>Local Disk Size:</source>
            <translation>Tamaño del disco local:</translation>
        </message>
        <message>
            <source>File System:</source>
            <translation>Sistema de archivos:</translation>
        </message>
        <message>
            <source>Local Disk Type:</source>
            <translation>Tipo de disco local:</translation>
        </message>
        <message>
            <source>CD</source>
            <translation>CD</translation>
        </message>
        <message>
            <source>Start Sector</source>
            <translation>Sector inicial</translation>
        </message>
        <message>
            <source>End Sector</source>
            <translation>Sector final</translation>
        </message>
        <message>
            <source>Another image is being written.</source>
            <translation>Se está escribiendo otra imagen.</translation>
        </message>
        <message>
            <source>Disk Image</source>
            <translation>Imagen de disco</translation>
        </message>
        <message>
            <source>Volume Image</source>
            <translation>Imagen de volumen</translation>
        </message>
        <message>
            <source>Local Disk in Disk Image</source>
            <translation>Disco local en imagen de disco</translation>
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
            <translation>No conozco el sector inicial de las unidades. Mostrar la lista de posibles sectores iniciales</translation>
        </message>
        <message>
            <source>RAID Parity Order Map</source>
            <translation>Mapa del orden de paridad del RAID</translation>
        </message>
        <message>
            <source>Select RAID Parameters</source>
            <translation>Seleccionar parámetros del RAID</translation>
        </message>
        <message>
            <source>Select Parity Repetition/Delay</source>
            <translation>Repetición/retardo de paridad</translation>
        </message>
        <message>
            <source>Select Stripe/Block Size</source>
            <translation>Tamaño de franja/bloque</translation>
        </message>
        <message>
            <source>Select one or more block size:</source>
            <translation>Uno o varios tamaños de bloque:</translation>
        </message>
        <message>
            <source>Select Parity Order/Rotation</source>
            <translation>Orden/rotación de paridad</translation>
        </message>
        <message>
            <source>Select one or more parity order:</source>
            <translation>Uno o varios órdenes de paridad:</translation>
        </message>
        <message>
            <source>Select one or more probable start sectors</source>
            <translation>Seleccione uno o varios posibles sectores iniciales</translation>
        </message>
        <message>
            <source>If desired start sector is not listed, you can add here. (Max 32 entries allowed).</source>
            <translation>Si el sector inicial deseado no figura en la lista, puede añadirlo aquí (se permiten 32 entradas como máximo).</translation>
        </message>
        <message>
            <source>Add Sector</source>
            <translation>Añadir</translation>
        </message>
        <message>
            <source>RAID 6 Type</source>
            <translation>Tipo de RAID 6</translation>
        </message>
        <message>
            <source>Select Hard Drives to Reconstruct RAID</source>
            <translation>Seleccione los discos duros para reconstruir el RAID</translation>
        </message>
        <message>
            <source>Move hard drives up/down for disk order</source>
            <translation>Orden de discos: mover arriba/abajo</translation>
        </message>
    </context>
    <context>
        <name>RecoveryFromImage</name>
        <message>
            <source>Scan</source>
            <translation>Analizar</translation>
        </message>
        <message>
            <source>Recovery from Image</source>
            <translation>Recuperación desde imagen</translation>
        </message>
        <message>
            <source>Add</source>
            <translation>Añadir</translation>
        </message>
        <message>
            <source>Remove</source>
            <translation>Quitar</translation>
        </message>
        <message>
            <source>Reset</source>
            <translation>Restablecer</translation>
        </message>
        <message>
            <source>All existing drive images that have been found are listed here. </source>
            <translation>Aquí se muestran todas las imágenes de unidad existentes que se han encontrado. </translation>
        </message>
        <message>
            <source>To begin recovering your data from any of the images, please select the desired image file from the 'Image Name' section and click on 'Scan' to begin the data recovery process.</source>
            <translation>Para empezar a recuperar sus datos de cualquiera de las imágenes, seleccione el archivo de imagen deseado en la sección 'Nombre de la imagen' y haga clic en 'Analizar' para iniciar el proceso de recuperación de datos.</translation>
        </message>
        <message>
            <source>Image Name</source>
            <translation>Nombre de la imagen</translation>
        </message>
        <message>
            <source>Size</source>
            <translation>Tamaño</translation>
        </message>
        <message>
            <source>Image Location:</source>
            <translation>Ubicación de la imagen:</translation>
        </message>
        <message>
            <source>Image Created On:</source>
            <translation>Imagen creada el:</translation>
        </message>
        <message>
            <source>Image Type:</source>
            <translation>Tipo de imagen:</translation>
        </message>
        <message>
            <source>Local Disk Size:</source>
            <translation>Tamaño del disco local:</translation>
        </message>
        <message>
            <source>File System:</source>
            <translation>Sistema de archivos:</translation>
        </message>
        <message>
            <source>Local Disk Type:</source>
            <translation>Tipo de disco local:</translation>
        </message>
        <message>
            <source>Local Disk in Disk Image</source>
            <translation>Disco local en imagen de disco</translation>
        </message>
        <message>
            <source>Open File</source>
            <translation>Abrir archivo</translation>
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
            <translation>Nombre del medio</translation>
        </message>
        <message>
            <source>ID</source>
            <translation>ID</translation>
        </message>
        <message>
            <source>Label</source>
            <translation>Etiqueta</translation>
        </message>
        <message>
            <source>Type</source>
            <translation>Tipo</translation>
        </message>
        <message>
            <source>Size</source>
            <translation>Tamaño</translation>
        </message>
        <message>
            <source>File System</source>
            <translation>Sist. arch.</translation>
        </message>
        <message>
            <source>Disk No</source>
            <translation>N.º disco</translation>
        </message>
        <message>
            <source>Select Volume to Recover Data</source>
            <translation>Seleccione el volumen del que recuperar datos</translation>
        </message>
        <message>
            <source>Reconstruct RAID</source>
            <translation>Reconstruir RAID</translation>
        </message>
        <message>
            <source>Load Reconstructed RAID</source>
            <translation>Cargar RAID reconstruido</translation>
        </message>
        <message>
            <source>Scan</source>
            <translation>Analizar</translation>
        </message>
        <message>
            <source>RAID Recovery</source>
            <translation>Recuperación RAID</translation>
        </message>
        <message>
            <source>Select the RAID Volume and click 'Scan' to begin the recovery process. </source>
            <translation>Seleccione el volumen RAID y haga clic en 'Analizar' para iniciar el proceso de recuperación. </translation>
        </message>
        <message>
            <source>If your volume is not displayed in the list, select Physical Disk and click 'Scan' to search for lost volumes. </source>
            <translation>Si su volumen no aparece en la lista, seleccione Disco físico y haga clic en 'Analizar' para buscar volúmenes perdidos. </translation>
        </message>
        <message>
            <source>Physical Disk</source>
            <translation>Disco físico</translation>
        </message>
        <message>
            <source>Volume(s)</source>
            <translation>Volumen(es)</translation>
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
            <translation>Unidad virtual</translation>
        </message>
        <message>
            <source>Refreshing drive list, Please wait...</source>
            <translation>Actualizando la lista de unidades, espere...</translation>
        </message>
        <message>
            <source>Refreshing</source>
            <translation>Actualizando</translation>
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
            <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Quorvex Data Recovery puede reanudar un análisis anterior incompleto si se guardó su información. Haga clic en 'Reanudar recuperación' abajo para reanudar la recuperación de datos. &lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
        </message>
        <message>
            <source>Resume Recovery</source>
            <translation>Reanudar recuperación</translation>
        </message>
        <message>
            <source>Add</source>
            <translation>Añadir</translation>
        </message>
        <message>
            <source>Remove</source>
            <translation>Quitar</translation>
        </message>
        <message>
            <source>Reset</source>
            <translation>Restaurar</translation>
        </message>
        <message>
            <source>Resume Recovery:</source>
            <translation>Reanudar la recup.:</translation>
        </message>
    </context>
    <context>
        <name>ResumeRecovery</name>
        <message>
            <source>%1, image file %2 (attach it again as a loop device)</source>
            <translation>%1, archivo de imagen %2 (vuelva a conectarlo como dispositivo loop)</translation>
        </message>
        <message>
            <source>it cannot be read (%1).</source>
            <translation>no se puede leer (%1).</translation>
        </message>
        <message>
            <source>it is not a scan information file of Quorvex Data Recovery.</source>
            <translation>no es un archivo de información de análisis de Quorvex Data Recovery.</translation>
        </message>
        <message>
            <source>it is cut short: the file ends inside its header.</source>
            <translation>está truncado: el archivo termina dentro de su cabecera.</translation>
        </message>
        <message>
            <source>it was written by another version of Quorvex Data Recovery.</source>
            <translation>fue escrito por otra versión de Quorvex Data Recovery.</translation>
        </message>
        <message>
            <source>its contents are damaged or cut short.</source>
            <translation>su contenido está dañado o truncado.</translation>
        </message>
        <message>
            <source>The scan information file %1 cannot be resumed: %2</source>
            <translation>El archivo de información de análisis %1 no se puede reanudar: %2</translation>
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
            <translation>Nombre de archivo: </translation>
        </message>
        <message>
            <source>File Size: </source>
            <translation>Tamaño de archivo: </translation>
        </message>
        <message>
            <source>File Location: </source>
            <translation>Ubicación del archivo: </translation>
        </message>
        <message>
            <source>Saved Scan Type: </source>
            <translation>Tipo de análisis guardado: </translation>
        </message>
        <message>
            <source>Lost Volumes Saved Scan</source>
            <translation>Análisis guardado de volúmenes perdidos</translation>
        </message>
        <message>
            <source>Scan Information of: </source>
            <translation>Información del análisis de: </translation>
        </message>
        <message>
            <source>Scan Date: </source>
            <translation>Fecha del análisis: </translation>
        </message>
        <message>
            <source>It is not a valid scan file.</source>
            <translation>No es un archivo de análisis válido.</translation>
        </message>
        <message>
            <source>Please select a valid scan file or Image that is created by Quorvex Data Recovery.</source>
            <translation>Seleccione un archivo de análisis o una imagen válidos creados con Quorvex Data Recovery.</translation>
        </message>
        <message>
            <source>Open File</source>
            <translation>Abrir archivo</translation>
        </message>
        <message>
            <source>Untitled Disk</source>
            <translation>Disco sin título</translation>
        </message>
        <message>
            <source>Checking connected drives...</source>
            <translation>Comprobando las unidades conectadas...</translation>
        </message>
        <message>
            <source>Refreshing list...</source>
            <translation>Actualizando la lista...</translation>
        </message>
        <message>
            <source>Please make sure to connect the media whose scan information is being used for recovery.</source>
            <translation>Asegúrese de conectar el medio cuya información del análisis se está usando para la recuperación.</translation>
        </message>
        <message>
            <source>If scan information is of an image file please verify that it is present at the same location.</source>
            <translation>Si la información del análisis corresponde a un archivo de imagen, compruebe que esté en la misma ubicación.</translation>
        </message>
        <message>
            <source>Drive/Media or Image Name : </source>
            <translation>Unidad/medio o nombre de la imagen : </translation>
        </message>
        <message>
            <source>The scanned medium was not found.</source>
            <translation>No se encontró el medio analizado.</translation>
        </message>
    </context>
    <context>
        <name>MacFileSys</name>
        <message>
            <source>FAT Folders</source>
            <translation>Carpetas FAT</translation>
        </message>
        <message>
            <source>NTFS Folders</source>
            <translation>Carpetas NTFS</translation>
        </message>
        <message>
            <source>Folder</source>
            <translation>Carpeta</translation>
        </message>
    </context>
    <context>
        <name>ScanInfo</name>
        <message>
            <source>This scan cannot be saved.</source>
            <translation>Este análisis no se puede guardar.</translation>
        </message>
        <message>
            <source>This scan cannot be loaded.</source>
            <translation>Este análisis no se puede cargar.</translation>
        </message>
        <message>
            <source>The path of the scanned image is too long to be saved: %1</source>
            <translation>La ruta de la imagen analizada es demasiado larga para guardarla: %1</translation>
        </message>
        <message>
            <source>A scan of a volume with clusters of 32 MB cannot be saved.</source>
            <translation>No se puede guardar el análisis de un volumen con clústeres de 32 MB.</translation>
        </message>
        <message>
            <source>The exFAT work files of this scan cannot be read.</source>
            <translation>No se pueden leer los archivos de trabajo exFAT de este análisis.</translation>
        </message>
        <message>
            <source>The work files of the scan cannot be made in the program's private folder.</source>
            <translation>No se pueden crear los archivos de trabajo del análisis en la carpeta privada del programa.</translation>
        </message>
        <message>
            <source>The source path is too long to be saved: %1</source>
            <translation>La ruta del origen es demasiado larga para guardarla: %1</translation>
        </message>
        <message>
            <source>The source name is too long to be saved: %1</source>
            <translation>El nombre del origen es demasiado largo para guardarlo: %1</translation>
        </message>
        <message>
            <source>the engine tables do not match the header</source>
            <translation>las tablas de los motores no coinciden con la cabecera</translation>
        </message>
        <message>
            <source>unknown scan file kind</source>
            <translation>tipo de archivo de análisis desconocido</translation>
        </message>
        <message>
            <source>too many drive-list records</source>
            <translation>demasiadas entradas en la lista de unidades</translation>
        </message>
        <message>
            <source>a found entry's name does not fit its record</source>
            <translation>el nombre de una entrada encontrada no cabe en su registro</translation>
        </message>
        <message>
            <source>a lost-volume file holds volumes only</source>
            <translation>un archivo de volúmenes perdidos solo contiene volúmenes</translation>
        </message>
        <message>
            <source>damaged scan file</source>
            <translation>archivo de análisis dañado</translation>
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
            <translation>Desactivar la vista previa durante el análisis puede acelerar considerablemente el análisis.</translation>
        </message>
        <message>
            <source>Preview corrupt photos in safe mode</source>
            <translation>Vista previa de fotos dañadas en modo seguro</translation>
        </message>
        <message>
            <source>This option shows preview of corrupt photos in safe mode. It takes some additional time in processing.</source>
            <translation>Esta opción muestra la vista previa de las fotos dañadas en modo seguro. Requiere algo más de tiempo de procesamiento.</translation>
        </message>
        <message>
            <source>Preview:</source>
            <translation>Vista previa:</translation>
        </message>
    </context>
    <context>
        <name>GeneralPreference</name>
        <message>
            <source>Turn On Preview</source>
            <translation>Activar vista previa</translation>
        </message>
        <message>
            <source>Turn Off Preview</source>
            <translation>Desactivar vista previa</translation>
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
            <translation>Configuración avanzada</translation>
        </message>
        <message>
            <source>Resume Recovery</source>
            <translation>Reanudar la recuperación</translation>
        </message>
        <message>
            <source>Preview</source>
            <translation>Vista previa</translation>
        </message>
        <message>
            <source>File List</source>
            <translation>Lista de archivos</translation>
        </message>
        <message>
            <source>Add File Type</source>
            <translation>Añadir tipo de archivo</translation>
        </message>
        <message>
            <source>Update</source>
            <translation>Actualizar</translation>
        </message>
        <message>
            <source>Help</source>
            <translation>Ayuda</translation>
        </message>
        <message>
            <source>Languages</source>
            <translation>Idiomas</translation>
        </message>
        <message>
            <source>Close</source>
            <translation>Cerrar</translation>
        </message>
        <message>
            <source>New Header Added Successfully.</source>
            <translation>El nuevo encabezado se añadió correctamente.</translation>
        </message>
        <message>
            <source>New header will be listed in the file format group under Advanced Settings.</source>
            <translation>El nuevo encabezado aparecerá en el grupo de formatos de archivo de Configuración avanzada.</translation>
        </message>
        <message>
            <source>Failed to add new header.</source>
            <translation>No se pudo añadir el nuevo encabezado.</translation>
        </message>
        <message>
            <source>New header can't be processed due to zero average size of file.</source>
            <translation>El nuevo encabezado no se puede procesar porque el tamaño medio de archivo es cero.</translation>
        </message>
        <message>
            <source>For adding a new header, put average file size between 1 KB and 2048 MB.</source>
            <translation>Para añadir un nuevo encabezado, indique un tamaño medio de archivo entre 1 KB y 2048 MB.</translation>
        </message>
    </context>
    <context>
        <name>ThreadForSavingScanInfo</name>
        <message>
            <source>Invalid Handle</source>
            <translation>Identificador no válido</translation>
        </message>
        <message>
            <source>The chosen name is not a regular file.</source>
            <translation>El nombre elegido no es un archivo normal.</translation>
        </message>
        <message>
            <source>The file could not be written</source>
            <translation>No se pudo escribir el archivo</translation>
        </message>
        <message>
            <source>The file could not be closed</source>
            <translation>No se pudo cerrar el archivo</translation>
        </message>
        <message>
            <source>Scan information is being saved or loaded. Please wait.</source>
            <translation>Se está guardando o cargando la información del análisis. Espere, por favor.</translation>
        </message>
        <message>
            <source>The path is too long for a scan information file: %1</source>
            <translation>La ruta es demasiado larga para un archivo de información del análisis: %1</translation>
        </message>
        <message>
            <source>This scan cannot be saved.</source>
            <translation>Este análisis no se puede guardar.</translation>
        </message>
        <message>
            <source>A found entry's name does not fit the file: %1</source>
            <translation>El nombre de una entrada encontrada no cabe en el archivo: %1</translation>
        </message>
        <message>
            <source>Error in Scan File</source>
            <translation>Error en el archivo de análisis</translation>
        </message>
        <message>
            <source>The scanned source was not found.</source>
            <translation>No se encontró el origen analizado.</translation>
        </message>
        <message>
            <source>Untitled Disk</source>
            <translation>Disco sin título</translation>
        </message>
        <message>
            <source>Entries Found</source>
            <translation>entradas encontradas</translation>
        </message>
    </context>
    <context>
        <name>ScanInfoWindowLink</name>
        <message>
            <source>SaveScanInformation</source>
            <translation>Guardar información del análisis</translation>
        </message>
        <message>
            <source>The file already exists.</source>
            <translation>El archivo ya existe.</translation>
        </message>
        <message>
            <source>Do you want to replace %1?</source>
            <translation>¿Desea reemplazar %1?</translation>
        </message>
        <message>
            <source>Saved Scan</source>
            <translation>Análisis guardado</translation>
        </message>
        <message>
            <source>Scan information is being saved or loaded. Please wait.</source>
            <translation>Se está guardando o cargando la información del análisis. Espere, por favor.</translation>
        </message>
        <message>
            <source>The path is too long for a scan information file: %1</source>
            <translation>La ruta es demasiado larga para un archivo de información del análisis: %1</translation>
        </message>
        <message>
            <source>Scan information is saved successfully.</source>
            <translation>La información del análisis se guardó correctamente.</translation>
        </message>
        <message>
            <source>Scan information saving aborted.</source>
            <translation>Se canceló el guardado de la información del análisis.</translation>
        </message>
        <message>
            <source>Scan information could not be saved.</source>
            <translation>No se pudo guardar la información del análisis.</translation>
        </message>
    </context>
    <context>
        <name>QPreferencesMainWindow</name>
        <message>
            <source>English</source>
            <translation>Inglés</translation>
        </message>
        <message>
            <source>German</source>
            <translation>Alemán</translation>
        </message>
        <message>
            <source>French</source>
            <translation>Francés</translation>
        </message>
        <message>
            <source>Italian</source>
            <translation>Italiano</translation>
        </message>
        <message>
            <source>Spanish</source>
            <translation>Español</translation>
        </message>
        <message>
            <source>Japanese</source>
            <translation>Japonés</translation>
        </message>
        <message>
            <source>Chinese</source>
            <translation>Chino</translation>
        </message>
    </context>
    <context>
        <name>GetVol</name>
        <message>
            <source>FreeSpace</source>
            <translation>EspacioLibre</translation>
        </message>
        <message>
            <source>Untitled</source>
            <translation>Sin título</translation>
        </message>
    </context>
    <context>
        <name>GlobalApp</name>
        <message>
            <source>The signature file "%1" is missing. Deep scans cannot recognise files by their contents until it is restored.</source>
            <translation>Falta el archivo de firmas "%1". Los análisis profundos no pueden reconocer archivos por su contenido hasta que se restaure.</translation>
        </message>
        <message>
            <source>The signature file "%1" could not be read. Deep scans cannot recognise files by their contents until it is restored.</source>
            <translation>No se pudo leer el archivo de firmas "%1". Los análisis profundos no pueden reconocer archivos por su contenido hasta que se restaure.</translation>
        </message>
        <message>
            <source>The signature file "%1" is empty. Deep scans cannot recognise files by their contents until it is restored.</source>
            <translation>El archivo de firmas "%1" está vacío. Los análisis profundos no pueden reconocer archivos por su contenido hasta que se restaure.</translation>
        </message>
        <message>
            <source>The signature file "%1" is damaged. Only its first %2 signatures are used.</source>
            <translation>El archivo de firmas "%1" está dañado. Solo se usan sus primeras %2 firmas.</translation>
        </message>
    </context>
    <context>
        <name>QCreateImageThread</name>
        <message>
            <source>The image file could not be written to the end: %1. Check that the destination has enough free space.</source>
            <translation>No se pudo escribir el archivo de imagen hasta el final: %1. Compruebe que el destino tenga suficiente espacio libre.</translation>
        </message>
        <message>
            <source>The image file could not be created: %1</source>
            <translation>No se pudo crear el archivo de imagen: %1</translation>
        </message>
        <message>
            <source>Reading Sector  </source>
            <translation>Leyendo sector  </translation>
        </message>
        <message>
            <source> of  </source>
            <translation> de  </translation>
        </message>
        <message>
            <source>Processed </source>
            <translation>Procesados </translation>
        </message>
        <message>
            <source> MB of </source>
            <translation> MB de </translation>
        </message>
        <message>
            <source>MB</source>
            <translation>MB</translation>
        </message>
        <message>
            <source>This source cannot be imaged.</source>
            <translation>No se puede crear una imagen de este origen.</translation>
        </message>
        <message>
            <source>The source could not be opened: %1</source>
            <translation>No se pudo abrir el origen: %1</translation>
        </message>
    </context>
    <context>
        <name>QSavingFilesThread</name>
        <message>
            <source>File</source>
            <translation>Archivo</translation>
        </message>
        <message>
            <source>cannot be created: %1</source>
            <translation>no se puede crear: %1</translation>
        </message>
        <message>
            <source>not saved: its data could not be read</source>
            <translation>no guardado: no se pudieron leer sus datos</translation>
        </message>
        <message>
            <source>write failed: %1</source>
            <translation>error de escritura: %1</translation>
        </message>
        <message>
            <source>incomplete: saving was stopped</source>
            <translation>incompleto: se detuvo el guardado</translation>
        </message>
        <message>
            <source>incomplete: unreadable sectors were written as zeros</source>
            <translation>incompleto: los sectores ilegibles se escribieron como ceros</translation>
        </message>
        <message>
            <source>incomplete: the data ends before the file's size</source>
            <translation>incompleto: los datos terminan antes del tamaño del archivo</translation>
        </message>
        <message>
            <source>the volume is not open</source>
            <translation>el volumen no está abierto</translation>
        </message>
        <message>
            <source>the %1 volume is not open</source>
            <translation>el volumen %1 no está abierto</translation>
        </message>
        <message>
            <source>the CD/DVD drive is not open</source>
            <translation>la unidad de CD/DVD no está abierta</translation>
        </message>
        <message>
            <source>the HFS volume is not open</source>
            <translation>el volumen HFS no está abierto</translation>
        </message>
        <message>
            <source>NTFS records of this volume cannot be read</source>
            <translation>no se pueden leer los registros NTFS de este volumen</translation>
        </message>
        <message>
            <source>not saved: its first sector cannot be placed</source>
            <translation>no guardado: no se puede ubicar su primer sector</translation>
        </message>
        <message>
            <source>not saved: its header could not be read</source>
            <translation>no guardado: no se pudo leer su encabezado</translation>
        </message>
        <message>
            <source>incomplete: the clip's media could not be searched for</source>
            <translation>incompleto: no se pudo buscar el medio del clip</translation>
        </message>
        <message>
            <source>incomplete: the clip's media was not found again</source>
            <translation>incompleto: no se volvió a encontrar el medio del clip</translation>
        </message>
        <message>
            <source>incomplete: a read of the clip failed</source>
            <translation>incompleto: falló una lectura del clip</translation>
        </message>
        <message>
            <source>not saved: the file's first sector cannot be placed</source>
            <translation>no guardado: no se puede ubicar el primer sector del archivo</translation>
        </message>
        <message>
            <source>not saved: the embedded picture claims %1 bytes</source>
            <translation>no guardado: la imagen incrustada indica %1 bytes</translation>
        </message>
        <message>
            <source>Saving Files...</source>
            <translation>Guardando archivos...</translation>
        </message>
        <message>
            <source>the destination cannot be opened: %1</source>
            <translation>no se puede abrir el destino: %1</translation>
        </message>
        <message>
            <source>#Root</source>
            <translation>#Root</translation>
        </message>
        <message>
            <source>the archive cannot be created: %1</source>
            <translation>no se puede crear el archivo comprimido: %1</translation>
        </message>
        <message>
            <source>the archive could not be finished and was removed: %1</source>
            <translation>no se pudo finalizar el archivo comprimido y se eliminó: %1</translation>
        </message>
        <message>
            <source>not saved: the archive %1 could not be finished</source>
            <translation>no guardado: no se pudo finalizar el archivo comprimido %1</translation>
        </message>
        <message>
            <source>the folder cannot be created: %1</source>
            <translation>no se puede crear la carpeta: %1</translation>
        </message>
        <message>
            <source>Folder</source>
            <translation>Carpeta</translation>
        </message>
        <message>
            <source>not saved: the folders nest too deep</source>
            <translation>no guardado: las carpetas están anidadas a demasiada profundidad</translation>
        </message>
        <message>
            <source>no saver for this file system</source>
            <translation>no hay ningún método de guardado para este sistema de archivos</translation>
        </message>
    </context>
    <context>
        <name>ThreadForSearchVolume</name>
        <message>
            <source>Reading Sector</source>
            <translation>Leyendo sector</translation>
        </message>
        <message>
            <source> of </source>
            <translation> de </translation>
        </message>
        <message>
            <source>Std Vol </source>
            <translation>Vol. est. </translation>
        </message>
        <message>
            <source>Verifying volumes</source>
            <translation>Verificando volúmenes</translation>
        </message>
        <message>
            <source>Adv Vol </source>
            <translation>Vol. av. </translation>
        </message>
    </context>
    <context>
        <name>SelectRegionWidget</name>
        <message>
            <source>The ending sector is the last sector copied into the image; it is included.</source>
            <translation>El sector final es el último sector copiado en la imagen; está incluido.</translation>
        </message>
    </context>
    <context>
        <name>CreatingImageWindow</name>
        <message>
            <source>the image holds %1 sectors where %2 were to be copied.</source>
            <translation>la imagen contiene %1 sectores cuando debían copiarse %2.</translation>
        </message>
    </context>
    <context>
        <name>RecoveryFromImage</name>
        <message>
            <source>"%1" is not a disk image made by this program: its name does not end in ".img". Raw copies and CD/DVD images (.iso) cannot be added here.</source>
            <translation>"%1" no es una imagen de disco creada por este programa: su nombre no termina en ".img". Las copias en bruto y las imágenes de CD/DVD (.iso) no se pueden añadir aquí.</translation>
        </message>
        <message>
            <source>"%1" is not a regular file.</source>
            <translation>"%1" no es un archivo normal.</translation>
        </message>
        <message>
            <source>"%1" is too short to be a disk image made by this program.</source>
            <translation>"%1" es demasiado corto para ser una imagen de disco creada por este programa.</translation>
        </message>
        <message>
            <source>"%1" cannot be read: %2</source>
            <translation>No se puede leer "%1": %2</translation>
        </message>
        <message>
            <source>"%1" does not end with the trailer of this program's disk images: it is a raw copy or an image made by another program.</source>
            <translation>"%1" no termina con el bloque final de las imágenes de disco de este programa: es una copia en bruto o una imagen creada por otro programa.</translation>
        </message>
        <message>
            <source>"%1" is an image of a CD or DVD; this page scans images of disks and volumes.</source>
            <translation>"%1" es una imagen de un CD o DVD; esta página analiza imágenes de discos y volúmenes.</translation>
        </message>
        <message>
            <source>"%1" records a kind of source that this page cannot scan.</source>
            <translation>"%1" indica un tipo de origen que esta página no puede analizar.</translation>
        </message>
        <message>
            <source>The file cannot be added.</source>
            <translation>No se puede añadir el archivo.</translation>
        </message>
        <message>
            <source>"%1" is not a disk image made by this program: its name does not end in ".img". Raw copies of disks cannot be added here.</source>
            <translation>«%1» no es una imagen de disco creada por este programa: su nombre no termina en «.img». Aquí no se pueden añadir copias sin formato de discos.</translation>
        </message>
        <message>
            <source>The disc cannot be read.</source>
            <translation>No se puede leer el disco.</translation>
        </message>
        <message>
            <source>"%1" cannot be read as a CD or DVD.</source>
            <translation>«%1» no se puede leer como CD o DVD.</translation>
        </message>
    </context>
    <context>
        <name>ImageTrailer</name>
        <message>
            <source>Physical Disk Image </source>
            <translation>Imagen de disco físico </translation>
        </message>
        <message>
            <source>Local Disk Image </source>
            <translation>Imagen de disco local </translation>
        </message>
        <message>
            <source>CD Image </source>
            <translation>Imagen de CD </translation>
        </message>
        <message>
            <source>Removable Disk Image </source>
            <translation>Imagen de disco extraíble </translation>
        </message>
        <message>
            <source>Undefined Image Format</source>
            <translation>Formato de imagen no definido</translation>
        </message>
        <message>
            <source>Image is not created by Quorvex Data Recovery</source>
            <translation>La imagen no ha sido creada por Quorvex Data Recovery</translation>
        </message>
    </context>
    <context>
        <name>RAIDBuildDialog</name>
        <message>
            <source>Select at least 2 Hard Drives to Build RAID 0.</source>
            <translation>Seleccione al menos 2 discos duros para crear el RAID 0.</translation>
        </message>
        <message>
            <source>Select at least 4 Hard Drives to Build RAID 6.

Replace failed drive with 'Missing or Corrupt/Bad RAID Disk' entry to complete order.</source>
            <translation>Seleccione al menos 4 discos duros para crear el RAID 6.

Sustituya la unidad averiada por la entrada 'Disco RAID ausente o dañado/defectuoso' para completar el orden.</translation>
        </message>
    </context>
    <context>
        <name>Help</name>
        <message>
            <source>No program on this system opens it. The file is here:
%1</source>
            <translation>Ningún programa de este sistema puede abrirlo. El archivo está aquí:
%1</translation>
        </message>
        <message>
            <source>No program on this system opens it. The page is at:
%1</source>
            <translation>Ningún programa de este sistema puede abrirlo. La página está en:
%1</translation>
        </message>
        <message>
            <source>The document could not be opened.</source>
            <translation>No se pudo abrir el documento.</translation>
        </message>
    </context>
    <context>
        <name>UnreadableAreasLink</name>
        <message>
            <source>Show the areas of the source that could not be read</source>
            <translation>Mostrar las áreas del origen que no se pudieron leer</translation>
        </message>
    </context>
    <context>
        <name>UnreadableRanges</name>
        <message>
            <source>The source could not be opened</source>
            <translation>No se pudo abrir el origen</translation>
        </message>
        <message>
            <source>Beyond the end of the device</source>
            <translation>Más allá del final del dispositivo</translation>
        </message>
        <message>
            <source>Beyond the end of the image file</source>
            <translation>Más allá del final del archivo de imagen</translation>
        </message>
        <message>
            <source>Read error</source>
            <translation>Error de lectura</translation>
        </message>
    </context>
    <context>
        <name>UnreadableRangesDialog</name>
        <message>
            <source>Unreadable Areas</source>
            <translation>Áreas ilegibles</translation>
        </message>
        <message>
            <source>First Sector</source>
            <translation>Primer sector</translation>
        </message>
        <message>
            <source>Sectors</source>
            <translation>Sectores</translation>
        </message>
        <message>
            <source>Size</source>
            <translation>Tamaño</translation>
        </message>
        <message>
            <source>Reason</source>
            <translation>Causa</translation>
        </message>
        <message>
            <source>The first %1 are listed.</source>
            <translation>Se muestran las primeras %1.</translation>
        </message>
        <message>
            <source>Files and folders stored there are marked as partly unreadable.</source>
            <translation>Los archivos y carpetas almacenados allí se marcan como parcialmente ilegibles.</translation>
        </message>
    </context>
    <context>
        <name>LostVolumeFile</name>
        <message>
            <source>not a lost-volume file</source>
            <translation>no es un archivo de volúmenes perdidos</translation>
        </message>
        <message>
            <source>a stored node is not a found volume</source>
            <translation>una entrada guardada no es un volumen encontrado</translation>
        </message>
        <message>
            <source>a stored FAT volume has an impossible geometry</source>
            <translation>un volumen FAT guardado tiene una geometría imposible</translation>
        </message>
        <message>
            <source>the disk image %1 is not a regular file</source>
            <translation>la imagen de disco %1 no es un archivo normal</translation>
        </message>
        <message>
            <source>the file is larger than any lost-volume file</source>
            <translation>el archivo es mayor que cualquier archivo de volúmenes perdidos</translation>
        </message>
    </context>
    <context>
        <name>RegularFile</name>
        <message>
            <source>no file</source>
            <translation>ningún archivo</translation>
        </message>
        <message>
            <source>not a regular file</source>
            <translation>no es un archivo normal</translation>
        </message>
        <message>
            <source>the file is too large</source>
            <translation>el archivo es demasiado grande</translation>
        </message>
        <message>
            <source>the file is too short</source>
            <translation>el archivo es demasiado corto</translation>
        </message>
        <message>
            <source>short read</source>
            <translation>la lectura terminó antes de tiempo</translation>
        </message>
        <message>
            <source>not enough memory to read the file</source>
            <translation>no hay memoria suficiente para leer el archivo</translation>
        </message>
    </context>
</TS>
