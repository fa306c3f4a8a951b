// The Creating Image window: runs one imaging job in its QCreateImageThread,
// shows its progress in the round graph, and afterwards lists the image it
// wrote (and, for a whole-disk image, the volumes inside it) so that the
// user can scan it at once: a volume in a fresh results window, a disk image
// on the lost-partition page.
//
// Every job gets a new window (the Create Image page makes it); a window is
// hidden when left and never deleted. While the job runs the tool bar is
// greyed and the window cannot be closed. A job that could not make its
// image ends with the reason and lists nothing.
//
// Image-list rows carry, in hidden columns, the list code (5 a volume image,
// 6 a disk image, 7 a volume inside a disk image; none for a CD/DVD image),
// the image file's path and, for volume rows, the volume's first sector.
#pragma once

#include <cstdint>

#include "imaging/create_image_thread.h"
#include "pages/imaging_frame.h"
#include "widgets/deferred_close.h"
#include "widgets/thread_load.h"

#include <functional>

class ExtendedMessageDlg;
class QCreateImageGraph;
class QFrame;
class QGridLayout;
class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// The codes of hidden column 3 of the image lists. DiscImage is a CD/DVD
// image opened as a disc on the Recovery from Image page (the Creating Image
// window's rows of disc images carry no code).
enum ImageListCode { VolumeImage = 5, DiskImage = 6, VolumeInDiskImage = 7, DiscImage = 8 };

class CreatingImageWindow : public pages::ImagingPageFrame {
    Q_OBJECT
public:
    explicit CreatingImageWindow(QWidget* parent = nullptr);
    ~CreatingImageWindow() override;

    enum ResultState { Imaging = 0, Created = 1, Aborted = 2, Failed = 3 };

    // Details box.
    QLabel* drivePixmapLabel = nullptr;
    QLabel* headingLabels[3] = {};
    QLabel* valueLabels[3] = {};
    // Progress area.
    QFrame* progressArea = nullptr;
    QCreateImageGraph* graph = nullptr;
    QLabel* graphCaptionLabel = nullptr;
    QLabel* operationLabel = nullptr;
    QLabel* pathLabel = nullptr;
    QLabel* sectorLabel = nullptr;
    // Image list area.
    QFrame* imageListArea = nullptr;
    QLabel* resultLabel = nullptr;
    QTreeWidget* imageList = nullptr;
    // Left pane and bottom bar.
    QLabel* titleLabel = nullptr;
    QLabel* descriptionLabel = nullptr;
    QPushButton* stopButton = nullptr;
    QPushButton* scanButton = nullptr;

    // The worker of this window's job.
    QCreateImageThread worker;
    // Rebuilds the drive list when the window hands back to the home page.
    QThreadLoad driveListLoader;

    // The stop question, run modally; true when it closed through a button.
    std::function<bool(ExtendedMessageDlg*)> runQuestion;

    // Starts the job: the image path and the run's first and end sector as
    // decimal texts. `replaceExisting`: the user agreed to replace a file of
    // that name. An empty path starts nothing.
    void StartImaging(const QString& path, const QString& startText, const QString& endText,
                      bool replaceExisting = false);

    int resultState() const { return m_resultState; }
    const QString& imagePath() const { return m_imagePath; }
    QString selectedImagePath() const { return m_selectedPath; }
    int selectedCode() const { return m_selectedCode; }
    bool running() const { return m_running; }

    // Opens the abort question of a run and returns; `answered` gets true
    // once it was answered with Yes (the run goes on meanwhile).
    static void AskStopQuestion(QWidget* parent, const std::function<bool(ExtendedMessageDlg*)>& run,
                                std::function<void(bool yes)> answered);

    // Adds `path` to the imaging history (a ring of ten paths).
    static void SaveImagingHistory(const QString& path);

public Q_SLOTS:
    void OnScan();
    void OnThisPage() override;
    void OnBackPage();
    void OnHomePage();
    void OnStop();
    void OnCreateImageAbortResult();
    void OnCreateImageSuccessResult();
    void OnCreateImageFailedResult(QString reason);
    void CreateImageSectorReadForDisk(QString text1, QString text2);
    void CreateImageProgValForDisk(ulong value);
    void CreateImageDisplayLableForDisk(QString name, ulong start, ulong end, uint step);
    void CreateImageMaxProgressForDisk();
    void OnImageClicked(QTreeWidgetItem* item, int column);
    void OnDiskSpaceLow();

protected:
    void connectPageSignals() override;
    void retranslatePage() override;
    void closeEvent(QCloseEvent* e) override;

private:
    void CreateBottomButtonLayout();
    void CreateLeftCreateImageLayout();
    void CreateRightImagingLayout();
    void CreateMainLayout();
    void FillCreatedImageList();
    void SetSectorRangeFromImage();
    void showResult(int state);
    void setNavigationEnabled(bool enabled);
    void retranslateTexts();
    void setDetailHeadings(int code);
    void leaveWindow();

    QGridLayout* m_leftPane = nullptr;
    QGridLayout* m_rightPane = nullptr;
    QGridLayout* m_bottomBar = nullptr;
    QString m_imagePath;
    QString m_selectedPath;
    int m_selectedCode = 0;
    // The untranslated type of the image or volume whose details show, so
    // that a language switch writes it again; null while the details are
    // those of a run.
    const char* m_selectedTypeText = nullptr;
    // The image kind whose type text shows (0: none), written again in a
    // new language.
    std::uint8_t m_selectedImageKind = 0;
    int m_resultState = Imaging;
    QString m_failure;
    // The run asked of the worker, [start, end) in source sectors: a run
    // that ended as a success must have an image whose trailer records it.
    std::uint64_t m_requestedStart = 0;
    std::uint64_t m_requestedEnd = 0;
    bool m_running = false;
    // A close waits for the consultation offer.
    ui::DeferredClose m_deferredClose{this};
};
