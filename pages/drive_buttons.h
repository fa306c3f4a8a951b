// The connected-drive buttons of the location page: one per volume and per
// CD/DVD drive with a medium, each with a picture of the drive kind, the
// drive's name, a usage bar and a size line. A click reports the id of the
// button's drive (ItemText) through OnItemClicked before any other receiver
// of clicked() runs.
#pragma once

#include <QColor>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <cstdint>
#include <optional>

class QEnterEvent;

// The used share of a drive as a bar: the used part in the bar colour from
// the left edge, the rest white, with the boundary picture drawn over it.
// The share is drawn against the label's real width whenever it paints, so
// the bar is right at any size the layout gives it.
class DriveUsageBar : public QLabel {
    Q_OBJECT
public:
    // The bar is drawn in this many steps.
    static constexpr int kSteps = 320;

    explicit DriveUsageBar(QWidget* parent = nullptr);

    // `percent` (0..100) of the bar in `colour`.
    void setUsage(int percent, const QColor& colour);
    int percent() const { return m_percent; }
    // Coloured steps: percent x 320 / 100.
    int usedSteps() const { return m_percent * kSteps / 100; }
    QColor barColour() const { return m_colour; }
    // Pixels of the used part at a given width.
    static int usedWidth(int steps, int width);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    int m_percent = 0;
    QColor m_colour = Qt::white;
};

// A one-line label that shows as much of its text as fits, ending in "...",
// with the whole text as its tooltip (drive names can be long).
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget* parent = nullptr);
    void setFullText(const QString& text);

protected:
    void paintEvent(QPaintEvent* e) override;
};

class CustomDriveButton : public QPushButton {
    Q_OBJECT
public:
    explicit CustomDriveButton(QWidget* parent = nullptr);
    ~CustomDriveButton() override;

    QLabel* IconLabel = nullptr;
    ElidedLabel* NameLabel = nullptr;
    DriveUsageBar* UsageBarLabel = nullptr;
    ElidedLabel* SizeLabel = nullptr;
    QString ItemText;
    std::uint8_t IsOptical = 0;
    std::uint64_t DiscSize = 0;
    // What the button shows, independent of its place and its id: the same
    // device gives the same key in every list built while it stays attached.
    // The page keeps and finds the user's choice by it.
    QString DeviceKey;

Q_SIGNALS:
    void OnMouseLeave();
    void OnMouseEnter();
    void OnItemClicked(QString text);

public Q_SLOTS:
    void OnCustomDriveClicked();

protected:
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
};

namespace drivebutton {

// Bar colours: fixed volumes blue, removable volumes and CD/DVD drives orange.
inline const QColor kFixedBar(0, 122, 255, 255);
inline const QColor kRemovableBar(254, 171, 39, 255);

// Free space as the button shows it: never more than the total (a file
// system may report more free space than its volume holds).
std::uint64_t shownFree(std::uint64_t freeBytes, std::uint64_t totalBytes);
// Used share in whole percent (0..100): 0 when the total or the free space is
// unknown; 100 for a full volume (no byte free).
int usedPercent(std::optional<std::uint64_t> freeBytes, std::uint64_t totalBytes);
// The size line: "<free> free of <total>" ("Free space : <free>/<total>" in
// Japanese), also with nothing free, or only the total when the free space or
// the total is unknown.
QString sizeLine(std::optional<std::uint64_t> freeBytes, std::uint64_t totalBytes);
// The size line of a volume followed by its file-system name ("FAT32",
// "exFAT", "NTFS", ... as the drive list keeps it), when it has one.
QString sizeLineWithType(std::optional<std::uint64_t> freeBytes, std::uint64_t totalBytes, const QString& fsName);

} // namespace drivebutton
