/*
 * Checks a new or changed file-type record, then writes the catalogue as a whole and reads it
 * back, so the list in memory follows what is on disk. The two add operations meet in append,
 * which assigns the TypeId; appending, resizing and removing each work on a copy of the loaded
 * list and hand it to rewrite. A refused or failed change therefore comes back as an error code,
 * which message turns into text for the user. The active list is published before the file is
 * compared with the choice in memory, so a failed write does not hold it back.
 */
#include "settings/signature_catalogue.h"

#include "core/global_app.h"
#include "core/limits.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <cstring>

namespace {

constexpr std::size_t kNameChars = 259;       // 260-byte field with its zero
constexpr std::size_t kExtensionChars = 15;   // 16-byte field with its zero
constexpr std::size_t kHeaderBytes = 15;
constexpr std::uint32_t kSectorBytes = 512;

// QChar is a UTF-16 unit, so a character beyond the basic plane fails here too, through its
// surrogates. Text that passes converts to exactly one byte per character, which lets checkText
// compare QString sizes with byte limits.
bool isLatin1(const QString& text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() <= 0xFF; });
}

// Returns the first failure in a fixed order: name length, extension length, then characters. An
// empty extension from the sample form is thus reported as ExtensionLength, because its name is
// still " Files" and passes the first test.
SignatureEditError checkText(const QString& name, const QString& extension)
{
    if (name.isEmpty() || static_cast<std::size_t>(name.size()) > kNameChars)
        return SignatureEditError::NameLength;
    if (extension.isEmpty() || static_cast<std::size_t>(extension.size()) > kExtensionChars)
        return SignatureEditError::ExtensionLength;
    if (!isLatin1(name) || !isLatin1(extension))
        return SignatureEditError::NotLatin1;
    return SignatureEditError::None;
}

// The range may end exactly at the sector's end: offset 504 with 8 bytes gives 512 and passes,
// offset 505 gives 513 and is refused.
SignatureEditError checkHeader(std::uint32_t offset, std::size_t length)
{
    if (length == 0 || length > kHeaderBytes)
        return SignatureEditError::HeaderLength;
    // 64-bit sum: an offset near 2^32 must not wrap into the sector.
    if (static_cast<std::uint64_t>(offset) + length > kSectorBytes)
        return SignatureEditError::HeaderOutsideSector;
    return SignatureEditError::None;
}

// Both limits are inclusive. The upper one, 2097152 KB, fits in 32 bits, so the narrowing casts to
// maxSizeKb lose nothing once this has passed.
bool sizeInRange(std::uint64_t kb)
{
    return kb >= kMinSignatureSizeKb && kb <= kMaxSignatureSizeKb;
}

// A record the user adds: selected, a main entry, not built in.
SignatureRecord userRecord(const QString& name, const QString& extension, std::uint32_t offset,
                           const std::uint8_t* header, std::size_t headerLength, std::uint64_t sizeKb, int groupIndex)
{
    // Expects input that has already been through checkText, checkHeader and sizeInRange: the
    // casts and the header copy below do no checking of their own. The TypeId is left for append
    // to set.
    SignatureRecord r;
    r.typeName = name.toLatin1();
    r.typeNameLength = static_cast<std::uint32_t>(r.typeName.size());
    r.extension = extension.toLatin1();
    r.extensionLength = static_cast<std::uint32_t>(r.extension.size());
    r.headerOffset = offset;
    r.headerLength = static_cast<std::uint8_t>(headerLength);
    std::copy_n(header, headerLength, r.headerBytes.begin());
    r.selected = 1;
    r.reserved313 = 1;
    r.maxSizeKb = static_cast<std::uint32_t>(sizeKb);
    r.builtIn = 0;
    const std::uint8_t group = SignatureGroupForListIndex(groupIndex);
    // A list index outside the form's eight entries yields 0, which is no group code, so the
    // record falls back to Miscellaneous instead of being refused.
    r.group = group ? group : static_cast<std::uint8_t>(SignatureGroup::Miscellaneous);
    r.isMainEntry = 1;
    return r;
}

