// Icons beside the names of found entries, and the size texts of the
// result lists (file_icons.cpp). GUI thread only: the type icons are kept in
// GlobalApp's icon cache.
#pragma once

#include <QIcon>
#include <QString>

#include <cstdint>

namespace results {

// The icon beside an entry's name: our own images for folders, deleted
// entries and names without extension, the desktop's icon of the file type
// otherwise (fetched once per extension); may be null.
QIcon fileIcon(const QString& name, std::uint8_t attributes, std::uint8_t flags);
bool hasCachedIcon(const QString& key);
// The size text of the lists: at most two decimals (cut) and " GB", " MB"
// or " KB".
QString listSizeText(qint64 bytes);

} // namespace results
