// Changes a file while the program reads it: installed as the regular-file
// reader's hook, it acts on the file between the reader's open (its size
// taken) and its reads, at the `call`-th read from then on, deterministically.
#pragma once

#include "platform/regular_file.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <unistd.h>

namespace cutwhileread {

struct Plan {
    QString path;
    int call = 1;            // the read it acts in (1: the next one)
    qint64 cutTo = -1;       // >= 0: the file is cut to this many bytes
    QByteArray rewrite;      // else: written over the file from its start, in place
    int seen = 0;
};

inline Plan& plan()
{
    static Plan p;
    return p;
}

inline void act(int /*fd*/)
{
    Plan& p = plan();
    if (++p.seen != p.call)
        return;
    if (p.cutTo >= 0) {
        if (::truncate(QFile::encodeName(p.path).constData(), p.cutTo) != 0)
            p.seen = -1000;
        return;
    }
    QFile f(p.path);
    if (!f.open(QIODevice::ReadWrite) || f.write(p.rewrite) != p.rewrite.size())
        p.seen = -1000;
}

// Installs the plan for the lifetime of the object; `acted()` tells whether
// the file was changed as planned.
class Scope {
public:
    explicit Scope(Plan p)
    {
        plan() = std::move(p);
        m_previous = platform::setRegularFileOpenedHook(&act);
    }
    ~Scope() { platform::setRegularFileOpenedHook(m_previous); }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
    bool acted() const { return plan().seen >= plan().call; }

private:
    platform::RegularFileOpenedHook m_previous = nullptr;
};

} // namespace cutwhileread
