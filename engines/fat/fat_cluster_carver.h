// The carving test of the FAT deep scan on one cluster: the signature matcher
// run on the cluster's data, an accepted file queued as a carved file of the
// engine. Used by the cluster loop and by the pass over the free clusters of
// found volumes.
#pragma once

#include "carving/raw_file_sys.h"
#include "carving/signature_matcher.h"

#include <cstdint>
#include <memory>
#include <vector>

class CDosPartition;

class FatClusterCarver {
public:
    explicit FatClusterCarver(CDosPartition& engine);
    // A carver for clusters of `sectorsPerCluster` sectors, whatever size
    // the engine holds now (the folder-start search looks at clusters of a
    // layout before the engine takes one).
    FatClusterCarver(CDosPartition& engine, std::uint32_t sectorsPerCluster);
    ~FatClusterCarver();
    FatClusterCarver(const FatClusterCarver&) = delete;
    FatClusterCarver& operator=(const FatClusterCarver&) = delete;

    // Whether carving is on for this scan (the scan enabled signatures and a
    // geometry, real or stand-in, is in force).
    bool enabled() const { return m_enabled; }
    // Runs the test on cluster `cluster`, whose data (one whole cluster) is
    // at `data`. Returns the number of clusters the carved file covers when
    // its size is trusted (the caller passes over them), else 0.
    std::uint64_t carve(const std::uint8_t* data, std::uint64_t cluster);
    // What carve() does with a cluster, told from its bytes alone: nothing,
    // only forget the name hint and the container kinds a previous match
    // left (a cluster that starts with zeros), or run the match.
    enum class Look : std::uint8_t { Nothing, ForgetsHints, Matches };
    Look look(const std::uint8_t* data) const;
    // What carve() does with a cluster that look() calls ForgetsHints.
    static void forgetHints();
    // The caller's window of `sectors` volume sectors from `sector`, at
    // `data`: when `whole` (every byte was read), the carve routines take
    // their reads inside it from there instead of reading the drive again.
    // The hold ends with the next call and with the carver.
    void holdWindow(std::uint64_t sector, const std::uint8_t* data, std::uint64_t sectors, bool whole);

private:
    class Growth;
    CDosPartition& m_engine;
    RawFileSys m_carver;
    std::unique_ptr<Growth> m_growth;
    std::unique_ptr<SignatureMatcher> m_matcher;
    std::vector<std::uint8_t> m_unit;
    std::uint32_t m_clusterBytes = 0;
    bool m_enabled = false;
    // Whether a unit of zeros holds any signature's header (no catalogue
    // record is made of zeros alone, so a cluster that starts with zeros
    // is passed over).
    bool m_zeroUnitMatches = true;
};
