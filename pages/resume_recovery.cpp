/*
 * Shows the saved scans the settings remember and resumes the one the user picks. Rows carry their
 * path and kind in hidden columns, and choosing one starts a check off the interface thread, whose
 * answers come back through two callbacks that first test whether the row still matters.
 * Continuing repeats the check with a flag set, then splits: a lost-volume scan is loaded straight
 * onto its page, while a saved scan first rebuilds the drive list and looks for its source in it.
 * If the file or source fails, the previously chosen source is put back; otherwise a new results
 * window takes over. The chosen path and kind and the refreshing and pending flags are shared by
 * all these steps, so the order in which they change matters.
 */
#include "pages/resume_recovery.h"

#include "core/date_time.h"
#include "core/global_app.h"
#include "core/recovery_extensions.h"
#include "core/startup_language.h"
#include "engines/common/scan_engine.h"
#include "engines/registry/engine_table.h"
#include "pages/create_image_page.h"
#include "pages/creating_image_window.h"
#include "pages/drive_list_window.h"
#include "pages/lost_partition_page.h"
#include "pages/main_window.h"
#include "pages/recovery_from_image_page.h"
#include "platform/history_ring.h"
#include "platform/settings_store.h"
#include "results/scan_results.h"
#include "found/file_type_groups.h"
#include "scaninfo/saved_scan_probe.h"
#include "scaninfo/scan_info_worker.h"
#include "widgets/file_dialogs.h"
#include "widgets/language.h"
#include "widgets/message_dialogs.h"
#include "widgets/scaling.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMovie>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextEdit>
#include <QTreeWidget>

#include <algorithm>
#include <utility>

namespace {

// Array names handed to the history reader. They are stored keys and not shown texts, so they stay
// untranslated, and a changed spelling would read a different array.
const QString kLostVolumeRing = QStringLiteral("LostVolumeSaveScan");
const QString kScanInfoRing = QStringLiteral("SaveScanInformation");

// The size is in points, so it follows the font resolution, while the widget boxes are scaled
// separately by ui::scaled.
QFont segoe(int points, bool bold = false)
{
    QFont f(QStringLiteral("Segoe UI"));
    f.setPointSize(points);
    if (bold)
        f.setWeight(QFont::Bold);
    return f;
}

// Active and inactive get the same grey so that the text does not change when the window loses
// focus; disabled text is lighter.
void setTextColours(QWidget* w)
{
    QPalette p = w->palette();
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive})
        p.setColor(g, QPalette::WindowText, QColor(70, 70, 70));
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(120, 120, 120));
    w->setPalette(p);
}

// Takes the base colour of each group and changes its alpha alone, so going to 0 for a refresh and
// back to 255 afterwards keeps the colour itself.
void setListBaseAlpha(QTreeWidget* list, int alpha)
{
    QPalette p = list->palette();
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        QColor base = p.color(g, QPalette::Base);
        base.setAlpha(alpha);
        p.setColor(g, QPalette::Base, base);
    }
    list->setPalette(p);
}

// The window-geometry store beside the user settings store.
QString geometrySettingsFile()
{
    // Only the folder comes from the user store's path, so the geometry file moves along when that
    // store is placed elsewhere.
    const QFileInfo user(platform::settings().paths().userStoreFile);
    return user.dir().filePath(QStringLiteral("QuorvexZandrelGeometrySettings.ini"));
}

// Looks texts up in the "ResumeRecovery" context. Strings marked with QT_TRANSLATE_NOOP for this
// function must name the same context, or the lookup returns them untranslated.
QString trPanel(const char* text)
{
    return QCoreApplication::translate("ResumeRecovery", text);
}

// A function-local static is constructed at first use, so a loader may be installed during static
// initialisation of another source file. Until one is installed the slot is empty, which
// resumeLostVolumeScan tests for.
pages::LostVolumeScanLoader& loaderSlot()
{
    static pages::LostVolumeScanLoader loader;
    return loader;
}

} // namespace

namespace pages {

// Returns the ring as it is read; LoadSavedScanList does the filtering of empty, repeated and
// vanished paths itself.
QStringList savedScanRingPaths(const QString& arrayName)
{
    return platform::HistoryRingPaths(arrayName);
}

// Hands back the loader that was installed before, so a caller can replace it for a while and then
// restore it.
LostVolumeScanLoader setLostVolumeScanLoader(LostVolumeScanLoader loader)
{
    return std::exchange(loaderSlot(), std::move(loader));
}

// This is a reference to the slot itself and not a copy: a later setLostVolumeScanLoader changes
// what a holder of it calls.
const LostVolumeScanLoader& lostVolumeScanLoader()
{
    return loaderSlot();
}

} // namespace pages

namespace Ui {

// Creates the widgets as children of the page, which therefore owns them, but gives them no
// positions; ResumeRecovery::applyGeometry places them afterwards.
void ResumeRecoverySettingsWdgt::setupUi(QWidget* page)
{
    page->setObjectName(QStringLiteral("ResumeRecoverySettingsWdgt"));
    page->resize(460, 352);
    QPalette p = page->palette();
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(g, QPalette::Base, Qt::white);
        p.setColor(g, QPalette::Window, Qt::white);
    }
    page->setPalette(p);
    // A child widget does not paint its own background by default, so without this the white
    // window colour set above would not be filled in.
    page->setAutoFillBackground(true);

    ResumeRecoveryDetailsLabel = new QLabel(page);
    ResumeRecoveryDetailsLabel->setObjectName(QStringLiteral("ResumeRecoveryDetailsLabel"));
    ResumeRecoveryDetailsLabel->setFont(segoe(9));
    ResumeRecoveryDetailsLabel->setWordWrap(true);
    ResumeRecoveryDetailsLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    m_pSavedScanTreeWidget = new QTreeWidget(page);
    m_pSavedScanTreeWidget->setObjectName(QStringLiteral("m_pSavedScanTreeWidget"));

    const auto button = [page](const char* name, int points) {
        auto* b = new QPushButton(page);
        b->setObjectName(QLatin1String(name));
        b->setFont(segoe(points));
        return b;
    };
    ResumeRecoveryButton = button("ResumeRecoveryButton", 10);
    AddButton = button("AddButton", 9);
    RemoveButton = button("RemoveButton", 9);
    DefaultButton = button("DefaultButton", 9);

    LoadingLabel = new QLabel(page);
    LoadingLabel->setObjectName(QStringLiteral("LoadingLabel"));
    LoadingLabel->setFrameShape(QFrame::NoFrame);

    ProgressLabel = new QLabel(page);
    ProgressLabel->setObjectName(QStringLiteral("ProgressLabel"));
    ProgressLabel->setFrameShape(QFrame::NoFrame);
    ProgressLabel->setWordWrap(true);

