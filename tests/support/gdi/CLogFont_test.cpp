// CLogFont: its stored form in every version, the archive strings, and the
// LOGFONTs and fonts made from it.
#include "support/gdi/CLogFont.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/base/tstring.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/font.h"
#include "platform/gdi/objects.h"
#include "support/base/ArchiveStrings.h"
#include "support/base/ProductInfo.h"
#include "tests/support/support_fixture.h"

namespace vqxtest {
namespace {

using Bytes = std::vector<BYTE>;

// Low byte first, and values beyond 16 bits lose their upper part: 900 (0x384) gives 84 03.
Bytes Word(int value) { return {static_cast<BYTE>(value & 0xFF), static_cast<BYTE>((value >> 8) & 0xFF)}; }

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

Bytes Words(std::initializer_list<int> values) {
  Bytes all;
  for (int value : values) {
    const Bytes word = Word(value);
    all.insert(all.end(), word.begin(), word.end());
  }
  return all;
}

// Saves in version 9, the class's own schema. An archive made over a Bytes pointer stores, while
// one made over data and a length, as in Load, reads.
Bytes Stored(CLogFont& font) {
  Bytes out;
  CArchive archive(&out);
  font.Serialize(archive, 9);
  return out;
}

// Loads `bytes` as a record of `version` into `font`; the bytes left over.
size_t Load(const Bytes& bytes, int version, CLogFont* font) {
  CArchive archive(bytes.data(), bytes.size());
  font->Serialize(archive, version);
  return archive.Remaining();
}

// An ASCII text in the build's characters.
CString Text(const char* ascii) {
  // Copying through the iterators widens each char to a TCHAR, which is right for ASCII text in
  // both builds.
  const std::basic_string<TCHAR> text(ascii, ascii + std::strlen(ascii));
  return CString(text.c_str());
}

bool FaceIs(const CLogFont& font, const char* face) { return font.face == Text(face); }

// The expected or initial values of a CLogFont. The tests fill it by position, with the members in
// the order in which the record stores them.
struct Fields {
  const char* face;
  int size, bold, underline, italic, strikeOut, escapement, charset;
};

void Expect(const CLogFont& font, const Fields& want) {
  EXPECT_TRUE(FaceIs(font, want.face)) << want.face;
  EXPECT_EQ(font.size, want.size);
  EXPECT_EQ(font.bold, want.bold);
  EXPECT_EQ(font.underline, want.underline);
  EXPECT_EQ(font.italic, want.italic);
  EXPECT_EQ(font.strikeOut, want.strikeOut);
  EXPECT_EQ(font.escapement, want.escapement);
  EXPECT_EQ(font.charset, want.charset);
}

// Sets every field Expect compares, so the product's defaults cannot slip into an expectation.
CLogFont Make(const Fields& f) {
  CLogFont font;
  font.face = Text(f.face);
  font.size = f.size;
  font.bold = f.bold;
  font.underline = f.underline;
  font.italic = f.italic;
  font.strikeOut = f.strikeOut;
  font.escapement = f.escapement;
  font.charset = f.charset;
  return font;
}

class LogFontTest : public SupportTest {};

TEST_F(LogFontTest, DefaultsComeFromTheProduct) {
  // Has to precede the constructor below, which takes its face from the product information.
  _tcscpy(MutableProductInfo().DefaultFontFace, TEXT("Liberation Sans"));
  CLogFont font;
  Expect(font, {"Liberation Sans", 12, 0, 0, 0, 0, 0, DEFAULT_CHARSET});
  const CRuntimeClass* cls = RUNTIME_CLASS(CLogFont);
  EXPECT_TRUE(cls->IsNamed("CLogFont"));
  EXPECT_EQ(cls->m_wSchema, VERSIONABLE_SCHEMA | 9);
  // Objects made through the runtime class, as an archive makes them, must start with the same
  // defaults as those constructed directly.
  CObject* made = cls->CreateObject();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetRuntimeClass(), cls);
  Expect(*static_cast<CLogFont*>(made), {"Liberation Sans", 12, 0, 0, 0, 0, 0, DEFAULT_CHARSET});
  delete made;
}

TEST_F(LogFontTest, TheStoredFormIsACountedFaceAndSevenWords) {
  CLogFont font = Make({"Ab", 10, 1, 0, 1, 0, 900, 2});
  // The record is 18 bytes: a count word, two face bytes and seven words for size, bold,
  // underline, italic, strikeout, escapement and charset.
  EXPECT_EQ(Stored(font), Join({Word(2), {'A', 'b'}, Words({10, 1, 0, 1, 0, 900, 2})}));
  CLogFont empty = Make({"", 12, 0, 0, 0, 0, 0, 1});
  EXPECT_EQ(Stored(empty), Join({Word(0), Words({12, 0, 0, 0, 0, 0, 1})})) << "no bytes for an empty face";
}

TEST_F(LogFontTest, EveryValueComesBackInEveryCurrentVersion) {
  const Fields cases[] = {
      {"DejaVu Sans", 12, 0, 0, 0, 0, 0, 1},
      {"", 0, 1, 1, 1, 1, 0, 0},
      {"Liberation Serif", 32767, 1, 0, 0, 1, 3599, 255},
      {"x", 32768, 0, 1, 0, 0, 40000, 128},
      {"y", 65535, 65535, 65535, 65535, 65535, 65535, 65535},
  };
  // All of these versions read the form that Stored writes, including one with a bit set above the
  // low word.
  for (const int version : {0, 1, 6, 9, 0x10006}) {
    for (const Fields& want : cases) {
      CLogFont stored = Make(want);
      const Bytes bytes = Stored(stored);
      // Every field starts with a value that differs from the case's, so a field that loading
      // skipped would be noticed.
      CLogFont loaded = Make({"old", 99, 1, 1, 1, 1, 99, 99});
      // Nothing may be left over; an unread remainder would shift whatever follows the font in an
      // archive.
      EXPECT_EQ(Load(bytes, version, &loaded), 0u) << version;
      Expect(loaded, want);
    }
  }
}

// Fields are stored as 16 bits and read as 0 to 65535; a turn clockwise
// comes back as the same angle counted the other way.
TEST_F(LogFontTest, ValuesOutsideSixteenUnsignedBitsComeBackAsWhatTheyStore) {
  const struct {
    Fields stored, loaded;
  } cases[] = {
      {{"x", -32768, 0, 0, 0, 0, -900, 0}, {"x", 32768, 0, 0, 0, 0, 2700, 0}},  // a quarter turn clockwise
      {{"x", 65537, 0, 0, 0, 0, -1, 0}, {"x", 1, 0, 0, 0, 0, 3599, 0}},
      {{"x", 12, 0, 0, 0, 0, -3600, 0}, {"x", 12, 0, 0, 0, 0, 0, 0}},
      {{"x", 12, 0, 0, 0, 0, -4500, 0}, {"x", 12, 0, 0, 0, 0, 2700, 0}},
  };
  // -900 gains one full turn of 3600 and returns as 2700, and -4500 needs two. The turn must be
  // added before storing: -1 and 65535 share the same 16 bits, yet the test above expects 65535
  // back unchanged. The size is simply cut, so 65537 comes back as 1.
  for (const auto& c : cases) {
    CLogFont stored = Make(c.stored);
    CLogFont loaded;
    EXPECT_EQ(Load(Stored(stored), 9, &loaded), 0u);
    Expect(loaded, c.loaded);
  }
}

// Versions 2 and 3 hold the face in the archive's string form, the others here as a word count and
// bytes. Versions 2 to 5 store the escapement in whole degrees, so 45 loads as 450 tenths;
// versions 1 and 6 already store tenths and keep 45.
TEST_F(LogFontTest, EarlierVersionsLoadWithTheirOwnFaceFormsAndDegrees) {
  const Bytes words7 = Words({10, 1, 0, 1, 0, 45, 2});
  // Version 2 ends after the escapement, with no charset word.
  const Bytes words6 = Words({10, 1, 0, 1, 0, 45});
  const Bytes stringForm = {2, 'A', 'b'};
  // FF FE FF announces a wide string, followed by its length in UTF-16 units and the units
  // themselves, low byte first.
  const Bytes wideStringForm = {0xFF, 0xFE, 0xFF, 2, 'A', 0, 'b', 0};
  const Bytes counted = Join({Word(2), {'A', 'b'}});
  struct Case {
    int version;
    Bytes bytes;
    int escapement;
    int charset;
  } cases[] = {
      {2, Join({stringForm, words6}), 450, 77},  // the charset keeps its value
      {3, Join({stringForm, words7}), 450, 2},  {3, Join({wideStringForm, words7}), 450, 2},
      {4, Join({counted, words7}), 450, 2},     {5, Join({counted, words7}), 450, 2},
      {6, Join({counted, words7}), 45, 2},      {1, Join({counted, words7}), 45, 2},
  };
  for (const Case& c : cases) {
    CLogFont font;
    // A value found in no record, which shows whether the charset was loaded or left alone.
    font.charset = 77;
    EXPECT_EQ(Load(c.bytes, c.version, &font), 0u) << c.version;
    Expect(font, {"Ab", 10, 1, 0, 1, 0, c.escapement, c.charset});
  }
  // With no charset in the record, a new font keeps the one its constructor set.
  CLogFont fresh;
  Load(Join({stringForm, words6}), 2, &fresh);
  EXPECT_EQ(fresh.charset, DEFAULT_CHARSET);
}

TEST_F(LogFontTest, AShortRecordIsRefusedAndKeepsWhatWasRead) {
  CLogFont stored = Make({"Face", 10, 1, 1, 1, 1, 20, 2});
  const Bytes whole = Stored(stored);
  // The whole record has 20 bytes; every shorter length from 0 to 19 must end in an exception.
  for (size_t length = 0; length < whole.size(); ++length) {
    const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length));
    CLogFont font = Make({"old", 99, 0, 0, 0, 0, 99, 99});
    try {
      Load(cut, 9, &font);
      ADD_FAILURE() << "a record of " << length << " bytes loaded";
    } catch (const CArchiveException& e) {
      EXPECT_EQ(e.m_cause, CArchiveException::endOfFile);
    }
    // The face needs 6 bytes, then a field every 2 bytes.
    EXPECT_EQ(FaceIs(font, "Face"), length >= 6) << length;
    // The size word lies in bytes 6 and 7, so it arrives once 8 bytes are there; before that the
    // old 99 stays.
    EXPECT_EQ(font.size, length >= 8 ? 10 : 99) << length;
    // The charset is the last word, bytes 18 and 19, so none of the cut records reaches it.
    EXPECT_EQ(font.charset, 99) << length;
  }
}

