/*
 * Tests a splitter that cuts a text at markers and collects what follows each marker into the part
 * with that marker's index. Text before the first marker is dropped, and sections of a repeated
 * marker are joined in text order. The result counts the markers whose part is not empty, not the
 * sections found.
 */
#include "support/base/text/SplitAtMarkers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/support_fixture.h"

namespace {

using tstring = std::basic_string<TCHAR>;

class SplitAtMarkersTest : public vqxtest::SupportTest {};

CStringArray Array(std::initializer_list<LPCTSTR> items) {
  CStringArray array;
  for (LPCTSTR item : items) array.Add(item);
  return array;
}

// Copies into standard strings, which compare as a whole vector.
std::vector<tstring> Parts(const CStringArray& parts) {
  std::vector<tstring> out;
  for (INT_PTR i = 0; i < parts.GetSize(); ++i) out.emplace_back(parts[i].GetString());
  return out;
}

TEST_F(SplitAtMarkersTest, CollectsEachMarkersSections) {
  struct Row {
    const char* what;
    LPCTSTR text;
    std::initializer_list<LPCTSTR> markers;
    std::vector<tstring> parts;
    int result;
  } rows[] = {
      {"no marker", TEXT("plain text"), {TEXT("&L"), TEXT("&R")}, {TEXT(""), TEXT("")}, 0},
      {"before the first marker is dropped",
       TEXT("lead&Lleft&Rright"),
       {TEXT("&L"), TEXT("&R")},
       {TEXT("left"), TEXT("right")},
       2},
      {"two in a row: the first is empty", TEXT("&L&Rright"), {TEXT("&L"), TEXT("&R")}, {TEXT(""), TEXT("right")}, 1},
      {"repeated marker joins in text order",
       TEXT("&La&Rb&Lc&Ld"),
       {TEXT("&L"), TEXT("&R")},
       {TEXT("acd"), TEXT("b")},
       2},
      {"without regard to case", TEXT("&lx&ry"), {TEXT("&L"), TEXT("&R")}, {TEXT("x"), TEXT("y")}, 2},
      {"first in list order wins", TEXT("ABc"), {TEXT("A"), TEXT("AB")}, {TEXT("Bc"), TEXT("")}, 1},
      {"markers counted, not sections", TEXT("#a#b#c"), {TEXT("#")}, {TEXT("abc")}, 1},
      {"marker at the very end", TEXT("&Lx&R"), {TEXT("&L"), TEXT("&R")}, {TEXT("x"), TEXT("")}, 1},
      {"empty marker never matches", TEXT("a&Lb"), {TEXT(""), TEXT("&L")}, {TEXT(""), TEXT("b")}, 1},
      {"empty text", TEXT(""), {TEXT("&L")}, {TEXT("")}, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Three old entries outnumber the markers of any row, so they show that the array is emptied
    // and resized to one part per marker.
    CStringArray parts = Array({TEXT("stale"), TEXT("stale"), TEXT("stale")});
    EXPECT_EQ(SplitAtMarkers(row.text, Array(row.markers), parts), row.result);
    EXPECT_EQ(Parts(parts), row.parts);
  }
}

#ifndef UNICODE
// "ポ" is 0x83 0x7C in code page 932: its trail byte is '|'. A marker "|x"
// must not be found across that trail byte and the next character.
TEST_F(SplitAtMarkersTest, StepsOverDoubleByteCharacters) {
  UseJapaneseSystem();
  CStringArray parts;
  // The "|" inside the first character is stepped over, so the match is the later "|X", found
  // without regard to case, and "xy" is dropped as text before it.
  EXPECT_EQ(SplitAtMarkers("\x83\x7Cxy|Xz", Array({"|x"}), parts), 1);
  EXPECT_EQ(Parts(parts), std::vector<tstring>{"z"});
  // A trail byte that is an ASCII letter is not folded: "ア" is 0x83 0x41.
  EXPECT_EQ(SplitAtMarkers("\x83\x61"
                           "a\x83\x41"
                           "b",
                           Array({"\x83\x41"}), parts),
            1);
  // If the trail byte 0x41 were folded to 0x61, the first character would match too and the part
  // would be "ab".
  EXPECT_EQ(Parts(parts), std::vector<tstring>{"b"});
}
#endif

}  // namespace
