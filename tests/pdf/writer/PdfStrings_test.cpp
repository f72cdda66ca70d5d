#include "pdf/writer/PdfStrings.h"

#include <gtest/gtest.h>

#include <string>

#include "support/base/ProductInfo.h"
#include "tests/pdf/pdf_fixture.h"

namespace vqxtest {
namespace {

std::string Str(const CStringA& s) { return std::string(s.GetString(), static_cast<size_t>(s.GetLength())); }

// A reader's view of a literal string: escapes resolved, and a raw CR or CR
// LF taken as one LF, as the PDF standard tells readers to do.
std::string ReadLiteral(const std::string& token) {
  std::string out;
  for (size_t n = 1; n + 1 < token.size(); ++n) {
    const char c = token[n];
    if (c == '\r') {
      out += '\n';
      if (token[n + 1] == '\n') ++n;
    } else if (c != '\\') {
      out += c;
    } else {
      const char e = token[++n];
      if (e == 'n')
        out += '\n';
      else if (e == 'r')
        out += '\r';
      else if (e >= '0' && e <= '7') {
        int value = 0;
        for (int d = 0; d < 3 && token[n] >= '0' && token[n] <= '7'; ++d, ++n) value = value * 8 + token[n] - '0';
        --n;
        out += static_cast<char>(value);
      } else {
        out += e;
      }
    }
  }
  return out;
}

class PdfStringsTest : public PdfTest {};

TEST_F(PdfStringsTest, TextStringsOutsideEncryption) {
  const struct {
    const char* text;
    const char* token;
  } cases[] = {
      {"Plain title", "(Plain title)"},
      {"a (b) c\\d", "(a \\(b\\) c\\\\d)"},
      {"caf\xE9", "(caf\\351)"},
      {"line\r\nend", "(line\\r\\nend)"},
      {"", "()"},
      // Bytes PDFDocEncoding reads otherwise go as UTF-16: the euro sign,
      // a curly quote and the soft hyphen of code page 1252.
      {"\x80 5", "<FEFF20AC00200035>"},
      {"\x93q", "<FEFF201C0071>"},
      {"\xAD", "<FEFF00AD>"},
  };
  for (const auto& c : cases) EXPECT_EQ(Str(MakePdfTextString(c.text)), c.token) << c.text;
}

TEST_F(PdfStringsTest, EveryByteSurvivesALiteral) {
  CStringA all;
  for (int n = 0; n < 256; ++n) all += static_cast<char>(n);
  all += "\r\n\r";
  const std::string token = Str(MakePdfLiteralBytes(all));
  EXPECT_EQ(token.find('\r'), std::string::npos);
  EXPECT_EQ(ReadLiteral(token), Str(all));
}

TEST_F(PdfStringsTest, SingleByteCodePagesOtherThanLatinGoAsUtf16) {
  platform::MachineProfile profile;
  profile.ansiCodePage = 1251;
  UseProfile(profile);
  EXPECT_EQ(Str(MakePdfTextString("\xC0\xE1")), "<FEFF04100431>");
  EXPECT_EQ(Str(MakePdfTextString("abc")), "(abc)");
}

TEST_F(PdfStringsTest, DoubleByteTitleGoesAsUtf16) {
  UseProfile(ProfileNamed("winxp-932"));
  MutableProductInfo().DbcsSystem = 1;
  // "日本" in code page 932, and a half-width katakana, a single byte.
  EXPECT_EQ(Str(MakePdfTextString("\x93\xFA\x96\x7B")), "<FEFF65E5672C>");
  EXPECT_EQ(Str(MakePdfTextString("\xB1")), "<FEFFFF71>");
  // The trail byte of a double-byte name character is escaped with its lead.
  EXPECT_EQ(Str(EscapePdfName("\x96\x7B")), "/#96#7B");
}

TEST_F(PdfStringsTest, HexStrings) {
  const BYTE id[] = {0x00, 0x0D, 0xAB, 0xFF};
  EXPECT_EQ(Str(MakePdfHexString(id, 4)), "<000DABFF>");
  EXPECT_EQ(Str(MakePdfHexString(reinterpret_cast<const BYTE*>("AB"), -1)), "<4142>");
  EXPECT_EQ(Str(MakePdfHexStringW(u"A\u65E5", -1)), "<FEFF004165E5>");
}

// A web address becomes an ASCII URI: characters outside ASCII in UTF-8,
// and every byte a URI cannot hold as "%XX"; escapes already there stay.
TEST_F(PdfStringsTest, UrisAreAsciiWithPercentEscapes) {
  const struct {
    const char* address;
    const char* uri;
  } cases[] = {
      {"http://www.example.com/a/b?c=d&e=f#g", "http://www.example.com/a/b?c=d&e=f#g"},
      {"http://example.com/a b", "http://example.com/a%20b"},
      {"http://example.com/caf\xE9", "http://example.com/caf%C3%A9"},
      {"http://example.com/\x80", "http://example.com/%E2%82%AC"},
      {"http://example.com/(x)", "http://example.com/(x)"},
      {"http://example.com/%41", "http://example.com/%41"},
      {"http://example.com/a\\b\"<>{}|^`", "http://example.com/a%5Cb%22%3C%3E%7B%7D%7C%5E%60"},
      {"mailto:a.b@example.com", "mailto:a.b@example.com"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Str(MakeUriBytes(c.address)), c.uri) << c.address;
  EXPECT_EQ(Str(MakeUriBytes(nullptr)), "");
  // In a double-byte code page too.
  UseProfile(ProfileNamed("winxp-932"));
  MutableProductInfo().DbcsSystem = 1;
  EXPECT_EQ(Str(MakeUriBytes("http://example.jp/\x93\xFA")), "http://example.jp/%E6%97%A5");
}

TEST_F(PdfStringsTest, NamesEscapeEverythingButRegularCharacters) {
  const struct {
    const char* text;
    const char* name;
  } cases[] = {
      {"Arial,BoldItalic", "/Arial,BoldItalic"},
      {"A(B)", "/A#28B#29"},
      {"Two Words", "/Two#20Words"},
      {"x/y%z#w", "/x#2Fy#25z#23w"},
      {"A>>[]{}<", "/A#3E#3E#5B#5D#7B#7D#3C"},
      {"Caf\xE9\x7F", "/Caf#E9#7F"},
      // A name also goes into literal strings (a font's CMap), where a
      // backslash would escape what follows it.
      {"Back\\", "/Back#5C"},
      {"", "/"},
  };
  for (const auto& c : cases) EXPECT_EQ(Str(EscapePdfName(c.text)), c.name) << c.text;
}

}  // namespace
}  // namespace vqxtest
