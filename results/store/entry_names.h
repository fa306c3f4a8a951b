// Names and captions as the add operations of the store settle them.
#pragma once

#include <QCoreApplication>
#include <QString>
#include <algorithm>
#include <cstdint>

namespace entrynames {

inline constexpr qsizetype kMaxNameUnits = 255;

// A text of the results window, translated in its context.
inline QString resultsText(const char* text)
{
    return QCoreApplication::translate("ScanResults", text);
}

// How much of a name an engine hands over is kept: up to the first NUL, at
// most 255 units.
inline qsizetype cutLength(QStringView name)
{
    qsizetype length = std::min<qsizetype>(name.size(), kMaxNameUnits);
    const qsizetype nul = name.left(length).indexOf(QChar(u'\0'));
    return nul >= 0 ? nul : length;
}

// The name as an engine hands it over: up to the first NUL, at most 255 units.
inline QString cutName(const QString& name)
{
    const qsizetype length = cutLength(name);
    return length == name.size() ? name : name.left(length);
}

// Names of 1..255 units are kept whole; an empty name becomes the id.
inline QString settleName(const QString& name, std::uint32_t id)
{
    QString settled = cutName(name);
    return settled.isEmpty() ? QString::number(id) : settled;
}

} // namespace entrynames
