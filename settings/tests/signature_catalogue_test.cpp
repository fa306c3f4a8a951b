// The signature catalogue's edits and the active list: the bytes of added
// records, the catalogue operations and the selection rule as tables, writes
// that fail, hostile files, and the user's choice across a restart.
#include "core/global_app.h"
#include "core/limits.h"
#include "settings/signature_catalogue.h"
#include "tests/support/mounts.h"
#include "tests/support/test_util.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <random>

namespace {

// Checks how signature catalogue edits travel from memory to disk and back. Most tests load the
// shipped catalogue into the shared GlobalApp store, edit it through SignatureCatalogueEditor,
// then compare the user's file byte by byte or reload it with restart(). A catalogue is a plain
// run of 328-byte records, and a record's TypeId is its position, so removals renumber what
// follows. BuildActiveSignatureList derives the active snapshot from the selected flags and writes
// the file when the choice changed. Because the store outlives each test, lists and paths have to
// be emptied again at the end.
QByteArray shippedBytes()
{
    return testutil::readFile(QStringLiteral(QDR_SIGNATURE_FILE));
}

// Writes a big-endian 16-bit count followed by two zero bytes.
void putLength(QByteArray& b, int at, std::uint16_t v)
{
    // A count of 12 becomes the bytes 00 0c 00 00. The buffer has to reach at least four bytes
    // past the given position.
    b[at] = static_cast<char>(v >> 8);
    b[at + 1] = static_cast<char>(v & 0xFF);
    b[at + 2] = 0;
    b[at + 3] = 0;
}

// The highest byte goes first: the shift runs 24, 16, 8, 0, so 300 is stored as 00 00 01 2c.
// Header offset and maximum size use this order.
void putBig32(QByteArray& b, int at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<char>(v >> (24 - 8 * i));
}

// The lowest byte goes first, so 1 is stored as 01 00 00 00. In these records only the main entry
// flag at 321 uses this order; mixing it up with putBig32 would turn 1 into 16777216.
void putLittle32(QByteArray& b, int at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<char>(v >> (8 * i));
}

// Copies the bytes without a terminator or any padding. The rest of the field keeps what the
// buffer held, which is why callers start from a zero-filled record, and the text has to fit its
// field.
void putText(QByteArray& b, int at, const QByteArray& text)
{
    for (qsizetype i = 0; i < text.size(); ++i)
        b[at + static_cast<int>(i)] = text[i];
}

// Builds input that passes every check of AppendManual, so a test can spoil one field and know
// which one caused the refusal. List index 7 ends up as group 8 in the record.
ManualSignature manual(const QString& name, const QString& ext = QStringLiteral("ABC"))
{
    ManualSignature m;
    m.softwareName = name;
    m.extension = ext;
    m.offset = 0;
    m.header = QByteArray::fromHex("51584a");
    m.maxSizeKb = 1024;
    m.groupIndex = 7;
    return m;
}

// Collects the TypeIds of the records that are not built in, in list order. Comparing the whole
// vector therefore checks count, numbering and order at once.
std::vector<std::uint8_t> userTypeIds(const std::vector<SignatureRecord>& list)
{
    std::vector<std::uint8_t> ids;
    for (const SignatureRecord& r : list)
        if (r.builtIn == 0)
            ids.push_back(r.typeId);
    return ids;
}

// Walks the list in the same order as userTypeIds, so the two results can be read side by side:
// entry n of both belongs to the same user record.
std::vector<QByteArray> userNames(const std::vector<SignatureRecord>& list)
{
    std::vector<QByteArray> names;
    for (const SignatureRecord& r : list)
        if (r.builtIn == 0)
            names.push_back(r.typeName);
    return names;
}

// Stands in for the real writer to make a save fail without touching the disk. It ignores path and
// bytes, and counts the attempts so that a test can tell a failed write from an edit refused
// before writing.
class FailingWriter : public CatalogueWriter {
public:
    bool write(const QString&, const QByteArray&) override
    {
        ++calls;
        return false;
    }
    int calls = 0;
};

// GlobalApp with the shipped catalogue of the build and the user's copy in a
// scratch folder (not there until the first edit).
class Catalogue : public ::testing::Test {
protected:
    // Points the shared application at the shipped file and at a user path whose data folder does
    // not exist yet, so the first load has to come from the shipped file. AddHeaderError is reset
    // because an earlier test may have left a code there.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        app.product.SignatureFilePath = QStringLiteral(QDR_SIGNATURE_FILE);
        app.product.UserSignatureFilePath = dir.filePath(QStringLiteral("data/FileSignatures.cfg"));
        app.store.AddHeaderError = 0;
        ASSERT_EQ(app.LoadSignatureFile().status, SignatureFileStatus::Ok);
        // Many expectations below rest on this count: the shipped records hold TypeIds 0 to 235,
        // so the first user record gets 236. A change in the shipped catalogue's size shifts all
        // of those numbers.
        ASSERT_EQ(app.store.SignatureList.size(), 236u);
    }
    // The application object is shared by all tests in the process, so paths into this scratch
    // folder and lists loaded from it must not reach the next test.
    void TearDown() override
    {
        app.product.SignatureFilePath.clear();
        app.product.UserSignatureFilePath.clear();
        app.store.SignatureList.clear();
        app.store.ActiveSignatureList = nullptr;
    }
    // Reads whatever path is set at the time of the call, so it follows a test that moves the
    // user's file elsewhere.
    QByteArray userFile() const { return testutil::readFile(app.product.UserSignatureFilePath); }
    // A restart: the lists go and are loaded again from the files.
    SignatureLoadResult restart()
    {
        // The paths stay set while both lists are dropped. Whatever is found afterwards must have
        // come from a file: the user's copy if there is one, the shipped file otherwise.
        app.store.SignatureList.clear();
        app.store.ActiveSignatureList = nullptr;
        return app.LoadSignatureFile();
    }

