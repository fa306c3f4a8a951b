// The sample-based form of the Add tab of the file-type page ("I don't know
// how to add file type"): the user adds ten or more sample files of the new
// type, and the form finds the byte window of 8 down to 3 bytes in their
// first 16 bytes that at least 70 percent of them share at one offset. The
// record it appends is named "<extension> Files" and carries the user's
// average size as its largest size.
#pragma once

#include "settings/signature_catalogue.h"
#include "settings/signature_derivation.h"

#include <QStringList>
#include <QWidget>

#include <functional>
#include <array>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace Ui {

class AdvancedAddHeader {
public:
    QLabel* label = nullptr;
    QListWidget* listWidget = nullptr;
    QPushButton* AddButton = nullptr;
    QPushButton* ResetButton = nullptr;
    QLabel* label_3 = nullptr;
    QComboBox* GroupComboBox = nullptr;
    QLabel* label_2 = nullptr;
    QLineEdit* lineEdit = nullptr;
    QComboBox* comboBox = nullptr;

    void setupUi(QWidget* form);
    void retranslateUi(QWidget* form);
};

} // namespace Ui

class AddHeaderAdvancedWdgt : public QWidget, public Ui::AdvancedAddHeader {
    Q_OBJECT
public:
    explicit AddHeaderAdvancedWdgt(QWidget* parent = nullptr);
    ~AddHeaderAdvancedWdgt() override;

    // Full paths of the accepted samples, in the order accepted.
    QStringList SampleFiles;
    // The first 16 bytes of each readable sample during one derivation.
    std::vector<sigforms::SampleHead> SampleHeads;
    // The window the last derivation found.
    std::array<std::uint8_t, 8> CommonBytes{};
    // Rows added to the list since the last reset.
    int SampleItemCount = 0;
    // Why files of the last "Add" were not taken.
    sigforms::RejectFlags RejectFlags;
    // What the last derivation hands to its append.
    ::DerivedSignature DerivedSignature;

    // Derives the signature from the samples and appends it; `done` gets
    // true when a record was written, in the call or, after the question
    // about a known extension, once it was answered. Refusals leave a code
    // in store.AddHeaderError (1 average size 0, 2 a known extension
    // declined, 3 average size out of range) or show their own message.
    void AddSampleHeader(std::function<void(bool added)> done);
    // Takes the acceptable files of a choice, adds a row for each and says
    // why others were not taken (what "Add" does after its file dialog).
    void AddChosenFiles(const QStringList& chosen);

    QStringList FilterSampleFiles(const QStringList& chosen);
    void ReadSampleHeads(const QStringList& paths);
    static bool ReadFileHead(const QString& path, std::uint8_t* buffer, int count);
    int CountMatchingHeads(const std::uint8_t* window, std::size_t firstHead, int offset, int length) const;
    bool FindCommonSignature(std::uint32_t& offset, std::uint32_t& length);
    bool SampleExtensionExists(const ::DerivedSignature& derived) const;
    void WriteSampleHeader(const ::DerivedSignature& derived, std::function<void(bool added)> done);
    // Appends a derived record; false (said) when the catalogue refused it.
    static bool appendSample(const ::DerivedSignature& derived, std::uint64_t sizeKb, int group);

Q_SIGNALS:
    void AddItemInListWidget(QString path);

public Q_SLOTS:
    void OnReset();
    // Opens the file chooser without waiting; the files chosen go through
    // AddChosenFiles once it has closed.
    void OnAdd();
    void EnterItemInListWidget(QString path);

protected:
    void changeEvent(QEvent* e) override;

private:
    void fillCombos();
    void applyLanguageTable();
};
