/*
 * Shows the file types of the signature list in five collapsible groups and lets the user choose
 * which are searched for. The records in the global store hold the real choice: fillTable turns
 * them into table rows, and clicks write the check marks back to each record's selected field. A
 * hidden Id column ties a row to its record. The check box on a group's heading acts on the whole
 * group and is recomputed from the rows after a single change. RefreshLists must run to fill the
 * tables, since the constructor leaves them empty. Opening one group closes the others, and
 * PageHeight has to follow each such step.
 */
#include "settings/file_list_settings.h"

#include "core/global_app.h"
#include "settings/advance_preference.h"
#include "widgets/dialog_parts.h"
#include "widgets/frameless.h"
#include "widgets/language.h"
#include "widgets/scaling.h"
#include "widgets/screen_setup.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTableWidget>
#include <QVBoxLayout>
#include <map>

namespace {

// The Id column holds the type id as decimal text and is never shown. rememberRow and changeEvent
// parse it back, so the column must stay filled even though the user cannot see it.
constexpr int kIdColumn = 3;
constexpr int kSizeColumn = 2;

QString pageText(const char* text)
{
    return QCoreApplication::translate("FileListSettings", text);
}

// One display group gathers one or more of the group codes stored in the records. nameColumnWidth
// is in unscaled pixels and goes through ui::scaled when the columns are set up.
struct GroupInfo {
    std::initializer_list<std::uint8_t> codes;
    const char* title;
    const char* picture;
    int nameColumnWidth;
};

// Indexed by FileListSettings::Group.
const GroupInfo kGroupInfo[] = {
    {{3, 5, 6}, QT_TRANSLATE_NOOP("FileListSettings", "Photo, Audio & Video formats"), "img_PhotoGroup.png", 224},
    {{2}, QT_TRANSLATE_NOOP("FileListSettings", "Document formats"), "img_DocumentGroup.png", 224},
    {{7}, QT_TRANSLATE_NOOP("FileListSettings", "Archive formats"), "img_ArchiveGroup.png", 235},
    {{1}, QT_TRANSLATE_NOOP("FileListSettings", "Application formats"), "img_ApplicationGroup.png", 224},
    {{4, 8}, QT_TRANSLATE_NOOP("FileListSettings", "Text & other formats"), "img_TextMiscGroup.png", 235},
};

// Indexes kGroupInfo without a check, so g must be a real group and not GroupCount, the value
// GroupOfCode returns for an unknown code.
bool inGroup(FileListSettings::Group g, std::uint8_t code)
{
    for (std::uint8_t c : kGroupInfo[g].codes)
        if (c == code)
            return true;
    return false;
}

// The geometry of one frame's four widgets: picture, label, button, check box.
void putFrame(FileListSettings::Geometry& g, int index, int x, int y)
{
    // The first two entries of the geometry are the page size, and each frame takes 5 widgets of 4
    // numbers. For index 2 the base is 2 + 2 * 20 = 42, which is where ApplyGeometry reads widget
    // number 10, the application frame.
    const int base = 2 + index * 5 * 4;
    // The first row is the frame itself, in page coordinates; the other four are relative to the
    // frame. Picture and label both cover the full 410 by 31 area, with the button and the check
    // box lying on top of them at the left.
    const int rows[5][4] = {{x, y, 410, 31}, {0, 0, 410, 31}, {0, 0, 410, 31}, {30, 9, 15, 15}, {7, 6, 20, 20}};
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 4; ++c)
            g[static_cast<std::size_t>(base + r * 4 + c)] = rows[r][c];
}

// Tables A (French, Italian), B (English, German, Chinese, Japanese) and C
// (Spanish) differ only in the heading and the information text.
FileListSettings::Geometry makeGeometry(int headingHeight, int infoY, int infoWidth, int infoHeight)
{
    FileListSettings::Geometry g{};
    g[0] = 420;
    g[1] = 471;
    // The index given here must match the position of the frame in the widget list of
    // ApplyGeometry. That order puts Archive last and so differs from the Group order used by
    // m_groups and kGroupInfo.
    putFrame(g, 0, 13, 10);    // Photo
    putFrame(g, 1, 13, 60);    // Document
    putFrame(g, 2, 13, 110);   // Application
    putFrame(g, 3, 13, 160);   // Text
    putFrame(g, 4, 10, 210);   // Archive
    // The last twelve numbers belong to InformationFrame, InformationLabel and
    // FileListHeadingLabel, in that order. They start at 2 + 100, after the five frames of 20
    // numbers, and end at index 113.
    const int rest[3][4] = {{0, 293, 410, 70}, {3, infoY, infoWidth, infoHeight}, {3, 0, 121, headingHeight}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            g[static_cast<std::size_t>(2 + 100 + r * 4 + c)] = rest[r][c];
    return g;
}

} // namespace

