/*
 * Reads a disk's model, serial number, revision and world wide name from the udev database and
 * from sysfs, without opening the device node. fallbackDiskIdentity() asks udev first and lets
 * sysfs fill only the fields left empty; diskWorldWideName() tries the two in the same order. The
 * udev lookups go by the device number that stat() gives, the sysfs ones by block name. Text from
 * either source passes through cleanText(), so an empty string means "not known" throughout and
 * failures are not reported otherwise.
 */
#include "platform/disk_identity_fallback.h"

#include <QFile>
#include <QFileInfo>
#include <libudev.h>
#include <memory>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace platform {

namespace {

// Identity attributes are short; anything longer is not one.
constexpr qint64 kMaxAttributeBytes = 4096;

// Cuts at the first NUL, turns control bytes into spaces, then trims. The unsigned casts matter
// where char is signed: bytes from 0x80 up would compare as negative and be blanked, which would
// destroy UTF-8 text.
QByteArray cleanText(QByteArray text)
{
    const qsizetype nul = text.indexOf('\0');
    if (nul >= 0)
        text.truncate(nul);
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) == 0x7F)
            c = ' ';
    return text.trimmed();
}

QByteArray readAttribute(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.read(kMaxAttributeBytes);
}

// The unit serial number page: 4-byte header (length in bytes 2-3), then the text.
QByteArray serialFromVpdPage80(const QByteArray& page)
{
    if (page.size() < 4 || static_cast<unsigned char>(page.at(1)) != 0x80)
        return {};
    // The length is big-endian: bytes 0x00 0x14 give 20. A length that runs past the end of the
    // page is harmless, as mid() stops at the last byte.
    const int length = (static_cast<unsigned char>(page.at(2)) << 8) | static_cast<unsigned char>(page.at(3));
    return cleanText(page.mid(4, length));
}

// The text is judged after cleaning, so a file that holds only blanks counts as missing and the
// next path is tried.
QByteArray firstNonEmpty(std::initializer_list<QString> paths)
{
    for (const QString& p : paths) {
        const QByteArray text = cleanText(readAttribute(p));
        if (!text.isEmpty())
            return text;
    }
    return {};
}

// One deleter serves both handle types; unique_ptr does not call it for a null pointer.
struct UdevDeleter {
    void operator()(udev* u) const { udev_unref(u); }
    void operator()(udev_device* d) const { udev_device_unref(d); }
};

} // namespace

// Fields are filled one by one and values already present win, so the result can mix both sources.
void DiskIdentityStrings::completeFrom(const DiskIdentityStrings& other)
{
    if (model.isEmpty())
        model = other.model;
    if (serial.isEmpty())
        serial = other.serial;
    if (revision.isEmpty())
        revision = other.revision;
}

QByteArray decodeUdevEncoded(const QByteArray& encoded)
{
    QByteArray out;
    out.reserve(encoded.size());
    for (qsizetype i = 0; i < encoded.size(); ++i) {
        // For "A\x20B" the backslash is at index 1: "20" becomes a space, i moves on by 3 and the
        // loop's own step brings it to "B". An escape that is cut short or not hexadecimal is
        // copied as it stands.
        if (encoded.at(i) == '\\' && i + 3 < encoded.size() && encoded.at(i + 1) == 'x') {
            bool ok = false;
            const int value = encoded.mid(i + 2, 2).toInt(&ok, 16);
            if (ok) {
                out.append(static_cast<char>(value));
                i += 3;
                continue;
            }
        }
        out.append(encoded.at(i));
    }
    return out;
}

DiskIdentityStrings udevDiskIdentity(const QString& devicePath)
{
    DiskIdentityStrings ids;
    struct stat st {};
    const QByteArray path = devicePath.toLocal8Bit();
    // st_rdev is the device a node stands for, which only device nodes have in a useful form; an
    // image file therefore ends here with empty strings.
    if (path.isEmpty() || ::stat(path.constData(), &st) != 0 || !S_ISBLK(st.st_mode))
        return ids;
    std::unique_ptr<udev, UdevDeleter> context(udev_new());
    if (!context)
        return ids;
    // Declared after the context, so it is released before the context.
    std::unique_ptr<udev_device, UdevDeleter> device(udev_device_new_from_devnum(context.get(), 'b', st.st_rdev));
    if (!device)
        return ids;
    auto property = [&](const char* name) -> QByteArray {
        const char* value = udev_device_get_property_value(device.get(), name);
        return value ? QByteArray(value) : QByteArray();
    };
    // Decoding has to come before cleaning: padding written as \x20 only becomes trimmable once it
    // is a real space.
    ids.model = cleanText(decodeUdevEncoded(property("ID_MODEL_ENC")));
    if (ids.model.isEmpty())
        ids.model = cleanText(property("ID_MODEL").replace('_', ' '));
    ids.serial = cleanText(property("ID_SERIAL_SHORT"));
    ids.revision = cleanText(property("ID_REVISION"));
    return ids;
}

