// Zip archives of a saving pass: one "Recovered Data.zip" for the whole pass
// or one "<name>.zip" per file.
//
// Entries are deflated at the default level, named with "/" between folders
// and UTF-8 names, stamped with the recovered modification time, and carry
// zip64 fields so that archives and entries beyond 4 GiB stay readable.
// Every open, write and close is checked. An archive is written under a
// temporary name and takes its own name when close() has finished it; one
// that is dropped unfinished is removed.
#pragma once

#include <QDateTime>
#include <optional>
#include <QSet>
#include <QString>
#include <memory>

class QFile;
class QuaZip;
class QuaZipFile;

namespace saving {

class OutputFolder;

class ZipArchive {
public:
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    // Starts `name` in `folder` (which must outlive the archive); `replace`
    // lets the finished archive replace an existing file of that name.
    static std::unique_ptr<ZipArchive> create(const OutputFolder& folder, const QString& name, bool replace,
                                              QString* error = nullptr);

    // Adds a folder entry "a/b/" once per archive.
    bool addFolder(const QString& path);
    // `path` when no entry of the archive has that name yet, else the first
    // free "Copy<n>_<name>" in the same folder; the name is taken.
    QString uniqueEntryPath(const QString& path);
    // Opens a file entry for writing; one entry at a time.
    bool openEntry(const QString& path, const std::optional<QDateTime>& modified);
    bool write(const void* data, std::size_t bytes);
    bool closeEntry();
    // Finishes the archive and gives it its name; false when its central
    // directory could not be written or the name not taken (the temporary
    // file is removed then).
    bool close();
    QString errorText() const { return m_error; }

private:
    ZipArchive() = default;
    const OutputFolder* m_folder = nullptr;
    QString m_name;
    QString m_temporary;
    bool m_replace = false;
    bool m_committed = false;
    std::unique_ptr<QFile> m_file;
    std::unique_ptr<QuaZip> m_zip;
    std::unique_ptr<QuaZipFile> m_entry;
    QSet<QString> m_folders;
    QSet<QString> m_entries;
    QString m_error;
};

} // namespace saving
