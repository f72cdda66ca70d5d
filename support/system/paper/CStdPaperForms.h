// CStdPaperForms: the printer's 55 standard paper forms.
//
// Entry n has id n + 1. Ids 1 to 41 are the DMPAPER ids of the same number,
// 42 to 55 are the product's own. Every entry is portrait (width not above
// height). The table is static and never changes, so the list may be read
// from any thread at any time, also during static initialisation.
#pragma once

#include "support/system/paper/CPaperForms.h"

constexpr WORD kStdPaperFormCount = 55;
extern const PaperForm kStdPaperFormTable[kStdPaperFormCount];

class CStdPaperForms : public CPaperForms {
 public:
  constexpr CStdPaperForms() : CPaperForms(kStdPaperFormTable, kStdPaperFormCount) {}
  ~CStdPaperForms() override;
};

// The module's one list of standard forms.
extern CStdPaperForms StdPaperForms;
