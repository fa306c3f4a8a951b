<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
    <context>
        <name>HelpPdfDialog</name>
        <message>
            <source>Quorvex Data Recovery</source>
            <translation>Quorvex Data Recovery</translation>
        </message>
        <message>
            <source>Close</source>
            <translation>关闭</translation>
        </message>
        <message>
            <source>Help</source>
            <translation>帮助</translation>
        </message>
        <message>
            <source>Help page not found.</source>
            <translation>未找到帮助页面。</translation>
        </message>
        <message>
            <source> of </source>
            <translation> / </translation>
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
            <translation>版本</translation>
        </message>
        <message>
            <source>O. S.</source>
            <translation>操作系统</translation>
        </message>
        <message>
            <source>Product Information</source>
            <translation>产品信息</translation>
        </message>
        <message>
            <source>System Information</source>
            <translation>系统信息</translation>
        </message>
        <message>
            <source>Copyright © Quorvex. All rights reserved.</source>
            <translation>版权所有 © Quorvex。保留所有权利。</translation>
        </message>
        <message>
            <source>View User License</source>
            <translation>查看用户许可协议</translation>
        </message>
        <message>
            <source>Close</source>
            <translation>关闭</translation>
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
            <translation>关于</translation>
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
            <translation>选择位置</translation>
        </message>
        <message>
            <source>Common Locations</source>
            <translation>常用位置</translation>
        </message>
        <message>
            <source>Connected Drives</source>
            <translation>已连接的驱动器</translation>
        </message>
        <message>
            <source>Restart as Administrator</source>
            <translation>以管理员身份重新启动</translation>
        </message>
        <message>
            <source>No drive could be read. Reading disks needs administrator rights.</source>
            <translation>无法读取任何驱动器。读取磁盘需要管理员权限。</translation>
        </message>
        <message>
            <source>Some drives could not be read. Reading disks needs administrator rights.</source>
            <translation>部分驱动器无法读取。读取磁盘需要管理员权限。</translation>
        </message>
        <message>
            <source>No drive was found.</source>
            <translation>未找到驱动器。</translation>
        </message>
        <message>
            <source>Reading disks needs administrator rights, but pkexec is not installed. Start the program as root instead, for example with: sudo %1</source>
            <translation>读取磁盘需要管理员权限，但未安装 pkexec。请改为以 root 身份启动程序，例如：sudo %1</translation>
        </message>
        <message>
            <source>The program could not be started with administrator rights.</source>
            <translation>无法以管理员权限启动程序。</translation>
        </message>
        <message>
            <source>Other Locations</source>
            <translation>其他位置</translation>
        </message>
        <message>
            <source>Scan</source>
            <translation>扫描</translation>
        </message>
        <message>
            <source>Desktop</source>
            <translation>桌面</translation>
        </message>
        <message>
            <source>Recover Data from Desktop</source>
            <translation>从桌面恢复数据</translation>
        </message>
        <message>
            <source>My Documents</source>
            <translation>我的文档</translation>
        </message>
        <message>
            <source>Recover from My Documents</source>
            <translation>从“我的文档”恢复</translation>
        </message>
        <message>
            <source>Choose Location</source>
            <translation>选择位置</translation>
        </message>
        <message>
            <source>Recover from Specific Location</source>
            <translation>从指定位置恢复</translation>
        </message>
        <message>
            <source>Can't Find Drive</source>
            <translation>找不到驱动器</translation>
        </message>
        <message>
            <source>Recover Lost Partition</source>
            <translation>恢复丢失的分区</translation>
        </message>
        <message>
            <source>Recover from Disk Image</source>
            <translation>从磁盘映像恢复</translation>
        </message>
        <message>
            <source>Create or Use Disk Image for Recovery</source>
            <translation>创建或使用磁盘映像进行恢复</translation>
        </message>
        <message>
            <source>RAID Recovery</source>
            <translation>RAID 恢复</translation>
        </message>
        <message>
            <source>Recover Data from RAID Drives</source>
            <translation>从 RAID 驱动器恢复数据</translation>
        </message>
        <message>
            <source>Deep Scan</source>
            <translation>深度扫描</translation>
        </message>
        <message>
            <source>Enable in case of a severe corruption for a thorough scan</source>
            <translation>在数据严重损坏时启用，以进行彻底扫描</translation>
        </message>
        <message>
            <source>Choose the location before clicking the 'Scan' button.</source>
            <translation>请先选择位置，再单击“扫描”按钮。</translation>
        </message>
        <message>
            <source> free of </source>
            <translation> 可用，共 </translation>
        </message>
        <message>
            <source>Free space : </source>
            <translation>可用空间： </translation>
        </message>
        <message>
            <source>Drive</source>
            <translation>驱动器</translation>
        </message>
        <message>
            <source>Blank Media</source>
            <translation>空白介质</translation>
        </message>
        <message>
            <source>The chosen location is not on a drive listed under Connected Drives.</source>
            <translation>所选位置不在“已连接的驱动器”下列出的驱动器上。</translation>
        </message>
        <message>
            <source>The chosen location lies on a %1 file system, which cannot be scanned.</source>
            <translation>所选位置位于 %1 文件系统上，无法扫描。</translation>
        </message>
        <message>
            <source>The disc in the drive has changed. Choose the drive again.</source>
            <translation>驱动器中的光盘已更换。请重新选择该驱动器。</translation>
        </message>
        <message>
            <source>The CD/DVD drive cannot be opened for reading.</source>
            <translation>无法打开 CD/DVD 驱动器进行读取。</translation>
        </message>
        <message>
            <source>Not answering - %1</source>
            <translation>无响应 - %1</translation>
        </message>
        <message>
            <source>Looking for drives...</source>
            <translation>正在查找驱动器...</translation>
        </message>
        <message>
            <source>The drive does not answer. It is read again; scan it once its size shows.</source>
            <translation>驱动器没有响应。正在重新读取；显示其大小后再扫描。</translation>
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
            <translation>信息</translation>
        </message>
    </context>
    <context>
        <name>ExtendedMediumMsg</name>
        <message>
            <source>OK</source>
            <translation>确定</translation>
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
            <translation>信息</translation>
        </message>
    </context>
    <context>
        <name>ExtendedMsg</name>
        <message>
            <source>Yes</source>
            <translation>是</translation>
        </message>
        <message>
            <source>No</source>
            <translation>否</translation>
        </message>
        <message>
            <source>Cancel</source>
            <translation>取消</translation>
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
            <translation>信息</translation>
        </message>
    </context>
    <context>
        <name>ExtendedSmallMsg</name>
        <message>
            <source>OK</source>
            <translation>确定</translation>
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
            <translation>已删除列表</translation>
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
            <translation>信息</translation>
        </message>
        <message>
            <source>We also offer in-lab data recovery services where we can recover up to 100% of your data in our clean-room laboratory.</source>
            <translation>我们还提供实验室数据恢复服务，可在我们的无尘实验室中恢复您高达 100% 的数据。</translation>
        </message>
        <message>
            <source>For Free Consultation</source>
            <translation>免费咨询</translation>
        </message>
        <message>
            <source>Call Us: </source>
            <translation>电话： </translation>
        </message>
        <message>
            <source>Messenger: </source>
            <translation>即时通讯： </translation>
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
            <translation>信息</translation>
        </message>
        <message>
            <source>Not found what you are looking for?</source>
            <translation>没有找到您要找的内容？</translation>
        </message>
        <message>
            <source>Try our in-lab services. We recover up to 100% of your data in our clean-room laboratories.</source>
            <translation>试试我们的实验室服务。我们可在无尘实验室中恢复您高达 100% 的数据。</translation>
        </message>
        <message>
            <source>For Free Consultation</source>
            <translation>免费咨询</translation>
        </message>
        <message>
            <source>Call Us: </source>
            <translation>电话： </translation>
        </message>
        <message>
            <source>Messenger: </source>
            <translation>即时通讯： </translation>
        </message>
    </context>
    <context>
        <name>LabConsultMsg</name>
        <message>
            <source>Learn More</source>
            <translation>了解更多</translation>
        </message>
        <message>
            <source>Close</source>
            <translation>关闭</translation>
        </message>
        <message>
            <source>Do not show this message again</source>
            <translation>不再显示此消息</translation>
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
            <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;在许多情况下，我们的软件可以帮助您找回宝贵的数据，例如照片、视频及其他类型的文件。但有时硬盘或闪存设备本身难以访问或已损坏，这种情况下软件无能为力。&lt;span style=" text-decoration: underline;"&gt;或者&lt;/span&gt;，您只是更希望由专家为您找回数据。在这些情况下，就需要我们的实验室服务。&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
        </message>
        <message>
            <source>Cancel</source>
            <translation>取消</translation>
        </message>
        <message>
            <source>Go to laboratory services</source>
            <translation>前往实验室服务</translation>
        </message>
        <message>
            <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Quorvex Data Recovery offers such laboratory services.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
            <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Quorvex Data Recovery 提供此类实验室服务。&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
        </message>
        <message>
            <source>Quorvex Laboratory Services</source>
            <translation>Quorvex 实验室服务</translation>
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
            <translation>选择要恢复的内容</translation>
        </message>
        <message>
            <source>Everything</source>
            <translation>全部</translation>
        </message>
        <message>
            <source>Documents, Folders &amp; Emails</source>
            <translation>文档、文件夹和电子邮件</translation>
        </message>
        <message>
            <source>Multimedia Files</source>
            <translation>多媒体文件</translation>
        </message>
        <message>
            <source>All Data</source>
            <translation>所有数据</translation>
        </message>
        <message>
            <source>All Files and Folders</source>
            <translation>所有文件和文件夹</translation>
        </message>
        <message>
            <source>Office Documents</source>
            <translation>Office 文档</translation>
        </message>
        <message>
            <source>Word, Excel, PPT etc</source>
            <translation>Word、Excel、PPT 等</translation>
        </message>
        <message>
            <source>Folders</source>
            <translation>文件夹</translation>
        </message>
        <message>
            <source>All Content within Folders</source>
            <translation>文件夹中的所有内容</translation>
        </message>
        <message>
            <source>Emails</source>
            <translation>电子邮件</translation>
        </message>
        <message>
            <source>MS Outlook Emails etc</source>
            <translation>MS Outlook 电子邮件等</translation>
        </message>
        <message>
            <source>Photos</source>
            <translation>照片</translation>
        </message>
        <message>
            <source>JPG, PNG, BMP etc</source>
            <translation>JPG、PNG、BMP 等</translation>
        </message>
        <message>
            <source>Audio</source>
            <translation>音频</translation>
        </message>
        <message>
            <source>MP3, WMA, WAV etc</source>
            <translation>MP3、WMA、WAV 等</translation>
        </message>
        <message>
            <source>Videos</source>
            <translation>视频</translation>
        </message>
        <message>
            <source>MPEG, MOV, FLV etc</source>
            <translation>MPEG、MOV、FLV 等</translation>
        </message>
        <message>
            <source>Next</source>
            <translation>下一步</translation>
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
            <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;span style=" font-size:16pt;"&gt;扫描成功完成！&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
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
            <translation>关闭</translation>
        </message>
        <message>
            <source>Deep Scan results will report all data found.</source>
            <translation>深度扫描结果将报告找到的所有数据。</translation>
        </message>
        <message>
            <source>In case you do not find what you are looking for, please click on 'Deep Scan' at the bottom of the results window for better results.</source>
            <translation>如果没有找到您要找的内容，请单击结果窗口底部的“深度扫描”以获得更好的结果。</translation>
        </message>
        <message>
            <source>files found in</source>
            <translation>个文件，位于</translation>
        </message>
        <message>
            <source>folders</source>
            <translation>个文件夹中</translation>
        </message>
        <message>
            <source>of Data Recoverable.</source>
            <translation>的数据可恢复。</translation>
        </message>
    </context>
    <context>
        <name>PageFrame</name>
        <message>
            <source>Help</source>
            <translation>帮助</translation>
        </message>
        <message>
            <source>Advanced Settings</source>
            <translation>高级设置</translation>
        </message>
        <message>
            <source>About</source>
            <translation>关于</translation>
        </message>
        <message>
            <source>Resume Recovery</source>
            <translation>继续恢复</translation>
        </message>
        <message>
            <source>Save Scan</source>
            <translation>保存扫描</translation>
        </message>
        <message>
            <source>Resume Scan</source>
            <translation>继续扫描</translation>
        </message>
        <message>
            <source>Back</source>
            <translation>返回</translation>
        </message>
        <message>
            <source>Home</source>
            <translation>主页</translation>
        </message>
        <message>
            <source>Quorvex Laboratory Services</source>
            <translation>Quorvex 实验室服务</translation>
        </message>
    </context>
    <context>
        <name>PlayerWindow</name>
        <message>
            <source>Play</source>
            <translation>播放</translation>
        </message>
        <message>
            <source>Pause</source>
            <translation>暂停</translation>
        </message>
        <message>
            <source>Stop</source>
            <translation>停止</translation>
        </message>
        <message>
            <source>This file cannot be played.</source>
            <translation>无法播放此文件。</translation>
        </message>
    </context>
    <context>
        <name>PartialDialog</name>
        <message>
            <source>OK</source>
            <translation>确定</translation>
        </message>
        <message>
            <source>&lt;html&gt;&lt;head/&gt;&lt;body style=" font-family:'Segoe UI'; font-size:8.25pt; font-weight:400; font-style:normal;"&gt;&lt;p style=" margin:0px; -qt-block-indent:0; text-indent:0px;"&gt;&lt;span style=" font-size:10pt; font-weight:600;"&gt;Partial preview of Audio and Video Files is available.&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
            <translation>&lt;html&gt;&lt;head/&gt;&lt;body style=" font-family:'Segoe UI'; font-size:8.25pt; font-weight:400; font-style:normal;"&gt;&lt;p style=" margin:0px; -qt-block-indent:0; text-indent:0px;"&gt;&lt;span style=" font-size:10pt; font-weight:600;"&gt;音频和视频文件可提供部分预览。&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
        </message>
        <message>
            <source>Don't show this message again</source>
            <translation>不再显示此消息</translation>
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
            <translation>完成</translation>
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
            <translation>部分预览</translation>
        </message>
    </context>
    <context>
        <name>QObject</name>
        <message>
            <source>Quorvex Data Recovery already running. Cannot start more than one instance of the application.</source>
            <translation>Quorvex Data Recovery 已在运行。无法启动该应用程序的多个实例。</translation>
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
            <translation> / </translation>
        </message>
        <message>
            <source>Total </source>
            <translation>共 </translation>
        </message>
        <message>
            <source> Files</source>
            <translation> 个文件</translation>
        </message>
        <message>
            <source> Folders</source>
            <translation> 个文件夹</translation>
        </message>
        <message>
            <source>This file contains bad sectors.</source>
            <translation>此文件包含坏扇区。</translation>
        </message>
        <message>
            <source>Error reading sector: </source>
            <translation>读取扇区时出错： </translation>
        </message>
        <message>
            <source>Click 'Continue' to ignore bad sector and save file.</source>
            <translation>单击“继续”可忽略坏扇区并保存文件。</translation>
        </message>
        <message>
            <source>Click 'Ignore' to skip this file.</source>
            <translation>单击“忽略”可跳过此文件。</translation>
        </message>
    </context>
    <context>
        <name>QScanningGraph</name>
        <message>
            <source>Completed</source>
            <translation>已完成</translation>
        </message>
        <message>
            <source>Scanned</source>
            <translation>已扫描</translation>
        </message>
    </context>
    <context>
        <name>QScanningSmallGraph</name>
        <message>
            <source>Completed</source>
            <translation>已完成</translation>
        </message>
        <message>
            <source>Scanned</source>
            <translation>已扫描</translation>
        </message>
    </context>
    <context>
        <name>QWaitClass</name>
        <message>
            <source>Initializing...</source>
            <translation>正在初始化...</translation>
        </message>
    </context>
    <context>
        <name>RAIDBuildDialog</name>
        <message>
            <source>Select at least one block size.</source>
            <translation>请至少选择一个块大小。</translation>
        </message>
        <message>
            <source>Select at least one parity order.</source>
            <translation>请至少选择一种奇偶校验顺序。</translation>
        </message>
        <message>
            <source>Select at least one sector size.</source>
            <translation>请至少选择一个扇区大小。</translation>
        </message>
        <message>
            <source>Too many combinations to try.

