// The Resume Recovery page in a plain host window, the place the
// preferences dialog gives it, for the tests of the page on its own.
#pragma once

#include "pages/resume_recovery.h"

#include <QVBoxLayout>
#include <QWidget>
#include <memory>

inline ResumeRecovery& hostResumePanel(std::unique_ptr<QWidget>& host)
{
    host = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(host.get());
    layout->setContentsMargins(0, 0, 0, 0);
    auto* panel = new ResumeRecovery(host.get());
    layout->addWidget(panel);
    return *panel;
}