TEST_F(LogFontTest, LengthsBeyondTheRecordAreRefusedBeforeAnythingIsRead) {
  const Bytes cases[] = {
      Join({Word(0xFFFF), {'A', 'b', 'c'}}),                                 // a counted face
      {0xFF, 0xFF, 0xFF, 0xF0, 0xFF, 0xFF, 0xFF, 'A'},                       // a string form asking 4 GB
      {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 'A', 0},  // a wide one asking 2 G units
  };
  // Version 9 reads the first case as a counted face; version 3 reads the other two in the string
  // form.
  const int versions[] = {9, 3, 3};
  for (size_t i = 0; i < std::size(cases); ++i) {
    CLogFont font;
    CArchive archive(cases[i].data(), cases[i].size());
    EXPECT_THROW(font.Serialize(archive, versions[i]), CArchiveException) << i;
    // The length has to be compared with what the archive still holds before memory is reserved or
    // text is read. The bytes after the length are therefore still there when the exception
    // arrives.
    EXPECT_GT(archive.Remaining(), 0u) << "the text was not consumed";
  }
}

TEST_F(LogFontTest, ArchiveStringsAreCountedAndCut) {
  // A DBCS record's text is cut to 259 bytes, the rest read past.
  const Bytes long300 = Join({Word(300), Bytes(300, 'x'), Word(7)});
  CArchive reader(long300.data(), long300.size());
  EXPECT_EQ(ReadArchiveStringDbcs(reader).GetLength(), kArchiveDbcsStringKept);
  WORD next = 0;
  reader >> next;
  EXPECT_EQ(next, 7);

  Bytes written;
  CArchive writer(&written);
  // The count is a single word, so 70000 characters are cut to 65535, and the count and text
  // written agree.
  const CString huge(TEXT('z'), 70000);
  WriteArchiveString(writer, huge);
  WriteArchiveString(writer, TEXT(""));
  // Two count bytes and 65535 characters for the long string, then two count bytes alone for the
  // empty one.
  ASSERT_EQ(written.size(), 2u + 65535u + 2u);
  EXPECT_EQ(written[0], 0xFF);
  EXPECT_EQ(written[1], 0xFF);
  CArchive back(written.data(), written.size());
  // This reader returns the whole text, without the 259-byte limit of the DBCS reader.
  EXPECT_EQ(ReadArchiveString(back).GetLength(), 65535);
  EXPECT_TRUE(ReadArchiveString(back).IsEmpty());
}

