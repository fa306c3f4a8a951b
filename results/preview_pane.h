// The results window's preview pane: the preview bar (the preview switch
// with its picture and caption, the window's search box at its right), the
// preview area with its views (the picture label, the media area that holds
// the player, the document view and the PDF page view with its page
// buttons), the page view's state, the player and the partial-preview
// notice, and the worker of the preview during scanning.
//
// The window builds the bar and the area with its other widgets and places
// bar() and frame() in its right pane; release lets go of the switch, the
// bar and the picture label with the window's other widgets, and of the
// player and the notice. The pane's texts are the window's own, in the
// "ScanResults" context. GUI thread only; the running preview's worker
// takes its requests on the scan's thread (preview_thread.h).
#pragma once

#include "preview/pdf_pages.h"

#include <QMetaObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class PlayerWindow;
class PreviewSwitch;
class QFrame;
class QGridLayout;
class QImage;
class QLabel;
class QMessageDialog;
class QMovie;
class QObject;
class QPreviewThread;
class QPushButton;
class QScrollArea;
class QTextBrowser;
class QWidget;
class FoundEntryStore;
struct FoundEntrySnapshot;

namespace results {

class PreviewPane {
public:
    PreviewPane();
    ~PreviewPane();
    PreviewPane(const PreviewPane&) = delete;
    PreviewPane& operator=(const PreviewPane&) = delete;

    // The bar's widgets as children of `window`, the switch off and
    // `searchBox` in the bar's last column.
    void buildBar(QWidget* window, QWidget* searchBox);
    // The area's widgets as children of `window`, every view hidden and the
    // area itself too.
    void buildArea(QWidget* window);
    // The switch with its picture and caption, the bar, the picture label,
    // the player and the notice go (later) and are forgotten.
    void release();

    // --- the preview bar -----------------------------------------------------
    // The switch's caption and picture for its side.
    void showSwitchSide(bool on);
    // The bar's two arrangements: 50 high with the switch at the left
    // (`wide`), or 20 high with the switch at the right.
    void arrangeBar(bool wide);

    // --- the views ---------------------------------------------------------------
    // Hides the media area, the document view and the page view.
    void hideViews();
    // The picture label with `picture` (the views hidden); the no-preview
    // picture when it is null.
    void showPicture(const QImage& picture);
    // The picture label with a picture of the running preview, scaled into
    // the box of `scale` when it is larger.
    void showRunningPicture(const QImage& picture, double scale);
    // The busy animation `movie` (may be null) on the picture label.
    void showBusy(QMovie* movie);
    // The click-to-preview picture of the scale and language on the label.
    void showClickToPreviewPicture();
    // The label emptied and centred, with the click-to-preview picture.
    void resetToClickToPreview();
    // The two fixed states: the click-to-preview and the no-preview
    // picture, the views hidden.
    void showClickToPreview();
    void showNoPreview();
    // The document view with `text`, as HTML or plain text, alone.
    void showDocumentText(const QString& text, bool html);

    // --- the page view -------------------------------------------------------------
    // Shows the first page of the PDF at `path` with the page buttons set
    // for it (the no-preview picture when it cannot be loaded).
    void showPdf(const QString& path, bool converted);
    // Renders page pdfCurrentPage() of the PDF at `path` into the page view
    // (the no-preview picture when it cannot be rendered).
    void renderPdfPage(const QString& path);
    // One page back or on, when there is one.
    void showPreviousPdfPage();
    void showNextPdfPage();
    // The PDF shown, its page shown (from 1) and the page count of its
    // last load.
    const QString& pdfCurrentPath() const { return m_pdfCurrentPath; }
    std::uint32_t pdfCurrentPage() const { return m_pdfCurrentPage; }
    std::uint32_t pdfPageCount() const { return m_pdfPageCount; }
    // How long an office conversion may take before LibreOffice is ended.
    int officeConversionLimitMs() const { return m_officeConversionLimitMs; }
    void setOfficeConversionLimitMs(int ms) { m_officeConversionLimitMs = ms; }

