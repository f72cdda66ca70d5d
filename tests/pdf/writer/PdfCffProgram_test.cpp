// What a CIDFont needs of a CFF table: the glyph count and each glyph's
// CID, in tables made here byte by byte (a font named by glyph names and
// CID-keyed fonts with each form of charset), and nothing read outside a
// table cut short anywhere.
#include "pdf/writer/PdfCffProgram.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

void Append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }

// An INDEX of one-byte offsets.
Bytes IndexOf(const std::vector<Bytes>& elements) {
  Bytes out{static_cast<uint8_t>(elements.size() >> 8), static_cast<uint8_t>(elements.size())};
  if (elements.empty()) return out;
  out.push_back(1);
  uint8_t offset = 1;
  out.push_back(offset);
  for (const Bytes& e : elements) out.push_back(offset = static_cast<uint8_t>(offset + e.size()));
  for (const Bytes& e : elements) Append(out, e);
  return out;
}

// A DICT operand in its five-byte form.
Bytes Int32(int32_t value) {
  const auto v = static_cast<uint32_t>(value);
  return {29, static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
          static_cast<uint8_t>(v)};
}

// A CFF table of `glyphs` glyphs (each an endchar): CID-keyed with the
// charset bytes `charset` when given, else named by glyph names.
Bytes CffTable(int glyphs, const std::optional<Bytes>& charset) {
  const Bytes header{1, 0, 4, 4};
  const Bytes names = IndexOf({{'A'}});
  // The top DICT's size does not depend on the offsets it holds.
  auto topDict = [&](int32_t charsetAt, int32_t charStringsAt) {
    Bytes dict;
    if (charset) {
      Append(dict, {139, 139, 139, 12, 30});  // ROS 0 0 0
      Append(dict, Int32(charsetAt));
      dict.push_back(15);
    }
    Append(dict, {30, 0x1F, 12, 31});  // a real operand (1) of an escaped operator
    Append(dict, Int32(charStringsAt));
    dict.push_back(17);
    return dict;
  };
  const size_t before = header.size() + names.size() + IndexOf({topDict(0, 0)}).size() + 4;  // strings, subrs
  const int32_t charsetAt = static_cast<int32_t>(before);
  const int32_t charStringsAt = charsetAt + static_cast<int32_t>(charset ? charset->size() : 0);
  Bytes out = header;
  Append(out, names);
  Append(out, IndexOf({topDict(charsetAt, charStringsAt)}));
  Append(out, {0, 0, 0, 0});  // no strings, no global subroutines
  if (charset) Append(out, *charset);
  Append(out, IndexOf(std::vector<Bytes>(static_cast<size_t>(glyphs), Bytes{14})));
  return out;
}

TEST(PdfCffProgramTest, GlyphsAreCidsByNameOrByTheCharset) {
  const struct Case {
    const char* name;
    int glyphs;
    std::optional<Bytes> charset;
    std::vector<int> cids;  // of glyphs 0 on
  } cases[] = {
      {"named by glyph names", 4, std::nullopt, {0, 1, 2, 3}},
      {"charset format 0", 4, Bytes{0, 0, 5, 0, 9, 0x03, 0xE8}, {0, 5, 9, 1000}},
      {"charset format 1", 4, Bytes{1, 0, 10, 1, 0, 50, 0}, {0, 10, 11, 50}},
      {"charset format 2", 4, Bytes{2, 0x03, 0xE8, 0, 2}, {0, 1000, 1001, 1002}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes table = CffTable(c.glyphs, c.charset);
    CPdfCffProgram program;
    ASSERT_TRUE(program.Parse(table.data(), table.size()));
    EXPECT_EQ(program.GlyphCount(), c.glyphs);
    EXPECT_EQ(program.IsCidKeyed(), c.charset.has_value());
    for (size_t glyph = 0; glyph < c.cids.size(); ++glyph)
      EXPECT_EQ(program.CidOf(static_cast<WORD>(glyph)), c.cids[glyph]) << glyph;
    EXPECT_EQ(program.CidOf(static_cast<WORD>(c.glyphs)), 0) << "a glyph the font lacks";
    // Cut anywhere, the table is refused, and nothing past the cut is read
    // (the sanitizer builds run this).
    for (size_t size = 0; size < table.size(); ++size) {
      const Bytes cut(table.begin(), table.begin() + static_cast<std::ptrdiff_t>(size));
      CPdfCffProgram partial;
      EXPECT_FALSE(partial.Parse(cut.data(), cut.size())) << "cut at " << size;
      EXPECT_EQ(partial.GlyphCount(), 0);
    }
  }
}

TEST(PdfCffProgramTest, TablesThatAreNoCffAreRefused) {
  Bytes table = CffTable(3, std::nullopt);
  CPdfCffProgram program;
  Bytes wrongVersion = table;
  wrongVersion[0] = 2;
  EXPECT_FALSE(program.Parse(wrongVersion.data(), wrongVersion.size()));
  Bytes reservedOperand = CffTable(3, std::nullopt);
  reservedOperand[4 + 6 + 5] = 255;  // the first byte of the top DICT
  EXPECT_FALSE(program.Parse(reservedOperand.data(), reservedOperand.size()));
  // A CID-keyed font whose charset is one of the predefined ones of fonts
  // named by glyph names.
  Bytes predefined = CffTable(3, Bytes{0, 0, 1, 0, 2});
  const size_t charsetOperand = 4 + 6 + 5 + 5;  // header, names, top DICT's INDEX head, ROS
  predefined[charsetOperand + 4] = 1;
  predefined[charsetOperand + 1] = predefined[charsetOperand + 2] = predefined[charsetOperand + 3] = 0;
  EXPECT_FALSE(program.Parse(predefined.data(), predefined.size()));
  EXPECT_FALSE(program.Parse(nullptr, 0));
}

}  // namespace