    GlobalApp& app = GlobalAppInstance();
    QTemporaryDir dir;
};

} // namespace

TEST(SignatureGroups, OneNumberingForTheFormsAndTheLists)
{
    // List indexes start at 0 and group numbers at 1, so index 6 gives 7, which is Archive.
    // Indexes on either side of 0 to 7 give 0, which is not the number of any listed group.
    const std::uint8_t expected[] = {1, 2, 3, 4, 5, 6, 7, 8};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(SignatureGroupForListIndex(i), expected[i]) << i;
    EXPECT_EQ(SignatureGroupForListIndex(-1), 0);
    EXPECT_EQ(SignatureGroupForListIndex(8), 0);
    EXPECT_EQ(SignatureGroupForListIndex(6), static_cast<std::uint8_t>(SignatureGroup::Archive));
}

// A manual and a sample-based record appended to the shipped catalogue are
// these bytes, written here field by field; the shipped records are copied
// unchanged and the shipped file is not touched.
TEST_F(Catalogue, AppendedRecordsAreTheRecordsWrittenByHand)
{
    // Taken before any edit, as the reference both for the copied records in the user's file and
    // for the shipped file itself at the end.
    const QByteArray shipped = shippedBytes();
    SignatureCatalogueEditor editor(app);
    ManualSignature m;
    m.softwareName = QStringLiteral("Acme Drawing");
    m.extension = QStringLiteral("ACD");
    m.offset = 300;
    m.header = QByteArray::fromHex("ac1d00ff");
    m.maxSizeKb = 2 * 1024;
    m.groupIndex = 1;
    const SignatureEditResult first = editor.AppendManual(m);
    ASSERT_TRUE(first.ok()) << first.message().toStdString();
    // The new record follows 236 others, so its position and its TypeId are 236. The sample
    // appended next gets 237.
    EXPECT_EQ(first.typeId, 236);

    DerivedSignature d;
    // The arrays take raw letters without a terminator; the length fields beside them say how many
    // bytes count.
    std::memcpy(d.extension.data(), "xyz", 3);
    d.extensionLength = 3;
    const std::uint8_t sig[] = {'Q', 'V', 'X', '0', '1'};
    std::memcpy(d.signature.data(), sig, sizeof sig);
    d.signatureLength = 5;
    d.offset = 4;
    // The last two arguments are the size in KB and the list index of the group. Index 6 is stored
    // as group 7.
    const SignatureEditResult second = editor.AppendSample(d, 1536, 6);
    ASSERT_TRUE(second.ok()) << second.message().toStdString();
    EXPECT_EQ(second.typeId, 237);

    // Starts from zeros, so every byte not set below is expected to be zero in the file too,
    // including the first eight and the last three of the record.
    QByteArray manualRecord(328, '\0');
    putText(manualRecord, 8, "Acme Drawing");
    putLength(manualRecord, 268, 12);
    putText(manualRecord, 272, "ACD");
    putLength(manualRecord, 288, 3);
    // The offset is stored high byte first, while the main entry flag at 321 is stored low byte
    // first. One record holds both orders.
    putBig32(manualRecord, 292, 300);
    manualRecord[296] = 4;
    putText(manualRecord, 297, QByteArray::fromHex("ac1d00ff"));
    manualRecord[312] = 1;   // selected
    manualRecord[313] = 1;   // reserved, written as 1
    manualRecord[314] = static_cast<char>(236);
    putBig32(manualRecord, 315, 2048);
    manualRecord[319] = 0;   // not built in
    manualRecord[320] = 2;   // Document
    putLittle32(manualRecord, 321, 1);

    QByteArray sampleRecord(328, '\0');
    // A sample has no name of its own. The editor makes one from the extension: "xyz" plus "
    // Files" gives the nine characters counted at 268.
    putText(sampleRecord, 8, "xyz Files");
    putLength(sampleRecord, 268, 9);
    putText(sampleRecord, 272, "xyz");
    putLength(sampleRecord, 288, 3);
    putBig32(sampleRecord, 292, 4);
    sampleRecord[296] = 5;
    putText(sampleRecord, 297, "QVX01");
    sampleRecord[312] = 1;
    sampleRecord[313] = 1;
    sampleRecord[314] = static_cast<char>(237);
    putBig32(sampleRecord, 315, 1536);
    sampleRecord[320] = 7;   // Archive
    putLittle32(sampleRecord, 321, 1);

    const QByteArray written = userFile();
    // 236 shipped records and two new ones make 238 times 328, or 78064 bytes. The file has no
    // header or trailer that would add to this.
    ASSERT_EQ(written.size(), shipped.size() + 2 * 328);
    EXPECT_EQ(written.left(shipped.size()), shipped);
    EXPECT_EQ(written.mid(shipped.size(), 328).toHex(), manualRecord.toHex());
    EXPECT_EQ(written.mid(shipped.size() + 328).toHex(), sampleRecord.toHex());
    EXPECT_EQ(shippedBytes(), shipped);
    // Loading prefers the user's copy from now on.
    EXPECT_EQ(app.SignatureCataloguePath(), app.product.UserSignatureFilePath);
    EXPECT_EQ(app.store.SignatureList.size(), 238u);
}