namespace Ui {

void FileListSettings::setupUi(QWidget* page)
{
    page->setObjectName(QStringLiteral("FileListSettings"));
    // The pointers are taken by reference, so each call fills five members of the class. The
    // widgets made inside are children of the new frame and move with it when the constructor puts
    // the frame into a layout.
    const auto frame = [page](QFrame*& f, QLabel*& picture, QLabel*& label, QPushButton*& button, QCheckBox*& box,
                              const char* frameName, const char* pictureName, const char* labelName,
                              const char* buttonName, const char* boxName) {
        f = new QFrame(page);
        f->setObjectName(QLatin1String(frameName));
        f->setFrameShape(QFrame::NoFrame);
        // Stacking order, bottom to top: picture, label, button, check box.
        picture = new QLabel(f);
        picture->setObjectName(QLatin1String(pictureName));
        picture->setScaledContents(true);
        label = new QLabel(f);
        label->setObjectName(QLatin1String(labelName));
        label->setFont(ui::uiFont(QStringLiteral("Segoe UI"), 9));
        ui::setTextColours(label, QColor(1, 1, 1), QColor(118, 116, 108));
        button = new QPushButton(f);
        button->setObjectName(QLatin1String(buttonName));
        // Checked stands for an open group. The style sheet set in the constructor picks the
        // picture by this state, and toggleGroup keeps it in step with the table.
        button->setCheckable(true);
        box = new QCheckBox(f);
        box->setObjectName(QLatin1String(boxName));
    };
    frame(PhotoFrame, PhotoGroupPixmapLabel, PhotoGroupLabel, PhotoGroupButton, PhotoCheckBox, "PhotoFrame",
          "PhotoGroupPixmapLabel", "PhotoGroupLabel", "PhotoGroupButton", "PhotoCheckBox");
    frame(DocumentFrame, DocumentGroupPixmapLabel, DocumentGroupLabel, DocumentGroupButton, DocumentCheckBox,
          "DocumentFrame", "DocumentGroupPixmapLabel", "DocumentGroupLabel", "DocumentGroupButton", "DocumentCheckBox");
    frame(ApplicationFrame, ApplicationsGroupPixmapLabel, ApplicationsGroupLabel, ApplicationGroupButton,
          ApplicationCheckBox, "ApplicationFrame", "ApplicationsGroupPixmapLabel", "ApplicationsGroupLabel",
          "ApplicationGroupButton", "ApplicationCheckBox");
    frame(TextFrame, TextGroupPixmapLabel, TextGroupLabel, TextGroupButton, TextCheckBox, "TextFrame",
          "TextGroupPixmapLabel", "TextGroupLabel", "TextGroupButton", "TextCheckBox");
    frame(ArchiveFrame, ArchiveGroupPixmapLabel, ArchiveGroupLabel, ArchiveGroupButton, ArchiveCheckBox,
          "ArchiveFrame", "ArchiveGroupPixmapLabel", "ArchiveGroupLabel", "ArchiveGroupButton", "ArchiveCheckBox");

    InformationFrame = new QFrame(page);
    InformationFrame->setObjectName(QStringLiteral("InformationFrame"));
    InformationFrame->setFrameShape(QFrame::NoFrame);
    InformationLabel = new QLabel(InformationFrame);
    InformationLabel->setObjectName(QStringLiteral("InformationLabel"));
    InformationLabel->setFont(ui::uiFont(QStringLiteral("Segoe UI"), 10));
    InformationLabel->setWordWrap(true);
    InformationLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    FileListHeadingLabel = new QLabel(InformationFrame);
    FileListHeadingLabel->setObjectName(QStringLiteral("FileListHeadingLabel"));
    QFont bold = ui::uiFont(QStringLiteral("Segoe UI"), 10);
    bold.setBold(true);
    FileListHeadingLabel->setFont(bold);
    retranslateUi(page);
}

// Sets just the fixed texts. Group titles, column headings and the "Exact Size" cells come from
// other methods, which is why changeEvent has to refresh those as well.
void FileListSettings::retranslateUi(QWidget* page)
{
    page->setWindowTitle(QCoreApplication::translate("FileListSettings", "Quorvex Data Recovery"));
    FileListHeadingLabel->setText(QCoreApplication::translate("FileListSettings", "File List:"));
    InformationLabel->setText(QCoreApplication::translate(
        "FileListSettings", "<html><head/><body><p>For faster scanning and better recovery results, select only "
                            "those file types that are to be recovered.</p></body></html>"));
}

} // namespace Ui

