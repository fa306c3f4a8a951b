/*
 * Turns typed text into file searches by a find engine and keeps the box's hint and buttons in
 * step with the text. Edits, clicks and shortcuts arrive as Qt signals; the search slots check the
 * shared scan flags, then go through startSearch, which swaps Find for Find Next and calls the
 * engine. The engine answers through signals that show a message, empty the box or bring up Find
 * Next. A changed text resets the shared SearchCount and brings Find back, so the next Enter can
 * search again.
 */
#include "results/search_box.h"

#include "core/global_app.h"
#include "widgets/message_dialogs.h"
#include "widgets/scaling.h"

#include <QEvent>
#include <QGridLayout>
#include <QInputMethodEvent>
#include <QMouseEvent>
#include <QPalette>
#include <QShortcut>
#include <QCoreApplication>

namespace {

// The flags are read afresh at each call. A refused search is not queued; the user has to ask
// again.
bool listsBusy(const GlobalApp& app)
{
    return app.scan.ListFillInProgress || app.scan.ListLoadInProgress;
}

// All four button states name the same image, so hovering or pressing does not change the picture.
// Without an image path the style is empty and the button keeps its normal look.
QString buttonStyle(const QString& image)
{
    const QString path = ui::imagePath(QStringLiteral("RecoverPage"), image);
    if (path.isEmpty())
        return QString();
    const QString url = QStringLiteral("border-image: url(") + path + u')';
    return QStringLiteral("QPushButton{") + url + QStringLiteral(";}QPushButton:hover { ") + url +
           QStringLiteral("}QPushButton:pressed { ") + url + QStringLiteral(";}QPushButton:checked { ") + url +
           QStringLiteral(";}");
}

void setHintPixmap(QLabel* hint)
{
    const QString set = ui::imageSetFolder();
    if (set.isEmpty()) {
        hint->setPixmap(QPixmap());
        return;
    }
    // The first language set, in this order; English when none is.
    static const char* const kFolders[] = {"DE", "FR", "IT", "ES", "CH", "JA"};
    // Pairs each folder with its index in UiLanguage; the last two are crossed. With only flag 5
    // set, the loop stops at i = 4 and takes "CH"; with flags 2 and 5 set, "IT" wins because it
    // comes first.
    static const int kFlags[] = {0, 1, 2, 3, 5, 4};   // UiLanguage: DE FR IT ES JA CN
    const GlobalApp& app = GlobalAppInstance();
    QString language = QStringLiteral("EN");
    for (int i = 0; i < 6; ++i) {
        if (app.ui.UiLanguage[static_cast<std::size_t>(kFlags[i])]) {
            language = QString::fromLatin1(kFolders[i]);
            break;
        }
    }
    hint->setPixmap(QPixmap(QStringLiteral(":/images/WithText/") + set + u'/' + language +
                            QStringLiteral("/img_SearchFilesText.png")));
}

} // namespace

// ---------------------------------------------------------------------------

CustomLineEdit::CustomLineEdit(QWidget* parent) : QLineEdit(parent)
{
    setFrame(false);
    setFont(QFont(QStringLiteral("Segoe UI"), 9));
    setFocusPolicy(Qt::ClickFocus);
    QPalette p = palette();
    // The base colour is set for each colour group, or the edit would paint over the box's picture
    // when the window is inactive or the edit disabled.
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        p.setColor(g, QPalette::Base, Qt::transparent);
    setPalette(p);
}

void CustomLineEdit::mousePressEvent(QMouseEvent* event)
{
    Q_EMIT OnEditBoxPressed();
    QLineEdit::mousePressEvent(event);
}

void CustomLineEdit::mouseMoveEvent(QMouseEvent* event)
{
    // The hint returns only while the edit is empty and without focus, so it does not reappear
    // under the cursor of a user about to type.
    if (!hasFocus() && text().isEmpty())
        Q_EMIT OnEditBoxDefault();
    QLineEdit::mouseMoveEvent(event);
}

ClearButton::ClearButton(QWidget* parent) : QPushButton(parent)
{
    setCursor(Qt::ArrowCursor);
    setToolTip(tr("Clear"));
    hide();
    setFocusPolicy(Qt::NoFocus);
}

void ClearButton::textChanged(const QString& text)
{
    setVisible(!text.isEmpty());
}

// ---------------------------------------------------------------------------

