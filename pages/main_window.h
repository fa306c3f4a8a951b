// The home page: under "Select What To Recover" seven category tiles in
// three groups and Next, which leads on to the location page. Its
// constructor creates, once for the run, the long-lived pages and engines
// that exist in this build and loads the signature list.
//
// The category choice is stored as GlobalApp's seven recovery-category
// flags, which the engines, the extension filter and the results window
// read. "All Data" stands for all six other tiles: checking it checks them,
// unchecking it unchecks them, and it is checked exactly when all six are.
#pragma once

#include "pages/page_frame.h"

class CustomButton;
class QLabel;
class QPushButton;

class MainWindow : public pages::PageFrame {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    QLabel* PageHeading = nullptr;
    QLabel* EverythingLabel = nullptr;
    CustomButton* AllDataButton = nullptr;
    QLabel* DocumentsLabel = nullptr;
    CustomButton* OfficeDocumentsButton = nullptr;
    CustomButton* FoldersButton = nullptr;
    CustomButton* EmailsButton = nullptr;
    QLabel* MultimediaLabel = nullptr;
    CustomButton* PhotosButton = nullptr;
    CustomButton* AudiosButton = nullptr;
    CustomButton* VideosButton = nullptr;
    QPushButton* NextButton = nullptr;

    // Checks all seven tiles and enables Next.
    void SelectAllCategories();
    // Enables Next when at least one tile is checked.
    void UpdateNextButton();
    // Writes the tiles' check states into the recovery-category flags;
    // true when at least one category is chosen.
    bool StoreRecoveryCategories();

public Q_SLOTS:
    // The results window's way home: the strip slides open; the caller
    // shows the page.
    void ForHomePage();
    void OnThisPage() override;
    void OnNextButonClicked();
    void OnAllDataButtonClicked();
    void OnOfficeDocumentsButtonClicked();
    void OnFoldersButtonClicked();
    void OnEmailsButtonClicked();
    void OnPhotosButtonClicked();
    void OnAudiosButtonClicked();
    void OnVideosButtonClicked();

protected:
    QString pageWindowTitle() const override;
    void connectPageSignals() override;
    void retranslatePage() override;

private:
    // Creates the long-lived pages and engines and loads the signature list.
    void CreatePageSingletons();
    void buildBody();
    void setHeadingText();
    void fitToTexts();
    void onSingleCategoryClicked(CustomButton* tile);
    CustomButton* makeTile(const QString& normal, const QString& hover, const QString& checked);
    QLabel* makeGroupTitle();
};
