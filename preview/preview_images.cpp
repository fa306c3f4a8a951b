/*
 * Re-encodes an extracted picture beside its source, sorts file names into types by suffix, and
 * shrinks pictures to the pane's box. ConvertPreviewImage picks a target format from the suffix,
 * asks GetImageEncoderClsid whether Qt can write it, decodes the input, writes a new file and
 * removes the input last. The type tests share one suffix lookup and look at the name only, not at
 * the file's contents.
 */
#include "preview/preview_images.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>

#include <initializer_list>

namespace preview {

namespace {

// Only the text after the last dot counts: "clip.mp4.txt" is tested as "TXT". The table entries
// have to be upper case and without a dot, or they can never match.
bool suffixIn(const QString& name, std::initializer_list<const char*> table)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return false;
    const QString suffix = name.mid(dot + 1).toUpper();
    for (const char* entry : table)
        if (suffix == QLatin1String(entry))
            return true;
    return false;
}

} // namespace

int GetImageEncoderClsid(const QString& mimeType, QByteArray& format)
{
    const QList<QByteArray> types = QImageWriter::supportedMimeTypes();
    for (qsizetype i = 0; i < types.size(); ++i) {
        if (QString::fromLatin1(types[i]) != mimeType)
            continue;
        // Qt names its writers by the MIME subtype ("png", "jpeg", "tiff").
        const QByteArray subtype = types[i].mid(types[i].indexOf('/') + 1);
        // A MIME type whose subtype is not itself a format name is passed over, because the
        // subtype is what ConvertPreviewImage hands to QImageWriter.
        if (!QImageWriter::supportedImageFormats().contains(subtype))
            continue;
        format = subtype;
        return static_cast<int>(i);
    }
    return -1;
}

QString ConvertPreviewImage(const QString& path, std::atomic<std::uint32_t>& counter)
{
    const QFileInfo info(path);
    const QString suffix = info.suffix().toLower();
    QString mime;
    QString newSuffix;
    // "jpeg" and "tiff" are not matched here and come back unconverted. Names made under
    // SuffixRule::Normalised already carry "jpg" and "tif".
    if (suffix == QLatin1String("bmp") || suffix == QLatin1String("png") || suffix == QLatin1String("tif")) {
        mime = QStringLiteral("image/png");
        newSuffix = QStringLiteral("png");
    } else if (suffix == QLatin1String("gif")) {
        mime = QStringLiteral("image/gif");
        newSuffix = QStringLiteral("gif");
    } else if (suffix == QLatin1String("jpg")) {
        mime = QStringLiteral("image/jpeg");
        newSuffix = QStringLiteral("jpg");
    } else {
        return path;
    }
    QByteArray format;
    if (GetImageEncoderClsid(mime, format) < 0) {
        // No GIF writer: the picture goes out as PNG.
        mime = QStringLiteral("image/png");
        newSuffix = QStringLiteral("png");
        if (GetImageEncoderClsid(mime, format) < 0)
            return path;
    }
    QImageReader reader(path);
    // The pixels are taken as stored, without applying an orientation noted in the file's
    // metadata.
    reader.setAutoTransform(false);
    const QImage image = reader.read();
    if (image.isNull())
        return path;
    const QDir folder = info.absoluteDir();
    // A name of this conversion's own: an existing file is never replaced.
    QString target;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        target = folder.filePath(QStringLiteral("ConvertedFile%1.%2").arg(counter.fetch_add(1)).arg(newSuffix));
        // This check passes over names in use. NewOnly below still refuses a file that appears
        // between the check and the open.
        if (!QFileInfo::exists(target))
            break;
        target.clear();
    }
    // Empty only when all 1000 names tried were taken, since each taken name is cleared.
    if (target.isEmpty())
        return path;
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return path;
    QImageWriter writer(&out, format);
    if (!writer.write(image)) {
        // A partly written picture is removed, and the caller goes on with the input.
        out.close();
        out.remove();
        return path;
    }
    out.close();
    // The input goes last, so every earlier return leaves it in place.
    QFile::remove(path);
    return target;
}

bool IsBasicVideoType(const QString& name)
{
    return suffixIn(name, {"WMV", "AVI", "MPEG", "MPG"});
}

bool IsVideoType(const QString& name)
{
    return suffixIn(name, {"WMV", "AVI", "MPEG", "MPG", "ASF", "MOV", "MP4", "3GP", "3G2"});
}

bool IsAudioType(const QString& name)
{
    return suffixIn(name, {"WMA", "WAV", "MP3", "MIDI", "MID"});
}

bool IsDocumentType(const QString& name)
{
    return suffixIn(name, {"TXT", "HTM", "HTML", "C", "CPP", "H", "DOC", "DOCX", "DOT", "DOTX", "XLS", "XLSX", "PPT",
                           "PPTX", "PDF"});
}

bool IsImageType(const QString& name)
{
    return suffixIn(name, {"JPEG", "JPG", "TIFF", "TIF", "PNG", "BMP", "GIF"});
}

bool IsCameraRawType(const QString& name)
{
    return suffixIn(name, {"NEF", "CRW", "CR2", "ORF", "SR2", "SRF", "K25", "KDC", "DCR", "RAF", "MRW", "PEF", "ARW",
                           "DNG", "ERF", "NRW", "MOS", "RAW", "X3F"});
}

bool IsConvertibleImageFile(const QString& name)
{
    // The same seven suffixes as IsImageType, so a change to one table probably concerns the
    // other.
    return suffixIn(name, {"JPEG", "PNG", "BMP", "JPG", "TIFF", "TIF", "GIF"});
}

QSize PreviewBox(double scale)
{
    // At scale 1.25 the box is 410 x 237, the height being cut from 237.5.
    return QSize(static_cast<int>(328 * scale), static_cast<int>(190 * scale));
}

QImage PreviewSizeLimit(const QImage& image, double scale)
{
    const QSize box = PreviewBox(scale);
    // Only larger pictures are scaled, so a small one is never blown up. At scale 1, a picture of
    // 656 x 190 is too wide and becomes 328 x 95.
    if (image.width() > 328 * scale || image.height() > 190 * scale)
        return image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

} // namespace preview
