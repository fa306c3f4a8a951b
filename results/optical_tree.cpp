/*
 * Picks resource paths for the optical tree's pictures. An item's id range decides first and its
 * attribute bits count only from 500 up, while a lost folder goes by the bits alone; what is left
 * takes the result tree's folder icon.
 */
#include "results/optical_tree.h"

#include "results/result_tree_filler.h"
#include "widgets/scaling.h"

namespace opticaltree {

namespace {

constexpr std::uint8_t kAudioTrackBits = 0x40 | 0x80;

QString cdImage(const QString& set, const char* file)
{
    return QStringLiteral(":/images/CDDVD/") + set + u'/' + QLatin1String(file);
}

} // namespace

QString imageSet(float dpiScale)
{
    return ui::imageSetFolder(dpiScale);
}

QString rootIconPath(float dpiScale)
{
    const QString set = imageSet(dpiScale);
    return set.isEmpty() ? QString() : cdImage(set, "cdroot.png");
}

QString itemIconPath(std::uint32_t id, std::uint8_t kindBits, std::uint8_t attributes, bool deleted, float dpiScale)
{
    const QString set = imageSet(dpiScale);
    if (set.isEmpty() || id == 0)
        return QString();
    if (id >= 200 && id <= 499) {
        static const char* const kVolumes[] = {"boot.png", "iso.png", "jol.png", "udf.png", "hfs.png"};
        // The low four bits alone choose the volume: kindBits 0x12 gives 2 and jol.png, while 0x15
        // gives 5, past the table, and so no picture.
        const unsigned kind = kindBits & 0x0F;
        return kind < std::size(kVolumes) ? cdImage(set, kVolumes[kind]) : QString();
    }
    if (id <= 99)
        return cdImage(set, "session.png");
    if (id <= 199)
        return cdImage(set, "track.png");
    if (attributes & kAudioTrackBits)
        return cdImage(set, "audiotrack.png");
    return ResultTreeFiller::folderIconPath(dpiScale, deleted);
}

QString lostFolderIconPath(std::uint8_t attributes, bool deleted, float dpiScale)
{
    // Needs no image set, so an audio track has a picture here even at a scale where itemIconPath
    // returns none.
    if (attributes & kAudioTrackBits)
        return QStringLiteral(":/images/audiotrack.png");
    return ResultTreeFiller::folderIconPath(dpiScale, deleted);
}

} // namespace opticaltree