// Picks the layout by the language that ui::tableLanguage reports. Languages without a case of
// their own share the default numbers, so a new language works without a change here unless its
// text needs other room.
FileListSettings::Geometry FileListSettings::geometryForLanguage()
{
    switch (ui::tableLanguage()) {
    case ui::Language::French:
    case ui::Language::Italian:
        return makeGeometry(14, 15, 398, 55);
    case ui::Language::Spanish:
        return makeGeometry(11, 12, 409, 64);
    default:
        return makeGeometry(14, 17, 398, 55);
    }
}

FileListSettings::FileListSettings(QWidget* parent) : QWidget(parent)
{
    setupUi(this);
    // The frames are collected by group so that the rest of the class can loop over them. The last
    // field is the table, which is null until the loop below creates it; nothing may use it before
    // that.
    m_groups[Photo] = {PhotoFrame, PhotoGroupLabel, PhotoGroupButton, PhotoCheckBox, PhotoGroupPixmapLabel, nullptr};
    m_groups[Document] = {DocumentFrame,    DocumentGroupLabel,       DocumentGroupButton,
                          DocumentCheckBox, DocumentGroupPixmapLabel, nullptr};
    m_groups[Archive] = {ArchiveFrame,    ArchiveGroupLabel,       ArchiveGroupButton,
                         ArchiveCheckBox, ArchiveGroupPixmapLabel, nullptr};
    m_groups[Application] = {ApplicationFrame,    ApplicationsGroupLabel,       ApplicationGroupButton,
                             ApplicationCheckBox, ApplicationsGroupPixmapLabel, nullptr};
    m_groups[Text] = {TextFrame, TextGroupLabel, TextGroupButton, TextCheckBox, TextGroupPixmapLabel, nullptr};
    for (const Group g : {Photo, Archive, Document, Application, Text})
        m_groups[g].table = new QTableWidget(this);

    m_geometry = geometryForLanguage();
    // The cast drops the fraction: at a scale of 1.25, 190 gives 237.5 and so 237. This one value
    // is both the height of a table and the amount toggleGroup adds to or takes from PageHeight,
    // so the two cannot drift apart through rounding.
    GroupHeight = static_cast<int>(190 * static_cast<double>(GlobalAppInstance().ui.DpiScale));
    // Has to come before the tables are sized and PageHeight is summed, since both read the width
    // or height that the frames get here.
    ApplyGeometry();
    ui::setTextColours(InformationLabel, QColor(70, 70, 70), QColor(120, 120, 120));
    ui::setTextColours(FileListHeadingLabel, QColor(70, 70, 70), QColor(120, 120, 120));
    ui::fillBackground(this, QColor(253, 253, 253));
    ui::setBackgroundColours(this, QColor(253, 253, 253));

    // With an empty folder name the image rules are left out and the widgets keep their default
    // look. Otherwise the single arg call in each style replaces every %1 in it.
    const QString set = ui::imageSetFolder();
    const QString buttonStyle =
        set.isEmpty() ? QString()
                      : QStringLiteral("QPushButton{border-image: url(:/images/Preferences/%1/img_FileListAdd.png)}"
                                       "QPushButton:checked { border-image: url(:/images/Preferences/%1/"
                                       "img_FileListExpand.png);}")
                            .arg(set);
    const QString indicators =
        set.isEmpty() ? QString()
                      : QStringLiteral("QTableView::indicator:checked {image: url(:/images/Resources/%1/"
                                       "img_SelectCheckBox.png);}QTableView::indicator:unchecked {image: "
                                       "url(:/images/Resources/%1/img_UnSelectCheckBox.png);}"
                                       "QTableView::indicator:indeterminate {image: url(:/images/Resources/%1/"
                                       "img_PartiallyCheckBox.png);}")
                            .arg(set);
    const QString tableStyle = indicators + GlobalAppInstance().ui.ScrollBarStyleSheet +
                               (set.isEmpty() ? QString()
                                              : QStringLiteral("QTableWidget::item:pressed,QTableWidget::item:"
                                                               "selected{background-color:#3399FF;}"));

    // The scroll area and the container whose layouts stack the frames.
    m_scrollArea = new QScrollArea(this);
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    // At scale 1 the area is as wide as a frame and leaves 5 pixels on both sides of the 420 pixel
    // page. Its height of 419 just holds the contents with one group open, which come to 415.
    m_scrollArea->setGeometry(ui::scaled(5), ui::scaled(5), ui::scaled(410), ui::scaled(419));
    m_scrollArea->setFocusPolicy(Qt::StrongFocus);
    // Created without a parent; the scroll area takes ownership in setWidget further down.
    m_container = new QLabel;
    ui::fillBackground(m_container, QColor(253, 253, 253));
    auto* outer = new QVBoxLayout(m_container);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* info = new QVBoxLayout;
    info->setContentsMargins(0, 0, 0, 0);
    info->setSpacing(0);
    info->addWidget(InformationFrame);
    outer->addLayout(info);

    // The order of this list is the order of the groups on screen, because each pass appends a
    // frame and its table to the outer layout. The y positions in the geometry do not decide it.
    for (const Group g : {Photo, Document, Archive, Application, Text}) {
        GroupWidgets& w = m_groups[g];
        ui::setSetPixmap(w.picture, QStringLiteral("Preferences"), QLatin1String(kGroupInfo[g].picture));
        w.button->setStyleSheet(buttonStyle);
        w.button->setChecked(false);
        w.checkBox->setStyleSheet(ui::checkBoxStyleSheet());
        auto* column = new QVBoxLayout;
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        // From here the layout places the frame, and the frame becomes a child of the container.
        // What lasts from ApplyGeometry is the fixed size, which keeps the layout from stretching
        // it.
        column->addWidget(w.frame);
        column->addWidget(w.table);
        outer->addLayout(column);

        QTableWidget* t = w.table;
        t->setFixedSize(w.frame->width(), GroupHeight);
        t->setFocusPolicy(Qt::StrongFocus);
        t->setSelectionMode(QAbstractItemView::SingleSelection);
        t->setColumnCount(4);
        // At scale 1 the three visible columns take 224 + 85 + 85 = 394 of the 410 pixels, or 405
        // in the groups with a name column of 235. A wider column would push the size column out
        // of reach, as the horizontal scroll bar is off.
        t->setColumnWidth(0, ui::scaled(kGroupInfo[g].nameColumnWidth));
        t->setColumnWidth(1, ui::scaled(85));
        t->setColumnWidth(2, ui::scaled(85));
        t->setColumnHidden(kIdColumn, true);
        t->setFont(ui::uiFont(QStringLiteral("Segoe UI"), 9));
        t->setStyleSheet(tableStyle);
        setTableHeaders(t);
        t->verticalHeader()->hide();
        t->horizontalHeader()->hide();
        // The columns fill the width beside the vertical scroll bar.
        t->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Every group starts closed, which is what the PageHeight computed at the end of the
        // constructor assumes. The explicit hide also keeps the table hidden when the page is
        // first shown.
        t->hide();
        w.checkBox->setTristate(false);
        w.checkBox->setCheckState(Qt::Checked);
    }
    setGroupTitles();
    // Done after the layouts are in place, since a layout added to the container later would not
    // show its widgets.
    m_scrollArea->setWidget(m_container);

    // The clicked signal comes from the user and not from setChecked, so toggleGroup can set the
    // button states of all groups without calling itself again.
    connect(PhotoGroupButton, &QPushButton::clicked, this, &FileListSettings::OnPhotoButtonClicked);
    connect(DocumentGroupButton, &QPushButton::clicked, this, &FileListSettings::OnDocumentButtonClicked);
    connect(ArchiveGroupButton, &QPushButton::clicked, this, &FileListSettings::OnArchiveButtonClicked);
    connect(ApplicationGroupButton, &QPushButton::clicked, this, &FileListSettings::OnApplicationButtonClicked);
    connect(TextGroupButton, &QPushButton::clicked, this, &FileListSettings::OnTextButtonClicked);
    // Here too clicked matters: updateGroupCheckBox changes the box from code, and with a
    // state-change signal that would run checkGroup and overwrite the choice for the whole group.
    connect(PhotoCheckBox, &QCheckBox::clicked, this, &FileListSettings::OnPhotoChecked);
    connect(DocumentCheckBox, &QCheckBox::clicked, this, &FileListSettings::OnDocumentChecked);
    connect(ArchiveCheckBox, &QCheckBox::clicked, this, &FileListSettings::OnArchiveChecked);
    connect(ApplicationCheckBox, &QCheckBox::clicked, this, &FileListSettings::OnApplicationChecked);
    connect(TextCheckBox, &QCheckBox::clicked, this, &FileListSettings::OnTextChecked);
    // Both signals fire for one click, and QTableWidget emits itemClicked before cellClicked. The
    // first slot stores the type id of the row in CurrentTypeId and the second one uses it to find
    // the record, so the pair must stay connected together.
    const auto tableSignals = [this](Group g, void (FileListSettings::*cell)(int, int),
                                     void (FileListSettings::*item)(QTableWidgetItem*)) {
        connect(m_groups[g].table, &QTableWidget::itemClicked, this, item);
        connect(m_groups[g].table, &QTableWidget::cellClicked, this, cell);
    };
    tableSignals(Photo, &FileListSettings::PhotoUpdateHeaderList, &FileListSettings::OnPhotoItemSelectionChanged);
    tableSignals(Document, &FileListSettings::DocumentUpdateHeaderList,
                 &FileListSettings::OnDocumentItemSelectionChanged);
    tableSignals(Archive, &FileListSettings::ArchiveUpdateHeaderList, &FileListSettings::OnArchiveItemSelectionChanged);
    tableSignals(Application, &FileListSettings::ApplicationUpdateHeaderList,
                 &FileListSettings::OnApplicationItemSelectionChanged);
    tableSignals(Text, &FileListSettings::TextUpdateHeaderList, &FileListSettings::OnTextItemSelectionChanged);

    // The height with all groups closed: at scale 1 the information frame gives 70 and the five
    // group frames 31 each, together 225.
    PageWidth = PhotoFrame->width();
    PageHeight = 0;
    for (QFrame* f : {InformationFrame, PhotoFrame, DocumentFrame, ArchiveFrame, ApplicationFrame, TextFrame})
        PageHeight += f->height();
    resizeContainer();
}