DiskIdentityStrings sysfsDiskIdentity(const QString& sysfsRoot, const QString& blockName)
{
    DiskIdentityStrings ids;
    // The name becomes one path component below, so a slash or a leading dot (as in "..") is
    // refused to keep the path inside class/block.
    if (blockName.isEmpty() || blockName.contains(QLatin1Char('/')) || blockName.startsWith(QLatin1Char('.')))
        return ids;
    const QString block = sysfsRoot + QStringLiteral("/class/block/") + blockName;
    const QString device = block + QStringLiteral("/device");
    if (!QFileInfo::exists(block))
        return ids;

    // Drivers publish the same fact under different attribute names, so each field has a list of
    // candidates in order of preference.
    ids.model = firstNonEmpty({device + QStringLiteral("/model"), device + QStringLiteral("/name")});
    ids.serial = firstNonEmpty({block + QStringLiteral("/serial"), device + QStringLiteral("/serial")});
    // The page is binary and goes to its own parser: firstNonEmpty() would cut it at the first
    // zero byte of its header.
    if (ids.serial.isEmpty())
        ids.serial = serialFromVpdPage80(readAttribute(device + QStringLiteral("/vpd_pg80")));
    ids.revision = firstNonEmpty({device + QStringLiteral("/rev"), device + QStringLiteral("/firmware_rev"),
                                  device + QStringLiteral("/fwrev")});
    return ids;
}

DiskIdentityStrings fallbackDiskIdentity(const QString& devicePath, const QString& sysfsRoot)
{
    DiskIdentityStrings ids = udevDiskIdentity(devicePath);
    // The sysfs folder of the node is found by its device number, so that any
    // name of the node (a /dev/disk/by-id link, say) leads to it.
    struct stat st {};
    const QByteArray path = devicePath.toLocal8Bit();
    if (path.isEmpty() || ::stat(path.constData(), &st) != 0 || !S_ISBLK(st.st_mode))
        return ids;
    // Device 8:0 gives <sysfs>/dev/block/8:0, a link whose resolved target ends in the block name,
    // such as sda. If the link does not exist the name is empty, sysfs adds nothing and the udev
    // strings are returned alone.
    const QString link = sysfsRoot + QStringLiteral("/dev/block/%1:%2").arg(major(st.st_rdev)).arg(minor(st.st_rdev));
    const QString blockName = QFileInfo(QFileInfo(link).canonicalFilePath()).fileName();
    ids.completeFrom(sysfsDiskIdentity(sysfsRoot, blockName));
    return ids;
}

QByteArray diskWorldWideName(const QString& devicePath, const QString& sysfsRoot, const QString& blockName)
{
    struct stat st {};
    const QByteArray path = devicePath.toLocal8Bit();
    if (!path.isEmpty() && ::stat(path.constData(), &st) == 0 && S_ISBLK(st.st_mode)) {
        std::unique_ptr<udev, UdevDeleter> context(udev_new());
        std::unique_ptr<udev_device, UdevDeleter> device(
            context ? udev_device_new_from_devnum(context.get(), 'b', st.st_rdev) : nullptr);
        // The name with the extension is the more specific one, so it is preferred. Without a udev
        // context or device both lookups yield nothing and control falls through to sysfs.
        for (const char* name : {"ID_WWN_WITH_EXTENSION", "ID_WWN"}) {
            const char* value = device ? udev_device_get_property_value(device.get(), name) : nullptr;
            const QByteArray wwn = value ? cleanText(value) : QByteArray();
            if (!wwn.isEmpty())
                return "wwn-" + wwn;
        }
    }
    // Reached also when devicePath is empty or no block device, since this part depends on
    // blockName alone. The sysfs text is returned without the "wwn-" prefix that the udev result
    // carries.
    if (blockName.isEmpty() || blockName.contains(QLatin1Char('/')) || blockName.startsWith(QLatin1Char('.')))
        return {};
    const QString block = sysfsRoot + QStringLiteral("/class/block/") + blockName;
    return firstNonEmpty({block + QStringLiteral("/wwid"), block + QStringLiteral("/device/wwid")});
}

} // namespace platform
