<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
    <context>
        <name>HelpPdfDialog</name>
        <message>
            <source>Quorvex Data Recovery</source>
            <translation>Quorvex Data Recovery</translation>
        </message>
        <message>
            <source>Close</source>
            <translation>閉じる</translation>
        </message>
        <message>
            <source>Help</source>
            <translation>ヘルプ</translation>
        </message>
        <message>
            <source>Help page not found.</source>
            <translation>ヘルプページが見つかりません。</translation>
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
            <translation>バージョン</translation>
        </message>
        <message>
            <source>O. S.</source>
            <translation>OS</translation>
        </message>
        <message>
            <source>Product Information</source>
            <translation>製品情報</translation>
        </message>
        <message>
            <source>System Information</source>
            <translation>システム情報</translation>
        </message>
        <message>
            <source>Copyright © Quorvex. All rights reserved.</source>
            <translation>Copyright © Quorvex. 無断複写・転載を禁じます。</translation>
        </message>
        <message>
            <source>View User License</source>
            <translation>使用許諾契約を表示</translation>
        </message>
        <message>
            <source>Close</source>
            <translation>閉じる</translation>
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
            <translation>バージョン情報</translation>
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
            <translation>場所の選択</translation>
        </message>
        <message>
            <source>Common Locations</source>
            <translation>よく使う場所</translation>
        </message>
        <message>
            <source>Connected Drives</source>
            <translation>接続されたドライブ</translation>
        </message>
        <message>
            <source>Restart as Administrator</source>
            <translation>管理者として再起動</translation>
        </message>
        <message>
            <source>No drive could be read. Reading disks needs administrator rights.</source>
            <translation>読み取れるドライブがありません。ディスクの読み取りには管理者権限が必要です。</translation>
        </message>
        <message>
            <source>Some drives could not be read. Reading disks needs administrator rights.</source>
            <translation>一部のドライブを読み取れませんでした。ディスクの読み取りには管理者権限が必要です。</translation>
        </message>
        <message>
            <source>No drive was found.</source>
            <translation>ドライブが見つかりませんでした。</translation>
        </message>
        <message>
            <source>Reading disks needs administrator rights, but pkexec is not installed. Start the program as root instead, for example with: sudo %1</source>
            <translation>ディスクの読み取りには管理者権限が必要ですが、pkexec がインストールされていません。代わりに root としてプログラムを起動してください。例: sudo %1</translation>
        </message>
        <message>
            <source>The program could not be started with administrator rights.</source>
            <translation>管理者権限でプログラムを起動できませんでした。</translation>
        </message>
        <message>
            <source>Other Locations</source>
            <translation>その他の場所</translation>
        </message>
        <message>
            <source>Scan</source>
            <translation>スキャン</translation>
        </message>
        <message>
            <source>Desktop</source>
            <translation>デスクトップ</translation>
        </message>
        <message>
            <source>Recover Data from Desktop</source>
            <translation>デスクトップからデータを復元</translation>
        </message>
        <message>
            <source>My Documents</source>
            <translation>マイ ドキュメント</translation>
        </message>
        <message>
            <source>Recover from My Documents</source>
            <translation>マイ ドキュメントから復元</translation>
        </message>
        <message>
            <source>Choose Location</source>
            <translation>場所を選択</translation>
        </message>
        <message>
            <source>Recover from Specific Location</source>
            <translation>特定の場所から復元</translation>
        </message>
        <message>
            <source>Can't Find Drive</source>
            <translation>ドライブが見つからない</translation>
        </message>
        <message>
            <source>Recover Lost Partition</source>
            <translation>失われたパーティションを復元</translation>
        </message>
        <message>
            <source>Recover from Disk Image</source>
            <translation>ディスクイメージから復元</translation>
        </message>
        <message>
            <source>Create or Use Disk Image for Recovery</source>
            <translation>ディスクイメージを作成または使用して復元</translation>
        </message>
        <message>
            <source>RAID Recovery</source>
            <translation>RAID 復元</translation>
        </message>
        <message>
            <source>Recover Data from RAID Drives</source>
            <translation>RAID ドライブからデータを復元</translation>
        </message>
        <message>
            <source>Deep Scan</source>
            <translation>ディープスキャン</translation>
        </message>
        <message>
            <source>Enable in case of a severe corruption for a thorough scan</source>
            <translation>重度の破損時に有効にすると、徹底的にスキャンします</translation>
        </message>
        <message>
            <source>Choose the location before clicking the 'Scan' button.</source>
            <translation>場所を選択してから [スキャン] ボタンをクリックしてください。</translation>
        </message>
        <message>
            <source> free of </source>
            <translation> 空き / </translation>
        </message>
        <message>
            <source>Free space : </source>
            <translation>空き容量: </translation>
        </message>
        <message>
            <source>Drive</source>
            <translation>ドライブ</translation>
        </message>
        <message>
            <source>Blank Media</source>
            <translation>空のメディア</translation>
        </message>
        <message>
            <source>The chosen location is not on a drive listed under Connected Drives.</source>
            <translation>選択した場所は、[接続されたドライブ] に表示されているドライブ上にありません。</translation>
        </message>
        <message>
            <source>The chosen location lies on a %1 file system, which cannot be scanned.</source>
            <translation>選択した場所は %1 ファイルシステム上にあり、スキャンできません。</translation>
        </message>
        <message>
            <source>The disc in the drive has changed. Choose the drive again.</source>
            <translation>ドライブ内のディスクが変更されました。ドライブをもう一度選択してください。</translation>
        </message>
        <message>
            <source>The CD/DVD drive cannot be opened for reading.</source>
            <translation>CD/DVD ドライブを読み取り用に開けません。</translation>
        </message>
        <message>
            <source>Not answering - %1</source>
            <translation>応答なし - %1</translation>
        </message>
        <message>
            <source>Looking for drives...</source>
            <translation>ドライブを検索しています...</translation>
        </message>
        <message>
            <source>The drive does not answer. It is read again; scan it once its size shows.</source>
            <translation>ドライブが応答しません。再度読み取っています。サイズが表示されたらスキャンしてください。</translation>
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
            <translation>情報</translation>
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
            <translation>情報</translation>
        </message>
    </context>
    <context>
        <name>ExtendedMsg</name>
        <message>
            <source>Yes</source>
            <translation>はい</translation>
        </message>
        <message>
            <source>No</source>
            <translation>いいえ</translation>
        </message>
        <message>
            <source>Cancel</source>
            <translation>キャンセル</translation>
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
            <translation>情報</translation>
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
            <translation>削除済みリスト</translation>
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
            <translation>情報</translation>
        </message>
        <message>
            <source>We also offer in-lab data recovery services where we can recover up to 100% of your data in our clean-room laboratory.</source>
            <translation>当社では、クリーンルームラボでデータを最大 100% 復元できるラボでのデータ復元サービスも提供しています。</translation>
        </message>
        <message>
            <source>For Free Consultation</source>
            <translation>無料相談はこちら</translation>
        </message>
        <message>
            <source>Call Us: </source>
            <translation>お電話: </translation>
        </message>
        <message>
            <source>Messenger: </source>
            <translation>メッセンジャー: </translation>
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
            <translation>情報</translation>
        </message>
        <message>
            <source>Not found what you are looking for?</source>
            <translation>お探しのものが見つかりませんか?</translation>
        </message>
        <message>
            <source>Try our in-lab services. We recover up to 100% of your data in our clean-room laboratories.</source>
            <translation>当社のラボサービスをお試しください。クリーンルームラボでデータを最大 100% 復元します。</translation>
        </message>
        <message>
            <source>For Free Consultation</source>
            <translation>無料相談はこちら</translation>
        </message>
        <message>
            <source>Call Us: </source>
            <translation>お電話: </translation>
        </message>
        <message>
            <source>Messenger: </source>
            <translation>メッセンジャー: </translation>
        </message>
    </context>
    <context>
        <name>LabConsultMsg</name>
        <message>
            <source>Learn More</source>
            <translation>詳細を見る</translation>
        </message>
        <message>
            <source>Close</source>
            <translation>閉じる</translation>
        </message>
        <message>
            <source>Do not show this message again</source>
            <translation>今後このメッセージを表示しない</translation>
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
            <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;多くの場合、当社のソフトウェアで写真、ビデオ、その他の種類のファイルなどの大切なデータを取り戻すことができます。しかし、ハードドライブやフラッシュデバイス自体へのアクセスが困難な場合や、デバイスが損傷している場合は、ソフトウェアでは対応できません。&lt;span style=" text-decoration: underline;"&gt;または&lt;/span&gt;、専門家にデータの復元を任せたい場合もあるでしょう。このような場合は、当社のラボサービスが必要です。&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
        </message>
        <message>
            <source>Cancel</source>
            <translation>キャンセル</translation>
        </message>
        <message>
            <source>Go to laboratory services</source>
            <translation>ラボサービスへ</translation>
        </message>
        <message>
            <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Quorvex Data Recovery offers such laboratory services.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
            <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Quorvex Data Recovery では、このようなラボサービスを提供しています。&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
        </message>
        <message>
            <source>Quorvex Laboratory Services</source>
            <translation>Quorvex ラボサービス</translation>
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
            <translation>復元する対象を選択</translation>
        </message>
        <message>
            <source>Everything</source>
            <translation>すべて</translation>
        </message>
        <message>
            <source>Documents, Folders &amp; Emails</source>
            <translation>ドキュメント、フォルダー、メール</translation>
        </message>
        <message>
            <source>Multimedia Files</source>
            <translation>マルチメディアファイル</translation>
        </message>
        <message>
            <source>All Data</source>
            <translation>すべてのデータ</translation>
        </message>
        <message>
            <source>All Files and Folders</source>
            <translation>全ファイルとフォルダー</translation>
        </message>
        <message>
            <source>Office Documents</source>
            <translation>Office ドキュメント</translation>
        </message>
        <message>
            <source>Word, Excel, PPT etc</source>
            <translation>Word、Excel、PPT など</translation>
        </message>
        <message>
            <source>Folders</source>
            <translation>フォルダー</translation>
        </message>
        <message>
            <source>All Content within Folders</source>
            <translation>フォルダー内の全コンテンツ</translation>
        </message>
        <message>
            <source>Emails</source>
            <translation>メール</translation>
        </message>
        <message>
            <source>MS Outlook Emails etc</source>
            <translation>MS Outlook のメールなど</translation>
        </message>
        <message>
            <source>Photos</source>
            <translation>写真</translation>
        </message>
        <message>
            <source>JPG, PNG, BMP etc</source>
            <translation>JPG、PNG、BMP など</translation>
        </message>
        <message>
            <source>Audio</source>
            <translation>オーディオ</translation>
        </message>
        <message>
            <source>MP3, WMA, WAV etc</source>
            <translation>MP3、WMA、WAV など</translation>
        </message>
        <message>
            <source>Videos</source>
            <translation>ビデオ</translation>
        </message>
        <message>
            <source>MPEG, MOV, FLV etc</source>
            <translation>MPEG、MOV、FLV など</translation>
        </message>
        <message>
            <source>Next</source>
            <translation>次へ</translation>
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
            <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;span style=" font-size:16pt;"&gt;スキャンが正常に完了しました!&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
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
            <translation>閉じる</translation>
        </message>
        <message>
            <source>Deep Scan results will report all data found.</source>
            <translation>ディープスキャンの結果には、検出されたすべてのデータが表示されます。</translation>
        </message>
        <message>
            <source>In case you do not find what you are looking for, please click on 'Deep Scan' at the bottom of the results window for better results.</source>
            <translation>お探しのものが見つからない場合は、結果ウィンドウ下部の [ディープスキャン] をクリックすると、より良い結果が得られます。</translation>
        </message>
        <message>
            <source>files found in</source>
            <translation>個のファイル /</translation>
        </message>
        <message>
            <source>folders</source>
            <translation>フォルダー</translation>
        </message>
        <message>
            <source>of Data Recoverable.</source>
            <translation>を復元できます。</translation>
        </message>
    </context>
    <context>
        <name>PageFrame</name>
        <message>
            <source>Help</source>
            <translation>ヘルプ</translation>
        </message>
        <message>
            <source>Advanced Settings</source>
            <translation>詳細設定</translation>
        </message>
        <message>
            <source>About</source>
            <translation>バージョン情報</translation>
        </message>
        <message>
            <source>Resume Recovery</source>
            <translation>復元を再開</translation>
        </message>
        <message>
            <source>Save Scan</source>
            <translation>スキャンを保存</translation>
        </message>
        <message>
            <source>Resume Scan</source>
            <translation>スキャンを再開</translation>
        </message>
        <message>
            <source>Back</source>
            <translation>戻る</translation>
        </message>
        <message>
            <source>Home</source>
            <translation>ホーム</translation>
        </message>
        <message>
            <source>Quorvex Laboratory Services</source>
            <translation>Quorvex ラボサービス</translation>
        </message>
    </context>
    <context>
        <name>PlayerWindow</name>
        <message>
            <source>Play</source>
            <translation>再生</translation>
        </message>
        <message>
            <source>Pause</source>
            <translation>一時停止</translation>
        </message>
        <message>
            <source>Stop</source>
            <translation>停止</translation>
        </message>
        <message>
            <source>This file cannot be played.</source>
            <translation>このファイルは再生できません。</translation>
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
            <translation>&lt;html&gt;&lt;head/&gt;&lt;body style=" font-family:'Segoe UI'; font-size:8.25pt; font-weight:400; font-style:normal;"&gt;&lt;p style=" margin:0px; -qt-block-indent:0; text-indent:0px;"&gt;&lt;span style=" font-size:10pt; font-weight:600;"&gt;音声と動画は部分プレビューのみ可能です。&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
        </message>
        <message>
            <source>Don't show this message again</source>
            <translation>今後このメッセージを表示しない</translation>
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
            <translation>完了</translation>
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
            <translation>部分プレビュー</translation>
        </message>
    </context>
    <context>
        <name>QObject</name>
        <message>
            <source>Quorvex Data Recovery already running. Cannot start more than one instance of the application.</source>
            <translation>Quorvex Data Recovery はすでに実行中です。アプリケーションを複数起動することはできません。</translation>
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
            <translation>合計 </translation>
        </message>
        <message>
            <source> Files</source>
            <translation> ファイル</translation>
        </message>
        <message>
            <source> Folders</source>
            <translation> フォルダー</translation>
        </message>
        <message>
            <source>This file contains bad sectors.</source>
            <translation>このファイルには不良セクターが含まれています。</translation>
        </message>
        <message>
            <source>Error reading sector: </source>
            <translation>セクターの読み取りエラー: </translation>
        </message>
        <message>
            <source>Click 'Continue' to ignore bad sector and save file.</source>
            <translation>[続行] で不良セクターを無視してファイルを保存します。</translation>
        </message>
        <message>
            <source>Click 'Ignore' to skip this file.</source>
            <translation>[無視] でこのファイルをスキップします。</translation>
        </message>
    </context>
    <context>
        <name>QScanningGraph</name>
        <message>
            <source>Completed</source>
            <translation>完了</translation>
        </message>
        <message>
            <source>Scanned</source>
            <translation>スキャン済み</translation>
        </message>
    </context>
    <context>
        <name>QScanningSmallGraph</name>
        <message>
            <source>Completed</source>
            <translation>完了</translation>
        </message>
        <message>
            <source>Scanned</source>
            <translation>スキャン済み</translation>
        </message>
    </context>
    <context>
        <name>QWaitClass</name>
        <message>
            <source>Initializing...</source>
            <translation>初期化しています...</translation>
        </message>
    </context>
    <context>
        <name>RAIDBuildDialog</name>
        <message>
            <source>Select at least one block size.</source>
            <translation>ブロックサイズを 1 つ以上選択してください。</translation>
        </message>
        <message>
            <source>Select at least one parity order.</source>
            <translation>パリティ順序を 1 つ以上選択してください。</translation>
        </message>
        <message>
            <source>Select at least one sector size.</source>
            <translation>セクターサイズを 1 つ以上選択してください。</translation>
        </message>
        <message>
            <source>Too many combinations to try.