    InformationTextEdit = new QTextEdit(page);
    InformationTextEdit->setObjectName(QStringLiteral("InformationTextEdit"));
    InformationTextEdit->setFont(segoe(10));
    InformationTextEdit->setFrameShape(QFrame::NoFrame);
    InformationTextEdit->setReadOnly(true);
    // Two lines of 9 points fill the box; the empty paragraph after a
    // lost-volume file's lines needs no scroll bar.
    InformationTextEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    ResumeRecoveryTopLabel = new QLabel(page);
    ResumeRecoveryTopLabel->setObjectName(QStringLiteral("ResumeRecoveryTopLabel"));
    ResumeRecoveryTopLabel->setFont(segoe(10, true));

    // Has to come last, because it sets texts on labels and buttons that must already exist.
    retranslateUi(page);
}

void ResumeRecoverySettingsWdgt::retranslateUi(QWidget* page)
{
    // The context here is the form's own and differs from the one trPanel uses, so a text moved
    // between the two needs its translation moved too.
    const auto tr = [](const char* text) { return QCoreApplication::translate("ResumeRecoverySettingsWdgt", text); };
    page->setWindowTitle(tr("Quorvex Data Recovery"));
    ResumeRecoveryDetailsLabel->setText(
        tr("<html><head/><body><p>Quorvex Data Recovery can resume a scan from a previously "
           "incomplete scan if its information has been saved. Click on 'Resume Recovery' below to resume data "
           "recovery. </p></body></html>"));
    ResumeRecoveryButton->setText(tr("Resume Recovery"));
    AddButton->setText(tr("Add"));
    RemoveButton->setText(tr("Remove"));
    DefaultButton->setText(tr("Reset"));
    LoadingLabel->setText(QString());
    ProgressLabel->setText(QString());
    ResumeRecoveryTopLabel->setText(tr("Resume Recovery:"));
}

} // namespace Ui

ResumeRecovery::ResumeRecovery(QWidget* parent) : QWidget(parent)
{
    form.setupUi(this);
    // Publishes the panel application-wide. A panel built later takes the slot over, which is why
    // the destructor compares before it clears.
    GlobalAppInstance().pages.ResumeRecoveryInstance = this;
    ResumeRecoveryGeometry = geometryForLanguage();
    applyGeometry();
    setTextColours(form.ResumeRecoveryTopLabel);
    setTextColours(form.ProgressLabel);
    setTextColours(form.ResumeRecoveryDetailsLabel);
    setTextColours(form.m_pSavedScanTreeWidget);

    QTreeWidget* list = form.m_pSavedScanTreeWidget;
    // Column 0 is the only visible one. Column 2 holds the size text, 3 the row kind as a number
    // and 4 the full path; the slots read kind and path back from there.
    list->setColumnCount(5);
    list->header()->resizeSection(0, 250);
    list->header()->resizeSection(2, 40);
    for (int c = 1; c <= 4; ++c)
        list->setColumnHidden(c, true);
    list->setFrameStyle(QFrame::Box | QFrame::Plain);
    list->setAutoFillBackground(true);
    list->setAlternatingRowColors(true);
    list->setFocusPolicy(Qt::StrongFocus);
    list->setRootIsDecorated(true);
    list->setAllColumnsShowFocus(false);
    list->setTextElideMode(Qt::ElideMiddle);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setHeaderHidden(true);
    applyStyleSheets();
    form.LoadingLabel->hide();
    form.ProgressLabel->hide();

    connect(list, &QTreeWidget::itemDoubleClicked, this, &ResumeRecovery::OnItemDoubleClicked);
    connect(form.ResumeRecoveryButton, &QPushButton::clicked, this, &ResumeRecovery::OnContinue);
    connect(list, &QTreeWidget::itemClicked, this, &ResumeRecovery::OnSaveScanClicked);
    connect(form.DefaultButton, &QPushButton::clicked, this, &ResumeRecovery::OnDefault);
    connect(form.RemoveButton, &QPushButton::clicked, this, &ResumeRecovery::OnRemove);
    connect(form.AddButton, &QPushButton::clicked, this, &ResumeRecovery::OnAdd);
    // Hints from the engines and from EmitHintOfDrive both arrive as this panel's own signal, so
    // one slot shows them all.
    connect(this, &ResumeRecovery::HintOfDrive, this, &ResumeRecovery::OnHintForConnectDrive);
    // The first slot puts the panel into its busy look, the second ends it and reads what the
    // afterBuild hook left in the m_probe members.
    connect(&ListRefreshThread, &QThreadLoad::OnRefreshing, this, &ResumeRecovery::OnRefreshingList);
    connect(&ListRefreshThread, &QThreadLoad::OnLoading, this, &ResumeRecovery::OnRefreshedShow);
    ConnectEngineHints();
    // Both callbacks pass on the path the check was started for, which lets rowCheckIsNews drop an
    // answer about a row the user has since left.
    m_rowCheck.headRead = [this](const QString& path, const std::optional<scaninfo::SavedScanHead>& head) {
        chosenRowHeadRead(path, head);
    };
    m_rowCheck.checked = [this](const QString& path, const pages::SavedScanRowCheck& row) {
        chosenRowChecked(path, row);
    };
    // A load whose engine hands its hint back (NTFS) tells it here; the
    // emission from the loading thread is queued to this page.
    ThreadForSavingScanInfo::setSourceHintSink([this](const QString& hint) { EmitHintOfDrive(hint); });
    // The list is loaded when the preferences dialog shows the page.
}

ResumeRecovery::~ResumeRecovery()
{
    // The probe of a running refresh writes into this object.
    ListRefreshThread.wait();
    GlobalApp& app = GlobalAppInstance();
    // Another panel may have registered itself since. Its constructor has then also replaced the
    // hint sink, and clearing either here would cut that panel off. Otherwise the sink still
    // captures this object and must go before it does.
    if (app.pages.ResumeRecoveryInstance == this) {
        app.pages.ResumeRecoveryInstance = nullptr;
        ThreadForSavingScanInfo::setSourceHintSink({});
    }
}

