/*
 * Adjusts Qt widgets to the look and the texts of a dialog: palettes, a title strip without its
 * right end, and sizes that follow measured text. The measuring functions change nothing;
 * fitLabelsToText and widenColumnsToHeaders call them and grow what is too small. Both work from
 * the current sizes, fonts and texts, so they belong after the form's geometry and its translated
 * texts are set.
 */
#include "widgets/dialog_parts.h"

#include "widgets/scaling.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QHeaderView>
#include <QApplication>
#include <QLabel>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QTextDocument>
#include <QTreeWidget>
#include <algorithm>
#include <cmath>

namespace ui {

QGridLayout* zeroGrid(QWidget* on)
{
    auto* g = on ? new QGridLayout(on) : new QGridLayout;
    g->setContentsMargins(0, 0, 0, 0);
    g->setSpacing(0);
    return g;
}

TitleStrip buildOpenTitleStrip(QWidget* window)
{
    TitleStrip strip = buildTitleStrip(window);
    // buildTitleStrip nests its three-column row as a layout in cell (0, 0) of the outer grid;
    // this cast and the column numbers below depend on that structure.
    auto* row = qobject_cast<QGridLayout*>(strip.layout->itemAtPosition(0, 0)->layout());
    if (QLayoutItem* right = row->itemAtPosition(0, 2)) {
        QWidget* label = right->widget();
        // The widget is read from the item before the item goes. removeItem just unhooks the item,
        // and deleting the item leaves its widget alive, so both are deleted here; otherwise the
        // label would stay behind as a child of the window.
        row->removeItem(right);
        delete right;
        delete label;
    }
    // The empty column keeps the width of the strip's left end, so the title stays centred in the
    // window.
    row->setColumnMinimumWidth(2, scaledSum(15, 16));
    row->setColumnStretch(2, 0);

    // A fresh palette with one role set leaves the other roles to be inherited, which drops the
    // white background colours buildTitleStrip gave the label.
    QPalette pal;
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive})
        pal.setColor(g, QPalette::WindowText, QColor(0, 0, 0));
    pal.setColor(QPalette::Disabled, QPalette::WindowText, QColor(120, 120, 120));
    strip.textLabel->setPalette(pal);
    strip.textLabel->setAutoFillBackground(false);
    return strip;
}

void setTextColours(QWidget* w, const QColor& colour, const QColor& disabled)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::Active, QPalette::WindowText, colour);
    pal.setColor(QPalette::Inactive, QPalette::WindowText, colour);
    pal.setColor(QPalette::Disabled, QPalette::WindowText, disabled);
    w->setPalette(pal);
}

void setFormBorderPalette(QWidget* frame)
{
    // A plain frame draws its lines in WindowText, so setting the text colour colours the border.
    setTextColours(frame, QColor(150, 150, 150));
}

void setBackgroundColours(QWidget* w, const QColor& colour)
{
    QPalette pal = w->palette();
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        pal.setColor(g, QPalette::Base, colour);
        pal.setColor(g, QPalette::Window, colour);
    }
    w->setPalette(pal);
}

QSize textSizeNeeded(const QLabel* label)
{
    const QString text = label->text();
    if (text.isEmpty())
        return {0, 0};
    const int width = label->contentsRect().width();
    const bool rich = label->textFormat() == Qt::RichText ||
                      (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
    if (rich) {
        QTextDocument doc;
        doc.setDocumentMargin(0);
        doc.setDefaultFont(label->font());
        doc.setHtml(text);
        if (doc.toPlainText().trimmed().isEmpty())
            return {0, 0};   // a placeholder paragraph until the caller fills the label
        if (label->wordWrap())
            doc.setTextWidth(width);
        const QSizeF size = doc.size();
        // Fractions round up so that the last pixel is not cut: an ideal width of 80.2 gives 81.
        return {int(std::ceil(label->wordWrap() ? width : doc.idealWidth())), int(std::ceil(size.height()))};
    }
    const QFontMetrics fm(label->font());
    // The height of 100000 leaves the wrapped text free to run down, so the result is the height
    // of all its lines.
    if (label->wordWrap())
        return {width, fm.boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap, text).height()};
    return {fm.horizontalAdvance(text), fm.height()};
}

