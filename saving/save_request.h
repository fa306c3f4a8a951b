// The request the results window hands to the saving thread, the answer
// codes of the three saving questions, and the end-of-pass summary.
#pragma once

#include <QMetaType>
#include <QString>
#include <QStringList>
#include <cstdint>

struct FoundEntryHandle;

struct SaveRequest {
    QString Destination;                 // destination folder as the user chose it
    std::uint8_t ZipOutput = 0;          // 1: zip archives instead of plain files
    std::uint8_t ZipSingleArchive = 0;   // with ZipOutput: 1 one "Recovered Data.zip", 0 one zip per file
    std::uint8_t AllMarked = 0;          // 1: save every file of the walk without looking at its mark
    std::uint8_t DeletedFilesFilter = 1; // 0 leave deleted entries out, 1 include them, 2 only deleted ones
    std::uint32_t reserved = 0;
    FoundEntryHandle* FirstEntry = nullptr;   // the result root
    std::uint32_t ItemCount = 0;         // marked files: the range of the main progress bar
};

// Byte positions in GlobalApp's FileExistsChoice.
namespace FileExistsChoice {
constexpr int Skip = 0;
constexpr int SkipAll = 1;
constexpr int Rename = 2;
constexpr int RenameAll = 3;
constexpr int Overwrite = 4;
constexpr int OverwriteAll = 5;
} // namespace FileExistsChoice

enum AbortSavingChoice : int {
    kContinueSaving = 0,
    kSaveFileThenAbort = 1,
    kAbortImmediately = 2,
};

enum ReadErrorChoice : int {
    kReadErrorContinue = 10,
    kReadErrorContinueAll = 11,
    kReadErrorIgnore = 20,
    kReadErrorIgnoreAll = 21,
};

// A saved file or folder as CheckUncheckListAfterSave reports it: the
// results window finds its row by the entry id.
struct SavedItemRef {
    QString name;
    std::uint32_t id = 0;
    std::uint32_t reserved = 0;
};
Q_DECLARE_METATYPE(SavedItemRef)

// What one pass did. A file counts as saved only when it was created, every
// byte of it was read and written, and it was closed without error.
struct SavingSummary {
    std::uint32_t saved = 0;
    std::uint32_t skipped = 0;
    // One line per file or folder that was not saved completely: its path
    // below the destination and why.
    QStringList failed;
};
Q_DECLARE_METATYPE(SavingSummary)
