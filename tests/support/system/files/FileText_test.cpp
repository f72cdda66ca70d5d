/*
 * Checks how File writes formatted text and ASCII85 and how it reads terminated and counted
 * strings. The writing tests produce text.out, close it and compare what is on disk; the reading
 * tests lay out bytes by hand and read them through a File. Most cases sit at a boundary: a buffer
 * size, a length prefix, a partial group or an early end of the file. ASCII85 output is checked
 * against fixed texts, against the separate decoder below and against the length computed in
 * advance.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/base/error.h"
#include "platform/kernel/files.h"
#include "platform/kernel/files/faults.h"
#include "support/system/files/File.h"
#include "tests/support/file_fixture.h"

namespace {

using vqxtest::FileTest;

// Output reads the file from disk, so the tests close their File before they call it.
class FileTextTest : public FileTest {
 protected:
  std::string Output() const { return Content("C:\\text.out"); }
};

TEST_F(FileTextTest, PrintfWritesTextsUpToTheLargestBuffer) {
  // The lengths lie at and beside 516, 4096 and 204800, where an error of one in choosing a buffer
  // would show. Zero covers an empty text.
  for (int length : {0, 515, 516, 517, 600, 4095, 4096, 4097, 204799, 204800}) {
    SCOPED_TRACE(length);
    File file(TEXT("C:\\text.out"), File::kCreate);
    const std::string text(static_cast<size_t>(length), 'x');
    EXPECT_TRUE(file.Printf("%s", text.c_str()));
    file.Close();
    EXPECT_EQ(Output(), text);
  }
}

TEST_F(FileTextTest, PrintfRefusesATextTooLongForAnyBuffer) {
  File file(TEXT("C:\\text.out"), File::kCreate);
  // The "!" in the format brings the result to 204801 characters, one more than the longest text
  // accepted in the test above.
  const std::string text(204800, 'x');
  EXPECT_FALSE(file.Printf("%s!", text.c_str()));
  file.Close();
  EXPECT_EQ(Output(), "") << "nothing of it is written";
}

TEST_F(FileTextTest, PrintfFormatsNumbersAndText) {
  File file(TEXT("C:\\text.out"), File::kCreate);
  EXPECT_TRUE(file.Printf("%d %s %.2f %X\r\n", 7, "abc", 1.5, 255u));
  // A long text between two short ones shows that a change of buffer neither loses nor repeats
  // anything.
  EXPECT_TRUE(file.Printf("%s", std::string(1000, 'y').c_str()));
  EXPECT_TRUE(file.Printf("[%d]", -3));
  file.Close();
  EXPECT_EQ(Output(), "7 abc 1.50 FF\r\n" + std::string(1000, 'y') + "[-3]");
}

TEST_F(FileTextTest, ReadSzStopsAtTheTerminatorOrFails) {
  // 25 is 5 + 1 + 6 + 1 + 12: it leaves out the literal's own closing NUL, so the last word really
  // is unterminated.
  PutFile("C:\\sz.bin", std::string("first\0second\0unterminated", 25));
  File file(TEXT("C:\\sz.bin"), 0);
  char buffer[16];
  EXPECT_TRUE(file.ReadSz(buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "first");
  EXPECT_FALSE(file.ReadSz(buffer, 6)) << "no room for \"second\" and its terminator";
  // The test does not rely on where the failed read left the position and goes back to offset 6,
  // just after the first terminator.
  ASSERT_TRUE(file.Seek(6, FILE_BEGIN));
  EXPECT_TRUE(file.ReadSz(buffer, 7));
  EXPECT_STREQ(buffer, "second");
  // The 12 characters left would fit into the 16 bytes, so it is the end of the file that makes
  // this fail.
  EXPECT_FALSE(file.ReadSz(buffer, sizeof buffer)) << "the file ends first";
  TakeBoxes();
}

// Low byte first: 300 is 0x012C and becomes 2C 01.
std::string Le16(unsigned value) { return {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)}; }
std::string Le32(unsigned value) { return Le16(value & 0xFFFF) + Le16(value >> 16); }
std::string Utf16Le(const std::u16string& text) {
  std::string bytes;
  for (char16_t unit : text) bytes += Le16(unit);
  return bytes;
}

TEST_F(FileTextTest, CountedStringsInEveryLengthForm) {
  const std::string long300(300, 'L');
  const std::string big70000(70000, 'B');
  // A length below 0xFF takes one byte. 0xFF announces a 16-bit length, and 0xFFFF in that place a
  // 32-bit one. The bytes FF FE FF announce UTF-16 text, whose length then follows in the same
  // forms and counts characters, not bytes. Expected texts longer than 63 characters are cut, as
  // the buffer of 64 also has to hold the terminator.
  const struct {
    const char* label;
    std::string bytes;
    std::string expected;
  } cases[] = {
      {"empty", std::string(1, '\0'), ""},
      {"short", "\x05hello", "hello"},
      {"word length", "\xFF" + Le16(300) + long300, long300.substr(0, 63)},
      {"dword length", "\xFF\xFF\xFF" + Le32(70000) + big70000, big70000.substr(0, 63)},
      {"utf-16", "\xFF\xFE\xFF\x03" + Utf16Le(u"caf"), "caf"},
      {"utf-16 with word length", "\xFF\xFE\xFF\xFF" + Le16(4) + Utf16Le(u"caf\u00e9"), "caf\xE9"},
      {"utf-16 cut", "\xFF\xFE\xFF\x50" + Utf16Le(std::u16string(80, u'w')), std::string(63, 'w')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // A second string, "Z", follows each case. It can be read correctly only if the part that did
    // not fit the buffer was skipped too.
    PutFile("C:\\cs.bin", c.bytes + "\x01Z");
    File file(TEXT("C:\\cs.bin"), 0);
    char buffer[64];
    ASSERT_TRUE(file.ReadCountedString(buffer, sizeof buffer));
    EXPECT_EQ(std::string(buffer), c.expected);
    char next[4];
    ASSERT_TRUE(file.ReadCountedString(next, sizeof next)) << "the whole string was consumed";
    EXPECT_STREQ(next, "Z");
  }
  EXPECT_TRUE(TakeBoxes().empty());
}

TEST_F(FileTextTest, TruncatedCountedStringsFail) {
  // In turn: no length at all, 3 of 5 characters, half of a 16-bit length, half of the first of
  // three UTF-16 characters, and a huge 32-bit length with no text. None contains a zero byte, so
  // plain C strings can hold them.
  const char* cases[] = {"", "\x05hel", "\xFF\x2C", "\xFF\xFE\xFF\x03\x63", "\xFF\xFF\xFF\xFF\xFF\xFF\xFF"};
  for (const char* bytes : cases) {
    PutFile("C:\\cs.bin", bytes);
    File file(TEXT("C:\\cs.bin"), 0);
    char buffer[16];
    EXPECT_FALSE(file.ReadCountedString(buffer, sizeof buffer)) << std::strlen(bytes) << " bytes";
  }
  TakeBoxes();
}

// An ASCII85Decode written from the filter's definition, to check the
// encoder against something other than itself.
std::string DecodeAscii85(const std::string& text) {
  std::string out;
  std::string group;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') continue;
    if (c == '~') break;
    if (c == 'z') {
      // A single z stands for four zero bytes.
      out.append(4, '\0');
      continue;
    }
    group += c;
    if (group.size() < 5) continue;
    // Five digits can reach 85^5 - 1 = 4437053124, which does not fit into 32 bits.
    unsigned long long value = 0;
    for (char digit : group) value = value * 85 + static_cast<unsigned>(digit - '!');
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
    group.clear();
  }
  if (!group.empty()) {
    // A partial group of n characters holds n - 1 bytes. It is filled up with u, the highest
    // digit, to make up for the digits the encoder cut off. "Bla" becomes "Blauu", whose top two
    // bytes are "is"; filled with the lowest digit it would give "ir".
    const size_t bytes = group.size() - 1;
    group.append(5 - group.size(), 'u');
    unsigned long long value = 0;
    for (char digit : group) value = value * 85 + static_cast<unsigned>(digit - '!');
    for (size_t i = 0; i < bytes; ++i) out += static_cast<char>((value >> (24 - 8 * i)) & 0xFF);
  }
  return out;
}

TEST_F(FileTextTest, Ascii85KnownVectors) {
  // A line length of 0 means no breaks. Four zero bytes shrink to z only as a full group, so a
  // single one gives "!!". The end mark does not count towards the line length.
  const struct {
    std::string input;
    int lineLength;
    std::string encoded;
  } cases[] = {
      {"", 0, "~>\r\n"},
      {std::string(4, '\0'), 0, "z~>\r\n"},
      {std::string(1, '\0'), 0, "!!~>\r\n"},
      {std::string(5, '\0'), 0, "z!!~>\r\n"},
      {"Man ", 0, "9jqo^~>\r\n"},
      {"\xFF\xFF\xFF\xFF", 0, "s8W-!~>\r\n"},
      {"Man is", 0, "9jqo^Bla~>\r\n"},
      {"Man Man Man ", 10, "9jqo^9jqo^\r\n9jqo^~>\r\n"},
      {std::string(12, '\0'), 2, "zz\r\nz~>\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.encoded);
    File file(TEXT("C:\\text.out"), File::kCreate);
    EXPECT_TRUE(file.WriteAscii85(c.input.data(), static_cast<DWORD>(c.input.size()), c.lineLength));
    file.Close();
    EXPECT_EQ(Output(), c.encoded);
    EXPECT_EQ(DecodeAscii85(c.encoded), c.input);
    // The computed length includes line breaks and the end: for "Man is" it is 8 characters plus
    // the 4 of "~>" and its line end, 12 in all.
    EXPECT_EQ(Ascii85EncodedLength(c.input.data(), static_cast<DWORD>(c.input.size()), c.lineLength, false),
              c.encoded.size());
  }
}

TEST_F(FileTextTest, Ascii85RoundTripsAndItsLengthIsExact) {
  // The fixed seed gives the same bytes in every run, so a failure can be repeated.
  std::mt19937 random(85);
  for (size_t size : {1u, 2u, 3u, 7u, 64u, 1000u, 9001u}) {
    for (int lineLength : {0, 1, 64, 75}) {
      std::string input(size, '\0');
      // About a quarter of the bytes are forced to zero, so that groups of four zeros turn up
      // among the others: around nine in the 2250 full groups of the largest input.
      for (char& c : input) c = static_cast<char>(random() % 4 == 0 ? 0 : random());
      File file(TEXT("C:\\text.out"), File::kCreate);
      ASSERT_TRUE(file.WriteAscii85(input.data(), static_cast<DWORD>(size), lineLength));
      file.Close();
      const std::string encoded = Output();
      EXPECT_EQ(DecodeAscii85(encoded), input) << size << " bytes, lines of " << lineLength;
      EXPECT_EQ(Ascii85EncodedLength(input.data(), static_cast<DWORD>(size), lineLength, false), encoded.size());
    }
  }
}

TEST_F(FileTextTest, Ascii85LengthStopsOnceTheEncodingIsLonger) {
  const std::string text = "abcdefgh";
  // After the first group 5 characters stand against 8 bytes; after the second there are 10, which
  // is more, and counting stops without the end mark. The full length is 10 + 4 = 14.
  EXPECT_EQ(Ascii85EncodedLength(text.data(), 8, 0, true), 10u) << "after the second group";
  EXPECT_EQ(Ascii85EncodedLength(text.data(), 8, 0, false), 14u);
  const std::string zeros(8, '\0');
  // Two z and the 4 characters of the end make 6, which never exceeds the 8 bytes of input.
  EXPECT_EQ(Ascii85EncodedLength(zeros.data(), 8, 0, true), 6u) << "never longer: the whole length";
}

TEST_F(FileTextTest, Ascii85WriteFailureIsAFailure) {
  // The input encodes to 25000 characters before line breaks, enough for more than one write. The
  // first succeeds and the second fails, so an error in a later block has to reach the caller.
  const std::string input(20000, 'q');
  File file(TEXT("C:\\text.out"), File::kCreate);
  platform::InjectFault({platform::FaultOp::Write, u"text.out", 2, ERROR_DISK_FULL});
  EXPECT_FALSE(file.WriteAscii85(input.data(), static_cast<DWORD>(input.size()), 64));
  TakeBoxes();
}

}  // namespace
