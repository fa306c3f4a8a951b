/*
 * Formats byte and sector counts in units of 1024, choosing the unit from the byte count before
 * any rounding. The sector variant converts to bytes and shares the rounding formatter, while
 * byteSizeText works in integers and cuts. They can differ: 1048575 bytes give "1024.00 KB" from
 * the first and "1023.99 KB" from the second.
 */
#include "core/drive_size_text.h"

#include <cstdio>

namespace drivetext {

QString sizeTextOfBytes(std::uint64_t bytes)
{
    const double value = static_cast<double>(bytes);
    char text[64];
    if (bytes >= (1ull << 30))
        std::snprintf(text, sizeof text, "%.2f GB", value / static_cast<double>(1ull << 30));
    else if (bytes >= (1ull << 20))
        std::snprintf(text, sizeof text, "%.2f MB", value / static_cast<double>(1ull << 20));
    else
        std::snprintf(text, sizeof text, "%.2f KB", value / 1024.0);
    return QString::fromLatin1(text).left(31);
}

QString sizeTextOfSectors(std::uint64_t sectors)
{
    // Counts beyond 2^55 sectors cannot come from a real device; saturate
    // rather than wrap.
    const std::uint64_t bytes = sectors > (UINT64_MAX / 512) ? UINT64_MAX : sectors * 512;
    return sizeTextOfBytes(bytes);
}

QString byteSizeText(std::uint64_t bytes)
{
    if (bytes == 0)
        return QStringLiteral("0 KB");
    std::uint64_t unit = 1024;
    const char* suffix = " KB";
    if (bytes >= (1ull << 30)) {
        unit = 1ull << 30;
        suffix = " GB";
    } else if (bytes >= (1ull << 20)) {
        unit = 1ull << 20;
        suffix = " MB";
    }
    // Whole part and two decimals in integer arithmetic, so nothing rounds up.
    const std::uint64_t whole = bytes / unit;
    // The remainder is below 2^30, so multiplying by 100 cannot overflow. For 1536 bytes: 512 *
    // 100 / 1024 = 50.
    const std::uint64_t hundredths = (bytes % unit) * 100 / unit;
    QString text = QString::number(whole);
    // Zero hundredths drop the fraction, so 10 bytes give "0 KB".
    if (hundredths != 0) {
        text += QLatin1Char('.');
        // 50 becomes ".5", while 5 is padded to ".05".
        text += hundredths % 10 == 0 ? QString::number(hundredths / 10)
                                     : QStringLiteral("%1").arg(hundredths, 2, 10, QLatin1Char('0'));
    }
    return text + QLatin1String(suffix);
}

} // namespace drivetext