At most %1 can be searched: give more of the RAID parameters or tick fewer choices.</source>
            <translation>試行する組み合わせが多すぎます。

検索できるのは最大 %1 通りです。RAID パラメーターをさらに指定するか、選択肢を減らしてください。</translation>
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
            <translation>RAID を構築</translation>
        </message>
        <message>
            <source>RAID Reconstruction</source>
            <translation>RAID の再構築</translation>
        </message>
        <message>
            <source>Disk No</source>
            <translation>ディスク番号</translation>
        </message>
        <message>
            <source>Disk Make</source>
            <translation>メーカー</translation>
        </message>
        <message>
            <source>Total Sector</source>
            <translation>総セクター数</translation>
        </message>
        <message>
            <source>RAID Start Sector</source>
            <translation>RAID 開始セクター</translation>
        </message>
        <message>
            <source>Missing or</source>
            <translation>欠落または</translation>
        </message>
        <message>
            <source>Corrupt/Bad RAID Disk</source>
            <translation>破損/不良 RAID ディスク</translation>
        </message>
        <message>
            <source>Corrupt/Bad RAID Disk1</source>
            <translation>破損/不良 RAID ディスク1</translation>
        </message>
        <message>
            <source>Corrupt/Bad RAID Disk2</source>
            <translation>破損/不良 RAID ディスク2</translation>
        </message>
        <message>
            <source>Disk</source>
            <translation>HDD</translation>
        </message>
        <message>
            <source>KB</source>
            <translation>KB</translation>
        </message>
        <message>
            <source>Don't know...</source>
            <translation>不明...</translation>
        </message>
        <message>
            <source>Left Synchronous (backward dynamic)</source>
            <translation>左同期 (後方ダイナミック)</translation>
        </message>
        <message>
            <source>Left Asynchronous (backward)</source>
            <translation>左非同期 (後方)</translation>
        </message>
        <message>
            <source>Right Synchronous (forward dynamic)</source>
            <translation>右同期 (前方ダイナミック)</translation>
        </message>
        <message>
            <source>Right Asynchronous (forward)</source>
            <translation>右非同期 (前方)</translation>
        </message>
        <message>
            <source>Raid 6 - Reed Solomon</source>
            <translation>RAID 6 - リードソロモン</translation>
        </message>
        <message>
            <source>Unable to add more sectors.
Max entries of start sector reached.</source>
            <translation>これ以上セクターを追加できません。
開始セクターの最大登録数に達しました。</translation>
        </message>
        <message>
            <source>Missing</source>
            <translation>欠落</translation>
        </message>
        <message>
            <source>Select atleast 3 Hard Drives to Build RAID!!!

Replace failed drive with 'Missing or Corrupt/Bad RAID Disk' entry to complete order.</source>
            <translation>RAID を構築するには、ハードドライブを 3 台以上選択してください。

障害が発生したドライブは「欠落または破損/不良 RAID ディスク」エントリで置き換えて、順序を完成させてください。</translation>
        </message>
        <message>
            <source>Insufficient or wrong RAID parameters.

Please retry.</source>
            <translation>RAID パラメーターが不足しているか、正しくありません。

もう一度お試しください。</translation>
        </message>
        <message>
            <source>Untitled Disk</source>
            <translation>無題のディスク</translation>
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
            <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;span style=" font-weight:600;"&gt;イメージを作成する範囲の選択&lt;/span&gt;&lt;/p&gt;&lt;p&gt;開始セクターと終了セクターを選択するか、下のスケールで範囲を選択してください。&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
        </message>
        <message>
            <source>Starting Sector</source>
            <translation>開始セクター</translation>
        </message>
        <message>
            <source>Ending Sector</source>
            <translation>終了セクター</translation>
        </message>
        <message>
            <source>Range Selection Scale</source>
            <translation>範囲選択スケール</translation>
        </message>
        <message>
            <source>Close</source>
            <translation>閉じる</translation>
        </message>
        <message>
            <source>Advanced Settings</source>
            <translation>詳細設定</translation>
        </message>
        <message>
            <source>Invalid range selected.</source>
            <translation>無効な範囲が選択されました。</translation>
        </message>
        <message>
            <source>In case of invalid range, complete sectors will be selected by default.</source>
            <translation>範囲が無効な場合は、既定で全セクターが選択されます。</translation>
        </message>
    </context>
    <context>
        <name>ScanResultWin</name>
        <message>
            <source>Click here</source>
            <translation>クリック</translation>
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
            <translation>ツリーを作成中</translation>
        </message>
        <message>
            <source>Software is listing all recoverable data for your preview.</source>
            <translation>プレビュー用に、復元可能なすべてのデータを一覧表示しています。</translation>
        </message>
        <message>
            <source>Please wait.</source>
            <translation>お待ちください。</translation>
        </message>
        <message>
            <source>Quorvex Data Recovery</source>
            <translation>Quorvex Data Recovery</translation>
        </message>
        <message>
            <source>Phase 1 of 1</source>
            <translation>フェーズ 1/1</translation>
        </message>
        <message>
            <source>Scanning in Progress...</source>
            <translation>スキャン中...</translation>
        </message>
        <message>
            <source>Scanning under progress, please wait...</source>
            <translation>スキャン中です。お待ちください...</translation>
        </message>
        <message>
            <source>Scanning for files &amp; folders...</source>
            <translation>ファイルとフォルダーをスキャン中...</translation>
        </message>
        <message>
            <source>Calculating...</source>
            <translation>計算中...</translation>
        </message>
        <message>
            <source>Software is looking for your recoverable files.</source>
            <translation>復元可能なファイルを検索しています。</translation>
        </message>
        <message>
            <source>This may take some time depending on the size and condition of your storage media.</source>
            <translation>ストレージメディアのサイズと状態によっては、時間がかかる場合があります。</translation>
        </message>
        <message>
            <source>This source cannot be scanned.</source>
            <translation>このソースはスキャンできません。</translation>
        </message>
        <message>
            <source>hours</source>
            <translation>時間</translation>
        </message>
        <message>
            <source>minutes</source>
            <translation>分</translation>
        </message>
        <message>
            <source>seconds</source>
            <translation>秒</translation>
        </message>
        <message>
            <source>elapsed</source>
            <translation>経過</translation>
        </message>
        <message>
            <source>left</source>
            <translation>残り</translation>
        </message>
        <message>
            <source>Software is searching critical information and this process cannot be aborted.</source>
            <translation>重要な情報を検索しているため、この処理は中止できません。</translation>
        </message>
        <message>
            <source>Software is looking for critical information and this process cannot be aborted.</source>
            <translation>重要な情報を検索しているため、この処理は中止できません。</translation>
        </message>
        <message>
            <source>Turn Off Preview</source>
            <translation>プレビューをオフ</translation>
        </message>
        <message>
            <source>No Data Found !</source>
            <translation>データが見つかりません!</translation>
        </message>
        <message>
            <source>Scan aborted.</source>
            <translation>スキャンを中止しました。</translation>
        </message>
        <message>
            <source>Back</source>
            <translation>戻る</translation>
        </message>
        <message>
            <source>Home</source>
            <translation>ホーム</translation>
        </message>
        <message>
            <source>Advanced Settings</source>
            <translation>詳細設定</translation>
        </message>
        <message>
            <source>Resume Recovery</source>
            <translation>復元を再開</translation>
        </message>
        <message>
            <source>About</source>
            <translation>バージョン情報</translation>
        </message>
        <message>
            <source>Help</source>
            <translation>ヘルプ</translation>
        </message>
        <message>
            <source>Save Scan</source>
            <translation>スキャンを保存</translation>
        </message>
        <message>
            <source>Resume Scan</source>
            <translation>スキャンを再開</translation>
        </message>
        <message>
            <source>Stop showing items</source>
            <translation>項目の表示を停止</translation>
        </message>
        <message>
            <source>Quorvex Laboratory Services</source>
            <translation>Quorvex ラボサービス</translation>
        </message>
        <message>
            <source>Looking for Files &amp; Folders</source>
            <translation>ファイルとフォルダーを検索中</translation>
        </message>
        <message>
            <source>If you can't find the desired files in the search result above, click on 'Deep Scan' to run more thorough scan.</source>
            <translation>上の検索結果に目的のファイルが見つからない場合は、[ディープスキャン] をクリックして、より徹底的なスキャンを実行してください。</translation>
        </message>
        <message>
            <source>&amp;Recover...</source>
            <translation>復元(&amp;R)...</translation>
        </message>
        <message>
            <source>Recover</source>
            <translation>復元</translation>
        </message>
        <message>
            <source>No deleted data found...</source>
            <translation>削除済みデータが見つかりません...</translation>
        </message>
        <message>
            <source>File Name</source>
            <translation>ファイル名</translation>
        </message>
        <message>
            <source>Type</source>
            <translation>種類</translation>
        </message>
        <message>
            <source>Size</source>
            <translation>サイズ</translation>
        </message>
        <message>
            <source>Reserved1</source>
            <translation>予約1</translation>
        </message>
        <message>
            <source>Reserved2</source>
            <translation>予約2</translation>
        </message>
        <message>
            <source>Creation Date</source>
            <translation>作成日時</translation>
        </message>
        <message>
            <source>Modification Date</source>
            <translation>更新日時</translation>
        </message>
        <message>
            <source>Reserved3</source>
            <translation>予約3</translation>
        </message>
        <message>
            <source>Reserved4</source>
            <translation>予約4</translation>
        </message>
        <message>
            <source>Reserved5</source>
            <translation>予約5</translation>
        </message>
        <message>
            <source>Creation Date Data</source>
            <translation>作成日時データ</translation>
        </message>
        <message>
            <source>Modification Date Data</source>
            <translation>更新日時データ</translation>
        </message>
        <message>
            <source>Reserved6</source>
            <translation>予約6</translation>
        </message>
        <message>
            <source>Tree View</source>
            <translation>ツリー表示</translation>
        </message>
        <message>
            <source>File Type</source>
            <translation>ファイル種類</translation>
        </message>
        <message>
            <source>Deleted List</source>
            <translation>削除済み</translation>
        </message>
        <message>
            <source>Deep Scan</source>
            <translation>ディープスキャン</translation>
        </message>
        <message>
            <source>Stop</source>
            <translation>停止</translation>
        </message>
        <message>
            <source>Turn On Preview</source>
            <translation>プレビューをオン</translation>
        </message>
        <message>
            <source>Scan Progress</source>
            <translation>スキャンの進行状況</translation>
        </message>
        <message>
            <source>Looking In:</source>
            <translation>検索場所:</translation>
        </message>
        <message>
            <source>Scanning Status:</source>
            <translation>スキャンの状態:</translation>
        </message>
        <message>
            <source>Files Found:</source>
            <translation>検出数:</translation>
        </message>
        <message>
            <source>Time Elapsed:</source>
            <translation>経過時間:</translation>
        </message>
        <message>
            <source>Time Left:</source>
            <translation>残り時間:</translation>
        </message>
        <message>
            <source>Scan cannot be resumed from the current stage.</source>
            <translation>現在の段階からはスキャンを再開できません。</translation>
        </message>
        <message>
            <source>Do you wish to abort the scan?</source>
            <translation>スキャンを中止しますか?</translation>
        </message>
        <message>
            <source>Application Running.</source>
            <translation>アプリケーション実行中</translation>
        </message>
        <message>
            <source>Please halt the current process to Exit.</source>
            <translation>終了するには、現在の処理を停止してください。</translation>
        </message>
        <message>
            <source>Save Scan Information?</source>
            <translation>スキャン情報を保存しますか?</translation>
        </message>
        <message>
            <source>Click Yes if you wish to resume recovery at a later stage.</source>
            <translation>後で復元を再開する場合は、[はい] をクリックしてください。</translation>
        </message>
        <message>
            <source>Scan result will be lost if you move away from this page.</source>
            <translation>このページから移動すると、スキャン結果は失われます。</translation>
        </message>
        <message>
            <source>Are you sure to close this screen?</source>
            <translation>この画面を閉じてもよろしいですか?</translation>
        </message>
        <message>
            <source>Do you want to close Quorvex Data Recovery ?</source>
            <translation>Quorvex Data Recovery を終了しますか?</translation>
        </message>
        <message>
            <source>Refreshing drive list, Please wait...</source>
            <translation>ドライブ一覧を更新しています。お待ちください...</translation>
        </message>
        <message>
            <source>Refreshing</source>
            <translation>更新中</translation>
        </message>
        <message>
            <source>Photos</source>
            <translation>写真</translation>
        </message>
        <message>
            <source>Audio</source>
            <translation>オーディオ</translation>
        </message>
        <message>
            <source>Video</source>
            <translation>ビデオ</translation>
        </message>
        <message>
            <source>Document</source>
            <translation>ドキュメント</translation>
        </message>
        <message>
            <source>Text</source>
            <translation>テキスト</translation>
        </message>
        <message>
            <source>Archive</source>
            <translation>アーカイブ</translation>
        </message>
        <message>
            <source>Applications</source>
            <translation>アプリケーション</translation>
        </message>
        <message>
            <source>Miscellaneous</source>
            <translation>その他</translation>
        </message>
        <message>
            <source>Root</source>
            <translation>ルート</translation>
        </message>
        <message>
            <source>Untitled Disk</source>
            <translation>無題のディスク</translation>
        </message>
        <message>
            <source>Folder</source>
            <translation>フォルダー</translation>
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
            <translation>削除済みフォルダー</translation>
        </message>
        <message>
            <source>Partly unreadable</source>
            <translation>一部読み取り不可</translation>
        </message>
        <message>
            <source>folders or files could not be read completely.</source>
            <translation>個のフォルダーまたはファイルを完全には読み取れませんでした。</translation>
        </message>
        <message>
            <source>Deleted File</source>
            <translation>削除済みファイル</translation>
        </message>
        <message>
            <source>File</source>
            <translation>ファイル</translation>
        </message>
        <message>
            <source>files found in</source>
            <translation>個のファイルを検出 /</translation>
        </message>
        <message>
            <source>folders</source>
            <translation>フォルダー</translation>
        </message>
        <message>
            <source>of Data Recoverable.</source>
            <translation>のデータを復元できます。</translation>
        </message>
        <message>
            <source>NO EXTENSION FILES</source>
            <translation>拡張子なしのファイル</translation>
        </message>
        <message>
            <source>OTHER FILES</source>
            <translation>その他のファイル</translation>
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
            <translation>ドライブ</translation>
        </message>
        <message>
            <source>Blank Media</source>
            <translation>空のメディア</translation>
        </message>
        <message>
            <source>Choose a valid destination to save data.</source>
            <translation>データを保存する有効な保存先を選択してください。</translation>
        </message>
        <message>
            <source>Application Running !!
