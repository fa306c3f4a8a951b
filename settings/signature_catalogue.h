// Editing the signature catalogue "FileSignatures.cfg" and rebuilding the
// active signature list from the user's choice of types.
//
// The catalogue is the shipped records (TypeIds 0..235, one per position)
// followed by the records the user added (236..255, in the order added). A
// record's TypeId equals its position, and every change keeps it so.
//
// Where it lives: the shipped file beside the program is never written. The
// first change copies the catalogue to the user's data folder
// (ProductState::UserSignatureFilePath), which loading prefers from then on.
// Every write replaces the whole file atomically (QSaveFile: a temporary file
// renamed over the old one), so a failed or interrupted write leaves the old
// catalogue whole; a failure is reported, never shown as success.
//
// Which types are carved: the `selected` byte of every main entry. The
// choice is kept in the user's catalogue, so it survives a restart; the
// active list is built from it at every load, after every change and at
// every rebuild, and published as a new snapshot (a running scan keeps the
// one it started with).
//
// Everything here runs on the GUI thread and touches no widget: the forms and
// pages call these operations and show the messages they return.
#pragma once

#include "core/signature_file.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>

class GlobalApp;

// The group codes stored in `SignatureRecord::group`, one numbering for the
// shipped catalogue, the add forms and the File List page.
enum class SignatureGroup : std::uint8_t {
    Application = 1,
    Document = 2,
    Video = 3,
    Text = 4,
    Audio = 5,
    Photos = 6,
    Archive = 7,
    Miscellaneous = 8,
};

// The group of the entry a form's group list shows at `index` ("Application
// Files", "Document", "Video", "Text", "Audio", "Photos", "Archive",
// "Miscellaneous", in this order); 0 for an index outside the list.
std::uint8_t SignatureGroupForListIndex(int index);

// The codes an add leaves in GlobalApp's store.AddHeaderError for the dialog
// that started it.
enum AddHeaderErrorCode : std::int32_t {
    AddHeaderNoCode = 0,            // the form reported its failure itself, or nothing failed
    AddHeaderZeroAverageSize = 1,   // the samples' average size is zero
    AddHeaderDuplicateDeclined = 2, // the user declined to add an extension that exists
    AddHeaderSizeOutOfRange = 3,    // the samples' average size lies outside 1 KB .. 2048 MB
    AddHeaderFormReported = 4,      // the manual form refused its input and said why
};

// Sizes of a record, in KB.
constexpr std::uint64_t kMinSignatureSizeKb = 1;
constexpr std::uint64_t kMaxSignatureSizeKb = 2048ull * 1024;   // 2048 MB

// The first TypeId of the user's own records and the last one there is.
constexpr std::uint8_t kFirstUserTypeId = 236;
constexpr std::uint8_t kLastUserTypeId = 255;

enum class SignatureEditError {
    None,
    WriteFailed,          // the catalogue could not be written; the old one is unchanged
    CatalogueMissing,     // no catalogue is loaded: nothing can be added to it
    TypeIdsExhausted,     // all 20 TypeIds of the user's records are in use
    HeaderLength,         // a signature of no bytes, or of more than 15
    HeaderOutsideSector,  // offset + length beyond the first 512 bytes
    NameLength,           // empty, or longer than 259 characters
    ExtensionLength,      // empty, or longer than 15 characters
    NotLatin1,            // a character the catalogue's 8-bit texts cannot hold
    SizeOutOfRange,       // a size outside 1 KB .. 2048 MB
    NoSuchSignature,      // no user record with that TypeId
};

struct SignatureEditResult {
    SignatureEditError error = SignatureEditError::None;
    std::uint8_t typeId = 0;   // the TypeId of the record added or changed
    bool ok() const { return error == SignatureEditError::None; }
    // The text to show for a failure (empty on success).
    QString message() const;
};

// What the manual form hands to its append, once it has checked its fields.
struct ManualSignature {
    QString softwareName;       // the type's name
    QString extension;
    std::uint32_t offset = 0;   // of the header in the file's first sector
    QByteArray header;          // the signature bytes
    std::uint64_t maxSizeKb = 0;
    int groupIndex = 0;         // index in the form's group list
};

// What the sample-based form derived from its samples.
struct DerivedSignature {
    std::array<char, 64> extension{};          // 8-bit text, zero-filled
    std::array<std::uint8_t, 8> signature{};   // zero after the signature
    std::uint32_t offset = 0;
    std::uint32_t extensionLength = 0;
    std::uint32_t signatureLength = 0;
};

// Where rewrites of the catalogue go. The default writes through QSaveFile
// and checks every step; tests put a failing writer in its place.
class CatalogueWriter {
public:
    virtual ~CatalogueWriter() = default;
    // Replaces the file at `path` with `bytes` as a whole, or leaves it as it
    // was and returns false.
    virtual bool write(const QString& path, const QByteArray& bytes);
};

class SignatureCatalogueEditor {
public:
    // `writer` (not owned) null means the QSaveFile writer.
    explicit SignatureCatalogueEditor(GlobalApp& app, CatalogueWriter* writer = nullptr);

    // Appends a record from the manual form: selected, main entry, not
    // built-in, the next TypeId. Refused (nothing written) when no catalogue
    // is loaded, when TypeId 255 is taken, or when a field does not fit.
    SignatureEditResult AppendManual(const ManualSignature& input);
    // Appends a record derived from samples, named "<extension> Files", of
    // the samples' average size. Sets store.AddHeaderError 1 (size 0) or 3
    // (outside 1 KB .. 2048 MB) when it refuses the size.
    SignatureEditResult AppendSample(const DerivedSignature& derived, std::uint64_t averageSizeKb, int groupIndex);

    // Reads the catalogue again into SignatureList with every TypeId set to
    // its position. The selection in memory is kept when the file still has
    // as many records. ActiveSignatureList is not touched.
    void ReloadSignaturesByPosition();
    // Sets the maximum size of the first record of TypeId `typeId` (after
    // the renumbering reload) and rewrites the catalogue.
    SignatureEditResult ApplyEditedSize(std::uint8_t typeId, std::uint64_t sizeKb);
    // Removes the first user record (not built in, never the first record)
    // of TypeId `typeId`; every later record's TypeId goes down by one.
    SignatureEditResult RemoveSignature(std::uint8_t typeId);

    // Writes `records` as the user's catalogue and loads it. On failure
    // nothing is loaded and the old file stays as it was.
    SignatureEditResult rewrite(const std::vector<SignatureRecord>& records);

private:
    SignatureEditResult append(SignatureRecord record);

    GlobalApp& m_app;
    CatalogueWriter m_defaultWriter;
    CatalogueWriter* m_writer;
};

// Rebuilds the active list from SignatureList: every extra signature takes
// its main entry's choice (in SignatureList itself), then the selected
// records are copied in catalogue order and published as a new snapshot.
// When the main entries' choice differs from the catalogue's, the catalogue
// is rewritten so that the choice outlives the run; a failed write is
// reported (the list is rebuilt all the same).
SignatureEditResult BuildActiveSignatureList(GlobalApp& app, CatalogueWriter* writer = nullptr);
