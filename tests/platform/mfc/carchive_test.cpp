// CArchive: integers and the class library's string forms, and reads that
// do not fit.
#include "platform/mfc/carchive.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

TEST(ArchiveTest, IntegersAreLittleEndian) {
  Bytes out;
  CArchive store(&out);
  EXPECT_TRUE(store.IsStoring());
  // The low byte goes first, so 0x0302 is stored as 2, 3 and the seven bytes come out in counting
  // order.
  store << static_cast<BYTE>(1) << static_cast<WORD>(0x0302) << static_cast<DWORD>(0x07060504);
  EXPECT_EQ(out, (Bytes{1, 2, 3, 4, 5, 6, 7}));
  CArchive load(out.data(), out.size());
  BYTE b = 0;
  WORD w = 0;
  DWORD d = 0;
  load >> b >> w >> d;
  EXPECT_EQ(b, 1);
  EXPECT_EQ(w, 0x0302);
  EXPECT_EQ(d, 0x07060504u);
  EXPECT_EQ(load.Remaining(), 0u);
  EXPECT_THROW(load >> b, CArchiveException);
  EXPECT_THROW(store >> b, CArchiveException) << "a storing archive does not read";
}

// Lengths up to 254 take one byte. From 255 on, 0xFF announces a WORD, so 255 is FF, FF 00. A WORD
// of 0xFFFF announces a DWORD, and 65534 already needs it because the WORD 0xFFFE marks wide text.
TEST(ArchiveTest, StringLengthsTakeTheirMarkers) {
  const struct {
    int length;
    Bytes prefix;
  } cases[] = {
      {0, {0}},
      {254, {254}},
      {255, {0xFF, 0xFF, 0x00}},
      {65533, {0xFF, 0xFD, 0xFF}},
      {65534, {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
  };
  for (const auto& c : cases) {
    const CStringA text('x', c.length);
    Bytes out;
    CArchive store(&out);
    store << text;
    // The letters follow the prefix without a terminator.
    ASSERT_EQ(out.size(), c.prefix.size() + static_cast<size_t>(c.length)) << c.length;
    EXPECT_TRUE(std::equal(c.prefix.begin(), c.prefix.end(), out.begin())) << c.length;
    CArchive load(out.data(), out.size());
    CStringA back;
    load >> back;
    EXPECT_EQ(back, text) << c.length;
    CArchive wideLoad(out.data(), out.size());
    CStringW wide;
    wideLoad >> wide;
    EXPECT_EQ(wide.GetLength(), c.length) << "narrow text read into a wide string";
  }
}

TEST(ArchiveTest, WideStringsAreMarked) {
  Bytes out;
  CArchive store(&out);
  store << CStringW(u"\u00e9t\u00e9");
  // FF FE FF marks wide text; the 3 after it counts characters, so six bytes follow.
  EXPECT_EQ(out, (Bytes{0xFF, 0xFE, 0xFF, 3, 0xE9, 0, 't', 0, 0xE9, 0}));
  CArchive load(out.data(), out.size());
  CStringA narrow;
  load >> narrow;
  EXPECT_EQ(narrow, CStringA("\xE9t\xE9")) << "converted to the ANSI code page";
}

TEST(ArchiveTest, LengthsPastTheEndAreRefusedWithoutReading) {
  // In turn: three letters claimed with two left, a DWORD length of 0xFFFFFFFF with one byte left,
  // two wide characters needing four bytes with three left, and a WORD length cut after its first
  // byte.
  const Bytes cases[] = {
      {3, 'a', 'b'},
      {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 'a'},
      {0xFF, 0xFE, 0xFF, 2, 'a', 0, 'b'},
      {0xFF, 0x10},
  };
  for (const Bytes& bytes : cases) {
    CArchive load(bytes.data(), bytes.size());
    // The old text shows that a failed read leaves its target unchanged.
    CStringA text("kept");
    try {
      load >> text;
      ADD_FAILURE() << "read " << bytes.size() << " bytes";
    } catch (const CArchiveException& e) {
      EXPECT_EQ(e.m_cause, CArchiveException::endOfFile);
    }
    EXPECT_EQ(text, CStringA("kept"));
  }
  // A null pointer makes the stated size of 5 count as 0.
  CArchive empty(nullptr, 5);
  EXPECT_EQ(empty.Remaining(), 0u) << "no bytes without data";
}

}  // namespace