Please halt the current process to Exit.</source>
            <translation>アプリケーション実行中!!
終了するには、現在の処理を停止してください。</translation>
        </message>
        <message>
            <source>No files selected.</source>
            <translation>ファイルが選択されていません。</translation>
        </message>
        <message>
            <source>Select files/folders in the scan result, that you wish to recover.</source>
            <translation>スキャン結果から、復元するファイル/フォルダーを選択してください。</translation>
        </message>
        <message>
            <source>Source and destination volume are same. Please select another location as destination.</source>
            <translation>ソースと保存先のボリュームが同じです。保存先として別の場所を選択してください。</translation>
        </message>
        <message>
            <source>Source and destination CD/DVD are same. Please select another location as destination.</source>
            <translation>ソースと保存先の CD/DVD が同じです。保存先として別の場所を選択してください。</translation>
        </message>
        <message>
            <source>Not Enough Space Available</source>
            <translation>空き容量が不足しています</translation>
        </message>
        <message>
            <source>The folder "%1" does not exist.</source>
            <translation>フォルダー "%1" が存在しません。</translation>
        </message>
        <message>
            <source>These files and folders could not be saved completely:</source>
            <translation>次のファイルとフォルダーは完全には保存できませんでした:</translation>
        </message>
        <message>
            <source>and %1 more.</source>
            <translation>ほか %1 件。</translation>
        </message>
        <message>
            <source>Saving Incomplete</source>
            <translation>保存が不完全です</translation>
        </message>
        <message>
            <source>Updating list...</source>
            <translation>リストを更新中...</translation>
        </message>
        <message>
            <source>Saving scan information, Please wait...</source>
            <translation>スキャン情報を保存しています。お待ちください...</translation>
        </message>
        <message>
            <source>Save Scan Information</source>
            <translation>スキャン情報の保存</translation>
        </message>
        <message>
            <source>Cleaning temporary list, Please wait...</source>
            <translation>一時リストを消去しています。お待ちください...</translation>
        </message>
        <message>
            <source>Cleaning List</source>
            <translation>リストの消去</translation>
        </message>
        <message>
            <source>Marked </source>
            <translation>選択済み </translation>
        </message>
        <message>
            <source> in</source>
            <translation> /</translation>
        </message>
        <message>
            <source>files</source>
            <translation>ファイル</translation>
        </message>
        <message>
            <source>Creating fresh filter list...</source>
            <translation>新しいフィルターリストを作成中...</translation>
        </message>
        <message>
            <source>Removing duplicate entries...</source>
            <translation>重複エントリを削除中...</translation>
        </message>
        <message>
            <source>Filtering files...</source>
            <translation>ファイルをフィルター処理中...</translation>
        </message>
        <message>
            <source>Marking items...</source>
            <translation>項目をマーク中...</translation>
        </message>
        <message>
            <source>Source: %1</source>
            <translation>ソース: %1</translation>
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
            <translation>ディープスキャンに切り替え中</translation>
        </message>
    </context>
    <context>
        <name>SwitchToDeepScanDlg</name>
        <message>
            <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;No data found in quick scan!&lt;/p&gt;&lt;p&gt;Switching to deep scan to find data in selected drive.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
            <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;クイックスキャンでデータが見つかりません!&lt;/p&gt;&lt;p&gt;ディープスキャンに切り替えます。&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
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
            <translation>保存を続行</translation>
        </message>
        <message>
            <source>Save File &amp;&amp; Abort</source>
            <translation>保存して中止</translation>
        </message>
        <message>
            <source>Abort Immediately</source>
            <translation>すぐに中止</translation>
        </message>
        <message>
            <source>  is not saved completely. Click appropriate button to proceed.</source>
            <translation>  は完全には保存されていません。適切なボタンをクリックして続行してください。</translation>
        </message>
        <message>
            <source>Abort Recovering Data</source>
            <translation>データ復元の中止</translation>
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
            <translation>ファイル名:</translation>
        </message>
        <message>
            <source>Rename To:</source>
            <translation>新しい名前:</translation>
        </message>
        <message>
            <source>Skip</source>
            <translation>スキップ</translation>
        </message>
        <message>
            <source>Skip All</source>
            <translation>すべてスキップ</translation>
        </message>
        <message>
            <source>Rename</source>
            <translation>名前を変更</translation>
        </message>
        <message>
            <source>Rename All</source>
            <translation>すべて名前を変更</translation>
        </message>
        <message>
            <source>Overwrite</source>
            <translation>上書き</translation>
        </message>
        <message>
            <source>Overwrite All</source>
            <translation>すべて上書き</translation>
        </message>
        <message>
            <source>File Existing</source>
            <translation>ファイルが存在します</translation>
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
            <translation>続行</translation>
        </message>
        <message>
            <source>Ignore</source>
            <translation>無視</translation>
        </message>
        <message>
            <source>Do this for all files</source>
            <translation>すべてのファイルに適用</translation>
        </message>
        <message>
            <source>Read Error</source>
            <translation>読み取りエラー</translation>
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
            <translation>データを保存中</translation>
        </message>
        <message>
            <source>Saving cannot be resumed from the current stage.</source>
            <translation>現在の段階からは保存を再開できません。</translation>
        </message>
        <message>
            <source>Do you wish to abort the recovery?</source>
            <translation>復元を中止しますか?</translation>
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
            <translation>詳細オプション:</translation>
        </message>
        <message>
            <source>Zip to a single file</source>
            <translation>1 つの ZIP ファイルに圧縮</translation>
        </message>
        <message>
            <source>Zip each file individually</source>
            <translation>ファイルごとに ZIP 圧縮</translation>
        </message>
        <message>
            <source>Create Zip File</source>
            <translation>ZIP ファイルを作成</translation>
        </message>
        <message>
            <source>Only deleted files and folders</source>
            <translation>削除済みのファイルとフォルダーのみ</translation>
        </message>
        <message>
            <source>All files and folders (Include Deleted)</source>
            <translation>すべてのファイルとフォルダー (削除済みを含む)</translation>
        </message>
        <message>
            <source>All files and  folders (Exclude deleted)</source>
            <translation>すべてのファイルとフォルダー (削除済みを除く)</translation>
        </message>
        <message>
            <source>Include these files only</source>
            <translation>次のファイルのみを含める</translation>
        </message>
        <message>
            <source>Exclude these files only</source>
            <translation>次のファイルのみを除外</translation>
        </message>
        <message>
            <source>Remove</source>
            <translation>削除</translation>
        </message>
        <message>
            <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Specify file filter while saving selected data. If not present in the list, put your file extensions delimited by comma in below editbox (e.g. *.jpg, *.bmp, *.tiff)&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
            <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;選択したデータを保存する際のファイルフィルターを指定します。リストにない場合は、下の編集ボックスにファイル拡張子をカンマ区切りで入力してください (例: *.jpg, *.bmp, *.tiff)&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
        </message>
        <message>
            <source>Remove Filter</source>
            <translation>フィルターを削除</translation>
        </message>
        <message>
            <source>Cancel</source>
            <translation>キャンセル</translation>
        </message>
        <message>
            <source>OK</source>
            <translation>OK</translation>
        </message>
        <message>
            <source>Compression Option</source>
            <translation>圧縮オプション</translation>
        </message>
        <message>
            <source>Recovery Option</source>
            <translation>復元オプション</translation>
        </message>
        <message>
            <source>Add Filter</source>
            <translation>フィルターを追加</translation>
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
            <translation>追加</translation>
        </message>
        <message>
            <source>Modify</source>
            <translation>変更</translation>
        </message>
        <message>
            <source>Advanced Settings</source>
            <translation>詳細設定</translation>
        </message>
        <message>
            <source>Document Files(*.doc,*.xls,*.ppt,*.docx,*.xlsx,*.pptx,*.cwk,*.qbb,*.pdf,*.qxd,*.qxp)</source>
            <translation>ドキュメントファイル(*.doc,*.xls,*.ppt,*.docx,*.xlsx,*.pptx,*.cwk,*.qbb,*.pdf,*.qxd,*.qxp)</translation>
        </message>
        <message>
            <source>Web Documents(*.html,*.htm,*.stm,*.shtml)</source>
            <translation>Web ドキュメント(*.html,*.htm,*.stm,*.shtml)</translation>
        </message>
        <message>
            <source>Graphics Files(*.nef,*.crw,*.cr2,*.orf,*.sr2,*.k25,*.kdc,*.dcr,*.raf,*.mrw,*.pef,*.x3f,*.jpeg,*.jpg,*.tiff,*.tif,*.bmp,*.png,*.gif,*.xcf,*.pat)</source>
            <translation>画像ファイル(*.nef,*.crw,*.cr2,*.orf,*.sr2,*.k25,*.kdc,*.dcr,*.raf,*.mrw,*.pef,*.x3f,*.jpeg,*.jpg,*.tiff,*.tif,*.bmp,*.png,*.gif,*.xcf,*.pat)</translation>
        </message>
        <message>
            <source>Compressed Files(*.zip,*.sit,*.sitx,*.bz2,*.rar,*.hqx,*.tar)</source>
            <translation>圧縮ファイル(*.zip,*.sit,*.sitx,*.bz2,*.rar,*.hqx,*.tar)</translation>
        </message>
        <message>
            <source>Programming Files(*.c,*.cpp,*.h,*.m,*.ui,*.nib,*.qrc,*.pro,*.pch)</source>
            <translation>プログラミングファイル(*.c,*.cpp,*.h,*.m,*.ui,*.nib,*.qrc,*.pro,*.pch)</translation>
        </message>
        <message>
            <source>Video Files(*.avi,*.mp4,*.wmv,*.mov)</source>
            <translation>ビデオファイル(*.avi,*.mp4,*.wmv,*.mov)</translation>
        </message>
        <message>
            <source>Audio Files(*.wav,*.mp3,*.aiff,*.rps,*.midi,*.m4a,*.au,*.ogg,*.wma,*.rfl,*.rns)</source>
            <translation>オーディオファイル(*.wav,*.mp3,*.aiff,*.rps,*.midi,*.m4a,*.au,*.ogg,*.wma,*.rfl,*.rns)</translation>
        </message>
        <message>
            <source>Application Files(*.fla,*.psd,*.ai,*.indd,*.eps,*.swf,*.ics,*.scpt)</source>
            <translation>アプリケーションファイル(*.fla,*.psd,*.ai,*.indd,*.eps,*.swf,*.ics,*.scpt)</translation>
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
            <translation>保存先を選択して [保存開始] をクリックします。</translation>
        </message>
        <message>
            <source>Browse...</source>
            <translation>参照...</translation>
        </message>
        <message>
            <source>Advanced Settings</source>
            <translation>詳細設定</translation>
        </message>
        <message>
            <source>Start Saving</source>
            <translation>保存開始</translation>
        </message>
        <message>
            <source>Close</source>
            <translation>閉じる</translation>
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
            <translation>復元</translation>
        </message>
        <message>
            <source>Open Directory</source>
            <translation>フォルダーを開く</translation>
        </message>
    </context>
    <context>
        <name>ClearButton</name>
        <message>
            <source>Clear</source>
            <translation>クリア</translation>
        </message>
    </context>
    <context>
        <name>CustomSearchWidget</name>
        <message>
            <source>Find</source>
            <translation>検索</translation>
        </message>
        <message>
            <source>Find Next</source>
            <translation>次を検索</translation>
        </message>
    </context>
    <context>
        <name>FindFile</name>
        <message>
            <source>No matching entries found.</source>
            <translation>一致する項目が見つかりません。</translation>
        </message>
        <message>
            <source>No more matching entries found.</source>
            <translation>これ以上一致する項目はありません。</translation>
        </message>
        <message>
            <source>Folder</source>
            <translation>フォルダー</translation>
        </message>
    </context>
    <context>
        <name>QCheckUpdate</name>
        <message>
            <source>Could not check for updates.</source>
            <translation>更新を確認できませんでした。</translation>
        </message>
        <message>
            <source>No update address is set.</source>
            <translation>更新アドレスが設定されていません。</translation>
        </message>
        <message>
            <source>No update available.</source>
            <translation>利用可能な更新はありません。</translation>
        </message>
        <message>
            <source>The installed version is not known.</source>
            <translation>インストールされているバージョンが不明です。</translation>
        </message>
        <message>
            <source>The update address is not secure.</source>
            <translation>更新アドレスが安全ではありません。</translation>
        </message>
        <message>
            <source>The update address is not valid.</source>
            <translation>更新アドレスが無効です。</translation>
        </message>
        <message>
            <source>The update server answered with status %1.</source>
            <translation>更新サーバーがステータス %1 を返しました。</translation>
        </message>
        <message>
            <source>The update server could not be reached.</source>
            <translation>更新サーバーに接続できませんでした。</translation>
        </message>
        <message>
            <source>The update server's certificate could not be verified.</source>
            <translation>更新サーバーの証明書を検証できませんでした。</translation>
        </message>
        <message>
            <source>The version file cannot be saved.</source>
            <translation>バージョンファイルを保存できません。</translation>
        </message>
        <message>
            <source>The version file could not be downloaded.</source>
            <translation>バージョンファイルをダウンロードできませんでした。</translation>
        </message>
        <message>
            <source>The version file is too large.</source>
            <translation>バージョンファイルが大きすぎます。</translation>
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
            <translation>更新の確認 </translation>
        </message>
        <message>
            <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Click on 'Check for Updates' below to check for new updates for Quorvex Data Recovery. An active internet connection is required.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
            <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;下の [更新の確認] をクリックすると、Quorvex Data Recovery の新しい更新を確認します。インターネット接続が必要です。&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
        </message>
        <message>
            <source>Updates:</source>
            <translation>更新:</translation>
        </message>
    </context>
    <context>
        <name>ShowUpdateAvail</name>
        <message>
            <source>Cancel</source>
            <translation>キャンセル</translation>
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
            <translation>新しい更新 </translation>
        </message>
        <message>
            <source> is available. Click Update to proceed further.</source>
            <translation> が利用可能です。[更新] をクリックして続行してください。</translation>
        </message>
        <message>
            <source>A new major release is available, You need to pay to update to new version. To update to major release go to Visit Update Page.</source>
            <translation>新しいメジャーリリースが利用可能です。新しいバージョンへの更新は有料です。メジャーリリースに更新するには、[更新ページを表示] をクリックしてください。</translation>
        </message>
        <message>
            <source>Visit Update Page</source>
            <translation>更新ページを表示</translation>
        </message>
    </context>
    <context>
        <name>DownloadUpdate</name>
        <message>
            <source>Software Update</source>
            <translation>ソフトウェアの更新</translation>
        </message>
        <message>
            <source>Downloading Files</source>
            <translation>ファイルをダウンロード中</translation>
        </message>
        <message>
            <source>Open Folder</source>
            <translation>フォルダーを開く</translation>
        </message>
        <message>
            <source>Downloading under progress...</source>
            <translation>ダウンロード中...</translation>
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
            <translation>しばらくお待ちください。処理には </translation>
        </message>
        <message>
            <source>seconds or minutes </source>
            <translation>数秒～数分かかります。 </translation>
        </message>
        <message>
            <source>Time Elapsed: </source>
            <translation>経過時間: </translation>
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
            <translation> MB コピー済み) </translation>
        </message>
        <message>
            <source>Transfer Rate: </source>
            <translation>転送速度: </translation>
        </message>
        <message>
            <source> KB/sec </source>
            <translation> KB/秒 </translation>
        </message>
        <message>
            <source>Failed: </source>
            <translation>失敗: </translation>
        </message>
        <message>
            <source>the update address is not a secure web address</source>
            <translation>更新アドレスが安全な Web アドレスではありません</translation>
        </message>
        <message>
            <source>the private update folder cannot be made</source>
            <translation>非公開の更新フォルダーを作成できません</translation>
        </message>
        <message>
            <source>The downloaded update could not be verified</source>
            <translation>ダウンロードした更新を検証できませんでした</translation>
        </message>
        <message>
            <source>The verified update is ready</source>
            <translation>検証済みの更新の準備ができました</translation>
        </message>
        <message>
            <source>It was saved as:</source>
            <translation>保存先:</translation>
        </message>
        <message>
            <source>An administrator installs it with the system's package manager, in that folder:</source>
            <translation>管理者が、次のフォルダーにある更新をシステムのパッケージマネージャーでインストールします:</translation>
        </message>
        <message>
            <source>Quorvex Data Recovery keeps running; restart it after the update is installed.</source>
            <translation>Quorvex Data Recovery は引き続き実行されます。更新のインストール後に再起動してください。</translation>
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
            <translation>スキャン</translation>
        </message>
        <message>
            <source>Lost Partition</source>
            <translation>失われたパーティション</translation>
        </message>
        <message>
            <source>Select Drive</source>
            <translation>ドライブの選択</translation>
        </message>
        <message>
            <source>Physical Drive</source>
            <translation>物理ドライブ</translation>
        </message>
        <message>
            <source>Disk Make</source>
            <translation>メーカー</translation>
        </message>
        <message>
            <source>Type</source>
            <translation>種類</translation>
        </message>
        <message>
            <source>Size</source>
            <translation>サイズ</translation>
        </message>
        <message>
            <source>Disk No</source>
            <translation>番号</translation>
        </message>
        <message>
            <source>Search</source>
            <translation>検索</translation>
        </message>
        <message>
            <source>Partitions</source>
            <translation>パーティション</translation>
        </message>
        <message>
            <source>Label</source>
            <translation>ラベル</translation>
        </message>
        <message>
            <source>File System</source>
            <translation>形式</translation>
        </message>
        <message>
            <source>Start Sector</source>
            <translation>開始セクター</translation>
        </message>
        <message>
            <source>If the entire partition is missing, select the drive and click on 'Search'. </source>
            <translation>パーティション全体が失われている場合は、ドライブを選択して [検索] をクリックしてください。 </translation>
        </message>
        <message>
            <source>A list of partitions found will be listed under the 'Partitions' section. </source>
            <translation>検出されたパーティションが [パーティション] セクションに一覧表示されます。 </translation>
        </message>
        <message>
            <source>If the desired drive does not appear, click on 'Deep Scan'. </source>
            <translation>目的のドライブが表示されない場合は、[詳細スキャン] をクリックしてください。 </translation>
        </message>
        <message>
            <source>After the desired partition is located, select it and click on 'Scan'. </source>
            <translation>目的のパーティションが見つかったら、選択して [スキャン] をクリックしてください。 </translation>
        </message>
        <message>
            <source>Select Hard Drive to Search Lost Partition</source>
            <translation>失われたパーティションを検索するハードドライブを選択</translation>
        </message>
        <message>
            <source>Select Image to Search Lost Partition</source>
            <translation>失われたパーティションを検索するイメージを選択</translation>
        </message>
        <message>
            <source>Select RAID Disk to Search Lost Partition</source>
            <translation>失われたパーティションを検索する RAID ディスクを選択</translation>
        </message>
        <message>
            <source>Searched Lost Partition History</source>
            <translation>失われたパーティションの検索履歴</translation>
        </message>
        <message>
            <source>Select Partition</source>
            <translation>パーティションの選択</translation>
        </message>
        <message>
            <source>Searching Partitions</source>
            <translation>パーティションを検索中</translation>
        </message>
        <message>
            <source>Partitions Found</source>
            <translation>検出されたパーティション</translation>
        </message>
        <message>
            <source>If you can't find the Partition above, please click on 'Deep Scan'</source>
            <translation>上にパーティションが見つからない場合は、[詳細スキャン] をクリックしてください</translation>
        </message>
        <message>
            <source>Deep Scan</source>
            <translation>詳細スキャン</translation>
        </message>
        <message>
            <source>Searching Selected Drive</source>
            <translation>選択したドライブを検索中</translation>
        </message>
        <message>
            <source>Completed</source>
            <translation>完了</translation>
        </message>
        <message>
            <source>Removable Drive</source>
            <translation>リムーバブルドライブ</translation>
        </message>
        <message>
            <source>Disk Image</source>
            <translation>ディスクイメージ</translation>
        </message>
        <message>
            <source>Virtual Drive</source>
            <translation>仮想ドライブ</translation>
        </message>
        <message>
            <source>Local Disk</source>
            <translation>ローカルディスク</translation>
        </message>
        <message>
            <source>FIXED</source>
            <translation>固定</translation>
        </message>
        <message>
            <source>Untitled Disk</source>
            <translation>無題のディスク</translation>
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
            <translation>物理ディスク</translation>
        </message>
        <message>
            <source>--</source>
            <translation>--</translation>
        </message>
        <message>
            <source>Scanning process cannot be resumed from the current stage.</source>
            <translation>現在の段階からはスキャン処理を再開できません。</translation>
        </message>
        <message>
            <source>Do you wish to abort the scanning process?</source>
            <translation>スキャン処理を中止しますか?</translation>
        </message>
        <message>
            <source>Lost Volumes Scan Information</source>
            <translation>失われたボリュームのスキャン情報</translation>
        </message>
        <message>
            <source>Quorvex Data Recovery Scan</source>
            <translation>Quorvex Data Recovery スキャン</translation>
        </message>
        <message>
            <source>Lost Volumes Scan Information could not be saved.</source>
            <translation>失われたボリュームのスキャン情報を保存できませんでした。</translation>
        </message>
        <message>
            <source>%1 exists and is not a file.</source>
            <translation>%1 は存在しますが、ファイルではありません。</translation>
        </message>
        <message>
            <source>%1 already exists.</source>
            <translation>%1 はすでに存在します。</translation>
        </message>
        <message>
            <source>Do you want to replace it?</source>
            <translation>置き換えますか?</translation>
        </message>
        <message>
            <source>Lost Volumes Scan Information is saved successfully.</source>
            <translation>失われたボリュームのスキャン情報を保存しました。</translation>
        </message>
        <message>
            <source>The file is not a readable Lost Volumes Scan Information file.</source>
            <translation>このファイルは、読み取り可能な失われたボリュームのスキャン情報ファイルではありません。</translation>
        </message>
        <message>
            <source>Save Scan Information for Lost Volumes?</source>
            <translation>失われたボリュームのスキャン情報を保存しますか?</translation>
        </message>
        <message>
            <source>Click Yes if you wish to resume recovery at a later stage.</source>
            <translation>後で復元を再開する場合は、[はい] をクリックしてください。</translation>
        </message>
        <message>
            <source>Do you want to close Quorvex Data Recovery ?</source>
            <translation>Quorvex Data Recovery を終了しますか?</translation>
        </message>
        <message>
            <source>Refreshing drive list, Please wait...</source>
            <translation>ドライブ一覧を更新しています。お待ちください...</translation>
        </message>
        <message>
            <source>Refreshing</source>
            <translation>更新中</translation>
        </message>
        <message>
            <source>Parts of the disk could not be read (%1); volumes that lie there may be missing from the list.</source>
            <translation>ディスクの一部を読み取れませんでした (%1)。そこにあるボリュームは一覧に表示されない場合があります。</translation>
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
            <translation>オプションの選択</translation>
        </message>
        <message>
            <source>Create Image</source>
            <translation>イメージを作成</translation>
        </message>
        <message>
            <source>Recover from Existing Image</source>
            <translation>既存のイメージから復元</translation>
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
            <translation>次へ</translation>
        </message>
        <message>
            <source>Close</source>
            <translation>閉じる</translation>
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
            <translation>開くファイルを 1 つ以上選択してください</translation>
        </message>
        <message>
            <source>Some files can't be processed because of file extension mismatch.</source>
            <translation>ファイル拡張子が一致しないため、一部のファイルを処理できません。</translation>
        </message>
        <message>
            <source>Some files can't be processed because they already exist in the list.</source>
            <translation>すでにリストに存在するため、一部のファイルを処理できません。</translation>
        </message>
        <message>
            <source>Some files can't be processed because their size is less than 256 bytes.</source>
            <translation>サイズが 256 バイト未満のため、一部のファイルを処理できません。</translation>
        </message>
        <message>
            <source>The item you are trying to add is a bundle (folder that seems like a file) and can't be added</source>
            <translation>追加しようとしている項目はバンドル (ファイルのように見えるフォルダー) のため、追加できません</translation>
        </message>
        <message>
            <source>No Signature Found</source>
            <translation>シグネチャが見つかりません</translation>
        </message>
        <message>
            <source>more sample files required.</source>
            <translation>個のサンプルファイルがさらに必要です。</translation>
        </message>
        <message>
            <source>You need to provide at least 10 sample files to add a new file header.</source>
            <translation>新しいファイルヘッダーを追加するには、サンプルファイルを 10 個以上指定する必要があります。</translation>
        </message>
        <message>
            <source>Some sample files could not be read.</source>
            <translation>一部のサンプルファイルを読み取れませんでした。</translation>
        </message>
        <message>
            <source>Only %1 of the %2 sample files could be read. You need to provide at least 10 readable sample files to add a new file header.</source>
            <translation>%2 個のサンプルファイルのうち、読み取れたのは %1 個のみです。新しいファイルヘッダーを追加するには、読み取り可能なサンプルファイルを 10 個以上指定する必要があります。</translation>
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
            <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;[追加] で新しい種類のサンプルファイルを 10 個以上追加してください。シグネチャは自動で識別されます。&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
        </message>
        <message>
            <source>Add</source>
            <translation>追加</translation>
        </message>
        <message>
            <source>Reset</source>
            <translation>リセット</translation>
        </message>
        <message>
            <source>Select Group:</source>
            <translation>グループの選択:</translation>
        </message>
        <message>
            <source>Put  Average File Size:</source>
            <translation>平均サイズ:</translation>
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
            <translation>ヘッダーを 16 進形式で入力して、シグネチャを指定してください (最大 8 バイト - 例: 01 ff 0c d1 f4 00 03 05)。