    // --- the player and the notice ------------------------------------------------
    // The player (null before the first media preview) and the player made
    // in the media area when there is none; `made` is called with a new one.
    PlayerWindow* player() const;
    PlayerWindow* makePlayer(const std::function<void(PlayerWindow*)>& made);
    // The partial-preview notice last shown, and a new one in its place
    // (the earlier one goes).
    QMessageDialog* partialPreviewNotice() const;
    QMessageDialog* newPartialPreviewNotice(QWidget* parent);

    // --- the preview during scanning ---------------------------------------------
    // The worker (made by startRunningPreview; null before).
    QPreviewThread* runningPreview() const { return m_previewThread.get(); }
    // Makes the worker with `extract`; `store`'s requests reach it from now
    // on (directly, on the scan's thread).
    using Extractor = std::function<QString(const FoundEntrySnapshot& entry, int mode)>;
    QPreviewThread& startRunningPreview(Extractor extract, FoundEntryStore* store);
    // The worker with the copies made through the scanning engine, its
    // pictures shown in the pane while `context` lives
    // (running_preview.cpp).
    QPreviewThread& installRunningPreview(FoundEntryStore* store, QObject* context);
    // A photo the HFS+ scanner or the scan-information loader found.
    void requestHfsPlusPreview(const FoundEntrySnapshot& entry);
    // No request of the store reaches the worker any more.
    void disconnectRunningPreview();
    // The same, and the worker takes no request and its last run ended.
    void closeRunningPreview();

    // --- widgets (null before the build and after release) -----------------------
    QFrame* bar() const { return m_bar; }
    QGridLayout* barLayout() const { return m_barLayout; }
    PreviewSwitch* previewSwitch() const { return m_switch; }
    QLabel* switchImage() const { return m_switchImage; }
    QLabel* switchLabel() const { return m_switchLabel; }
    QFrame* frame() const { return m_frame; }
    QLabel* label() const { return m_label; }
    QLabel* mediaArea() const { return m_mediaArea; }
    QTextBrowser* documentBrowser() const { return m_documentBrowser; }
    QFrame* pdfFrame() const { return m_pdfFrame; }
    QScrollArea* pdfScrollArea() const { return m_pdfScrollArea; }
    QLabel* pdfImageLabel() const { return m_pdfImageLabel; }
    QPushButton* pdfPreviousButton() const { return m_pdfPreviousButton; }
    QPushButton* pdfNextButton() const { return m_pdfNextButton; }
    QLabel* pdfPageLabel() const { return m_pdfPageLabel; }

private:
    void setPdfButtons(const std::optional<preview::PdfButtons>& states);

    QFrame* m_bar = nullptr;
    QGridLayout* m_barLayout = nullptr;
    PreviewSwitch* m_switch = nullptr;
    QLabel* m_switchImage = nullptr;
    QLabel* m_switchLabel = nullptr;
    QFrame* m_frame = nullptr;
    QLabel* m_label = nullptr;
    QLabel* m_mediaArea = nullptr;
    QTextBrowser* m_documentBrowser = nullptr;
    QFrame* m_pdfFrame = nullptr;
    QScrollArea* m_pdfScrollArea = nullptr;
    QLabel* m_pdfImageLabel = nullptr;
    QPushButton* m_pdfPreviousButton = nullptr;
    QPushButton* m_pdfNextButton = nullptr;
    QLabel* m_pdfPageLabel = nullptr;

    // The page view: the document stays loaded while its pages are turned.
    std::unique_ptr<preview::PdfPages> m_pdfPages;
    QString m_pdfCurrentPath;
    std::uint32_t m_pdfCurrentPage = 0;
    std::uint32_t m_pdfPageCount = 0;
    int m_officeConversionLimitMs = 30000;

    QPointer<PlayerWindow> m_player;
    QPointer<QMessageDialog> m_partialPreviewNotice;

    std::unique_ptr<QPreviewThread> m_previewThread;
    QMetaObject::Connection m_storeConnection;
};

} // namespace results
