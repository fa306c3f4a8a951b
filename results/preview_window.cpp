// The results window's side of preview extraction (results::
// PreviewExtraction, preview_extraction.h): the busy animation on the
// preview pane and the members of the window's names.
#include "core/global_app.h"
#include "results/player_window.h"
#include "results/scan_results.h"
#include "found/found_entry_store.h"

#include <QLabel>
#include <QMovie>

class ScanResults::PreviewLink : public results::PreviewExtraction::Actions {
public:
    explicit PreviewLink(ScanResults& w) : m_w(w) {}
    FoundEntryStore* store() override { return m_w.m_store.get(); }
    void showBusy() override { m_w.m_previewPane.showBusy(m_w.windowFrame().busyMovie()); }
    void endBusy(bool keepPane) override
    {
        if (m_w.windowFrame().busyMovie())
            m_w.windowFrame().busyMovie()->stop();
        if (!keepPane)
            m_w.m_previewPane.resetToClickToPreview();
    }

private:
    ScanResults& m_w;
};

void ScanResults::InstallPreviewExtraction()
{
    m_previewLink = std::make_unique<PreviewLink>(*this);
    m_previewExtraction = std::make_unique<results::PreviewExtraction>(GlobalAppInstance(), *m_previewLink);
}

std::uint8_t ScanResults::GetSourceDriveNumber()
{
    return m_previewExtraction->GetSourceDriveNumber();
}

void ScanResults::DeletePreviewTempFiles()
{
    // The player lets go of its file before the file goes.
    if (PlayerWindow* player = m_previewPane.player())
        player->CloseMedia();
    if (m_previewExtraction)
        m_previewExtraction->DeletePreviewTempFiles();
}

