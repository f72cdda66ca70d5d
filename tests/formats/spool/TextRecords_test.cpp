// The text records decoded on their own: every layout of OpTextEx, bodies
// cut short at every byte, the text state change, and the joining of runs
// on one baseline.
#include "formats/spool/TextRecords.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "reader/player/CMergedTextRun.h"
#include "testing/LittleEndianBytes.h"

using fixtures::Bytes;
using fixtures::LittleEndianBytes;

namespace {

// An OpTextEx body written field by field from the format.
Bytes TextExBody(uint8_t flags, const std::string& ansi, const std::u16string& wide,
                 const std::vector<uint16_t>& glyphs, int16_t x, int16_t y, const std::vector<int16_t>& ansiAdvances,
                 const std::vector<int16_t>& wideAdvances) {
  // The order of the writes is the layout under test: flags, ANSI part, the shared count, UTF-16
  // units, glyph ids, position, then ANSI and wide advances. No length is checked, so the lists
  // passed in must agree with each other and with the flags.
  LittleEndianBytes body;
  body.U8(flags);
  if (flags & 0x80) {
    // The count leaves out the closing zero: "Hi" is written as 2, 'H', 'i', 0.
    body.U8(static_cast<uint32_t>(ansi.size()));
    for (unsigned char c : ansi) body.U8(c);
    body.U8(0);
  }
  // UTF-16 units and glyph ids share one count byte. With both flags set it is taken from wide, so
  // glyphs must hold as many entries or the decoder would look for the position in the wrong
  // place.
  if (flags & 0x60) body.U8(static_cast<uint32_t>((flags & 0x40) ? wide.size() : glyphs.size()));
  if (flags & 0x40) {
    for (char16_t c : wide) body.U16(c);
    // Only the character parts end in a zero; the glyph ids below have no terminator.
    body.U16(0);
  }
  if (flags & 0x20) {
    for (uint16_t g : glyphs) body.U16(g);
  }
  // The position is written whatever the flags are, so a body with flags 0x00 is 1 + 4 = 5 bytes.
  body.I16(x).I16(y);
  // The advances carry no count of their own. The decoder can only size them from the character
  // counts, so callers pass one advance per character, the last one included.
  for (int16_t a : ansiAdvances) body.I16(a);
  for (int16_t a : wideAdvances) body.I16(a);
  return body.bytes;
}

// The bytes in a heap block of their own size, so that a read past them is
// caught by the address sanitizer.
std::unique_ptr<BYTE[]> Exact(const Bytes& bytes, size_t length) {
  std::unique_ptr<BYTE[]> copy(new BYTE[length ? length : 1]);
  // length may be smaller than the body, which is how the callers cut it short, but must not be
  // larger than it.
  std::copy(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length), copy.get());
  return copy;
}

// One body and where each part should be found in it. For "Hi" the flags are at 0, the count at 1,
// the letters at 2, their zero at 4, the position at 5 and two advances at 9, which makes 13
// bytes.
struct LayoutCase {
  const char* name;
  Bytes body;
  // Expected offsets in the body (-1: absent) and counts.
  int ansiCount, ansiAt, wideCount, wideAt, glyphsAt, positionAt, ansiAdvancesAt, wideAdvancesAt;
};

