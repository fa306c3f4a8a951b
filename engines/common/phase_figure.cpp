#include "engines/common/phase_figure.h"

#include <algorithm>

void PhaseFigure::restart()
{
    m_phaseOpen = false;
    m_phaseText.clear();
    m_maximumShown = false;
    m_shown = 0;
    m_from = 0;
    m_to = kScale;
    m_passMax = 0;
    m_passBegins = true;
    m_passSeen = false;
    m_part.reset();
    m_partEnd = kScale;
}

void PhaseFigure::beginPhase()
{
    m_part.reset();
    m_partEnd = kScale;
}

void PhaseFigure::openPhase(const QString& phaseText, bool announce)
{
    const std::optional<std::pair<unsigned long, unsigned long>> part = m_part;
    restart();
    // A part named before the phase's reset is the phase's first.
    m_part = part;
    m_phaseOpen = true;
    m_phaseText = phaseText;
    if (announce)
        m_sink.reset();
}

void PhaseFigure::beginPart(int part, int parts)
{
    if (parts < 1 || part < 0 || part >= parts)
        return;
    const auto at = [parts](int k) {
        return static_cast<unsigned long>(static_cast<unsigned long long>(kScale) * static_cast<unsigned>(k) /
                                          static_cast<unsigned>(parts));
    };
    namePart(at(part), at(part + 1));
}

void PhaseFigure::beginShare(int fromPercent, int toPercent)
{
    if (fromPercent < 0 || toPercent > 100 || fromPercent >= toPercent)
        return;
    namePart(kScale / 100 * static_cast<unsigned long>(fromPercent), kScale / 100 * static_cast<unsigned long>(toPercent));
}

void PhaseFigure::namePart(unsigned long from, unsigned long to)
{
    m_part = std::make_pair(from, to);
    m_passBegins = true;
}

void PhaseFigure::engineReset(const QString& phaseText, bool running)
{
    // A phase begun again under the text it shows goes on: its figure
    // never starts again inside what reads as one phase.
    if (!m_phaseOpen || phaseText != m_phaseText) {
        // The phase left ran to its end: it reads as done.
        if (running)
            completePhase();
        openPhase(phaseText, true);
        return;
    }
    // A pass of the phase ends; the next maximum begins the next one.
    m_passBegins = true;
    m_passMax = 0;
}

void PhaseFigure::engineMaximum(unsigned long maximum, const QString& phaseText)
{
    // A figure with no reset before it (a scan's first) goes on the display
    // as it stands.
    if (!m_phaseOpen)
        openPhase(phaseText, false);
    if (m_passBegins) {
        m_passBegins = false;
        if (m_part) {
            m_from = std::max(m_part->first, m_shown);
            m_to = std::max(m_part->second, m_from);
            m_partEnd = m_to;
            m_part.reset();
        } else {
            m_from = m_passSeen ? m_shown : 0;
            m_to = std::max(m_partEnd, m_from);
        }
        m_passSeen = true;
    }
    // Within a pass a new maximum only rescales the pass.
    m_passMax = maximum;
    if (!m_maximumShown) {
        m_maximumShown = true;
        m_sink.maximum(kScale);
    }
}

void PhaseFigure::engineValue(unsigned long value)
{
    if (m_passMax == 0 || m_passBegins)
        return;
    const unsigned long long done = std::min<unsigned long long>(value, m_passMax);
    const unsigned long span = m_to - m_from;
    const auto figure = static_cast<unsigned long>(
        m_from + static_cast<unsigned long long>(static_cast<long double>(span) * static_cast<long double>(done) /
                                                 static_cast<long double>(m_passMax)));
    show(std::max(figure, m_shown));
}

void PhaseFigure::finish(bool running)
{
    if (running)
        completePhase();
}

void PhaseFigure::completePhase()
{
    if (!m_phaseOpen)
        return;
    if (!m_maximumShown) {
        m_maximumShown = true;
        m_sink.maximum(kScale);
    }
    if (m_shown < kScale)
        show(kScale);
}

void PhaseFigure::show(unsigned long figure)
{
    m_shown = std::min(figure, kScale);
    m_sink.value(m_shown);
}