At most %1 can be searched: give more of the RAID parameters or tick fewer choices.</source>
            <translation>要尝试的组合过多。

最多可搜索 %1 种：请提供更多 RAID 参数，或少勾选一些选项。</translation>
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
            <translation>构建 RAID</translation>
        </message>
        <message>
            <source>RAID Reconstruction</source>
            <translation>RAID 重建</translation>
        </message>
        <message>
            <source>Disk No</source>
            <translation>磁盘编号</translation>
        </message>
        <message>
            <source>Disk Make</source>
            <translation>磁盘厂商</translation>
        </message>
        <message>
            <source>Total Sector</source>
            <translation>总扇区数</translation>
        </message>
        <message>
            <source>RAID Start Sector</source>
            <translation>RAID 起始扇区</translation>
        </message>
        <message>
            <source>Missing or</source>
            <translation>缺失或</translation>
        </message>
        <message>
            <source>Corrupt/Bad RAID Disk</source>
            <translation>已损坏/故障的 RAID 磁盘</translation>
        </message>
        <message>
            <source>Corrupt/Bad RAID Disk1</source>
            <translation>已损坏/故障的 RAID 磁盘1</translation>
        </message>
        <message>
            <source>Corrupt/Bad RAID Disk2</source>
            <translation>已损坏/故障的 RAID 磁盘2</translation>
        </message>
        <message>
            <source>Disk</source>
            <translation>磁盘</translation>
        </message>
        <message>
            <source>KB</source>
            <translation>KB</translation>
        </message>
        <message>
            <source>Don't know...</source>
            <translation>不确定...</translation>
        </message>
        <message>
            <source>Left Synchronous (backward dynamic)</source>
            <translation>左同步（向后动态）</translation>
        </message>
        <message>
            <source>Left Asynchronous (backward)</source>
            <translation>左异步（向后）</translation>
        </message>
        <message>
            <source>Right Synchronous (forward dynamic)</source>
            <translation>右同步（向前动态）</translation>
        </message>
        <message>
            <source>Right Asynchronous (forward)</source>
            <translation>右异步（向前）</translation>
        </message>
        <message>
            <source>Raid 6 - Reed Solomon</source>
            <translation>RAID 6 - Reed-Solomon</translation>
        </message>
        <message>
            <source>Unable to add more sectors.
Max entries of start sector reached.</source>
            <translation>无法添加更多扇区。
起始扇区条目已达上限。</translation>
        </message>
        <message>
            <source>Missing</source>
            <translation>缺失</translation>
        </message>
        <message>
            <source>Select atleast 3 Hard Drives to Build RAID!!!

Replace failed drive with 'Missing or Corrupt/Bad RAID Disk' entry to complete order.</source>
            <translation>请至少选择 3 个硬盘来构建 RAID！

请用“缺失或已损坏/故障的 RAID 磁盘”条目替换故障驱动器，以补全顺序。</translation>
        </message>
        <message>
            <source>Insufficient or wrong RAID parameters.

Please retry.</source>
            <translation>RAID 参数不足或有误。

请重试。</translation>
        </message>
        <message>
            <source>Untitled Disk</source>
            <translation>未命名磁盘</translation>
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
            <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;span style=" font-weight:600;"&gt;选择要创建映像的范围。&lt;/span&gt;&lt;/p&gt;&lt;p&gt;请选择起始扇区和结束扇区，或在下方刻度上选择范围。&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
        </message>
        <message>
            <source>Starting Sector</source>
            <translation>起始扇区</translation>
        </message>
        <message>
            <source>Ending Sector</source>
            <translation>结束扇区</translation>
        </message>
        <message>
            <source>Range Selection Scale</source>
            <translation>范围选择刻度</translation>
        </message>
        <message>
            <source>Close</source>
            <translation>关闭</translation>
        </message>
        <message>
            <source>Advanced Settings</source>
            <translation>高级设置</translation>
        </message>
        <message>
            <source>Invalid range selected.</source>
            <translation>所选范围无效。</translation>
        </message>
        <message>
            <source>In case of invalid range, complete sectors will be selected by default.</source>
            <translation>如果范围无效，将默认选择全部扇区。</translation>
        </message>
    </context>
    <context>
        <name>ScanResultWin</name>
        <message>
            <source>Click here</source>
            <translation>单击此处</translation>
        </message>
    </context>
    <context>
        <name>ScanResults</name>
        <message>
            <source> of </source>
            <translation> / </translation>
        </message>
        <message>
            <source>Creating Tree</source>
            <translation>正在创建树</translation>
        </message>
        <message>
            <source>Software is listing all recoverable data for your preview.</source>
            <translation>软件正在列出所有可恢复的数据，供您预览。</translation>
        </message>
        <message>
            <source>Please wait.</source>
            <translation>请稍候。</translation>
        </message>
        <message>
            <source>Quorvex Data Recovery</source>
            <translation>Quorvex Data Recovery</translation>
        </message>
        <message>
            <source>Phase 1 of 1</source>
            <translation>第 1 阶段（共 1 阶段）</translation>
        </message>
        <message>
            <source>Scanning in Progress...</source>
            <translation>正在扫描...</translation>
        </message>
        <message>
            <source>Scanning under progress, please wait...</source>
            <translation>正在扫描，请稍候...</translation>
        </message>
        <message>
            <source>Scanning for files &amp; folders...</source>
            <translation>正在扫描文件和文件夹...</translation>
        </message>
        <message>
            <source>Calculating...</source>
            <translation>正在计算...</translation>
        </message>
        <message>
            <source>Software is looking for your recoverable files.</source>
            <translation>软件正在查找您可恢复的文件。</translation>
        </message>
        <message>
            <source>This may take some time depending on the size and condition of your storage media.</source>
            <translation>这可能需要一些时间，具体取决于存储介质的大小和状况。</translation>
        </message>
        <message>
            <source>This source cannot be scanned.</source>
            <translation>无法扫描此源。</translation>
        </message>
        <message>
            <source>hours</source>
            <translation>小时</translation>
        </message>
        <message>
            <source>minutes</source>
            <translation>分钟</translation>
        </message>
        <message>
            <source>seconds</source>
            <translation>秒</translation>
        </message>
        <message>
            <source>elapsed</source>
            <translation>已用</translation>
        </message>
        <message>
            <source>left</source>
            <translation>剩余</translation>
        </message>
        <message>
            <source>Software is searching critical information and this process cannot be aborted.</source>
            <translation>软件正在搜索关键信息，此过程无法中止。</translation>
        </message>
        <message>
            <source>Software is looking for critical information and this process cannot be aborted.</source>
            <translation>软件正在查找关键信息，此过程无法中止。</translation>
        </message>
        <message>
            <source>Turn Off Preview</source>
            <translation>关闭预览</translation>
        </message>
        <message>
            <source>No Data Found !</source>
            <translation>未找到数据！</translation>
        </message>
        <message>
            <source>Scan aborted.</source>
            <translation>扫描已中止。</translation>
        </message>
        <message>
            <source>Back</source>
            <translation>返回</translation>
        </message>
        <message>
            <source>Home</source>
            <translation>主页</translation>
        </message>
        <message>
            <source>Advanced Settings</source>
            <translation>高级设置</translation>
        </message>
        <message>
            <source>Resume Recovery</source>
            <translation>继续恢复</translation>
        </message>
        <message>
            <source>About</source>
            <translation>关于</translation>
        </message>
        <message>
            <source>Help</source>
            <translation>帮助</translation>
        </message>
        <message>
            <source>Save Scan</source>
            <translation>保存扫描</translation>
        </message>
        <message>
            <source>Resume Scan</source>
            <translation>继续扫描</translation>
        </message>
        <message>
            <source>Stop showing items</source>
            <translation>停止显示项目</translation>
        </message>
        <message>
            <source>Quorvex Laboratory Services</source>
            <translation>Quorvex 实验室服务</translation>
        </message>
        <message>
            <source>Looking for Files &amp; Folders</source>
            <translation>正在查找文件和文件夹</translation>
        </message>
        <message>
            <source>If you can't find the desired files in the search result above, click on 'Deep Scan' to run more thorough scan.</source>
            <translation>如果在上方的搜索结果中找不到所需文件，请单击“深度扫描”以进行更彻底的扫描。</translation>
        </message>
        <message>
            <source>&amp;Recover...</source>
            <translation>恢复(&amp;R)...</translation>
        </message>
        <message>
            <source>Recover</source>
            <translation>恢复</translation>
        </message>
        <message>
            <source>No deleted data found...</source>
            <translation>未找到已删除的数据...</translation>
        </message>
        <message>
            <source>File Name</source>
            <translation>文件名</translation>
        </message>
        <message>
            <source>Type</source>
            <translation>类型</translation>
        </message>
        <message>
            <source>Size</source>
            <translation>大小</translation>
        </message>
        <message>
            <source>Reserved1</source>
            <translation>保留1</translation>
        </message>
        <message>
            <source>Reserved2</source>
            <translation>保留2</translation>
        </message>
        <message>
            <source>Creation Date</source>
            <translation>创建日期</translation>
        </message>
        <message>
            <source>Modification Date</source>
            <translation>修改日期</translation>
        </message>
        <message>
            <source>Reserved3</source>
            <translation>保留3</translation>
        </message>
        <message>
            <source>Reserved4</source>
            <translation>保留4</translation>
        </message>
        <message>
            <source>Reserved5</source>
            <translation>保留5</translation>
        </message>
        <message>
            <source>Creation Date Data</source>
            <translation>创建日期（值）</translation>
        </message>
        <message>
            <source>Modification Date Data</source>
            <translation>修改日期（值）</translation>
        </message>
        <message>
            <source>Reserved6</source>
            <translation>保留6</translation>
        </message>
        <message>
            <source>Tree View</source>
            <translation>树状视图</translation>
        </message>
        <message>
            <source>File Type</source>
            <translation>文件类型</translation>
        </message>
        <message>
            <source>Deleted List</source>
            <translation>已删除列表</translation>
        </message>
        <message>
            <source>Deep Scan</source>
            <translation>深度扫描</translation>
        </message>
        <message>
            <source>Stop</source>
            <translation>停止</translation>
        </message>
        <message>
            <source>Turn On Preview</source>
            <translation>开启预览</translation>
        </message>
        <message>
            <source>Scan Progress</source>
            <translation>扫描进度</translation>
        </message>
        <message>
            <source>Looking In:</source>
            <translation>扫描位置：</translation>
        </message>
        <message>
            <source>Scanning Status:</source>
            <translation>扫描状态：</translation>
        </message>
        <message>
            <source>Files Found:</source>
            <translation>已找到文件：</translation>
        </message>
        <message>
            <source>Time Elapsed:</source>
            <translation>已用时间：</translation>
        </message>
        <message>
            <source>Time Left:</source>
            <translation>剩余时间：</translation>
        </message>
        <message>
            <source>Scan cannot be resumed from the current stage.</source>
            <translation>无法从当前阶段继续扫描。</translation>
        </message>
        <message>
            <source>Do you wish to abort the scan?</source>
            <translation>是否要中止扫描？</translation>
        </message>
        <message>
            <source>Application Running.</source>
            <translation>应用程序正在运行。</translation>
        </message>
        <message>
            <source>Please halt the current process to Exit.</source>
            <translation>请先停止当前进程再退出。</translation>
        </message>
        <message>
            <source>Save Scan Information?</source>
            <translation>保存扫描信息？</translation>
        </message>
        <message>
            <source>Click Yes if you wish to resume recovery at a later stage.</source>
            <translation>如果您希望稍后继续恢复，请单击“是”。</translation>
        </message>
        <message>
            <source>Scan result will be lost if you move away from this page.</source>
            <translation>如果离开此页面，扫描结果将会丢失。</translation>
        </message>
        <message>
            <source>Are you sure to close this screen?</source>
            <translation>确定要关闭此屏幕吗？</translation>
        </message>
        <message>
            <source>Do you want to close Quorvex Data Recovery ?</source>
            <translation>是否要关闭 Quorvex Data Recovery？</translation>
        </message>
        <message>
            <source>Refreshing drive list, Please wait...</source>
            <translation>正在刷新驱动器列表，请稍候...</translation>
        </message>
        <message>
            <source>Refreshing</source>
            <translation>正在刷新</translation>
        </message>
        <message>
            <source>Photos</source>
            <translation>照片</translation>
        </message>
        <message>
            <source>Audio</source>
            <translation>音频</translation>
        </message>
        <message>
            <source>Video</source>
            <translation>视频</translation>
        </message>
        <message>
            <source>Document</source>
            <translation>文档</translation>
        </message>
        <message>
            <source>Text</source>
            <translation>文本</translation>
        </message>
        <message>
            <source>Archive</source>
            <translation>压缩包</translation>
        </message>
        <message>
            <source>Applications</source>
            <translation>应用程序</translation>
        </message>
        <message>
            <source>Miscellaneous</source>
            <translation>其他</translation>
        </message>
        <message>
            <source>Root</source>
            <translation>根目录</translation>
        </message>
        <message>
            <source>Untitled Disk</source>
            <translation>未命名磁盘</translation>
        </message>
        <message>
            <source>Folder</source>
            <translation>文件夹</translation>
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
            <translation>已删除的文件夹</translation>
        </message>
        <message>
            <source>Partly unreadable</source>
            <translation>部分无法读取</translation>
        </message>
        <message>
            <source>folders or files could not be read completely.</source>
            <translation>个文件夹或文件无法完整读取。</translation>
        </message>
        <message>
            <source>Deleted File</source>
            <translation>已删除的文件</translation>
        </message>
        <message>
            <source>File</source>
            <translation>文件</translation>
        </message>
        <message>
            <source>files found in</source>
            <translation>个文件，位于</translation>
        </message>
        <message>
            <source>folders</source>
            <translation>个文件夹</translation>
        </message>
        <message>
            <source>of Data Recoverable.</source>
            <translation>的数据可恢复。</translation>
        </message>
        <message>
            <source>NO EXTENSION FILES</source>
            <translation>无扩展名的文件</translation>
        </message>
        <message>
            <source>OTHER FILES</source>
            <translation>其他文件</translation>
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
            <translation>驱动器</translation>
        </message>
        <message>
            <source>Blank Media</source>
            <translation>空白介质</translation>
        </message>
        <message>
            <source>Choose a valid destination to save data.</source>
            <translation>请选择有效的目标位置来保存数据。</translation>
        </message>
        <message>
            <source>Application Running !!
