// The results window's link to the scan-information subsystem, which saves a
// finished scan to a file and loads one back. The window asks through this
// interface; the subsystem installs its implementation on each window
// (ScanResults::scanInfoLink). Until it does, the default link starts
// nothing, so every question that offers a save leaves the window open.
#pragma once

#include <QString>

class ScanResults;

class ScanInfoLink {
public:
    virtual ~ScanInfoLink() = default;
    // Starts saving the scan information shown by `window`. `followUp` is
    // what the window does when the save has ended (0 close, 1 back, 2 home,
    // 3 stay); the subsystem reports the end through
    // results::WindowLeaving::scanInfoSaveEnded. Returns false when no save started
    // (the user cancelled the file dialog, nothing to save; or not yet, the
    // file dialog or a question about the file being open).
    virtual bool startSave(ScanResults& window, int followUp) = 0;
    // Starts loading the scan-information file `path` into `window`.
    // Returns false when no load started.
    virtual bool startLoad(ScanResults& window, const QString& path) = 0;
};

// The link of a window that no scan-information subsystem serves.
class NoScanInfoLink : public ScanInfoLink {
public:
    bool startSave(ScanResults&, int) override { return false; }
    bool startLoad(ScanResults&, const QString&) override { return false; }
};
