/*
 * Builds the update page, fits it to the language and screen scale, and starts update checks.
 * setupUi() creates the widgets at base sizes, and applyGeometry() then replaces those sizes, at
 * the start and again after each language change. A check is started by building a QCheckUpdate; a
 * shared flag tells it whether the user asked for it. Messages and offers reach the screen through
 * the installed presenter.
 */
#include "settings/update_preference.h"

#include "core/global_app.h"
#include "settings/update_dialogs.h"
#include "widgets/language.h"
#include "widgets/message_dialogs.h"
#include "widgets/scaling.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>

namespace {

// Active and inactive get the same colour, so the text does not change when the window loses
// focus; disabled text gets one fixed grey whatever `normal` is.
void setTextColours(QWidget* w, const QColor& normal)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Active, QPalette::WindowText, normal);
    p.setColor(QPalette::Inactive, QPalette::WindowText, normal);
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(118, 116, 108));
    w->setPalette(p);
}

QFont segoe(int points, bool bold)
{
    QFont f(QStringLiteral("Segoe UI"));
    f.setPointSize(points);
    f.setBold(bold);
    return f;
}

} // namespace

namespace Ui {

void UpdateSettingsWdgt::setupUi(QWidget* page)
{
    page->setObjectName(QStringLiteral("UpdateSettingsWdgt"));
    page->resize(462, 184);
    page->setMinimumSize(462, 184);
    page->setMaximumSize(462, 184);
    QPalette p = page->palette();
    p.setColor(QPalette::Window, QColor(253, 253, 253));
    page->setPalette(p);
    // A child widget does not paint its palette's Window colour by itself; without this the
    // parent's background would show.
    page->setAutoFillBackground(true);

    label_5 = new QLabel(page);
    label_5->setObjectName(QStringLiteral("label_5"));
    label_5->setGeometry(0, 150, 460, 20);
    label_5->setPixmap(QPixmap(QStringLiteral(":/images/img_MainPageLine.png")));
    label_5->setAlignment(Qt::AlignCenter);

    CheckUpdateButton = new QPushButton(page);
    CheckUpdateButton->setObjectName(QStringLiteral("CheckUpdateButton"));
    CheckUpdateButton->setGeometry(20, 123, 159, 23);
    CheckUpdateButton->setFont(segoe(9, false));
    CheckUpdateButton->setFocusPolicy(Qt::NoFocus);

    UpdateDescLabel = new QLabel(page);
    UpdateDescLabel->setObjectName(QStringLiteral("UpdateDescLabel"));
    UpdateDescLabel->setGeometry(17, 50, 425, 64);
    setTextColours(UpdateDescLabel, QColor(1, 1, 1));
    UpdateDescLabel->setFont(segoe(10, false));
    UpdateDescLabel->setWordWrap(true);

    UpdatesHeadingLabel = new QLabel(page);
    UpdatesHeadingLabel->setObjectName(QStringLiteral("UpdatesHeadingLabel"));
    UpdatesHeadingLabel->setGeometry(17, 24, 71, 16);
    setTextColours(UpdatesHeadingLabel, QColor(35, 35, 35));
    UpdatesHeadingLabel->setFont(segoe(10, true));

    // Comes last, since it sets texts on all four widgets.
    retranslateUi(page);
}

// Runs at set-up and on each language change, so it may only set texts. The context names and
// source strings are the lookup keys of the translations: a changed one falls back to the English
// text.
void UpdateSettingsWdgt::retranslateUi(QWidget* page)
{
    page->setWindowTitle(QCoreApplication::translate("UpdateSettingsWdgt", "Quorvex Data Recovery"));
    label_5->setText(QString());
    CheckUpdateButton->setText(QCoreApplication::translate("UpdateSettingsWdgt", "Check for Updates "));
    UpdateDescLabel->setText(QCoreApplication::translate(
        "UpdateSettingsWdgt",
        "<html><head/><body><p>Click on 'Check for Updates' below to check for new updates for Quorvex Data "
        "Recovery. An active internet connection is required.</p></body></html>"));
    UpdatesHeadingLabel->setText(QCoreApplication::translate("UpdateSettingsWdgt", "Updates:"));
}

} // namespace Ui

void WidgetUpdatePresenter::showMessage(const QString& text)
{
    RecordingUpdatePresenter::showMessage(text);
    ShowSmallMessage(text, 1);
}

void WidgetUpdatePresenter::offerUpdate(update::QCheckUpdate* check)
{
    RecordingUpdatePresenter::offerUpdate(check);
    // Without a parent nothing else would delete the dialog, hence WA_DeleteOnClose.
    auto* offer = new QShowUpdate(nullptr);
    offer->setAttribute(Qt::WA_DeleteOnClose);
    offer->show();
}