// The context must stay the same as in the QT_TRANSLATE_NOOP calls, which only mark the literals
// for extraction. The lookup happens here, at the time of the call, so the text follows the
// language then installed.
QString editorText(const char* text)
{
    return QCoreApplication::translate("SignatureCatalogue", text);
}

} // namespace

std::uint8_t SignatureGroupForListIndex(int index)
{
    // The order is that of the entries in the forms' group list, so reordering one means
    // reordering the other. Index 0 gives code 1 and index 7 gives code 8; -1, the index of a
    // combo box without a selection, gives 0.
    static constexpr std::array<SignatureGroup, 8> kList = {
        SignatureGroup::Application, SignatureGroup::Document, SignatureGroup::Video,  SignatureGroup::Text,
        SignatureGroup::Audio,       SignatureGroup::Photos,   SignatureGroup::Archive, SignatureGroup::Miscellaneous,
    };
    if (index < 0 || index >= static_cast<int>(kList.size()))
        return 0;
    return static_cast<std::uint8_t>(kList[static_cast<std::size_t>(index)]);
}

QString SignatureEditResult::message() const
{
    // There is no default branch, so a compiler can warn when a new error code has no text. The
    // limits quoted in the texts repeat the constants and must be changed together with them.
    switch (error) {
    case SignatureEditError::None:
        return {};
    case SignatureEditError::WriteFailed:
        return editorText(QT_TRANSLATE_NOOP("SignatureCatalogue", "Could not write the signature file"));
    case SignatureEditError::CatalogueMissing:
        return editorText(QT_TRANSLATE_NOOP(
            "SignatureCatalogue", "The signature file could not be read, so no file type can be added to it."));
    case SignatureEditError::TypeIdsExhausted:
        return editorText(QT_TRANSLATE_NOOP(
            "SignatureCatalogue", "No more file types can be added: the signature file already holds the 20 file "
                                  "types of your own that it can tell apart. Remove one to add another."));
    case SignatureEditError::HeaderLength:
        return editorText(QT_TRANSLATE_NOOP("SignatureCatalogue", "A file header has 1 to 15 bytes."));
    case SignatureEditError::HeaderOutsideSector:
        return editorText(
            QT_TRANSLATE_NOOP("SignatureCatalogue", "The file header must lie within the first 512 bytes of a file."));
    case SignatureEditError::NameLength:
        return editorText(
            QT_TRANSLATE_NOOP("SignatureCatalogue", "The name of the file type must have 1 to 259 characters."));
    case SignatureEditError::ExtensionLength:
        return editorText(QT_TRANSLATE_NOOP("SignatureCatalogue", "The file extension must have 1 to 15 characters."));
    case SignatureEditError::NotLatin1:
        return editorText(QT_TRANSLATE_NOOP(
            "SignatureCatalogue", "The name and the extension may only hold Western European (Latin-1) characters."));
    case SignatureEditError::SizeOutOfRange:
        return editorText(QT_TRANSLATE_NOOP("SignatureCatalogue", "The file size must lie between 1 KB and 2048 MB."));
    case SignatureEditError::NoSuchSignature:
        return editorText(QT_TRANSLATE_NOOP("SignatureCatalogue", "This file type is not in the signature file."));
    }
    return {};
}

bool CatalogueWriter::write(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // A short write or an error (-1) both differ from the full size. Cancelling discards the
    // temporary file, so the target is not replaced by a truncated catalogue.
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    // Flushes, syncs and renames over the old file; on any failure the
    // temporary file goes and the old file stays.
    return file.commit();
}

// Only the pointer is kept, so a writer passed in must outlive the editor.
SignatureCatalogueEditor::SignatureCatalogueEditor(GlobalApp& app, CatalogueWriter* writer)
    : m_app(app), m_writer(writer ? writer : &m_defaultWriter)
{
}

