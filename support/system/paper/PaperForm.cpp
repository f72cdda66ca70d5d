// PaperForm: the texts that show a paper and its size.
#include "support/system/paper/PaperForm.h"

#include "platform/base/tstring.h"
#include "resources/vqxr132_ids.h"
#include "support/base/text/LengthText.h"
#include "support/base/text/ResourceStrings.h"

namespace {

// Builds the texts that show a paper to the user from its stored name, size and units.
// GetDescription starts with the name and appends the orientation word and the text of FormatSize,
// which in turn puts the two formatted lengths into a resource string that depends on the units.
constexpr int kOrientationTextSize = 32;

}  // namespace

void PaperForm::FormatWidth(LPTSTR out, int size) const { FormatLength(width, units, out, size); }

void PaperForm::FormatHeight(LPTSTR out, int size) const { FormatLength(height, units, out, size); }

void PaperForm::FormatSize(LPTSTR out, int orientation) const {
  // Emptied before the units are checked, so the early return leaves a terminated string.
  out[0] = 0;
  if (units != kPaperUnitsInches && units != kPaperUnitsMillimetres) return;
  TCHAR widthText[kDecimalTextSize];
  TCHAR heightText[kDecimalTextSize];
  FormatWidth(widthText, kDecimalTextSize);
  FormatHeight(heightText, kDecimalTextSize);
  // No orientation shows the form as it is: portrait, width first.
  const bool widthFirst = orientation == 0 || orientation == 1;
  // The lengths are swapped here, not in the form: 8.5 by 11 inches with orientation 2 is passed
  // as 11, then 8.5.
  LoadStringArgs(out, kPaperSizeTextSize, units == kPaperUnitsInches ? kStrSizeInInches : kStrSizeInMillimetres,
                 {widthFirst ? widthText : heightText, widthFirst ? heightText : widthText});
}

CString PaperForm::GetDescription(int orientation, bool withSize) const {
  CString text(name);
  if (orientation != 0) {
    TCHAR word[kOrientationTextSize];
    LoadStringArgs(word, kOrientationTextSize, orientation == 1 ? kStrPortrait : kStrLandscape);
    text += TEXT(", ");
    text += word;
  }
  // A name that already spells out its size would otherwise show it twice.
  if (withSize && !_tcsstr(name, TEXT(" x "))) {
    TCHAR size[kPaperSizeTextSize];
    FormatSize(size, orientation);
    text += TEXT(" - ");
    text += size;
  }
  return text;
}
