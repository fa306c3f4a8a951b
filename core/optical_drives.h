// The optical-drive collector: the CD/DVD drives of the machine and the one
// chosen as the source of the current scan.
//
// The drive list is filled by the CD/DVD subsystem; what the result views
// need of it is the chosen drive's product name, disc state and volume
// label, from which the root of an optical result is captioned.
#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

struct OpticalDriveNode {
    QString ProductName;            // as the drive reports it
    std::uint8_t DiscStatus = 0;    // the disc-status bits; 0: the disc is empty
    std::uint32_t TocUnreadable = 0;   // 1 when the table of contents could not be read
    QString VolumeLabel;            // the disc's volume name; empty when none
};

class CCDInfo : public QObject {
    Q_OBJECT
public:
    CCDInfo() = default;
    ~CCDInfo() override;

    // Frees the drive nodes; the collector stays usable.
    void ClearDriveList();
    // Appends a drive node and returns it (owned by the collector).
    OpticalDriveNode* AddDrive(const OpticalDriveNode& node);

    std::vector<std::unique_ptr<OpticalDriveNode>> drives;
    // The drive chosen as the source of the current scan (one of `drives`).
    OpticalDriveNode* CurrentNode = nullptr;
};
