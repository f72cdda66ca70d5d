// CPdfTtf: the tables of an embedded PDF font.
#include "pdf/writer/CPdfTtf.h"

#include <cstring>
#include <iterator>

#include "formats/ttf/CTtfTable.h"

namespace {

constexpr const char* kKeptTables[] = {"cmap", "cvt ", "fpgm", "glyf", "head", "hhea",
                                       "hmtx", "loca", "maxp", "name", "post", "prep"};
constexpr const char* kReadingTables[] = {"OS/2", "GSUB"};

bool Listed(const char* tag, const char* const* tags, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (std::memcmp(tag, tags[i], 4) == 0) return true;
  }
  return false;
}

}  // namespace

// The base constructor would read with the base's table filter: the read
// happens here, where KeepTable is this class's.
CPdfTtf::CPdfTtf(HDC hdc) { (void)ReadFromDC(hdc, 2); }

CPdfTtf::~CPdfTtf() = default;

int CPdfTtf::KeepTable(const char* tableTag, int reading) {
  if (Listed(tableTag, kKeptTables, std::size(kKeptTables))) return 1;
  return reading && Listed(tableTag, kReadingTables, std::size(kReadingTables)) ? 1 : 0;
}

bool CPdfTtf::HasTrueTypeOutlines() {
  const CTtfTable* glyf = FindTable("glyf");
  return glyf != nullptr && glyf->data != nullptr && glyf->length > 0;
}
