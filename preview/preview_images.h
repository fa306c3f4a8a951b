// Pictures of the preview pane: the re-encoding of an extracted picture,
// the encoder lookup it uses, the file-type tests of a row's name, and the
// rule that scales a picture into the pane. No widgets: the results window
// and the preview worker share them.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <atomic>
#include <cstdint>

namespace preview {

// The index of `mimeType` among the MIME types Qt's image writer offers,
// compared exactly (with case); `format` then names the writer's format
// for it. -1, with `format` unchanged, when no writer offers it.
int GetImageEncoderClsid(const QString& mimeType, QByteArray& format);

// Re-encodes the picture at `path` by its suffix: "bmp", "png" and "tif"
// as PNG, "jpg" as JPEG, "gif" as GIF where Qt can write it and as PNG
// where it cannot. The new file lies in the same folder under a name of
// its own ("ConvertedFile<n>.<suffix>", n from `counter`), and the input is
// deleted. Returns the new path; the input path, with the input kept, when
// the suffix is another one, the picture cannot be read, or the encoding
// fails.
QString ConvertPreviewImage(const QString& path, std::atomic<std::uint32_t>& counter);

// The file-type tests of a row's name: the text after its last ".",
// upper-cased, against each table; a name without "." belongs to none.
bool IsBasicVideoType(const QString& name);
bool IsVideoType(const QString& name);
bool IsAudioType(const QString& name);
bool IsDocumentType(const QString& name);
bool IsImageType(const QString& name);
bool IsCameraRawType(const QString& name);
bool IsConvertibleImageFile(const QString& name);

// The pane's picture box at `scale`: 328 x 190 times the scale, each
// truncated to whole pixels.
QSize PreviewBox(double scale);
// The picture as the pane shows it: scaled smoothly into the box, keeping
// its aspect ratio, when it is wider or taller than the box; else as it is.
QImage PreviewSizeLimit(const QImage& image, double scale);

} // namespace preview
