/*
 * Answers each filing query through one process-wide pointer to a table of lookups, and gives an
 * empty result when no table is set or its function is null.
 */
#include "found/entry_filing.h"

#include <atomic>

namespace found {

namespace {

// Constant-initialised, so a table installed while libraries load cannot be wiped by a later
// constructor.
constinit std::atomic<const EntryFilingRules*> g_rules{nullptr};

} // namespace

void installEntryFilingRules(const EntryFilingRules* rules)
{
    g_rules.store(rules);
}

std::optional<EntryFiling> filingForScanner(int scannerCode)
{
    // Loaded once, so the test and the call use the same table.
    const EntryFilingRules* rules = g_rules.load();
    return rules && rules->forScanner ? rules->forScanner(scannerCode) : std::nullopt;
}

std::optional<EntryFiling> filingForEntryCode(std::uint8_t entryCode)
{
    const EntryFilingRules* rules = g_rules.load();
    return rules && rules->forEntryCode ? rules->forEntryCode(entryCode) : std::nullopt;
}

std::optional<EntryFiling> filingForOpticalSource()
{
    const EntryFilingRules* rules = g_rules.load();
    return rules && rules->forOpticalSource ? rules->forOpticalSource() : std::nullopt;
}

std::vector<EntryFiling> allFilings()
{
    const EntryFilingRules* rules = g_rules.load();
    return rules && rules->all ? rules->all() : std::vector<EntryFiling>{};
}

} // namespace found