// A catalogue of 240 records written by a generator here (every field
// varied, TypeIds by position) is loaded and written back byte for byte.
TEST_F(Catalogue, LoadingAndSavingAGeneratedCatalogueKeepsItsBytes)
{
    // The fixed seed yields the same catalogue on each run, so a failure can be repeated.
    std::mt19937 rng(240);
    QByteArray generated;
    for (int i = 0; i < 240; ++i) {
        QByteArray r(328, '\0');
        // At most 5 + 5 + 199 = 209 characters, which stays within the 260-byte name field between
        // 8 and 268.
        const QByteArray name = "Type " + QByteArray::number(static_cast<int>(rng() % 100000)) + QByteArray(static_cast<int>(rng() % 200), 'n');
        const QByteArray ext = QByteArray("E") + QByteArray::number(i % 1000);
        putText(r, 8, name);
        putLength(r, 268, static_cast<std::uint16_t>(name.size()));
        putText(r, 272, ext);
        putLength(r, 288, static_cast<std::uint16_t>(ext.size()));
        // Offsets up to 519 and header lengths up to 16 go past the 512-byte sector and the
        // 15-byte header field on purpose. Loading and saving must carry such values through
        // instead of correcting them.
        putBig32(r, 292, static_cast<std::uint32_t>(rng() % 520));
        r[296] = static_cast<char>(rng() % 17);
        for (int b = 0; b < 15; ++b)
            r[297 + b] = static_cast<char>(rng());
        r[312] = static_cast<char>(rng() % 3);
        r[313] = static_cast<char>(rng() % 2);
        // The id equals the position, so numbering by position has nothing to change and the bytes
        // can be compared directly.
        r[314] = static_cast<char>(i);
        putBig32(r, 315, static_cast<std::uint32_t>(rng()));
        r[319] = static_cast<char>(i < 236 ? 1 : 0);
        r[320] = static_cast<char>(rng() % 9);
        // About a quarter of the records are extras with 0 here. The others hold any 32-bit value,
        // so a writer that reduced the flag to 0 or 1 would fail the comparison.
        putLittle32(r, 321, rng() % 4 == 0 ? 0u : static_cast<std::uint32_t>(rng()));
        generated += r;
    }
    const QString path = app.product.UserSignatureFilePath;
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    ASSERT_TRUE(testutil::writeFile(path, generated));
    ASSERT_EQ(app.LoadSignatureFile().status, SignatureFileStatus::Ok);
    ASSERT_EQ(app.store.SignatureList.size(), 240u);
    // Encodes the list in memory without writing it, which separates a fault in reading or
    // encoding from one in the editor's save below.
    EXPECT_EQ(EncodeSignatureCatalogue(app.store.SignatureList).toHex(), generated.toHex());
    // Through the editor's rewrite as well.
    ASSERT_TRUE(SignatureCatalogueEditor(app).rewrite(app.store.SignatureList).ok());
    EXPECT_EQ(userFile().toHex(), generated.toHex());
}

