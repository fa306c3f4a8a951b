// The manual form of the Add tab of the file-type page ("I know how to add
// file type"): the user names a file type, its extension, group and largest
// size, and types its signature as hexadecimal bytes with the offset of the
// signature in the file's first sector. AddManualHeader checks the fields in
// a fixed order, asks about an extension that is already in the catalogue,
// and appends the record through the catalogue editor.
#pragma once

#include <QWidget>

#include <functional>

class QComboBox;
struct ManualSignature;
class QFrame;
class QLabel;
class QLineEdit;

namespace Ui {

class ManuallyAddHeader {
public:
    QLabel* SignatureLabel = nullptr;
    QLabel* label_2 = nullptr;
    QLineEdit* SoftwareNameLineEdit = nullptr;
    QLabel* label_4 = nullptr;
    QLineEdit* FileExtensionLineEdit = nullptr;
    QLabel* label_3 = nullptr;
    QComboBox* GroupComboBox = nullptr;
    QLabel* label_5 = nullptr;
    QLineEdit* MaxFileSizeLineEdit = nullptr;
    QComboBox* SizeComboBox = nullptr;
    QLabel* label_7 = nullptr;
    QLineEdit* HeaderLineEdit = nullptr;
    QLabel* label_9 = nullptr;
    QLineEdit* AtOffsetLineEdit = nullptr;
    QFrame* line = nullptr;

    void setupUi(QWidget* form);
    void retranslateUi(QWidget* form);
};

} // namespace Ui

// Asks whether to add a file type whose extension the catalogue already
// has, without waiting: `answered` gets true, once the question has closed,
// when the user declined (Cancel and not "Add New File Type Anyway"); every
// other ending of the question goes on with the add.
void DeclineDuplicateExtension(QWidget* parent, std::function<void(bool declined)> answered);

// Fills a combo with the group list of both add forms, in catalogue order,
// and selects the first entry.
void FillGroupCombo(QComboBox* combo);

class ManuallyAddHeaderWdgt : public QWidget, public Ui::ManuallyAddHeader {
    Q_OBJECT
public:
    explicit ManuallyAddHeaderWdgt(QWidget* parent = nullptr);

    // Checks the fields, asks about a known extension and appends the
    // record; `done` gets true when a record was written, in the call or,
    // after the question about a known extension, once it was answered. A
    // refusal leaves its code in GlobalApp's store.AddHeaderError (4: this
    // form said why; 2: the user declined a known extension).
    void AddManualHeader(std::function<void(bool added)> done);
    // Both lists to their first entry, every field empty.
    void ResetForm();
    // The extension field (trimmed) equals, ignoring case, the extension of
    // a record of the catalogue.
    bool ExtensionExists() const;
    // The header text rule (see sigforms::IsHeaderTextInvalid).
    bool IsHeaderFormatInvalid() const;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void fillCombos();
    void applyLanguageTable();
    bool refuse(const QString& text, int paragraphs);
    // Appends the checked record; false (said) when the catalogue refused it.
    bool appendManual(const ManualSignature& m);
};
