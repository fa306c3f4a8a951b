// The "Update" page of the preferences dialog: a heading, a short
// explanation and the "Check for Updates" button. Building the page starts
// the silent check of every start; the button starts a check of the user's,
// one at a time.
#pragma once

#include "settings/update_check.h"

#include <QWidget>
#include <array>

class QLabel;
class QPushButton;

namespace Ui {

class UpdateSettingsWdgt {
public:
    QLabel* label_5 = nullptr;
    QPushButton* CheckUpdateButton = nullptr;
    QLabel* UpdateDescLabel = nullptr;
    QLabel* UpdatesHeadingLabel = nullptr;

    void setupUi(QWidget* page);
    void retranslateUi(QWidget* page);
};

} // namespace Ui

// Shows the outcome of update checks with the message dialogs and an offer
// with the offer dialog (closing it deletes it).
class WidgetUpdatePresenter : public update::RecordingUpdatePresenter {
public:
    void showMessage(const QString& text) override;
    void offerUpdate(update::QCheckUpdate* check) override;
};

class UpdatePreference : public QWidget {
    Q_OBJECT
public:
    explicit UpdatePreference(QWidget* parent);

    // 96-DPI page width and height, then x, y, width, height of the heading,
    // the explanation and the button.
    using Geometry = std::array<int, 14>;
    static Geometry geometryForLanguage();

    Ui::UpdateSettingsWdgt form;
    update::QCheckUpdate* UpdateChecker = nullptr;

public Q_SLOTS:
    void CheckUpdate();
    void OnCheckUpdate();
    void OnNoUpdateAvailable();

protected:
    void changeEvent(QEvent* e) override;

private:
    void applyGeometry();
};