// The catalogue operations, each from the 236 shipped records plus the user
// records A, B, C and D (TypeIds 236..239).
TEST_F(Catalogue, OperationsKeepTypeIdsByPosition)
{
    struct Case {
        const char* name;
        std::function<SignatureEditResult(SignatureCatalogueEditor&)> op;
        // Both expectations cover user records only, as found after the restart.
        std::vector<std::uint8_t> ids;
        std::vector<QByteArray> names;
    };
    // Removing 237 takes out B; C moves from 238 to 237 and D from 239 to 238, leaving no gap.
    // Removing 239 moves nothing, and the built-in type 14 must be refused.
    const Case cases[] = {
        {"nothing more", [](SignatureCatalogueEditor&) { return SignatureEditResult{}; }, {236, 237, 238, 239},
         {"A", "B", "C", "D"}},
        {"an add", [](SignatureCatalogueEditor& e) { return e.AppendManual(manual(QStringLiteral("E"))); },
         {236, 237, 238, 239, 240}, {"A", "B", "C", "D", "E"}},
        {"removal of 237", [](SignatureCatalogueEditor& e) { return e.RemoveSignature(237); }, {236, 237, 238},
         {"A", "C", "D"}},
        {"removal of the last", [](SignatureCatalogueEditor& e) { return e.RemoveSignature(239); }, {236, 237, 238},
         {"A", "B", "C"}},
        {"removal of a built-in type", [](SignatureCatalogueEditor& e) { return e.RemoveSignature(14); },
         {236, 237, 238, 239}, {"A", "B", "C", "D"}},
        {"size of 238", [](SignatureCatalogueEditor& e) { return e.ApplyEditedSize(238, 2048ull * 1024); },
         {236, 237, 238, 239}, {"A", "B", "C", "D"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without the user's copy, loading falls back to the shipped file. If it stayed, the
        // records of one case would pile up in the next and A would no longer be 236.
        QFile::remove(app.product.UserSignatureFilePath);
        ASSERT_EQ(app.LoadSignatureFile().status, SignatureFileStatus::Ok);
        SignatureCatalogueEditor editor(app);
        for (const char* n : {"A", "B", "C", "D"})
            ASSERT_TRUE(editor.AppendManual(manual(QString::fromLatin1(n))).ok());
        EXPECT_EQ(userTypeIds(app.store.SignatureList), (std::vector<std::uint8_t>{236, 237, 238, 239}));
        const QByteArray before = userFile();
        const SignatureEditResult result = c.op(editor);
        if (std::string_view(c.name) == "removal of a built-in type") {
            EXPECT_EQ(result.error, SignatureEditError::NoSuchSignature);
            // A refused removal must not save the file in any changed form, so it is compared with
            // its bytes from before the operation.
            EXPECT_EQ(userFile(), before);
        } else {
            EXPECT_TRUE(result.ok()) << result.message().toStdString();
        }
        // The file says the same after a restart.
        ASSERT_EQ(restart().status, SignatureFileStatus::Ok);
        const std::vector<SignatureRecord>& list = app.store.SignatureList;
        EXPECT_EQ(userTypeIds(list), c.ids);
        EXPECT_EQ(userNames(list), c.names);
        // Runs over shipped and user records alike, so a removal that left one wrong number
        // anywhere in the list is caught.
        for (std::size_t i = 0; i < list.size(); ++i)
            EXPECT_EQ(list[i].typeId, i);
        for (const SignatureRecord& r : list) {
            if (r.builtIn != 0)
                continue;
            EXPECT_EQ(r.selected, 1);
            EXPECT_EQ(r.isMainEntry, 1u);
            EXPECT_EQ(r.group, 8);
        }
        if (std::string_view(c.name) == "size of 238") {
            // 2048 MB in the chosen record only; every other record is
            // written back unchanged.
            const QByteArray after = userFile();
            ASSERT_EQ(after.size(), before.size());
            // Steps through the file one record at a time; the byte position divided by 328 is the
            // TypeId. Record 238, which is C, starts at byte 78064.
            for (qsizetype at = 0; at < after.size(); at += 328) {
                if (at / 328 == 238) {
                    EXPECT_EQ(list[238].maxSizeKb, 2097152u);
                    // 2048 times 1024 is 2097152 KB, or 0x00200000 with the high byte first. It is
                    // also the largest size accepted, since 2097153 is refused elsewhere in these
                    // tests.
                    EXPECT_EQ(after.mid(at + 315, 4).toHex(), QByteArray("00200000"));
                    EXPECT_EQ(after.mid(at, 315), before.mid(at, 315));
                } else {
                    EXPECT_EQ(after.mid(at, 328), before.mid(at, 328)) << at / 328;
                }
            }
        }
    }
}

// The selection rule of the active list, as a table of catalogues.
TEST(ActiveList, ExtrasFollowTheirMainEntry)
{
    struct Row {
        const char* name;
        bool main;
        std::uint8_t selected;
    };
    struct Case {
        const char* name;
        std::vector<Row> rows;
        std::vector<QByteArray> active;
        std::vector<std::uint8_t> selectedAfter;
    };
    // An extra takes its state from the main entry above it, whatever its own flag said: A1 goes
    // from 0 to 1 under a selected A, B1 from 1 to 0 under B. An extra with no main entry above is
    // turned off. A main entry with 2 stays active and keeps its 2, but only the value 1 brings
    // extras along, so its A1 ends at 0.
    const Case cases[] = {
        {"A with its extras, B without",
         {{"A", true, 1}, {"A1", false, 0}, {"A2", false, 0}, {"B", true, 0}, {"B1", false, 1}},
         {"A", "A1", "A2"},
         {1, 1, 1, 0, 0}},
        {"an extra before any main entry", {{"X1", false, 1}, {"A", true, 1}, {"A1", false, 0}}, {"A", "A1"}, {0, 1, 1}},
        {"a main entry with selected 2", {{"A", true, 2}, {"A1", false, 1}, {"B", true, 1}}, {"A", "B"}, {2, 0, 1}},
        {"one record", {{"A", true, 1}}, {"A"}, {1}},
        {"nothing selected", {{"A", true, 0}, {"A1", false, 1}}, {}, {0, 0}},
        {"an empty catalogue", {}, {}, {}},
    };
    GlobalApp& app = GlobalAppInstance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app.store.SignatureList.clear();
        for (const Row& row : c.rows) {
            SignatureRecord r;
            r.typeName = row.name;
            r.isMainEntry = row.main ? 1 : 0;
            r.selected = row.selected;
            app.store.SignatureList.push_back(r);
        }
        // No catalogue file: nothing is written, the list is rebuilt.
        ASSERT_TRUE(BuildActiveSignatureList(app, nullptr).ok() || !c.rows.empty());
        // The first snapshot is kept while the second is built. That way different addresses below
        // really mean two objects, not one address used again.
        const SignatureSnapshot::Ptr first = app.store.ActiveSignatureList;
        std::vector<QByteArray> names;
        for (const SignatureRecord& r : *first) {
            names.push_back(r.typeName);
            // Extras that started with 0 must have been switched on before being copied into the
            // snapshot.
            EXPECT_NE(r.selected, 0);
        }
        EXPECT_EQ(names, c.active);
        std::vector<std::uint8_t> after;
        for (const SignatureRecord& r : app.store.SignatureList)
            after.push_back(r.selected);
        EXPECT_EQ(after, c.selectedAfter);
        // A second rebuild gives the same list, as a new snapshot.
        BuildActiveSignatureList(app, nullptr);
        const SignatureSnapshot::Ptr second = app.store.ActiveSignatureList;
        EXPECT_EQ(*second, *first);
        EXPECT_NE(second.get(), first.get());
    }
    // This test has no fixture to clean up after it, so it empties the shared lists itself.
    app.store.SignatureList.clear();
    app.store.ActiveSignatureList = nullptr;
}

// A rewrite that cannot be written leaves the old catalogue byte for byte
// and says so; the lists stay as they were.
TEST_F(Catalogue, AFailedWriteKeepsTheOldCatalogueAndIsReported)
{
    // This editor uses the normal writer to put A and B in the user's file. The second editor
    // below works on the same application but fails on each save.
    SignatureCatalogueEditor setup(app);
    ASSERT_TRUE(setup.AppendManual(manual(QStringLiteral("A"))).ok());
    ASSERT_TRUE(setup.AppendManual(manual(QStringLiteral("B"))).ok());
    const QByteArray before = userFile();
    FailingWriter failing;
    SignatureCatalogueEditor editor(app, &failing);
    struct Case {
        const char* name;
        std::function<SignatureEditResult()> op;
    };
    // A sample that passes all checks, so that its refusal can only come from the writer.
    DerivedSignature d;
    std::memcpy(d.extension.data(), "qqq", 3);
    d.extensionLength = 3;
    std::memcpy(d.signature.data(), "QQQQ", 4);
    d.signatureLength = 4;
    // Each case is a valid edit that has to reach the writer. The last one flips a flag first,
    // because an unchanged choice would not be written at all. It also leaves type 14 off in
    // memory, which the check after the loop relies on, so it has to stay last.
    const Case cases[] = {
        {"manual add", [&] { return editor.AppendManual(manual(QStringLiteral("C"))); }},
        {"sample add", [&] { return editor.AppendSample(d, 100, 0); }},
        {"size change", [&] { return editor.ApplyEditedSize(236, 4096); }},
        {"removal", [&] { return editor.RemoveSignature(236); }},
        {"keeping a changed choice", [&] {
             app.store.SignatureList[14].selected = 0;
             return BuildActiveSignatureList(app, &failing);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int calls = failing.calls;
        const SignatureEditResult result = c.op();
        // Exactly one attempt per edit: the failure comes from the write, not from an earlier
        // check, and there is no silent retry.
        EXPECT_EQ(failing.calls, calls + 1);
        EXPECT_EQ(result.error, SignatureEditError::WriteFailed);
        EXPECT_EQ(result.message(), QStringLiteral("Could not write the signature file"));
        EXPECT_EQ(userFile(), before);
        // The list may take over an edit only once the write has succeeded. Otherwise C or the
        // sample would show up here, or A would be missing.
        EXPECT_EQ(userNames(app.store.SignatureList), (std::vector<QByteArray>{"A", "B"}));
    }
    // The choice that could not be kept still holds for this run.
    for (const SignatureRecord& r : *app.store.ActiveSignatureList.load())
        EXPECT_NE(r.typeId, 14);
}

// The same on a file system that is full: the temporary copy cannot be
// written, the old file stays whole and no temporary file is left.
TEST_F(Catalogue, AFullFileSystemKeepsTheOldCatalogue)
{
    QDR_REQUIRE_MOUNTS();
    // The catalogue (about 78 KB) fits once, not twice.
    testutil::Mount full(QStringLiteral("mount"),
                         {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"), QStringLiteral("size=100k"),
                          QStringLiteral("tmpfs")},
                         dir.filePath(QStringLiteral("full")));
    ASSERT_TRUE(full.ok()) << full.output().constData();
    app.product.UserSignatureFilePath = full.path() + QStringLiteral("/FileSignatures.cfg");
    SignatureCatalogueEditor editor(app);
    ASSERT_TRUE(editor.AppendManual(manual(QStringLiteral("A"))).ok());
    const QByteArray before = userFile();
    // 237 records are 77736 bytes. The next save needs 78064 more while the old file is still
    // there, 155800 together, against the mount's 102400.
    ASSERT_EQ(before.size(), 237 * 328);
    const SignatureEditResult result = editor.AppendManual(manual(QStringLiteral("B")));
    EXPECT_EQ(result.error, SignatureEditError::WriteFailed);
    EXPECT_EQ(result.message(), QStringLiteral("Could not write the signature file"));
    EXPECT_EQ(userFile(), before);
    // Hidden files are listed too, so a leftover temporary file whose name starts with a dot would
    // also be found.
    EXPECT_EQ(QDir(full.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("FileSignatures.cfg")});
    EXPECT_EQ(app.store.SignatureList.size(), 237u);
    // The mount object goes at the end of this body, before TearDown runs, so the shared path is
    // emptied while its folder still exists.
    app.product.UserSignatureFilePath.clear();
}

// Twenty records of the user's own fit (TypeIds 236..255); the 21st is
// refused and nothing is written.
TEST_F(Catalogue, TheTwentyFirstUserRecordIsRefused)
{
    SignatureCatalogueEditor editor(app);
    // A TypeId is a single byte and the shipped records use 236 of its 256 values. The last round,
    // i = 19, gets 255.
    for (int i = 0; i < 20; ++i) {
        const SignatureEditResult r = editor.AppendManual(manual(QStringLiteral("T%1").arg(i)));
        ASSERT_TRUE(r.ok()) << i << r.message().toStdString();
        EXPECT_EQ(r.typeId, 236 + i);
    }
    const QByteArray before = userFile();
    const SignatureEditResult refused = editor.AppendManual(manual(QStringLiteral("T20")));
    EXPECT_EQ(refused.error, SignatureEditError::TypeIdsExhausted);
    EXPECT_FALSE(refused.message().isEmpty());
    EXPECT_EQ(userFile(), before);
    EXPECT_EQ(app.store.SignatureList.size(), 256u);
    // Removing one makes room again, at the end.
    ASSERT_TRUE(editor.RemoveSignature(240).ok());
    // Removing 240 moves 241 to 255 down by one, so the free number is 255 at the end and not 240
    // in the middle.
    const SignatureEditResult again = editor.AppendManual(manual(QStringLiteral("T20")));
    EXPECT_TRUE(again.ok());
    EXPECT_EQ(again.typeId, 255);
}

// Input that does not fit the record or the sector is refused before
// anything is written.
TEST_F(Catalogue, UnfitInputIsRefused)
{
    struct Case {
        const char* name;
        std::function<void(ManualSignature&)> change;
        SignatureEditError error;
    };
    // A header must end by byte 512: 508 + 4 just fits, 510 + 4 does not. Two cases aim at 32-bit
    // arithmetic: 0xFFFFFFFE + 3 would wrap to 1, and 4194305 MB is 4294968320 KB, which cut to 32
    // bits would be a harmless-looking 1024. A name may fill 259 of its field's 260 bytes, and the
    // euro sign has no Latin-1 byte while the a with dots does.
    const Case cases[] = {
        {"offset 510, 4 bytes", [](ManualSignature& m) { m.offset = 510; m.header = "\x01\x02\x03\x04"; },
         SignatureEditError::HeaderOutsideSector},
        {"offset 508, 4 bytes", [](ManualSignature& m) { m.offset = 508; m.header = "\x01\x02\x03\x04"; },
         SignatureEditError::None},
        {"offset near 2^32", [](ManualSignature& m) { m.offset = 0xFFFFFFFEu; }, SignatureEditError::HeaderOutsideSector},
        {"16 header bytes", [](ManualSignature& m) { m.header = QByteArray(16, 'x'); }, SignatureEditError::HeaderLength},
        {"no header byte", [](ManualSignature& m) { m.header.clear(); }, SignatureEditError::HeaderLength},
        {"260 characters of name", [](ManualSignature& m) { m.softwareName = QString(260, u'n'); },
         SignatureEditError::NameLength},
        {"259 characters of name", [](ManualSignature& m) { m.softwareName = QString(259, u'n'); },
         SignatureEditError::None},
        {"16 characters of extension", [](ManualSignature& m) { m.extension = QString(16, u'e'); },
         SignatureEditError::ExtensionLength},
        {"a name outside Latin-1", [](ManualSignature& m) { m.softwareName = QStringLiteral("Zeichnung \u20ac"); },
         SignatureEditError::NotLatin1},
        {"a Latin-1 name", [](ManualSignature& m) { m.softwareName = QStringLiteral("Bild\u00e4"); },
         SignatureEditError::None},
        {"0 KB", [](ManualSignature& m) { m.maxSizeKb = 0; }, SignatureEditError::SizeOutOfRange},
        {"2048 MB and 1 KB", [](ManualSignature& m) { m.maxSizeKb = 2097153; }, SignatureEditError::SizeOutOfRange},
        {"4194305 MB", [](ManualSignature& m) { m.maxSizeKb = 4194305ull * 1024; }, SignatureEditError::SizeOutOfRange},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The file has to be gone before each case, because its presence afterwards is the sign
        // that something was written.
        QFile::remove(app.product.UserSignatureFilePath);
        ASSERT_EQ(app.LoadSignatureFile().status, SignatureFileStatus::Ok);
        ManualSignature m = manual(QStringLiteral("Input"));
        c.change(m);
        const SignatureEditResult r = SignatureCatalogueEditor(app).AppendManual(m);
        EXPECT_EQ(r.error, c.error);
        EXPECT_EQ(QFileInfo::exists(app.product.UserSignatureFilePath), c.error == SignatureEditError::None);
        if (c.error != SignatureEditError::None) {
            EXPECT_FALSE(r.message().isEmpty());
        }
    }
    // The sample form's sizes leave their codes for the dialog.
    DerivedSignature d;
    std::memcpy(d.extension.data(), "abc", 3);
    d.extensionLength = 3;
    std::memcpy(d.signature.data(), "ABCD", 4);
    d.signatureLength = 4;
    SignatureCatalogueEditor editor(app);
    EXPECT_EQ(editor.AppendSample(d, 0, 0).error, SignatureEditError::SizeOutOfRange);
    EXPECT_EQ(app.store.AddHeaderError, AddHeaderZeroAverageSize);
    EXPECT_EQ(editor.AppendSample(d, 2097153, 0).error, SignatureEditError::SizeOutOfRange);
    EXPECT_EQ(app.store.AddHeaderError, AddHeaderSizeOutOfRange);
    // Nine bytes are too many for a sample, although the record's header field has room for 15.
    // The length is put back to 4 afterwards so that the next refusal is due to the offset alone:
    // 509 + 4 = 513.
    d.signatureLength = 9;
    EXPECT_EQ(editor.AppendSample(d, 10, 0).error, SignatureEditError::HeaderLength);
    d.signatureLength = 4;
    d.offset = 509;
    EXPECT_EQ(editor.AppendSample(d, 10, 0).error, SignatureEditError::HeaderOutsideSector);
    // A length beyond its field is bounded by the field.
    d.offset = 0;
    d.extensionLength = 1000;
    EXPECT_TRUE(editor.AppendSample(d, 10, 0).ok());
    // Only the three letters may arrive in the record, and the name built from them must be just
    // as short.
    EXPECT_EQ(app.store.SignatureList.back().extension, QByteArray("abc"));
    EXPECT_EQ(app.store.SignatureList.back().typeName, QByteArray("abc Files"));
}

// Records that a file holds with a header beyond the sector or longer than
// its field stay in the lists (the settings show them) but can never match.
TEST_F(Catalogue, LoadedRecordsOutsideTheSectorAreKeptButNotMatchable)
{
    QByteArray bytes = shippedBytes();
    SignatureRecord r;
    r.typeName = "Far";
    r.typeNameLength = 3;
    r.extension = "FAR";
    r.extensionLength = 3;
    // 510 + 4 reaches byte 514, past the end of the sector. The editor would refuse this input, so
    // the record is encoded and written to the file directly.
    r.headerOffset = 510;
    r.headerLength = 4;
    r.selected = 1;
    r.typeId = 236;
    r.isMainEntry = 1;
    bytes += r.encode();
    QByteArray longHeader = r.encode();
    longHeader[292 + 3] = 0;    // offset 0
    // Far more than the 15 bytes of the header field. The count has to be read as unsigned, since
    // 200 would be negative in a signed byte.
    longHeader[296] = static_cast<char>(200);
    longHeader[314] = static_cast<char>(237);
    bytes += longHeader;
    // The data folder normally appears with the first edit. Here the file is written around the
    // editor, so the folder must be made first.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(app.product.UserSignatureFilePath).absolutePath()));
    ASSERT_TRUE(testutil::writeFile(app.product.UserSignatureFilePath, bytes));
    ASSERT_EQ(restart().status, SignatureFileStatus::Ok);
    ASSERT_EQ(app.store.SignatureList.size(), 238u);
    EXPECT_FALSE(app.store.SignatureList[236].isMatchable());
    EXPECT_FALSE(app.store.SignatureList[237].isMatchable());
    EXPECT_EQ(app.store.SignatureList[237].headerLength, 200);
    // The active list does not leave out such records, so code that matches against it has to ask
    // isMatchable() for each one.
    EXPECT_EQ(app.store.ActiveSignatureList->size(), app.store.SignatureList.size());
    // Written back as they were.
    ASSERT_TRUE(SignatureCatalogueEditor(app).rewrite(app.store.SignatureList).ok());
    // The length stays 200 in the file; rewriting must not cut it down to the field size.
    EXPECT_EQ(userFile(), bytes);
}

// Without a catalogue nothing restarts at TypeId 1: loading reports it, the
// start-up message names the file, and an add is refused.
TEST_F(Catalogue, AStartWithoutACatalogueIsAnError)
{
    struct Case {
        const char* name;
        QByteArray content;   // null: no file at all
        SignatureFileStatus status;
        std::size_t records;
    };
    const QByteArray shipped = shippedBytes();
    // 236 + 21 = 257 records, one more than a one-byte TypeId can number. Loading keeps the first
    // 256 and reports the excess.
    QByteArray tooMany = shipped + shipped.left(21 * 328);
    const Case cases[] = {
        {"no file", QByteArray(), SignatureFileStatus::Missing, 0},
        {"an empty file", QByteArray(""), SignatureFileStatus::Empty, 0},
        {"less than a record", QByteArray(327, 'x'), SignatureFileStatus::Empty, 0},
        {"a cut last record", shipped.left(10 * 328 + 100), SignatureFileStatus::PartialRecord, 10},
        {"257 records", tooMany.left(257 * 328), SignatureFileStatus::TooManyRecords, 256},
        {"the shipped file", shipped, SignatureFileStatus::Ok, 236},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Lies in a folder apart from the user's copy, which never comes into being in this test,
        // so loading always falls back to this path.
        const QString path = dir.filePath(QStringLiteral("shipped/FileSignatures.cfg"));
        QFile::remove(path);
        // A null array leaves the file out, while an empty but non-null one creates a file of zero
        // bytes. The two lead to different statuses, Missing and Empty.
        if (!c.content.isNull()) {
            ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
            ASSERT_TRUE(testutil::writeFile(path, c.content));
        }
        app.product.SignatureFilePath = path;
        const SignatureLoadResult loaded = restart();
        EXPECT_EQ(loaded.status, c.status);
        EXPECT_EQ(loaded.path, path);
        EXPECT_EQ(app.store.SignatureList.size(), c.records);
        const QString problem = SignatureLoadProblem(loaded);
        EXPECT_EQ(problem.isEmpty(), c.status == SignatureFileStatus::Ok) << problem.toStdString();
        if (!problem.isEmpty()) {
            EXPECT_TRUE(problem.contains(path)) << problem.toStdString();
        }
        // With no shipped records loaded, a new one would take the position and TypeId of a
        // shipped type, so the add is refused and no user's copy is created.
        if (c.records == 0) {
            const SignatureEditResult r = SignatureCatalogueEditor(app).AppendManual(manual(QStringLiteral("A")));
            EXPECT_EQ(r.error, SignatureEditError::CatalogueMissing);
            EXPECT_FALSE(QFileInfo::exists(app.product.UserSignatureFilePath));
        }
    }
}

// A type turned off stays off after a restart, with its extra signatures;
// turned on again it is back. An unchanged choice writes nothing.
TEST_F(Catalogue, TheChoiceOfTypesOutlivesARestart)
{
    ASSERT_TRUE(BuildActiveSignatureList(app).ok());
    EXPECT_FALSE(QFileInfo::exists(app.product.UserSignatureFilePath));

    // Fetches the current snapshot on each call, so the same helper serves before and after a
    // restart.
    const auto activeIds = [&] {
        std::vector<std::uint8_t> ids;
        for (const SignatureRecord& r : *app.store.ActiveSignatureList.load())
            ids.push_back(r.typeId);
        return ids;
    };
    const auto has = [](const std::vector<std::uint8_t>& ids, std::uint8_t id) {
        return std::find(ids.begin(), ids.end(), id) != ids.end();
    };
    // TIFF (15) has an extra signature (16).
    app.store.SignatureList[15].selected = 0;
    app.store.SignatureList[19].selected = 0;
    // Changing a flag in the list does nothing to the active list until this rebuild, which also
    // saves the choice. The flag of 16 is not touched here; the rebuild turns it off because its
    // main entry 15 is off.
    ASSERT_TRUE(BuildActiveSignatureList(app).ok());
    EXPECT_TRUE(QFileInfo::exists(app.product.UserSignatureFilePath));
    ASSERT_EQ(restart().status, SignatureFileStatus::Ok);
    EXPECT_EQ(app.store.SignatureList[15].selected, 0);
    for (std::uint8_t id : {15, 16, 19})
        EXPECT_FALSE(has(activeIds(), id)) << int(id);
    // Type 14 was left alone and shows that the two types were switched off individually.
    EXPECT_TRUE(has(activeIds(), 14));

    app.store.SignatureList[15].selected = 1;
    app.store.SignatureList[19].selected = 1;
    ASSERT_TRUE(BuildActiveSignatureList(app).ok());
    ASSERT_EQ(restart().status, SignatureFileStatus::Ok);
    for (std::uint8_t id : {14, 15, 16, 19})
        EXPECT_TRUE(has(activeIds(), id)) << int(id);
}

// A choice not yet kept survives the renumbering reload of a size change,
// and the size change keeps it in the file.
TEST_F(Catalogue, ASizeChangeKeepsTheChoiceInMemory)
{
    SignatureCatalogueEditor editor(app);
    ASSERT_TRUE(editor.AppendManual(manual(QStringLiteral("A"))).ok());
    // Set after the append, so the file still has type 19 switched on. The size change below is
    // the first save that can carry the new choice.
    app.store.SignatureList[19].selected = 0;
    editor.ReloadSignaturesByPosition();
    EXPECT_EQ(app.store.SignatureList[19].selected, 0);
    ASSERT_TRUE(editor.ApplyEditedSize(236, 77).ok());
    ASSERT_EQ(restart().status, SignatureFileStatus::Ok);
    EXPECT_EQ(app.store.SignatureList[19].selected, 0);
    EXPECT_EQ(app.store.SignatureList[236].maxSizeKb, 77u);
    EXPECT_EQ(editor.ApplyEditedSize(236, 0).error, SignatureEditError::SizeOutOfRange);
}

// Damaged and hostile files: any bytes give at most 256 records and a status,
// never a crash; rewriting what was read is a whole catalogue.
TEST(CatalogueReader, HostileBytesAreBounded)
{
    // A fixed seed, so that bytes which cause a failure can be produced again.
    std::mt19937 rng(87);
    for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{327}, std::size_t{328}, std::size_t{329},
                             std::size_t{328 * 256}, std::size_t{328 * 256 + 1}, std::size_t{328 * 300}}) {
        // The buffer is exactly as long as the stated size. For size 0 its pointer may be null,
        // which the reader has to accept.
        std::vector<std::uint8_t> bytes(size);
        for (auto& b : bytes)
            b = static_cast<std::uint8_t>(rng());
        const SignatureLists lists = ReadSignatureCatalogue(bytes.data(), bytes.size());
        EXPECT_LE(lists.all.size(), limits::kMaxSignatureRecords);
        // Whole records only, at most 256: 327 bytes give none, 329 give one, and 98400 bytes,
        // enough for 300, give 256.
        EXPECT_EQ(lists.all.size(), std::min<std::size_t>(size / 328, 256));
        const QByteArray again = EncodeSignatureCatalogue(lists.all);
        EXPECT_EQ(static_cast<std::size_t>(again.size()), lists.all.size() * 328);
        const SignatureLists reread =
            ReadSignatureCatalogue(reinterpret_cast<const std::uint8_t*>(again.constData()), static_cast<std::size_t>(again.size()));
        // The random input itself is not compared with its encoded form. What must be exact is the
        // second round, where reading encoded bytes and encoding them again changes nothing.
        EXPECT_EQ(EncodeSignatureCatalogue(reread.all), again);
    }
}
