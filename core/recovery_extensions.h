// The recovery extension list: the upper-case extensions of the categories
// chosen on the home page, which the scanners test every found file against.
//
// The list is rebuilt just before each scan from the category flags and the
// extension lists of the file-type groups (found/ gives those; this
// layer only receives them). Readers only test membership, so lookups go
// through a hash; the build order is kept for display and tests.
#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <span>

struct ScanState;

// The seven home-page flags; a flag counts as set only when it is exactly 1.
struct RecoveryCategories {
    std::uint8_t allTypes = 0;     // "All Data": the list stays empty
    std::uint8_t documents = 0;    // "Office Documents"
    std::uint8_t folders = 0;      // "Folders": adds nothing
    std::uint8_t emails = 0;       // "Emails"
    std::uint8_t photos = 0;       // "Photos"
    std::uint8_t videos = 0;       // "Videos"
    std::uint8_t audio = 0;        // "Audio"
};

RecoveryCategories recoveryCategoriesOf(const ScanState& scan);

// The extensions each extension category adds, upper case. The e-mail list is
// the recovery list's own (`kEmailRecoveryExtensions`); the other four are the
// file-type groups of the same name.
struct RecoveryCategoryLists {
    std::span<const char* const> documents;
    std::span<const char* const> emails;
    std::span<const char* const> photos;
    std::span<const char* const> audio;
    std::span<const char* const> videos;
};

// The eleven e-mail extensions (all of them in the applications group).
extern const std::span<const char* const> kEmailRecoveryExtensions;

class RecoveryExtensionSet {
public:
    void clear();
    void append(const QString& upperExtension);

    // Number of extensions appended since the last clear.
    qsizetype size() const { return m_ordered.size(); }
    bool isEmpty() const { return m_ordered.isEmpty(); }
    // Exact, case-sensitive membership of an already upper-cased extension.
    bool contains(const QString& upperExtension) const { return m_lookup.contains(upperExtension); }
    // In build order: documents, e-mails, photos, audio, videos.
    const QStringList& extensions() const { return m_ordered; }

private:
    QStringList m_ordered;
    QSet<QString> m_lookup;
};

// Rebuilds `list` from the flags: empty under "All Data"; otherwise the
// documents, e-mails, photos, audio and videos lists, in this order, of the
// categories whose flag is 1.
void BuildRecoveryExtensionList(RecoveryExtensionSet& list, const RecoveryCategories& categories,
                                const RecoveryCategoryLists& lists);

// True when `name` holds a '.' and the text after its last '.', upper-cased,
// is in the list.
bool HasRecoveryExtension(const QString& name, const RecoveryExtensionSet& list);
