// PaperForm: one paper of a paper list (standard forms and custom papers),
// with the texts that show its size.
//
// Sizes are micrometres of the portrait form (width not above height for every
// standard form). Texts come from the resource library: kStrSizeInInches and
// kStrSizeInMillimetres (the size in inches and in millimetres, ^1 and ^2 the
// two lengths), kStrPortrait and kStrLandscape (portrait, landscape); without
// the library they are empty. Re-entrant; no state.
#pragma once

#include "platform/base/types.h"
#include "platform/mfc/cstring.h"

// The length of the name field, terminator included.
constexpr int kPaperNameSize = 64;
// The size text of FormatSize, terminator included.
constexpr int kPaperSizeTextSize = 80;
// Paper ids from here on are custom papers.
constexpr int kFirstCustomPaperId = 257;

// Units a paper is shown in.
constexpr WORD kPaperUnitsInches = 1;
constexpr WORD kPaperUnitsMillimetres = 2;

struct PaperForm {
  WORD id;                     // 1-55 standard forms, 257 and up custom papers
  TCHAR name[kPaperNameSize];  // form name
  LONG width;                  // micrometres
  LONG height;                 // micrometres
  WORD units;                  // kPaperUnitsInches or kPaperUnitsMillimetres

  // FormatLength (LengthText.h) of the width or height in the form's units
  // into `out` of `size` characters.
  void FormatWidth(LPTSTR out, int size) const;
  void FormatHeight(LPTSTR out, int size) const;

  // The size text, "8.5 x 11 in" and the like, into `out` of
  // kPaperSizeTextSize characters: the width first for a portrait
  // orientation (1) and for none (0), the height first for any other.
  // Empty for units other than inches and millimetres.
  void FormatSize(LPTSTR out, int orientation) const;

  // The name; for a non-zero orientation ", " and the orientation's word
  // (portrait for 1, landscape for any other); then, when a size is asked
  // for and the name does not already hold one (" x "), " - " and the size
  // text.
  CString GetDescription(int orientation, bool withSize) const;
};