CustomSearchWidget::CustomSearchWidget(QWidget* parent) : QLabel(parent)
{
    // Set before the engine's signals are connected; an owner may replace it later.
    showInfo = [](const QString& text) { ShowSmallMessage(text, 2); };
    lineEdit = new CustomLineEdit(this);
    findButton = new QPushButton(this);
    findNextButton = new QPushButton(this);
    for (QPushButton* b : {findButton, findNextButton}) {
        b->setFixedSize(ui::scaled(12), ui::scaled(12));
        b->setFocusPolicy(Qt::NoFocus);
    }
    clearButton = new ClearButton(this);
    clearButton->setFixedSize(ui::scaled(12), ui::scaled(12));
    findButton->setStyleSheet(buttonStyle(QStringLiteral("img_FindIcon.png")));
    findNextButton->setStyleSheet(buttonStyle(QStringLiteral("img_FindNext.png")));
    clearButton->setStyleSheet(buttonStyle(QStringLiteral("img_ClearIcon.png")));

    // A child of the edit, so it lies over the place where the text is typed.
    hintLabel = new QLabel(lineEdit);
    hintLabel->setFixedSize(ui::scaled(80), ui::scaled(17));
    hintLabel->setScaledContents(true);
    // The box's frame picture is a QLabel rule; the hint (a QLabel inside
    // the box) must not draw it again.
    hintLabel->setStyleSheet(QStringLiteral("QLabel{border-image: none;}"));
    setHintPixmap(hintLabel);
    hintLabel->show();

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    grid->addWidget(lineEdit, 0, 1, Qt::AlignVCenter);
    grid->addWidget(findButton, 0, 3, Qt::AlignVCenter);
    grid->addWidget(findNextButton, 0, 4, Qt::AlignVCenter);
    grid->addWidget(clearButton, 0, 6, Qt::AlignVCenter);
    // Columns 0, 2, 5 and 7 hold no widget: they are fixed gaps around the edit and the buttons.
    for (const auto& [column, width] : {std::pair{0, 10}, std::pair{2, 5}, std::pair{5, 5}, std::pair{7, 5}}) {
        grid->setColumnMinimumWidth(column, width);
        grid->setColumnStretch(column, 0);
    }

    setAttribute(Qt::WA_InputMethodEnabled);
    setSizePolicy(lineEdit->sizePolicy());
    setBackgroundRole(lineEdit->backgroundRole());
    // Without tracking, Qt reports moves only while a button is held, and mouseMoveEvent could not
    // restore the hint on a plain hover.
    setMouseTracking(true);

    connect(clearButton, &QPushButton::clicked, this, &CustomSearchWidget::OnCustomLineEditClear);
    // textChanged also fires when code changes the text, so clearing the box resets the buttons
    // and the count by the same path as typing.
    connect(lineEdit, &QLineEdit::textChanged, this, &CustomSearchWidget::OnnCustomLineEditTextChanged);
    connect(lineEdit, &QLineEdit::returnPressed, this, &CustomSearchWidget::SearchNow);
    connect(lineEdit, &CustomLineEdit::OnEditBoxPressed, this, &CustomSearchWidget::OnCustomLineEditPressed);
    connect(lineEdit, &CustomLineEdit::OnEditBoxDefault, this, &CustomSearchWidget::SetEditBoxDefault);
    connect(findButton, &QPushButton::clicked, this, &CustomSearchWidget::OnFindText);
    connect(findNextButton, &QPushButton::clicked, this, &CustomSearchWidget::OnFindNext);
    connect(&finder, &FindFile::InfoSignal, this, &CustomSearchWidget::OnInfo);
    connect(&finder, &FindFile::ClearSearchBox, this, &CustomSearchWidget::OnClearSearchBox);
    connect(&finder, &FindFile::ShowFindNext, this, &CustomSearchWidget::ShowFindNextBtn);

    retranslate();
    findNextButton->hide();
    findShortcut = new QShortcut(QKeySequence(QStringLiteral("Ctrl+F")), this, nullptr, nullptr, Qt::WindowShortcut);
    findNextShortcut = new QShortcut(QKeySequence(QStringLiteral("Ctrl+G")), this, nullptr, nullptr, Qt::WindowShortcut);
    connect(findShortcut, &QShortcut::activated, this, &CustomSearchWidget::OnFindUsingShortcut);
    connect(findNextShortcut, &QShortcut::activated, this, &CustomSearchWidget::OnFindNextUsingShortcut);
}

// The child widgets and shortcuts are deleted by their Qt parent; finder is a member and goes
// before them.
CustomSearchWidget::~CustomSearchWidget() = default;

void CustomSearchWidget::retranslate()
{
    findButton->setToolTip(tr("Find"));
    findNextButton->setToolTip(tr("Find Next"));
}

QString CustomSearchWidget::SearchText() const
{
    // "*.jpg" is searched as ".jpg", while "*jpg" stays as it is. "*." becomes ".", which is not
    // empty and so is still searched.
    QString text = lineEdit->text();
    if (text.startsWith(QLatin1String("*.")))
        text.remove(0, 1);
    return text;
}

void CustomSearchWidget::OnnCustomLineEditTextChanged(const QString& text)
{
    // A changed text counts as not yet searched, which lets Enter start a search again.
    GlobalAppInstance().ui.SearchCount = 0;
    hintLabel->setVisible(text.isEmpty());
    clearButton->setVisible(!text.isEmpty());
    findButton->show();
    findNextButton->hide();
}