// Returns 42 numbers: the panel's width and height, then x, y, width and height for ten widgets in
// the order of the array in applyGeometry. Longer translations get a wider resume button, and the
// loading and progress labels move right to make room: the progress label starts at 207 in English
// and 250 in German, yet ends at 450 in both (207 + 243, 250 + 200).
ResumeRecovery::Geometry ResumeRecovery::geometryForLanguage()
{
    // Every table: the panel 460 x 352, the left column at x 20 and the same
    // information box.
    const Geometry english = {460, 352, 20,  13,  151, 16,  20,  32,  421, 51,  20,  90,  361, 161,
                              390, 90,  61,  23,  390, 120, 61,  23,  390, 227, 61,  23,  20,  259,
                              131, 31,  20,  297, 421, 50,  207, 252, 243, 41,  160, 252, 46,  41};
    switch (ui::tableLanguage()) {
    case ui::Language::German:
        return {460, 352, 20,  13,  240, 16,  20,  32,  421, 69,  20,  100, 341, 151,
                370, 100, 81,  23,  370, 130, 81,  23,  370, 228, 81,  23,  20,  259,
                187, 31,  20,  297, 421, 50,  250, 252, 200, 41,  205, 252, 46,  41};
    case ui::Language::French:
        return {460, 352, 20,  13,  151, 16,  20,  32,  421, 74,  20,  109, 361, 141,
                390, 109, 61,  23,  390, 139, 61,  23,  390, 227, 61,  23,  20,  259,
                170, 31,  20,  297, 421, 50,  242, 252, 208, 41,  195, 252, 46,  41};
    case ui::Language::Spanish:
        return {460, 352, 20,  13,  151, 16,  20,  32,  421, 51,  20,  90,  361, 161,
                390, 90,  61,  23,  390, 120, 61,  23,  390, 227, 61,  23,  20,  259,
                150, 31,  20,  297, 421, 50,  222, 252, 228, 41,  175, 252, 46,  41};
    case ui::Language::Chinese:
        return {460, 352, 20,  13,  151, 16,  20,  32,  421, 51,  20,  90,  345, 161,
                374, 90,  84,  23,  374, 120, 84,  23,  374, 227, 84,  23,  20,  259,
                131, 31,  20,  297, 421, 50,  207, 252, 243, 41,  160, 252, 46,  41};
    // These languages share the English table, and a value with no case of its own ends up there
    // too.
    case ui::Language::Italian:
    case ui::Language::Japanese:
    case ui::Language::English:
        break;
    }
    return english;
}

void ResumeRecovery::applyGeometry()
{
    const Geometry& g = ResumeRecoveryGeometry;
    // Lifts the limits left by the previous call, since this runs again with another table after a
    // language change.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    setFixedSize(ui::scaled(g[0]), ui::scaled(g[1]));
    // The order is tied to the geometry tables; swapping two entries here would give each widget
    // the other's box.
    QWidget* const widgets[] = {form.ResumeRecoveryTopLabel, form.ResumeRecoveryDetailsLabel,
                                form.m_pSavedScanTreeWidget, form.AddButton,
                                form.RemoveButton,          form.DefaultButton,
                                form.ResumeRecoveryButton,  form.InformationTextEdit,
                                form.ProgressLabel,         form.LoadingLabel};
    for (int i = 0; i < 10; ++i) {
        // Widget i takes its four numbers from index 2 + 4 * i, after the two for the panel. For
        // the Add button, i is 3, so it reads entries 14 to 17, which in the English table are
        // 390, 90, 61 and 23.
        const QRect r = ui::scaled(QRect(g[2 + 4 * i], g[3 + 4 * i], g[4 + 4 * i], g[5 + 4 * i]));
        widgets[i]->setGeometry(r);
        // On a second run the widget still has its old fixed size, which limits what setGeometry
        // can do; fixing the new size replaces those limits and resizes it.
        widgets[i]->setFixedSize(r.size());
        widgets[i]->move(r.topLeft());
    }
}

void ResumeRecovery::applyStyleSheets()
{
    const QString set = ui::imageSetFolder();
    form.AddButton->setStyleSheet(ui::buttonStyleSheet(QStringLiteral("img_MediumButton.png"), true));
    form.RemoveButton->setStyleSheet(ui::buttonStyleSheet(QStringLiteral("img_MediumButton.png"), true));
    form.DefaultButton->setStyleSheet(ui::buttonStyleSheet(QStringLiteral("img_MediumButton.png"), true));
    form.ResumeRecoveryButton->setStyleSheet(ui::buttonStyleSheet(QStringLiteral("img_BigButtonActive.png"), true));

    QString style;
    // With no image set the list gets the scroll bar style alone, since the image addresses below
    // could not be formed.
    if (!set.isEmpty()) {
        const QString folder = QStringLiteral(":/images/Resources/") + set + u'/';
        // The height follows the set's resolution: 20 at 96 DPI, 25 at 120 (20 * 120 / 96), and 30
        // for the other sets.
        const int headerHeight = set == QLatin1String("96-DPI") ? 20 : set == QLatin1String("120-DPI") ? 25 : 30;
        style = QStringLiteral("QHeaderView::down-arrow { image: url(%1img_down_arrow.png); }"
                               "QHeaderView::up-arrow { image: url(%1img_up_arrow.png);}"
                               "QHeaderView::section{border: 1px;height: %2px; margin: 1px;"
                               "background:rgb(255,255,255);bold}"
                               "QTreeView::indicator:checked {image: url(%1img_SelectCheckBox.png);}"
                               "QTreeView::indicator:unchecked {image: url(%1img_UnSelectCheckBox.png);}"
                               "QTreeView::indicator:indeterminate {image: url(%1img_PartiallyCheckBox.png);}")
                    .arg(folder)
                    .arg(headerHeight);
    }
    // setStyleSheet replaces the whole sheet of a widget, so both parts have to go in together.
    form.m_pSavedScanTreeWidget->setStyleSheet(style + GlobalAppInstance().ui.ScrollBarStyleSheet);
}

// ---------------------------------------------------------------------------
// The list

void ResumeRecovery::RefreshSavedScanList()
{
    LoadSavedScanList();
}

void ResumeRecovery::LoadSavedScanList()
{
    QTreeWidget* list = form.m_pSavedScanTreeWidget;
    // A check still under way was started for the old list, so it is dropped before the rows go.
    dropRowCheck();
    list->clear();
    ListedScanPaths.clear();
    // Shared by both rings, so exactly one row is preselected: the first usable lost-volume scan,
    // or the first usable saved scan when there is none of those.
    bool first = true;
    const auto listRing = [&](const QString& ring, int kind) {
        // The cheap tests come before checkFile, which opens and reads the file. ListedScanPaths
        // spans both rings, so a path stored in each of them gets a single row.
        for (const QString& path : pages::savedScanRingPaths(ring)) {
            // Exact comparison: a path in another letter case is another file.
            if (path.isEmpty() || ListedScanPaths.contains(path) || !QFileInfo::exists(path) || !checkFile(path, kind))
                continue;
            QTreeWidgetItem* row = appendRow(path, kind);
            if (first) {
                first = false;
                list->setCurrentItem(row);
                row->setSelected(true);
                // Set here as well as in the click handler, because that handler returns at once
                // while a refresh is running and would leave the previous choice in place.
                ChosenScanPath = path;
                ChosenScanKind = kind;
                OnSaveScanClicked(row, 0);
            }
            ListedScanPaths << path;
            if (kind == kScanInfoRow)
                list->setIconSize(QSize(ui::scaled(24), ui::scaled(24)));
        }
    };
    listRing(kLostVolumeRing, kLostVolumeRow);
    listRing(kScanInfoRing, kScanInfoRow);
}

