<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
    <context>
        <name>CDosPartition</name>
        <message>
            <source>Raw Data</source>
            <translation>生データ</translation>
        </message>
        <message>
            <source>Entries Found</source>
            <translation>件の項目を検出</translation>
        </message>
        <message>
            <source>Comparing FAT copies</source>
            <translation>FAT のコピーを比較中</translation>
        </message>
        <message>
            <source>Verifying FAT </source>
            <translation>FAT を検証中 </translation>
        </message>
        <message>
            <source>Loading FAT</source>
            <translation>FAT を読み込み中</translation>
        </message>
        <message>
            <source>Searching critical information...</source>
            <translation>重要な情報を検索中...</translation>
        </message>
        <message>
            <source>Updating Large File</source>
            <translation>大きなファイルを更新中</translation>
        </message>
        <message>
            <source>for cluster</source>
            <translation>対象クラスター</translation>
        </message>
        <message>
            <source>Lost Folders</source>
            <translation>失われたフォルダー</translation>
        </message>
        <message>
            <source>Folder</source>
            <translation>フォルダー</translation>
        </message>
        <message>
            <source>NTFS Folders</source>
            <translation>NTFS フォルダー</translation>
        </message>
        <message>
            <source>Untitled Disk</source>
            <translation>無題のディスク</translation>
        </message>
        <message>
            <source>Reading Cluster  </source>
            <translation>クラスターを読み取り中  </translation>
        </message>
        <message>
            <source> of  </source>
            <translation> /  </translation>
        </message>
        <message>
            <source>Reading sector </source>
            <translation>セクターを読み取り中 </translation>
        </message>
        <message>
            <source> of </source>
            <translation> / </translation>
        </message>
        <message>
            <source>Reading Cluster </source>
            <translation>クラスターを読み取り中 </translation>
        </message>
        <message>
            <source> for Broken Entries </source>
            <translation> (破損したエントリ) </translation>
        </message>
    </context>
    <context>
        <name>CexFAT</name>
        <message>
            <source>Raw Data</source>
            <translation>生データ</translation>
        </message>
        <message>
            <source>Entries Found</source>
            <translation>件の項目を検出</translation>
        </message>
        <message>
            <source>Reading Cluster </source>
            <translation>クラスターを読み取り中 </translation>
        </message>
        <message>
            <source> of </source>
            <translation> / </translation>
        </message>
        <message>
            <source>Lost Folders</source>
            <translation>失われたフォルダー</translation>
        </message>
        <message>
            <source>Folder</source>
            <translation>フォルダー</translation>
        </message>
        <message>
            <source>FAT Folders</source>
            <translation>FAT フォルダー</translation>
        </message>
        <message>
            <source>NTFS Folders</source>
            <translation>NTFS フォルダー</translation>
        </message>
        <message>
            <source>The work folder lies on the scanned volume</source>
            <translation>作業フォルダーがスキャン対象のボリューム上にあります</translation>
        </message>
        <message>
            <source>Verify FAT</source>
            <translation>FAT を検証中</translation>
        </message>
        <message>
            <source>Loading FAT</source>
            <translation>FAT を読み込み中</translation>
        </message>
        <message>
            <source>Searching Critical Information</source>
            <translation>重要な情報を検索中</translation>
        </message>
        <message>
            <source>Untitled Disk</source>
            <translation>無題のディスク</translation>
        </message>
    </context>
    <context>
        <name>LinuxFileSys</name>
        <message>
            <source>Raw Data</source>
            <translation>生データ</translation>
        </message>
        <message>
            <source>Entries Found</source>
            <translation>件の項目を検出</translation>
        </message>
        <message>
            <source>Reading Block </source>
            <translation>ブロックを読み取り中 </translation>
        </message>
        <message>
            <source>of</source>
            <translation>/</translation>
        </message>
        <message>
            <source>Folder</source>
            <translation>フォルダー</translation>
        </message>
        <message>
            <source>Lost Folders</source>
            <translation>失われたフォルダー</translation>
        </message>
        <message>
            <source>FAT Folders</source>
            <translation>FAT フォルダー</translation>
        </message>
        <message>
            <source>NTFS Folders</source>
            <translation>NTFS フォルダー</translation>
        </message>
        <message>
            <source>Untitled Disk</source>
            <translation>無題のディスク</translation>
        </message>
        <message>
            <source>Searching critical information...</source>
            <translation>重要な情報を検索中...</translation>
        </message>
        <message>
            <source>Reading sector</source>
            <translation>セクターを読み取り中</translation>
        </message>
    </context>
    <context>
        <name>MacFileSys</name>
        <message>
            <source>Gathering files and folders information...</source>
            <translation>ファイルとフォルダーの情報を収集中...</translation>
        </message>
        <message>
            <source>Lost Folders</source>
            <translation>失われたフォルダー</translation>
        </message>
        <message>
            <source>Creating Directory Tree...</source>
            <translation>フォルダー ツリーを作成中...</translation>
        </message>
        <message>
            <source>Reading Sector </source>
            <translation>セクターを読み取り中 </translation>
        </message>
        <message>
            <source> of </source>
            <translation> / </translation>
        </message>
        <message>
            <source>Getting catalog file node size...</source>
            <translation>カタログ ファイルのノード サイズを取得中...</translation>
        </message>
        <message>
            <source>Raw Data</source>
            <translation>生データ</translation>
        </message>
        <message>
            <source>Updating &amp; filtering directory entries</source>
            <translation>フォルダー エントリを更新およびフィルター中</translation>
        </message>
        <message>
            <source>Updating directory entries</source>
            <translation>フォルダー エントリを更新中</translation>
        </message>
        <message>
            <source>Please wait...</source>
            <translation>お待ちください...</translation>
        </message>
        <message>
            <source>Updating file entries information...</source>
            <translation>ファイル エントリの情報を更新中...</translation>
        </message>
        <message>
            <source>Updating file entries size...</source>
            <translation>ファイル エントリのサイズを更新中...</translation>
        </message>
        <message>
            <source>Updating &amp; creating file entries information...</source>
            <translation>ファイル エントリの情報を更新および作成中...</translation>
        </message>
        <message>
            <source>Updating directory information...</source>
            <translation>フォルダー情報を更新中...</translation>
        </message>
        <message>
            <source>Untitled Disk</source>
            <translation>無題のディスク</translation>
        </message>
        <message>
            <source>Searching Unused Blocks...</source>
            <translation>未使用ブロックを検索中...</translation>
        </message>
    </context>
    <context>
        <name>NTFileSys</name>
        <message>
            <source>Raw Data</source>
            <translation>生データ</translation>
        </message>
        <message>
            <source>Entries Found</source>
            <translation>件の項目を検出</translation>
        </message>
        <message>
            <source>Searching Critical Information</source>
            <translation>重要な情報を検索中</translation>
        </message>
        <message>
            <source>Reading Sector</source>
            <translation>セクターを読み取り中</translation>
        </message>
        <message>
            <source> of </source>
            <translation> / </translation>
        </message>
        <message>
            <source>Searching critical information</source>
            <translation>重要な情報を検索中</translation>
        </message>
        <message>
            <source>Searching MetaData</source>
            <translation>メタデータを検索中</translation>
        </message>
        <message>
            <source>Reading Sector </source>
            <translation>セクターを読み取り中 </translation>
        </message>
        <message>
            <source>Reading Cluster </source>
            <translation>クラスターを読み取り中 </translation>
        </message>
        <message>
            <source>Lost Folders</source>
            <translation>失われたフォルダー</translation>
        </message>
        <message>
            <source>Folder</source>
            <translation>フォルダー</translation>
        </message>
        <message>
            <source>FAT Folders</source>
            <translation>FAT フォルダー</translation>
        </message>
        <message>
            <source>Phase %1 of %2</source>
            <translation>フェーズ %1/%2</translation>
        </message>
        <message>
            <source>Searching deleted entries</source>
            <translation>削除済みエントリを検索中</translation>
        </message>
        <message>
            <source>Untitled Disk</source>
            <translation>無題のディスク</translation>
        </message>
    </context>
    <context>
        <name>ScanEngine</name>
        <message>
            <source>Entries Found</source>
            <translation>件の項目を検出</translation>
        </message>
        <message>
            <source>Phase %1 of %2</source>
            <translation>フェーズ %1/%2</translation>
        </message>
        <message>
            <source>Searching Critical Information</source>
            <translation>重要な情報を検索中</translation>
        </message>
    </context>
    <context>
        <name>CDFilesys</name>
        <message>
            <source>Reading sector</source>
            <translation>セクターを読み取り中</translation>
        </message>
        <message>
            <source> of </source>
            <translation> / </translation>
        </message>
        <message>
            <source>Too many bad sectors found! Process may take time...</source>
            <translation>不良セクターが多すぎます。処理に時間がかかる場合があります...</translation>
        </message>
        <message>
            <source>Searching broken directories...</source>
            <translation>破損したフォルダーを検索中...</translation>
        </message>
        <message>
            <source>JOLIET Lost Folder</source>
            <translation>JOLIET の失われたフォルダー</translation>
        </message>
        <message>
            <source>ISO 9660 Lost Folder</source>
            <translation>ISO 9660 の失われたフォルダー</translation>
        </message>
        <message>
            <source>Searching directories...</source>
            <translation>フォルダーを検索中...</translation>
        </message>
        <message>
            <source>No private folder for a copy of the disc</source>
            <translation>ディスクのコピー用のプライベート フォルダーがありません</translation>
        </message>
        <message>
            <source>Not enough free space for a copy of the disc in </source>
            <translation>ディスクのコピーに必要な空き容量が不足しています: </translation>
        </message>
        <message>
            <source>The copy of the disc could not be created in </source>
            <translation>ディスクのコピーを作成できませんでした: </translation>
        </message>
        <message>
            <source>Processing image file...</source>
            <translation>イメージ ファイルを処理中...</translation>
        </message>
        <message>
            <source>The copy of the disc could not be written</source>
            <translation>ディスクのコピーを書き込めませんでした</translation>
        </message>
        <message>
            <source>The copy of the disc was stopped</source>
            <translation>ディスクのコピーは中止されました</translation>
        </message>
        <message>
            <source> unreadable sectors of the disc were copied as zeros</source>
            <translation> 個の読み取れないセクターをゼロとしてコピーしました</translation>
        </message>
        <message>
            <source>Reading Audio Tracks...</source>
            <translation>オーディオ トラックを読み取り中...</translation>
        </message>
        <message>
            <source>Track </source>
            <translation>トラック </translation>
        </message>
        <message>
            <source>Disk Read Error on sector no </source>
            <translation>ディスク読み取りエラー、セクター番号 </translation>
        </message>
        <message>
            <source> Entries Found</source>
            <translation> 件の項目を検出</translation>
        </message>
        <message>
            <source>Searching critical information...</source>
            <translation>重要な情報を検索中...</translation>
        </message>
        <message>
            <source>ISO Volume</source>
            <translation>ISO ボリューム</translation>
        </message>
        <message>
            <source>RockRidge Volume</source>
            <translation>RockRidge ボリューム</translation>
        </message>
        <message>
            <source>JOLIET Volume</source>
            <translation>JOLIET ボリューム</translation>
        </message>
        <message>
            <source>Bootable Disc</source>
            <translation>起動可能なディスク</translation>
        </message>
        <message>
            <source>Path table </source>
            <translation>パステーブル </translation>
        </message>
        <message>
            <source>Root directory </source>
            <translation>ルートフォルダー </translation>
        </message>
        <message>
            <source>Directory </source>
            <translation>フォルダー </translation>
        </message>
    </context>
    <context>
        <name>UDFileSys</name>
        <message>
            <source>UDF Volume</source>
            <translation>UDF ボリューム</translation>
        </message>
        <message>
            <source> Entries Found</source>
            <translation> 件の項目を検出</translation>
        </message>
    </context>
    <context>
        <name>Duration</name>
        <message numerus="yes">
            <source>%n hour(s)</source>
            <translation>
                <numerusform>%n 時間</numerusform>
            </translation>
        </message>
        <message numerus="yes">
            <source>%n minute(s)</source>
            <translation>
                <numerusform>%n 分</numerusform>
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
            <translation>ディスク読み取りエラー、セクター番号 </translation>
        </message>
        <message>
            <source>Leaf node </source>
            <translation>リーフノード </translation>
        </message>
        <message>
            <source>Lost HFS Disc</source>
            <translation>失われた HFS ディスク</translation>
        </message>
        <message>
            <source>HFS Volume</source>
            <translation>HFS ボリューム</translation>
        </message>
        <message>
            <source>Reading nodes...</source>
            <translation>ノードを読み取り中...</translation>
        </message>
        <message>
            <source>Please wait for current process to complete</source>
            <translation>現在の処理が完了するまでお待ちください</translation>
        </message>
        <message>
            <source>Searching broken directories...</source>
            <translation>破損したフォルダーを検索中...</translation>
        </message>
    </context>
</TS>
