/*
 * Draws the drive buttons with their usage bars and works out the numbers and texts they show. The
 * button's constructor only builds and lays out empty labels; picture, name, usage, size line and
 * ItemText are set from outside through its public members. usedPercent() yields a value in the
 * range setUsage() takes, and the bar turns it into steps and then into pixels at each paint.
 * Clicks and mouse movement over the button leave it as signals.
 */
#include "pages/drive_buttons.h"

#include "core/global_app.h"
#include "core/size_text.h"
#include "widgets/scaling.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <algorithm>
#include <QEnterEvent>
#include <QGridLayout>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>

DriveUsageBar::DriveUsageBar(QWidget* parent) : QLabel(parent) {}

void DriveUsageBar::setUsage(int percent, const QColor& colour)
{
    m_percent = std::clamp(percent, 0, 100);
    m_colour = colour;
    // Drops the earlier picture first, so that a bar without a boundary picture does not keep an
    // old one.
    clear();
    // The boundary picture of the current set frames the bar; none at a
    // scale without a set.
    const QString boundary = ui::imagePath(QStringLiteral("Resources"), QStringLiteral("img_Boundry.png"));
    if (!boundary.isEmpty())
        setPixmap(QPixmap(boundary));
    setScaledContents(true);
    update();
}

int DriveUsageBar::usedWidth(int steps, int width)
{
    if (steps <= 0 || width <= 0)
        return 0;
    // Rounds to the nearest pixel by adding half of kSteps: 33 percent is 105 steps, and at 200
    // pixels (21000 + 160) / 320 gives 66. All 320 steps give the full width. The product is
    // 64-bit so that it cannot overflow.
    return static_cast<int>((static_cast<qint64>(width) * steps + kSteps / 2) / kSteps);
}

void DriveUsageBar::paintEvent(QPaintEvent* e)
{
    {
        // This painter lives in its own block because it must be finished before
        // QLabel::paintEvent() opens another one on the same widget.
        QPainter p(this);
        const QRect r = rect();
        p.fillRect(r, Qt::white);
        const int used = usedWidth(usedSteps(), r.width());
        if (used > 0)
            p.fillRect(QRect(r.left(), r.top(), used, r.height()), m_colour);
    }
    QLabel::paintEvent(e);   // the boundary picture, scaled to the bar
}

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent) {}

void ElidedLabel::setFullText(const QString& text)
{
    setText(text);
    setToolTip(text);
}

// Replaces the label's own painting. The text is shortened anew for the current width at each
// paint, while text() keeps the full string.
void ElidedLabel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect r = contentsRect();
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    p.setFont(font());
    p.drawText(r, static_cast<int>(alignment()), fontMetrics().elidedText(text(), Qt::ElideRight, r.width()));
}

CustomDriveButton::CustomDriveButton(QWidget* parent) : QPushButton(parent)
{
    setFlat(true);
    setFixedSize(ui::scaled(259), ui::scaled(58));

    IconLabel = new QLabel(this);
    IconLabel->setFixedSize(ui::scaled(48), ui::scaled(48));
    IconLabel->setAlignment(Qt::AlignCenter);

    NameLabel = new ElidedLabel(this);
    UsageBarLabel = new DriveUsageBar(this);
    SizeLabel = new ElidedLabel(this);
    // Three rows of 16 stack to 48, the height of the picture beside them.
    for (QLabel* l : {static_cast<QLabel*>(NameLabel), static_cast<QLabel*>(UsageBarLabel), static_cast<QLabel*>(SizeLabel)})
        l->setFixedHeight(ui::scaled(16));
    NameLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    SizeLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    QPalette pal = SizeLabel->palette();
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
        pal.setColor(g, QPalette::WindowText, QColor(63, 63, 63));
        pal.setColor(g, QPalette::ButtonText, QColor(63, 63, 63));
    }
    pal.setColor(QPalette::Disabled, QPalette::WindowText, QColor(120, 120, 120));
    pal.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(120, 120, 120));
    SizeLabel->setPalette(pal);

    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(0);
    texts->addWidget(NameLabel);
    texts->addWidget(UsageBarLabel);
    texts->addWidget(SizeLabel);

    auto* grid = new QGridLayout(this);
    grid->addWidget(IconLabel, 0, 1);
    grid->addLayout(texts, 0, 3);
    // Columns 0 and 2 hold no widget; they are the gaps before and after the picture.
    grid->setColumnMinimumWidth(0, ui::scaled(10));
    grid->setColumnMinimumWidth(2, ui::scaled(5));
    grid->setContentsMargins(ui::scaled(10), 0, ui::scaled(5), 0);
    grid->setSpacing(ui::scaled(2));

    // Qt calls receivers in the order they were connected. Connecting here, before anyone else can
    // reach the button, is what makes OnItemClicked come first.
    connect(this, &QPushButton::clicked, this, &CustomDriveButton::OnCustomDriveClicked);
}

CustomDriveButton::~CustomDriveButton() = default;

void CustomDriveButton::OnCustomDriveClicked()
{
    Q_EMIT OnItemClicked(QString(ItemText));
}

void CustomDriveButton::enterEvent(QEnterEvent* e)
{
    QPushButton::enterEvent(e);
    Q_EMIT OnMouseEnter();
}

void CustomDriveButton::leaveEvent(QEvent* e)
{
    QPushButton::leaveEvent(e);
    Q_EMIT OnMouseLeave();
}

namespace drivebutton {

std::uint64_t shownFree(std::uint64_t freeBytes, std::uint64_t totalBytes)
{
    return std::min(freeBytes, totalBytes);
}

// Clamping the free space keeps the subtraction from wrapping below zero: 120 free of 100 counts
// as 100 free, so 0 percent. The division rounds down, so 1 byte free of 1000 gives 99, and 100
// appears only with nothing free. The 128-bit type keeps used * 100 from overflowing on huge
// totals.
int usedPercent(std::optional<std::uint64_t> freeBytes, std::uint64_t totalBytes)
{
    if (totalBytes == 0 || !freeBytes)
        return 0;
    const std::uint64_t free = shownFree(*freeBytes, totalBytes);
    const unsigned __int128 used = totalBytes - free;
    return static_cast<int>(used * 100 / totalBytes);
}

QString sizeLine(std::optional<std::uint64_t> freeBytes, std::uint64_t totalBytes)
{
    if (!freeBytes || totalBytes == 0)
        return FormatByteSize(totalBytes);
    const std::uint64_t free = shownFree(*freeBytes, totalBytes);
    // The blanks inside the translated pieces are the only separators, so translations have to
    // keep them.
    if (GlobalAppInstance().ui.UiLanguage[4] != 0)   // Japanese
        return QCoreApplication::translate("DriveListWindow", "Free space : ") + FormatByteSize(free) +
               QLatin1Char('/') + FormatByteSize(totalBytes);
    return FormatByteSize(free) + QCoreApplication::translate("DriveListWindow", " free of ") +
           FormatByteSize(totalBytes);
}

QString sizeLineWithType(std::optional<std::uint64_t> freeBytes, std::uint64_t totalBytes, const QString& fsName)
{
    const QString size = sizeLine(freeBytes, totalBytes);
    // A name of blanks counts as none, which avoids a dangling dot after the size.
    if (fsName.trimmed().isEmpty())
        return size;
    return size + QStringLiteral(" \u00B7 ") + fsName.trimmed();
}

} // namespace drivebutton
