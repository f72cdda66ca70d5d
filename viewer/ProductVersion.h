// The product's version text as the user sees it (the About page, the
// settings export file): the product version of the resource library's
// version resource, the library every module of the product checks its own
// version against. Empty without a resource library.
#pragma once

#include "platform/mfc/cstring.h"

CStringA GetProductVersionText();