// Adds the row without testing the file or selecting the row; both callers have already run
// checkFile and make the choice themselves. The size is read now and stays as text, so a file that
// grows later keeps its old figure until the list is loaded again.
QTreeWidgetItem* ResumeRecovery::appendRow(const QString& path, int kind)
{
    const QFileInfo file(path);
    auto* row = new QTreeWidgetItem(form.m_pSavedScanTreeWidget);
    row->setText(0, file.fileName());
    row->setText(2, SizeOfDrive(file.size()));
    row->setText(3, QString::number(kind));
    row->setText(4, path);
    const QString icon = ui::imagePath(QStringLiteral("Preferences"), kind == kLostVolumeRow
                                                                          ? QStringLiteral("img_LostScanIconBig.png")
                                                                          : QStringLiteral("img_ScanFileInfo.png"));
    if (!icon.isEmpty())
        row->setIcon(0, QIcon(icon));
    for (int c = 0; c <= 3; ++c)
        row->setFont(c, segoe(9));
    const QSize hint(ui::scaled(30), ui::scaled(30));
    row->setSizeHint(0, hint);
    row->setSizeHint(1, hint);
    QStringList lines = {trPanel("File Name: ") + file.fileName(), trPanel("File Size: ") + row->text(2),
                         trPanel("File Location: ") + file.absolutePath()};
    // Only lost-volume rows name their type in the tooltip; a saved scan's tooltip ends with its
    // location.
    if (kind == kLostVolumeRow)
        lines << trPanel("Saved Scan Type: ") + trPanel("Lost Volumes Saved Scan");
    row->setToolTip(0, lines.join(u'\n'));
    return row;
}

// Reads the leading blocks on the calling thread and accepts the file only when its kind is the
// wanted one. On success it also sets LastSourceName and LastScanDate; on refusal both keep their
// earlier values. Damage further into the file is not noticed here but by the check that follows
// when the row is chosen.
bool ResumeRecovery::checkFile(const QString& path, int wantedKind)
{
    // A file that cannot be opened or read whole is refused, so that a row
    // never shows the texts of another file and a resume never starts on it.
    const std::optional<scaninfo::SavedScanHead> head = scaninfo::readSavedScanHead(path);
    const scaninfo::ScanInfoKind kind = wantedKind == kLostVolumeRow ? scaninfo::kLostVolumes : scaninfo::kSavedScan;
    if (!head || head->kind != kind)
        return false;
    scaninfo::ScanInfoSourceBlock block;
    scaninfo::InitScanInfoSourceBlock(block);
    block.DateText = head->source.DateText;
    block.SourceName = head->source.SourceName;
    LastSourceName = block.SourceName;
    LastScanDate = block.DateText;
    return true;
}

bool ResumeRecovery::CheckLostVolumeScanFile(const QString& path)
{
    return checkFile(path, kLostVolumeRow);
}

bool ResumeRecovery::CheckScanInfoFile(const QString& path)
{
    return checkFile(path, kScanInfoRow);
}

// Writes two caption and value pairs as two paragraphs. Each insert names its format, since text
// inserted without one would take on the format before it and the values would turn out semi-bold.
void ResumeRecovery::fillInformationLines(const QString& firstCaption, const QString& firstValue,
                                          const QString& secondCaption, const QString& secondValue, bool trailingBlock)
{
    QTextEdit* box = form.InformationTextEdit;
    box->clear();
    // Applies to the current paragraph; insertBlock copies the block format, so the paragraphs
    // added later are left-aligned too.
    box->setAlignment(Qt::AlignLeft);
    QTextCharFormat caption;
    QFont semiBold(QStringLiteral("Segoe UI SemiBold"));
    semiBold.setPointSize(9);
    caption.setFont(semiBold);
    QTextCharFormat value;
    value.setFont(segoe(9));
    QTextCursor cursor = box->textCursor();
    cursor.insertText(firstCaption, caption);
    cursor.insertText(firstValue, value);
    cursor.insertBlock();
    cursor.insertText(secondCaption, caption);
    cursor.insertText(secondValue, value);
    if (trailingBlock)
        cursor.insertBlock();
}

void ResumeRecovery::fillInformation(int kind)
{
    // A refusal shown earlier may have allowed the scroll bar, so the policy is set back each
    // time.
    form.InformationTextEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The date as saved, its weekday in the language shown now.
    fillInformationLines(trPanel("Scan Information of: "), LastSourceName, trPanel("Scan Date: "),
                         StoredDateTextIn(LastScanDate, languageLocale()), kind == kLostVolumeRow);
}

void ResumeRecovery::fillRefusal(const QString& path, const scaninfo::SavedScanFileCheck& check)
{
    // A long reason may need a third line.
    form.InformationTextEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    fillInformationLines(trPanel("File Name: "), QFileInfo(path).fileName(), trPanel("Cannot be resumed: "),
                         problemReason(check), false);
    // The row stays listed, and the user can still remove it or choose another.
    form.ResumeRecoveryButton->setEnabled(false);
}

// Picks the largest unit, up to GB, of which the size holds at least one whole, and cuts the
// number to two decimals without rounding. 5,000,000 bytes are 4.7683716 MB and show as "4.76 MB";
// 2,048 bytes show as "2 KB" and a single byte as "0.00 KB". There is no unit above GB, so 2^40
// bytes read "1024 GB".
QString ResumeRecovery::SizeText(long long size)
{
    double value = 0;
    const char* unit = nullptr;
    if (size / (1LL << 30) != 0) {
        value = static_cast<double>(size) / static_cast<double>(1LL << 30);
        // Only marked for translation here and looked up at the end by trPanel. The leading blank
        // is part of the lookup key.
        unit = QT_TRANSLATE_NOOP("ResumeRecovery", " GB");
    } else if (size / (1LL << 20) != 0) {
        value = static_cast<double>(size) / static_cast<double>(1LL << 20);
        unit = QT_TRANSLATE_NOOP("ResumeRecovery", " MB");
    } else {
        value = static_cast<double>(size) / 1024.0;
        unit = QT_TRANSLATE_NOOP("ResumeRecovery", " KB");
    }
    QString text = QString::number(value, 'g', 8);
    const qsizetype dot = text.indexOf(u'.');
    // Keeps the dot and two digits. Truncating past the end does nothing, so "1.5" stays as it is
    // and is not padded.
    if (dot >= 0)
        text.truncate(dot + 3);
    return text + trPanel(unit);
}