TEST(TextExLayoutTest, EachFlagCombinationPlacesItsParts) {
  // wideCount is also the number of glyph ids, so the 0x20 case expects 3 with no UTF-16 part. In
  // the 0xC0 case the ANSI part ends at 3, the second count is at 4 and 'B' at 5, so UTF-16 units
  // can start at an odd offset.
  const LayoutCase cases[] = {
      {"ansi 0x80", TextExBody(0x80, "Hi", u"", {}, 7, -8, {5, 0}, {}), 2, 2, 0, -1, -1, 5, 9, -1},
      {"utf-16 0x40", TextExBody(0x40, "", u"ab", {}, 7, -8, {}, {6, 0}), 0, -1, 2, 2, -1, 8, -1, 12},
      {"glyph ids 0x20", TextExBody(0x20, "", u"", {3, 4, 5}, 7, -8, {}, {1, 2, 0}), 0, -1, 3, -1, 2, 8, -1, 12},
      // Three UTF-16 characters, a zero WCHAR, three glyph ids, the
      // position, three advances.
      {"utf-16 and glyph ids 0x60", TextExBody(0x60, "", u"xyz", {9, 8, 7}, 7, -8, {}, {1, 2, 0}), 0, -1, 3, 2, 10, 16,
       -1, 20},
      {"ansi and utf-16 0xC0", TextExBody(0xC0, "A", u"B", {}, 7, -8, {4}, {5}), 1, 2, 1, 5, -1, 9, 13, 15},
      {"no characters 0x00", TextExBody(0x00, "", u"", {}, 7, -8, {}, {}), 0, -1, 0, -1, -1, 1, -1, -1},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto body = Exact(c.body, c.body.size());
    TextExInfo run;
    ASSERT_TRUE(DecodeTextEx(body.get(), static_cast<DWORD>(c.body.size()), &run));
    // The decoded parts are pointers into the body, not copies, so subtracting the start of the
    // block gives their offsets. A null pointer marks an absent part and becomes -1.
    const auto at = [&](const BYTE* part) { return part ? static_cast<int>(part - body.get()) : -1; };
    EXPECT_EQ(run.flags, c.body[0]);
    EXPECT_EQ(run.ansiCount, c.ansiCount);
    EXPECT_EQ(at(run.ansi), c.ansiAt);
    EXPECT_EQ(run.wideCount, c.wideCount);
    EXPECT_EQ(at(run.wide), c.wideAt);
    EXPECT_EQ(at(run.glyphs), c.glyphsAt);
    EXPECT_EQ(at(run.positionBytes), c.positionAt);
    EXPECT_EQ(run.position.x, 7);
    EXPECT_EQ(run.position.y, -8);
    EXPECT_EQ(at(run.ansiAdvances), c.ansiAdvancesAt);
    EXPECT_EQ(at(run.wideAdvances), c.wideAdvancesAt);
    // The size reported is what the record used; equality shows that no byte was left over or
    // counted twice.
    EXPECT_EQ(run.size, c.body.size());
    // Every shorter body is refused without a read past it.
    for (size_t length = 0; length < c.body.size(); ++length) {
      const auto cut = Exact(c.body, length);
      EXPECT_FALSE(DecodeTextEx(cut.get(), static_cast<DWORD>(length), &run)) << length;
    }
  }
}

TEST(TextExLayoutTest, TheAdvancesAndUnitsReadAsTheFileHasThem) {
  const Bytes bytes = TextExBody(0x60, "", u"\u00e9\u3042", {0x1234, 0xFFFF}, -1, 2, {}, {-300, 0});
  TextExInfo run;
  ASSERT_TRUE(DecodeTextEx(bytes.data(), static_cast<DWORD>(bytes.size()), &run));
  // The index counts 16-bit units, not bytes: unit 1 is read from bytes 2 and 3 of the part.
  EXPECT_EQ(TextUnit(run.wide, 0), 0x00E9);
  EXPECT_EQ(TextUnit(run.wide, 1), 0x3042);
  // Glyph ids are unsigned, so 0xFFFF must not come back as -1, while the advance below is signed
  // and must keep its -300.
  EXPECT_EQ(TextUnit(run.glyphs, 1), 0xFFFF);
  EXPECT_EQ(TextAdvance(run.wideAdvances, 0), -300);
}

TEST(TextStateDecodeTest, OnlyTheFieldsOfTheMaskAreReadInTheirOrder) {
  // Mask 0x48: text colour, then background mode.
  LittleEndianBytes body;
  // The body is 1 + 4 + 1 = 6 bytes. Nothing is stored for fields whose bit is clear, so the mode
  // byte follows the colour directly.
  body.U8(0x48).U32(0x00123456).U8(2);
  TextState change;
  ASSERT_TRUE(DecodeTextState(body.bytes.data(), static_cast<DWORD>(body.Size()), &change));
  EXPECT_EQ(change.mask, 0x48);
  EXPECT_EQ(change.textColour, 0x00123456u);
  EXPECT_EQ(change.backgroundMode, 2);
  // Fields outside the mask stay zero in a fresh TextState, so a reader has to look at the mask to
  // tell "not set" from "set to zero".
  EXPECT_EQ(change.fontId, 0u);
  EXPECT_EQ(change.codePage, 0u);

  LittleEndianBytes all;
  // Five mask bits are set and five fields follow, four of 32 bits and one of 8, which makes 18
  // bytes. The font id and code page were zero after the first decode, so the values checked below
  // can only come from this one.
  all.U8(0xF8).U32(0x20000040).U32(1).U32(2).U32(932).U8(1);
  ASSERT_TRUE(DecodeTextState(all.bytes.data(), static_cast<DWORD>(all.Size()), &change));
  EXPECT_EQ(change.fontId, 0x20000040u);
  EXPECT_EQ(change.backgroundColour, 2u);
  EXPECT_EQ(change.codePage, 932u);
  // Lengths 0 to 17 end before or inside each of the fields, and the mask promises all five, so
  // none of these cuts may pass.
  for (size_t length = 0; length < all.Size(); ++length) {
    const auto cut = Exact(all.bytes, length);
    EXPECT_FALSE(DecodeTextState(cut.get(), static_cast<DWORD>(length), &change)) << length;
  }

  const TextState reset = PageDefaultTextState();
  EXPECT_EQ(reset.backgroundColour, 0xFFFFFFu);
  EXPECT_EQ(reset.backgroundMode, kBackgroundTransparent);
  // The OR is zero only if all four fields are zero, so one check covers them. The zero mask means
  // that this state names no field as changed.
  EXPECT_EQ(reset.mask | reset.fontId | reset.textColour | reset.codePage, 0u);
}