void CustomSearchWidget::OnCustomLineEditClear()
{
    // On a box with text this runs OnnCustomLineEditTextChanged before the focus is set; on an
    // empty one Qt emits no textChanged and the buttons stay as they are.
    lineEdit->clear();
    lineEdit->setFocus();
}

void CustomSearchWidget::OnClearSearchBox()
{
    OnCustomLineEditClear();
}

void CustomSearchWidget::OnCustomLineEditPressed()
{
    hintLabel->hide();
}

void CustomSearchWidget::SetEditBoxDefault()
{
    hintLabel->show();
}

void CustomSearchWidget::ShowFindNextBtn()
{
    findButton->hide();
    findNextButton->show();
}

void CustomSearchWidget::OnInfo(const QString& text)
{
    // Calling an empty std::function would throw, so a cleared showInfo just drops the message.
    if (showInfo)
        showInfo(text);
}

void CustomSearchWidget::startSearch(bool next)
{
    const QString text = SearchText();
    if (text.isEmpty())
        return;
    // The buttons change before the engine runs, so a ClearSearchBox raised during the call has
    // the last word and Find stays visible.
    findButton->hide();
    findNextButton->show();
    if (next)
        finder.FindNext(text);
    else
        finder.Find(text);
}

// Every path refuses while a list is filled (a find inside a fill would mix
// two listings), and while a folder's marks are pushed down or the deleted
// list is built (the marks and flags a listing shows are half set then).
void CustomSearchWidget::SearchNow()
{
    GlobalApp& app = GlobalAppInstance();
    if (app.ui.SearchCount > 0 || listsBusy(app) || SearchText().isEmpty())
        return;
    // Counted before the search: if the engine clears the text meanwhile, the reset to 0 stands.
    // Enter on "abc" takes the count from 0 to 1, a second Enter returns above, and typing "abcd"
    // sets it to 0 again.
    app.ui.SearchCount += 1;
    startSearch(false);
}

void CustomSearchWidget::OnFindText()
{
    GlobalApp& app = GlobalAppInstance();
    // Unlike Enter, a click on Find does not look at SearchCount.
    if (listsBusy(app) || SearchText().isEmpty())
        return;
    app.ui.SearchCount += 1;
    startSearch(false);
}

void CustomSearchWidget::OnFindNext()
{
    // Empty text is not tested here because startSearch returns on it.
    if (listsBusy(GlobalAppInstance()))
        return;
    startSearch(true);
}

void CustomSearchWidget::OnFindNextUsingShortcut()
{
    GlobalApp& app = GlobalAppInstance();
    // A hidden Find Next button means no search has been started for this text. isHidden tells
    // whether the button itself was hidden, whatever the state of its window.
    if (listsBusy(app) || app.scan.PreviewInProgress || findNextButton->isHidden() ||
        SearchText().isEmpty())
        return;
    app.ui.SearchCount += 1;
    startSearch(true);
}

void CustomSearchWidget::OnFindUsingShortcut()
{
    const GlobalApp& app = GlobalAppInstance();
    // Goes on only in the empty state: Find Next and the clear button are both hidden. With text
    // in the box the shortcut leaves it alone.
    if (listsBusy(app) || app.scan.PreviewInProgress || !findNextButton->isHidden() ||
        !clearButton->isHidden())
        return;
    // Focus set from code raises no OnEditBoxPressed, so the hint is hidden here.
    hintLabel->hide();
    lineEdit->clear();
    lineEdit->setFocus();
}

bool CustomSearchWidget::event(QEvent* event)
{
    // Keys typed into the edit are not taken by the window's shortcuts.
    // An override the edit does not take comes back here through its
    // parent chain: it is not handed down again.
    if (event->type() == QEvent::ShortcutOverride && !m_forwarding) {
        // sendEvent returns only after delivery, so the flag covers just this one event and its
        // way back up.
        m_forwarding = true;
        const bool handled = QCoreApplication::sendEvent(lineEdit, event);
        m_forwarding = false;
        return handled;
    }
    return QLabel::event(event);
}

void CustomSearchWidget::mouseMoveEvent(QMouseEvent* event)
{
    // Covers moves over the box outside the edit, by the same rule as the edit's own handler.
    if (!lineEdit->hasFocus() && lineEdit->text().isEmpty())
        hintLabel->show();
    QLabel::mouseMoveEvent(event);
}

void CustomSearchWidget::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
        // The hint's words are part of the picture, so a new language needs another image, chosen
        // from the UiLanguage flags as they stand now.
        setHintPixmap(hintLabel);
    }
    QLabel::changeEvent(event);
}

void CustomSearchWidget::inputMethodEvent(QInputMethodEvent* event)
{
    // Composed input that reaches the box is passed to the edit, and inputMethodQuery answers with
    // the edit's state, so an input method works as if on the edit itself.
    QCoreApplication::sendEvent(lineEdit, event);
}

QVariant CustomSearchWidget::inputMethodQuery(Qt::InputMethodQuery query) const
{
    return lineEdit->inputMethodQuery(query);
}
