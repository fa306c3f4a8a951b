// Icons beside the names of found entries, and the size texts of the lists.
//
// Folders, deleted entries, names without extension and audio tracks get our
// own images; a live file with an extension gets the desktop's icon of its
// type, found through the MIME database and the icon theme (no file is made
// for it and the working folder is never changed: the extension comes from
// the scanned medium). The type icons are fetched once per extension and kept
// in GlobalApp's icon cache, which every new scan empties.
#include "core/global_app.h"
#include "core/size_text.h"
#include "results/file_icons.h"
#include "results/list_fill.h"
#include "results/scan_results.h"
#include "widgets/scaling.h"

#include <QIcon>
#include <QMimeDatabase>

namespace {

constexpr std::uint8_t kAttrAudioTrack = 0x40 | 0x80;

// Our own image of the current set as an icon; null at a scale with no set.
// One icon per image is kept, so that the rows of a long list share it.
QIcon ownImage(const char* file)
{
    const QString path = ui::imagePath(QStringLiteral("Resources"), QString::fromLatin1(file));
    if (path.isEmpty())
        return QIcon();
    // Kept for the process (not destroyed after the application object).
    static auto* made = new QHash<QString, QIcon>;
    auto it = made->find(path);
    if (it == made->end()) {
        QIcon icon;
        icon.addFile(path);
        it = made->insert(path, icon);
    }
    return *it;
}

QIcon audioTrackImage()
{
    QIcon icon;
    icon.addFile(QStringLiteral(":/images/audiotrack.png"));
    return icon;
}

// The desktop's icon of a file type. The platform theme of a desktop session
// knows it; elsewhere (a bare X server, offscreen) the installed Adwaita theme
// is asked.
QIcon themeIcon(const QString& name, const QString& generic)
{
    static const bool themed = [] {
        if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor"))
            QIcon::setThemeName(QStringLiteral("Adwaita"));
        return true;
    }();
    Q_UNUSED(themed);
    QIcon icon = QIcon::fromTheme(name);
    if (icon.isNull() && !generic.isEmpty())
        icon = QIcon::fromTheme(generic);
    return icon;
}

} // namespace

namespace results {

bool hasCachedIcon(const QString& key)
{
    const QIcon* icon = GlobalAppInstance().store.IconCache.value(key);
    return icon && !icon->isNull();
}

QIcon fileIcon(const QString& name, std::uint8_t attributes, std::uint8_t flags)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    const bool folder = attributes & kAttrFolder;
    const bool file = attributes & kAttrFile;
    const bool audio = attributes & kAttrAudioTrack;
    const bool deleted = flags & kEntryDeleted;
    if (dot < 0) {
        if (audio)
            return audioTrackImage();
        if (folder)
            return ownImage(deleted ? "img_FolderDeleted.png" : "img_Folder.png");
        if (file)
            return ownImage(deleted ? "img_FileInfoDeleted.png" : "img_File.png");
        return QIcon();
    }
    if (folder)
        return ownImage(deleted ? "img_FolderDeleted.png" : "img_Folder.png");
    if (file && deleted)
        return ownImage("img_FileInfoDeleted.png");
    if (!file && !audio)
        return QIcon();

    // Case is kept: "JPG" and "jpg" are two keys.
    const QString key = QStringLiteral("1.") + name.mid(dot + 1);
    QHash<QString, QIcon*>& cache = GlobalAppInstance().store.IconCache;
    if (hasCachedIcon(key))
        return *cache.value(key);
    QIcon icon;
    if (audio) {
        icon = themeIcon(QStringLiteral("folder"), QString());
    } else {
        static const QMimeDatabase mimes;
        const QMimeType type = mimes.mimeTypeForFile(key, QMimeDatabase::MatchExtension);
        icon = themeIcon(type.iconName(), type.genericIconName());
        // A type the theme draws no icon for shows our plain file image.
        if (icon.isNull())
            icon = ownImage("img_File.png");
    }
    if (QIcon* old = cache.take(key))
        delete old;
    cache.insert(key, new QIcon(icon));
    return icon;
}

QString listSizeText(qint64 bytes)
{
    const bool negative = bytes < 0;
    const std::uint64_t magnitude =
        negative ? static_cast<std::uint64_t>(-(bytes + 1)) + 1 : static_cast<std::uint64_t>(bytes);
    const QString text = ListFill::sizeText(magnitude);
    return negative ? u'-' + text : text;
}

} // namespace results