// The order matters: applyGeometry() uses the widgets setupUi() makes, and both the presenter and
// the flag are in place before the first check is built.
UpdatePreference::UpdatePreference(QWidget* parent) : QWidget(parent)
{
    form.setupUi(this);
    applyGeometry();
    connect(form.CheckUpdateButton, &QPushButton::clicked, this, &UpdatePreference::OnCheckUpdate);
    // A presenter installed earlier is kept, so building the page a second time does not replace
    // it.
    if (!update::hasInstalledUpdatePresenter())
        update::installUpdatePresenter(std::make_unique<WidgetUpdatePresenter>());
    // The silent check of every start; it reads the flag as 0.
    GlobalAppInstance().ui.UserUpdateCheck = 0;
    CheckUpdate();
    form.CheckUpdateButton->setStyleSheet(ui::buttonStyleSheet(QStringLiteral("img_BigButtonActive.png")));
}

UpdatePreference::Geometry UpdatePreference::geometryForLanguage()
{
    const Geometry german = {440, 300, 17, 24, 71, 16, 17, 50, 425, 64, 20, 123, 159, 23};
    switch (ui::tableLanguage()) {
    case ui::Language::German:
    case ui::Language::Japanese:
    case ui::Language::Chinese:
        return german;
    case ui::Language::French:
        return {440, 300, 17, 24, 100, 20, 17, 50, 425, 64, 20, 123, 159, 23};
    case ui::Language::Italian:
        return {462, 184, 17, 24, 150, 16, 17, 50, 425, 64, 20, 123, 159, 23};
    case ui::Language::Spanish:
        return {440, 300, 17, 24, 180, 16, 17, 50, 425, 64, 20, 123, 186, 23};
    case ui::Language::English:
        break;
    }
    // English ends here, as would a language without a case of its own.
    return {440, 300, 17, 24, 180, 16, 17, 50, 425, 64, 20, 123, 159, 23};
}

void UpdatePreference::applyGeometry()
{
    const Geometry g = geometryForLanguage();
    const QSize size(ui::scaled(g[0]), ui::scaled(g[1]));
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    setFixedSize(size);
    QWidget* const widgets[] = {form.UpdatesHeadingLabel, form.UpdateDescLabel, form.CheckUpdateButton};
    for (int i = 0; i < 3; ++i) {
        // Each widget takes four numbers after the page size. For the button i is 2, so g[10] to
        // g[13] are read: 20, 123, 159, 23 in English, and a width of 186 in Spanish.
        const QRect r = ui::scaled(QRect(g[2 + 4 * i], g[3 + 4 * i], g[4 + 4 * i], g[5 + 4 * i]));
        widgets[i]->setGeometry(r);
        // On a language change the widget still has the last language's fixed size, which holds
        // setGeometry() to the old width and height; this call sets the new ones.
        widgets[i]->setFixedSize(r.size());
        widgets[i]->move(r.topLeft());
    }
    // The separator below the button keeps its place under the scaled
    // widgets, and its line spans the scaled width.
    const QRect line = ui::scaled(QRect(0, 150, 460, 20));
    form.label_5->setGeometry(line);
    // Loaded afresh each time, so repeated calls stretch the original picture and not one already
    // scaled. Only the width is stretched.
    const QPixmap picture(QStringLiteral(":/images/img_MainPageLine.png"));
    if (!picture.isNull())
        form.label_5->setPixmap(picture.scaled(line.width(), picture.height()));
}

void UpdatePreference::CheckUpdate()
{
    // Earlier checks stay children of the page until it goes.
    UpdateChecker = new update::QCheckUpdate(this);
}

void UpdatePreference::OnCheckUpdate()
{
    auto& flag = GlobalAppInstance().ui.UserUpdateCheck;
    if (flag != 0)
        return;   // the user's check is still running
    // Set before the check is built, or it would run as a silent one. While it is 1, further
    // clicks do nothing.
    flag = 1;
    CheckUpdate();
}

void UpdatePreference::OnNoUpdateAvailable()
{
    ShowSmallMessage(QCoreApplication::translate("QCheckUpdate", "No update available."), 1);
}

void UpdatePreference::changeEvent(QEvent* e)
{
    QWidget::changeEvent(e);
    if (e->type() == QEvent::LanguageChange) {
        // The texts and the sizes both depend on the language, so the two calls belong together.
        form.retranslateUi(this);
        // The new language's sizes: its texts are laid out for them.
        applyGeometry();
    }
}