QString ResumeRecovery::SizeOfDrive(long long size)
{
    return SizeText(size);
}

// ---------------------------------------------------------------------------
// Row choice, Add, Remove, Reset

void ResumeRecovery::OnSaveScanClicked(QTreeWidgetItem* item, int /*column*/)
{
    // The list stands still during a refresh: choosing a row then would start a check while the
    // panel is busy.
    if (m_refreshing || !item)
        return;
    ChosenScanPath = item->text(4);
    ChosenScanKind = item->text(3).toInt();
    // Choosing a row withdraws a resume that was still waiting for its check, so the answer for
    // the new row only enables the button.
    m_continueWhenChecked = false;
    // Stays off until chosenRowChecked accepts the file. Remove is available meanwhile, so a row
    // whose file turns out bad can still be taken out.
    form.ResumeRecoveryButton->setEnabled(false);
    form.RemoveButton->setEnabled(true);
    if (ChosenScanKind != kScanInfoRow && ChosenScanKind != kLostVolumeRow) {
        dropRowCheck();
        return;
    }
    // The file is read again, off this thread: it may have gone or changed
    // since it was listed, and then it is not offered for a resume. Its
    // leading blocks fill the information box as soon as they are read; a
    // saved scan is read whole, as a resume reads it, before Resume
    // Recovery is offered.
    form.InformationTextEdit->clear();
    m_rowCheck.check(ChosenScanPath, ChosenScanKind == kLostVolumeRow ? scaninfo::kLostVolumes : scaninfo::kSavedScan);
}

// Both callbacks ask this when their answer arrives, because the choice or the panel's state may
// have changed since the check was started.
bool ResumeRecovery::rowCheckIsNews(const QString& path) const
{
    // Another row chosen since, or a resume under way: not news.
    return !m_refreshing && !ResumePending && path == ChosenScanPath &&
           (ChosenScanKind == kScanInfoRow || ChosenScanKind == kLostVolumeRow);
}

void ResumeRecovery::chosenRowHeadRead(const QString& path, const std::optional<scaninfo::SavedScanHead>& head)
{
    // Nothing is shown for an unreadable head; chosenRowChecked reports the failure with its
    // reason.
    if (!head || !rowCheckIsNews(path))
        return;
    LastSourceName = head->source.SourceName;
    LastScanDate = head->source.DateText;
    fillInformation(ChosenScanKind);
}

void ResumeRecovery::chosenRowChecked(const QString& path, const pages::SavedScanRowCheck& row)
{
    // The request to continue is used up before the answer is judged. Were it left set when a
    // stale answer is dropped, the next check of a merely clicked row would start a resume.
    const bool continueNow = std::exchange(m_continueWhenChecked, false);
    if (!rowCheckIsNews(path))
        return;
    // A missing head counts as a refusal even when no problem is named; problemReason then falls
    // back to its general text.
    if (!row.head || row.check.problem != scaninfo::SavedScanProblem::None) {
        fillRefusal(path, row.check);
        // A message box appears only if the user had asked to resume; for a row that was merely
        // chosen the reason in the information box is enough. Saved scans get the exact reason,
        // lost-volume files the general text.
        if (continueNow && ChosenScanKind == kScanInfoRow)
            showScanFileProblem(path, row.check);
        else if (continueNow)
            OnNotValidFile();
        return;
    }
    // A plain choice ends with the button enabled. A requested resume goes straight on, with the
    // button still off from OnContinue.
    if (!continueNow)
        form.ResumeRecoveryButton->setEnabled(true);
    else if (ChosenScanKind == kScanInfoRow)
        resumeScanInfo();
    else
        resumeLostVolumeScan();
}

void ResumeRecovery::OnItemDoubleClicked(QTreeWidgetItem* item, int /*column*/)
{
    if (m_refreshing || !item)
        return;
    const int kind = item->text(3).toInt();
    if (kind != kScanInfoRow && kind != kLostVolumeRow)
        return;
    // The order matters: choosing the row clears m_continueWhenChecked and OnContinue then sets
    // it. The other way round, the double-click would only select.
    OnSaveScanClicked(item, 0);
    OnContinue();
}

void ResumeRecovery::OnNotValidFile()
{
    const QString text = trPanel("It is not a valid scan file.") + u'\n' +
                         trPanel("Please select a valid scan file or Image that is created by Quorvex Data Recovery.");
    // When the hook is set it takes the text in place of the message box, here and in
    // showScanFileProblem.
    if (showMessage)
        showMessage(text);
    else
        ShowSmallMessage(text, 2);
}

// Looks through the rows themselves and not ListedScanPaths, which still names removed rows and
// does not name those addScanFile appended. A removed file can therefore be added again.
bool ResumeRecovery::AlreadyAdded(QString strImageFileName)
{
    QTreeWidget* list = form.m_pSavedScanTreeWidget;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->text(4) == strImageFileName)
            return true;
    return false;
}

void ResumeRecovery::OnAdd()
{
    // The chooser answers once closed; the panel may be gone by then.
    auto chosen = [panel = QPointer<ResumeRecovery>(this)](const QString& path) {
        if (panel)
            panel->addScanFile(path);
    };
    if (askScanFilePath) {
        askScanFilePath(std::move(chosen));
    } else {
        // English uses the platform's file dialog; the other languages use Qt's own.
        const bool english = ui::tableLanguage() == ui::Language::English;
        ui::askOpenFileName(this, trPanel("Open File"), QDir::rootPath(), QString(),
                            english ? QFileDialog::Options() : QFileDialog::DontUseNativeDialog, std::move(chosen));
    }
}

void ResumeRecovery::addScanFile(const QString& path)
{
    // An empty path means the chooser was cancelled; a file already listed is left alone, its row
    // and the current selection unchanged.
    if (path.isEmpty() || AlreadyAdded(path))
        return;
    QTreeWidget* list = form.m_pSavedScanTreeWidget;
    list->clearSelection();
    if (path.endsWith(QLatin1String(".img"), Qt::CaseInsensitive))
        return;
    int kind = 0;
    // A file's head names one kind, so at most one of the two checks succeeds, and that one also
    // fills in the source name and date.
    if (CheckLostVolumeScanFile(path))
        kind = kLostVolumeRow;
    else if (CheckScanInfoFile(path))
        kind = kScanInfoRow;
    if (kind == 0) {
        list->clearSelection();
        OnNotValidFile();
        return;
    }
    // The new row lives in the tree alone, as nothing is written to the stored rings here; the
    // next load of the list leaves it out unless a ring names it.
    QTreeWidgetItem* row = appendRow(path, kind);
    ChosenScanPath = path;
    form.ResumeRecoveryButton->setEnabled(true);
    ChosenScanKind = kind;
    // Starts the full check, which decides whether the resume button is offered.
    OnSaveScanClicked(row, 0);
}