FileListSettings::~FileListSettings() = default;

QWidget* FileListSettings::container() const
{
    return m_container;
}

// Turns the unscaled numbers of m_geometry into real sizes. Entries 0 and 1 are the page, then
// come four numbers for each of the 28 widgets.
void FileListSettings::ApplyGeometry()
{
    const Geometry& g = m_geometry;
    const float s = GlobalAppInstance().ui.DpiScale;
    setFixedSize(ui::scaled(g[0], s), ui::scaled(g[1], s));
    // Must list the widgets in the order in which makeGeometry writes their numbers. Swapping two
    // entries here without doing the same there gives each the other's place and size.
    QWidget* const widgets[28] = {
        PhotoFrame,          PhotoGroupPixmapLabel, PhotoGroupLabel,        PhotoGroupButton,
        PhotoCheckBox,       DocumentFrame,         DocumentGroupPixmapLabel, DocumentGroupLabel,
        DocumentGroupButton, DocumentCheckBox,      ApplicationFrame,       ApplicationsGroupPixmapLabel,
        ApplicationsGroupLabel, ApplicationGroupButton, ApplicationCheckBox, TextFrame,
        TextGroupPixmapLabel, TextGroupLabel,       TextGroupButton,        TextCheckBox,
        ArchiveFrame,        ArchiveGroupPixmapLabel, ArchiveGroupLabel,    ArchiveGroupButton,
        ArchiveCheckBox,     InformationFrame,      InformationLabel,       FileListHeadingLabel,
    };
    for (std::size_t i = 0; i < 28; ++i) {
        const std::size_t b = 2 + i * 4;
        const int x = ui::scaled(g[b], s), y = ui::scaled(g[b + 1], s);
        const int w = ui::scaled(g[b + 2], s), h = ui::scaled(g[b + 3], s);
        widgets[i]->setGeometry(x, y, w, h);
        widgets[i]->setFixedSize(w, h);
        widgets[i]->move(x, y);
    }
}

