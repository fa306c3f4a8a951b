// A folder below the destination, held open by descriptor, in which the
// saving thread creates sub-folders and files by name.
//
// Everything is created relative to the descriptor with openat/mkdirat and
// O_NOFOLLOW: a symbolic link met below the destination is never followed,
// so nothing is written outside it whatever the names are. New files are
// created with O_EXCL; an existing name is the name-conflict question's
// business (replacing removes the old entry, a link included, first). The
// process's current directory is never changed.
#pragma once

#include <QString>
#include <cstdint>
#include <ctime>
#include <memory>

namespace saving {

class OutputFolder {
public:
    ~OutputFolder();
    OutputFolder(const OutputFolder&) = delete;
    OutputFolder& operator=(const OutputFolder&) = delete;

    // The destination itself, created when missing (its last level only).
    static std::unique_ptr<OutputFolder> openDestination(const QString& path, QString* error = nullptr);
    // A sub-folder `name` (one component), created when missing; an existing
    // folder is reused; a link or a file of that name is refused.
    std::unique_ptr<OutputFolder> subFolder(const QString& name, QString* error = nullptr) const;

    // True when anything (a link included) has that name here.
    bool exists(const QString& name) const;
    // Creates a new file for writing; -1 with errno when it cannot (it
    // exists, the name is bad, no room, no rights). `replace` first removes
    // what has the name (a file or a link, never a folder).
    int createFile(const QString& name, bool replace, QString* error = nullptr) const;
    bool removeFile(const QString& name) const;

    // A file written under a temporary name and put under its own name only
    // when it is complete, so that a write that fails (no room) or a process
    // that is killed never leaves a cut file under the name. The temporary
    // name is hidden (".<name>.part", then ".part1" ...) and stays in this
    // folder, on the same file system. Returns the descriptor, -1 with
    // *error when nothing could be created.
    //
    // The descriptor holds an exclusive flock on the file until it is
    // closed: that is how a writer that lives is told from a leftover.
    // Leftovers of `name` are removed first (removeLeftovers).
    int createTemporary(const QString& name, QString* temporary, QString* error = nullptr) const;
    // Removes the temporary files of `name` that a killed pass left behind
    // (".<name>.part", ".part1" ... up to the first name that is free):
    // plain files that no open descriptor holds locked. A link, a folder,
    // a file another pass is writing, or one on a file system without
    // flock stays.
    void removeLeftovers(const QString& name) const;
    // Renames `temporary` to `name`. With `replace` a file or link of that
    // name is replaced in one step; without it an existing name is kept and
    // the commit fails (EEXIST). The temporary file stays on failure.
    bool commitFile(const QString& temporary, const QString& name, bool replace, QString* error = nullptr) const;
    // Sets the modification time (the last access time stays); nothing
    // follows a link.
    bool setModifyTime(const QString& name, const timespec& mtime) const;

    int fd() const { return m_fd; }
    // Absolute path, for messages.
    const QString& path() const { return m_path; }

private:
    OutputFolder(int fd, QString path) : m_fd(fd), m_path(std::move(path)) {}
    int m_fd = -1;
    QString m_path;
};

} // namespace saving
