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
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return QString::fromLatin1(bytes);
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

QString DecodeHtmlDocument(const QByteArray& bytes)
{
    const QByteArray name = DeclaredCharset(bytes);
    if (!name.isEmpty()) {
        QStringDecoder decoder(name.constData());
        if (decoder.isValid())
            return decoder.decode(bytes);
    }
    return DecodeDocumentText(bytes);
}

} // namespace preview