void FileListSettings::setTableHeaders(QTableWidget* t)
{
    t->setHorizontalHeaderLabels(
        {pageText("File Type"), pageText("Extension"), pageText("Size(KB)"), pageText("Id")});
}

// The label begins at the left edge of its frame, beneath the check box and the button, which
// reaches to x = 45. The leading spaces move the title to the right of them.
void FileListSettings::setGroupTitles()
{
    for (const Group g : {Photo, Document, Archive, Application, Text})
        m_groups[g].label->setText(QString(17, QLatin1Char(' ')) + pageText(kGroupInfo[g].title));
}

// Maps a record's group code to the display group: 5 gives Photo and 8 gives Text. A code in no
// group, such as 9, gives GroupCount, which must not be used as an index into m_groups.
FileListSettings::Group FileListSettings::GroupOfCode(std::uint8_t code)
{
    for (const Group g : {Photo, Document, Archive, Application, Text})
        if (inGroup(g, code))
            return g;
    return GroupCount;
}

// Both ends of a range count, so 19 and 22 are inside while 20 and 21 are not. Ids above 174 and
// negative ids are false, and their size is then shown as a number.
bool FileListSettings::HasExactSize(int typeId)
{
    static constexpr int kRanges[][2] = {{0, 19},  {22, 37}, {41, 69},  {71, 82},  {84, 84},
                                         {86, 94}, {97, 100}, {102, 174}};
    for (const auto& r : kRanges)
        if (typeId >= r[0] && typeId <= r[1])
            return true;
    return false;
}

