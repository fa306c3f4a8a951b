// Temporary preview files: the name rule, the byte caps of media previews,
// creating a file in the run's private folder, and the list of files that
// wait to be deleted.
//
// Every preview file lives in platform::runTempDir() (mode 0700, removed
// when the run ends). A file is created anew with O_EXCL | O_NOFOLLOW: an
// existing name is never opened, followed or truncated; the next value of
// the counter is taken instead.
#pragma once

#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>

namespace preview {

// How the suffix of a display name is taken.
enum class SuffixRule : std::uint8_t {
    Normalised,   // ".jpeg" becomes ".jpg" and ".tiff" ".tif"
    AsFound,      // lower-cased only (camera clips)
};

// The part of the name from its last "." (commas already made "-"),
// lower-cased; the whole name lower-cased when it has no ".".
QString PreviewSuffix(const QString& displayName, SuffixRule rule = SuffixRule::Normalised);

// "<id><counter>Scanned<suffix>".
QString PreviewTempFileName(std::uint32_t id, std::uint32_t counter, const QString& displayName,
                            SuffixRule rule = SuffixRule::Normalised);

// The most bytes a media preview copies of a file of this name: 15 MiB of
// a video, 10 MiB of an audio file, 2 MiB of anything else.
std::uint64_t PreviewByteCap(const QString& name);
// min(size, cap of the name).
std::uint64_t PreviewByteCount(std::uint64_t size, const QString& name);

// One temporary preview file being written.
class PreviewFile {
public:
    // Creates the file for entry `id` in `folder` (the run's private folder
    // when empty), taking its number from `counter`. isOpen() is false when
    // no file could be created; path() is then the last name tried (empty
    // when there is no folder).
    PreviewFile(std::uint32_t id, const QString& displayName, std::atomic<std::uint32_t>& counter,
                SuffixRule rule = SuffixRule::Normalised, const QString& folder = {});
    ~PreviewFile();
    PreviewFile(const PreviewFile&) = delete;
    PreviewFile& operator=(const PreviewFile&) = delete;

    const QString& path() const { return m_path; }
    bool isOpen() const { return m_fd >= 0; }
    // Appends bytes; false when the file is not open or a write failed (the
    // file then takes no more).
    bool write(const void* data, std::size_t bytes);
    std::uint64_t written() const { return m_written; }
    bool writeFailed() const { return m_failed; }
    void close();

private:
    QString m_path;
    int m_fd = -1;
    std::uint64_t m_written = 0;
    bool m_failed = false;
};

// Paths of temporary preview files still to be deleted (media copies and
// documents shown from a file). Used on one thread.
class PreviewTempFiles {
public:
    void add(const QString& path);
    const QStringList& paths() const { return m_paths; }
    // Deletes every listed file that exists, in list order, and empties
    // the list; a file that cannot be deleted is dropped all the same.
    void deleteAll();

private:
    QStringList m_paths;
};

} // namespace preview
