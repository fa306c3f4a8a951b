// Writes the shipped "FileSignatures.cfg" from the readable catalogue table.
//
//   make_signature_file <catalogue.txt> <FileSignatures.cfg>
//
// Refuses a table with a malformed row or a TypeId given twice.
#include "carving/carve_dispatch.h"
#include "core/signature_file.h"

#include <QFile>
#include <QSaveFile>
#include <QStringList>
#include <cstdio>
#include <map>

namespace {

// Returns the exit status 1 so that main can report and leave in one statement; wrong usage exits
// with 2 instead.
int fail(const QString& where, const QString& what)
{
    std::fprintf(stderr, "make_signature_file: %s: %s\n", qPrintable(where), qPrintable(what));
    return 1;
}

} // namespace

// The whole table is read and checked before the output is opened, so a bad row ends the run with
// an existing output file untouched. Rows are collected by TypeId, which makes their order in the
// table irrelevant to the result.
int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_signature_file <catalogue.txt> <FileSignatures.cfg>\n");
        return 2;
    }
    const QString tablePath = QString::fromLocal8Bit(argv[1]);
    QFile table(tablePath);
    if (!table.open(QIODevice::ReadOnly | QIODevice::Text))
        return fail(tablePath, QStringLiteral("cannot be read"));

    std::map<int, SignatureRecord> rows;
    int lineNumber = 0;
    while (!table.atEnd()) {
        ++lineNumber;
        const QString line = QString::fromUtf8(table.readLine()).trimmed();
        const QString where = QStringLiteral("%1:%2").arg(tablePath).arg(lineNumber);
        // Skipped lines have already been counted, so the line number in a message matches the
        // text file.
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        // Empty columns are kept by the split and still count, while a '|' inside a name makes a
        // ninth column and the row is refused.
        const QStringList cols = line.split(QLatin1Char('|'));
        if (cols.size() != 8)
            return fail(where, QStringLiteral("expected 8 columns"));
        // A failed conversion yields 0, which could pass for a real TypeId or offset, so the flags
        // are tested before any value is used.
        bool ok[4] = {};
        const int typeId = cols[0].trimmed().toInt(&ok[0]);
        const QString kind = cols[1].trimmed();
        const int group = cols[2].trimmed().toInt(&ok[1]);
        const uint maxKb = cols[3].trimmed().toUInt(&ok[2]);
        const uint offset = cols[4].trimmed().toUInt(&ok[3]);
        const QStringList hex = cols[5].trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const QByteArray extension = cols[6].trimmed().toLatin1();
        const QByteArray name = cols[7].trimmed().toLatin1();
        if (!ok[0] || !ok[1] || !ok[2] || !ok[3])
            return fail(where, QStringLiteral("a number column is not a number"));
        if (typeId < 0 || typeId > kLastBuiltInTypeId)
            return fail(where, QStringLiteral("TypeId outside 0..235"));
        // Without this test the emplace below would silently keep the first row and drop the
        // second.
        if (rows.count(typeId))
            return fail(where, QStringLiteral("TypeId %1 given twice").arg(typeId));
        if (kind != QLatin1String("main") && kind != QLatin1String("extra"))
            return fail(where, QStringLiteral("kind must be main or extra"));
        if (group < 1 || group > 8)
            return fail(where, QStringLiteral("group outside 1..8"));
        if (maxKb < 1 || maxKb > 2097152)
            return fail(where, QStringLiteral("maximum size outside 1..2097152 KB"));
        // The header may end exactly at byte 512: offset 508 takes 4 bytes, but a fifth is
        // refused. The limit of 15 is also the size of the matcher's own byte array.
        if (hex.isEmpty() || hex.size() > 15 || offset + hex.size() > 512)
            return fail(where, QStringLiteral("header must be 1..15 bytes inside the first 512"));
        if (extension.isEmpty() || extension.size() > 15 || name.isEmpty() || name.size() > 259)
            return fail(where, QStringLiteral("extension (1..15) or name (1..259) of the wrong length"));

        SignatureRecord r;
        r.typeName = name;
        r.typeNameLength = static_cast<std::uint32_t>(name.size());
        r.extension = extension;
        r.extensionLength = static_cast<std::uint32_t>(extension.size());
        r.headerOffset = offset;
        r.headerLength = static_cast<std::uint8_t>(hex.size());
        for (int i = 0; i < hex.size(); ++i) {
            bool byteOk = false;
            const uint v = hex[i].toUInt(&byteOk, 16);
            // The length test refuses what the conversion alone would accept: "4D" gives 77, while
            // "4" and "04D" are valid hex numbers but not two digits.
            if (!byteOk || v > 0xFF || hex[i].size() != 2)
                return fail(where, QStringLiteral("header byte %1 is not two hex digits").arg(hex[i]));
            r.headerBytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v);
        }
        r.selected = 1;
        r.reserved313 = 1;
        r.typeId = static_cast<std::uint8_t>(typeId);
        r.maxSizeKb = maxKb;
        r.builtIn = 1;
        r.group = static_cast<std::uint8_t>(group);
        r.isMainEntry = kind == QLatin1String("main") ? 1 : 0;
        rows.emplace(typeId, r);
    }

    QByteArray out;
    // Walking every id, not just the rows present, puts the record for TypeId n at position n in
    // the file.
    for (int id = 0; id <= kLastBuiltInTypeId; ++id) {
        if (const auto it = rows.find(id); it != rows.end()) {
            out += it->second.encode();
            continue;
        }
        // A TypeId without a signature in this build: kept so that every
        // record stands at its TypeId, never compared (no header), shown in
        // no list (no group, not a main entry).
        SignatureRecord empty;
        empty.reserved313 = 1;
        empty.typeId = static_cast<std::uint8_t>(id);
        empty.builtIn = 1;
        out += empty.encode();
    }
    const QString outPath = QString::fromLocal8Bit(argv[2]);
    QSaveFile file(outPath);
    // The tests run in this order on purpose: after a short write commit is not reached. QSaveFile
    // replaces the target only on commit, so a failure leaves the previous file in place.
    if (!file.open(QIODevice::WriteOnly) || file.write(out) != out.size() || !file.commit())
        return fail(outPath, QStringLiteral("cannot be written"));
    return 0;
}
