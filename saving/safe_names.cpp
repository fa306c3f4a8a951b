/*
 * Turns found names into single path components that fit a byte limit. SafeComponentName replaces
 * separators and control characters, then puts the id in place of an unusable name, then shortens,
 * and applies the Windows rule last. CopyName puts its prefix before a name shortened the same
 * way.
 */
#include "saving/safe_names.h"

namespace saving {

namespace {

int utf8Bytes(const QString& s)
{
    return static_cast<int>(s.toUtf8().size());
}

// The longest prefix of `s` that takes at most `maxBytes` in UTF-8.
QString prefixWithin(const QString& s, int maxBytes)
{
    int bytes = 0;
    int i = 0;
    while (i < s.size()) {
        const bool pair = s.at(i).isHighSurrogate() && i + 1 < s.size() && s.at(i + 1).isLowSurrogate();
        const int units = pair ? 2 : 1;
        const int b = utf8Bytes(s.mid(i, units));
        if (bytes + b > maxBytes)
            break;
        bytes += b;
        i += units;
    }
    return s.left(i);
}

} // namespace

QString FitNameBytes(const QString& name, int maxBytes)
{
    if (utf8Bytes(name) <= maxBytes)
        return name;
    const int dot = static_cast<int>(name.lastIndexOf(QLatin1Char('.')));
    QString suffix;
    // A dot at index 0, as in ".bashrc", starts no suffix. A suffix may have 16 units with its
    // dot; a longer one is cut like the rest of the name.
    if (dot > 0 && name.size() - dot <= 16)
        suffix = name.mid(dot);
    const int suffixBytes = utf8Bytes(suffix);
    if (suffixBytes >= maxBytes)
        return prefixWithin(name, maxBytes);
    return prefixWithin(name.left(name.size() - suffix.size()), maxBytes - suffixBytes) + suffix;
}

QString SafeComponentName(const QString& name, std::uint32_t id, NameRule rule)
{
    QString n = name;
    for (QChar& c : n) {
        const char16_t u = c.unicode();
        if (u == u'/' || u == u'\\' || u < 0x20 || u == 0x7F || (u >= 0x80 && u < 0xA0))
            c = QLatin1Char('_');
    }
    if (n.isEmpty() || n == QLatin1String(".") || n == QLatin1String(".."))
        n = QString::number(id);
    // Shortening can leave a dot or space at the end, so the Windows rule has to follow it. That
    // rule swaps one byte for one, so the length still holds.
    n = FitNameBytes(n);
    if (rule == NameRule::Windows) {
        for (QChar& c : n) {
            switch (c.unicode()) {
            case u':': case u'*': case u'?': case u'"': case u'<': case u'>': case u'|':
                c = QLatin1Char('_');
                break;
            default:
                break;
            }
        }
        for (qsizetype i = n.size() - 1; i >= 0 && (n.at(i) == QLatin1Char('.') || n.at(i) == QLatin1Char(' ')); --i)
            n[i] = QLatin1Char('_');
    }
    return n;
}

bool TakesWindowsNamesOnly(const QString& fsType)
{
    static const char* const kTypes[] = {"vfat", "msdos", "exfat", "ntfs", "ntfs3", "fuseblk"};
    for (const char* t : kTypes)
        if (fsType == QLatin1String(t))
            return true;
    return false;
}

QString CopyName(int n, const QString& name)
{
    const QString prefix = QStringLiteral("Copy%1_").arg(n);
    // With n = 12 the prefix "Copy12_" takes 7 bytes, which leaves 248 for the name.
    return prefix + FitNameBytes(name, kMaxNameBytes - utf8Bytes(prefix));
}

} // namespace saving