void ResumeRecovery::OnRemove()
{
    QTreeWidget* list = form.m_pSavedScanTreeWidget;
    // The running check may be about the row that is removed below.
    dropRowCheck();
    QList<QTreeWidgetItem*> selected = list->selectedItems();
    // The settings keep the file: it is listed again at the next load.
    if (!selected.isEmpty())
        delete list->takeTopLevelItem(list->indexOfTopLevelItem(selected.first()));
    // The selection is read again because the view may have moved it to a neighbouring row; that
    // row is then treated as clicked, so that the information box and the check follow it.
    selected = list->selectedItems();
    if (list->topLevelItemCount() > 0 && !selected.isEmpty()) {
        OnSaveScanClicked(selected.first(), 0);
        return;
    }
    form.ResumeRecoveryButton->setEnabled(false);
    form.InformationTextEdit->clear();
}

void ResumeRecovery::OnDefault()
{
    // Only the stored rings are read, so this brings removed rows back and drops rows added by
    // hand.
    LoadSavedScanList();
}

// ---------------------------------------------------------------------------
// Continue

void ResumeRecovery::OnContinue()
{
    // One refresh at a time: a click queued before the refresh showed is
    // dropped. (A reload thread still ending after the last refresh only
    // queues the next one.)
    if (m_refreshing)
        return;
    QTreeWidget* list = form.m_pSavedScanTreeWidget;
    if (list->topLevelItemCount() == 0) {
        form.ResumeRecoveryButton->setEnabled(false);
        return;
    }
    const QList<QTreeWidgetItem*> selected = list->selectedItems();
    // A row just added is chosen without being selected in the tree; with no selection,
    // ChosenScanPath and ChosenScanKind keep pointing at it.
    if (!selected.isEmpty()) {
        ChosenScanPath = selected.first()->text(4);
        ChosenScanKind = selected.first()->text(3).toInt();
    }
    // Off while the check runs, so that a second click cannot ask for the same resume again.
    form.ResumeRecoveryButton->setEnabled(false);
    // Must be false before the check starts, because rowCheckIsNews drops answers while a resume
    // is pending.
    ResumePending = false;
    if (ChosenScanKind != kScanInfoRow && ChosenScanKind != kLostVolumeRow) {
        dropRowCheck();
        return;
    }
    // The file's leading blocks are read again, off this thread (it may
    // have gone or changed since it was chosen); the resume goes on when
    // they still are a file of the row's kind. A saved scan is read whole
    // by the look for its source that follows.
    m_continueWhenChecked = true;
    m_rowCheck.check(ChosenScanPath, ChosenScanKind == kLostVolumeRow ? scaninfo::kLostVolumes : scaninfo::kSavedScan,
                     false);
}

void ResumeRecovery::resumeScanInfo()
{
    // Set before the refresh starts: it selects the "Checking connected drives..." text and sends
    // OnRefreshedShow down the resume branch instead of the plain one.
    ResumePending = true;
    // The engines may have been made anew since the page was built.
    ConnectEngineHints();
    // Cleared so that results of an earlier resume cannot be taken for this one's if the hook does
    // not run.
    m_probeReadable = m_probeFound = false;
    m_probeHint.clear();
    // The source is looked for on the reloading thread, in the list it
    // has just built, before that list is installed.
    const QString path = ChosenScanPath;
    // Path and text are copied into the hook, which runs on the loading thread and so does not
    // depend on the choice staying the same.
    const QString untitled = trPanel("Untitled Disk");
    // Runs off the interface thread and touches no widget: it stores its findings in members,
    // which OnRefreshedShow reads once the load has ended.
    ListRefreshThread.afterBuild = [this, path, untitled](const DriveListBuild& build) {
        const scaninfo::SavedSourceProbe probe = scaninfo::probeSavedScanSource(path, build.list.get(), untitled);
        m_probeReadable = probe.readable;
        m_probeCheck = probe.check;
        m_probeFound = probe.found;
        m_probeHint = SourceHint(probe, untitled);
    };
    // Has to happen before the refresh, which puts a rebuilt drive list in place of the one the
    // current source belongs to.
    keepSource();
    // Set here and not left to OnRefreshingList, so that clicks handled before the thread's first
    // signal are already ignored.
    m_refreshing = true;
    ListRefreshThread.Refresh();
}

void ResumeRecovery::resumeLostVolumeScan()
{
    GlobalApp& app = GlobalAppInstance();
    // Prefers the page the application owns and falls back to the one that registered itself.
    SearchLostPartition* lost = app.pages.LostPartitionPage.get();
    if (!lost)
        lost = app.pages.LostPartitionInstance;
    const pages::LostVolumeScanLoader& load = pages::lostVolumeScanLoader();
    if (!lost || !load)
        return;
    // Comes before the page is shown, because it hides the visible pages, and the lost-partition
    // page is among those.
    leaveForResume();
    load(ChosenScanPath);
    lost->show();
    lost->ResetFlatMenu();
    // The same page serves one resume after another; without the unique flag each would add a
    // connection, and one step back would run OnThisPage several times.
    connect(lost, &SearchLostPartition::OnGoResumeBack, this, &ResumeRecovery::OnThisPage, Qt::UniqueConnection);
}

void ResumeRecovery::leaveForResume()
{
    GlobalApp& app = GlobalAppInstance();
    // The categories are taken only from a visible main window, so this has to precede
    // HideVisiblePages.
    if (MainWindow* home = app.pages.MainWindowInstance; home && home->isVisible())
        home->StoreRecoveryCategories();
    QSettings geometry(geometrySettingsFile(), QSettings::IniFormat);
    geometry.setValue(QStringLiteral("geometry"), saveGeometry());
    // The preferences dialog that holds the page closes.
    if (QWidget* host = window(); host && host != this)
        host->close();
    HideVisiblePages();
}

