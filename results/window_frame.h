// The results window's frame: the title bar (logo, caption, minimise,
// maximise, close) and the tool bar row (the toggle whose strip of buttons
// slides open and shut, the list-fill indicator, the company logo), the
// busy animation of the lists, and the strip's slide.
//
// The window builds the frame with its other widgets (buildTitleBar, then
// buildToolBar) and places titleBarLayout() and toolBarRowLayout() in its
// central frame. Every widget is a child of the window; release lets go of
// the strip's About, Advanced Settings and Resume Recovery buttons with the
// window's other widgets, which ends a running slide. The frame's texts are
// the window's own, in the "ScanResults" context. GUI thread only.
#pragma once

#include <QPoint>

#include <array>
#include <vector>

class QAction;
class QGridLayout;
class QLabel;
class QMovie;
class QProgressBar;
class QPushButton;
class QTimer;
class QWidget;
class ScanResults;

namespace results {

class WindowFrame {
public:
    // The strip items in strip order with the steps (in units of the
    // animation step) at which they show while the strip opens and hide
    // while it closes.
    struct ToolStripStep {
        QWidget* item;
        int openAt;
        int closeAt;
    };

    WindowFrame() = default;
    WindowFrame(const WindowFrame&) = delete;
    WindowFrame& operator=(const WindowFrame&) = delete;

    // The title bar's widgets, its buttons connected to the window.
    void buildTitleBar(ScanResults& window);
    // The tool bar row's widgets, the strip's schedule, the busy animation
    // and the tool tips, the buttons connected to the window.
    void buildToolBar(ScanResults& window);
    // The picture style sheets of the tool buttons and the separators'
    // pictures of the current image set.
    void applyStyles();
    // The About, Advanced Settings and Resume Recovery buttons go (later,
    // as the window's other widgets do) and are forgotten.
    void release();

    // The strip starts sliding: open when the toggle is checked, shut
    // otherwise, one step per `intervalMs` on a timer owned by `window`.
    void startSlide(ScanResults& window, int intervalMs);
    // One step of the slide by `step`: the items whose step is reached show
    // (opening) or hide (closing); the timer stops at the end, or at once
    // when the strip's items have gone.
    void slideStep(float step);

    // Icons of the Save Scan and Resume Scan actions from their enabled state.
    void updateSaveScanIcons();
    // The title bar's caption set again.
    void showTitle();

    const std::vector<ToolStripStep>& toolStripSchedule() const { return m_schedule; }
    QGridLayout* titleBarLayout() const { return m_titleBarLayout; }
    QGridLayout* toolBarRowLayout() const { return m_toolBarRowLayout; }
    QLabel* titleLabel() const { return m_titleLabel; }
    QPushButton* minimizeButton() const { return m_minimizeButton; }
    QPushButton* maximizeButton() const { return m_maximizeButton; }
    QPushButton* closeButton() const { return m_closeButton; }
    QPushButton* toolBarToggleButton() const { return m_toggleButton; }
    QPushButton* backButton() const { return m_backButton; }
    QPushButton* homeButton() const { return m_homeButton; }
    QPushButton* preferencesButton() const { return m_preferencesButton; }
    QPushButton* resumeRecoveryButton() const { return m_resumeRecoveryButton; }
    QPushButton* aboutButton() const { return m_aboutButton; }
    QPushButton* helpButton() const { return m_helpButton; }
    // Null unless laboratory services are enabled.
    QPushButton* labServicesButton() const { return m_labServicesButton; }
    // Null without the company logo.
    QPushButton* companyLogoButton() const { return m_companyLogoButton; }
    QAction* saveScanAction() const { return m_saveScanAction; }
    QAction* resumeScanAction() const { return m_resumeScanAction; }
    // First, second, third and fourth separator, in strip order.
    const std::array<QLabel*, 4>& toolBarSeparators() const { return m_separators; }
    QProgressBar* listFillProgress() const { return m_listFillProgress; }
    QPushButton* stopListingButton() const { return m_stopListingButton; }
    QMovie* busyMovie() const { return m_busyMovie; }
    // Null until the first slide.
    QTimer* toolBarTimer() const { return m_timer; }
    float toolBarPosition() const { return m_position; }
    // Where a drag by the title area started.
    QPoint& dragPosition() { return m_dragPosition; }

private:
    void retranslate();

    std::array<QLabel*, 6> m_titleBarFillers{};
    QLabel* m_smallLogoLabel = nullptr;
    QLabel* m_titleLabel = nullptr;
    QPushButton* m_minimizeButton = nullptr;
    QPushButton* m_maximizeButton = nullptr;
    QPushButton* m_closeButton = nullptr;
    QGridLayout* m_titleBarLayout = nullptr;

    QPushButton* m_toggleButton = nullptr;
    QPushButton* m_backButton = nullptr;
    QPushButton* m_homeButton = nullptr;
    QPushButton* m_preferencesButton = nullptr;
    QPushButton* m_resumeRecoveryButton = nullptr;
    QPushButton* m_aboutButton = nullptr;
    QPushButton* m_helpButton = nullptr;
    QPushButton* m_labServicesButton = nullptr;
    QPushButton* m_companyLogoButton = nullptr;
    QLabel* m_companyLogoStrip = nullptr;
    QLabel* m_buttonStrip = nullptr;
    QAction* m_saveScanAction = nullptr;
    QAction* m_resumeScanAction = nullptr;
    std::array<QLabel*, 4> m_separators{};
    QProgressBar* m_listFillProgress = nullptr;
    QPushButton* m_stopListingButton = nullptr;
    QMovie* m_busyMovie = nullptr;
    QGridLayout* m_toolBarRowLayout = nullptr;

    std::vector<ToolStripStep> m_schedule;
    QTimer* m_timer = nullptr; // owned by the window
    float m_position = 0.0f;
    QPoint m_dragPosition;
};

} // namespace results
