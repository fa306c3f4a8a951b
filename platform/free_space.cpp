/*
 * Multiplies the blocks open to ordinary users by f_frsize, the unit statvfs counts them in: 1,000
 * blocks of 4,096 bytes give 4,096,000.
 */
#include "platform/free_space.h"

#include <QFile>

#include <sys/statvfs.h>

namespace platform {

qint64 availableBytes(const QString& folder)
{
    struct statvfs st {};
    if (folder.isEmpty() || ::statvfs(QFile::encodeName(folder).constData(), &st) != 0)
        return 0;
    return static_cast<qint64>(st.f_bavail) * static_cast<qint64>(st.f_frsize);
}

} // namespace platform
