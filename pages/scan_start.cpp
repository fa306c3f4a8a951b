/*
 * Holds two process-wide callbacks, a scan starter and an opener of other locations, and launches
 * a page's quick scan through the starter. Each setter returns the callback it displaced, so a
 * caller can put it back later.
 */
#include "pages/scan_start.h"

#include "core/global_app.h"
#include "core/recovery_extensions.h"
#include "pages/page_frame.h"
#include "found/file_type_groups.h"

#include <QPushButton>

#include <utility>

namespace pages {

namespace {

ScanStarter& starterSlot()
{
    // Built on the first call, so installing a starter does not depend on static initialisation
    // order.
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

bool startQuickScanFrom(PageFrame* page)
{
    const ScanStarter& start = scanStarter();
    // Tested before anything changes, so false leaves page and app state untouched.
    if (!start || !page)
        return false;
    GlobalApp& app = GlobalAppInstance();
    BuildRecoveryExtensionList(app.store.RecoveryExtensionList, recoveryCategoriesOf(app.scan),
                               recoveryCategoryLists());
    page->FlatMenuButton->setChecked(false);
    // setChecked() emits no clicked signal, so the handler is called directly.
    page->OnFlatMenuClicked();
    page->hide();
    app.drives.OpticalSource = 0;
    start(page, false);
    return true;
}

} // namespace pages