// The limit is ignored for the types HasExactSize accepts: id 84 shows the translated words
// whatever its limit, while id 20 with a limit of 5120 shows "5120".
QString FileListSettings::SizeCellText(int typeId, std::uint32_t maxSizeKb)
{
    return HasExactSize(typeId) ? pageText(QT_TRANSLATE_NOOP("FileListSettings", "Exact Size"))
                                : QString::number(maxSizeKb);
}

// Rebuilds one table from the store, so check marks survive a refill only as far as they were
// written to the records. It leaves the group check box alone; the caller has to run
// updateGroupCheckBox afterwards.
void FileListSettings::fillTable(Group g)
{
    const std::vector<SignatureRecord>& list = GlobalAppInstance().store.SignatureList;
    // Name to TypeId for every record of the group, ordered by character
    // code; of equal names the later record comes first.
    std::multimap<QString, int> byName;
    // The hint is the place before the first equal name, and emplace_hint inserts as near to it as
    // it can. This is what puts a later record ahead of an earlier one with the same name.
    for (const SignatureRecord& r : list)
        if (inGroup(g, r.group))
            byName.emplace_hint(byName.lower_bound(QString::fromLatin1(r.typeName)), QString::fromLatin1(r.typeName),
                                r.typeId);

    QTableWidget* t = m_groups[g].table;
    t->setRowCount(0);
    t->clearContents();
    const auto item = [](const QString& text, Qt::ItemFlags flags) {
        auto* i = new QTableWidgetItem(text);
        i->setFlags(flags);
        return i;
    };
    // Without the editable flag the user cannot type into a cell. The first column alone gets the
    // checkable flag as well, so updateRecord can ignore clicks elsewhere.
    const Qt::ItemFlags plain = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    for (const auto& [name, typeId] : byName) {
        for (const SignatureRecord& r : list) {
            // Rows are made from main entries alone. An id that belongs to no main entry is in
            // byName too but adds no row.
            if (r.isMainEntry == 0 || !inGroup(g, r.group) || r.typeId != typeId)
                continue;
            const int row = t->rowCount();
            t->setRowCount(row + 1);
            auto* first = item(QString::fromLatin1(r.typeName), plain | Qt::ItemIsUserCheckable);
            // Any value other than 0 or 1 leaves the item without a check state, so no box is
            // drawn for it until checkGroup sets one.
            if (r.selected == 1)
                first->setCheckState(Qt::Checked);
            else if (r.selected == 0)
                first->setCheckState(Qt::Unchecked);
            const QIcon icon = AdvancePreference::TypeIcon(r.typeId);
            if (!icon.isNull())
                first->setIcon(icon);
            t->setItem(row, 0, first);
            t->setItem(row, 1, item(QString::fromLatin1(r.extension), plain));
            t->setItem(row, kSizeColumn, item(SizeCellText(r.typeId, r.maxSizeKb), plain));
            t->setItem(row, kIdColumn, item(QString::number(r.typeId), plain));
        }
    }
    setTableHeaders(t);
}

void FileListSettings::FillPhotoTable() { fillTable(Photo); }
void FileListSettings::FillDocumentTable() { fillTable(Document); }
void FileListSettings::FillArchiveTable() { fillTable(Archive); }
void FileListSettings::FillApplicationTable() { fillTable(Application); }
void FileListSettings::FillTextTable() { fillTable(Text); }

// The scroll area does not resize its contents by itself, so the fixed size set here decides how
// far the user can scroll. Call it after every change of PageHeight, or an opened table is
// squeezed or cut off.
void FileListSettings::resizeContainer()
{
    m_container->setFixedSize(PageWidth, PageHeight);
}