Please halt the current process to Exit.</source>
            <translation>应用程序正在运行！！
请先停止当前进程再退出。</translation>
        </message>
        <message>
            <source>No files selected.</source>
            <translation>未选择任何文件。</translation>
        </message>
        <message>
            <source>Select files/folders in the scan result, that you wish to recover.</source>
            <translation>请在扫描结果中选择您要恢复的文件/文件夹。</translation>
        </message>
        <message>
            <source>Source and destination volume are same. Please select another location as destination.</source>
            <translation>源卷和目标卷相同。请选择其他位置作为目标位置。</translation>
        </message>
        <message>
            <source>Source and destination CD/DVD are same. Please select another location as destination.</source>
            <translation>源 CD/DVD 和目标 CD/DVD 相同。请选择其他位置作为目标位置。</translation>
        </message>
        <message>
            <source>Not Enough Space Available</source>
            <translation>可用空间不足</translation>
        </message>
        <message>
            <source>The folder "%1" does not exist.</source>
            <translation>文件夹“%1”不存在。</translation>
        </message>
        <message>
            <source>These files and folders could not be saved completely:</source>
            <translation>以下文件和文件夹未能完整保存：</translation>
        </message>
        <message>
            <source>and %1 more.</source>
            <translation>以及另外 %1 个。</translation>
        </message>
        <message>
            <source>Saving Incomplete</source>
            <translation>保存不完整</translation>
        </message>
        <message>
            <source>Updating list...</source>
            <translation>正在更新列表...</translation>
        </message>
        <message>
            <source>Saving scan information, Please wait...</source>
            <translation>正在保存扫描信息，请稍候...</translation>
        </message>
        <message>
            <source>Save Scan Information</source>
            <translation>保存扫描信息</translation>
        </message>
        <message>
            <source>Cleaning temporary list, Please wait...</source>
            <translation>正在清理临时列表，请稍候...</translation>
        </message>
        <message>
            <source>Cleaning List</source>
            <translation>正在清理列表</translation>
        </message>
        <message>
            <source>Marked </source>
            <translation>已标记 </translation>
        </message>
        <message>
            <source> in</source>
            <translation> /</translation>
        </message>
        <message>
            <source>files</source>
            <translation>个文件</translation>
        </message>
        <message>
            <source>Creating fresh filter list...</source>
            <translation>正在创建新的筛选列表...</translation>
        </message>
        <message>
            <source>Removing duplicate entries...</source>
            <translation>正在删除重复条目...</translation>
        </message>
        <message>
            <source>Filtering files...</source>
            <translation>正在筛选文件...</translation>
        </message>
        <message>
            <source>Marking items...</source>
            <translation>正在标记项目...</translation>
        </message>
        <message>
            <source>Source: %1</source>
            <translation>源: %1</translation>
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
            <translation>正在切换到深度扫描</translation>
        </message>
    </context>
    <context>
        <name>SwitchToDeepScanDlg</name>
        <message>
            <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;No data found in quick scan!&lt;/p&gt;&lt;p&gt;Switching to deep scan to find data in selected drive.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
            <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;快速扫描未找到数据！&lt;/p&gt;&lt;p&gt;正在切换到深度扫描，以在所选驱动器中查找数据。&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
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
            <translation>继续保存</translation>
        </message>
        <message>
            <source>Save File &amp;&amp; Abort</source>
            <translation>保存文件并中止</translation>
        </message>
        <message>
            <source>Abort Immediately</source>
            <translation>立即中止</translation>
        </message>
        <message>
            <source>  is not saved completely. Click appropriate button to proceed.</source>
            <translation>  未完整保存。请单击相应的按钮继续。</translation>
        </message>
        <message>
            <source>Abort Recovering Data</source>
            <translation>中止恢复数据</translation>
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
            <translation>文件名：</translation>
        </message>
        <message>
            <source>Rename To:</source>
            <translation>重命名为：</translation>
        </message>
        <message>
            <source>Skip</source>
            <translation>跳过</translation>
        </message>
        <message>
            <source>Skip All</source>
            <translation>全部跳过</translation>
        </message>
        <message>
            <source>Rename</source>
            <translation>重命名</translation>
        </message>
        <message>
            <source>Rename All</source>
            <translation>全部重命名</translation>
        </message>
        <message>
            <source>Overwrite</source>
            <translation>覆盖</translation>
        </message>
        <message>
            <source>Overwrite All</source>
            <translation>全部覆盖</translation>
        </message>
        <message>
            <source>File Existing</source>
            <translation>文件已存在</translation>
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
            <translation>继续</translation>
        </message>
        <message>
            <source>Ignore</source>
            <translation>忽略</translation>
        </message>
        <message>
            <source>Do this for all files</source>
            <translation>对所有文件执行此操作</translation>
        </message>
        <message>
            <source>Read Error</source>
            <translation>读取错误</translation>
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
            <translation>正在保存数据</translation>
        </message>
        <message>
            <source>Saving cannot be resumed from the current stage.</source>
            <translation>无法从当前阶段继续保存。</translation>
        </message>
        <message>
            <source>Do you wish to abort the recovery?</source>
            <translation>是否要中止恢复？</translation>
        </message>
    </context>
    <context>
        <name>SavingProgressDlg</name>
        <message>
            <source>Stop</source>
            <translation>停止</translation>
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
            <translation>高级选项：</translation>
        </message>
        <message>
            <source>Zip to a single file</source>
            <translation>压缩为单个文件</translation>
        </message>
        <message>
            <source>Zip each file individually</source>
            <translation>逐个压缩每个文件</translation>
        </message>
        <message>
            <source>Create Zip File</source>
            <translation>创建 Zip 文件</translation>
        </message>
        <message>
            <source>Only deleted files and folders</source>
            <translation>仅已删除的文件和文件夹</translation>
        </message>
        <message>
            <source>All files and folders (Include Deleted)</source>
            <translation>所有文件和文件夹（包括已删除）</translation>
        </message>
        <message>
            <source>All files and  folders (Exclude deleted)</source>
            <translation>所有文件和文件夹（不包括已删除）</translation>
        </message>
        <message>
            <source>Include these files only</source>
            <translation>仅包括这些文件</translation>
        </message>
        <message>
            <source>Exclude these files only</source>
            <translation>仅排除这些文件</translation>
        </message>
        <message>
            <source>Remove</source>
            <translation>移除</translation>
        </message>
        <message>
            <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Specify file filter while saving selected data. If not present in the list, put your file extensions delimited by comma in below editbox (e.g. *.jpg, *.bmp, *.tiff)&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
            <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;指定保存所选数据时使用的文件筛选器。如果列表中没有，请在下方编辑框中输入以逗号分隔的文件扩展名（例如 *.jpg, *.bmp, *.tiff）&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
        </message>
        <message>
            <source>Remove Filter</source>
            <translation>移除筛选器</translation>
        </message>
        <message>
            <source>Cancel</source>
            <translation>取消</translation>
        </message>
        <message>
            <source>OK</source>
            <translation>确定</translation>
        </message>
        <message>
            <source>Compression Option</source>
            <translation>压缩选项</translation>
        </message>
        <message>
            <source>Recovery Option</source>
            <translation>恢复选项</translation>
        </message>
        <message>
            <source>Add Filter</source>
            <translation>添加筛选器</translation>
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
            <translation>添加</translation>
        </message>
        <message>
            <source>Modify</source>
            <translation>修改</translation>
        </message>
        <message>
            <source>Advanced Settings</source>
            <translation>高级设置</translation>
        </message>
        <message>
            <source>Document Files(*.doc,*.xls,*.ppt,*.docx,*.xlsx,*.pptx,*.cwk,*.qbb,*.pdf,*.qxd,*.qxp)</source>
            <translation>文档文件(*.doc,*.xls,*.ppt,*.docx,*.xlsx,*.pptx,*.cwk,*.qbb,*.pdf,*.qxd,*.qxp)</translation>
        </message>
        <message>
            <source>Web Documents(*.html,*.htm,*.stm,*.shtml)</source>
            <translation>网页文档(*.html,*.htm,*.stm,*.shtml)</translation>
        </message>
        <message>
            <source>Graphics Files(*.nef,*.crw,*.cr2,*.orf,*.sr2,*.k25,*.kdc,*.dcr,*.raf,*.mrw,*.pef,*.x3f,*.jpeg,*.jpg,*.tiff,*.tif,*.bmp,*.png,*.gif,*.xcf,*.pat)</source>
            <translation>图形文件(*.nef,*.crw,*.cr2,*.orf,*.sr2,*.k25,*.kdc,*.dcr,*.raf,*.mrw,*.pef,*.x3f,*.jpeg,*.jpg,*.tiff,*.tif,*.bmp,*.png,*.gif,*.xcf,*.pat)</translation>
        </message>
        <message>
            <source>Compressed Files(*.zip,*.sit,*.sitx,*.bz2,*.rar,*.hqx,*.tar)</source>
            <translation>压缩文件(*.zip,*.sit,*.sitx,*.bz2,*.rar,*.hqx,*.tar)</translation>
        </message>
        <message>
            <source>Programming Files(*.c,*.cpp,*.h,*.m,*.ui,*.nib,*.qrc,*.pro,*.pch)</source>
            <translation>编程文件(*.c,*.cpp,*.h,*.m,*.ui,*.nib,*.qrc,*.pro,*.pch)</translation>
        </message>
        <message>
            <source>Video Files(*.avi,*.mp4,*.wmv,*.mov)</source>
            <translation>视频文件(*.avi,*.mp4,*.wmv,*.mov)</translation>
        </message>
        <message>
            <source>Audio Files(*.wav,*.mp3,*.aiff,*.rps,*.midi,*.m4a,*.au,*.ogg,*.wma,*.rfl,*.rns)</source>
            <translation>音频文件(*.wav,*.mp3,*.aiff,*.rps,*.midi,*.m4a,*.au,*.ogg,*.wma,*.rfl,*.rns)</translation>
        </message>
        <message>
            <source>Application Files(*.fla,*.psd,*.ai,*.indd,*.eps,*.swf,*.ics,*.scpt)</source>
            <translation>应用程序文件(*.fla,*.psd,*.ai,*.indd,*.eps,*.swf,*.ics,*.scpt)</translation>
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
            <translation>请选择目标位置，然后单击“开始保存”以保存数据。</translation>
        </message>
        <message>
            <source>Browse...</source>
            <translation>浏览...</translation>
        </message>
        <message>
            <source>Advanced Settings</source>
            <translation>高级设置</translation>
        </message>
        <message>
            <source>Start Saving</source>
            <translation>开始保存</translation>
        </message>
        <message>
            <source>Close</source>
            <translation>关闭</translation>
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
            <translation>恢复</translation>
        </message>
        <message>
            <source>Open Directory</source>
            <translation>打开目录</translation>
        </message>
    </context>
    <context>
        <name>ClearButton</name>
        <message>
            <source>Clear</source>
            <translation>清除</translation>
        </message>
    </context>
    <context>
        <name>CustomSearchWidget</name>
        <message>
            <source>Find</source>
            <translation>查找</translation>
        </message>
        <message>
            <source>Find Next</source>
            <translation>查找下一个</translation>
        </message>
    </context>
    <context>
        <name>FindFile</name>
        <message>
            <source>No matching entries found.</source>
            <translation>未找到匹配的条目。</translation>
        </message>
        <message>
            <source>No more matching entries found.</source>
            <translation>没有更多匹配的条目。</translation>
        </message>
        <message>
            <source>Folder</source>
            <translation>文件夹</translation>
        </message>
    </context>
    <context>
        <name>QCheckUpdate</name>
        <message>
            <source>Could not check for updates.</source>
            <translation>无法检查更新。</translation>
        </message>
        <message>
            <source>No update address is set.</source>
            <translation>未设置更新地址。</translation>
        </message>
        <message>
            <source>No update available.</source>
            <translation>没有可用的更新。</translation>
        </message>
        <message>
            <source>The installed version is not known.</source>
            <translation>已安装的版本未知。</translation>
        </message>
        <message>
            <source>The update address is not secure.</source>
            <translation>更新地址不安全。</translation>
        </message>
        <message>
            <source>The update address is not valid.</source>
            <translation>更新地址无效。</translation>
        </message>
        <message>
            <source>The update server answered with status %1.</source>
            <translation>更新服务器返回了状态 %1。</translation>
        </message>
        <message>
            <source>The update server could not be reached.</source>
            <translation>无法连接到更新服务器。</translation>
        </message>
        <message>
            <source>The update server's certificate could not be verified.</source>
            <translation>无法验证更新服务器的证书。</translation>
        </message>
        <message>
            <source>The version file cannot be saved.</source>
            <translation>无法保存版本文件。</translation>
        </message>
        <message>
            <source>The version file could not be downloaded.</source>
            <translation>无法下载版本文件。</translation>
        </message>
        <message>
            <source>The version file is too large.</source>
            <translation>版本文件过大。</translation>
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
            <translation>检查更新 </translation>
        </message>
        <message>
            <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Click on 'Check for Updates' below to check for new updates for Quorvex Data Recovery. An active internet connection is required.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
            <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;单击下方的“检查更新”，检查 Quorvex Data Recovery 是否有新的更新。需要有效的互联网连接。&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
        </message>
        <message>
            <source>Updates:</source>
            <translation>更新：</translation>
        </message>
    </context>
    <context>
        <name>ShowUpdateAvail</name>
        <message>
            <source>Cancel</source>
            <translation>取消</translation>
        </message>
        <message>
            <source>Update</source>
            <translation>更新</translation>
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
            <translation>更新</translation>
        </message>
        <message>
            <source>A new update </source>
            <translation>新的更新 </translation>
        </message>
        <message>
            <source> is available. Click Update to proceed further.</source>
            <translation> 可用。单击“更新”继续。</translation>
        </message>
        <message>
            <source>A new major release is available, You need to pay to update to new version. To update to major release go to Visit Update Page.</source>
            <translation>有新的主要版本可用，您需要付费才能更新到新版本。若要更新到主要版本，请转到“访问更新页面”。</translation>
        </message>
        <message>
            <source>Visit Update Page</source>
            <translation>访问更新页面</translation>
        </message>
    </context>
    <context>
        <name>DownloadUpdate</name>
        <message>
            <source>Software Update</source>
            <translation>软件更新</translation>
        </message>
        <message>
            <source>Downloading Files</source>
            <translation>正在下载文件</translation>
        </message>
        <message>
            <source>Open Folder</source>
            <translation>打开文件夹</translation>
        </message>
        <message>
            <source>Downloading under progress...</source>
            <translation>正在下载...</translation>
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
            <translation>更新</translation>
        </message>
        <message>
            <source>Please wait process will take few </source>
            <translation>请稍候，此过程需要 </translation>
        </message>
        <message>
            <source>seconds or minutes </source>
            <translation>几秒或几分钟 </translation>
        </message>
        <message>
            <source>Time Elapsed: </source>
            <translation>已用时间： </translation>
        </message>
        <message>
            <source> sec </source>
            <translation> 秒 </translation>
        </message>
        <message>
            <source> MB of  </source>
            <translation> MB /  </translation>
        </message>
        <message>
            <source> MB copied) </source>
            <translation> MB 已复制) </translation>
        </message>
        <message>
            <source>Transfer Rate: </source>
            <translation>传输速率： </translation>
        </message>
        <message>
            <source> KB/sec </source>
            <translation> KB/秒 </translation>
        </message>
        <message>
            <source>Failed: </source>
            <translation>失败： </translation>
        </message>
        <message>
            <source>the update address is not a secure web address</source>
            <translation>更新地址不是安全的网址</translation>
        </message>
        <message>
            <source>the private update folder cannot be made</source>
            <translation>无法创建私有更新文件夹</translation>
        </message>
        <message>
            <source>The downloaded update could not be verified</source>
            <translation>无法验证下载的更新</translation>
        </message>
        <message>
            <source>The verified update is ready</source>
            <translation>已验证的更新已准备就绪</translation>
        </message>
        <message>
            <source>It was saved as:</source>
            <translation>已保存为：</translation>
        </message>
        <message>
            <source>An administrator installs it with the system's package manager, in that folder:</source>
            <translation>管理员可在该文件夹中使用系统的软件包管理器进行安装：</translation>
        </message>
        <message>
            <source>Quorvex Data Recovery keeps running; restart it after the update is installed.</source>
            <translation>Quorvex Data Recovery 将继续运行；安装更新后请重新启动它。</translation>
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
            <translation>扫描</translation>
        </message>
        <message>
            <source>Lost Partition</source>
            <translation>丢失的分区</translation>
        </message>
        <message>
            <source>Select Drive</source>
            <translation>选择驱动器</translation>
        </message>
        <message>
            <source>Physical Drive</source>
            <translation>物理驱动器</translation>
        </message>
        <message>
            <source>Disk Make</source>
            <translation>磁盘厂商</translation>
        </message>
        <message>
            <source>Type</source>
            <translation>类型</translation>
        </message>
        <message>
            <source>Size</source>
            <translation>大小</translation>
        </message>
        <message>
            <source>Disk No</source>
            <translation>磁盘编号</translation>
        </message>
        <message>
            <source>Search</source>
            <translation>搜索</translation>
        </message>
        <message>
            <source>Partitions</source>
            <translation>分区</translation>
        </message>
        <message>
            <source>Label</source>
            <translation>卷标</translation>
        </message>
        <message>
            <source>File System</source>
            <translation>文件系统</translation>
        </message>
        <message>
            <source>Start Sector</source>
            <translation>起始扇区</translation>
        </message>
        <message>
            <source>If the entire partition is missing, select the drive and click on 'Search'. </source>
            <translation>如果整个分区都丢失了，请选择驱动器并单击“搜索”。 </translation>
        </message>
        <message>
            <source>A list of partitions found will be listed under the 'Partitions' section. </source>
            <translation>找到的分区将列在“分区”部分中。 </translation>
        </message>
        <message>
            <source>If the desired drive does not appear, click on 'Deep Scan'. </source>
            <translation>如果所需的驱动器未显示，请单击“深度扫描”。 </translation>
        </message>
        <message>
            <source>After the desired partition is located, select it and click on 'Scan'. </source>
            <translation>找到所需的分区后，请选择该分区并单击“扫描”。 </translation>
        </message>
        <message>
            <source>Select Hard Drive to Search Lost Partition</source>
            <translation>选择要搜索丢失分区的硬盘</translation>
        </message>
        <message>
            <source>Select Image to Search Lost Partition</source>
            <translation>选择要搜索丢失分区的映像</translation>
        </message>
        <message>
            <source>Select RAID Disk to Search Lost Partition</source>
            <translation>选择要搜索丢失分区的 RAID 磁盘</translation>
        </message>
        <message>
            <source>Searched Lost Partition History</source>
            <translation>丢失分区搜索历史记录</translation>
        </message>
        <message>
            <source>Select Partition</source>
            <translation>选择分区</translation>
        </message>
        <message>
            <source>Searching Partitions</source>
            <translation>正在搜索分区</translation>
        </message>
        <message>
            <source>Partitions Found</source>
            <translation>找到的分区</translation>
        </message>
        <message>
            <source>If you can't find the Partition above, please click on 'Deep Scan'</source>
            <translation>如果在上方找不到该分区，请单击“深度扫描”</translation>
        </message>
        <message>
            <source>Deep Scan</source>
            <translation>深度扫描</translation>
        </message>
        <message>
            <source>Searching Selected Drive</source>
            <translation>正在搜索所选驱动器</translation>
        </message>
        <message>
            <source>Completed</source>
            <translation>已完成</translation>
        </message>
        <message>
            <source>Removable Drive</source>
            <translation>可移动驱动器</translation>
        </message>
        <message>
            <source>Disk Image</source>
            <translation>磁盘映像</translation>
        </message>
        <message>
            <source>Virtual Drive</source>
            <translation>虚拟驱动器</translation>
        </message>
        <message>
            <source>Local Disk</source>
            <translation>本地磁盘</translation>
        </message>
        <message>
            <source>FIXED</source>
            <translation>固定</translation>
        </message>
        <message>
            <source>Untitled Disk</source>
            <translation>未命名磁盘</translation>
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
            <translation>物理磁盘</translation>
        </message>
        <message>
            <source>--</source>
            <translation>--</translation>
        </message>
        <message>
            <source>Scanning process cannot be resumed from the current stage.</source>
            <translation>无法从当前阶段继续扫描过程。</translation>
        </message>
        <message>
            <source>Do you wish to abort the scanning process?</source>
            <translation>是否要中止扫描过程？</translation>
        </message>
        <message>
            <source>Lost Volumes Scan Information</source>
            <translation>丢失卷的扫描信息</translation>
        </message>
        <message>
            <source>Quorvex Data Recovery Scan</source>
            <translation>Quorvex Data Recovery 扫描</translation>
        </message>
        <message>
            <source>Lost Volumes Scan Information could not be saved.</source>
            <translation>无法保存丢失卷的扫描信息。</translation>
        </message>
        <message>
            <source>%1 exists and is not a file.</source>
            <translation>%1 已存在，但不是文件。</translation>
        </message>
        <message>
            <source>%1 already exists.</source>
            <translation>%1 已存在。</translation>
        </message>
        <message>
            <source>Do you want to replace it?</source>
            <translation>是否要替换它？</translation>
        </message>
        <message>
            <source>Lost Volumes Scan Information is saved successfully.</source>
            <translation>已成功保存丢失卷的扫描信息。</translation>
        </message>
        <message>
            <source>The file is not a readable Lost Volumes Scan Information file.</source>
            <translation>该文件不是可读取的丢失卷扫描信息文件。</translation>
        </message>
        <message>
            <source>Save Scan Information for Lost Volumes?</source>
            <translation>是否保存丢失卷的扫描信息？</translation>
        </message>
        <message>
            <source>Click Yes if you wish to resume recovery at a later stage.</source>
            <translation>如果您希望稍后继续恢复，请单击“是”。</translation>
        </message>
        <message>
            <source>Do you want to close Quorvex Data Recovery ?</source>
            <translation>是否要关闭 Quorvex Data Recovery？</translation>
        </message>
        <message>
            <source>Refreshing drive list, Please wait...</source>
            <translation>正在刷新驱动器列表，请稍候...</translation>
        </message>
        <message>
            <source>Refreshing</source>
            <translation>正在刷新</translation>
        </message>
        <message>
            <source>Parts of the disk could not be read (%1); volumes that lie there may be missing from the list.</source>
            <translation>磁盘的部分区域无法读取 (%1)；位于这些区域的卷可能未出现在列表中。</translation>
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
            <translation>选择选项</translation>
        </message>
        <message>
            <source>Create Image</source>
            <translation>创建映像</translation>
        </message>
        <message>
            <source>Recover from Existing Image</source>
            <translation>从现有映像恢复</translation>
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
            <translation>下一步</translation>
        </message>
        <message>
            <source>Close</source>
            <translation>关闭</translation>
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
            <translation>选择要打开的一个或多个文件</translation>
        </message>
        <message>
            <source>Some files can't be processed because of file extension mismatch.</source>
            <translation>部分文件因文件扩展名不匹配而无法处理。</translation>
        </message>
        <message>
            <source>Some files can't be processed because they already exist in the list.</source>
            <translation>部分文件因已存在于列表中而无法处理。</translation>
        </message>
        <message>
            <source>Some files can't be processed because their size is less than 256 bytes.</source>
            <translation>部分文件因大小不足 256 字节而无法处理。</translation>
        </message>
        <message>
            <source>The item you are trying to add is a bundle (folder that seems like a file) and can't be added</source>
            <translation>您要添加的项目是一个包（看起来像文件的文件夹），无法添加</translation>
        </message>
        <message>
            <source>No Signature Found</source>
            <translation>未找到签名</translation>
        </message>
        <message>
            <source>more sample files required.</source>
            <translation>个样本文件仍需添加。</translation>
        </message>
        <message>
            <source>You need to provide at least 10 sample files to add a new file header.</source>
            <translation>您需要提供至少 10 个样本文件才能添加新的文件头。</translation>
        </message>
        <message>
            <source>Some sample files could not be read.</source>
            <translation>部分样本文件无法读取。</translation>
        </message>
        <message>
            <source>Only %1 of the %2 sample files could be read. You need to provide at least 10 readable sample files to add a new file header.</source>
            <translation>%2 个样本文件中只有 %1 个可以读取。您需要提供至少 10 个可读取的样本文件才能添加新的文件头。</translation>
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
            <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;若要添加新的文件类型，请使用“添加”按钮添加 10 个或更多样本文件。软件将为您识别文件签名。&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
        </message>
        <message>
            <source>Add</source>
            <translation>添加</translation>
        </message>
        <message>
            <source>Reset</source>
            <translation>重置</translation>
        </message>
        <message>
            <source>Select Group:</source>
            <translation>选择组：</translation>
        </message>
        <message>
            <source>Put  Average File Size:</source>
            <translation>平均文件大小：</translation>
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
            <translation>请以十六进制格式输入文件头来指定签名（最多 8 个字节，例如：01 ff 0c d1 f4 00 03 05）。

