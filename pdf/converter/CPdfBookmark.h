// CPdfBookmark: a bookmark the converter places, with its title in UTF-16
// and what the sheet and the writer made of it.
#pragma once

#include "pdf/converter/CBookmark.h"

// The UTF-16 title's characters, not counting its terminator.
constexpr int kBookmarkTitleMax = 255;

class CPdfBookmark : public CBookmark {
 public:
  WCHAR titleW[kBookmarkTitleMax + 1] = {};  // zero-terminated
  int sheetIndex = -1;                       // its index in the Preview page's list; -1 none
  int outlineIndex = -1;                     // the writer's outline item; -1 none
};