また、対応するオフセット (0 ～ 511) を 10 進形式で指定してください。</translation>
        </message>
        <message>
            <source>Software Name</source>
            <translation>ソフトウェア名</translation>
        </message>
        <message>
            <source>File Extension</source>
            <translation>ファイル拡張子</translation>
        </message>
        <message>
            <source>Group</source>
            <translation>グループ</translation>
        </message>
        <message>
            <source>Max File Size</source>
            <translation>最大ファイルサイズ</translation>
        </message>
        <message>
            <source>Header 
(in hexadecimal)</source>
            <translation>ヘッダー
(16 進)</translation>
        </message>
        <message>
            <source>At offset 
(in decimal)</source>
            <translation>オフセット
(10 進)</translation>
        </message>
    </context>
    <context>
        <name>ManuallyAddHeaderWdgt</name>
        <message>
            <source>Add New File Type Anyway</source>
            <translation>新しい種類として追加</translation>
        </message>
        <message>
            <source>File extension already exists in the list.</source>
            <translation>ファイル拡張子はすでにリストに存在します。</translation>
        </message>
        <message>
            <source>If file signature is different from the one that already exists in the list, you can append the extension with new signature by clicking 'Add New File Type Anyway'.</source>
            <translation>ファイルシグネチャがリスト内の既存のものと異なる場合は、[新しい種類として追加] をクリックすると、新しいシグネチャで拡張子を追加できます。</translation>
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
            <translation>すべての項目を入力してください</translation>
        </message>
        <message>
            <source>Please enter file size between 1 KB and 2048 MB</source>
            <translation>1 KB ～ 2048 MB のファイルサイズを入力してください</translation>
        </message>
        <message>
            <source>Invalid format of header.
