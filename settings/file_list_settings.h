// The "File List" page of the preferences dialog: the file types of the
// catalogue (its main entries) in five groups that open one at a time, with
// a check box per type and a three-state check box per group. The page
// changes only the `selected` bytes of SignatureList in memory; the dialog
// keeps the choice with BuildActiveSignatureList when it closes, which
// writes it into the user's catalogue and publishes the active list the
// next deep scan takes.
#pragma once

#include "settings/signature_catalogue.h"

#include <QWidget>
#include <array>
#include <cstdint>
#include <initializer_list>

class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;
class QScrollArea;
class QTableWidget;
class QTableWidgetItem;

namespace Ui {

class FileListSettings {
public:
    QFrame* PhotoFrame = nullptr;
    QLabel* PhotoGroupPixmapLabel = nullptr;
    QLabel* PhotoGroupLabel = nullptr;
    QPushButton* PhotoGroupButton = nullptr;
    QCheckBox* PhotoCheckBox = nullptr;
    QFrame* DocumentFrame = nullptr;
    QLabel* DocumentGroupPixmapLabel = nullptr;
    QLabel* DocumentGroupLabel = nullptr;
    QPushButton* DocumentGroupButton = nullptr;
    QCheckBox* DocumentCheckBox = nullptr;
    QFrame* ApplicationFrame = nullptr;
    QLabel* ApplicationsGroupPixmapLabel = nullptr;
    QLabel* ApplicationsGroupLabel = nullptr;
    QPushButton* ApplicationGroupButton = nullptr;
    QCheckBox* ApplicationCheckBox = nullptr;
    QFrame* TextFrame = nullptr;
    QLabel* TextGroupPixmapLabel = nullptr;
    QLabel* TextGroupLabel = nullptr;
    QPushButton* TextGroupButton = nullptr;
    QCheckBox* TextCheckBox = nullptr;
    QFrame* ArchiveFrame = nullptr;
    QLabel* ArchiveGroupPixmapLabel = nullptr;
    QLabel* ArchiveGroupLabel = nullptr;
    QPushButton* ArchiveGroupButton = nullptr;
    QCheckBox* ArchiveCheckBox = nullptr;
    QFrame* InformationFrame = nullptr;
    QLabel* InformationLabel = nullptr;
    QLabel* FileListHeadingLabel = nullptr;

    void setupUi(QWidget* page);
    void retranslateUi(QWidget* page);
};

} // namespace Ui

class FileListSettings : public QWidget, public Ui::FileListSettings {
    Q_OBJECT
public:
    // The five groups, in the order of their frames on the page.
    enum Group { Photo, Document, Archive, Application, Text, GroupCount };

    explicit FileListSettings(QWidget* parent = nullptr);
    ~FileListSettings() override;

    // Refills the five tables from SignatureList and opens the Photo group.
    void RefreshLists();
    void FillPhotoTable();
    void FillDocumentTable();
    void FillArchiveTable();
    void FillApplicationTable();
    void FillTextTable();
    void UpdateGroupCheckBoxes();
    void ApplyGeometry();
    // Hands the main entries' choice to their extra signatures, publishes
    // the active list and keeps the choice in the user's catalogue; a failed
    // write is returned (the active list is rebuilt all the same).
    SignatureEditResult BuildActiveSignatureList();

    // Whether a TypeId has a carving routine that finds a file's exact size.
    static bool HasExactSize(int typeId);
    // "Exact Size" (translated) for those types, else the size in KB.
    static QString SizeCellText(int typeId, std::uint32_t maxSizeKb);
    // The group of a catalogue group code, or GroupCount for none.
    static Group GroupOfCode(std::uint8_t code);

    // The page's widths and heights (pixels): the width of the group frames,
    // the container's height and an open group table's height.
    int PageWidth = 0;
    int PageHeight = 0;
    int GroupHeight = 0;
    // The TypeId of the row last clicked, per group.
    std::array<int, GroupCount> CurrentTypeId{};

    QTableWidget* table(Group g) const { return m_groups[g].table; }
    QCheckBox* checkBox(Group g) const { return m_groups[g].checkBox; }
    QPushButton* expandButton(Group g) const { return m_groups[g].button; }
    QScrollArea* scrollArea() const { return m_scrollArea; }
    QWidget* container() const;

    // 96-DPI geometry of a language: page width and height, then x, y,
    // width and height of the 28 form widgets in the order of Ui::FileListSettings.
    using Geometry = std::array<int, 2 + 28 * 4>;
    static Geometry geometryForLanguage();

public Q_SLOTS:
    void OnPhotoButtonClicked();
    void OnArchiveButtonClicked();
    void OnDocumentButtonClicked();
    void OnApplicationButtonClicked();
    void OnTextButtonClicked();
    void OnPhotoChecked(bool checked);
    void OnDocumentChecked(bool checked);
    void OnArchiveChecked(bool checked);
    void OnApplicationChecked(bool checked);
    void OnTextChecked(bool checked);
    void PhotoUpdateHeaderList(int row, int column);
    void DocumentUpdateHeaderList(int row, int column);
    void ArchiveUpdateHeaderList(int row, int column);
    void ApplicationUpdateHeaderList(int row, int column);
    void TextUpdateHeaderList(int row, int column);
    void OnPhotoItemSelectionChanged(QTableWidgetItem* item);
    void OnDocumentItemSelectionChanged(QTableWidgetItem* item);
    void OnArchiveItemSelectionChanged(QTableWidgetItem* item);
    void OnApplicationItemSelectionChanged(QTableWidgetItem* item);
    void OnTextItemSelectionChanged(QTableWidgetItem* item);

protected:
    void changeEvent(QEvent* e) override;

private:
    struct GroupWidgets {
        QFrame* frame = nullptr;
        QLabel* label = nullptr;
        QPushButton* button = nullptr;
        QCheckBox* checkBox = nullptr;
        QLabel* picture = nullptr;
        QTableWidget* table = nullptr;
    };

    void fillTable(Group g);
    void toggleGroup(Group g);
    void checkGroup(Group g, bool checked);
    void updateRecord(Group g, int row, int column);
    void rememberRow(Group g, QTableWidgetItem* item);
    void updateGroupCheckBox(Group g);
    void setGroupTitles();
    void setTableHeaders(QTableWidget* t);
    void resizeContainer();

    std::array<GroupWidgets, GroupCount> m_groups{};
    QScrollArea* m_scrollArea = nullptr;
    QLabel* m_container = nullptr;
    Geometry m_geometry{};
};
