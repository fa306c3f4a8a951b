#pragma once
// What a render test checks of a window: texts wider than the part of the
// label, button, check box, radio button, tab or column header that the
// window and the widget's parents show (a label or heading that shows whole
// as its hover text excepted), wrapped and rich-text labels whose lines need
// more room than the label has, widgets that the window's top or bottom edge
// cuts through, and drawn frames that any edge of the window cuts through.
// Each finding is one line naming the widget and the text.
#include "widgets/dialog_parts.h"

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
#include <QTextDocument>
#include <QTextOption>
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
        const QRect onWindow = r.intersected(area);
        if (onWindow.height() < r.height() && onWindow.height() < w->fontMetrics().height())
            found << name(w, QString()) + QStringLiteral(" lies below or above the window");
        // A widget draws only inside its parents: what of it lies outside
        // any of them is cut off as well.
        QRect shown = onWindow;
        for (QWidget* p = w->parentWidget(); p && p != &window; p = p->parentWidget())
            shown &= QRect(p->mapTo(&window, QPoint(0, 0)), p->size());
        const int cut = r.width() - shown.width();
        const int cutHeight = r.height() - shown.height();
        // A drawn frame that the window's edge cuts through.
        if (auto* frame = qobject_cast<QFrame*>(w); frame && !frame->inherits("QLabel") &&
                                                    frame->frameShape() != QFrame::NoFrame && frame->frameWidth() > 0 &&
                                                    !onWindow.isEmpty() && onWindow != r)
            found << name(w, QString()) + QStringLiteral(" has its frame cut by the window's edge");
        // A column header whose text is wider than the room its section's
        // style leaves the text (margins, border and sort arrow off).
        if (auto* header = qobject_cast<QHeaderView*>(w); header && header->orientation() == Qt::Horizontal) {
            const QAbstractItemModel* model = header->model();
            for (int s = 0; model && s < header->count(); ++s) {
                if (header->isSectionHidden(s) || header->sectionSize(s) <= 0)
                    continue;
                // A section the list scrolls past its edge shows whole when
                // scrolled to, and a stretched last section has what the
                // others leave: its own width is its room.
                const int room = ui::headingTextRoom(*header, s, header->sectionSize(s));
                // A section may carry a font of its own.
                const QVariant font = model->headerData(s, Qt::Horizontal, Qt::FontRole);
                const QFontMetrics heads(font.canConvert<QFont>() ? font.value<QFont>() : header->font());
                const QString text = ui::drawnHeadingText(model->headerData(s, Qt::Horizontal).toString());
                // A heading that shows whole as its hover text is cut by
                // design, as the elided labels are.
                if (model->headerData(s, Qt::Horizontal, Qt::ToolTipRole).toString() == text.trimmed())
                    continue;
                if (!text.trimmed().isEmpty() && heads.horizontalAdvance(text) > room)
                    found << name(w, text.trimmed()) + QStringLiteral(" is wider than its column (%1 px of %2)")
                                                           .arg(heads.horizontalAdvance(text))
                                                           .arg(room);
            }
        }
        const QFontMetrics fm(w->font());
        if (auto* label = qobject_cast<QLabel*>(w)) {
            const bool rich = label->textFormat() == Qt::RichText ||
                              (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
            if (label->text().isEmpty())
                continue;
            // A label that draws what fits ending in "..." and shows its
            // whole text as its tooltip is cut by design.
            if (label->inherits("ElidedLabel") && label->toolTip() == label->text())
                continue;
            const QRect room = label->contentsRect().adjusted(0, 0, -cut, -cutHeight);
            if (!label->wordWrap() && !rich) {
                if (fm.horizontalAdvance(label->text()) > room.width())
                    found << name(w, label->text()) + QStringLiteral(" is wider than its label");
                continue;
            }
            // Wrapped and rich texts: the lines the label lays the text out
            // in at its width, and no word wider than a line. A line may
            // reach into the room below its letters (the descent) by less
            // than a line's height; one more line may not.
            QSizeF need;
            QString shownText = label->text();
            if (rich) {
                QTextDocument doc;
                doc.setDocumentMargin(0);
                doc.setDefaultFont(label->font());
                QTextOption option = doc.defaultTextOption();
                option.setWrapMode(label->wordWrap() ? QTextOption::WordWrap : QTextOption::NoWrap);
                doc.setDefaultTextOption(option);
                doc.setHtml(label->text());
                if (label->wordWrap())
                    doc.setTextWidth(room.width());
                need = QSizeF(doc.idealWidth(), doc.size().height());
                shownText = doc.toPlainText().simplified();
            } else {
                // As the label draws plain text: broken at word boundaries.
                need = fm.boundingRect(QRect(0, 0, room.width(), 100000), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop,
                                       label->text())
                           .size();
            }
            if (need.width() > room.width() + 1)
                found << name(w, shownText) + QStringLiteral(" is wider than its label");
            else if (need.height() > room.height() + fm.descent() + 1)
                found << name(w, shownText) + QStringLiteral(" needs more lines than its label has");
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
