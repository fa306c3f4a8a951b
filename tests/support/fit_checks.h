#pragma once
// What a render test checks of a window: texts wider than the part of the
// label, button, check box, radio button, tab or column header that the
// window shows (a label or heading that shows whole as its hover text
// excepted), widgets that the window's top or bottom edge cuts through,
// and drawn frames that any edge of the window cuts through. Each finding is
// one line naming the widget and the text.
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QFontMetrics>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTreeView>

#include <initializer_list>

namespace testutil {

// A button text as it is drawn: "&&" shows "&", a single "&" marks the
// accelerator and is not drawn.
inline QString drawnText(QString text)
{
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

// The widgets of `window` a render shows in full: visible, not windows of
// their own, and not inside a scroll area's viewport (what a scroll area
// shows is clipped to its viewport by design).
inline QList<QWidget*> shownWidgets(QWidget& window)
{
    QList<QWidget*> shown;
    for (QWidget* w : window.findChildren<QWidget*>()) {
        if (!w->isVisibleTo(&window) || w->isWindow())
            continue;
        if (w->parentWidget() && qobject_cast<QAbstractScrollArea*>(w->parentWidget()->parentWidget()))
            continue;
        shown << w;
    }
    return shown;
}

inline QStringList misfits(QWidget& window)
{
    QStringList found;
    const QRect area = window.rect();
    const auto name = [](QWidget* w, const QString& text) {
        return QStringLiteral("%1 %2 \"%3\"")
            .arg(QLatin1String(w->metaObject()->className()), w->objectName(), text);
    };
    for (QWidget* w : shownWidgets(window)) {
        // The part of the widget the window shows: a text has that room.
        const QRect r(w->mapTo(&window, QPoint(0, 0)), w->size());
        const QRect shown = r.intersected(area);
        const int cut = r.width() - shown.width();
        if (shown.height() < r.height() && shown.height() < w->fontMetrics().height())
            found << name(w, QString()) + QStringLiteral(" lies below or above the window");
        // A drawn frame that the window's edge cuts through.
        if (auto* frame = qobject_cast<QFrame*>(w); frame && !frame->inherits("QLabel") &&
                                                    frame->frameShape() != QFrame::NoFrame && frame->frameWidth() > 0 &&
                                                    !shown.isEmpty() && shown != r)
            found << name(w, QString()) + QStringLiteral(" has its frame cut by the window's edge");
        // A column header whose text is wider than its section.
        if (auto* header = qobject_cast<QHeaderView*>(w); header && header->orientation() == Qt::Horizontal) {
            const QAbstractItemModel* model = header->model();
            const int margin = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
            for (int s = 0; model && s < header->count(); ++s) {
                if (header->isSectionHidden(s) || header->sectionSize(s) <= 0)
                    continue;
                // A section may carry a font of its own.
                const QVariant font = model->headerData(s, Qt::Horizontal, Qt::FontRole);
                const QFontMetrics heads(font.canConvert<QFont>() ? font.value<QFont>() : header->font());
                // A section the list scrolls past its edge shows whole when
                // scrolled to, and a stretched last section has what the
                // others leave: its own width is its room.
                const int room = header->sectionSize(s);
                const QString text = model->headerData(s, Qt::Horizontal).toString().trimmed();
                // A heading that shows whole as its hover text is cut by
                // design, as the elided labels are.
                if (model->headerData(s, Qt::Horizontal, Qt::ToolTipRole).toString() == text)
                    continue;
                if (!text.isEmpty() && heads.horizontalAdvance(text) + margin > room)
                    found << name(w, text) + QStringLiteral(" is wider than its column");
            }
        }
        const QFontMetrics fm(w->font());
        if (auto* label = qobject_cast<QLabel*>(w)) {
            const bool rich = label->textFormat() == Qt::RichText ||
                              (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
            // Wrapped and rich texts are laid out by the label; heights come
            // from the layout tables and are looked at in the renders.
            if (label->text().isEmpty() || label->wordWrap() || rich)
                continue;
            // A label that draws what fits ending in "..." and shows its
            // whole text as its tooltip is cut by design.
            if (label->inherits("ElidedLabel") && label->toolTip() == label->text())
                continue;
            if (fm.horizontalAdvance(label->text()) > label->contentsRect().width() - cut)
                found << name(w, label->text()) + QStringLiteral(" is wider than its label");
        } else if (auto* button = qobject_cast<QPushButton*>(w)) {
            const QString text = drawnText(button->text());
            if (!text.isEmpty() && fm.horizontalAdvance(text) > button->width() - cut)
                found << name(w, text) + QStringLiteral(" is wider than its button");
        } else if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w)) {
            auto* button = static_cast<QAbstractButton*>(w);
            const QString text = drawnText(button->text());
            const bool check = qobject_cast<QCheckBox*>(w) != nullptr;
            const int indicator =
                w->style()->pixelMetric(check ? QStyle::PM_IndicatorWidth : QStyle::PM_ExclusiveIndicatorWidth, nullptr, w) +
                w->style()->pixelMetric(check ? QStyle::PM_CheckBoxLabelSpacing : QStyle::PM_RadioButtonLabelSpacing,
                                        nullptr, w);
            if (!text.isEmpty() && fm.horizontalAdvance(text) + indicator > button->width() - cut)
                found << name(w, text) + QStringLiteral(" is wider than its box");
        } else if (auto* tabs = qobject_cast<QTabBar*>(w)) {
            for (int i = 0; i < tabs->count(); ++i) {
                const QString text = drawnText(tabs->tabText(i));
                if (fm.horizontalAdvance(text) > tabs->tabRect(i).width())
                    found << name(w, text) + QStringLiteral(" is wider than its tab");
            }
        }
    }
    return found;
}

// The values of `columns` in the rows of `view` (every row of the model's
// top level, shown or scrolled to) that are wider than the room the view's
// style gives the text in a cell of that column: those the list draws cut
// short. Each finding names the column's header and the value.
inline QStringList cutCellValues(const QTreeView& view, std::initializer_list<int> columns)
{
    // The options a cell is painted with, as the item views' standard
    // delegate makes them from the row's data (font, icon, check box).
    struct Options : QStyledItemDelegate {
        using QStyledItemDelegate::initStyleOption;
    } options;
    QStringList found;
    const QAbstractItemModel* model = view.model();
    const QHeaderView* header = view.header();
    if (!model)
        return found;
    QStyle* style = view.style();
    const int textMargin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1;
    for (int column : columns) {
        if (view.isColumnHidden(column))
            continue;
        const int width = header->sectionSize(column);
        const QString head = model->headerData(column, Qt::Horizontal).toString().trimmed();
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex index = model->index(row, column);
            QStyleOptionViewItem option;
            option.initFrom(&view);
            option.font = view.font();
            option.fontMetrics = view.fontMetrics();
            const int icon = style->pixelMetric(QStyle::PM_SmallIconSize, nullptr, &view);
            option.decorationSize = view.iconSize().isValid() ? view.iconSize() : QSize(icon, icon);
            option.textElideMode = view.textElideMode();
            // The width is the column's; the height plays no part in where
            // a row's text goes across.
            option.rect = QRect(0, 0, width, 2 * option.fontMetrics.height());
            options.initStyleOption(&option, index);
            if (option.text.isEmpty())
                continue;
            const QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &option, &view);
            const int room = text.width() - 2 * textMargin;
            // The view lays the text out at its exact width and cuts it
            // when that is a fraction of a pixel over.
            const qreal width = QFontMetricsF(option.font).horizontalAdvance(option.text);
            if (width > room)
                found << QStringLiteral("column \"%1\" cuts \"%2\" (%3 px of %4)").arg(head, option.text).arg(room).arg(width);
        }
    }
    return found;
}

} // namespace testutil