同时以十进制格式指定其对应的偏移量（0 到 511 之间）。</translation>
        </message>
        <message>
            <source>Software Name</source>
            <translation>软件名称</translation>
        </message>
        <message>
            <source>File Extension</source>
            <translation>文件扩展名</translation>
        </message>
        <message>
            <source>Group</source>
            <translation>组</translation>
        </message>
        <message>
            <source>Max File Size</source>
            <translation>最大文件大小</translation>
        </message>
        <message>
            <source>Header 
(in hexadecimal)</source>
            <translation>文件头 
（十六进制）</translation>
        </message>
        <message>
            <source>At offset 
(in decimal)</source>
            <translation>偏移量 
（十进制）</translation>
        </message>
    </context>
    <context>
        <name>ManuallyAddHeaderWdgt</name>
        <message>
            <source>Add New File Type Anyway</source>
            <translation>仍然添加新文件类型</translation>
        </message>
        <message>
            <source>File extension already exists in the list.</source>
            <translation>列表中已存在该文件扩展名。</translation>
        </message>
        <message>
            <source>If file signature is different from the one that already exists in the list, you can append the extension with new signature by clicking 'Add New File Type Anyway'.</source>
            <translation>如果文件签名与列表中已有的签名不同，您可以单击“仍然添加新文件类型”，为该扩展名追加新的签名。</translation>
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
            <translation>请填写所有条目</translation>
        </message>
        <message>
            <source>Please enter file size between 1 KB and 2048 MB</source>
            <translation>请输入 1 KB 到 2048 MB 之间的文件大小</translation>
        </message>
        <message>
            <source>Invalid format of header.