// Reads the store anew and returns the page to its starting view, with Photo open and the others
// closed. The group check boxes come last because they are counted from the rows just filled.
void FileListSettings::RefreshLists()
{
    FillPhotoTable();
    FillDocumentTable();
    FillArchiveTable();
    FillApplicationTable();
    FillTextTable();
    PageWidth = PhotoFrame->width();
    // Starts again from the height with every group closed, whatever was open before. The loop
    // below then hides the tables to match.
    PageHeight = 0;
    for (QFrame* f : {InformationFrame, PhotoFrame, DocumentFrame, ArchiveFrame, ApplicationFrame, TextFrame})
        PageHeight += f->height();
    resizeContainer();
    for (const Group g : {Photo, Document, Archive, Application, Text}) {
        m_groups[g].button->setChecked(g == Photo);
        m_groups[g].table->hide();
    }
    // Works as "open" only because the table was hidden just above. Were it still visible,
    // toggleGroup would close it and, at scale 1, take 190 from 225 and leave a height of 35.
    OnPhotoButtonClicked();
    UpdateGroupCheckBoxes();
}

// Opens or closes the group and then closes any other open one. With Photo open at scale 1 the
// height is 415; a click on Document raises it to 605, and closing Photo brings it back to 415.
// Clicking the open group closes it and leaves 225.
void FileListSettings::toggleGroup(Group g)
{
    GroupWidgets& w = m_groups[g];
    // isHidden: the page itself may not be shown yet.
    if (!w.table->isHidden()) {
        PageHeight -= GroupHeight;
        // A user's click has already flipped the checkable button, but the call from RefreshLists
        // has not, so the state is set outright here to suit both.
        w.button->setChecked(false);
        w.table->hide();
    } else {
        PageHeight += GroupHeight;
        w.button->setChecked(true);
        w.table->show();
    }
    resizeContainer();
    for (const Group other : {Photo, Document, Archive, Application, Text}) {
        if (other == g || m_groups[other].table->isHidden())
            continue;
        PageHeight -= GroupHeight;
        resizeContainer();
        m_groups[other].button->setChecked(false);
        m_groups[other].table->hide();
    }
}

void FileListSettings::OnPhotoButtonClicked() { toggleGroup(Photo); }
void FileListSettings::OnArchiveButtonClicked() { toggleGroup(Archive); }
void FileListSettings::OnDocumentButtonClicked() { toggleGroup(Document); }
void FileListSettings::OnApplicationButtonClicked() { toggleGroup(Application); }
void FileListSettings::OnTextButtonClicked() { toggleGroup(Text); }

// Derives the box from the rows and not from the records, so the row's check mark must be current
// when this runs. With three rows, one checked gives the partial state and three give the checked
// one.
void FileListSettings::updateGroupCheckBox(Group g)
{
    QTableWidget* t = m_groups[g].table;
    int rows = 0;
    int checked = 0;
    for (int r = 0; r < t->rowCount(); ++r) {
        const QTableWidgetItem* i = t->item(r, 0);
        if (!i)
            continue;
        ++rows;
        // A row without a check state reads as unchecked here.
        if (i->data(Qt::CheckStateRole).isValid() && i->checkState() == Qt::Checked)
            ++checked;
    }
    // Zero is tested first on purpose: in an empty table both counts are 0, and testing for
    // equality first would show the group as checked.
    m_groups[g].checkBox->setCheckState(checked == 0 ? Qt::Unchecked
                                                     : checked == rows ? Qt::Checked : Qt::PartiallyChecked);
}

void FileListSettings::UpdateGroupCheckBoxes()
{
    for (const Group g : {Photo, Document, Archive, Application, Text})
        updateGroupCheckBox(g);
}

