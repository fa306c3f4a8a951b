#include "engines/common/scan_signal_relay.h"

#include "core/global_app.h"
#include "engines/common/scan_engine.h"

#include <algorithm>
#include <ctime>

namespace {

std::int64_t coarseMonotonicMs()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

} // namespace

ScanSignalRelay::ScanSignalRelay(int intervalMs, QObject* parent)
    : QObject(parent), m_intervalMs(intervalMs), m_lastForwardMs(coarseMonotonicMs())
{
}

void ScanSignalRelay::attach(ScanEngine* engine)
{
    detach();
    // Attached as a scan begins, on its thread.
    engine->RestartPhaseFigure();
    const auto direct = Qt::DirectConnection;
    // Signals that change the phase or the buttons go through at once, after
    // the pending per-entry values.
    auto passOn = [this](auto forward) {
        return [this, forward](auto... args) {
            flush();
            forward(args...);
        };
    };
    m_connections = {
        // The display takes the phase's figure, not the passes' own.
        connect(engine, &ScanEngine::PhaseFigureValue, this, &ScanSignalRelay::onProgressValue, direct),
        connect(engine, &ScanEngine::SetStatusMsg, this, &ScanSignalRelay::onStatusMsg, direct),
        connect(engine, &ScanEngine::ProcessInfo, this, &ScanSignalRelay::onProcessInfo, direct),
        connect(engine, &ScanEngine::PhaseFigureMaximum, this,
                passOn([this](ulong v) { Q_EMIT SetProgressMaxValueForFile(v); }), direct),
        connect(engine, &ScanEngine::StopProcess, this, passOn([this](int v) { Q_EMIT OnStopProcess(v); }), direct),
        connect(engine, &ScanEngine::PhaseFigureReset, this,
                passOn([this]() { Q_EMIT OnResetProgress(GlobalAppInstance().scan.PhaseText); }), direct),
        connect(engine, &ScanEngine::PhaseMsgEnd, this, passOn([this]() { Q_EMIT PhaseMsgEnd(); }), direct),
        connect(engine, &ScanEngine::PhaseMsgStart, this, passOn([this](uint v) { Q_EMIT PhaseMsgStart(v); }),
                direct),
        connect(engine, &ScanEngine::ShowSwitchToDeepScanMode, this,
                passOn([this]() { Q_EMIT ShowSwitchToDeepScanMode(); }), direct),
        connect(engine, &ScanEngine::ShowSwitchToDeepScanModeClose, this,
                passOn([this]() { Q_EMIT ShowSwitchToDeepScanModeClose(); }), direct),
    };
}

void ScanSignalRelay::detach()
{
    flush();
    for (const auto& c : m_connections)
        disconnect(c);
    m_connections.clear();
}

void ScanSignalRelay::flush()
{
    if (m_progress) {
        const ulong v = *m_progress;
        m_progress.reset();
        Q_EMIT SetProgressValueForSearching(v);
    }
    if (m_status) {
        const bool v = *m_status;
        m_status.reset();
        Q_EMIT OnSetStatusMsg(v);
    }
    if (m_info) {
        const QString v = *m_info;
        m_info.reset();
        Q_EMIT ShowProcessInfo(v);
    }
    m_lastForwardMs = coarseMonotonicMs();
}

void ScanSignalRelay::forwardIfDue()
{
    if (m_intervalMs <= 0 || coarseMonotonicMs() - m_lastForwardMs >= m_intervalMs)
        flush();
}

void ScanSignalRelay::onProgressValue(ulong value)
{
    m_progress = value;
    forwardIfDue();
}

void ScanSignalRelay::onStatusMsg(bool value)
{
    m_status = value;
    forwardIfDue();
}

void ScanSignalRelay::onProcessInfo(const QString& text)
{
    // Copied into a text of its own rather than shared: the engine rewrites
    // its text in place for the next entry, which sharing would turn into
    // a new allocation per entry.
    if (!m_info)
        m_info.emplace();
    m_info->resize(text.size());
    std::copy_n(text.constData(), text.size(), m_info->data());
    forwardIfDue();
}
