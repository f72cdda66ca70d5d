// libFuzzer target of the TrueType code: the bytes as a font and as a
// collection, parsed, queried, subset and turned back to file order, and
// renamed in place.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "formats/ttf/CTtc.h"
#include "formats/ttf/CTtf.h"
#include "formats/ttf/TtfRawData.h"
#include "support/system/HeapMemory.h"
#include "tests/fuzz/fuzz_folder.h"

namespace {

void Exercise(CTtf& font) {
  if (!font.Parse()) return;
  for (DWORD c = 0; c < 0x10000; c += 251) font.GlyphToChar(font.CharToGlyph(static_cast<WORD>(c)));
  for (WORD g = 0; g < 64; ++g) {
    TtfHorzMetrics metrics;
    font.GetHorzMetrics(g, &metrics);
    font.GetGlyphData(g, nullptr, nullptr);
    font.GetVerticalGlyph(g);
  }
  BYTE name[66];
  font.GetNameString(3, 1, 0x409, 1, name, sizeof name);
  font.GetSpaceGlyph();
  CTtf copy(font);
  std::vector<WORD> unicodes = {'A', 'B', 0, 0x20AC, 'z'};
  std::vector<WORD> glyphs = {1, 2, 3, 4, 5};
  // Damaged fonts fail here and there: only the safety of failing is under
  // test.
  (void)font.CreateSubset(unicodes.data(), glyphs.data(), static_cast<int>(glyphs.size()), 0x51);
  font.SetByteOrder(0);
  (void)font.Parse();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // A machine root of its own, never the real home folder.
  static const std::string root = MakeFuzzFolder("ttf");
  setenv("VQX_ROOT", root.c_str(), 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  {
    std::vector<BYTE> bytes(data, data + size);
    CTtf font(bytes.data(), static_cast<DWORD>(bytes.size()));
    Exercise(font);
  }
  {
    std::vector<BYTE> bytes(data, data + size);
    CTtc collection(bytes.data(), static_cast<DWORD>(bytes.size()));
    for (CTtf* font = collection.FirstFont(); font != nullptr; font = collection.NextFont()) Exercise(*font);
    collection.RestoreOffsets();
  }
  {
    std::vector<BYTE> bytes(data, data + size);
    char oldName[128];
    char newName[128] = "~VQX3F2A";
    (void)RenameFontInData(bytes.data(), bytes.size(), oldName, sizeof oldName, newName, sizeof newName);
    BYTE* copy = nullptr;
    TtfSegmentCmap reader;
    (void)FindWindowsUnicodeCmap(bytes.data(), bytes.size(), &copy, &reader);  // `copy` tells
    if (copy) SegmentGlyphToChar(&reader, 3);
    FreeMem(copy);
  }
  return 0;
}
