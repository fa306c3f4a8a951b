// scanprobe's --recover: every entry the scan found is marked and saved
// through the real saving thread, each question answered with its default.
#pragma once

#include <QString>

class ScanEngine;

namespace scanprobe {

struct RecoverOptions {
    QString destination;
    bool zipAll = false;    // one "Recovered Data.zip"
    bool zipEach = false;   // one zip per file
};

// Saves what the store of GlobalAppInstance() holds; prints "saved N",
// "failed M" and one "failed: ..." line per failure. Returns 0 when
// nothing failed, 1 otherwise.
int recoverFound(ScanEngine& engine, const RecoverOptions& options);

} // namespace scanprobe