TEST(TextDecodeTest, TheShortFormTakesItsCharacterWidthFromTheFile) {
  LittleEndianBytes ansi;
  // The short form has no flags byte: count, characters, zero, position, advances. Here that is 1
  // + 2 + 1 + 4 + 4 = 12 bytes.
  ansi.U8(2).U8('o').U8('k').U8(0).I16(3).I16(4).I16(10).I16(0);
  LittleEndianBytes wide;
  // The same text with 16-bit characters takes 1 + 4 + 2 + 4 + 4 = 15 bytes. The body does not say
  // which width it uses, so the caller passes it; the 12 ANSI bytes read as wide would need these
  // 15.
  wide.U8(2).U16('o').U16('k').U16(0).I16(3).I16(4).I16(10).I16(0);
  TextInfo text;
  ASSERT_TRUE(DecodeText(ansi.bytes.data(), static_cast<DWORD>(ansi.Size()), false, &text));
  EXPECT_EQ(text.position.x, 3);
  EXPECT_EQ(TextAdvance(text.advances, 0), 10);
  ASSERT_TRUE(DecodeText(wide.bytes.data(), static_cast<DWORD>(wide.Size()), true, &text));
  EXPECT_EQ(TextUnit(text.characters, 1), 'k');
  EXPECT_EQ(text.position.y, 4);
  // Read as UTF-16, the ANSI body runs short.
  EXPECT_FALSE(DecodeText(ansi.bytes.data(), static_cast<DWORD>(ansi.Size()), true, &text));
}

// --- Joining runs -------------------------------------------------------------

TextExInfo Decoded(const Bytes& body) {
  // The result points into body, so body must live as long as the result is used. A temporary
  // passed here lasts to the end of the full expression, which covers a Start, Accepts or Append
  // around it.
  TextExInfo run;
  // EXPECT is used because the fatal ASSERT macros can't be used in a function that returns a
  // value.
  EXPECT_TRUE(DecodeTextEx(body.data(), static_cast<DWORD>(body.size()), &run));
  return run;
}

TEST(MergedTextRunTest, ARunJoinsWhenItStartsRightOfTheLastCharacterOnTheSameBaseline) {
  // The characters stand at x 100, 110 and 120. EndX is the position of the last one, so its own
  // advance is not added.
  const Bytes a = TextExBody(0x40, "", u"abc", {}, 100, 50, {}, {10, 10, 0});
  struct Case {
    const char* name;
    Bytes next;
    bool joins;
  };
  // Apart from the first, each case breaks a single condition: a start not strictly right of 120,
  // another y, a different set of parts, or nothing to add.
  const Case cases[] = {
      {"right of x 120", TextExBody(0x40, "", u"de", {}, 130, 50, {}, {7, 0}), true},
      {"at x 120, the last character's x", TextExBody(0x40, "", u"de", {}, 120, 50, {}, {7, 0}), false},
      {"another baseline", TextExBody(0x40, "", u"de", {}, 130, 51, {}, {7, 0}), false},
      {"glyph ids as well", TextExBody(0x60, "", u"de", {1, 2}, 130, 50, {}, {7, 0}), false},
      {"ANSI instead", TextExBody(0x80, "de", u"", {}, 130, 50, {7, 0}, {}), false},
      {"no characters", TextExBody(0x40, "", u"", {}, 130, 50, {}, {}), false},
  };
  for (const Case& c : cases) {
    // A new run for each case, so that the answer depends on A and the case alone.
    CMergedTextRun run;
    ASSERT_TRUE(run.Start(Decoded(a)));
    EXPECT_EQ(run.EndX(), 120);
    EXPECT_EQ(run.Accepts(Decoded(c.next)), c.joins) << c.name;
  }

  CMergedTextRun run;
  ASSERT_TRUE(run.Start(Decoded(a)));
  ASSERT_TRUE(run.Append(Decoded(cases[0].next)));
  // After the join the last character is 'e', at 130 + 7 = 137; its own advance of 0 is again left
  // out.
  EXPECT_EQ(run.EndX(), 137);
  std::vector<BYTE> merged;
  ASSERT_TRUE(run.Encode(&merged));
  EXPECT_EQ(Bytes(merged.begin(), merged.end()), TextExBody(0x40, "", u"abcde", {}, 100, 50, {}, {10, 10, 10, 7, 0}))
      << "the last advance of A becomes the gap 130 - 120";
}