Follow instructions in left pane.</source>
            <translation>ヘッダーの形式が無効です。
左側のウィンドウの説明に従ってください。</translation>
        </message>
    </context>
    <context>
        <name>SignatureGroups</name>
        <message>
            <source>Application Files</source>
            <translation>アプリケーション</translation>
        </message>
        <message>
            <source>Document</source>
            <translation>ドキュメント</translation>
        </message>
        <message>
            <source>Video</source>
            <translation>ビデオ</translation>
        </message>
        <message>
            <source>Text</source>
            <translation>テキスト</translation>
        </message>
        <message>
            <source>Audio</source>
            <translation>オーディオ</translation>
        </message>
        <message>
            <source>Photos</source>
            <translation>写真</translation>
        </message>
        <message>
            <source>Archive</source>
            <translation>アーカイブ</translation>
        </message>
        <message>
            <source>Miscellaneous</source>
            <translation>その他</translation>
        </message>
    </context>
    <context>
        <name>SignatureCatalogue</name>
        <message>
            <source>Could not write the signature file</source>
            <translation>シグネチャファイルに書き込めませんでした</translation>
        </message>
        <message>
            <source>The signature file could not be read, so no file type can be added to it.</source>
            <translation>シグネチャファイルを読み取れなかったため、ファイルの種類を追加できません。</translation>
        </message>
        <message>
            <source>No more file types can be added: the signature file already holds the 20 file types of your own that it can tell apart. Remove one to add another.</source>
            <translation>これ以上ファイルの種類を追加できません。シグネチャファイルには、区別できる独自のファイルの種類がすでに上限の 20 個登録されています。追加するには、いずれかを削除してください。</translation>
        </message>
        <message>
            <source>A file header has 1 to 15 bytes.</source>
            <translation>ファイルヘッダーは 1 ～ 15 バイトです。</translation>
        </message>
        <message>
            <source>The file header must lie within the first 512 bytes of a file.</source>
            <translation>ファイルヘッダーは、ファイルの先頭 512 バイト以内にある必要があります。</translation>
        </message>
        <message>
            <source>The name of the file type must have 1 to 259 characters.</source>
            <translation>ファイルの種類の名前は 1 ～ 259 文字にする必要があります。</translation>
        </message>
        <message>
            <source>The file extension must have 1 to 15 characters.</source>
            <translation>ファイル拡張子は 1 ～ 15 文字にする必要があります。</translation>
        </message>
        <message>
            <source>The name and the extension may only hold Western European (Latin-1) characters.</source>
            <translation>名前と拡張子には、西ヨーロッパ (Latin-1) の文字のみ使用できます。</translation>
        </message>
        <message>
            <source>The file size must lie between 1 KB and 2048 MB.</source>
            <translation>ファイルサイズは 1 KB ～ 2048 MB にする必要があります。</translation>
        </message>
        <message>
            <source>This file type is not in the signature file.</source>
            <translation>このファイルの種類はシグネチャファイルにありません。</translation>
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
            <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;ファイルの種類の追加または編集:&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
        </message>
        <message>
            <source>Add File Type</source>
            <translation>ファイルの種類を追加</translation>
        </message>
        <message>
            <source>Edit File Type</source>
            <translation>ファイルの種類を編集</translation>
        </message>
        <message>
            <source>I don't know how to add file type</source>
            <translation>追加方法がわからない</translation>
        </message>
        <message>
            <source>I know how to add file type</source>
            <translation>追加方法を知っている</translation>
        </message>
        <message>
            <source>Using 'Edit Size' button, edit the average size of a file type if listed here. Not applicable to file types that support exact file size recovery.
You can delete user defined file types using 'Remove' button.</source>
            <translation>ここに表示されているファイルの種類の平均サイズは、[サイズの編集] ボタンで編集できます。正確なファイルサイズでの復元に対応しているファイルの種類には適用されません。
ユーザー定義のファイルの種類は [削除] ボタンで削除できます。</translation>
        </message>
        <message>
            <source>Edit Size</source>
            <translation>サイズの編集</translation>
        </message>
        <message>
            <source>Put New Average Size</source>
            <translation>新しい平均サイズを入力</translation>
        </message>
        <message>
            <source>Remove</source>
            <translation>削除</translation>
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
            <translation>ファイルの種類</translation>
        </message>
        <message>
            <source>Extension</source>
            <translation>拡張子</translation>
        </message>
        <message>
            <source>Size(KB)</source>
            <translation>サイズ(KB)</translation>
        </message>
        <message>
            <source>Id</source>
            <translation>ID</translation>
        </message>
        <message>
            <source>Please fill the file size</source>
            <translation>ファイルサイズを入力してください</translation>
        </message>
        <message>
            <source>Please enter file size between 1 KB and 2048 MB</source>
            <translation>1 KB ～ 2048 MB のファイルサイズを入力してください</translation>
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
            <translation>ファイルリスト:</translation>
        </message>
        <message>
            <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;For faster scanning and better recovery results, select only those file types that are to be recovered.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
            <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;スキャンを高速化し、より良い復元結果を得るには、復元するファイルの種類のみを選択してください。&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
        </message>
        <message>
            <source>Photo, Audio &amp; Video formats</source>
            <translation>写真、オーディオ、ビデオ形式</translation>
        </message>
        <message>
            <source>Document formats</source>
            <translation>ドキュメント形式</translation>
        </message>
        <message>
            <source>Archive formats</source>
            <translation>アーカイブ形式</translation>
        </message>
        <message>
            <source>Application formats</source>
            <translation>アプリケーション形式</translation>
        </message>
        <message>
            <source>Text &amp; other formats</source>
            <translation>テキストとその他の形式</translation>
        </message>
        <message>
            <source>File Type</source>
            <translation>ファイルの種類</translation>
        </message>
        <message>
            <source>Extension</source>
            <translation>拡張子</translation>
        </message>
        <message>
            <source>Size(KB)</source>
            <translation>サイズ(KB)</translation>
        </message>
        <message>
            <source>Id</source>
            <translation>ID</translation>
        </message>
        <message>
            <source>Exact Size</source>
            <translation>実サイズ</translation>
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
            <translation>詳細</translation>
        </message>
        <message>
            <source>Score</source>
            <translation>評価</translation>
        </message>
        <message>
            <source>Start Sector</source>
            <translation>開始セクター</translation>
        </message>
        <message>
            <source>Parity Order</source>
            <translation>パリティ順序</translation>
        </message>
        <message>
            <source>Block Size</source>
            <translation>ブロックサイズ</translation>
        </message>
        <message>
            <source>Select Constructed RAID</source>
            <translation>構築された RAID を選択</translation>
        </message>
        <message>
            <source>Volume(s) found</source>
            <translation>検出されたボリューム</translation>
        </message>
        <message>
            <source>HDD Order</source>
            <translation>HDD の順序</translation>
        </message>
        <message>
            <source>Left Synchronous</source>
            <translation>左同期</translation>
        </message>
        <message>
            <source>Left Asynchronous</source>
            <translation>左非同期</translation>
        </message>
        <message>
            <source>Right Synchronous</source>
            <translation>右同期</translation>
        </message>
        <message>
            <source>Right Asynchronous</source>
            <translation>右非同期</translation>
        </message>
        <message>
            <source>No Parity</source>
            <translation>パリティなし</translation>
        </message>
        <message>
            <source>KB</source>
            <translation>KB</translation>
        </message>
        <message>
            <source>Scanning process cannot be resumed from the current stage.</source>
            <translation>現在の段階からはスキャン処理を再開できません。</translation>
        </message>
        <message>
            <source>Do you wish to abort the scanning process?</source>
            <translation>スキャン処理を中止しますか?</translation>
        </message>
        <message>
            <source>Do you want to go back to reconstruct RAID again with new parameters ?</source>
            <translation>戻って、新しいパラメーターで RAID を再構築しますか?</translation>
        </message>
        <message>
            <source>Refreshing drive list, Please wait...</source>
            <translation>ドライブ一覧を更新しています。お待ちください...</translation>
        </message>
        <message>
            <source>Refreshing</source>
            <translation>更新中</translation>
        </message>
        <message>
            <source>No correct RAID parameters found based on given inputs.
Try again by providing different set of parameters.</source>
            <translation>指定された入力に基づく正しい RAID パラメーターが見つかりませんでした。
