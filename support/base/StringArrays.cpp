// Searches and sorts of string arrays without regard to case.
#include "support/base/StringArrays.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/base/tstring.h"

int FindInStringArray(const CStringArray& array, LPCTSTR text) {
  for (INT_PTR i = 0; i < array.GetSize(); ++i) {
    // The index goes up by one so that 0 stays free to mean "none": a match in the first element
    // returns 1.
    if (_tcsicmp(array[i], text) == 0) return static_cast<int>(i + 1);
  }
  return 0;
}

void SortStringArrayNoCase(CStringArray* array, INT_PTR count) {
  if (count < 0 || count > array->GetSize()) count = array->GetSize();
  std::vector<CString> strings;
  strings.reserve(static_cast<size_t>(count));
  // The strings are moved out, sorted in the vector and moved back into the same first `count`
  // places, so the elements from `count` on keep their content and position.
  for (INT_PTR i = 0; i < count; ++i) strings.push_back(std::move(array->ElementAt(i)));
  std::sort(strings.begin(), strings.end(), [](const CString& a, const CString& b) { return _tcsicmp(a, b) < 0; });
  for (INT_PTR i = 0; i < count; ++i) array->ElementAt(i) = std::move(strings[static_cast<size_t>(i)]);
}
