#include "scaninfo/engine_state.h"

#include <QCoreApplication>

namespace scaninfo {

bool CaptureEngineState(ScanEngine&, ScanInfoFile&, QString* error)
{
    if (error)
        *error = QCoreApplication::translate("ScanInfo", "This scan cannot be saved.");
    return false;
}

bool RestoreEngineState(ScanEngine&, const ScanInfoFile&, QString* hint)
{
    if (hint)
        *hint = QCoreApplication::translate("ScanInfo", "This scan cannot be loaded.");
    return false;
}

} // namespace scaninfo
