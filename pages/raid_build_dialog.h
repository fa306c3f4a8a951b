// The RAID build dialog: the user describes the array to rebuild (level,
// member disks in array order with placeholders for failed members, start
// sectors, block size, parity order and repetition, leaving any of the last
// open), sees the stripe layout those choices give, and Build RAID hands the
// description over to the RAID process dialog.
//
// The dialog owns no RAID data: it fills a RaidBuildInput (raid/
// raid_parameters.h) from its widgets and lets a RaidParameterBuilder turn it
// into the process-wide RAID model. Every list entry keeps its disk number as
// item data (-1 and -2 for the placeholders), so a member is never read back
// from a translated label.
#pragma once

#include "raid/raid_parameters.h"
#include "widgets/frameless.h"

#include <QItemDelegate>
#include <cstdint>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;
class RAIDProcessDialog;

// Lets the member list edit only the start-sector column, with an editor
// that takes a non-negative whole number.
class EditorDelegate : public QItemDelegate {
    Q_OBJECT
public:
    using QItemDelegate::QItemDelegate;
    ~EditorDelegate() override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
};

class RAIDBuildDialog : public ui::FramelessDialog {
    Q_OBJECT
public:
    // The column of the member list that holds the start sector.
    static constexpr int kStartColumn = 4;
    // The most entries the start-sector list holds, built-in ones included.
    static constexpr int kMaxStartSectors = 32;
    // Item data role of column 0 in both lists: the disk number, -1 / -2 for
    // the placeholders.
    static constexpr int kDiskRole = Qt::UserRole;
    // Item data role of column 0 in both lists: what device the disk is
    // (SourceIdentity), empty for the placeholders. A rebuilt drive list
    // may number the disks anew; the entries follow their devices.
    static constexpr int kIdentityRole = Qt::UserRole + 1;

    explicit RAIDBuildDialog(QWidget* parent = nullptr);
    ~RAIDBuildDialog() override;

    QFrame* frame = nullptr;
    QFrame* CentralFrame = nullptr;
    QTabWidget* RaidTabWidget = nullptr;
    QWidget* RaidZeroTab = nullptr;
    QWidget* RaidFiveTab = nullptr;
    QWidget* RaidSixTab = nullptr;
    QFrame* BoundryFrame = nullptr;
    QPushButton* RemoveButton = nullptr;
    QCheckBox* DontKnowCheckBox = nullptr;
    QTableWidget* MapTableWidget = nullptr;
    QLabel* Label3 = nullptr;
    QPushButton* AddButton = nullptr;
    QPushButton* UpButton = nullptr;
    QGroupBox* ParametersGroupBox = nullptr;
    QLabel* SelectParityRepLabel = nullptr;
    QGroupBox* StripGroupBox = nullptr;
    QComboBox* SelectBlockSizeComboBox = nullptr;
    QLabel* SelectBlockSizeLabel = nullptr;
    QTreeWidget* SelectBlockSizeTreeWidget = nullptr;
    QGroupBox* RotationGroupBox = nullptr;
    QComboBox* ParityOrderComboBox = nullptr;
    QLabel* SelectParityOrderLabel = nullptr;
    QTreeWidget* SelectParityOrderTreeWidget = nullptr;
    QComboBox* SelectParityRepComboxBox = nullptr;
    QGroupBox* SectorGroupBox = nullptr;
    QTreeWidget* SectorTreeWidget = nullptr;
    QLineEdit* SectorLineEdit = nullptr;
    QLabel* NotListedLabel = nullptr;
    QPushButton* AddSectorButton = nullptr;
    QLabel* Raid6TypeLabel = nullptr;
    QComboBox* Raid6ComboBox = nullptr;
    QPushButton* DownButton = nullptr;
    QLabel* Label1 = nullptr;
    QTreeWidget* DiskOrderDiskTreeWidget = nullptr;
    QTreeWidget* SourceDiskTreeWidget = nullptr;
    QLabel* Label2 = nullptr;
    QPushButton* BuildRaidButton = nullptr;
    QPushButton* closeButton = nullptr;
    QLabel* titleLabel = nullptr;
    EditorDelegate* editorDelegate = nullptr;

    std::uint8_t startSectorUnknown = 0;
    std::uint8_t blockSizeUnknown = 0;
    std::uint8_t parityOrderUnknown = 0;
    std::uint8_t raidLevel = kRaidLevel5;
    int mapColumnCount = 0;
    int mapRowCount = 0;

    // The builder the model is made by; its flags (anyUnknown, processMode,
    // parameterMessageShown) are the dialog's.
    RaidParameterBuilder& builder() { return *m_builder; }
    std::uint8_t processMode() const { return m_builder->processMode; }

    // What the widgets say now, as the model build reads it.
    RaidBuildInput currentInput() const;
    // Fills the builder's input from the widgets and builds the model
    // (`preview`: the one model from the current choices, for the map).
    bool SetSearchMode(bool preview);

    void FillSourceDiskList(int level);
    void FillRaidChoices();
    void RefreshParityMap();
    void FillParityMap(bool generic);

    // Tests take the notices and the process dialog without a user. The
    // runner gets the new process dialog (owned by this dialog); by default
    // it is shown modal and its search started.
    std::function<void(const QString& text, int lines)> showMessage;
    std::function<void(RAIDProcessDialog* dialog)> runProcess;
    RAIDProcessDialog* processDialog() const { return m_process.get(); }

    // The texts the dialog's code sets.
    static QString missingText();
    // The fewest member entries a level is built from (2, 3, 4), and the
    // message when fewer were given.
    static int minimumMembers(int level);
    static QString tooFewDrivesMessage(int level);
    static QString wrongParametersMessage();
    static QString sectorLimitMessage();

public Q_SLOTS:
    void movedOrderDiskSelected(QTreeWidgetItem* item, int column);
    void OnBuildRaid();
    void OnTabWidgetClicked(int index);
    void OnComboParityorder(const QString& text);
    void OnComboBlocksize(const QString& text);
    void OneCmbParityRpt(const QString& text);
    void OnRaidSectorCheckBox(int state);
    void OnAddDrive();
    void OnRemoveDrive();
    void OnUpDisk();
    void OnDownDisk();
    void OnAddSector();
    void OnClose();
    // A new drive list was installed: the member order and the list of
    // disks follow their devices (renumbered, or gone).
    void followDriveList();

protected:
    void retranslateForm() override;
    void retranslateTitle() override;
    void applyLanguageTable() override;
    void changeEvent(QEvent* e) override;

private:
    void buildForm();
    void applyStyles();
    void fitBuildRaidButton();
    void createTitleBar();
    void connectSignals();
    void setListHeaders();
    // Swaps the selected member with the one `step` places away.
    void moveMember(int step);
    QTreeWidgetItem* makeDiskItem(const QString& number, const QString& make, const QString& sectors,
                                  std::int32_t disk, int columns) const;
    void notify(const QString& text, int lines);
    static QString diskNumberText(int disk);

    std::unique_ptr<RaidParameterBuilder> m_builder;
    std::unique_ptr<RAIDProcessDialog> m_process;
};

namespace pages {
// Runs a new build dialog modally over `from` (the location page's RAID
// tile); returns when the dialog is closed or has handed over to the
// process dialog. The dialog lives on while a process dialog it opened does.
void openRaidBuildDialog(QWidget* from);
} // namespace pages
