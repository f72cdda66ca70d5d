// The pages of the viewer's property sheet and which of them a sheet
// shows: the set depends on the handler mode and on the product's
// Compatibility word, and its order is the order of the tabs.
#pragma once

#include <vector>

#include "platform/base/types.h"

enum class SheetPage { Preview, Fonts, DocInfo, Security, Links, Bookmarks, Settings, About };

// The pages a sheet of `mode` (HANDLER_MODE_...) shows, in tab order: the
// preview only in the viewer, none but About where the sheet only lends its
// pages to the printer's device sheet, and each other page unless its Compatibility bit
// hides it. About is always there.
std::vector<SheetPage> SheetPageSet(int mode, DWORD compatibility);