Follow instructions in left pane.</source>
            <translation>文件头格式无效。
请按照左侧窗格中的说明操作。</translation>
        </message>
    </context>
    <context>
        <name>SignatureGroups</name>
        <message>
            <source>Application Files</source>
            <translation>应用程序文件</translation>
        </message>
        <message>
            <source>Document</source>
            <translation>文档</translation>
        </message>
        <message>
            <source>Video</source>
            <translation>视频</translation>
        </message>
        <message>
            <source>Text</source>
            <translation>文本</translation>
        </message>
        <message>
            <source>Audio</source>
            <translation>音频</translation>
        </message>
        <message>
            <source>Photos</source>
            <translation>照片</translation>
        </message>
        <message>
            <source>Archive</source>
            <translation>压缩包</translation>
        </message>
        <message>
            <source>Miscellaneous</source>
            <translation>其他</translation>
        </message>
    </context>
    <context>
        <name>SignatureCatalogue</name>
        <message>
            <source>Could not write the signature file</source>
            <translation>无法写入签名文件</translation>
        </message>
        <message>
            <source>The signature file could not be read, so no file type can be added to it.</source>
            <translation>无法读取签名文件，因此无法向其中添加文件类型。</translation>
        </message>
        <message>
            <source>No more file types can be added: the signature file already holds the 20 file types of your own that it can tell apart. Remove one to add another.</source>
            <translation>无法再添加文件类型：签名文件已包含它可以区分的 20 种自定义文件类型。请删除一种后再添加。</translation>
        </message>
        <message>
            <source>A file header has 1 to 15 bytes.</source>
            <translation>文件头的长度为 1 到 15 个字节。</translation>
        </message>
        <message>
            <source>The file header must lie within the first 512 bytes of a file.</source>
            <translation>文件头必须位于文件的前 512 个字节之内。</translation>
        </message>
        <message>
            <source>The name of the file type must have 1 to 259 characters.</source>
            <translation>文件类型名称必须为 1 到 259 个字符。</translation>
        </message>
        <message>
            <source>The file extension must have 1 to 15 characters.</source>
            <translation>文件扩展名必须为 1 到 15 个字符。</translation>
        </message>
        <message>
            <source>The name and the extension may only hold Western European (Latin-1) characters.</source>
            <translation>名称和扩展名只能包含西欧（Latin-1）字符。</translation>
        </message>
        <message>
            <source>The file size must lie between 1 KB and 2048 MB.</source>
            <translation>文件大小必须介于 1 KB 和 2048 MB 之间。</translation>
        </message>
        <message>
            <source>This file type is not in the signature file.</source>
            <translation>此文件类型不在签名文件中。</translation>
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
            <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;添加或编辑文件类型：&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
        </message>
        <message>
            <source>Add File Type</source>
            <translation>添加文件类型</translation>
        </message>
        <message>
            <source>Edit File Type</source>
            <translation>编辑文件类型</translation>
        </message>
        <message>
            <source>I don't know how to add file type</source>
            <translation>我不知道如何添加文件类型</translation>
        </message>
        <message>
            <source>I know how to add file type</source>
            <translation>我知道如何添加文件类型</translation>
        </message>
        <message>
            <source>Using 'Edit Size' button, edit the average size of a file type if listed here. Not applicable to file types that support exact file size recovery.
You can delete user defined file types using 'Remove' button.</source>
            <translation>如果文件类型列在此处，可使用“编辑大小”按钮编辑其平均大小。不适用于支持按精确文件大小恢复的文件类型。
您可以使用“移除”按钮删除用户定义的文件类型。</translation>
        </message>
        <message>
            <source>Edit Size</source>
            <translation>编辑大小</translation>
        </message>
        <message>
            <source>Put New Average Size</source>
            <translation>新的平均大小</translation>
        </message>
        <message>
            <source>Remove</source>
            <translation>移除</translation>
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
            <translation>文件类型</translation>
        </message>
        <message>
            <source>Extension</source>
            <translation>扩展名</translation>
        </message>
        <message>
            <source>Size(KB)</source>
            <translation>大小(KB)</translation>
        </message>
        <message>
            <source>Id</source>
            <translation>ID</translation>
        </message>
        <message>
            <source>Please fill the file size</source>
            <translation>请填写文件大小</translation>
        </message>
        <message>
            <source>Please enter file size between 1 KB and 2048 MB</source>
            <translation>请输入 1 KB 到 2048 MB 之间的文件大小</translation>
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
            <translation>文件列表：</translation>
        </message>
        <message>
            <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;For faster scanning and better recovery results, select only those file types that are to be recovered.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
            <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;为了加快扫描速度并获得更好的恢复结果，请只选择需要恢复的文件类型。&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
        </message>
        <message>
            <source>Photo, Audio &amp; Video formats</source>
            <translation>照片、音频和视频格式</translation>
        </message>
        <message>
            <source>Document formats</source>
            <translation>文档格式</translation>
        </message>
        <message>
            <source>Archive formats</source>
            <translation>压缩包格式</translation>
        </message>
        <message>
            <source>Application formats</source>
            <translation>应用程序格式</translation>
        </message>
        <message>
            <source>Text &amp; other formats</source>
            <translation>文本和其他格式</translation>
        </message>
        <message>
            <source>File Type</source>
            <translation>文件类型</translation>
        </message>
        <message>
            <source>Extension</source>
            <translation>扩展名</translation>
        </message>
        <message>
            <source>Size(KB)</source>
            <translation>大小(KB)</translation>
        </message>
        <message>
            <source>Id</source>
            <translation>ID</translation>
        </message>
        <message>
            <source>Exact Size</source>
            <translation>精确大小</translation>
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
            <translation>详细信息</translation>
        </message>
        <message>
            <source>Score</source>
            <translation>得分</translation>
        </message>
        <message>
            <source>Start Sector</source>
            <translation>起始扇区</translation>
        </message>
        <message>
            <source>Parity Order</source>
            <translation>奇偶校验顺序</translation>
        </message>
        <message>
            <source>Block Size</source>
            <translation>块大小</translation>
        </message>
        <message>
            <source>Select Constructed RAID</source>
            <translation>选择重建的 RAID</translation>
        </message>
        <message>
            <source>Volume(s) found</source>
            <translation>找到的卷</translation>
        </message>
        <message>
            <source>HDD Order</source>
            <translation>硬盘顺序</translation>
        </message>
        <message>
            <source>Left Synchronous</source>
            <translation>左同步</translation>
        </message>
        <message>
            <source>Left Asynchronous</source>
            <translation>左异步</translation>
        </message>
        <message>
            <source>Right Synchronous</source>
            <translation>右同步</translation>
        </message>
        <message>
            <source>Right Asynchronous</source>
            <translation>右异步</translation>
        </message>
        <message>
            <source>No Parity</source>
            <translation>无奇偶校验</translation>
        </message>
        <message>
            <source>KB</source>
            <translation>KB</translation>
        </message>
        <message>
            <source>Scanning process cannot be resumed from the current stage.</source>
            <translation>无法从当前阶段继续扫描过程。</translation>
        </message>
        <message>
            <source>Do you wish to abort the scanning process?</source>
            <translation>是否要中止扫描过程？</translation>
        </message>
        <message>
            <source>Do you want to go back to reconstruct RAID again with new parameters ?</source>
            <translation>是否要返回，使用新参数重新重建 RAID？</translation>
        </message>
        <message>
            <source>Refreshing drive list, Please wait...</source>
            <translation>正在刷新驱动器列表，请稍候...</translation>
        </message>
        <message>
            <source>Refreshing</source>
            <translation>正在刷新</translation>
        </message>
        <message>
            <source>No correct RAID parameters found based on given inputs.
Try again by providing different set of parameters.</source>
            <translation>根据给定的输入未找到正确的 RAID 参数。