void ResumeRecovery::OnRefreshingList()
{
    m_refreshing = true;
    for (QPushButton* b : {form.ResumeRecoveryButton, form.AddButton, form.RemoveButton, form.DefaultButton})
        b->setEnabled(false);
    QTreeWidget* list = form.m_pSavedScanTreeWidget;
    // The see-through base and the missing row stripes belong to the busy look; finishRefresh
    // undoes both, along with the selection mode.
    setListBaseAlpha(list, 0);
    list->setAlternatingRowColors(false);
    list->setSelectionMode(QAbstractItemView::NoSelection);
    // The label may still refer to the old movie until setMovie below, so the old one is deleted
    // later and not at once.
    if (RefreshMovie) {
        RefreshMovie->stop();
        RefreshMovie->deleteLater();
    }
    RefreshMovie = new QMovie(ui::imagePath(QStringLiteral("Resources"), QStringLiteral("img_Scan.gif")), {}, this);
    form.LoadingLabel->setMovie(RefreshMovie);
    RefreshMovie->start();
    form.LoadingLabel->show();
    form.ProgressLabel->setFont(segoe(10));
    form.ProgressLabel->setText(QStringLiteral("   ") +
                                (ResumePending ? trPanel("Checking connected drives...") : trPanel("Refreshing list...")));
    form.ProgressLabel->show();
}

void ResumeRecovery::OnRefreshedShow()
{
    // The hook belongs to one resume. Left in place, a later plain refresh would look for that
    // scan's source again.
    ListRefreshThread.afterBuild = nullptr;
    if (!ResumePending) {
        finishRefresh();
        return;
    }
    GlobalApp& app = GlobalAppInstance();
    // Rebuilds the extension list from the categories as they stand now, before a results window
    // is made.
    BuildRecoveryExtensionList(app.store.RecoveryExtensionList, recoveryCategoriesOf(app.scan),
                               recoveryCategoryLists());
    app.drives.OpticalSource = 0;
    if (!m_probeReadable) {
        // The file went, changed or proved damaged while the drives were
        // checked. The list stays as the user left it.
        restoreKeptSource();
        ResumePending = false;
        // By now ResumePending is false, and this call clears m_refreshing; with either still set,
        // the new check started by reselectChosenRow would be refused or its answer dropped. The
        // refusal is written after that, because choosing the row empties the information box.
        finishRefresh(false);
        reselectChosenRow();
        fillRefusal(ChosenScanPath, m_probeCheck);
        showScanFileProblem(ChosenScanPath, m_probeCheck);
        return;
    }
    // The file is readable but its source is not among the drives found. The user's row is kept,
    // and the hint names what to connect.
    if (!m_probeFound) {
        restoreKeptSource();
        ResumePending = false;
        finishRefresh(false);
        reselectChosenRow();
        EmitHintOfDrive(m_probeHint);
        return;
    }
    // From here on the resume goes ahead, so the old source is not wanted back; the results window
    // that read it is replaced next.
    m_keptSource = {};
    replaceResultWindow();
    // ResumePending is still true, which makes this skip reloading the list that is about to be
    // hidden.
    finishRefresh();
    leaveForResume();
    app.drives.OpticalSource = 0;
    ScanResults* window = app.pages.ResultWindow.get();
    window->leaving().startLoadScanInfo(ChosenScanPath);
    window->show();
    // Cleared last, so that answers of row checks arriving during the hand-over are still dropped.
    ResumePending = false;
}

void ResumeRecovery::keepSource()
{
    GlobalApp& app = GlobalAppInstance();
    // List and node are kept together: the node is part of the list, and holding the list is what
    // keeps it valid after the refresh installs another.
    m_keptSource.list = app.drives.currentDriveList;
    m_keptSource.node = app.drives.CurrentDrive;
    m_keptSource.image = app.drives.ImageSourceActive.load();
    m_keptSource.raid = app.raid.RaidSourceActive.load();
    m_keptSource.optical = app.drives.OpticalSource;
}

void ResumeRecovery::restoreKeptSource()
{
    // The rebuilt list stays installed; only the source an open results
    // window reads comes back (its node lives on with the list it is in).
    GlobalApp& app = GlobalAppInstance();
    // Emptied as it is taken, so a second call finds no node and changes nothing.
    KeptSource kept = std::exchange(m_keptSource, {});
    if (!kept.node)
        return;
    app.drives.setCurrentDrive(std::move(kept.list), kept.node);
    app.drives.ImageSourceActive = kept.image;
    app.raid.RaidSourceActive = kept.raid;
    app.drives.OpticalSource = kept.optical;
}

void ResumeRecovery::replaceResultWindow()
{
    RecreateScanResultsPage(nullptr);
    ScanResults* window = GlobalAppInstance().pages.ResultWindow.get();
    // The window has just been made, so a plain connection cannot double up.
    connect(window, &ScanResults::OnGoResultBack, this, &ResumeRecovery::OnThisPage);
}

void ResumeRecovery::reselectChosenRow()
{
    QTreeWidget* list = form.m_pSavedScanTreeWidget;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = list->topLevelItem(i);
        // Rows are found by path. If the row has gone nothing is selected, and the choice stays as
        // it was.
        if (row->text(4) != ChosenScanPath)
            continue;
        list->setCurrentItem(row);
        row->setSelected(true);
        OnSaveScanClicked(row, 0);
        return;
    }
}

// Builds the name shown when a source is missing, on the loading thread. With the caption "Data"
// and the hint "Disk 123" the result is "Data, Disk 123"; an empty hint, or one that is just the
// untitled text in parentheses, leaves "Data" alone.
QString ResumeRecovery::SourceHint(const scaninfo::SavedSourceProbe& probe, const QString& untitledDisk)
{
    // An image opened as such, or a scan that names no volume: the image
    // path or the disk's model and serial, as the engines name them.
    if (probe.imageNode || probe.caption.isEmpty())
        return probe.hint;
    if (!probe.imageFile.isEmpty())
        return trPanel("%1, image file %2 (attach it again as a loop device)").arg(probe.caption, probe.imageFile);
    const QString untitled = QLatin1Char('(') + untitledDisk + QLatin1Char(')');
    return probe.hint.isEmpty() || probe.hint == untitled ? probe.caption : probe.caption + QStringLiteral(", ") + probe.hint;
}

// The reasons are written as sentence endings, as they follow "Cannot be resumed: " in the box and
// the file's name in the message. No problem, or a value without a case, gives the general text at
// the end.
QString ResumeRecovery::problemReason(const scaninfo::SavedScanFileCheck& check)
{
    using scaninfo::SavedScanProblem;
    switch (check.problem) {
    case SavedScanProblem::None:
        break;
    case SavedScanProblem::CannotRead:
        return trPanel("it cannot be read (%1).").arg(check.detail);
    case SavedScanProblem::NotScanFile:
        return trPanel("it is not a scan information file of Quorvex Data Recovery.");
    case SavedScanProblem::Truncated:
        return trPanel("it is cut short: the file ends inside its header.");
    case SavedScanProblem::OtherVersion:
        return trPanel("it was written by another version of Quorvex Data Recovery.");
    case SavedScanProblem::Damaged:
        return trPanel("its contents are damaged or cut short.");
    }
    return trPanel("It is not a valid scan file.");
}

