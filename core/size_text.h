// Size and summary texts shown to the user, and the file-name filter of the
// saving settings.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

// The drive-listing size text of a sector count (512-byte sectors):
// "%.2f GB" from 2^30 bytes, "%.2f MB" from 2^20, "%.2f KB" below, rounded
// to two decimals (0 sectors gives "0.00 KB"). Never longer than 31
// characters, so it fits the 32-unit size fields of the drive records.
QString FormatSizeText(std::uint64_t sectors);
// The same rule applied to a byte count (sizes of volumes).
QString FormatSizeTextOfBytes(std::uint64_t bytes);

// The size text of a byte count used in results and summaries: at most eight
// significant digits, cut (not rounded) to two decimals, and a translated
// " GB" (from 2^30 bytes), " MB" (from 2^20) or " KB" (below; 0 gives "0 KB").
QString FormatByteSize(std::uint64_t bytes);
// The number of FormatByteSize's text; `unit` gets its untranslated unit
// (" GB", " MB" or " KB"), for callers that translate it in their own context.
// Other texts of the same rule keep fewer significant digits.
QString ByteSizeNumber(std::uint64_t bytes, const char** unit, int significantDigits = 8);

// "Total <size> in <files> Files in <folders> Folders", each fixed piece
// translated on its own.
QString FormatFoundSummary(std::uint64_t bytes, std::uint32_t files, std::uint32_t folders);

// True when the extensions of the two texts are equal without regard to case.
// The extension is the text after the last '.', the whole text when there is
// none, and empty when the text ends in '.'; so "photo.JPG" matches "*.jpg"
// and "jpg", and "README" matches "readme".
bool MatchFileFilter(const QString& name, const QString& pattern);

// Whether the saving thread saves `fileName` under the filter patterns:
// an empty list passes every file; mode 0 saves only files matching a
// pattern, any other mode saves all files but those.
bool PassesSaveFilter(const QString& fileName, const QStringList& patterns, std::uint8_t mode);
