// Small builders the results window's view classes share: the window's own
// texts (looked up in the "ScanResults" context, where the translations
// keep them), frames without a border, plain-text labels and named buttons.
// GUI thread only.
#pragma once

#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QString>

namespace results {

inline QString windowText(const char* text)
{
    return QCoreApplication::translate("ScanResults", text);
}

inline QFrame* plainFrame(QWidget* parent)
{
    auto* f = new QFrame(parent);
    f->setFrameShape(QFrame::NoFrame);
    return f;
}

// Names from scanned media are shown as they are, never read as markup.
inline QLabel* plainLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

inline QPushButton* namedButton(QWidget* parent, const QString& name)
{
    auto* b = new QPushButton(parent);
    b->setObjectName(name);
    return b;
}

} // namespace results