SignatureEditResult SignatureCatalogueEditor::rewrite(const std::vector<SignatureRecord>& records)
{
    // The user's copy; the shipped path only when the user's data folder is
    // unknown.
    const QString path =
        m_app.product.UserSignatureFilePath.isEmpty() ? m_app.product.SignatureFilePath : m_app.product.UserSignatureFilePath;
    // The steps run in order and stop at the first failure: a path must be known, its folder is
    // created if absent, and only then are the bytes written. All three failures are reported as
    // WriteFailed.
    if (path.isEmpty() || !QDir().mkpath(QFileInfo(path).absolutePath()) ||
        !m_writer->write(path, EncodeSignatureCatalogue(records)))
        return {SignatureEditError::WriteFailed};
    // Reached only after a successful write. The callers do not put their changed copy into the
    // store themselves; they rely on this load to bring it there. `records` may be the store's own
    // list, so it must not be used after this point.
    m_app.LoadSignatureFile();
    return {};
}

SignatureEditResult SignatureCatalogueEditor::append(SignatureRecord record)
{
    const std::vector<SignatureRecord>& list = m_app.store.SignatureList;
    // Without the shipped records a new one would take a built-in TypeId.
    if (list.empty())
        return {SignatureEditError::CatalogueMissing};
    // Computed as unsigned so that 255 + 1 is 256 and fails the test below instead of wrapping to
    // 0. A last TypeId of 235 gives 236, and 240 gives 241.
    const unsigned next = std::max<unsigned>(list.back().typeId + 1u, kFirstUserTypeId);
    if (next > kLastUserTypeId || list.size() >= limits::kMaxSignatureRecords)
        return {SignatureEditError::TypeIdsExhausted};
    record.typeId = static_cast<std::uint8_t>(next);
    // The change is made on a copy, so a failed write leaves the list in memory as it was.
    std::vector<SignatureRecord> records = list;
    records.push_back(record);
    SignatureEditResult result = rewrite(records);
    result.typeId = record.typeId;
    return result;
}

SignatureEditResult SignatureCatalogueEditor::AppendManual(const ManualSignature& in)
{
    // The checks come before any conversion or copy, and the first failure is returned with
    // nothing written.
    if (const SignatureEditError e = checkText(in.softwareName, in.extension); e != SignatureEditError::None)
        return {e};
    if (const SignatureEditError e = checkHeader(in.offset, static_cast<std::size_t>(in.header.size()));
        e != SignatureEditError::None)
        return {e};
    if (!sizeInRange(in.maxSizeKb))
        return {SignatureEditError::SizeOutOfRange};
    return append(userRecord(in.softwareName, in.extension, in.offset,
                             reinterpret_cast<const std::uint8_t*>(in.header.constData()),
                             static_cast<std::size_t>(in.header.size()), in.maxSizeKb, in.groupIndex));
}

SignatureEditResult SignatureCatalogueEditor::AppendSample(const DerivedSignature& d, std::uint64_t averageSizeKb,
                                                           int groupIndex)
{
    // Zero is tested before the range, which would refuse it as well, because the dialog tells the
    // two cases apart by their codes. The refusals further down leave AddHeaderError untouched.
    if (averageSizeKb == 0) {
        m_app.store.AddHeaderError = AddHeaderZeroAverageSize;
        return {SignatureEditError::SizeOutOfRange};
    }
    if (!sizeInRange(averageSizeKb)) {
        m_app.store.AddHeaderError = AddHeaderSizeOutOfRange;
        return {SignatureEditError::SizeOutOfRange};
    }
    // The lengths come with the value: bound them by their fields.
    const std::size_t extLength = std::min<std::size_t>(d.extensionLength, d.extension.size());
    // The text ends at the first zero byte or at the bounded length, whichever comes first: "jpg"
    // followed by zeros with a length of 4 still gives "jpg". A result longer than 15 characters
    // is then refused by checkText.
    const QString extension = QString::fromLatin1(d.extension.data(), static_cast<qsizetype>(
                                                      std::find(d.extension.begin(), d.extension.begin() + extLength, '\0') -
                                                      d.extension.begin()));
    const QString name = extension + QStringLiteral(" Files");
    if (const SignatureEditError e = checkText(name, extension); e != SignatureEditError::None)
        return {e};
    // Needed besides checkHeader, which allows up to 15 bytes: the derived signature array holds
    // 8, so a length of 9 would pass there and be read past its end.
    if (d.signatureLength > d.signature.size())
        return {SignatureEditError::HeaderLength};
    if (const SignatureEditError e = checkHeader(d.offset, d.signatureLength); e != SignatureEditError::None)
        return {e};
    return append(userRecord(name, extension, d.offset, d.signature.data(), d.signatureLength, averageSizeKb, groupIndex));
}

