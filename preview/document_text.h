// Text and HTML documents for the document view: the file's head read
// (at most the text cap), and HTML decoded by the character set its own
// markup declares.
#pragma once

#include <QByteArray>
#include <QString>

namespace preview {

// At most limits::kMaxPreviewDocumentTextBytes of the file; empty when it
// cannot be opened.
QByteArray ReadDocumentHead(const QString& path);

// The bytes as UTF-8 when they are valid UTF-8, else as Latin-1.
QString DecodeDocumentText(const QByteArray& bytes);

// The character set named after the first "charset=" up to the first ">"
// after it, taken as it stands (quotes, spaces and "/" included); empty
// when there is none.
QByteArray DeclaredCharset(const QByteArray& bytes);

// HTML decoded with its declared character set when Qt knows that name,
// else as DecodeDocumentText does.
QString DecodeHtmlDocument(const QByteArray& bytes);

} // namespace preview
