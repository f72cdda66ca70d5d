// The search of a list box's or a combo box's items by their text:
// LB_FINDSTRING, LB_FINDSTRINGEXACT, CB_FINDSTRING and CB_FINDSTRINGEXACT.
//
// Internal to platform/user.
#pragma once

#include <string_view>

#include "platform/base/codepage.h"
#include "platform/base/types.h"

namespace platform {

// The index of the first item after `start` whose text begins with `text`
// (with `exact`: is `text`), without case, going round from the last item
// to the first and on up to `start` itself; -1 when there is none or `text`
// is null. A `start` that is no item's index (-1 among them) searches all
// items from the first. An empty `text` begins every text.
template <typename Items, typename TextOf>
LRESULT FindItemByText(const Items& items, WPARAM start, const char16_t* text, bool exact, TextOf textOf) {
  if (!text || items.empty()) return -1;
  const std::u16string_view wanted(text);
  const size_t count = items.size();
  const size_t first = start < count ? static_cast<size_t>(start) + 1 : 0;
  for (size_t step = 0; step < count; ++step) {
    const size_t index = (first + step) % count;
    std::u16string_view candidate = textOf(items[index]);
    if (!exact) candidate = candidate.substr(0, wanted.size());
    if (CompareNoCase(candidate, wanted) == 0) return static_cast<LRESULT>(index);
  }
  return -1;
}

}  // namespace platform
