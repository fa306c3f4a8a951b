// The figure a scan shows for its phase, made from the passes the engine
// counts. An engine counts each pass against a maximum of its own (blocks,
// clusters, records, folders listed); the display shows one figure per
// phase, from 0 to kScale, that never goes back inside the phase: the
// passes of a phase share its range.
//
// A phase begins with a reset the engine shows under another phase text
// than the phase showing (or with none showing, as a scan begins); a phase
// begun again under the text it shows goes on, its figure held. An engine that runs several passes in a phase names each
// with beginPart (part k of n takes the k-th n-th of the range) or
// beginShare (a share of it in percent). A pass the engine does not name
// goes on from the figure shown to the end of the part it falls in (the
// range, when none was named). A phase that ran to its end shows its whole before the next one
// begins, so that a phase with nothing to count still reads as done.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

class PhaseFigure {
public:
    static constexpr unsigned long kScale = 1000000;

    struct Sink {
        std::function<void()> reset;                 // a phase begins
        std::function<void(unsigned long)> maximum;  // always kScale
        std::function<void(unsigned long)> value;
    };
    explicit PhaseFigure(Sink sink) : m_sink(std::move(sink)) {}

    // A scan begins: nothing is showing.
    void restart();
    // The engine begins a phase (its reset follows): a part named before
    // is the last phase's.
    void beginPhase();
    // The passes that follow are part `part` (from 0) of `parts`, or take
    // the share from `fromPercent` to `toPercent` of the range. The first
    // pass of a part takes it whole; a pass after it that no part names goes
    // on from the figure shown to the part's end.
    void beginPart(int part, int parts);
    void beginShare(int fromPercent, int toPercent);
    // What the engine shows of its passes; `phaseText` is the text in force,
    // `running`: no stop was asked for (a phase left for the next shows its
    // whole only then).
    void engineReset(const QString& phaseText, bool running);
    void engineMaximum(unsigned long maximum, const QString& phaseText);
    void engineValue(unsigned long value);
    // The scan has returned; `running`: it ran to its end, and its last
    // phase then shows its whole.
    void finish(bool running);

    unsigned long shown() const { return m_shown; }

private:
    // `announce`: the engine showed a reset, which the display shows.
    void openPhase(const QString& phaseText, bool announce);
    void completePhase();
    void show(unsigned long figure);

    Sink m_sink;
    bool m_phaseOpen = false;      // a phase's reset was shown
    QString m_phaseText;
    bool m_maximumShown = false;
    unsigned long m_shown = 0;
    // The range of the pass showing and the engine's maximum for it.
    unsigned long m_from = 0;
    unsigned long m_to = kScale;
    unsigned long m_passMax = 0;
    bool m_passBegins = true;      // the next maximum begins a pass
    bool m_passSeen = false;       // a pass was counted in this phase
    // The part named for the next pass, and the end of the part showing.
    std::optional<std::pair<unsigned long, unsigned long>> m_part;
    unsigned long m_partEnd = kScale;
    void namePart(unsigned long from, unsigned long to);
};
