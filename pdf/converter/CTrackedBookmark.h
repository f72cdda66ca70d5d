// CTrackedBookmark: a bookmark the user edited in the Preview page, as the
// converter receives it to reproduce the edit.
#pragma once

#include "pdf/converter/CBookmark.h"

class CTrackedBookmark : public CBookmark {
 public:
  // Set once the bookmark has been placed or has given its title to a
  // heading; a used bookmark is not placed again.
  int used = 0;
};