请提供另一组参数后重试。</translation>
        </message>
        <message>
            <source>No RAID Volume found. Create virtual RAID hard drive to search for lost volumes.</source>
            <translation>未找到 RAID 卷。请创建虚拟 RAID 驱动器以搜索丢失的卷。</translation>
        </message>
        <message>
            <source>Scanning for RAID Volumes</source>
            <translation>正在扫描 RAID 卷</translation>
        </message>
        <message>
            <source>Searching RAID Volumes...</source>
            <translation>正在搜索 RAID 卷...</translation>
        </message>
        <message>
            <source>Select probable RAID reconstruction from above list and click 'Show Volume List' button. You can select only one list at a time.</source>
            <translation>请从上方列表中选择可能的 RAID 重建方案，然后单击“显示卷列表”按钮。每次只能选择一个列表。</translation>
        </message>
        <message>
            <source>Important Information</source>
            <translation>重要信息</translation>
        </message>
        <message>
            <source>Select RAID from the list to proceed.</source>
            <translation>请从列表中选择 RAID 以继续。</translation>
        </message>
        <message>
            <source>Raid-Vol %1</source>
            <translation>RAID 卷 %1</translation>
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
            <translation>选择重建的 RAID</translation>
        </message>
        <message>
            <source>Scanning RAID Drives</source>
            <translation>正在扫描 RAID 驱动器</translation>
        </message>
        <message>
            <source>Show Volume List</source>
            <translation>显示卷列表</translation>
        </message>
        <message>
            <source>Create Virtual RAID Drive</source>
            <translation>创建虚拟 RAID 驱动器</translation>
        </message>
        <message>
            <source>Stop</source>
            <translation>停止</translation>
        </message>
        <message>
            <source>Searching</source>
            <translation>正在搜索</translation>
        </message>
        <message>
            <source>Select probable RAID reconstruction from above list and click 'Show Volume List' button.You can select only one list at a time.</source>
            <translation>请从上方列表中选择可能的 RAID 重建方案，然后单击“显示卷列表”按钮。每次只能选择一个列表。</translation>
        </message>
    </context>
    <context>
        <name>CreateImage</name>
        <message>
            <source>Create Image</source>
            <translation>创建映像</translation>
        </message>
        <message>
            <source>Create exact replica of the drive or partition you wish to recover data from to speed up the recovery process. </source>
            <translation>为要恢复数据的驱动器或分区创建精确副本，以加快恢复过程。 </translation>
        </message>
        <message>
            <source>Select the drive or partition and click on 'Start Imaging' to begin the process. </source>
            <translation>选择驱动器或分区，然后单击“开始创建映像”以开始该过程。 </translation>
        </message>
        <message>
            <source>To create an image of a particular region select the region through 'Advanced Settings' below. </source>
            <translation>若要为特定区域创建映像，请通过下方的“高级设置”选择该区域。 </translation>
        </message>
        <message>
            <source>Size</source>
            <translation>大小</translation>
        </message>
        <message>
            <source>Local Disk</source>
            <translation>本地磁盘</translation>
        </message>
        <message>
            <source>Physical Disk</source>
            <translation>物理磁盘</translation>
        </message>
        <message>
            <source>Removable Disk</source>
            <translation>可移动磁盘</translation>
        </message>
        <message>
            <source>Advanced Settings</source>
            <translation>高级设置</translation>
        </message>
        <message>
            <source>Start Imaging</source>
            <translation>开始创建映像</translation>
        </message>
        <message>
            <source>Select Drive or Partition to Start Imaging</source>
            <translation>选择要创建映像的驱动器或分区</translation>
        </message>
        <message>
            <source>Media Name</source>
            <translation>介质名称</translation>
        </message>
        <message>
            <source>Type</source>
            <translation>类型</translation>
        </message>
        <message>
            <source>File System</source>
            <translation>文件系统</translation>
        </message>
        <message>
            <source>Untitled Disk</source>
            <translation>未命名磁盘</translation>
        </message>
        <message>
            <source>Source and destination volume are same. Please select another location as destination.</source>
            <translation>源卷和目标卷相同。请选择其他位置作为目标位置。</translation>
        </message>
        <message>
            <source>Not Enough Space Available</source>
            <translation>可用空间不足</translation>
        </message>
        <message>
            <source>The drive chosen for imaging is no longer attached. No image was made.</source>
            <translation>为创建映像选择的驱动器已不再连接。未创建映像。</translation>
        </message>
        <message>
            <source>Creating Media Image to Save</source>
            <translation>正在创建要保存的介质映像</translation>
        </message>
        <message>
            <source>Exceeded limit of file name or file location.</source>
            <translation>文件名或文件位置超出长度限制。</translation>
        </message>
        <message>
            <source>Please use short file name or file location to create image.</source>
            <translation>请使用较短的文件名或文件位置来创建映像。</translation>
        </message>
        <message>
            <source>The chosen name is a folder. Please choose another name for the image.</source>
            <translation>所选名称是一个文件夹。请为映像选择其他名称。</translation>
        </message>
        <message>
            <source>The image file already exists.</source>
            <translation>映像文件已存在。</translation>
        </message>
        <message>
            <source>Do you wish to replace it?</source>
            <translation>是否要替换它？</translation>
        </message>
        <message>
            <source>CD/DVD</source>
            <translation>CD/DVD</translation>
        </message>
        <message>
            <source>Drive</source>
            <translation>驱动器</translation>
        </message>
    </context>
    <context>
        <name>CreatingImageWindow</name>
        <message>
            <source>Create Image</source>
            <translation>创建映像</translation>
        </message>
        <message>
            <source>Create exact replica of the drive or partition you wish to recover data from to speed up the recovery process. </source>
            <translation>为要恢复数据的驱动器或分区创建精确副本，以加快恢复过程。 </translation>
        </message>
        <message>
            <source>Select the drive or partition and click on 'Start Imaging' to begin the process. </source>
            <translation>选择驱动器或分区，然后单击“开始创建映像”以开始该过程。 </translation>
        </message>
        <message>
            <source>To create an image of a particular region select the region through 'Advanced Settings' below. </source>
            <translation>若要为特定区域创建映像，请通过下方的“高级设置”选择该区域。 </translation>
        </message>
        <message>
            <source>Size</source>
            <translation>大小</translation>
        </message>
        <message>
            <source>Local Disk</source>
            <translation>本地磁盘</translation>
        </message>
        <message>
            <source>Physical Disk</source>
            <translation>物理磁盘</translation>
        </message>
        <message>
            <source>Removable Disk</source>
            <translation>可移动磁盘</translation>
        </message>
        <message>
            <source>Scanning process cannot be resumed from the current stage.</source>
            <translation>无法从当前阶段继续扫描过程。</translation>
        </message>
        <message>
            <source>Do you wish to abort the scanning process?</source>
            <translation>是否要中止扫描过程？</translation>
        </message>
        <message>
            <source>Stop</source>
            <translation>停止</translation>
        </message>
        <message>
            <source>Scan</source>
            <translation>扫描</translation>
        </message>
        <message>
            <source>Creating Image</source>
            <translation>正在创建映像</translation>
        </message>
        <message>
            <source>Image Name</source>
            <translation>映像名称</translation>
        </message>
        <message>
            <source>Creating and saving image at: </source>
            <translation>正在创建映像并保存到： </translation>
        </message>
        <message>
            <source>Image Created Successfully</source>
            <translation>映像创建成功</translation>
        </message>
        <message>
            <source>Image Aborted</source>
            <translation>映像已中止</translation>
        </message>
        <message>
            <source>Image could not be created: %1</source>
            <translation>无法创建映像：%1</translation>
        </message>
        <message>
            <source>Image Location:</source>
            <translation>映像位置：</translation>
        </message>
        <message>
            <source>Image Created On:</source>
            <translation>映像创建时间：</translation>
        </message>
        <message>
            <source>Image Type:</source>
            <translation>映像类型：</translation>
        </message>
        <message>
            <source>Local Disk Size:</source>
            <translation>本地磁盘大小：</translation>
        </message>
        <message>
            <source>File System:</source>
            <translation>文件系统：</translation>
        </message>
        <message>
            <source>Local Disk Type:</source>
            <translation>本地磁盘类型：</translation>
        </message>
        <message>
            <source>CD</source>
            <translation>CD</translation>
        </message>
        <message>
            <source>Start Sector</source>
            <translation>起始扇区</translation>
        </message>
        <message>
            <source>End Sector</source>
            <translation>结束扇区</translation>
        </message>
        <message>
            <source>Another image is being written.</source>
            <translation>另一个映像正在写入。</translation>
        </message>
        <message>
            <source>Disk Image</source>
            <translation>磁盘映像</translation>
        </message>
        <message>
            <source>Volume Image</source>
            <translation>卷映像</translation>
        </message>
        <message>
            <source>Local Disk in Disk Image</source>
            <translation>磁盘映像中的本地磁盘</translation>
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
            <translation>不知道驱动器的起始扇区。显示可能的起始扇区列表</translation>
        </message>
        <message>
            <source>RAID Parity Order Map</source>
            <translation>RAID 奇偶校验顺序图</translation>
        </message>
        <message>
            <source>Select RAID Parameters</source>
            <translation>选择 RAID 参数</translation>
        </message>
        <message>
            <source>Select Parity Repetition/Delay</source>
            <translation>选择奇偶校验重复/延迟</translation>
        </message>
        <message>
            <source>Select Stripe/Block Size</source>
            <translation>选择条带/块大小</translation>
        </message>
        <message>
            <source>Select one or more block size:</source>
            <translation>选择一个或多个块大小：</translation>
        </message>
        <message>
            <source>Select Parity Order/Rotation</source>
            <translation>选择奇偶校验顺序/轮换</translation>
        </message>
        <message>
            <source>Select one or more parity order:</source>
            <translation>选择一种或多种奇偶校验顺序：</translation>
        </message>
        <message>
            <source>Select one or more probable start sectors</source>
            <translation>选择一个或多个可能的起始扇区</translation>
        </message>
        <message>
            <source>If desired start sector is not listed, you can add here. (Max 32 entries allowed).</source>
            <translation>如果所需的起始扇区未列出，您可以在此处添加。（最多允许 32 个条目）。</translation>
        </message>
        <message>
            <source>Add Sector</source>
            <translation>添加扇区</translation>
        </message>
        <message>
            <source>RAID 6 Type</source>
            <translation>RAID 6 类型</translation>
        </message>
        <message>
            <source>Select Hard Drives to Reconstruct RAID</source>
            <translation>选择用于重建 RAID 的硬盘</translation>
        </message>
        <message>
            <source>Move hard drives up/down for disk order</source>
            <translation>上下移动硬盘以调整磁盘顺序</translation>
        </message>
    </context>
    <context>
        <name>RecoveryFromImage</name>
        <message>
            <source>Scan</source>
            <translation>扫描</translation>
        </message>
        <message>
            <source>Recovery from Image</source>
            <translation>从映像恢复</translation>
        </message>
        <message>
            <source>Add</source>
            <translation>添加</translation>
        </message>
        <message>
            <source>Remove</source>
            <translation>移除</translation>
        </message>
        <message>
            <source>Reset</source>
            <translation>重置</translation>
        </message>
        <message>
            <source>All existing drive images that have been found are listed here. </source>
            <translation>此处列出了找到的所有现有驱动器映像。 </translation>
        </message>
        <message>
            <source>To begin recovering your data from any of the images, please select the desired image file from the 'Image Name' section and click on 'Scan' to begin the data recovery process.</source>
            <translation>若要从任一映像开始恢复数据，请在“映像名称”部分中选择所需的映像文件，然后单击“扫描”开始数据恢复过程。</translation>
        </message>
        <message>
            <source>Image Name</source>
            <translation>映像名称</translation>
        </message>
        <message>
            <source>Size</source>
            <translation>大小</translation>
        </message>
        <message>
            <source>Image Location:</source>
            <translation>映像位置：</translation>
        </message>
        <message>
            <source>Image Created On:</source>
            <translation>映像创建时间：</translation>
        </message>
        <message>
            <source>Image Type:</source>
            <translation>映像类型：</translation>
        </message>
        <message>
            <source>Local Disk Size:</source>
            <translation>本地磁盘大小：</translation>
        </message>
        <message>
            <source>File System:</source>
            <translation>文件系统：</translation>
        </message>
        <message>
            <source>Local Disk Type:</source>
            <translation>本地磁盘类型：</translation>
        </message>
        <message>
            <source>Local Disk in Disk Image</source>
            <translation>磁盘映像中的本地磁盘</translation>
        </message>
        <message>
            <source>Open File</source>
            <translation>打开文件</translation>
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
            <translation>介质名称</translation>
        </message>
        <message>
            <source>ID</source>
            <translation>ID</translation>
        </message>
        <message>
            <source>Label</source>
            <translation>卷标</translation>
        </message>
        <message>
            <source>Type</source>
            <translation>类型</translation>
        </message>
        <message>
            <source>Size</source>
            <translation>大小</translation>
        </message>
        <message>
            <source>File System</source>
            <translation>文件系统</translation>
        </message>
        <message>
            <source>Disk No</source>
            <translation>磁盘编号</translation>
        </message>
        <message>
            <source>Select Volume to Recover Data</source>
            <translation>选择要恢复数据的卷</translation>
        </message>
        <message>
            <source>Reconstruct RAID</source>
            <translation>重建 RAID</translation>
        </message>
        <message>
            <source>Load Reconstructed RAID</source>
            <translation>加载重建的 RAID</translation>
        </message>
        <message>
            <source>Scan</source>
            <translation>扫描</translation>
        </message>
        <message>
            <source>RAID Recovery</source>
            <translation>RAID 恢复</translation>
        </message>
        <message>
            <source>Select the RAID Volume and click 'Scan' to begin the recovery process. </source>
            <translation>请选择 RAID 卷并单击“扫描”以开始恢复过程。 </translation>
        </message>
        <message>
            <source>If your volume is not displayed in the list, select Physical Disk and click 'Scan' to search for lost volumes. </source>
            <translation>如果您的卷未显示在列表中，请选择物理磁盘并单击“扫描”以搜索丢失的卷。 </translation>
        </message>
        <message>
            <source>Physical Disk</source>
            <translation>物理磁盘</translation>
        </message>
        <message>
            <source>Volume(s)</source>
            <translation>卷</translation>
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
            <translation>虚拟驱动器</translation>
        </message>
        <message>
            <source>Refreshing drive list, Please wait...</source>
            <translation>正在刷新驱动器列表，请稍候...</translation>
        </message>
        <message>
            <source>Refreshing</source>
            <translation>正在刷新</translation>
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
            <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;如果之前未完成的扫描的信息已保存，Quorvex Data Recovery 可以从该扫描继续。单击下方的“继续恢复”以继续数据恢复。 &lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
        </message>
        <message>
            <source>Resume Recovery</source>
            <translation>继续恢复</translation>
        </message>
        <message>
            <source>Add</source>
            <translation>添加</translation>
        </message>
        <message>
            <source>Remove</source>
            <translation>移除</translation>
        </message>
        <message>
            <source>Reset</source>
            <translation>重置</translation>
        </message>
        <message>
            <source>Resume Recovery:</source>
            <translation>继续恢复：</translation>
        </message>
    </context>
    <context>
        <name>ResumeRecovery</name>
        <message>
            <source>%1, image file %2 (attach it again as a loop device)</source>
            <translation>%1，映像文件 %2（请重新作为 loop 设备挂接）</translation>
        </message>
        <message>
            <source>it cannot be read (%1).</source>
            <translation>无法读取（%1）。</translation>
        </message>
        <message>
            <source>it is not a scan information file of Quorvex Data Recovery.</source>
            <translation>它不是 Quorvex Data Recovery 的扫描信息文件。</translation>
        </message>
        <message>
            <source>it is cut short: the file ends inside its header.</source>
            <translation>文件不完整：文件在其头部内结束。</translation>
        </message>
        <message>
            <source>it was written by another version of Quorvex Data Recovery.</source>
            <translation>它由其他版本的 Quorvex Data Recovery 写入。</translation>
        </message>
        <message>
            <source>its contents are damaged or cut short.</source>
            <translation>其内容已损坏或不完整。</translation>
        </message>
        <message>
            <source>The scan information file %1 cannot be resumed: %2</source>
            <translation>无法恢复扫描信息文件 %1：%2</translation>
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
            <translation>文件名： </translation>
        </message>
        <message>
            <source>File Size: </source>
            <translation>文件大小： </translation>
        </message>
        <message>
            <source>File Location: </source>
            <translation>文件位置： </translation>
        </message>
        <message>
            <source>Saved Scan Type: </source>
            <translation>已保存的扫描类型： </translation>
        </message>
        <message>
            <source>Lost Volumes Saved Scan</source>
            <translation>丢失卷的已保存扫描</translation>
        </message>
        <message>
            <source>Scan Information of: </source>
            <translation>扫描信息来源： </translation>
        </message>
        <message>
            <source>Scan Date: </source>
            <translation>扫描日期： </translation>
        </message>
        <message>
            <source>It is not a valid scan file.</source>
            <translation>这不是有效的扫描文件。</translation>
        </message>
        <message>
            <source>Please select a valid scan file or Image that is created by Quorvex Data Recovery.</source>
            <translation>请选择由 Quorvex Data Recovery 创建的有效扫描文件或映像。</translation>
        </message>
        <message>
            <source>Open File</source>
            <translation>打开文件</translation>
        </message>
        <message>
            <source>Untitled Disk</source>
            <translation>未命名磁盘</translation>
        </message>
        <message>
            <source>Checking connected drives...</source>
            <translation>正在检查已连接的驱动器...</translation>
        </message>
        <message>
            <source>Refreshing list...</source>
            <translation>正在刷新列表...</translation>
        </message>
        <message>
            <source>Please make sure to connect the media whose scan information is being used for recovery.</source>
            <translation>请确保已连接其扫描信息正用于恢复的介质。</translation>
        </message>
        <message>
            <source>If scan information is of an image file please verify that it is present at the same location.</source>
            <translation>如果扫描信息属于映像文件，请确认该文件仍位于原来的位置。</translation>
        </message>
        <message>
            <source>Drive/Media or Image Name : </source>
            <translation>驱动器/介质或映像名称： </translation>
        </message>
        <message>
            <source>The scanned medium was not found.</source>
            <translation>未找到已扫描的介质。</translation>
        </message>
    </context>
    <context>
        <name>MacFileSys</name>
        <message>
            <source>FAT Folders</source>
            <translation>FAT 文件夹</translation>
        </message>
        <message>
            <source>NTFS Folders</source>
            <translation>NTFS 文件夹</translation>
        </message>
        <message>
            <source>Folder</source>
            <translation>文件夹</translation>
        </message>
    </context>
    <context>
        <name>ScanInfo</name>
        <message>
            <source>This scan cannot be saved.</source>
            <translation>无法保存此扫描。</translation>
        </message>
        <message>
            <source>This scan cannot be loaded.</source>
            <translation>无法加载此扫描。</translation>
        </message>
        <message>
            <source>The path of the scanned image is too long to be saved: %1</source>
            <translation>已扫描映像的路径过长，无法保存：%1</translation>
        </message>
        <message>
            <source>A scan of a volume with clusters of 32 MB cannot be saved.</source>
            <translation>无法保存簇大小为 32 MB 的卷的扫描。</translation>
        </message>
        <message>
            <source>The exFAT work files of this scan cannot be read.</source>
            <translation>无法读取此扫描的 exFAT 工作文件。</translation>
        </message>
        <message>
            <source>The work files of the scan cannot be made in the program's private folder.</source>
            <translation>无法在程序的私有文件夹中创建扫描的工作文件。</translation>
        </message>
        <message>
            <source>The source path is too long to be saved: %1</source>
            <translation>源路径过长，无法保存：%1</translation>
        </message>
        <message>
            <source>The source name is too long to be saved: %1</source>
            <translation>源名称过长，无法保存：%1</translation>
        </message>
        <message>
            <source>the engine tables do not match the header</source>
            <translation>引擎表与文件头不匹配</translation>
        </message>
        <message>
            <source>unknown scan file kind</source>
            <translation>未知的扫描文件类型</translation>
        </message>
        <message>
            <source>too many drive-list records</source>
            <translation>驱动器列表记录过多</translation>
        </message>
        <message>
            <source>a found entry's name does not fit its record</source>
            <translation>找到的条目名称超出其记录长度</translation>
        </message>
        <message>
            <source>a lost-volume file holds volumes only</source>
            <translation>丢失卷文件只能包含卷</translation>
        </message>
        <message>
            <source>damaged scan file</source>
            <translation>扫描文件已损坏</translation>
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
            <translation>在扫描期间关闭预览可显著缩短扫描时间。</translation>
        </message>
        <message>
            <source>Preview corrupt photos in safe mode</source>
            <translation>以安全模式预览损坏的照片</translation>
        </message>
        <message>
            <source>This option shows preview of corrupt photos in safe mode. It takes some additional time in processing.</source>
            <translation>此选项以安全模式显示损坏照片的预览，处理时需要一些额外时间。</translation>
        </message>
        <message>
            <source>Preview:</source>
            <translation>预览：</translation>
        </message>
    </context>
    <context>
        <name>GeneralPreference</name>
        <message>
            <source>Turn On Preview</source>
            <translation>开启预览</translation>
        </message>
        <message>
            <source>Turn Off Preview</source>
            <translation>关闭预览</translation>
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
            <translation>高级设置</translation>
        </message>
        <message>
            <source>Resume Recovery</source>
            <translation>继续恢复</translation>
        </message>
        <message>
            <source>Preview</source>
            <translation>预览</translation>
        </message>
        <message>
            <source>File List</source>
            <translation>文件列表</translation>
        </message>
        <message>
            <source>Add File Type</source>
            <translation>添加文件类型</translation>
        </message>
        <message>
            <source>Update</source>
            <translation>更新</translation>
        </message>
        <message>
            <source>Help</source>
            <translation>帮助</translation>
        </message>
        <message>
            <source>Languages</source>
            <translation>语言</translation>
        </message>
        <message>
            <source>Close</source>
            <translation>关闭</translation>
        </message>
        <message>
            <source>New Header Added Successfully.</source>
            <translation>已成功添加新文件头。</translation>
        </message>
        <message>
            <source>New header will be listed in the file format group under Advanced Settings.</source>
            <translation>新文件头将列在“高级设置”下的文件格式组中。</translation>
        </message>
        <message>
            <source>Failed to add new header.</source>
            <translation>添加新文件头失败。</translation>
        </message>
        <message>
            <source>New header can't be processed due to zero average size of file.</source>
            <translation>由于文件的平均大小为零，无法处理新文件头。</translation>
        </message>
        <message>
            <source>For adding a new header, put average file size between 1 KB and 2048 MB.</source>
            <translation>若要添加新文件头，请输入 1 KB 到 2048 MB 之间的平均文件大小。</translation>
        </message>
    </context>
    <context>
        <name>ThreadForSavingScanInfo</name>
        <message>
            <source>Invalid Handle</source>
            <translation>无效句柄</translation>
        </message>
        <message>
            <source>The chosen name is not a regular file.</source>
            <translation>所选名称不是常规文件。</translation>
        </message>
        <message>
            <source>The file could not be written</source>
            <translation>无法写入文件</translation>
        </message>
        <message>
            <source>The file could not be closed</source>
            <translation>无法关闭文件</translation>
        </message>
        <message>
            <source>Scan information is being saved or loaded. Please wait.</source>
            <translation>正在保存或加载扫描信息，请稍候。</translation>
        </message>
        <message>
            <source>The path is too long for a scan information file: %1</source>
            <translation>路径过长，无法用于扫描信息文件：%1</translation>
        </message>
        <message>
            <source>This scan cannot be saved.</source>
            <translation>无法保存此扫描。</translation>
        </message>
        <message>
            <source>A found entry's name does not fit the file: %1</source>
            <translation>某个找到的条目的名称无法写入文件：%1</translation>
        </message>
        <message>
            <source>Error in Scan File</source>
            <translation>扫描文件错误</translation>
        </message>
        <message>
            <source>The scanned source was not found.</source>
            <translation>未找到已扫描的源。</translation>
        </message>
        <message>
            <source>Untitled Disk</source>
            <translation>未命名磁盘</translation>
        </message>
        <message>
            <source>Entries Found</source>
            <translation>找到的条目</translation>
        </message>
    </context>
    <context>
        <name>ScanInfoWindowLink</name>
        <message>
            <source>SaveScanInformation</source>
            <translation>保存扫描信息</translation>
        </message>
        <message>
            <source>The file already exists.</source>
            <translation>文件已存在。</translation>
        </message>
        <message>
            <source>Do you want to replace %1?</source>
            <translation>是否要替换 %1？</translation>
        </message>
        <message>
            <source>Saved Scan</source>
            <translation>已保存的扫描</translation>
        </message>
        <message>
            <source>Scan information is being saved or loaded. Please wait.</source>
            <translation>正在保存或加载扫描信息，请稍候。</translation>
        </message>
        <message>
            <source>The path is too long for a scan information file: %1</source>
            <translation>路径过长，无法用于扫描信息文件：%1</translation>
        </message>
        <message>
            <source>Scan information is saved successfully.</source>
            <translation>已成功保存扫描信息。</translation>
        </message>
        <message>
            <source>Scan information saving aborted.</source>
            <translation>已中止保存扫描信息。</translation>
        </message>
        <message>
            <source>Scan information could not be saved.</source>
            <translation>无法保存扫描信息。</translation>
        </message>
    </context>
    <context>
        <name>QPreferencesMainWindow</name>
        <message>
            <source>English</source>
            <translation>英语</translation>
        </message>
        <message>
            <source>German</source>
            <translation>德语</translation>
        </message>
        <message>
            <source>French</source>
            <translation>法语</translation>
        </message>
        <message>
            <source>Italian</source>
            <translation>意大利语</translation>
        </message>
        <message>
            <source>Spanish</source>
            <translation>西班牙语</translation>
        </message>
        <message>
            <source>Japanese</source>
            <translation>日语</translation>
        </message>
        <message>
            <source>Chinese</source>
            <translation>中文</translation>
        </message>
    </context>
    <context>
        <name>GetVol</name>
        <message>
            <source>FreeSpace</source>
            <translation>可用空间</translation>
        </message>
        <message>
            <source>Untitled</source>
            <translation>未命名</translation>
        </message>
    </context>
    <context>
        <name>GlobalApp</name>
        <message>
            <source>The signature file "%1" is missing. Deep scans cannot recognise files by their contents until it is restored.</source>
            <translation>签名文件“%1”缺失。在恢复该文件之前，深度扫描无法按内容识别文件。</translation>
        </message>
        <message>
            <source>The signature file "%1" could not be read. Deep scans cannot recognise files by their contents until it is restored.</source>
            <translation>无法读取签名文件“%1”。在恢复该文件之前，深度扫描无法按内容识别文件。</translation>
        </message>
        <message>
            <source>The signature file "%1" is empty. Deep scans cannot recognise files by their contents until it is restored.</source>
            <translation>签名文件“%1”为空。在恢复该文件之前，深度扫描无法按内容识别文件。</translation>
        </message>
        <message>
            <source>The signature file "%1" is damaged. Only its first %2 signatures are used.</source>
            <translation>签名文件“%1”已损坏。仅使用其前 %2 个签名。</translation>
        </message>
    </context>
    <context>
        <name>QCreateImageThread</name>
        <message>
            <source>The image file could not be written to the end: %1. Check that the destination has enough free space.</source>
            <translation>无法将映像文件完整写入：%1。请检查目标位置是否有足够的可用空间。</translation>
        </message>
        <message>
            <source>The image file could not be created: %1</source>
            <translation>无法创建映像文件：%1</translation>
        </message>
        <message>
            <source>Reading Sector  </source>
            <translation>正在读取扇区  </translation>
        </message>
        <message>
            <source> of  </source>
            <translation> /  </translation>
        </message>
        <message>
            <source>Processed </source>
            <translation>已处理 </translation>
        </message>
        <message>
            <source> MB of </source>
            <translation> MB / </translation>
        </message>
        <message>
            <source>MB</source>
            <translation>MB</translation>
        </message>
        <message>
            <source>This source cannot be imaged.</source>
            <translation>无法为此源创建映像。</translation>
        </message>
        <message>
            <source>The source could not be opened: %1</source>
            <translation>无法打开源：%1</translation>
        </message>
    </context>
    <context>
        <name>QSavingFilesThread</name>
        <message>
            <source>File</source>
            <translation>文件</translation>
        </message>
        <message>
            <source>cannot be created: %1</source>
            <translation>无法创建：%1</translation>
        </message>
        <message>
            <source>not saved: its data could not be read</source>
            <translation>未保存：无法读取其数据</translation>
        </message>
        <message>
            <source>write failed: %1</source>
            <translation>写入失败：%1</translation>
        </message>
        <message>
            <source>incomplete: saving was stopped</source>
            <translation>不完整：保存已停止</translation>
        </message>
        <message>
            <source>incomplete: unreadable sectors were written as zeros</source>
            <translation>不完整：无法读取的扇区已写为零</translation>
        </message>
        <message>
            <source>incomplete: the data ends before the file's size</source>
            <translation>不完整：数据在达到文件大小之前就已结束</translation>
        </message>
        <message>
            <source>the volume is not open</source>
            <translation>卷未打开</translation>
        </message>
        <message>
            <source>the %1 volume is not open</source>
            <translation>%1 卷未打开</translation>
        </message>
        <message>
            <source>the CD/DVD drive is not open</source>
            <translation>CD/DVD 驱动器未打开</translation>
        </message>
        <message>
            <source>the HFS volume is not open</source>
            <translation>HFS 卷未打开</translation>
        </message>
        <message>
            <source>NTFS records of this volume cannot be read</source>
            <translation>无法读取此卷的 NTFS 记录</translation>
        </message>
        <message>
            <source>not saved: its first sector cannot be placed</source>
            <translation>未保存：无法定位其第一个扇区</translation>
        </message>
        <message>
            <source>not saved: its header could not be read</source>
            <translation>未保存：无法读取其文件头</translation>
        </message>
        <message>
            <source>incomplete: the clip's media could not be searched for</source>
            <translation>不完整：无法搜索该剪辑的媒体数据</translation>
        </message>
        <message>
            <source>incomplete: the clip's media was not found again</source>
            <translation>不完整：未能再次找到该剪辑的媒体数据</translation>
        </message>
        <message>
            <source>incomplete: a read of the clip failed</source>
            <translation>不完整：读取剪辑失败</translation>
        </message>
        <message>
            <source>not saved: the file's first sector cannot be placed</source>
            <translation>未保存：无法定位文件的第一个扇区</translation>
        </message>
        <message>
            <source>not saved: the embedded picture claims %1 bytes</source>
            <translation>未保存：嵌入的图片声称大小为 %1 字节</translation>
        </message>
        <message>
            <source>Saving Files...</source>
            <translation>正在保存文件...</translation>
        </message>
        <message>
            <source>the destination cannot be opened: %1</source>
            <translation>无法打开目标位置：%1</translation>
        </message>
        <message>
            <source>#Root</source>
            <translation>#Root</translation>
        </message>
        <message>
            <source>the archive cannot be created: %1</source>
            <translation>无法创建压缩包：%1</translation>
        </message>
        <message>
            <source>the archive could not be finished and was removed: %1</source>
            <translation>压缩包无法完成，已被删除：%1</translation>
        </message>
        <message>
            <source>not saved: the archive %1 could not be finished</source>
            <translation>未保存：无法完成压缩包 %1</translation>
        </message>
        <message>
            <source>the folder cannot be created: %1</source>
            <translation>无法创建文件夹：%1</translation>
        </message>
        <message>
            <source>Folder</source>
            <translation>文件夹</translation>
        </message>
        <message>
            <source>not saved: the folders nest too deep</source>
            <translation>未保存：文件夹嵌套过深</translation>
        </message>
        <message>
            <source>no saver for this file system</source>
            <translation>没有适用于此文件系统的保存程序</translation>
        </message>
    </context>
    <context>
        <name>ThreadForSearchVolume</name>
        <message>
            <source>Reading Sector</source>
            <translation>正在读取扇区</translation>
        </message>
        <message>
            <source> of </source>
            <translation> / </translation>
        </message>
        <message>
            <source>Std Vol </source>
            <translation>标准卷 </translation>
        </message>
        <message>
            <source>Verifying volumes</source>
            <translation>正在验证卷</translation>
        </message>
        <message>
            <source>Adv Vol </source>
            <translation>高级卷 </translation>
        </message>
    </context>
    <context>
        <name>SelectRegionWidget</name>
        <message>
            <source>The ending sector is the last sector copied into the image; it is included.</source>
            <translation>结束扇区是复制到映像中的最后一个扇区，包含在范围内。</translation>
        </message>
    </context>
    <context>
        <name>CreatingImageWindow</name>
        <message>
            <source>the image holds %1 sectors where %2 were to be copied.</source>
            <translation>映像包含 %1 个扇区，而应复制 %2 个扇区。</translation>
        </message>
    </context>
    <context>
        <name>RecoveryFromImage</name>
        <message>
            <source>"%1" is not a disk image made by this program: its name does not end in ".img". Raw copies and CD/DVD images (.iso) cannot be added here.</source>
            <translation>“%1”不是本程序创建的磁盘映像：其名称不以“.img”结尾。原始副本和 CD/DVD 映像 (.iso) 无法在此添加。</translation>
        </message>
        <message>
            <source>"%1" is not a regular file.</source>
            <translation>“%1”不是普通文件。</translation>
        </message>
        <message>
            <source>"%1" is too short to be a disk image made by this program.</source>
            <translation>“%1”太短，不可能是本程序创建的磁盘映像。</translation>
        </message>
        <message>
            <source>"%1" cannot be read: %2</source>
            <translation>无法读取“%1”：%2</translation>
        </message>
        <message>
            <source>"%1" does not end with the trailer of this program's disk images: it is a raw copy or an image made by another program.</source>
            <translation>“%1”的末尾没有本程序磁盘映像的尾部块：它是原始副本或其他程序创建的映像。</translation>
        </message>
        <message>
            <source>"%1" is an image of a CD or DVD; this page scans images of disks and volumes.</source>
            <translation>“%1”是 CD 或 DVD 的映像；此页面扫描磁盘和卷的映像。</translation>
        </message>
        <message>
            <source>"%1" records a kind of source that this page cannot scan.</source>
            <translation>“%1”记录的源类型无法在此页面扫描。</translation>
        </message>
        <message>
            <source>The file cannot be added.</source>
            <translation>无法添加该文件。</translation>
        </message>
        <message>
            <source>"%1" is not a disk image made by this program: its name does not end in ".img". Raw copies of disks cannot be added here.</source>
            <translation>“%1”不是本程序创建的磁盘映像：其名称不以“.img”结尾。此处无法添加磁盘的原始副本。</translation>
        </message>
        <message>
            <source>The disc cannot be read.</source>
            <translation>无法读取光盘。</translation>
        </message>
        <message>
            <source>"%1" cannot be read as a CD or DVD.</source>
            <translation>无法将“%1”作为 CD 或 DVD 读取。</translation>
        </message>
    </context>
    <context>
        <name>ImageTrailer</name>
        <message>
            <source>Physical Disk Image </source>
            <translation>物理磁盘映像 </translation>
        </message>
        <message>
            <source>Local Disk Image </source>
            <translation>本地磁盘映像 </translation>
        </message>
        <message>
            <source>CD Image </source>
            <translation>CD 映像 </translation>
        </message>
        <message>
            <source>Removable Disk Image </source>
            <translation>可移动磁盘映像 </translation>
        </message>
        <message>
            <source>Undefined Image Format</source>
            <translation>未定义的映像格式</translation>
        </message>
        <message>
            <source>Image is not created by Quorvex Data Recovery</source>
            <translation>该映像不是由 Quorvex Data Recovery 创建的</translation>
        </message>
    </context>
    <context>
        <name>RAIDBuildDialog</name>
        <message>
            <source>Select at least 2 Hard Drives to Build RAID 0.</source>
            <translation>请至少选择 2 个硬盘来构建 RAID 0。</translation>
        </message>
        <message>
            <source>Select at least 4 Hard Drives to Build RAID 6.

