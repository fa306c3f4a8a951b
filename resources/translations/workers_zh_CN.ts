<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
    <context>
        <name>CDosPartition</name>
        <message>
            <source>Raw Data</source>
            <translation>原始数据</translation>
        </message>
        <message>
            <source>Entries Found</source>
            <translation>个条目已找到</translation>
        </message>
        <message>
            <source>Comparing FAT copies</source>
            <translation>正在比较 FAT 副本</translation>
        </message>
        <message>
            <source>Verifying FAT </source>
            <translation>正在校验 FAT </translation>
        </message>
        <message>
            <source>Loading FAT</source>
            <translation>正在加载 FAT</translation>
        </message>
        <message>
            <source>Searching critical information...</source>
            <translation>正在搜索关键信息...</translation>
        </message>
        <message>
            <source>Updating Large File</source>
            <translation>正在更新大文件</translation>
        </message>
        <message>
            <source>for cluster</source>
            <translation>簇</translation>
        </message>
        <message>
            <source>Lost Folders</source>
            <translation>丢失的文件夹</translation>
        </message>
        <message>
            <source>Folder</source>
            <translation>文件夹</translation>
        </message>
        <message>
            <source>NTFS Folders</source>
            <translation>NTFS 文件夹</translation>
        </message>
        <message>
            <source>Untitled Disk</source>
            <translation>未命名磁盘</translation>
        </message>
        <message>
            <source>Reading Cluster  </source>
            <translation>正在读取簇  </translation>
        </message>
        <message>
            <source> of  </source>
            <translation> /  </translation>
        </message>
        <message>
            <source>Reading sector </source>
            <translation>正在读取扇区 </translation>
        </message>
        <message>
            <source> of </source>
            <translation> / </translation>
        </message>
        <message>
            <source>Reading Cluster </source>
            <translation>正在读取簇 </translation>
        </message>
        <message>
            <source> for Broken Entries </source>
            <translation> （损坏的条目） </translation>
        </message>
    </context>
    <context>
        <name>CexFAT</name>
        <message>
            <source>Raw Data</source>
            <translation>原始数据</translation>
        </message>
        <message>
            <source>Entries Found</source>
            <translation>个条目已找到</translation>
        </message>
        <message>
            <source>Reading Cluster </source>
            <translation>正在读取簇 </translation>
        </message>
        <message>
            <source> of </source>
            <translation> / </translation>
        </message>
        <message>
            <source>Lost Folders</source>
            <translation>丢失的文件夹</translation>
        </message>
        <message>
            <source>Folder</source>
            <translation>文件夹</translation>
        </message>
        <message>
            <source>FAT Folders</source>
            <translation>FAT 文件夹</translation>
        </message>
        <message>
            <source>NTFS Folders</source>
            <translation>NTFS 文件夹</translation>
        </message>
        <message>
            <source>The work folder lies on the scanned volume</source>
            <translation>工作文件夹位于正在扫描的卷上</translation>
        </message>
        <message>
            <source>Verify FAT</source>
            <translation>正在校验 FAT</translation>
        </message>
        <message>
            <source>Loading FAT</source>
            <translation>正在加载 FAT</translation>
        </message>
        <message>
            <source>Searching Critical Information</source>
            <translation>正在搜索关键信息</translation>
        </message>
        <message>
            <source>Untitled Disk</source>
            <translation>未命名磁盘</translation>
        </message>
    </context>
    <context>
        <name>LinuxFileSys</name>
        <message>
            <source>Raw Data</source>
            <translation>原始数据</translation>
        </message>
        <message>
            <source>Entries Found</source>
            <translation>个条目已找到</translation>
        </message>
        <message>
            <source>Reading Block </source>
            <translation>正在读取块 </translation>
        </message>
        <message>
            <source>of</source>
            <translation>/</translation>
        </message>
        <message>
            <source>Folder</source>
            <translation>文件夹</translation>
        </message>
        <message>
            <source>Lost Folders</source>
            <translation>丢失的文件夹</translation>
        </message>
        <message>
            <source>FAT Folders</source>
            <translation>FAT 文件夹</translation>
        </message>
        <message>
            <source>NTFS Folders</source>
            <translation>NTFS 文件夹</translation>
        </message>
        <message>
            <source>Untitled Disk</source>
            <translation>未命名磁盘</translation>
        </message>
        <message>
            <source>Searching critical information...</source>
            <translation>正在搜索关键信息...</translation>
        </message>
        <message>
            <source>Reading sector</source>
            <translation>正在读取扇区</translation>
        </message>
    </context>
    <context>
        <name>MacFileSys</name>
        <message>
            <source>Gathering files and folders information...</source>
            <translation>正在收集文件和文件夹信息...</translation>
        </message>
        <message>
            <source>Lost Folders</source>
            <translation>丢失的文件夹</translation>
        </message>
        <message>
            <source>Creating Directory Tree...</source>
            <translation>正在创建目录树...</translation>
        </message>
        <message>
            <source>Reading Sector </source>
            <translation>正在读取扇区 </translation>
        </message>
        <message>
            <source> of </source>
            <translation> / </translation>
        </message>
        <message>
            <source>Getting catalog file node size...</source>
            <translation>正在获取目录文件节点大小...</translation>
        </message>
        <message>
            <source>Raw Data</source>
            <translation>原始数据</translation>
        </message>
        <message>
            <source>Updating &amp; filtering directory entries</source>
            <translation>正在更新并筛选目录条目</translation>
        </message>
        <message>
            <source>Updating directory entries</source>
            <translation>正在更新目录条目</translation>
        </message>
        <message>
            <source>Please wait...</source>
            <translation>请稍候...</translation>
        </message>
        <message>
            <source>Updating file entries information...</source>
            <translation>正在更新文件条目信息...</translation>
        </message>
        <message>
            <source>Updating file entries size...</source>
            <translation>正在更新文件条目大小...</translation>
        </message>
        <message>
            <source>Updating &amp; creating file entries information...</source>
            <translation>正在更新并创建文件条目信息...</translation>
        </message>
        <message>
            <source>Updating directory information...</source>
            <translation>正在更新目录信息...</translation>
        </message>
        <message>
            <source>Untitled Disk</source>
            <translation>未命名磁盘</translation>
        </message>
        <message>
            <source>Searching Unused Blocks...</source>
            <translation>正在搜索未使用的块...</translation>
        </message>
    </context>
    <context>
        <name>NTFileSys</name>
        <message>
            <source>Raw Data</source>
            <translation>原始数据</translation>
        </message>
        <message>
            <source>Entries Found</source>
            <translation>个条目已找到</translation>
        </message>
        <message>
            <source>Searching Critical Information</source>
            <translation>正在搜索关键信息</translation>
        </message>
        <message>
            <source>Reading Sector</source>
            <translation>正在读取扇区</translation>
        </message>
        <message>
            <source> of </source>
            <translation> / </translation>
        </message>
        <message>
            <source>Searching critical information</source>
            <translation>正在搜索关键信息</translation>
        </message>
        <message>
            <source>Searching MetaData</source>
            <translation>正在搜索元数据</translation>
        </message>
        <message>
            <source>Reading Sector </source>
            <translation>正在读取扇区 </translation>
        </message>
        <message>
            <source>Reading Cluster </source>
            <translation>正在读取簇 </translation>
        </message>
        <message>
            <source>Lost Folders</source>
            <translation>丢失的文件夹</translation>
        </message>
        <message>
            <source>Folder</source>
            <translation>文件夹</translation>
        </message>
        <message>
            <source>FAT Folders</source>
            <translation>FAT 文件夹</translation>
        </message>
        <message>
            <source>Phase %1 of %2</source>
            <translation>第 %1 阶段（共 %2 阶段）</translation>
        </message>
        <message>
            <source>Searching deleted entries</source>
            <translation>正在搜索已删除的条目</translation>
        </message>
        <message>
            <source>Untitled Disk</source>
            <translation>未命名磁盘</translation>
        </message>
    </context>
    <context>
        <name>ScanEngine</name>
        <message>
            <source>Entries Found</source>
            <translation>个条目已找到</translation>
        </message>
        <message>
            <source>Phase %1 of %2</source>
            <translation>第 %1 阶段（共 %2 阶段）</translation>
        </message>
        <message>
            <source>Searching Critical Information</source>
            <translation>正在搜索关键信息</translation>
        </message>
    </context>
    <context>
        <name>CDFilesys</name>
        <message>
            <source>Reading sector</source>
            <translation>正在读取扇区</translation>
        </message>
        <message>
            <source> of </source>
            <translation> / </translation>
        </message>
        <message>
            <source>Too many bad sectors found! Process may take time...</source>
            <translation>发现的坏扇区过多！此过程可能需要一些时间...</translation>
        </message>
        <message>
            <source>Searching broken directories...</source>
            <translation>正在搜索损坏的目录...</translation>
        </message>
        <message>
            <source>JOLIET Lost Folder</source>
            <translation>JOLIET 丢失的文件夹</translation>
        </message>
        <message>
            <source>ISO 9660 Lost Folder</source>
            <translation>ISO 9660 丢失的文件夹</translation>
        </message>
        <message>
            <source>Searching directories...</source>
            <translation>正在搜索目录...</translation>
        </message>
        <message>
            <source>No private folder for a copy of the disc</source>
            <translation>没有用于光盘副本的专用文件夹</translation>
        </message>
        <message>
            <source>Not enough free space for a copy of the disc in </source>
            <translation>空间不足，无法在此保存光盘副本: </translation>
        </message>
        <message>
            <source>The copy of the disc could not be created in </source>
            <translation>无法在此创建光盘副本: </translation>
        </message>
        <message>
            <source>Processing image file...</source>
            <translation>正在处理映像文件...</translation>
        </message>
        <message>
            <source>The copy of the disc could not be written</source>
            <translation>无法写入光盘副本</translation>
        </message>
        <message>
            <source>The copy of the disc was stopped</source>
            <translation>光盘副本已停止</translation>
        </message>
        <message>
            <source> unreadable sectors of the disc were copied as zeros</source>
            <translation> 个无法读取的扇区已按零复制</translation>
        </message>
        <message>
            <source>Reading Audio Tracks...</source>
            <translation>正在读取音轨...</translation>
        </message>
        <message>
            <source>Track </source>
            <translation>音轨 </translation>
        </message>
        <message>
            <source>Disk Read Error on sector no </source>
            <translation>磁盘读取错误，扇区号 </translation>
        </message>
        <message>
            <source> Entries Found</source>
            <translation> 个条目已找到</translation>
        </message>
        <message>
            <source>Searching critical information...</source>
            <translation>正在搜索关键信息...</translation>
        </message>
        <message>
            <source>ISO Volume</source>
            <translation>ISO 卷</translation>
        </message>
        <message>
            <source>RockRidge Volume</source>
            <translation>RockRidge 卷</translation>
        </message>
        <message>
            <source>JOLIET Volume</source>
            <translation>JOLIET 卷</translation>
        </message>
        <message>
            <source>Bootable Disc</source>
            <translation>可启动光盘</translation>
        </message>
        <message>
            <source>Path table </source>
            <translation>路径表 </translation>
        </message>
        <message>
            <source>Root directory </source>
            <translation>根目录 </translation>
        </message>
        <message>
            <source>Directory </source>
            <translation>目录 </translation>
        </message>
    </context>
    <context>
        <name>UDFileSys</name>
        <message>
            <source>UDF Volume</source>
            <translation>UDF 卷</translation>
        </message>
        <message>
            <source> Entries Found</source>
            <translation> 个条目已找到</translation>
        </message>
    </context>
    <context>
        <name>Duration</name>
        <message numerus="yes">
            <source>%n hour(s)</source>
            <translation>
                <numerusform>%n 小时</numerusform>
            </translation>
        </message>
        <message numerus="yes">
            <source>%n minute(s)</source>
            <translation>
                <numerusform>%n 分钟</numerusform>
            </translation>
        </message>
        <message numerus="yes">
            <source>%n second(s)</source>
            <translation>
                <numerusform>%n 秒</numerusform>
            </translation>
        </message>
    </context>
    <context>
        <name>HFSFileSys</name>
        <message>
            <source>Disk Read Error on sector no </source>
            <translation>磁盘读取错误，扇区号 </translation>
        </message>
        <message>
            <source>Leaf node </source>
            <translation>叶节点 </translation>
        </message>
        <message>
            <source>Lost HFS Disc</source>
            <translation>丢失的 HFS 光盘</translation>
        </message>
        <message>
            <source>HFS Volume</source>
            <translation>HFS 卷</translation>
        </message>
        <message>
            <source>Reading nodes...</source>
            <translation>正在读取节点...</translation>
        </message>
        <message>
            <source>Please wait for current process to complete</source>
            <translation>请等待当前过程完成</translation>
        </message>
        <message>
            <source>Searching broken directories...</source>
            <translation>正在搜索损坏的目录...</translation>
        </message>
    </context>
</TS>
