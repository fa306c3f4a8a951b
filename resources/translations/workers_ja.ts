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
</TS>
