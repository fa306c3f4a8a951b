// The results window's side of preview extraction (results::
// PreviewExtraction, preview_extraction.h): the busy animation on the
// preview pane and the members of the window's names.
#include "core/global_app.h"
#include "results/player_window.h"
#include "results/scan_results.h"
#include "results/store/found_entry_store.h"

#include <QLabel>
#include <QMovie>

class ScanResults::PreviewLink : public results::PreviewExtraction::Actions {
public:
    explicit PreviewLink(ScanResults& w) : m_w(w) {}
    FoundEntryStore* store() override { return m_w.m_store.get(); }
    void showBusy() override
    {
        QLabel* pane = m_w.previewLabel;
        if (!pane)
            return;
        pane->clear();
        pane->show();
        if (m_w.busyMovie) {
            pane->setMovie(m_w.busyMovie);
            m_w.busyMovie->start();
        }
    }
    void endBusy(bool keepPane) override
    {
        if (m_w.busyMovie)
            m_w.busyMovie->stop();
        if (keepPane || !m_w.previewLabel)
            return;
        m_w.previewLabel->clear();
        m_w.previewLabel->setAlignment(Qt::AlignCenter);
        m_w.ShowClickToPreviewPicture();
    }

private:
    ScanResults& m_w;
};

void ScanResults::InstallPreviewExtraction()
{
    m_previewLink = std::make_unique<PreviewLink>(*this);
    m_previewExtraction = std::make_unique<results::PreviewExtraction>(GlobalAppInstance(), *m_previewLink);
}

QString ScanResults::ExtractPreviewFile(std::uint32_t id, const QString& listedName, std::uint8_t fsCode)
{
    return m_previewExtraction->ExtractPreviewFile(id, listedName, fsCode);
}

std::uint8_t ScanResults::GetSourceDriveNumber()
{
    return m_previewExtraction->GetSourceDriveNumber();
}

void ScanResults::DeletePreviewTempFiles()
{
    // The player lets go of its file before the file goes.
    if (playerWindow)
        playerWindow->CloseMedia();
    if (m_previewExtraction)
        m_previewExtraction->DeletePreviewTempFiles();
}

QString ScanResults::ExtractPreviewFileFat(const FoundEntrySnapshot& entry, std::uint64_t byteCount,
                                           const QString& name, bool keepPane)
{
    return m_previewExtraction->ExtractPreviewFileFat(entry, byteCount, name, keepPane);
}

QString ScanResults::ExtractPreviewFileExFat(const FoundEntrySnapshot& entry, std::uint64_t byteCount,
                                             const QString& name, bool keepPane)
{
    return m_previewExtraction->ExtractPreviewFileExFat(entry, byteCount, name, keepPane);
}

QString ScanResults::ExtractPreviewFileExt(const FoundEntrySnapshot& entry, std::uint64_t byteCount,
                                           const QString& name, bool keepPane)
{
    return m_previewExtraction->ExtractPreviewFileExt(entry, byteCount, name, keepPane);
}

QString ScanResults::ExtractPreviewFileNtfs(const FoundEntrySnapshot& entry, std::uint64_t byteCount,
                                            const QString& name, bool keepPane)
{
    return m_previewExtraction->ExtractPreviewFileNtfs(entry, byteCount, name, keepPane);
}

QString ScanResults::ExtractPreviewFileOptical(const FoundEntrySnapshot& entry, std::uint64_t byteCount,
                                               const QString& name, bool keepPane)
{
    return m_previewExtraction->ExtractPreviewFileOptical(entry, byteCount, name, keepPane);
}

QString ScanResults::ExtractPreviewFileHfs(const FoundEntrySnapshot& entry, std::uint64_t byteCount, const QString& name,
                                           bool keepPane)
{
    return m_previewExtraction->ExtractPreviewFileHfs(entry, byteCount, name, keepPane);
}

QString ScanResults::ExtractPreviewCameraClip(const FoundEntrySnapshot& entry, std::uint64_t size, const QString& name,
                                              bool keepPane)
{
    return m_previewExtraction->ExtractPreviewCameraClip(entry, size, name, keepPane);
}

QString ScanResults::ExtractPreviewFileContiguous(const FoundEntrySnapshot& entry, std::uint64_t byteCount,
                                                  const QString& name)
{
    return m_previewExtraction->ExtractPreviewFileContiguous(entry, byteCount, name);
}
