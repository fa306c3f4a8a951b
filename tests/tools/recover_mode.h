// scanprobe's --recover: every entry the scan found is marked and saved
// through the real saving thread, each question answered with its default.
#pragma once

#include <QString>
#include <cstdio>

class ScanEngine;
namespace engines { struct EngineRow; }

namespace scanprobe {

struct RecoverOptions {
    QString destination;
    bool zipAll = false;    // one "Recovered Data.zip"
    bool zipEach = false;   // one zip per file
};

// Saves what the store of GlobalAppInstance() holds, reading through
// `engine` as the process-wide engine of `row`; prints "saved N",
// "failed M" and one "failed: ..." line per failure to `out`. Returns 0
// when nothing failed, 1 otherwise.
int recoverFound(const engines::EngineRow& row, ScanEngine& engine, const RecoverOptions& options,
                 std::FILE* out = stdout);

} // namespace scanprobe