別のパラメーターの組み合わせを指定して、もう一度お試しください。</translation>
        </message>
        <message>
            <source>No RAID Volume found. Create virtual RAID hard drive to search for lost volumes.</source>
            <translation>RAID ボリュームが見つかりません。仮想 RAID ドライブを作成して、失われたボリュームを検索してください。</translation>
        </message>
        <message>
            <source>Scanning for RAID Volumes</source>
            <translation>RAID ボリュームをスキャン中</translation>
        </message>
        <message>
            <source>Searching RAID Volumes...</source>
            <translation>RAID ボリュームを検索中...</translation>
        </message>
        <message>
            <source>Select probable RAID reconstruction from above list and click 'Show Volume List' button. You can select only one list at a time.</source>
            <translation>上の一覧から RAID の再構築候補を選択し、[ボリューム一覧を表示] ボタンをクリックしてください。一度に選択できる一覧は 1 つだけです。</translation>
        </message>
        <message>
            <source>Important Information</source>
            <translation>重要な情報</translation>
        </message>
        <message>
            <source>Select RAID from the list to proceed.</source>
            <translation>続行するには、一覧から RAID を選択してください。</translation>
        </message>
        <message>
            <source>Raid-Vol %1</source>
            <translation>RAID ボリューム %1</translation>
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
            <translation>構築された RAID を選択</translation>
        </message>
        <message>
            <source>Scanning RAID Drives</source>
            <translation>RAID ドライブをスキャン中</translation>
        </message>
        <message>
            <source>Show Volume List</source>
            <translation>ボリューム一覧を表示</translation>
        </message>
        <message>
            <source>Create Virtual RAID Drive</source>
            <translation>仮想 RAID ドライブを作成</translation>
        </message>
        <message>
            <source>Stop</source>
            <translation>停止</translation>
        </message>
        <message>
            <source>Searching</source>
            <translation>検索中</translation>
        </message>
        <message>
            <source>Select probable RAID reconstruction from above list and click 'Show Volume List' button.You can select only one list at a time.</source>
            <translation>上の一覧から RAID の再構築候補を選択し、[ボリューム一覧を表示] ボタンをクリックしてください。一度に選択できる一覧は 1 つだけです。</translation>
        </message>
    </context>
    <context>
        <name>CreateImage</name>
        <message>
            <source>Create Image</source>
            <translation>イメージを作成</translation>
        </message>
        <message>
            <source>Create exact replica of the drive or partition you wish to recover data from to speed up the recovery process. </source>
            <translation>復元処理を高速化するため、データを復元するドライブまたはパーティションの完全な複製を作成します。 </translation>
        </message>
        <message>
            <source>Select the drive or partition and click on 'Start Imaging' to begin the process. </source>
            <translation>ドライブまたはパーティションを選択し、[イメージ作成] をクリックして処理を開始してください。 </translation>
        </message>
        <message>
            <source>To create an image of a particular region select the region through 'Advanced Settings' below. </source>
            <translation>特定の領域のイメージを作成するには、下の [詳細設定] で領域を選択してください。 </translation>
        </message>
        <message>
            <source>Size</source>
            <translation>サイズ</translation>
        </message>
        <message>
            <source>Local Disk</source>
            <translation>ローカルディスク</translation>
        </message>
        <message>
            <source>Physical Disk</source>
            <translation>物理ディスク</translation>
        </message>
        <message>
            <source>Removable Disk</source>
            <translation>リムーバブルディスク</translation>
        </message>
        <message>
            <source>Advanced Settings</source>
            <translation>詳細設定</translation>
        </message>
        <message>
            <source>Start Imaging</source>
            <translation>イメージ作成</translation>
        </message>
        <message>
            <source>Select Drive or Partition to Start Imaging</source>
            <translation>イメージを作成するドライブまたはパーティションを選択</translation>
        </message>
        <message>
            <source>Media Name</source>
            <translation>メディア名</translation>
        </message>
        <message>
            <source>Type</source>
            <translation>種類</translation>
        </message>
        <message>
            <source>File System</source>
            <translation>形式</translation>
        </message>
        <message>
            <source>Untitled Disk</source>
            <translation>無題のディスク</translation>
        </message>
        <message>
            <source>Source and destination volume are same. Please select another location as destination.</source>
            <translation>ソースと保存先のボリュームが同じです。保存先として別の場所を選択してください。</translation>
        </message>
        <message>
            <source>Not Enough Space Available</source>
            <translation>空き容量が不足しています</translation>
        </message>
        <message>
            <source>The drive chosen for imaging is no longer attached. No image was made.</source>
            <translation>イメージ作成用に選択したドライブはもう接続されていません。イメージは作成されませんでした。</translation>
        </message>
        <message>
            <source>Creating Media Image to Save</source>
            <translation>保存するメディアイメージを作成中</translation>
        </message>
        <message>
            <source>Exceeded limit of file name or file location.</source>
            <translation>ファイル名またはファイルの場所の長さが上限を超えています。</translation>
        </message>
        <message>
            <source>Please use short file name or file location to create image.</source>
            <translation>短いファイル名または場所を使用してイメージを作成してください。</translation>
        </message>
        <message>
            <source>The chosen name is a folder. Please choose another name for the image.</source>
            <translation>選択した名前はフォルダーです。イメージに別の名前を選択してください。</translation>
        </message>
        <message>
            <source>The image file already exists.</source>
            <translation>イメージファイルはすでに存在します。</translation>
        </message>
        <message>
            <source>Do you wish to replace it?</source>
            <translation>置き換えますか?</translation>
        </message>
        <message>
            <source>CD/DVD</source>
            <translation>CD/DVD</translation>
        </message>
        <message>
            <source>Drive</source>
            <translation>ドライブ</translation>
        </message>
    </context>
    <context>
        <name>CreatingImageWindow</name>
        <message>
            <source>Create Image</source>
            <translation>イメージを作成</translation>
        </message>
        <message>
            <source>Create exact replica of the drive or partition you wish to recover data from to speed up the recovery process. </source>
            <translation>復元処理を高速化するため、データを復元するドライブまたはパーティションの完全な複製を作成します。 </translation>
        </message>
        <message>
            <source>Select the drive or partition and click on 'Start Imaging' to begin the process. </source>
            <translation>ドライブまたはパーティションを選択し、[イメージ作成] をクリックして処理を開始してください。 </translation>
        </message>
        <message>
            <source>To create an image of a particular region select the region through 'Advanced Settings' below. </source>
            <translation>特定の領域のイメージを作成するには、下の [詳細設定] で領域を選択してください。 </translation>
        </message>
        <message>
            <source>Size</source>
            <translation>サイズ</translation>
        </message>
        <message>
            <source>Local Disk</source>
            <translation>ローカルディスク</translation>
        </message>
        <message>
            <source>Physical Disk</source>
            <translation>物理ディスク</translation>
        </message>
        <message>
            <source>Removable Disk</source>
            <translation>リムーバブルディスク</translation>
        </message>
        <message>
            <source>Scanning process cannot be resumed from the current stage.</source>
            <translation>現在の段階からはスキャン処理を再開できません。</translation>
        </message>
        <message>
            <source>Do you wish to abort the scanning process?</source>
            <translation>スキャン処理を中止しますか?</translation>
        </message>
        <message>
            <source>Stop</source>
            <translation>停止</translation>
        </message>
        <message>
            <source>Scan</source>
            <translation>スキャン</translation>
        </message>
        <message>
            <source>Creating Image</source>
            <translation>イメージを作成中</translation>
        </message>
        <message>
            <source>Image Name</source>
            <translation>イメージ名</translation>
        </message>
        <message>
            <source>Creating and saving image at: </source>
            <translation>イメージの作成・保存先: </translation>
        </message>
        <message>
            <source>Image Created Successfully</source>
            <translation>イメージが正常に作成されました</translation>
        </message>
        <message>
            <source>Image Aborted</source>
            <translation>イメージ作成中止</translation>
        </message>
        <message>
            <source>Image could not be created: %1</source>
            <translation>イメージを作成できませんでした: %1</translation>
        </message>
        <message>
            <source>Image Location:</source>
            <translation>イメージの場所:</translation>
        </message>
        <message>
            <source>Image Created On:</source>
            <translation>作成日時:</translation>
        </message>
        <message>
            <source>Image Type:</source>
            <translation>イメージの種類:</translation>
        </message>
        <message>
            <source>Local Disk Size:</source>
            <translation>サイズ:</translation>
        </message>
        <message>
            <source>File System:</source>
            <translation>ファイルシステム:</translation>
        </message>
        <message>
            <source>Local Disk Type:</source>
            <translation>種類:</translation>
        </message>
        <message>
            <source>CD</source>
            <translation>CD</translation>
        </message>
        <message>
            <source>Start Sector</source>
            <translation>開始セクター</translation>
        </message>
        <message>
            <source>End Sector</source>
            <translation>終了セクター</translation>
        </message>
        <message>
            <source>Another image is being written.</source>
            <translation>別のイメージを書き込み中です。</translation>
        </message>
        <message>
            <source>Disk Image</source>
            <translation>ディスクイメージ</translation>
        </message>
        <message>
            <source>Volume Image</source>
            <translation>ボリュームイメージ</translation>
        </message>
        <message>
            <source>Local Disk in Disk Image</source>
            <translation>ディスクイメージ内のローカルディスク</translation>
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
            <translation>ドライブの開始セクターが不明です。開始セクターの候補一覧を表示する</translation>
        </message>
        <message>
            <source>RAID Parity Order Map</source>
            <translation>RAID パリティ順序マップ</translation>
        </message>
        <message>
            <source>Select RAID Parameters</source>
            <translation>RAID パラメーターの選択</translation>
        </message>
        <message>
            <source>Select Parity Repetition/Delay</source>
            <translation>パリティの繰り返し/遅延</translation>
        </message>
        <message>
            <source>Select Stripe/Block Size</source>
            <translation>ストライプ/ブロックサイズ</translation>
        </message>
        <message>
            <source>Select one or more block size:</source>
            <translation>ブロックサイズを 1 つ以上選択:</translation>
        </message>
        <message>
            <source>Select Parity Order/Rotation</source>
            <translation>パリティの順序/ローテーション</translation>
        </message>
        <message>
            <source>Select one or more parity order:</source>
            <translation>パリティ順序を 1 つ以上選択:</translation>
        </message>
        <message>
            <source>Select one or more probable start sectors</source>
            <translation>開始セクターの候補を 1 つ以上選択</translation>
        </message>
        <message>
            <source>If desired start sector is not listed, you can add here. (Max 32 entries allowed).</source>
            <translation>目的の開始セクターが一覧にない場合は、ここで追加できます (最大 32 件)。</translation>
        </message>
        <message>
            <source>Add Sector</source>
            <translation>追加</translation>
        </message>
        <message>
            <source>RAID 6 Type</source>
            <translation>RAID 6 の種類</translation>
        </message>
        <message>
            <source>Select Hard Drives to Reconstruct RAID</source>
            <translation>RAID を再構築するハードドライブを選択</translation>
        </message>
        <message>
            <source>Move hard drives up/down for disk order</source>
            <translation>上下に移動して順序を設定</translation>
        </message>
    </context>
    <context>
        <name>RecoveryFromImage</name>
        <message>
            <source>Scan</source>
            <translation>スキャン</translation>
        </message>
        <message>
            <source>Recovery from Image</source>
            <translation>イメージから復元</translation>
        </message>
        <message>
            <source>Add</source>
            <translation>追加</translation>
        </message>
        <message>
            <source>Remove</source>
            <translation>削除</translation>
        </message>
        <message>
            <source>Reset</source>
            <translation>リセット</translation>
        </message>
        <message>
            <source>All existing drive images that have been found are listed here. </source>
            <translation>検出された既存のドライブイメージがすべてここに一覧表示されます。 </translation>
        </message>
        <message>
            <source>To begin recovering your data from any of the images, please select the desired image file from the 'Image Name' section and click on 'Scan' to begin the data recovery process.</source>
            <translation>いずれかのイメージからデータの復元を開始するには、[イメージ名] セクションで目的のイメージファイルを選択し、[スキャン] をクリックしてデータ復元処理を開始してください。</translation>
        </message>
        <message>
            <source>Image Name</source>
            <translation>イメージ名</translation>
        </message>
        <message>
            <source>Size</source>
            <translation>サイズ</translation>
        </message>
        <message>
            <source>Image Location:</source>
            <translation>イメージの場所:</translation>
        </message>
        <message>
            <source>Image Created On:</source>
            <translation>作成日時:</translation>
        </message>
        <message>
            <source>Image Type:</source>
            <translation>イメージの種類:</translation>
        </message>
        <message>
            <source>Local Disk Size:</source>
            <translation>サイズ:</translation>
        </message>
        <message>
            <source>File System:</source>
            <translation>ファイルシステム:</translation>
        </message>
        <message>
            <source>Local Disk Type:</source>
            <translation>種類:</translation>
        </message>
        <message>
            <source>Local Disk in Disk Image</source>
            <translation>ディスクイメージ内のローカルディスク</translation>
        </message>
        <message>
            <source>Open File</source>
            <translation>ファイルを開く</translation>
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
            <translation>メディア名</translation>
        </message>
        <message>
            <source>ID</source>
            <translation>ID</translation>
        </message>
        <message>
            <source>Label</source>
            <translation>ラベル</translation>
        </message>
        <message>
            <source>Type</source>
            <translation>種類</translation>
        </message>
        <message>
            <source>Size</source>
            <translation>サイズ</translation>
        </message>
        <message>
            <source>File System</source>
            <translation>形式</translation>
        </message>
        <message>
            <source>Disk No</source>
            <translation>番号</translation>
        </message>
        <message>
            <source>Select Volume to Recover Data</source>
            <translation>データを復元するボリュームを選択</translation>
        </message>
        <message>
            <source>Reconstruct RAID</source>
            <translation>RAID を再構築</translation>
        </message>
        <message>
            <source>Load Reconstructed RAID</source>
            <translation>再構築済み RAID を読込</translation>
        </message>
        <message>
            <source>Scan</source>
            <translation>スキャン</translation>
        </message>
        <message>
            <source>RAID Recovery</source>
            <translation>RAID 復元</translation>
        </message>
        <message>
            <source>Select the RAID Volume and click 'Scan' to begin the recovery process. </source>
            <translation>RAID ボリュームを選択し、[スキャン] をクリックして復元処理を開始してください。 </translation>
        </message>
        <message>
            <source>If your volume is not displayed in the list, select Physical Disk and click 'Scan' to search for lost volumes. </source>
            <translation>ボリュームが一覧に表示されない場合は、[物理ディスク] を選択し、[スキャン] をクリックして失われたボリュームを検索してください。 </translation>
        </message>
        <message>
            <source>Physical Disk</source>
            <translation>物理ディスク</translation>
        </message>
        <message>
            <source>Volume(s)</source>
            <translation>ボリューム</translation>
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
            <translation>仮想ドライブ</translation>
        </message>
        <message>
            <source>Refreshing drive list, Please wait...</source>
            <translation>ドライブ一覧を更新しています。お待ちください...</translation>
        </message>
        <message>
            <source>Refreshing</source>
            <translation>更新中</translation>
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
            <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Quorvex Data Recovery は、保存されたスキャン情報から未完了のスキャンを再開できます。[復元を再開] をクリックしてください。 &lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
        </message>
        <message>
            <source>Resume Recovery</source>
            <translation>復元を再開</translation>
        </message>
        <message>
            <source>Add</source>
            <translation>追加</translation>
        </message>
        <message>
            <source>Remove</source>
            <translation>削除</translation>
        </message>
        <message>
            <source>Reset</source>
            <translation>リセット</translation>
        </message>
        <message>
            <source>Resume Recovery:</source>
            <translation>復元を再開:</translation>
        </message>
    </context>
    <context>
        <name>ResumeRecovery</name>
        <message>
            <source>%1, image file %2 (attach it again as a loop device)</source>
            <translation>%1、イメージファイル %2 (ループデバイスとして再接続してください)</translation>
        </message>
        <message>
            <source>it cannot be read (%1).</source>
            <translation>読み取れません (%1)。</translation>
        </message>
        <message>
            <source>it is not a scan information file of Quorvex Data Recovery.</source>
            <translation>Quorvex Data Recovery のスキャン情報ファイルではありません。</translation>
        </message>
        <message>
            <source>it is cut short: the file ends inside its header.</source>
            <translation>途中で切れています: ファイルがヘッダーの途中で終わっています。</translation>
        </message>
        <message>
            <source>it was written by another version of Quorvex Data Recovery.</source>
            <translation>別のバージョンの Quorvex Data Recovery で書き込まれました。</translation>
        </message>
        <message>
            <source>its contents are damaged or cut short.</source>
            <translation>内容が破損しているか、途中で切れています。</translation>
        </message>
        <message>
            <source>The scan information file %1 cannot be resumed: %2</source>
            <translation>スキャン情報ファイル %1 を再開できません: %2</translation>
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
            <translation>ファイル名: </translation>
        </message>
        <message>
            <source>File Size: </source>
            <translation>ファイルサイズ: </translation>
        </message>
        <message>
            <source>File Location: </source>
            <translation>ファイルの場所: </translation>
        </message>
        <message>
            <source>Saved Scan Type: </source>
            <translation>保存済みスキャンの種類: </translation>
        </message>
        <message>
            <source>Lost Volumes Saved Scan</source>
            <translation>失われたボリュームの保存済みスキャン</translation>
        </message>
        <message>
            <source>Scan Information of: </source>
            <translation>スキャン情報の対象: </translation>
        </message>
        <message>
            <source>Scan Date: </source>
            <translation>スキャン日時: </translation>
        </message>
        <message>
            <source>It is not a valid scan file.</source>
            <translation>有効なスキャンファイルではありません。</translation>
        </message>
        <message>
            <source>Please select a valid scan file or Image that is created by Quorvex Data Recovery.</source>
            <translation>Quorvex Data Recovery で作成された有効なスキャンファイルまたはイメージを選択してください。</translation>
        </message>
        <message>
            <source>Open File</source>
            <translation>ファイルを開く</translation>
        </message>
        <message>
            <source>Untitled Disk</source>
            <translation>無題のディスク</translation>
        </message>
        <message>
            <source>Checking connected drives...</source>
            <translation>接続されたドライブを確認中...</translation>
        </message>
        <message>
            <source>Refreshing list...</source>
            <translation>一覧を更新中...</translation>
        </message>
        <message>
            <source>Please make sure to connect the media whose scan information is being used for recovery.</source>
            <translation>復元に使用するスキャン情報のメディアが接続されていることを確認してください。</translation>
        </message>
        <message>
            <source>If scan information is of an image file please verify that it is present at the same location.</source>
            <translation>スキャン情報がイメージファイルのものである場合は、そのファイルが同じ場所にあることを確認してください。</translation>
        </message>
        <message>
            <source>Drive/Media or Image Name : </source>
            <translation>ドライブ/メディア/イメージ名: </translation>
        </message>
        <message>
            <source>The scanned medium was not found.</source>
            <translation>スキャンしたメディアが見つかりませんでした。</translation>
        </message>
    </context>
    <context>
        <name>MacFileSys</name>
        <message>
            <source>FAT Folders</source>
            <translation>FAT フォルダー</translation>
        </message>
        <message>
            <source>NTFS Folders</source>
            <translation>NTFS フォルダー</translation>
        </message>
        <message>
            <source>Folder</source>
            <translation>フォルダー</translation>
        </message>
    </context>
    <context>
        <name>ScanInfo</name>
        <message>
            <source>This scan cannot be saved.</source>
            <translation>このスキャンは保存できません。</translation>
        </message>
        <message>
            <source>This scan cannot be loaded.</source>
            <translation>このスキャンは読み込めません。</translation>
        </message>
        <message>
            <source>The path of the scanned image is too long to be saved: %1</source>
            <translation>スキャンしたイメージのパスが長すぎるため保存できません: %1</translation>
        </message>
        <message>
            <source>A scan of a volume with clusters of 32 MB cannot be saved.</source>
            <translation>クラスターサイズが 32 MB のボリュームのスキャンは保存できません。</translation>
        </message>
        <message>
            <source>The exFAT work files of this scan cannot be read.</source>
            <translation>このスキャンの exFAT 作業ファイルを読み取れません。</translation>
        </message>
        <message>
            <source>The work files of the scan cannot be made in the program's private folder.</source>
            <translation>プログラムの非公開フォルダーにスキャンの作業ファイルを作成できません。</translation>
        </message>
        <message>
            <source>The source path is too long to be saved: %1</source>
            <translation>ソースのパスが長すぎるため保存できません: %1</translation>
        </message>
        <message>
            <source>The source name is too long to be saved: %1</source>
            <translation>ソースの名前が長すぎるため保存できません: %1</translation>
        </message>
        <message>
            <source>the engine tables do not match the header</source>
            <translation>エンジンのテーブルがヘッダーと一致しません</translation>
        </message>
        <message>
            <source>unknown scan file kind</source>
            <translation>不明な種類のスキャンファイルです</translation>
        </message>
        <message>
            <source>too many drive-list records</source>
            <translation>ドライブ一覧の項目が多すぎます</translation>
        </message>
        <message>
            <source>a found entry's name does not fit its record</source>
            <translation>見つかった項目の名前がレコードに収まりません</translation>
        </message>
        <message>
            <source>a lost-volume file holds volumes only</source>
            <translation>失われたボリュームのファイルにはボリュームしか保存できません</translation>
        </message>
        <message>
            <source>damaged scan file</source>
            <translation>スキャンファイルが破損しています</translation>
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
            <translation>スキャン中にプレビューをオフにすると、スキャン時間を大幅に短縮できます。</translation>
        </message>
        <message>
            <source>Preview corrupt photos in safe mode</source>
            <translation>破損した写真をセーフモードでプレビュー</translation>
        </message>
        <message>
            <source>This option shows preview of corrupt photos in safe mode. It takes some additional time in processing.</source>
            <translation>このオプションでは、破損した写真のプレビューをセーフモードで表示します。処理に多少時間がかかります。</translation>
        </message>
        <message>
            <source>Preview:</source>
            <translation>プレビュー:</translation>
        </message>
    </context>
    <context>
        <name>GeneralPreference</name>
        <message>
            <source>Turn On Preview</source>
            <translation>プレビューをオン</translation>
        </message>
        <message>
            <source>Turn Off Preview</source>
            <translation>プレビューをオフ</translation>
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
            <translation>詳細設定</translation>
        </message>
        <message>
            <source>Resume Recovery</source>
            <translation>復元を再開</translation>
        </message>
        <message>
            <source>Preview</source>
            <translation>プレビュー</translation>
        </message>
        <message>
            <source>File List</source>
            <translation>ファイルリスト</translation>
        </message>
        <message>
            <source>Add File Type</source>
            <translation>種類を追加</translation>
        </message>
        <message>
            <source>Update</source>
            <translation>更新</translation>
        </message>
        <message>
            <source>Help</source>
            <translation>ヘルプ</translation>
        </message>
        <message>
            <source>Languages</source>
            <translation>言語</translation>
        </message>
        <message>
            <source>Close</source>
            <translation>閉じる</translation>
        </message>
        <message>
            <source>New Header Added Successfully.</source>
            <translation>新しいヘッダーを追加しました。</translation>
        </message>
        <message>
            <source>New header will be listed in the file format group under Advanced Settings.</source>
            <translation>新しいヘッダーは、[詳細設定] のファイル形式グループに表示されます。</translation>
        </message>
        <message>
            <source>Failed to add new header.</source>
            <translation>新しいヘッダーを追加できませんでした。</translation>
        </message>
        <message>
            <source>New header can't be processed due to zero average size of file.</source>
            <translation>ファイルの平均サイズが 0 のため、新しいヘッダーを処理できません。</translation>
        </message>
        <message>
            <source>For adding a new header, put average file size between 1 KB and 2048 MB.</source>
            <translation>新しいヘッダーを追加するには、平均ファイルサイズを 1 KB ～ 2048 MB で入力してください。</translation>
        </message>
    </context>
    <context>
        <name>ThreadForSavingScanInfo</name>
        <message>
            <source>Invalid Handle</source>
            <translation>無効なハンドル</translation>
        </message>
        <message>
            <source>The chosen name is not a regular file.</source>
            <translation>選択した名前は通常のファイルではありません。</translation>
        </message>
        <message>
            <source>The file could not be written</source>
            <translation>ファイルに書き込めませんでした</translation>
        </message>
        <message>
            <source>The file could not be closed</source>
            <translation>ファイルを閉じることができませんでした</translation>
        </message>
        <message>
            <source>Scan information is being saved or loaded. Please wait.</source>
            <translation>スキャン情報を保存または読み込み中です。お待ちください。</translation>
        </message>
        <message>
            <source>The path is too long for a scan information file: %1</source>
            <translation>スキャン情報ファイルのパスが長すぎます: %1</translation>
        </message>
        <message>
            <source>This scan cannot be saved.</source>
            <translation>このスキャンは保存できません。</translation>
        </message>
        <message>
            <source>A found entry's name does not fit the file: %1</source>
            <translation>検出された項目の名前がファイルに収まりません: %1</translation>
        </message>
        <message>
            <source>Error in Scan File</source>
            <translation>スキャンファイルのエラー</translation>
        </message>
        <message>
            <source>The scanned source was not found.</source>
            <translation>スキャンしたソースが見つかりませんでした。</translation>
        </message>
        <message>
            <source>Untitled Disk</source>
            <translation>無題のディスク</translation>
        </message>
        <message>
            <source>Entries Found</source>
            <translation>検出された項目</translation>
        </message>
    </context>
    <context>
        <name>ScanInfoWindowLink</name>
        <message>
            <source>SaveScanInformation</source>
            <translation>スキャン情報の保存</translation>
        </message>
        <message>
            <source>The file already exists.</source>
            <translation>ファイルはすでに存在します。</translation>
        </message>
        <message>
            <source>Do you want to replace %1?</source>
            <translation>%1 を置き換えますか?</translation>
        </message>
        <message>
            <source>Saved Scan</source>
            <translation>保存済みスキャン</translation>
        </message>
        <message>
            <source>Scan information is being saved or loaded. Please wait.</source>
            <translation>スキャン情報を保存または読み込み中です。お待ちください。</translation>
        </message>
        <message>
            <source>The path is too long for a scan information file: %1</source>
            <translation>スキャン情報ファイルのパスが長すぎます: %1</translation>
        </message>
        <message>
            <source>Scan information is saved successfully.</source>
            <translation>スキャン情報を保存しました。</translation>
        </message>
        <message>
            <source>Scan information saving aborted.</source>
            <translation>スキャン情報の保存を中止しました。</translation>
        </message>
        <message>
            <source>Scan information could not be saved.</source>
            <translation>スキャン情報を保存できませんでした。</translation>
        </message>
    </context>
    <context>
        <name>QPreferencesMainWindow</name>
        <message>
            <source>English</source>
            <translation>英語</translation>
        </message>
        <message>
            <source>German</source>
            <translation>ドイツ語</translation>
        </message>
        <message>
            <source>French</source>
            <translation>フランス語</translation>
        </message>
        <message>
            <source>Italian</source>
            <translation>イタリア語</translation>
        </message>
        <message>
            <source>Spanish</source>
            <translation>スペイン語</translation>
        </message>
        <message>
            <source>Japanese</source>
            <translation>日本語</translation>
        </message>
        <message>
            <source>Chinese</source>
            <translation>中国語</translation>
        </message>
    </context>
    <context>
        <name>GetVol</name>
        <message>
            <source>FreeSpace</source>
            <translation>空き領域</translation>
        </message>
        <message>
            <source>Untitled</source>
            <translation>無題</translation>
        </message>
    </context>
    <context>
        <name>GlobalApp</name>
        <message>
            <source>The signature file "%1" is missing. Deep scans cannot recognise files by their contents until it is restored.</source>
            <translation>シグネチャファイル "%1" が見つかりません。このファイルが元に戻されるまで、ディープスキャンではファイルを内容から認識できません。</translation>
        </message>
        <message>
            <source>The signature file "%1" could not be read. Deep scans cannot recognise files by their contents until it is restored.</source>
            <translation>シグネチャファイル "%1" を読み取れませんでした。このファイルが元に戻されるまで、ディープスキャンではファイルを内容から認識できません。</translation>
        </message>
        <message>
            <source>The signature file "%1" is empty. Deep scans cannot recognise files by their contents until it is restored.</source>
            <translation>シグネチャファイル "%1" が空です。このファイルが元に戻されるまで、ディープスキャンではファイルを内容から認識できません。</translation>
        </message>
        <message>
            <source>The signature file "%1" is damaged. Only its first %2 signatures are used.</source>
            <translation>シグネチャファイル "%1" が破損しています。最初の %2 個のシグネチャのみを使用します。</translation>
        </message>
    </context>
    <context>
        <name>QCreateImageThread</name>
        <message>
            <source>The image file could not be written to the end: %1. Check that the destination has enough free space.</source>
            <translation>イメージファイルを最後まで書き込めませんでした: %1。保存先に十分な空き容量があることを確認してください。</translation>
        </message>
        <message>
            <source>The image file could not be created: %1</source>
            <translation>イメージファイルを作成できませんでした: %1</translation>
        </message>
        <message>
            <source>Reading Sector  </source>
            <translation>セクターを読み取り中  </translation>
        </message>
        <message>
            <source> of  </source>
            <translation> /  </translation>
        </message>
        <message>
            <source>Processed </source>
            <translation>処理済み </translation>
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
            <translation>このソースのイメージは作成できません。</translation>
        </message>
        <message>
            <source>The source could not be opened: %1</source>
            <translation>ソースを開けませんでした: %1</translation>
        </message>
    </context>
    <context>
        <name>QSavingFilesThread</name>
        <message>
            <source>File</source>
            <translation>ファイル</translation>
        </message>
        <message>
            <source>cannot be created: %1</source>
            <translation>作成できません: %1</translation>
        </message>
        <message>
            <source>not saved: its data could not be read</source>
            <translation>保存されませんでした: データを読み取れませんでした</translation>
        </message>
        <message>
            <source>write failed: %1</source>
            <translation>書き込みに失敗しました: %1</translation>
        </message>
        <message>
            <source>incomplete: saving was stopped</source>
            <translation>不完全: 保存が停止されました</translation>
        </message>
        <message>
            <source>incomplete: unreadable sectors were written as zeros</source>
            <translation>不完全: 読み取れないセクターはゼロで書き込まれました</translation>
        </message>
        <message>
            <source>incomplete: the data ends before the file's size</source>
            <translation>不完全: ファイルサイズに達する前にデータが終わっています</translation>
        </message>
        <message>
            <source>the volume is not open</source>
            <translation>ボリュームが開かれていません</translation>
        </message>
        <message>
            <source>the %1 volume is not open</source>
            <translation>%1 ボリュームが開かれていません</translation>
        </message>
        <message>
            <source>the CD/DVD drive is not open</source>
            <translation>CD/DVD ドライブが開かれていません</translation>
        </message>
        <message>
            <source>the HFS volume is not open</source>
            <translation>HFS ボリュームが開かれていません</translation>
        </message>
        <message>
            <source>NTFS records of this volume cannot be read</source>
            <translation>このボリュームの NTFS レコードを読み取れません</translation>
        </message>
        <message>
            <source>not saved: its first sector cannot be placed</source>
            <translation>保存されませんでした: 先頭セクターの位置を特定できません</translation>
        </message>
        <message>
            <source>not saved: its header could not be read</source>
            <translation>保存されませんでした: ヘッダーを読み取れませんでした</translation>
        </message>
        <message>
            <source>incomplete: the clip's media could not be searched for</source>
            <translation>不完全: クリップのメディアデータを検索できませんでした</translation>
        </message>
        <message>
            <source>incomplete: the clip's media was not found again</source>
            <translation>不完全: クリップのメディアデータが再検出されませんでした</translation>
        </message>
        <message>
            <source>incomplete: a read of the clip failed</source>
            <translation>不完全: クリップの読み取りに失敗しました</translation>
        </message>
        <message>
            <source>not saved: the file's first sector cannot be placed</source>
            <translation>保存されませんでした: ファイルの先頭セクターの位置を特定できません</translation>
        </message>
        <message>
            <source>not saved: the embedded picture claims %1 bytes</source>
            <translation>保存されませんでした: 埋め込み画像のサイズが %1 バイトと示されています</translation>
        </message>
        <message>
            <source>Saving Files...</source>
            <translation>ファイルを保存中...</translation>
        </message>
        <message>
            <source>the destination cannot be opened: %1</source>
            <translation>保存先を開けません: %1</translation>
        </message>
        <message>
            <source>#Root</source>
            <translation>#Root</translation>
        </message>
        <message>
            <source>the archive cannot be created: %1</source>
            <translation>アーカイブを作成できません: %1</translation>
        </message>
        <message>
            <source>the archive could not be finished and was removed: %1</source>
            <translation>アーカイブを完成できなかったため、削除しました: %1</translation>
        </message>
        <message>
            <source>not saved: the archive %1 could not be finished</source>
            <translation>保存されませんでした: アーカイブ %1 を完成できませんでした</translation>
        </message>
        <message>
            <source>the folder cannot be created: %1</source>
            <translation>フォルダーを作成できません: %1</translation>
        </message>
        <message>
            <source>Folder</source>
            <translation>フォルダー</translation>
        </message>
        <message>
            <source>not saved: the folders nest too deep</source>
            <translation>保存されませんでした: フォルダーの階層が深すぎます</translation>
        </message>
        <message>
            <source>no saver for this file system</source>
            <translation>このファイルシステムに対応する保存処理がありません</translation>
        </message>
    </context>
    <context>
        <name>ThreadForSearchVolume</name>
        <message>
            <source>Reading Sector</source>
            <translation>セクターを読み取り中</translation>
        </message>
        <message>
            <source> of </source>
            <translation> / </translation>
        </message>
        <message>
            <source>Std Vol </source>
            <translation>標準ボリューム </translation>
        </message>
        <message>
            <source>Verifying volumes</source>
            <translation>ボリュームを検証中</translation>
        </message>
        <message>
            <source>Adv Vol </source>
            <translation>詳細ボリューム </translation>
        </message>
    </context>
    <context>
        <name>SelectRegionWidget</name>
        <message>
            <source>The ending sector is the last sector copied into the image; it is included.</source>
            <translation>終了セクターはイメージにコピーされる最後のセクターで、範囲に含まれます。</translation>
        </message>
    </context>
    <context>
        <name>CreatingImageWindow</name>
        <message>
            <source>the image holds %1 sectors where %2 were to be copied.</source>
            <translation>イメージには %1 セクターしかありません (コピー予定は %2 セクター)。</translation>
        </message>
    </context>
    <context>
        <name>RecoveryFromImage</name>
        <message>
            <source>"%1" is not a disk image made by this program: its name does not end in ".img". Raw copies and CD/DVD images (.iso) cannot be added here.</source>
            <translation>「%1」はこのプログラムで作成したディスクイメージではありません。名前が「.img」で終わっていません。RAW コピーや CD/DVD イメージ (.iso) はここに追加できません。</translation>
        </message>
        <message>
            <source>"%1" is not a regular file.</source>
            <translation>「%1」は通常のファイルではありません。</translation>
        </message>
        <message>
            <source>"%1" is too short to be a disk image made by this program.</source>
            <translation>「%1」はこのプログラムで作成したディスクイメージとしては短すぎます。</translation>
        </message>
        <message>
            <source>"%1" cannot be read: %2</source>
            <translation>「%1」を読み取れません: %2</translation>
        </message>
        <message>
            <source>"%1" does not end with the trailer of this program's disk images: it is a raw copy or an image made by another program.</source>
            <translation>「%1」の末尾にはこのプログラムのディスクイメージの終端ブロックがありません。RAW コピーか、別のプログラムで作成したイメージです。</translation>
        </message>
        <message>
            <source>"%1" is an image of a CD or DVD; this page scans images of disks and volumes.</source>
            <translation>「%1」は CD または DVD のイメージです。このページではディスクとボリュームのイメージをスキャンします。</translation>
        </message>
        <message>
            <source>"%1" records a kind of source that this page cannot scan.</source>
            <translation>「%1」には、このページでスキャンできない種類のソースが記録されています。</translation>
        </message>
        <message>
            <source>The file cannot be added.</source>
            <translation>このファイルは追加できません。</translation>
        </message>
        <message>
            <source>"%1" is not a disk image made by this program: its name does not end in ".img". Raw copies of disks cannot be added here.</source>
            <translation>「%1」はこのプログラムで作成されたディスクイメージではありません (名前が「.img」で終わっていません)。ディスクの生のコピーはここに追加できません。</translation>
        </message>
        <message>
            <source>The disc cannot be read.</source>
            <translation>ディスクを読み取れません。</translation>
        </message>
        <message>
            <source>"%1" cannot be read as a CD or DVD.</source>
            <translation>「%1」を CD または DVD として読み取れません。</translation>
        </message>
    </context>
    <context>
        <name>ImageTrailer</name>
        <message>
            <source>Physical Disk Image </source>
            <translation>物理ディスクイメージ </translation>
        </message>
        <message>
            <source>Local Disk Image </source>
            <translation>ローカルディスクイメージ </translation>
        </message>
        <message>
            <source>CD Image </source>
            <translation>CD イメージ </translation>
        </message>
        <message>
            <source>Removable Disk Image </source>
            <translation>リムーバブルディスクイメージ </translation>
        </message>
        <message>
            <source>Undefined Image Format</source>
            <translation>未定義のイメージ形式</translation>
        </message>
        <message>
            <source>Image is not created by Quorvex Data Recovery</source>
            <translation>このイメージは Quorvex Data Recovery で作成されたものではありません</translation>
        </message>
    </context>
    <context>
        <name>RAIDBuildDialog</name>
        <message>
            <source>Select at least 2 Hard Drives to Build RAID 0.</source>
            <translation>RAID 0 を構築するには、ハードドライブを 2 台以上選択してください。</translation>
        </message>
        <message>
            <source>Select at least 4 Hard Drives to Build RAID 6.

