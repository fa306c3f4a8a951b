// The "Add or Edit File Type" page of the preferences dialog. Its Add tab
// shows one of the two add forms (the sample form for "I don't know how to
// add file type", the manual form for "I know how to add file type"); its
// Edit tab lists the user's own file types and the shipped types that are
// carved up to their catalogue size, and changes that size or removes a
// type of the user's. Every change goes through SignatureCatalogueEditor, so
// the user's catalogue is rewritten whole and a failed write is shown, never
// reported as done.
//
// The page also gives the icon of every file type (TypeIcon), which the
// File List page uses as well.
#pragma once

#include <QIcon>
#include <QWidget>
#include <cstdint>
#include <functional>

class AddHeaderAdvancedWdgt;
class ManuallyAddHeaderWdgt;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableWidget;
class QTableWidgetItem;

namespace Ui {

class AdvancePreferenceWdgt {
public:
    QLabel* AddHeaderTopLabel = nullptr;
    QTabWidget* tabWidget = nullptr;
    QWidget* AddHeaderTab = nullptr;
    QRadioButton* DonotKnowRadioButton = nullptr;
    QRadioButton* KnowRadioButton = nullptr;
    QFrame* frame = nullptr;
    QLabel* label_5 = nullptr;
    QWidget* EditHeaderTab = nullptr;
    QLabel* label = nullptr;
    QTableWidget* tableWidget = nullptr;
    QPushButton* EditSizeButton = nullptr;
    QLabel* NewSizeLabel = nullptr;
    QLineEdit* NewSizelineEdit = nullptr;
    QComboBox* NewSizeComboBox = nullptr;
    QPushButton* RemoveButton = nullptr;

    void setupUi(QWidget* page);
    void retranslateUi(QWidget* page);
};

} // namespace Ui

class AdvancePreference : public QWidget {
    Q_OBJECT
public:
    explicit AdvancePreference(QWidget* parent = nullptr);
    ~AdvancePreference() override;

    Ui::AdvancePreferenceWdgt form;
    ManuallyAddHeaderWdgt* ManualForm = nullptr;
    AddHeaderAdvancedWdgt* SampleForm = nullptr;
    // The Id and the row of the Edit table's row last clicked.
    int SelectedTypeId = 0;
    int SelectedRow = 0;

    // Adds a file type with the form shown; `done` gets false when nothing
    // was added (the caller reads store.AddHeaderError), once a question
    // about a known extension was answered.
    void AddNewHeader(std::function<void(bool added)> done);
    // "I don't know" on, both forms reset, the sample form shown.
    void ResetAddHeaderPage();
    // Refills the Edit table from the catalogue (the choice of types made on
    // the File List page and not yet written is kept).
    void FillEditHeaderTable();
    // Checks the new size and writes it; false (with a message shown) when
    // the size is refused or the catalogue could not be written.
    bool ApplyEditedSize();

    // Whether the Edit table lists a record: every record of the user's, and
    // the shipped main entries whose size is their catalogue size.
    static bool IsListedForEdit(std::uint8_t typeId, bool builtIn, bool mainEntry);
    // The icon of a file type: the type's own picture for the shipped types,
    // the file picture of the 96-DPI set for the user's.
    static QIcon TypeIcon(int typeId);
    // The resource path TypeIcon uses.
    static QString TypeIconPath(int typeId);

Q_SIGNALS:
    void EditHeaderListSize(ulong sizeKb);
    // The preferences dialog shows its "Add File Type" button on the Add tab
    // and hides it on the Edit tab.
    void AddFileTypeButtonVisible(bool visible);

public Q_SLOTS:
    void AppendSizeInHeader(ulong sizeKb);
    void OnItemSelectionChanged(QTableWidgetItem* item);
    void OnEditSize();
    void OnRemoveHeaderListEntry();
    void OnShowDontKnowWidget();
    void OnShowKnowWidget();
    void OnTabWidgetClicked(int index);

protected:
    void changeEvent(QEvent* e) override;

private:
    void applyLanguageTable();
    void fillSizeUnits();
    void setHeaderLabels();
    void hideSizeWidgets();
};
