<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es_ES">
    <context>
        <name>CDosPartition</name>
        <message>
            <source>Raw Data</source>
            <translation>Datos sin procesar</translation>
        </message>
        <message>
            <source>Entries Found</source>
            <translation>entradas encontradas</translation>
        </message>
        <message>
            <source>Comparing FAT copies</source>
            <translation>Comparando las copias de la FAT</translation>
        </message>
        <message>
            <source>Verifying FAT </source>
            <translation>Verificando la FAT </translation>
        </message>
        <message>
            <source>Loading FAT</source>
            <translation>Cargando la FAT</translation>
        </message>
        <message>
            <source>Searching critical information...</source>
            <translation>Buscando información crítica...</translation>
        </message>
        <message>
            <source>Updating Large File</source>
            <translation>Actualizando un archivo grande</translation>
        </message>
        <message>
            <source>for cluster</source>
            <translation>para el clúster</translation>
        </message>
        <message>
            <source>Lost Folders</source>
            <translation>Carpetas perdidas</translation>
        </message>
        <message>
            <source>Folder</source>
            <translation>Carpeta</translation>
        </message>
        <message>
            <source>NTFS Folders</source>
            <translation>Carpetas NTFS</translation>
        </message>
        <message>
            <source>Untitled Disk</source>
            <translation>Disco sin título</translation>
        </message>
        <message>
            <source>Reading Cluster  </source>
            <translation>Leyendo clúster  </translation>
        </message>
        <message>
            <source> of  </source>
            <translation> de  </translation>
        </message>
        <message>
            <source>Reading sector </source>
            <translation>Leyendo sector </translation>
        </message>
        <message>
            <source> of </source>
            <translation> de </translation>
        </message>
        <message>
            <source>Reading Cluster </source>
            <translation>Leyendo clúster </translation>
        </message>
        <message>
            <source> for Broken Entries </source>
            <translation> para las entradas dañadas </translation>
        </message>
    </context>
    <context>
        <name>CexFAT</name>
        <message>
            <source>Raw Data</source>
            <translation>Datos sin procesar</translation>
        </message>
        <message>
            <source>Entries Found</source>
            <translation>entradas encontradas</translation>
        </message>
        <message>
            <source>Reading Cluster </source>
            <translation>Leyendo clúster </translation>
        </message>
        <message>
            <source> of </source>
            <translation> de </translation>
        </message>
        <message>
            <source>Lost Folders</source>
            <translation>Carpetas perdidas</translation>
        </message>
        <message>
            <source>Folder</source>
            <translation>Carpeta</translation>
        </message>
        <message>
            <source>FAT Folders</source>
            <translation>Carpetas FAT</translation>
        </message>
        <message>
            <source>NTFS Folders</source>
            <translation>Carpetas NTFS</translation>
        </message>
        <message>
            <source>The work folder lies on the scanned volume</source>
            <translation>La carpeta de trabajo está en el volumen analizado</translation>
        </message>
        <message>
            <source>Verify FAT</source>
            <translation>Verificando la FAT</translation>
        </message>
        <message>
            <source>Loading FAT</source>
            <translation>Cargando la FAT</translation>
        </message>
        <message>
            <source>Searching Critical Information</source>
            <translation>Buscando información crítica</translation>
        </message>
        <message>
            <source>Untitled Disk</source>
            <translation>Disco sin título</translation>
        </message>
    </context>
    <context>
        <name>LinuxFileSys</name>
        <message>
            <source>Raw Data</source>
            <translation>Datos sin procesar</translation>
        </message>
        <message>
            <source>Entries Found</source>
            <translation>entradas encontradas</translation>
        </message>
        <message>
            <source>Reading Block </source>
            <translation>Leyendo bloque </translation>
        </message>
        <message>
            <source>of</source>
            <translation>de</translation>
        </message>
        <message>
            <source>Folder</source>
            <translation>Carpeta</translation>
        </message>
        <message>
            <source>Lost Folders</source>
            <translation>Carpetas perdidas</translation>
        </message>
        <message>
            <source>FAT Folders</source>
            <translation>Carpetas FAT</translation>
        </message>
        <message>
            <source>NTFS Folders</source>
            <translation>Carpetas NTFS</translation>
        </message>
        <message>
            <source>Untitled Disk</source>
            <translation>Disco sin título</translation>
        </message>
        <message>
            <source>Searching critical information...</source>
            <translation>Buscando información crítica...</translation>
        </message>
        <message>
            <source>Reading sector</source>
            <translation>Leyendo sector</translation>
        </message>
    </context>
    <context>
        <name>MacFileSys</name>
        <message>
            <source>Gathering files and folders information...</source>
            <translation>Recopilando información de archivos y carpetas...</translation>
        </message>
        <message>
            <source>Lost Folders</source>
            <translation>Carpetas perdidas</translation>
        </message>
        <message>
            <source>Creating Directory Tree...</source>
            <translation>Creando el árbol de carpetas...</translation>
        </message>
        <message>
            <source>Reading Sector </source>
            <translation>Leyendo sector </translation>
        </message>
        <message>
            <source> of </source>
            <translation> de </translation>
        </message>
        <message>
            <source>Getting catalog file node size...</source>
            <translation>Obteniendo el tamaño de nodo del archivo de catálogo...</translation>
        </message>
        <message>
            <source>Raw Data</source>
            <translation>Datos sin procesar</translation>
        </message>
        <message>
            <source>Updating &amp; filtering directory entries</source>
            <translation>Actualizando y filtrando las entradas de carpeta</translation>
        </message>
        <message>
            <source>Updating directory entries</source>
            <translation>Actualizando las entradas de carpeta</translation>
        </message>
        <message>
            <source>Please wait...</source>
            <translation>Espere, por favor...</translation>
        </message>
        <message>
            <source>Updating file entries information...</source>
            <translation>Actualizando la información de las entradas de archivo...</translation>
        </message>
        <message>
            <source>Updating file entries size...</source>
            <translation>Actualizando el tamaño de las entradas de archivo...</translation>
        </message>
        <message>
            <source>Updating &amp; creating file entries information...</source>
            <translation>Actualizando y creando la información de las entradas de archivo...</translation>
        </message>
        <message>
            <source>Updating directory information...</source>
            <translation>Actualizando la información de carpetas...</translation>
        </message>
        <message>
            <source>Untitled Disk</source>
            <translation>Disco sin título</translation>
        </message>
        <message>
            <source>Searching Unused Blocks...</source>
            <translation>Buscando en los bloques no utilizados...</translation>
        </message>
    </context>
    <context>
        <name>NTFileSys</name>
        <message>
            <source>Raw Data</source>
            <translation>Datos sin procesar</translation>
        </message>
        <message>
            <source>Entries Found</source>
            <translation>entradas encontradas</translation>
        </message>
        <message>
            <source>Searching Critical Information</source>
            <translation>Buscando información crítica</translation>
        </message>
        <message>
            <source>Reading Sector</source>
            <translation>Leyendo sector</translation>
        </message>
        <message>
            <source> of </source>
            <translation> de </translation>
        </message>
        <message>
            <source>Searching critical information</source>
            <translation>Buscando información crítica</translation>
        </message>
        <message>
            <source>Searching MetaData</source>
            <translation>Buscando metadatos</translation>
        </message>
        <message>
            <source>Reading Sector </source>
            <translation>Leyendo sector </translation>
        </message>
        <message>
            <source>Reading Cluster </source>
            <translation>Leyendo clúster </translation>
        </message>
        <message>
            <source>Lost Folders</source>
            <translation>Carpetas perdidas</translation>
        </message>
        <message>
            <source>Folder</source>
            <translation>Carpeta</translation>
        </message>
        <message>
            <source>FAT Folders</source>
            <translation>Carpetas FAT</translation>
        </message>
        <message>
            <source>Phase %1 of %2</source>
            <translation>Fase %1 de %2</translation>
        </message>
        <message>
            <source>Searching deleted entries</source>
            <translation>Buscando entradas eliminadas</translation>
        </message>
        <message>
            <source>Untitled Disk</source>
            <translation>Disco sin título</translation>
        </message>
    </context>
    <context>
        <name>ScanEngine</name>
        <message>
            <source>Entries Found</source>
            <translation>entradas encontradas</translation>
        </message>
        <message>
            <source>Phase %1 of %2</source>
            <translation>Fase %1 de %2</translation>
        </message>
        <message>
            <source>Searching Critical Information</source>
            <translation>Buscando información crítica</translation>
        </message>
    </context>
    <context>
        <name>CDFilesys</name>
        <message>
            <source>Reading sector</source>
            <translation>Leyendo sector</translation>
        </message>
        <message>
            <source> of </source>
            <translation> de </translation>
        </message>
        <message>
            <source>Too many bad sectors found! Process may take time...</source>
            <translation>Se encontraron demasiados sectores defectuosos. El proceso puede tardar...</translation>
        </message>
        <message>
            <source>Searching broken directories...</source>
            <translation>Buscando carpetas dañadas...</translation>
        </message>
        <message>
            <source>JOLIET Lost Folder</source>
            <translation>Carpeta perdida JOLIET</translation>
        </message>
        <message>
            <source>ISO 9660 Lost Folder</source>
            <translation>Carpeta perdida ISO 9660</translation>
        </message>
        <message>
            <source>Searching directories...</source>
            <translation>Buscando carpetas...</translation>
        </message>
        <message>
            <source>No private folder for a copy of the disc</source>
            <translation>No hay carpeta privada para una copia del disco</translation>
        </message>
        <message>
            <source>Not enough free space for a copy of the disc in </source>
            <translation>No hay espacio libre suficiente para una copia del disco en </translation>
        </message>
        <message>
            <source>The copy of the disc could not be created in </source>
            <translation>No se pudo crear la copia del disco en </translation>
        </message>
        <message>
            <source>Processing image file...</source>
            <translation>Procesando el archivo de imagen...</translation>
        </message>
        <message>
            <source>The copy of the disc could not be written</source>
            <translation>No se pudo escribir la copia del disco</translation>
        </message>
        <message>
            <source>The copy of the disc was stopped</source>
            <translation>La copia del disco se detuvo</translation>
        </message>
        <message>
            <source> unreadable sectors of the disc were copied as zeros</source>
            <translation> sectores ilegibles del disco se copiaron como ceros</translation>
        </message>
        <message>
            <source>Reading Audio Tracks...</source>
            <translation>Leyendo pistas de audio...</translation>
        </message>
        <message>
            <source>Track </source>
            <translation>Pista </translation>
        </message>
        <message>
            <source>Disk Read Error on sector no </source>
            <translation>Error de lectura del disco en el sector n.º </translation>
        </message>
        <message>
            <source> Entries Found</source>
            <translation> entradas encontradas</translation>
        </message>
        <message>
            <source>Searching critical information...</source>
            <translation>Buscando información crítica...</translation>
        </message>
        <message>
            <source>ISO Volume</source>
            <translation>Volumen ISO</translation>
        </message>
        <message>
            <source>RockRidge Volume</source>
            <translation>Volumen RockRidge</translation>
        </message>
        <message>
            <source>JOLIET Volume</source>
            <translation>Volumen JOLIET</translation>
        </message>
        <message>
            <source>Bootable Disc</source>
            <translation>Disco de arranque</translation>
        </message>
        <message>
            <source>Path table </source>
            <translation>Tabla de rutas </translation>
        </message>
        <message>
            <source>Root directory </source>
            <translation>Carpeta raíz </translation>
        </message>
        <message>
            <source>Directory </source>
            <translation>Carpeta </translation>
        </message>
    </context>
    <context>
        <name>UDFileSys</name>
        <message>
            <source>UDF Volume</source>
            <translation>Volumen UDF</translation>
        </message>
        <message>
            <source> Entries Found</source>
            <translation> entradas encontradas</translation>
        </message>
    </context>
    <context>
        <name>Duration</name>
        <message numerus="yes">
            <source>%n hour(s)</source>
            <translation>
                <numerusform>%n hora</numerusform>
                <numerusform>%n horas</numerusform>
            </translation>
        </message>
        <message numerus="yes">
            <source>%n minute(s)</source>
            <translation>
                <numerusform>%n minuto</numerusform>
                <numerusform>%n minutos</numerusform>
            </translation>
        </message>
        <message numerus="yes">
            <source>%n second(s)</source>
            <translation>
                <numerusform>%n segundo</numerusform>
                <numerusform>%n segundos</numerusform>
            </translation>
        </message>
    </context>
    <context>
        <name>HFSFileSys</name>
        <message>
            <source>Disk Read Error on sector no </source>
            <translation>Error de lectura del disco en el sector n.º </translation>
        </message>
        <message>
            <source>Leaf node </source>
            <translation>Nodo hoja </translation>
        </message>
        <message>
            <source>Lost HFS Disc</source>
            <translation>Disco HFS perdido</translation>
        </message>
        <message>
            <source>HFS Volume</source>
            <translation>Volumen HFS</translation>
        </message>
        <message>
            <source>Reading nodes...</source>
            <translation>Leyendo nodos...</translation>
        </message>
        <message>
            <source>Please wait for current process to complete</source>
            <translation>Espere a que termine el proceso actual</translation>
        </message>
        <message>
            <source>Searching broken directories...</source>
            <translation>Buscando carpetas dañadas...</translation>
        </message>
    </context>
</TS>
