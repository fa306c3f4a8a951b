// The bottom bar of the results window: the line above it, the status
// text with the unreadable areas' link under it, the deep-scan hint
// (picture, caption and the window's Deep Scan button), Stop and the
// window's Recover button.
//
// The window builds the bar with its other widgets and places layout() in
// its central frame; release lets go of the hint and of Stop with the
// window's other widgets. The bar's texts are the window's own, in the
// "ScanResults" context. GUI thread only.
#pragma once

#include <QString>

class QGridLayout;
class QLabel;
class QPushButton;
class QWidget;

namespace results {

class ScanBottomBar {
public:
    ScanBottomBar() = default;
    ScanBottomBar(const ScanBottomBar&) = delete;
    ScanBottomBar& operator=(const ScanBottomBar&) = delete;

    // Makes the bar's widgets as children of `window` and lays them out
    // with the window's `status` text and its `deepScan` and `recover`
    // buttons.
    void build(QWidget* window, QLabel* status, QPushButton* deepScan, QPushButton* recover);
    // The hint's picture and caption and Stop go (later, as the window's
    // other widgets do) and are forgotten.
    void release();

    // A scan runs: Stop shown and enabled, the hint hidden.
    void showScanning();
    // A scan has ended: Stop hidden, the hint shown unless the scan was
    // deep.
    void showScanEnd(bool deep);

    // The tool tip of the hint and of Deep Scan.
    static QString deepScanHint();

    QGridLayout* layout() const { return m_layout; }
    QLabel* statusLineLabel() const { return m_lineLabel; }
    QLabel* deepScanHintImage() const { return m_hintImage; }
    QLabel* deepScanHintLabel() const { return m_hintLabel; }
    QPushButton* stopButton() const { return m_stopButton; }

private:
    QGridLayout* m_layout = nullptr;
    QLabel* m_lineLabel = nullptr;
    QLabel* m_hintImage = nullptr;
    QLabel* m_hintLabel = nullptr;
    QPushButton* m_stopButton = nullptr;
};

} // namespace results
