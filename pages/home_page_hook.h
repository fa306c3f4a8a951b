// Plugs the home page into start-up: when the splash ends it creates the
// home page with every category chosen, shows it, and the page's tool strip
// slides open.
#pragma once

namespace pages {

void installHomePageHooks();

} // namespace pages
