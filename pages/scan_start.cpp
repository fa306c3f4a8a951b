#include "pages/scan_start.h"

#include <utility>

namespace pages {

namespace {

ScanStarter& starterSlot()
{
    static ScanStarter starter;
    return starter;
}

OtherLocationOpener& openerSlot()
{
    static OtherLocationOpener opener;
    return opener;
}

} // namespace

OtherLocationOpener setOtherLocationOpener(OtherLocationOpener opener)
{
    return std::exchange(openerSlot(), std::move(opener));
}

const OtherLocationOpener& otherLocationOpener()
{
    return openerSlot();
}

ScanStarter setScanStarter(ScanStarter starter)
{
    return std::exchange(starterSlot(), std::move(starter));
}

const ScanStarter& scanStarter()
{
    return starterSlot();
}

} // namespace pages