// Writes every record of the group, including those that are not main entries and have no row. The
// rows are set separately, because changing an item from code does not send the click signals that
// lead to updateRecord.
void FileListSettings::checkGroup(Group g, bool checked)
{
    // Showing the partial state makes a QCheckBox three-state, so a later click on an unchecked
    // box lands on partial with checked being true. Setting the state here turns that into a full
    // check mark.
    m_groups[g].checkBox->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    for (SignatureRecord& r : GlobalAppInstance().store.SignatureList)
        if (inGroup(g, r.group))
            r.selected = checked ? 1 : 0;
    QTableWidget* t = m_groups[g].table;
    for (int row = 0; row < t->rowCount(); ++row)
        if (QTableWidgetItem* i = t->item(row, 0))
            i->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

void FileListSettings::OnPhotoChecked(bool checked) { checkGroup(Photo, checked); }
void FileListSettings::OnDocumentChecked(bool checked) { checkGroup(Document, checked); }
void FileListSettings::OnArchiveChecked(bool checked) { checkGroup(Archive, checked); }
void FileListSettings::OnApplicationChecked(bool checked) { checkGroup(Application, checked); }
void FileListSettings::OnTextChecked(bool checked) { checkGroup(Text, checked); }

// Runs on a click in any column and notes which type the row stands for. CurrentTypeId drops to 0
// first, so a missing or empty Id cell cannot leave the id of the row clicked before.
void FileListSettings::rememberRow(Group g, QTableWidgetItem* item)
{
    if (!item)
        return;
    CurrentTypeId[g] = 0;
    QTableWidget* t = m_groups[g].table;
    for (int row = 0; row < t->rowCount(); ++row)
        if (QTableWidgetItem* i = t->item(row, 0))
            i->setSelected(false);
    item->setSelected(true);
    const QList<QTableWidgetItem*> selected = t->selectedItems();
    // The row is taken from the selection, with the clicked item's own row as the fallback when
    // nothing is selected.
    const int row = selected.isEmpty() ? item->row() : selected.first()->row();
    if (const QTableWidgetItem* id = t->item(row, kIdColumn); id && !id->text().isEmpty())
        CurrentTypeId[g] = id->text().toInt();
}

// Copies the check mark of a clicked row to its record, relying on the id rememberRow has just
// stored for the same group.
void FileListSettings::updateRecord(Group g, int row, int column)
{
    // The check box is in column 0. A click on the name there arrives as well, which does no harm
    // because the present state is copied and not flipped.
    if (column != 0)
        return;
    const QTableWidgetItem* i = m_groups[g].table->item(row, 0);
    if (!i)
        return;
    // Stops at the first record with the id, whereas checkGroup writes all records of the group.
    for (SignatureRecord& r : GlobalAppInstance().store.SignatureList) {
        if (r.typeId != CurrentTypeId[g])
            continue;
        // A row without a check state reads as unchecked.
        const Qt::CheckState state = i->data(Qt::CheckStateRole).isValid() ? i->checkState() : Qt::Unchecked;
        if (state == Qt::Checked)
            r.selected = 1;
        else if (state == Qt::Unchecked)
            r.selected = 0;
        break;
    }
    // Runs even if no record matched, since the heading's box depends on the rows alone.
    updateGroupCheckBox(g);
}

void FileListSettings::PhotoUpdateHeaderList(int row, int column) { updateRecord(Photo, row, column); }
void FileListSettings::DocumentUpdateHeaderList(int row, int column) { updateRecord(Document, row, column); }
void FileListSettings::ArchiveUpdateHeaderList(int row, int column) { updateRecord(Archive, row, column); }
void FileListSettings::ApplicationUpdateHeaderList(int row, int column) { updateRecord(Application, row, column); }
void FileListSettings::TextUpdateHeaderList(int row, int column) { updateRecord(Text, row, column); }

void FileListSettings::OnPhotoItemSelectionChanged(QTableWidgetItem* item) { rememberRow(Photo, item); }
void FileListSettings::OnDocumentItemSelectionChanged(QTableWidgetItem* item) { rememberRow(Document, item); }
void FileListSettings::OnArchiveItemSelectionChanged(QTableWidgetItem* item) { rememberRow(Archive, item); }
void FileListSettings::OnApplicationItemSelectionChanged(QTableWidgetItem* item) { rememberRow(Application, item); }
void FileListSettings::OnTextItemSelectionChanged(QTableWidgetItem* item) { rememberRow(Text, item); }

SignatureEditResult FileListSettings::BuildActiveSignatureList()
{
    // The leading :: is needed because the method has the same name as the free function and would
    // hide it. The result goes back to the caller unread, so a failure must be handled there.
    return ::BuildActiveSignatureList(GlobalAppInstance());
}

// Translates the texts in place instead of refilling the tables, which keeps the selection, the
// open group and the scroll position.
void FileListSettings::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::LanguageChange) {
        retranslateUi(this);
        setGroupTitles();
        for (const Group g : {Photo, Document, Archive, Application, Text}) {
            QTableWidget* t = m_groups[g].table;
            setTableHeaders(t);
            for (int row = 0; row < t->rowCount(); ++row) {
                const QTableWidgetItem* id = t->item(row, kIdColumn);
                // Sizes shown as numbers need no translation and are left as they are, so the Id
                // cell is used to find the rows that show words.
                if (id && HasExactSize(id->text().toInt()))
                    if (QTableWidgetItem* size = t->item(row, kSizeColumn))
                        size->setText(pageText("Exact Size"));
            }
        }
    }
    // Runs for every event, the language change included, so that QWidget still does its own
    // handling.
    QWidget::changeEvent(e);
}