void ResumeRecovery::showScanFileProblem(const QString& path, const scaninfo::SavedScanFileCheck& check)
{
    if (check.problem == scaninfo::SavedScanProblem::None) {
        OnNotValidFile();
        return;
    }
    // Both values go in with one arg call, so a path that itself contains "%2" is not taken for a
    // placeholder.
    const QString text = trPanel("The scan information file %1 cannot be resumed: %2").arg(path, problemReason(check));
    if (showMessage)
        showMessage(text);
    else
        ShowSmallMessage(text, 2);
}

void ResumeRecovery::finishRefresh(bool reloadList)
{
    // Cleared first, because LoadSavedScanList below chooses a row through OnSaveScanClicked,
    // which does nothing while this is set.
    m_refreshing = false;
    // All four come back on, yet when the list is reloaded and has a row, choosing it turns the
    // resume button off again until its check is done.
    for (QPushButton* b : {form.ResumeRecoveryButton, form.AddButton, form.RemoveButton, form.DefaultButton})
        b->setEnabled(true);
    form.ProgressLabel->hide();
    form.ProgressLabel->clear();
    form.LoadingLabel->hide();
    if (RefreshMovie)
        RefreshMovie->stop();
    QTreeWidget* list = form.m_pSavedScanTreeWidget;
    setListBaseAlpha(list, 255);
    list->setAlternatingRowColors(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    // Callers pass false to keep the user's row and any files added by hand, both of which a
    // reload would lose.
    if (!ResumePending && reloadList)
        LoadSavedScanList();
}

// ---------------------------------------------------------------------------
// Hints, pages, language

void ResumeRecovery::EmitHintOfDrive(QString name)
{
    // Emitting, and not calling the slot, lets Qt queue the hint to this object's thread when an
    // engine reports from another one.
    Q_EMIT HintOfDrive(name);
}

void ResumeRecovery::ConnectEngineHints()
{
    // The engines that find a saved scan's source themselves report a
    // missing one by their HintOfDrive(QString) signal.
    for (ScanEngine* engine : engines::processEngines()) {
        // Connecting by name to a signal the engine does not declare would fail with a runtime
        // warning, so those engines are passed over. The unique flag lets this run again for each
        // resume without doubling the link to engines already connected.
        if (engine->metaObject()->indexOfSignal("HintOfDrive(QString)") >= 0)
            connect(engine, SIGNAL(HintOfDrive(QString)), this, SIGNAL(HintOfDrive(QString)), Qt::UniqueConnection);
    }
}

void ResumeRecovery::OnHintForConnectDrive(QString strHint)
{
    // The list keeps the row the user chose.
    finishRefresh(false);
    auto* dialog = new ExtendedMediumMessageDlg(this);
    QTextEdit* text = dialog->textEdit;
    text->clear();
    text->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QTextCursor cursor = text->textCursor();
    QTextCharFormat heading;
    heading.setFont(segoe(10, true));
    QTextCharFormat body;
    body.setFont(segoe(9));
    // No empty paragraph before the heading: with a long image path the
    // name would otherwise fall below the box's visible lines.
    cursor.insertText(
        trPanel("Please make sure to connect the media whose scan information is being used for recovery."), heading);
    cursor.insertBlock();
    // An engine that cannot name the medium still says that it is missing.
    const QString name = strHint.isEmpty() ? trPanel("The scanned medium was not found.")
                                           : trPanel("Drive/Media or Image Name : ") + strHint;
    cursor.insertText(
        trPanel("If scan information is of an image file please verify that it is present at the same location.") +
            u'\n' + name,
        body);
    // The hook has to be finished with the dialog when it returns, as it is deleted right after. A
    // dialog handed to openModal is not touched again here.
    if (runHintDialog) {
        runHintDialog(*dialog);
        delete dialog;
    } else {
        openModal(dialog);
    }
}

void ResumeRecovery::HideVisiblePages()
{
    GlobalApp& app = GlobalAppInstance();
    auto& flags = app.ui.HiddenPageFlags;
    // The flags describe this one departure, so those of an earlier one are cleared first.
    flags = {};
    if (app.pages.DriveListInstance)
        app.pages.DriveListInstance->ClearLocationSelection();
    // The position in this array is the index into the flags. ShowHiddenPage has the same order,
    // and the two must change together.
    QWidget* const order[] = {app.pages.ResultWindowInstance, app.pages.LostPartitionInstance,
                              app.pages.ImageRecoveryInstance, app.pages.MainWindowInstance,
                              app.pages.DriveListInstance, app.pages.CreatingImageInstance,
                              app.pages.CreateImageInstance};
    for (std::size_t i = 0; i < flags.size(); ++i) {
        if (order[i] && order[i]->isVisible()) {
            order[i]->hide();
            flags[i] = 1;
        }
    }
}

void ResumeRecovery::ShowHiddenPage()
{
    GlobalApp& app = GlobalAppInstance();
    auto& flags = app.ui.HiddenPageFlags;
    QWidget* const order[] = {app.pages.ResultWindowInstance, app.pages.LostPartitionInstance,
                              app.pages.ImageRecoveryInstance, app.pages.MainWindowInstance,
                              app.pages.DriveListInstance, app.pages.CreatingImageInstance,
                              app.pages.CreateImageInstance};
    // Only the first flagged page in this order comes back: with the lost-partition page and the
    // main window both flagged, the former is shown and the latter stays hidden.
    for (std::size_t i = 0; i < flags.size(); ++i) {
        if (flags[i]) {
            if (order[i])
                order[i]->show();
            return;
        }
    }
    // No page was visible when the resume left, so the main window, entry 3 of the array, is shown
    // and marked as if it had been.
    flags[3] = 1;
    if (app.pages.MainWindowInstance)
        app.pages.MainWindowInstance->show();
}

void ResumeRecovery::OnThisPage()
{
    // Coming back from either results page ends the resume; while the flag is set, answers of row
    // checks are ignored.
    ResumePending = false;
    ShowHiddenPage();
}

void ResumeRecovery::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::LanguageChange) {
        // Texts, boxes and rows all depend on the language. The rows are rebuilt because their
        // tooltips and size units were translated when they were made, and choosing the first one
        // writes the information box anew.
        form.retranslateUi(this);
        ResumeRecoveryGeometry = geometryForLanguage();
        applyGeometry();
        LoadSavedScanList();
    }
    QWidget::changeEvent(e);
}
