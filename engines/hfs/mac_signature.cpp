// The signature matcher of the HFS deep scan: the shared matcher with one
// difference in sizing. Types that have no routine of their own, the user's
// among them, are not grown sector by sector: they are carved at their
// record's maximum size.
#include "engines/hfs/mac_file_sys.h"

#include "carving/raw_file_sys.h"
#include "carving/signature_matcher.h"
#include "core/global_app.h"

namespace {

class FixedSizeForOthers final : public CarveSizer {
public:
    explicit FixedSizeForOthers(RawFileSys& carver) : m_carver(carver) {}

    std::optional<bool> sizeMatch(std::uint8_t, bool builtInRoutine, std::uint32_t maxSizeKb, CarveResult& result,
                                  std::uint64_t) override
    {
        if (builtInRoutine)
            return std::nullopt;
        return m_carver.CarveFixedSize(&result, maxSizeKb);
    }

private:
    RawFileSys& m_carver;
};

} // namespace

struct MacFileSys::SignatureMatch {
    SignatureMatch(DriveId drive, SignatureSnapshot::Ptr list)
        : matcher(carver, drive, std::move(list)), sizer(carver)
    {
        matcher.setCarveSizer(&sizer);
    }
    RawFileSys carver;
    SignatureMatcher matcher;
    FixedSizeForOthers sizer;
};

void MacFileSys::SignatureMatchDeleter::operator()(SignatureMatch* match) const
{
    delete match;
}

void MacFileSys::PrepareSignatureMatch()
{
    m_signatureMatch.reset(new SignatureMatch(DriveNumber, GlobalAppInstance().store.ActiveSignatureList.load()));
    if (VolumeSectorCount != 0)
        m_signatureMatch->matcher.setVolumeEnd(VolumeStartSector + VolumeSectorCount);
}

bool MacFileSys::MatchSignature(const std::uint8_t* data, QString* extension, bool carve, CarveResult* result,
                                std::uint64_t diskSector, SkipCoveredClusters* skip)
{
    if (!m_signatureMatch || !data)
        return false;
    return m_signatureMatch->matcher.MatchSignature(data, 512, extension, nullptr, carve, result, diskSector, 0,
                                                    skip) != 0;
}

bool MacFileSys::MayMatchSignature(const std::uint8_t* data, std::size_t bytes) const
{
    return m_signatureMatch && data && m_signatureMatch->matcher.MayMatch(data, bytes);
}
