// What every engine's saved state shares: the volume fields of the header,
// the source a header names, the header bytes a restore reads, and tables
// kept as bytes. Each engine's own capture and restore lie in its folder
// (see EngineRow::captureState).
#pragma once

#include "engines/common/saved_source.h"
#include "engines/common/scan_info_file.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QString>

#include <cstdint>
#include <vector>

namespace scaninfo {

// The header bytes the ext and HFS+ restores read (through the offsets of
// saved_header and their family's fields): the header re-encoded from the
// decoded values, so that only what the reader accepted reaches them.
QByteArray restoreHeaderBytes(const ScanInfoHeader& header);

// The source a decoded header names: drive, image path, disk identity.
SavedSourceIdentity savedSourceIdentity(const ScanInfoHeader& header);

// The volume fields every family keeps in the common header fields.
struct SavedVolume {
    std::uint8_t drive = 0;
    std::uint8_t imageSource = 0;
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    std::uint64_t sectors = 0;
    bool absolute = false;
    QString sourcePath;
};

// Sets the header's family, marker and volume fields and clears its family
// bytes. False (with `error` set) when the image path does not fit.
bool putSavedVolume(ScanInfoHeader& header, std::uint8_t family, const SavedVolume& volume, QString* error);

// The volume fields and source of a decoded header into an engine's saved
// values (the FAT and exFAT ones hold the same names).
template <typename State>
void takeSavedVolume(State& s, const ScanInfoHeader& header)
{
    s.imageSource = header.ImageSource;
    s.volumeStartSector = header.VolumeStartSector;
    s.volumeEndSector = header.VolumeEndSector;
    s.volumeSectorCount = header.VolumeSectorCount;
    s.absoluteSectors = header.AbsoluteSectors != 0;
    s.source = savedSourceIdentity(header);
}

// Sets `*out` when asked for.
inline void setStateText(QString* out, const QString& text)
{
    if (out)
        *out = text;
}

// "This scan cannot be loaded.", translated.
QString cannotLoadText();

// `bytes` cut or filled with zeros to `length`, so that the body always
// holds what the header announces.
QByteArray exactly(QByteArray bytes, std::uint64_t length);

template <typename Byte>
QByteArray bytesOf(const std::vector<Byte>& v)
{
    return QByteArray(reinterpret_cast<const char*>(v.data()), static_cast<qsizetype>(v.size()));
}

template <typename Byte>
std::vector<Byte> vectorOf(const QByteArray& b)
{
    const auto* p = reinterpret_cast<const Byte*>(b.constData());
    return std::vector<Byte>(p, p + b.size());
}

// A table of fixed-size records (Record::kSize bytes each, Record::encode
// and Record::decode) as the body stores it, and back; a short tail is
// dropped.
template <typename Record>
QByteArray encodeRecords(const std::vector<Record>& table)
{
    QByteArray out;
    out.reserve(static_cast<qsizetype>(table.size() * Record::kSize));
    for (const Record& r : table)
        out += r.encode();
    return out;
}

template <typename Record>
std::vector<Record> decodeRecords(const QByteArray& bytes)
{
    std::vector<Record> table;
    const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.constData());
    const std::size_t count = static_cast<std::size_t>(bytes.size()) / Record::kSize;
    table.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        table.push_back(Record::decode(p + i * Record::kSize));
    return table;
}

// Runs an engine's restore, which tells a missing source through its
// HintOfDrive signal, and hands the hint on.
template <typename Engine, typename Restore>
bool restoreWithHint(Engine& engine, QString* hint, Restore&& restore)
{
    QString emitted;
    const QMetaObject::Connection c =
        QObject::connect(&engine, &Engine::HintOfDrive, &engine, [&emitted](const QString& h) { emitted = h; },
                         Qt::DirectConnection);
    const bool found = restore();
    QObject::disconnect(c);
    if (!found)
        setStateText(hint, emitted.isEmpty() ? cannotLoadText() : emitted);
    return found;
}

} // namespace scaninfo
