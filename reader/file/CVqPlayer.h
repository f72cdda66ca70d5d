// CVqPlayer: the base of the output back ends (the GDI renderer, the PDF
// converter). It adds no data to the spool-file object: it always takes the
// screen's DC as the reference DC for measuring text, and reads the current
// font as TrueType data when `trueType` is set. The 59 operations and their
// base bodies are CVqFile's.
#pragma once

#include "reader/file/CVqFile.h"

class CVqPlayer : public CVqFile {
 public:
  explicit CVqPlayer(BOOL trueType);
  ~CVqPlayer() override;
};
