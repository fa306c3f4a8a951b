/*
 * Builds small compound, archive, BinHex and PDF files in memory and returns them as byte arrays.
 * The binary formats are zero-filled buffers whose fields are set at fixed offsets through `at`
 * and the byte-order helpers, while the text formats are joined piece by piece. The builders share
 * no state. Counts and lengths that the caller passes are written as given, so a header can
 * declare something other than what follows it. The PDF builders instead measure offsets in the
 * growing output, so the order of appends matters there.
 */
#include "documents_builder.h"

#include "core/byte_order.h"

#include <QRegularExpression>
#include <set>

namespace doctest {

namespace {

// The pointer lasts only until the array is next resized or reassigned, so callers use it at once
// and don't keep it.
std::uint8_t* at(QByteArray& b, qsizetype i) { return reinterpret_cast<std::uint8_t*>(b.data()) + i; }

} // namespace

QByteArray buildCompoundFile(const CompoundFile& layout)
{
    // Sector s starts at 512 + s * 512, because the header fills the first 512 bytes; the default
    // 8 sectors give 4608 bytes.
    QByteArray out(512 + static_cast<qsizetype>(layout.sectors) * 512, '\0');
    std::memcpy(out.data(), "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    bytes::putLe16(at(out, 24), 0x3E);
    bytes::putLe16(at(out, 26), 3);
    bytes::putLe16(at(out, 28), 0xFFFE);
    // Sizes are stored as powers of two here: 9 at offset 30 means 512-byte sectors, 6 at offset
    // 32 means 64-byte mini sectors.
    bytes::putLe16(at(out, 30), 9);
    bytes::putLe16(at(out, 32), 6);
    // Any value other than 0xFFFFFFFF goes into the header unchanged, so the count can contradict
    // the list of table sectors.
    const std::uint32_t fatCount =
        layout.fatCount == 0xFFFFFFFF ? static_cast<std::uint32_t>(layout.fatSectors.size()) : layout.fatCount;
    bytes::putLe32(at(out, 44), fatCount);
    bytes::putLe32(at(out, 48), layout.dirSector);
    bytes::putLe32(at(out, 56), 0x1000);
    bytes::putLe32(at(out, 60), kOleEnd);
    bytes::putLe32(at(out, 68), layout.difatFirst);
    bytes::putLe32(at(out, 72), layout.difatCount);
    // The 109 slots run from offset 76 to exactly 512, the end of the header; slots past the list
    // are marked free.
    for (int i = 0; i < 109; ++i)
        bytes::putLe32(at(out, 76 + 4 * i), static_cast<std::size_t>(i) < layout.fatSectors.size()
                                                ? layout.fatSectors[static_cast<std::size_t>(i)]
                                                : kOleFree);

    // The allocation table: every sector chained to the next ordinary one.
    std::set<std::uint32_t> fat(layout.fatSectors.begin(), layout.fatSectors.end());
    // DIFAT sectors are taken as one consecutive run from difatFirst. They only get their marker
    // in the table; their contents stay zero unless `tables` or `raw` fills them.
    std::set<std::uint32_t> difat;
    for (std::uint32_t i = 0; i < layout.difatCount; ++i)
        difat.insert(layout.difatFirst + i);
    std::vector<std::uint32_t> entries(layout.fatSectors.size() * 128, kOleFree);
    for (std::uint32_t i = 0; i < layout.sectors && i < entries.size(); ++i) {
        if (fat.count(i)) {
            entries[i] = kOleFatSector;
            continue;
        }
        if (difat.count(i)) {
            entries[i] = kOleDifatSector;
            continue;
        }
        // Skips table sectors, so the chain never enters one. With the default layout 0 leads to 1
        // and so on up to 5 to 6; sector 6 finds only table sector 7 ahead and gets the end mark.
        std::uint32_t next = i + 1;
        while (next < layout.sectors && (fat.count(next) || difat.count(next)))
            ++next;
        entries[i] = next < layout.sectors ? next : kOleEnd;
    }
    for (std::size_t k = 0; k < layout.fatSectors.size(); ++k) {
        const std::uint32_t s = layout.fatSectors[k];
        // A table sector may be listed beyond the end of the file: the header still names it, but
        // there is no place to write its entries.
        if (s >= layout.sectors)
            continue;
        for (int e = 0; e < 128; ++e)
            bytes::putLe32(at(out, 512 + static_cast<qsizetype>(s) * 512 + 4 * e), entries[k * 128 + static_cast<std::size_t>(e)]);
    }
    // Comes after the computed table so that these entries win; a list shorter than 128 is filled
    // up with free marks.
    for (const auto& [s, table] : layout.tables)
        for (std::size_t e = 0; e < 128; ++e)
            bytes::putLe32(at(out, 512 + static_cast<qsizetype>(s) * 512 + 4 * static_cast<qsizetype>(e)),
                           e < table.size() ? table[e] : kOleFree);

    // The directory: 128-byte entries from the directory sector on.
    for (int n = 0; n < layout.names.size(); ++n) {
        // Four entries fit in a sector; a fifth name runs on into the physically next sector,
        // whatever the allocation table says.
        const qsizetype e = 512 + static_cast<qsizetype>(layout.dirSector) * 512 + 128 * n;
        if (e + 128 > out.size())
            break;
        // The name field has 64 bytes, which is 31 UTF-16 units and a terminating zero.
        const QString name = layout.names[n].left(31);
        for (int c = 0; c < name.size(); ++c)
            bytes::putLe16(at(out, e + 2 * c), name[c].unicode());
        // The length is in bytes and counts the terminator: "Root Entry" gives 2 * 10 + 2 = 22.
        bytes::putLe16(at(out, e + 64), static_cast<std::uint16_t>(2 * name.size() + 2));
        // The first name becomes the root storage (5), the others streams (2).
        out[e + 66] = n == 0 ? 5 : 2;
    }
    // Last, so that raw bytes can overwrite tables and directory entries too. As many bytes are
    // replaced as are put in, which keeps later sectors at their offsets.
    for (const auto& [s, bytesOf] : layout.raw)
        out.replace(512 + static_cast<qsizetype>(s) * 512, bytesOf.size(), bytesOf);
    return out;
}

QByteArray buildRar4(const std::vector<RarMember>& members, bool endBlock)
{
    // The length is explicit because the marker ends in a zero byte, which would otherwise be
    // taken for the terminator.
    QByteArray out("Rar!\x1A\x07\x00", 7);
    QByteArray archive(13, '\0');
    archive[2] = 0x73;
    bytes::putLe16(at(archive, 5), 13);
    out += archive;
    for (const RarMember& m : members) {
        QByteArray h(32, '\0');
        h[2] = 0x74;
        // This flag says that data follows the header, with its length in the field at offset 7.
        bytes::putLe16(at(h, 3), 0x8000);
        // The header size includes the name but not the data: a 5-byte name gives 37, and with 10
        // bytes of data the next block starts 47 bytes on.
        bytes::putLe16(at(h, 5), static_cast<std::uint16_t>(32 + m.name.size()));
        // Packed and unpacked size are equal because the member is stored uncompressed.
        bytes::putLe32(at(h, 7), static_cast<std::uint32_t>(m.data.size()));
        bytes::putLe32(at(h, 11), static_cast<std::uint32_t>(m.data.size()));
        h[15] = 2;   // host system: Windows
        h[24] = 29;  // version needed
        h[25] = 0x30;   // stored
        bytes::putLe16(at(h, 26), static_cast<std::uint16_t>(m.name.size()));
        out += h + m.name + m.data;
    }
    if (endBlock)
        out += QByteArray("\xC4\x3D\x7B\x00\x40\x07\x00", 7);
    return out;
}

QByteArray buildStuffIt5(std::uint32_t declared, const QByteArray& payload)
{
    QByteArray h("StuffIt (c)1997-2002 Aladdin Systems, Inc., http://www.aladdinsys.com/StuffIt/\r\n");
    // The text is 80 bytes long, so the padding puts the binary fields right behind it, from
    // offset 80 to 100.
    h.resize(100, '\0');
    h[80] = 0x1A;
    h[82] = 5;   // version
    // Big-endian, unlike the compound and RAR fields, and not compared with the payload's size.
    bytes::putBe32(at(h, 84), declared);
    return h + payload;
}

QByteArray buildStuffItClassic(std::uint32_t declared, const QByteArray& payload)
{
    QByteArray h(22, '\0');
    std::memcpy(h.data(), "SIT!", 4);
    bytes::putBe16(at(h, 4), 1);
    bytes::putBe32(at(h, 6), declared);
    std::memcpy(h.data() + 10, "rLau", 4);
    h[14] = 1;
    return h + payload;
}

QByteArray buildBinHex(const QByteArray& encoded, const QByteArray& eol)
{
    QByteArray out = "(This file must be converted with BinHex 4.0)" + eol;
    // The colons count towards the line width: 130 encoded characters make a body of 132, split
    // into lines of 64, 64 and 4.
    const QByteArray body = ':' + encoded + ':';
    for (qsizetype i = 0; i < body.size(); i += 64)
        out += body.mid(i, 64) + eol;
    return out;
}

QByteArray appendPdfRevision(const QByteArray& pdf, const QByteArray& title)
{
    const qsizetype startxref = pdf.lastIndexOf("startxref");
    const qsizetype trailer = pdf.lastIndexOf("trailer");
    if (startxref < 0 || trailer < 0)
        return {};
    // Latin-1 maps each byte to one character, so binary streams in the PDF don't disturb the
    // search.
    const QString tail = QString::fromLatin1(pdf.mid(trailer));
    // A linearized file names its catalogue in its first trailer only.
    const QString whole = QString::fromLatin1(pdf);
    // Keeps the last match in the whole file, or an empty one whose hasMatch() is false when the
    // pattern never occurs.
    const auto last = [&](const QString& pattern) {
        QRegularExpressionMatch found;
        for (auto it = QRegularExpression(pattern).globalMatch(whole); it.hasNext();)
            found = it.next();
        return found;
    };
    const auto size = last(QStringLiteral("/Size\\s+(\\d+)"));
    const auto root = last(QStringLiteral("/Root\\s+(\\d+\\s+\\d+\\s+R)"));
    const auto prev = QRegularExpression(QStringLiteral("startxref\\s+(\\d+)")).match(tail);
    if (!size.hasMatch() || !root.hasMatch() || !prev.hasMatch())
        return {};
    // /Size is one more than the highest object number, so it is the next free number. For /Size 7
    // the new object is 7, the table section reads "7 1" and the new /Size is 8.
    const int n = size.captured(1).toInt();
    QByteArray out = pdf;
    if (!out.endsWith('\n'))
        out += '\n';
    // Taken after the line break is added and before the object is, as the table entry must point
    // at the object's first digit.
    const qsizetype object = out.size();
    out += QByteArray::number(n) + " 0 obj\n<< /Title (" + title + ") >>\nendobj\n";
    const qsizetype xref = out.size();
    out += "xref\n" + QByteArray::number(n) + " 1\n" + QByteArray::number(object).rightJustified(10, '0') +
           " 00000 n \ntrailer\n<< /Size " + QByteArray::number(n + 1) + " /Root " + root.captured(1).toLatin1() +
           " /Info " + QByteArray::number(n) + " 0 R /Prev " + prev.captured(1).toLatin1() + " >>\nstartxref\n" +
           QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

QByteArray buildSmallPdf(const QByteArray& info, bool metadata, int contentLines, const QByteArray& creatorTool)
{
    QByteArray out("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
    std::vector<qsizetype> offsets;
    // Numbers objects by the order of calls, starting at 1. The references written below, such as
    // "2 0 R", rely on that order.
    const auto object = [&](const QByteArray& body) {
        offsets.push_back(out.size());
        out += QByteArray::number(static_cast<qsizetype>(offsets.size())) + " 0 obj\n" + body + "\nendobj\n";
    };
    QByteArray xmp = "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?><x:xmpmeta xmlns:x=\"adobe:ns:meta/\">";
    if (!creatorTool.isEmpty())
        xmp += "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description "
               "xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"><xmp:CreatorTool>" +
               creatorTool + "</xmp:CreatorTool></rdf:Description></rdf:RDF>";
    xmp += "</x:xmpmeta><?xpacket end=\"w\"?>";
    QByteArray content = "BT /F1 12 Tf 20 100 Td (Carved) Tj ET";
    // The first line is already in place, so a count of 1 or less still gives one line. The modulo
    // keeps the height between 100 and 179 on the 200-unit page.
    for (int i = 1; i < contentLines; ++i)
        content += "\nBT /F1 12 Tf 20 " + QByteArray::number(100 + i % 80) + " Td (Line " + QByteArray::number(i) + ") Tj ET";
    object(metadata ? "<< /Type /Catalog /Pages 2 0 R /Metadata 5 0 R >>" : "<< /Type /Catalog /Pages 2 0 R >>");
    object("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R >>");
    object("<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream");
    // Without metadata an empty dictionary takes number 5, so that the information dictionary
    // stays object 6, as the trailer expects.
    object(metadata ? "<< /Type /Metadata /Subtype /XML /Length " + QByteArray::number(xmp.size()) + " >>\nstream\n" +
                          xmp + "\nendstream"
                    : QByteArray("<< >>"));
    object("<< " + info + " >>");
    const qsizetype xref = out.size();
    // The count includes the free entry for object 0: six objects give 7. Table entries are
    // exactly 20 bytes each, hence the padded offsets and the space before the line break.
    out += "xref\n0 " + QByteArray::number(static_cast<qsizetype>(offsets.size()) + 1) + "\n0000000000 65535 f \n";
    for (const qsizetype o : offsets)
        out += QByteArray::number(o).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<< /Size " + QByteArray::number(static_cast<qsizetype>(offsets.size()) + 1) +
           " /Root 1 0 R /Info 6 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

} // namespace doctest
