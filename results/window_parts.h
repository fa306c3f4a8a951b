// Small builders the results window's view classes share: the window's own
// texts (looked up in the "ScanResults" context, where the translations
// keep them) and frames without a border. GUI thread only.
#pragma once

#include <QCoreApplication>
#include <QFrame>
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

} // namespace results
