#pragma once
// A temporary folder that is removed whole, also when it holds names that are
// not UTF-8 (the ext fixtures make one on purpose). QTemporaryDir cannot name
// such a file to delete it, and leaves the file and every folder above it.

#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <ftw.h>

namespace testutil {

class TemporaryDir : public QTemporaryDir {
public:
    using QTemporaryDir::QTemporaryDir;
    TemporaryDir(const TemporaryDir&) = delete;
    TemporaryDir& operator=(const TemporaryDir&) = delete;
    ~TemporaryDir()
    {
        if (!isValid() || !autoRemove())
            return;
        // Deepest first, never following a link out of the folder.
        ::nftw(QFile::encodeName(path()).constData(),
               [](const char* name, const struct stat*, int, struct FTW*) { return std::remove(name); }, 16,
               FTW_DEPTH | FTW_PHYS);
    }
};

} // namespace testutil
