// Names and captions as the add operations of the store settle them.
#pragma once

#include <QCoreApplication>
#include <QString>
#include <algorithm>
#include <bit>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace entrynames {

inline constexpr qsizetype kMaxNameUnits = 255;

// A text of the results window, translated in its context.
inline QString resultsText(const char* text)
{
    return QCoreApplication::translate("ScanResults", text);
}

// How much of a name an engine hands over is kept: up to the first NUL, at
// most 255 units.
// Names are short and a disc hands over hundreds of thousands of them: the
// units are looked at here, eight a step where SSE2 is there (every x86-64
// processor has it), rather than through a search made for long texts.
inline qsizetype cutLength(QStringView name)
{
    const qsizetype length = std::min<qsizetype>(name.size(), kMaxNameUnits);
    const char16_t* units = name.utf16();
    qsizetype i = 0;
#if defined(__SSE2__)
    const auto firstZero = [units](qsizetype at) {
        const __m128i eight = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + at));
        const int zeros = _mm_movemask_epi8(_mm_cmpeq_epi16(eight, _mm_setzero_si128()));
        return zeros != 0 ? at + std::countr_zero(static_cast<unsigned>(zeros)) / 2 : qsizetype{-1};
    };
    if (length >= 8) {
        for (; i + 8 <= length; i += 8)
            if (const qsizetype zero = firstZero(i); zero >= 0)
                return zero;
        // The last eight units, overlapping the step before: the units
        // looked at again hold no NUL.
        if (i < length)
            if (const qsizetype zero = firstZero(length - 8); zero >= 0)
                return zero;
        return length;
    }
#endif
    for (; i < length; ++i)
        if (units[i] == 0)
            return i;
    return length;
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