bool fitLabelsToText(std::initializer_list<QLabel*> labels)
{
    bool grew = false;
    for (QLabel* l : labels) {
        const QSize needed = textSizeNeeded(l);
        const QMargins m = l->contentsMargins();
        const int frame = 2 * l->frameWidth();
        const QSize outer(needed.width() + m.left() + m.right() + frame, needed.height() + m.top() + m.bottom() + frame);
        // Each side takes the larger of present and needed, and a wrapped label keeps its width.
        // An unwrapped label of 100 x 20 that needs 120 x 16 becomes 120 x 20.
        const QSize size(std::max(l->width(), l->wordWrap() ? l->width() : outer.width()),
                         std::max(l->height(), outer.height()));
        if (size != l->size()) {
            l->setFixedSize(size);
            grew = true;
        }
    }
    return grew;
}

QString checkBoxStyleSheet()
{
    const QString set = imageSetFolder();
    if (set.isEmpty())
        return {};
    // The single arg() call fills in all three %1 places.
    return QStringLiteral("QCheckBox::indicator:unchecked {image: url(:/images/Resources/%1/img_UnSelectCheckBox.png);}"
                          "QCheckBox::indicator:checked {image: url(:/images/Resources/%1/img_SelectCheckBox.png);}"
                          "QCheckBox::indicator:indeterminate {image: url(:/images/Resources/%1/"
                          "img_PartiallyCheckBox.png);}")
        .arg(set);
}

QString drawnHeadingText(QString text)
{
    // Tabs become blanks first, so that trailing tabs are cut by the loop as well; blanks in front
    // stay.
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    while (text.endsWith(QLatin1Char(' ')))
        text.chop(1);
    return text;
}

int headingTextRoom(const QHeaderView& header, int section, int width)
{
    // The options the header paints the section with.
    struct Options : QHeaderView {
        // initStyleOptionForIndex is protected. A derived class may name it, and the member
        // pointer taken this way can be called on a plain QHeaderView.
        static void of(const QHeaderView& h, QStyleOptionHeader* option, int s)
        {
            (h.*(&Options::initStyleOptionForIndex))(option, s);
        }
    };
    QStyleOptionHeader option;
    Options::of(header, &option, section);
    option.rect = QRect(0, 0, width, header.height());
    int room = header.style()->subElementRect(QStyle::SE_HeaderLabel, &option, &header).width();
    // A style sheet that gives the sections sort arrows keeps an arrow's
    // room (half the section's height) free of text in every section,
    // sorted or not.
    QString sheets = qApp ? qApp->styleSheet() : QString();
    // A style sheet also applies to the children of the widget it is set on, so the arrow rule may
    // stand on the header, an ancestor or the application.
    for (const QWidget* w = &header; w; w = w->parentWidget())
        sheets += w->styleSheet();
    if (sheets.contains(QLatin1String("QHeaderView::up-arrow")) || sheets.contains(QLatin1String("QHeaderView::down-arrow")))
        room -= header.height() / 2;
    return room;
}

void widenColumnsToHeaders(QTreeWidget* tree, int donor)
{
    const QHeaderView* header = tree->header();
    const QTreeWidgetItem* heads = tree->headerItem();
    // What the section's style takes off its width stays taken off.
    const auto needed = [&](int c) {
        // The need is the text's width plus what the style takes: in a column of 60 with 48 left
        // for text, a heading of 70 needs 70 + 12 = 82.
        const int width = tree->columnWidth(c);
        return QFontMetrics(heads->font(c)).horizontalAdvance(drawnHeadingText(heads->text(c))) +
               (width - headingTextRoom(*header, c, width));
    };
    int grown = 0;
    for (int c = 0; c < tree->columnCount(); ++c) {
        if (tree->isColumnHidden(c))
            continue;
        const int width = tree->columnWidth(c);
        const int need = needed(c);
        if (width < need) {
            tree->setColumnWidth(c, need);
            // The donor's own widening is not counted, as it cannot be paid back out of the same
            // column.
            if (c != donor)
                grown += need - width;
        }
    }
    // If the others gained 22, a donor of 200 shrinks to 178. It stops at its own heading's need,
    // and then the columns end up wider in total.
    if (donor >= 0 && grown > 0)
        tree->setColumnWidth(donor, std::max(tree->columnWidth(donor) - grown, needed(donor)));
}

} // namespace ui
