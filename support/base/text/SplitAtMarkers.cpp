// Cutting a text into the sections that named markers start.
#include "support/base/text/SplitAtMarkers.h"

#include <algorithm>
#include <vector>

#include "platform/base/codepage.h"
#include "platform/base/tstring.h"
#include "support/base/text/TextUtilities.h"

namespace {

int CharUnitsAt(LPCTSTR p) {
#ifdef UNICODE
  (void)p;
  return 1;
#else
  return IsDBCSLeadByte(static_cast<BYTE>(p[0])) && p[1] ? 2 : 1;
#endif
}

// The index of the first marker in list order that matches at `p`, or -1.
int MatchAt(LPCTSTR p, int remaining, const CStringArray& markers) {
  for (INT_PTR i = 0; i < markers.GetSize(); ++i) {
    const int length = markers[i].GetLength();
    // The check against `remaining` comes before the comparison, so a marker longer than the rest
    // of the text is not compared at all.
    if (length > 0 && length <= remaining && EqualNoCase(p, markers[i], length)) return static_cast<int>(i);
  }
  return -1;
}

// Ends the section that is still open, which can only be the last one. A section of no units, as
// between two adjacent markers, is dropped, so the later steps see only non-empty ones.
void Close(std::vector<MarkerMatch>& sections, int position) {
  if (sections.empty() || sections.back().length != -1) return;
  sections.back().length = position - sections.back().offset;
  if (sections.back().length == 0) sections.pop_back();
}

}  // namespace

int SplitAtMarkers(LPCTSTR text, const CStringArray& markers, CStringArray& parts) {
  parts.RemoveAll();
  parts.SetSize(markers.GetSize());
  if (!text) return 0;
  // An empty marker would match everywhere without moving the scan on.
  int shortest = 0;
  for (INT_PTR i = 0; i < markers.GetSize(); ++i) {
    const int length = markers[i].GetLength();
    if (length > 0 && (shortest == 0 || length < shortest)) shortest = length;
  }
  if (shortest == 0) return 0;

  const int n = static_cast<int>(_tcslen(text));
  std::vector<MarkerMatch> sections;
  int position = 0;
  // Once fewer units are left than the shortest marker has, nothing more can match; the rest goes
  // to the open section, closed at the end of the text.
  while (n - position >= shortest) {
    const int marker = MatchAt(text + position, n - position, markers);
    if (marker < 0) {
      position += CharUnitsAt(text + position);
      continue;
    }
    Close(sections, position);
    position += markers[marker].GetLength();
    sections.push_back({marker, position, -1});  // length -1: still open
  }
  Close(sections, n);

  // The sort must be stable: sections of one marker have to stay in text order for the joining
  // below. With markers "#L" and "#R", "#La#Rb#Lc" gives the parts "ac" and "b" and the result 2.
  std::stable_sort(sections.begin(), sections.end(),
                   [](const MarkerMatch& a, const MarkerMatch& b) { return a.markerIndex < b.markerIndex; });
  int filled = 0;
  for (const MarkerMatch& section : sections) {
    CString& part = parts.ElementAt(section.markerIndex);
    // Sections are never empty here, so a part is empty only before its first section and is
    // counted once.
    if (part.IsEmpty()) ++filled;
    part += CString(text + section.offset, section.length);
  }
  return filled;
}
