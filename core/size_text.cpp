#include "core/size_text.h"

#include <QCoreApplication>

namespace {

constexpr std::uint64_t kKiB = 1ull << 10;
constexpr std::uint64_t kMiB = 1ull << 20;
constexpr std::uint64_t kGiB = 1ull << 30;

// The fixed pieces of the texts are translated one by one, in the context
// the translators of the application object use for them.
constexpr const char* kTrContext = "QObject";
QString trPiece(const char* text) { return QCoreApplication::translate(kTrContext, text); }

QString sizeTextOf(double bytes)
{
    if (bytes >= static_cast<double>(kGiB))
        return QString::asprintf("%.2f GB", bytes / static_cast<double>(kGiB));
    if (bytes >= static_cast<double>(kMiB))
        return QString::asprintf("%.2f MB", bytes / static_cast<double>(kMiB));
    return QString::asprintf("%.2f KB", bytes / static_cast<double>(kKiB));
}

QString extensionOf(const QString& text)
{
    const qsizetype dot = text.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? text : text.mid(dot + 1);
}

} // namespace

QString FormatSizeText(std::uint64_t sectors)
{
    // Computed without the 64-bit product sectors x 512, which would wrap for
    // sector counts taken from damaged media.
    return sizeTextOf(static_cast<double>(sectors) * 512.0);
}

QString FormatSizeTextOfBytes(std::uint64_t bytes) { return sizeTextOf(static_cast<double>(bytes)); }

QString ByteSizeNumber(std::uint64_t bytes, const char** unit, int significantDigits)
{
    double value = 0;
    if (bytes >= kGiB) {
        value = static_cast<double>(bytes) / static_cast<double>(kGiB);
        *unit = QT_TRANSLATE_NOOP("QObject", " GB");
    } else if (bytes >= kMiB) {
        value = static_cast<double>(bytes) / static_cast<double>(kMiB);
        *unit = QT_TRANSLATE_NOOP("QObject", " MB");
    } else {
        value = static_cast<double>(bytes) / static_cast<double>(kKiB);
        *unit = QT_TRANSLATE_NOOP("QObject", " KB");
    }
    QString text = QStringLiteral("%1").arg(value, 0, 'g', significantDigits, QLatin1Char(' '));
    if (bytes >= kGiB && text.contains(QLatin1Char('e'), Qt::CaseInsensitive)) {
        // From 10^digits GB on, 'g' switches to an exponent, which the cut
        // below would turn into a wrong number: give the whole gigabytes instead.
        text = QString::number(bytes >> 30);
    }
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    if (point >= 0)
        text.truncate(point + 3);
    return text;
}

QString FormatByteSize(std::uint64_t bytes)
{
    const char* unit = nullptr;
    const QString number = ByteSizeNumber(bytes, &unit);
    return number + trPiece(unit);
}

QString FormatFoundSummary(std::uint64_t bytes, std::uint32_t files, std::uint32_t folders)
{
    const QString in = QCoreApplication::translate("QObject", " in ");
    return QCoreApplication::translate("QObject", "Total ") + FormatByteSize(bytes) + in + QString::number(files) +
           QCoreApplication::translate("QObject", " Files") + in + QString::number(folders) +
           QCoreApplication::translate("QObject", " Folders");
}

bool MatchFileFilter(const QString& name, const QString& pattern)
{
    return extensionOf(name).compare(extensionOf(pattern), Qt::CaseInsensitive) == 0;
}

bool PassesSaveFilter(const QString& fileName, const QStringList& patterns, std::uint8_t mode)
{
    if (patterns.isEmpty())
        return true;
    for (const QString& pattern : patterns) {
        if (MatchFileFilter(fileName, pattern))
            return mode == 0;
    }
    return mode != 0;
}
