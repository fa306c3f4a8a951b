/*
 * Builds fixed-size picture tiles and turns hovering and clicking into signals. The base
 * constructor lays out the title and the description from constants that each subclass passes in.
 * Each subclass then connects its own click slot, which sends ItemText on through OnItemClicked.
 */
#include "widgets/custom_buttons.h"

#include "widgets/screen_setup.h"
#include "widgets/scaling.h"

#include <QEnterEvent>
#include <QGridLayout>
#include <QLabel>

PictureTileButton::PictureTileButton(const Layout& layout, QWidget* parent) : QPushButton(parent)
{
    setFlat(true);
    setFixedSize(ui::scaled(259), ui::scaled(58));

    TitleLabel = new QLabel(this);
    TitleLabel->setFixedHeight(ui::scaled(layout.titleHeight));
    TitleLabel->setWordWrap(true);
    TitleLabel->setFont(ui::uiFont(QStringLiteral("Segoe UI Semibold"), 10));
    TitleLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    DescriptionLabel = new QLabel(this);
    DescriptionLabel->setWordWrap(true);
    DescriptionLabel->setFont(ui::uiFont(QStringLiteral("Segoe UI"), 10));
    DescriptionLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QPalette pal = DescriptionLabel->palette();
    // Active and inactive get the same grey, so the text doesn't change when the window loses the
    // focus; only a disabled tile turns lighter.
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
        pal.setColor(g, QPalette::WindowText, QColor(63, 63, 63));
        pal.setColor(g, QPalette::ButtonText, QColor(63, 63, 63));
    }
    pal.setColor(QPalette::Disabled, QPalette::WindowText, QColor(120, 120, 120));
    pal.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(120, 120, 120));
    DescriptionLabel->setPalette(pal);

    auto* texts = new QGridLayout;
    texts->setRowMinimumHeight(0, ui::scaled(layout.topRow));
    texts->setRowStretch(0, 0);
    texts->addWidget(TitleLabel, 1, 0);
    texts->addWidget(DescriptionLabel, 2, 0);
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(0);

    auto* outer = new QGridLayout(this);
    // Column 0 holds nothing and keeps the texts clear of the left part of the background picture.
    // Column 1 stays empty and, with no spacing, takes no room.
    outer->setColumnMinimumWidth(0, ui::scaled(layout.leftColumn));
    outer->setColumnStretch(0, 0);
    outer->addLayout(texts, 0, 2);
    // Margins grow with the display scale only if the subclass asks for it: at 200% a margin of 2
    // becomes 4 in CustomTopButton but stays 2 in CustomButton.
    const auto m = [&](int i) { return layout.scaleMargins ? ui::scaled(layout.margins[i]) : layout.margins[i]; };
    outer->setContentsMargins(m(0), m(1), m(2), m(3));
    outer->setSpacing(0);
}

PictureTileButton::~PictureTileButton() = default;

void PictureTileButton::enterEvent(QEnterEvent* e)
{
    // The base class goes first, so the button has handled the event before listeners run.
    QPushButton::enterEvent(e);
    Q_EMIT OnMouseEnter();
}

void PictureTileButton::leaveEvent(QEvent* e)
{
    QPushButton::leaveEvent(e);
    Q_EMIT OnMouseLeave();
}

// At scale 1 the texts start at x 78: the left margin of 2 plus the empty column of 76.
CustomButton::CustomButton(QWidget* parent) : PictureTileButton({15, 3, 76, {2, 2, 2, 2}, false}, parent)
{
    connect(this, &QPushButton::clicked, this, &CustomButton::OnCustomButtonClicked);
}

void CustomButton::OnCustomButtonClicked()
{
    // ItemText is read at the click, so a page can set or change it after construction.
    Q_EMIT OnItemClicked(ItemText);
}

CustomOptionButton::CustomOptionButton(QWidget* parent)
    : PictureTileButton({18, 1, 72, {2, 1, 2, 1}, true}, parent)
{
    connect(this, &QPushButton::clicked, this, &CustomOptionButton::OnCustomOptionButtonClicked);
}

void CustomOptionButton::OnCustomOptionButtonClicked()
{
    Q_EMIT OnItemClicked(ItemText);
}

CustomTopButton::CustomTopButton(QWidget* parent) : PictureTileButton({19, 1, 72, {2, 1, 2, 1}, true}, parent)
{
    connect(this, &QPushButton::clicked, this, &CustomTopButton::OnCustomTopButtonClicked);
}

void CustomTopButton::OnCustomTopButtonClicked()
{
    Q_EMIT OnItemClicked(ItemText);
}