TEST_F(LogFontTest, OnAJapaneseSystemTheCountIsOfCharacters) {
  UseJapaneseSystem();
  // The product's language name decides how the count is taken, as switching it to English further
  // down shows.
  _tcscpy(MutableProductInfo().SystemLanguageName, TEXT("japanese"));
  // Two characters: katakana A (0x83 0x41) and 'B'; then a word.
  const Bytes record = Join({Word(2), {0x83, 0x41, 'B'}, Word(5)});
  CArchive archive(record.data(), record.size());
  const CString face = ReadArchiveStringDbcs(archive);
#ifdef UNICODE
  EXPECT_EQ(face, CString(u"\u30A2B"));
#else
  EXPECT_EQ(face, CString("\x83\x41"
                          "B"));
#endif
  WORD next = 0;
  archive >> next;
  // Reading 5 proves that the count of two took three bytes; a count of bytes would have left 'B'
  // at the front of this word.
  EXPECT_EQ(next, 5);
  _tcscpy(MutableProductInfo().SystemLanguageName, TEXT("English"));
  // The same record again: now the two counted bytes are 0x83 0x41, and 'B' stays unread in the
  // archive.
  CArchive bytes(record.data(), record.size());
  // Elsewhere the count is of bytes: the double-byte character alone.
#ifdef UNICODE
  EXPECT_EQ(ReadArchiveStringDbcs(bytes), CString(u"\u30A2"));
#else
  EXPECT_EQ(ReadArchiveStringDbcs(bytes), CString("\x83\x41"));
#endif
}