void SignatureCatalogueEditor::ReloadSignaturesByPosition()
{
    // Loads into a local first, so the old selection is still at hand for the loop below.
    SignatureLists lists = ::LoadSignatureFile(m_app.SignatureCataloguePath());
    std::vector<SignatureRecord>& memory = m_app.store.SignatureList;
    // A choice made on the File List page and not yet written stays.
    const bool keepSelection = lists.all.size() == memory.size();
    for (std::size_t i = 0; i < lists.all.size(); ++i) {
        lists.all[i].typeId = static_cast<std::uint8_t>(i);
        if (keepSelection)
            lists.all[i].selected = memory[i].selected;
    }
    // Replaces the contents of the store's list, so pointers and iterators into the old records no
    // longer hold.
    memory = std::move(lists.all);
}

SignatureEditResult SignatureCatalogueEditor::ApplyEditedSize(std::uint8_t typeId, std::uint64_t sizeKb)
{
    // Tested before the reload, so a refused size changes neither the list in memory nor the file.
    if (!sizeInRange(sizeKb))
        return {SignatureEditError::SizeOutOfRange};
    // Must come before the search: `typeId` is matched against the renumbered records, where it
    // means a position.
    ReloadSignaturesByPosition();
    std::vector<SignatureRecord> records = m_app.store.SignatureList;
    const auto it = std::find_if(records.begin(), records.end(),
                                 [typeId](const SignatureRecord& r) { return r.typeId == typeId; });
    if (it != records.end())
        it->maxSizeKb = static_cast<std::uint32_t>(sizeKb);
    // Written even when nothing matched: the file then carries every
    // record's TypeId by its position.
    SignatureEditResult result = rewrite(records);
    result.typeId = typeId;
    return result;
}

SignatureEditResult SignatureCatalogueEditor::RemoveSignature(std::uint8_t typeId)
{
    // Works on the list in memory without reading the file again, so `typeId` must be one the
    // loaded list currently holds.
    std::vector<SignatureRecord> records = m_app.store.SignatureList;
    // The first record is never removed, nor any built-in one.
    auto it = records.size() > 1 ? std::find_if(records.begin() + 1, records.end(),
                                                [typeId](const SignatureRecord& r) {
                                                    return r.typeId == typeId && r.builtIn == 0;
                                                })
                                 : records.end();
    if (it == records.end())
        return {SignatureEditError::NoSuchSignature};
    // Closes the gap in the numbering. With user records 236, 237 and 238, removing 237 turns 238
    // into 237, so TypeIds still match positions and append can go on from the last one.
    it = records.erase(it);
    for (; it != records.end(); ++it)
        --it->typeId;
    SignatureEditResult result = rewrite(records);
    result.typeId = typeId;
    return result;
}

SignatureEditResult BuildActiveSignatureList(GlobalApp& app, CatalogueWriter* writer)
{
    std::vector<SignatureRecord>& list = app.store.SignatureList;
    // Has to run before the selected records are copied, since it changes the extras' `selected`
    // bytes in the list itself.
    HandDownSelection(list);
    app.store.ActiveSignatureList = std::make_shared<const std::vector<SignatureRecord>>(SelectedSignatures(list));
    // With nothing loaded, an empty snapshot has been published and the function stops here, so
    // the file is not overwritten with an empty catalogue.
    if (list.empty())
        return {};
    // The extras follow their main entries, so the main entries' bytes are
    // the whole choice.
    const SignatureLists onDisk = LoadSignatureFile(app.SignatureCataloguePath());
    // A different record count already means a rewrite. It also keeps the loop from indexing past
    // the end of the list read from disk, because the loop does not start unless the sizes agree.
    bool same = onDisk.all.size() == list.size();
    for (std::size_t i = 0; same && i < list.size(); ++i)
        same = list[i].isMainEntry == 0 || list[i].selected == onDisk.all[i].selected;
    if (same)
        return {};
    return SignatureCatalogueEditor(app, writer).rewrite(list);
}