Replace failed drive with 'Missing or Corrupt/Bad RAID Disk' entry to complete order.</source>
            <translation>RAID 6 を構築するには、ハードドライブを 4 台以上選択してください。

障害が発生したドライブは「欠落または破損/不良 RAID ディスク」エントリで置き換えて、順序を完成させてください。</translation>
        </message>
    </context>
    <context>
        <name>Help</name>
        <message>
            <source>No program on this system opens it. The file is here:
%1</source>
            <translation>このシステムには開けるプログラムがありません。ファイルの場所:
%1</translation>
        </message>
        <message>
            <source>No program on this system opens it. The page is at:
%1</source>
            <translation>このシステムには開けるプログラムがありません。ページのアドレス:
%1</translation>
        </message>
        <message>
            <source>The document could not be opened.</source>
            <translation>ドキュメントを開けませんでした。</translation>
        </message>
    </context>
    <context>
        <name>UnreadableAreasLink</name>
        <message>
            <source>Show the areas of the source that could not be read</source>
            <translation>読み取れなかったソースの領域を表示</translation>
        </message>
    </context>
    <context>
        <name>UnreadableRanges</name>
        <message>
            <source>The source could not be opened</source>
            <translation>ソースを開けませんでした</translation>
        </message>
        <message>
            <source>Beyond the end of the device</source>
            <translation>デバイスの末尾を超えています</translation>
        </message>
        <message>
            <source>Beyond the end of the image file</source>
            <translation>イメージファイルの末尾を超えています</translation>
        </message>
        <message>
            <source>Read error</source>
            <translation>読み取りエラー</translation>
        </message>
    </context>
    <context>
        <name>UnreadableRangesDialog</name>
        <message>
            <source>Unreadable Areas</source>
            <translation>読み取れない領域</translation>
        </message>
        <message>
            <source>First Sector</source>
            <translation>開始セクター</translation>
        </message>
        <message>
            <source>Sectors</source>
            <translation>セクター数</translation>
        </message>
        <message>
            <source>Size</source>
            <translation>サイズ</translation>
        </message>
        <message>
            <source>Reason</source>
            <translation>原因</translation>
        </message>
        <message>
            <source>The first %1 are listed.</source>
            <translation>最初の %1 件を表示しています。</translation>
        </message>
        <message>
            <source>Files and folders stored there are marked as partly unreadable.</source>
            <translation>そこに保存されているファイルとフォルダーは、一部読み取れないものとしてマークされます。</translation>
        </message>
    </context>
    <context>
        <name>LostVolumeFile</name>
        <message>
            <source>not a lost-volume file</source>
            <translation>失われたボリュームのファイルではありません</translation>
        </message>
        <message>
            <source>a stored node is not a found volume</source>
            <translation>保存された項目が見つかったボリュームではありません</translation>
        </message>
        <message>
            <source>a stored FAT volume has an impossible geometry</source>
            <translation>保存された FAT ボリュームの構造があり得ない値です</translation>
        </message>
        <message>
            <source>the disk image %1 is not a regular file</source>
            <translation>ディスクイメージ %1 は通常のファイルではありません</translation>
        </message>
        <message>
            <source>the file is larger than any lost-volume file</source>
            <translation>失われたボリュームのファイルとしては大きすぎます</translation>
        </message>
    </context>
    <context>
        <name>RegularFile</name>
        <message>
            <source>no file</source>
            <translation>ファイルがありません</translation>
        </message>
        <message>
            <source>not a regular file</source>
            <translation>通常のファイルではありません</translation>
        </message>
        <message>
            <source>the file is too large</source>
            <translation>ファイルが大きすぎます</translation>
        </message>
        <message>
            <source>the file is too short</source>
            <translation>ファイルが短すぎます</translation>
        </message>
        <message>
            <source>short read</source>
            <translation>読み込みが途中で終わりました</translation>
        </message>
        <message>
            <source>not enough memory to read the file</source>
            <translation>ファイルを読み取るためのメモリが不足しています</translation>
        </message>
    </context>
</TS>