TEST(MergedTextRunTest, AnsiRunsAndGlyphRunsJoinTheirOwnParts) {
  CMergedTextRun ansi;
  ASSERT_TRUE(ansi.Start(Decoded(TextExBody(0x80, "ab", u"", {}, -20, 5, {4, 0}, {}))));
  // The body has a name because next points into it and is used by two statements; a temporary
  // would be gone before Accepts.
  const Bytes nextBody = TextExBody(0x80, "c", u"", {}, -10, 5, {3}, {});
  const TextExInfo next = Decoded(nextBody);
  ASSERT_TRUE(ansi.Accepts(next));
  ASSERT_TRUE(ansi.Append(next));
  std::vector<BYTE> merged;
  ASSERT_TRUE(ansi.Encode(&merged));
  // 'b' stands at -20 + 4 = -16 and the next run starts at -10, so the old last advance 0 becomes
  // 6. The last advance of the joined run, 3, is kept.
  EXPECT_EQ(Bytes(merged.begin(), merged.end()), TextExBody(0x80, "abc", u"", {}, -20, 5, {4, 6, 3}, {}));

  CMergedTextRun both;
  ASSERT_TRUE(both.Start(Decoded(TextExBody(0x60, "", u"ab", {11, 12}, 0, 0, {}, {5, 0}))));
  // The run ends at 0 + 5 = 5 and the next starts at 9, which gives the advance 4. The glyph ids
  // are joined along with the characters, because one count covers both.
  ASSERT_TRUE(both.Append(Decoded(TextExBody(0x60, "", u"c", {13}, 9, 0, {}, {2}))));
  // merged still holds the ANSI result, so Encode has to replace the contents and not add to them.
  ASSERT_TRUE(both.Encode(&merged));
  EXPECT_EQ(Bytes(merged.begin(), merged.end()), TextExBody(0x60, "", u"abc", {11, 12, 13}, 0, 0, {}, {5, 4, 2}));
}

TEST(MergedTextRunTest, CountsStayWithinWhatACountByteHolds) {
  const std::vector<int16_t> advances200(200, 1);
  const std::vector<int16_t> advances100(100, 1);
  const std::vector<int16_t> advances55(55, 1);
  CMergedTextRun run;
  // 200 advances of 1 put the last character at x 199. The runs tried below start at 500 on the
  // same baseline, so only the count can refuse them.
  ASSERT_TRUE(run.Start(Decoded(TextExBody(0x40, "", std::u16string(200, u'x'), {}, 0, 0, {}, advances200))));
  EXPECT_FALSE(run.Accepts(Decoded(TextExBody(0x40, "", std::u16string(100, u'y'), {}, 500, 0, {}, advances100))))
      << "200 + 100 is more than 255";
  // 200 + 55 = 255 is the largest total that one byte holds, so it is still accepted.
  EXPECT_TRUE(run.Accepts(Decoded(TextExBody(0x40, "", std::u16string(55, u'y'), {}, 500, 0, {}, advances55))));

  CMergedTextRun ansi;
  ASSERT_TRUE(ansi.Start(Decoded(TextExBody(0x80, std::string(200, 'x'), u"", {}, 0, 0, advances200, {}))));
  // The ANSI count is a separate byte in the body and needs the same limit.
  EXPECT_FALSE(ansi.Accepts(Decoded(TextExBody(0x80, std::string(100, 'y'), u"", {}, 500, 0, advances100, {}))));
}

TEST(MergedTextRunTest, PositionsAreSixteenBitAsTheFileWroteThem) {
  // 32760 + 10 wraps to -32766: a run right of it starts at a larger x only
  // when compared in 16 bits.
  CMergedTextRun run;
  ASSERT_TRUE(run.Start(Decoded(TextExBody(0x40, "", u"ab", {}, 32760, 0, {}, {10, 0}))));
  EXPECT_EQ(run.EndX(), -32766);
  EXPECT_TRUE(run.Accepts(Decoded(TextExBody(0x40, "", u"c", {}, -32760, 0, {}, {0}))));
}

}  // namespace