Replace failed drive with 'Missing or Corrupt/Bad RAID Disk' entry to complete order.</source>
            <translation>请至少选择 4 个硬盘来构建 RAID 6。

请用“缺失或已损坏/故障的 RAID 磁盘”条目替换故障驱动器，以补全顺序。</translation>
        </message>
    </context>
    <context>
        <name>Help</name>
        <message>
            <source>No program on this system opens it. The file is here:
%1</source>
            <translation>此系统上没有程序可以打开它。文件位于：
%1</translation>
        </message>
        <message>
            <source>No program on this system opens it. The page is at:
%1</source>
            <translation>此系统上没有程序可以打开它。页面地址：
%1</translation>
        </message>
        <message>
            <source>The document could not be opened.</source>
            <translation>无法打开该文档。</translation>
        </message>
    </context>
    <context>
        <name>UnreadableAreasLink</name>
        <message>
            <source>Show the areas of the source that could not be read</source>
            <translation>显示源中无法读取的区域</translation>
        </message>
    </context>
    <context>
        <name>UnreadableRanges</name>
        <message>
            <source>The source could not be opened</source>
            <translation>无法打开源</translation>
        </message>
        <message>
            <source>Beyond the end of the device</source>
            <translation>超出设备末尾</translation>
        </message>
        <message>
            <source>Beyond the end of the image file</source>
            <translation>超出映像文件末尾</translation>
        </message>
        <message>
            <source>Read error</source>
            <translation>读取错误</translation>
        </message>
    </context>
    <context>
        <name>UnreadableRangesDialog</name>
        <message>
            <source>Unreadable Areas</source>
            <translation>无法读取的区域</translation>
        </message>
        <message>
            <source>First Sector</source>
            <translation>起始扇区</translation>
        </message>
        <message>
            <source>Sectors</source>
            <translation>扇区数</translation>
        </message>
        <message>
            <source>Size</source>
            <translation>大小</translation>
        </message>
        <message>
            <source>Reason</source>
            <translation>原因</translation>
        </message>
        <message>
            <source>The first %1 are listed.</source>
            <translation>列出了前 %1 项。</translation>
        </message>
        <message>
            <source>Files and folders stored there are marked as partly unreadable.</source>
            <translation>存储在这些区域的文件和文件夹被标记为部分无法读取。</translation>
        </message>
    </context>
    <context>
        <name>LostVolumeFile</name>
        <message>
            <source>not a lost-volume file</source>
            <translation>不是丢失卷文件</translation>
        </message>
        <message>
            <source>a stored node is not a found volume</source>
            <translation>保存的条目不是找到的卷</translation>
        </message>
        <message>
            <source>a stored FAT volume has an impossible geometry</source>
            <translation>保存的 FAT 卷结构参数不可能成立</translation>
        </message>
        <message>
            <source>the disk image %1 is not a regular file</source>
            <translation>磁盘映像 %1 不是普通文件</translation>
        </message>
        <message>
            <source>the file is larger than any lost-volume file</source>
            <translation>文件大于任何丢失卷文件</translation>
        </message>
    </context>
    <context>
        <name>RegularFile</name>
        <message>
            <source>no file</source>
            <translation>没有文件</translation>
        </message>
        <message>
            <source>not a regular file</source>
            <translation>不是普通文件</translation>
        </message>
        <message>
            <source>the file is too large</source>
            <translation>文件太大</translation>
        </message>
        <message>
            <source>the file is too short</source>
            <translation>文件太短</translation>
        </message>
        <message>
            <source>short read</source>
            <translation>读取提前结束</translation>
        </message>
        <message>
            <source>not enough memory to read the file</source>
            <translation>内存不足，无法读取文件</translation>
        </message>
    </context>
</TS>
