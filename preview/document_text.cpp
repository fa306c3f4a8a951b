#include "preview/document_text.h"

#include "core/limits.h"

#include <QFile>
#include <QStringDecoder>

namespace preview {

QByteArray ReadDocumentHead(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(static_cast<qint64>(limits::kMaxPreviewDocumentTextBytes));
}

QString DecodeDocumentText(const QByteArray& bytes)
{
    return QByteArrayView(bytes).isValidUtf8() ? QString::fromUtf8(bytes) : QString::fromLatin1(bytes);
}

QByteArray DeclaredCharset(const QByteArray& bytes)
{
    static const QByteArray marker("charset=");
    const qsizetype at = bytes.indexOf(marker);
    if (at < 0)
        return {};
    const qsizetype end = bytes.indexOf('>', at);
    if (end <= 0)
        return {};
    return bytes.mid(at + marker.size(), end - at - marker.size());
}

namespace {

// Only a name made of the characters character-set names use is looked up
// (Qt's own lookup would skip a quote, a space or a "/" and find "utf-8"
// in "\"utf-8\"").
bool plainCharsetName(const QByteArray& name)
{
    for (char c : name) {
        const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!alnum && c != '-' && c != '_' && c != '.' && c != ':' && c != '+')
            return false;
    }
    return !name.isEmpty();
}

} // namespace

QString DecodeHtmlDocument(const QByteArray& bytes)
{
    const QByteArray name = DeclaredCharset(bytes);
    if (plainCharsetName(name)) {
        QStringDecoder decoder(name.constData(), QStringDecoder::Flag::Stateless);
        if (decoder.isValid())
            return decoder.decode(bytes);
    }
    return DecodeDocumentText(bytes);
}

} // namespace preview