TEST_F(LogFontTest, LogFontsAndFontsFollowTheDevice) {
  CLogFont font = Make({"DejaVu Sans Mono With A Name Longer Than Thirty-One", 12, 1, 1, 0, 1, -450, 0});
  LOGFONTA logFont;
  font.ToLogFont(&logFont);
  // The 51-character face is cut to 31, leaving room for the terminator in the 32-character array.
  EXPECT_EQ(std::strlen(logFont.lfFaceName), static_cast<size_t>(LF_FACESIZE - 1));
  // ToLogFont is given no device, so it stores the 12 points unconverted as a positive height.
  EXPECT_EQ(logFont.lfHeight, 12);
  EXPECT_EQ(logFont.lfWeight, 700);
  EXPECT_EQ(logFont.lfEscapement, -450);
  EXPECT_EQ(logFont.lfOrientation, -450);
  EXPECT_EQ(logFont.lfUnderline, 1);
  EXPECT_EQ(logFont.lfItalic, 0);
  EXPECT_EQ(logFont.lfQuality, PROOF_QUALITY);

  // A font dialog's LOGFONT: 600 weight, a height in pixels.
  LOGFONTA chosen{};
  std::strcpy(chosen.lfFaceName, "DejaVu Serif");
  // A negative height means pixels of character height: 16 * 72 / 96 gives 12 points.
  chosen.lfHeight = -16;
  chosen.lfWeight = 600;
  chosen.lfCharSet = 238;
  CLogFont fromDialog;
  fromDialog.FromLogFont(chosen);
  EXPECT_EQ(fromDialog.size, 12) << "16 pixels at 96 dpi";
  EXPECT_EQ(fromDialog.bold, 1);
  EXPECT_EQ(fromDialog.charset, 238);
  fromDialog.ToLogFont(&logFont);
  // The weight is reduced to a bold flag, so 600 comes back as 700.
  EXPECT_EQ(logFont.lfWeight, 700);
  CLogFont again;
  // Feeds the positive height from ToLogFont back in; converting it as pixels would turn 12 into
  // 9.
  again.FromLogFont(logFont);
  EXPECT_EQ(again.size, 12) << "a positive height is points";

  const HDC screen = GetDC(nullptr);
  // For a real device the points become pixels again: 12 * 96 / 72 is 16, negative to ask for
  // character height and not cell height.
  EXPECT_EQ(fromDialog.GetHeight(screen), -16);
  HFONT made = nullptr;
  ASSERT_TRUE(fromDialog.CreateFont(screen, &made));
  LOGFONTA back{};
  ASSERT_TRUE(GetObjectA(made, sizeof(back), &back));
  EXPECT_EQ(back.lfHeight, -16);
  EXPECT_STREQ(back.lfFaceName, "DejaVu Serif");
  DeleteObject(made);
  ReleaseDC(nullptr, screen);

  platform::MachineProfile printer = ProfileNamed("winxp");
  // At 600 dpi the same 12 points need 100 pixels. The DC is fetched after the profile changes, so
  // that it reports the new resolution.
  printer.dpiY = 600;
  UseProfile(printer);
  const HDC fine = GetDC(nullptr);
  EXPECT_EQ(fromDialog.GetHeight(fine), -100);
  ReleaseDC(nullptr, fine);
}

TEST_F(LogFontTest, CopiesAreWhole) {
  CLogFont original = Make({"Original", 9, 1, 0, 1, 0, 10, 3});
  CLogFont copy(original);
  CLogFont assigned;
  assigned = original;
  // Self-assignment must leave the face and the numbers as they are.
  assigned = assigned;
  // Changed after copying, so a face still shared with the original would show up in both checks
  // below.
  original.face = TEXT("Changed");
  Expect(copy, {"Original", 9, 1, 0, 1, 0, 10, 3});
  Expect(assigned, {"Original", 9, 1, 0, 1, 0, 10, 3});
}

}  // namespace
}  // namespace vqxtest
