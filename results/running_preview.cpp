// The preview during scanning (the pane's worker, its requests from the
// store and the pictures it sends back) and the preview switch of the
// results window.
#include "core/global_app.h"
#include "engines/common/scan_engine.h"
#include "engines/registry/engine_table.h"
#include "platform/settings_store.h"
#include "preview/preview_readers.h"
#include "results/player_window.h"
#include "results/preview_extraction.h"
#include "results/preview_thread.h"
#include "results/scan_results.h"
#include "found/found_entry_store.h"
#include "widgets/language.h"
#include "widgets/result_tree_widgets.h"
#include "widgets/scaling.h"
#include "widgets/slide_switch.h"

#include <QFile>
#include <QFrame>
#include <QLabel>

namespace {

// The engine of a scan that reports with `mode` (its ScannerCode): the
// source's row when it scans with that code, else the first row that does.
ScanEngine* scanningEngine(const GlobalApp& app, int mode)
{
    const engines::EngineRow* row = results::PreviewExtraction::SourceRow(app);
    if (!row || row->scannerCode != mode) {
        row = nullptr;
        for (const engines::EngineRow* r : engines::engineRows())
            if (r->scannerCode == mode) {
                row = r;
                break;
            }
    }
    return results::PreviewExtraction::EngineOf(row);
}

// The copy of a found photo, made on the thread of the scan that found it
// (the only thread that reads through the scan's engine meanwhile).
QString extractRunningPreview(const FoundEntrySnapshot& entry, int mode)
{
    GlobalApp& app = GlobalAppInstance();
    ScanEngine* engine = scanningEngine(app, mode);
    if (!engine)
        return {};
    preview::ReaderHooks hooks;
    hooks.stopRequested = [&app] { return app.scan.StopRequested.load() != 0; };
    const preview::EntryCopy copy{entry.record, entry.name.trimmed()};
    const preview::Extraction out =
        preview::ExtractFoundFile(*engine, copy, entry.record.size, app.scan.PreviewFileCounter, hooks);
    if (!out.created) {
        if (!out.path.isEmpty())
            QFile::remove(out.path);
        return {};
    }
    return out.path;
}

} // namespace

namespace results {

QPreviewThread& PreviewPane::installRunningPreview(FoundEntryStore* store, QObject* context)
{
    QPreviewThread& worker = startRunningPreview(&extractRunningPreview, store);
    worker.setConvertPreview(
        platform::settingAsBool(platform::settings().userValue(QStringLiteral("ConvertPreview"))));
    worker.setPictureScale(GlobalAppInstance().ui.DpiScale);
    // The worker sends pictures scaled for the pane; of those that queued up
    // while the GUI thread was busy only the newest is shown.
    QObject::connect(
        &worker, &QPreviewThread::PaneReady, context,
        [this](const QImage& image) {
            if (const QPreviewThread* w = runningPreview(); w && w->isNewest(image))
                showRunningPicture(image, GlobalAppInstance().ui.DpiScale);
        },
        Qt::QueuedConnection);
    return worker;
}

void PreviewPane::requestHfsPlusPreview(const FoundEntrySnapshot& entry)
{
    const engines::EngineRow* row = engines::rowOf(engines::Kind::HfsPlus);
    QPreviewThread* worker = runningPreview();
    if (worker && row)
        worker->RequestPreview(entry, row->scannerCode);
}

} // namespace results

void ScanResults::OnSetSliderImage()
{
    GlobalApp& app = GlobalAppInstance();
    results::PreviewPane& pane = m_previewPane;
    const bool on = pane.previewSwitch()->value() >= 50;
    const bool scanning = app.scan.ScanInProgress != 0;

    // The setting, and the store's copy of it for the scan that runs, so
    // that requests stop and start with the switch.
    platform::settings().setUserValue(QStringLiteral("ShowPreviewDuringScanning"), on);
    if (m_store) {
        FoundEntryStore::ScanSettings s = m_store->scanSettings();
        s.showPreviewDuringScanning = on;
        m_store->setScanSettings(s);
    }

    if (scanning) {
        ApplyScanLayout(on);
        if (!on)
            m_panes.fileList()->hide();
        m_progressPanel.phaseLabel()->show();
        m_progressPanel.scanInfoLabel()->setFixedSize(ui::scaled(results::ScanProgressPanel::phaseMessageSize(ui::tableLanguage(), on)));
    } else {
        pane.frame()->setVisible(on);
        m_panes.fileList()->show();
        // A hidden pane plays nothing.
        if (!on && pane.player())
            pane.player()->StopPlayback();
        pane.showSwitchSide(on);
        pane.previewSwitch()->setValue(on ? 100 : 0);
        app.ui.PreviewSwitchOn = on ? 1 : 0;
        pane.arrangeBar(true);
        m_progressPanel.scanStageLabel()->setFont(QFont(QStringLiteral("Segoe UI"), 10));
        m_progressPanel.phaseLabel()->setFont(QFont(QStringLiteral("Segoe UI"), 9));
    }

    // The "Looking In:" value again, in its new size and font.
    if (QLabel* lookingIn = m_progressPanel.lookingInValue(); scanning && lookingIn) {
        const QString full = lookingIn->toolTip().isEmpty() ? lookingIn->text() : lookingIn->toolTip();
        results::ScanProgressView::setElidedText(lookingIn, full);
    }
}
