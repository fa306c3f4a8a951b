// The hand-overs from the location page to the pages that take over from it.
//
// When the user presses Scan with a volume, a CD/DVD drive, the Desktop,
// My Documents or a folder chosen, the location page resolves and checks the
// source, writes it into GlobalApp (current drive, optical source, location
// mode, chosen folder), slides its tool strip shut, hides itself and calls
// the installed starter. The starter replaces the results window by a fresh
// one whose OnGoBack() leads to `callingPage`'s OnThisPage(), starts a deep
// scan when `deep` is set and a quick scan otherwise, and shows the window.
//
// The page calls the starter only with a source: a deep scan never starts
// without one.
#pragma once

#include <functional>

class QObject;

namespace pages {

using ScanStarter = std::function<void(QObject* callingPage, bool deep)>;

// Installs the starter (an empty one removes it); returns the previous one.
ScanStarter setScanStarter(ScanStarter starter);
// The installed starter; empty when none is installed.
const ScanStarter& scanStarter();

class PageFrame;
// A page's quick scan of the current drive: the extension list of the chosen
// categories is built, the page's strip slides shut, the page hides, and the
// starter opens a fresh results window whose Back leads to the page. False
// (nothing done) without an installed starter.
bool startQuickScanFrom(PageFrame* page);

// The other locations: the lost-partition page, the disk-image choice and
// the RAID build dialog. The opener shows the page or dialog for `page` (the
// location page, whose OnThisPage() a page that takes over returns to).
enum class OtherLocation { LostPartition, DiskImage, Raid };
using OtherLocationOpener = std::function<void(QObject* page, OtherLocation location)>;
OtherLocationOpener setOtherLocationOpener(OtherLocationOpener opener);
const OtherLocationOpener& otherLocationOpener();

} // namespace pages
