// Help for the pages: the shared help of every window (widgets/help.h).
#pragma once

#include "widgets/help.h"

namespace pages {

using ui::helpLanguageCode;
using ui::helpUrl;
using ui::kOnlineHelpSetting;
using ui::localHelpUrl;
using ui::onlineHelpUrl;
using ui::openHelpTopic;

} // namespace pages
