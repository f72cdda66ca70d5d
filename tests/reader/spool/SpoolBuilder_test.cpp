// Golden byte dumps of the spool-file builder, worked out by hand from the
// format: they pin the builder, so that the reader is tested against files
// whose every byte is known.
#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "testing/SpoolBuilder.h"
#include "testing/SpoolJobs.h"
#include "tests/reader/spool_fixture.h"

using namespace fixtures;

namespace {

// Reads whitespace-separated hex tokens, so the dumps may be grouped and broken across lines
// freely. An offset such as "0010:" has to be skipped before the conversion: std::stoul stops at
// the colon and would otherwise add a stray byte 0x10. A token that does not start with a hex
// number makes std::stoul throw.
Bytes FromHex(const std::string& text) {
  Bytes bytes;
  std::istringstream in(text);
  std::string token;
  while (in >> token) {
    if (token.back() == ':') continue;  // an offset column
    bytes.push_back(static_cast<uint8_t>(std::stoul(token, nullptr, 16)));
  }
  return bytes;
}

// Reads four bytes with the lowest first: 2C 01 00 00 gives 0x12C, 300. The top byte is widened
// before its shift because a value of 0x80 or more would not fit a signed int, and at() throws
// when the offset runs past the end.
uint32_t DwordAt(const Bytes& bytes, size_t at) {
  return bytes.at(at) | (bytes.at(at + 1) << 8) | (bytes.at(at + 2) << 16) |
         (static_cast<uint32_t>(bytes.at(at + 3)) << 24);
}

// The one-page job in format 12, user mode, UTF-16 strings; 346 bytes.
const char* kOnePageJob = R"(
0000: 51 55 49 4C 01 06 0C 00 00 C0 40 01 02 00 07 14
0010: 0E 00 00 20 00 00 00 00 FF 00 00 00 00 00 00 00
0020: FF FF FF 00 09 80 24 00 00 20 00 00 00 00 00 00
0030: 00 00 00 00 00 00 00 00 00 00 90 01 00 00 00 00
0040: 00 00 07 20 02 22 44 00 65 00 6A 00 61 00 56 00
0050: 75 00 20 00 53 00 61 00 6E 00 73 00 00 00 FF FF
0060: FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF
0070: FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF
0080: FF FF FF FF FF FF 00 00 C8 3C 00 00 00 00 00 00
0090: 00 00 00 00 C8 3C 00 00 00 00 00 00 00 00 00 00
00A0: CE FF 19 00 00 00 05 00 27 06 08 00 0E 00 00 20
00B0: 0E 09 F0 64 00 64 00 58 02 2C 01 13 09 C0 24 00
00C0: 00 20 00 00 00 00 1E 10 40 02 48 00 69 00 00 00
00D0: 64 00 90 01 28 00 00 00 22 0C 00 01 03 02 64 00
00E0: F4 01 58 02 F4 01 06 00 03 00 00 00 15 50 05 00
00F0: 01 00 00 00 80 00 00 00 01 00 00 00 01 00 00 00
0100: 00 00 00 00 02 00 00 00 00 00 00 00 2C 01 64 00
0110: 64 00 58 02 F5 01 FF 7F FF 7F 00 80 00 80 01 00
0120: 00 00 A6 00 00 00 01 00 01 00 F6 09 E4 0C 32 00
0130: 32 00 C4 09 B2 0C 64 00 64 00 58 02 F5 01 17 0A
0140: 44 00 6F 00 63 00 31 00 00 00 18 08 61 00 70 00
0150: 70 00 00 00 26 04 EC 00 00 00
)";

// A format-4 job in ANSI with a 4-byte version record: the older page and
// document bodies, the TOC without a format word (its skipped bytes 0xEE)
// and the back-linked trailer; 134 bytes.
const char* kFormat4Job = R"(
0000: 51 55 49 4C
0004: 01 04  04 00 00 00
000A: 02 02  2C 01
000E: 05 13  09 00  01  00 00 00 00 B0 09 B4 0D  32 00 32 00 7E 09 82 0D
0023: 0E 09  F0  0A 00 0A 00 14 00 14 00
002E: 06 00
0030: 03 00
0032: 00 00
0034: 00 00 00 00
0038: 15 40  00 00 00 00  00 00 00 00  00 00 00 00  00 00 00 00  00 00 00 00
             0A 00 0A 00 14 00 14 00  EE EE EE EE EE EE EE EE  0A 00 00 00  01 00 00 00
             0E 00 00 00  0A 00 0A 00 14 00 14 00  EE EE EE EE EE EE EE EE
007A: 38 00 00 00
007E: 17 02  4A 00
0082: 7E 00 00 00
)";

// The size of the dump is asserted first, so a byte lost or doubled while editing the text stops
// the test before the builder is compared with it.
TEST(SpoolBuilderGolden, OnePageJobMatchesTheHandWorkedDump) {
  const Bytes expected = FromHex(kOnePageJob);
  ASSERT_EQ(expected.size(), 346u);
  EXPECT_EQ(OnePageJob(), expected);
}

// Reuses the format 12 dump, since the record bytes agree and only the trailer's links differ. Its
// trailer starts at 236 with records of 82, 12 and 10 bytes. Here a zero DWORD comes first and one
// DWORD follows each record: 236 + 4 + 86 + 16 + 14 = 356. The OpTrailerEnd record that closes the
// format 12 dump has no counterpart.
TEST(SpoolBuilderGolden, BackLinkedTrailerOfFormat8) {
  JobOptions options;
  options.formatVersion = 8;
  const Bytes job = OnePageJob(options);
  Bytes stream = FromHex(kOnePageJob);
  stream[6] = 0x08;  // the format version
  ASSERT_EQ(job.size(), 356u);
  // The document stream is the same up to the trailer.
  EXPECT_TRUE(std::equal(stream.begin(), stream.begin() + 236, job.begin()));
  // DWORD 0, then each record followed by its own offset.
  EXPECT_EQ(DwordAt(job, 236), 0u);
  // The leading zero DWORD moves the TOC record from 236 to 240, and each link adds four more, so
  // the next two records sit 8 and 12 bytes later than in the dump. Followed from the end, the
  // links read 342, 326, 240 and then the 0 that stops the chain.
  EXPECT_TRUE(std::equal(stream.begin() + 236, stream.begin() + 318, job.begin() + 240));  // the TOC record
  EXPECT_EQ(DwordAt(job, 322), 240u);
  EXPECT_TRUE(std::equal(stream.begin() + 318, stream.begin() + 330, job.begin() + 326));  // OpJobName
  EXPECT_EQ(DwordAt(job, 338), 326u);
  EXPECT_TRUE(std::equal(stream.begin() + 330, stream.begin() + 340, job.begin() + 342));  // OpModuleName
  EXPECT_EQ(DwordAt(job, 352), 342u);
}

// The calls must follow the dump's record order, as offsets are part of the expected bytes: the
// TOC names the page by 0x0E, where its start record lies, and the links hold 0x38 and 0x7E, the
// offsets of the TOC and the job name.
TEST(SpoolBuilderGolden, Format4JobWithOlderBodiesAndToc) {
  JobOptions options;
  options.formatVersion = 4;
  options.versionFlags = 0;
  options.writeDriverVersion = false;
  SpoolBuilder b(options);
  b.StartDoc();
  PageSetup a4;
  a4.paperId = 9;
  a4.paperWidth = 2480;
  a4.paperLength = 3508;
  a4.pageRect = Rect16{50, 50, 2430, 3458};
  b.StartPage(a4);
  b.FillRect(0xF0, Rect16{10, 10, 20, 20});
  // The page's end record is the bare 06 00, so this rectangle shows up in the TOC instead, where
  // 0A 00 0A 00 14 00 14 00 stands twice.
  b.EndPage(Rect16{10, 10, 20, 20});
  b.EndDoc();
  TrailerContents trailer;
  trailer.jobName = "J";
  const Bytes expected = FromHex(kFormat4Job);
  ASSERT_EQ(expected.size(), 134u);
  EXPECT_EQ(b.Finish(trailer), expected);
}

// The header of a 320-byte OpClipRects in each framing, as the format lays
// it out by version; compressed bodies must inflate, with zlib's own
// inflate, to the 320 bytes.
struct FramingCase {
  const char* name;
  uint32_t formatVersion;
  Framing framing;
  // Starts at the record's opcode and ends where the body begins, so the number of tokens also
  // tells the test where to look for the body.
  const char* headerHex;  // "nn nn nn nn" stands for the stored length
  // Passed on to the inflater in zlib's convention: -15 is raw deflate without a wrapper, and 31
  // is 15 plus 16, which asks for a gzip wrapper.
  int windowBits;         // 0: stored
};

class SpoolBuilderFraming : public ::testing::TestWithParam<FramingCase> {};

// Writes the same 40 rectangles in the case's framing, walks the header byte by byte, then checks
// the body behind it. Forty rectangles of four 16-bit values are 320 bytes, 0x140, which is the 40
// 01 seen in the headers.
TEST_P(SpoolBuilderFraming, HeaderBytesByVersion) {
  const FramingCase& c = GetParam();
  JobOptions options;
  options.formatVersion = c.formatVersion;
  SpoolBuilder b(options);
  b.StartDoc();
  // Both positions are taken before Finish appends the trailer, so they bracket exactly this
  // record and can index the finished job.
  const size_t at = b.Position();
  std::vector<Rect16> rects;
  for (int16_t i = 0; i < 40; ++i)
    rects.push_back(Rect16{i, i, static_cast<int16_t>(i + 10), static_cast<int16_t>(i + 20)});
  b.ClipRects(rects, c.framing);
  const size_t end = b.Position();
  const Bytes job = b.Finish();

  std::istringstream header(c.headerHex);
  std::string token;
  size_t pos = at;
  // Zero can mean "no stored length" because the record follows the document start and so cannot
  // lie at offset 0.
  size_t storedAt = 0;
  while (header >> token) {
    if (token == "nn") {
      // Remembers the first of the four nn bytes, where the DWORD begins. The bytes themselves are
      // not compared, as the compressed size depends on the deflate output. For "0C FF 02 nn nn nn
      // nn" this is at + 3 and the body starts at + 7.
      if (storedAt == 0) storedAt = pos;
    } else {
      EXPECT_EQ(job.at(pos), std::stoul(token, nullptr, 16)) << c.name << " at header byte " << pos - at;
    }
    ++pos;
  }
  const size_t bodyAt = pos;
  // A header without nn has no compressed length to read, so the body is taken to reach up to the
  // end of the record.
  const uint32_t stored = storedAt ? DwordAt(job, storedAt) : static_cast<uint32_t>(end - bodyAt);
  EXPECT_EQ(bodyAt + stored, end) << c.name;
  Bytes expected;
  for (const Rect16& r : rects) {
    // The order left, top, right, bottom and low byte first is the body's own layout: rectangle 1
    // is {1, 1, 11, 21} and gives 01 00 01 00 0B 00 15 00.
    for (int16_t v : {r.left, r.top, r.right, r.bottom}) {
      expected.push_back(static_cast<uint8_t>(v));
      expected.push_back(static_cast<uint8_t>(v >> 8));
    }
  }
  if (c.windowBits == 0) {
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), job.begin() + bodyAt)) << c.name;
  } else {
    bool ended = false;
    EXPECT_EQ(vqxtest::ZlibInflate(job.data() + bodyAt, stored, c.windowBits, &ended), expected) << c.name;
    EXPECT_TRUE(ended) << c.name;
  }
  if (c.windowBits == 31) {
    // The gzip member is whole in the stored length: the system's header,
    // and the CRC and length at its end.
    EXPECT_EQ(Bytes(job.begin() + bodyAt, job.begin() + bodyAt + 10), FromHex("1F 8B 08 00 00 00 00 00 00 0B"));
    // A gzip member closes with eight bytes, the CRC-32 and then the length, hence end - 8 and end
    // - 4. Both describe the data before compression, so the CRC is taken over the expected bytes
    // and the length is 320 rather than the stored size.
    EXPECT_EQ(DwordAt(job, end - 8), crc32(0L, expected.data(), static_cast<uInt>(expected.size())));
    EXPECT_EQ(DwordAt(job, end - 4), 320u);
  }
}

// The versions sit on either side of each change in the header. From 7 to 8 a method byte appears
// after FF: 00 stored, 01 gzip, 02 deflate. From 9 to 10 the compressed forms gain the
// uncompressed length, 40 01 00 00, after the stored one.
INSTANTIATE_TEST_SUITE_P(
    Forms, SpoolBuilderFraming,
    ::testing::Values(FramingCase{"word", 12, Framing::Word, "0C FE 40 01", 0},
                      FramingCase{"dword v7", 7, Framing::Dword, "0C FF 40 01 00 00", 0},
                      FramingCase{"dword v8", 8, Framing::Dword, "0C FF 00 40 01 00 00", 0},
                      FramingCase{"deflate v9", 9, Framing::Deflate, "0C FF 02 nn nn nn nn", -15},
                      FramingCase{"deflate v10", 10, Framing::Deflate, "0C FF 02 nn nn nn nn 40 01 00 00", -15},
                      FramingCase{"gzip v12", 12, Framing::Gzip, "0C FF 01 nn nn nn nn 40 01 00 00", 31}),
    [](const ::testing::TestParamInfo<FramingCase>& test) {
      // GoogleTest accepts letters, digits and underscores in a parameter name, so "dword v7" has
      // to become "dword_v7".
      std::string name = test.param.name;
      for (char& ch : name) {
        if (ch == ' ') ch = '_';
      }
      return name;
    });

// Every other record body of the builder, worked out by hand from the
// format's tables: an ANSI file of format 12 with running ids.
struct RecordCase {
  const char* name;
  std::function<void(SpoolBuilder&)> write;
  // The whole record with its opcode and length byte, so a wrong body length fails as well as a
  // wrong body.
  const char* hex;
};

class SpoolBuilderRecords : public ::testing::TestWithParam<RecordCase> {};

// Running ids keep the expected bytes independent of where the record lies: the first object gets
// id 1, written 01 00 00 00. The slice between the two positions drops the document start and the
// trailer.
TEST_P(SpoolBuilderRecords, BodyBytes) {
  JobOptions options;
  options.versionFlags = 0x40;
  options.idsAreOffsets = false;
  SpoolBuilder b(options);
  b.StartDoc();
  const size_t at = b.Position();
  GetParam().write(b);
  const size_t end = b.Position();
  const Bytes job = b.Finish();
  EXPECT_EQ(Bytes(job.begin() + static_cast<std::ptrdiff_t>(at), job.begin() + static_cast<std::ptrdiff_t>(end)),
            FromHex(GetParam().hex));
}

INSTANTIATE_TEST_SUITE_P(
    Bodies, SpoolBuilderRecords,
    ::testing::Values(
        RecordCase{"brush_with_pattern",
                   [](SpoolBuilder& b) {
                     // The id comes first, then the arguments in order. The colour 0x112233 is
                     // stored low byte first as 33 22 11 00, and the pattern bytes follow without
                     // a count: 20 + 2 = 22, 0x16.
                     b.Brush(3, 0x112233, 0, 0xFFFFFF, {0xAA, 0xBB});
                   },
                   "07 16  01 00 00 00  03 00 00 00  33 22 11 00  00 00 00 00  FF FF FF 00  AA BB"},
        RecordCase{"embedded_font",
                   [](SpoolBuilder& b) {
                     // The current form puts an id and a byte count before the font data, 4 + 4 +
                     // 3 = 11 bytes; the old form below holds the data alone.
                     b.EmbeddedFont({1, 2, 3});
                   },
                   "1C 0B  01 00 00 00  03 00 00 00  01 02 03"},
        RecordCase{"embedded_font_old", [](SpoolBuilder& b) { b.EmbeddedFontOld({9}); }, "08 01 09"},
        RecordCase{"ansi_font_naming_an_embedded_font",
                   [](SpoolBuilder& b) {
                     // The reference to the embedded font takes the 32 bytes of the ANSI face
                     // name: the id low byte first, two zero bytes, the flags 05, then FF as
                     // filler. With 32 bytes before it, six floats and two points after it, the
                     // body is 32 + 32 + 24 + 8 = 96, 0x60.
                     FontRecord font;
                     font.embeddedId = 0x20000010;
                     font.embeddedFlags = 0x05;
                     font.weight = 700;
                     font.charSet = 0x80;
                     const float identity[6] = {1, 0, 0, 1, 0, 0};
                     std::copy(identity, identity + 6, font.transform);
                     font.heightVector = Point16{0, -40};
                     font.widthVector = Point16{20, 0};
                     b.Font(font);
                   },
                   "09 60  01 00 00 00  00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00  BC 02 00 00"
                   "  00 00 00 80 07 80 02 22"
                   "  10 00 00 20 00 00 05 FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF"
                   "  00 00 80 3F 00 00 00 00 00 00 00 00 00 00 80 3F 00 00 00 00 00 00 00 00"
                   "  00 00 D8 FF  14 00 00 00"},
        RecordCase{"draw_state_every_field",
                   [](SpoolBuilder& b) {
                     // Field widths differ: the mask and pen width are 16-bit, the miter limit is
                     // a float (4.0 is 00 00 80 40), the brushes are 32-bit and the rest single
                     // bytes, 23 in total.
                     DrawStateFields s;
                     s.mask = 0xF0FE;
                     s.endCap = 2;
                     s.lineJoin = 1;
                     s.miterLimit = 4.0f;
                     s.penWidth = 300;
                     s.penBrush = 0x40FF0000;
                     s.rop2 = 7;
                     s.penWidthByte = 9;
                     s.lineStyle = 0x33;
                     s.fillBrush = 0x80000003;
                     s.fillRop2 = 6;
                     s.fillMode = 1;
                     b.DrawState(s);
                   },
                   "27 17  FE F0  02 01  00 00 80 40  2C 01  00 00 FF 40  07 09 33  03 00 00 80  06 01"},
        RecordCase{"draw_state_short",
                   [](SpoolBuilder& b) {
                     // The short form has a one-byte mask, so 0x0020 is written as 20.
                     DrawStateFields s;
                     s.mask = 0x0020;
                     s.penWidthByte = 3;
                     b.DrawStateShort(s);
                   },
                   "0D 02  20 03"},
        RecordCase{"text_state_every_field",
                   [](SpoolBuilder& b) {
                     TextStateFields s;
                     s.mask = 0xF8;
                     s.font = 0x11;
                     s.colour = 0xABCDEF;
                     s.background = 0xFEDCBA;
                     s.codePage = 932;
                     s.backgroundMode = 2;
                     b.TextState(s);
                   },
                   "13 12  F8  11 00 00 00  EF CD AB 00  BA DC FE 00  A4 03 00 00  02"},
        RecordCase{"text_state_colour_and_mode",
                   [](SpoolBuilder& b) {
                     // Fields left out of the mask take no room, so a reader must go by the mask
                     // to find the mode: 1 + 4 + 1 = 6 bytes here against 18 with every field.
                     TextStateFields s;
                     s.mask = 0x48;
                     s.colour = 5;
                     s.backgroundMode = 1;
                     b.TextState(s);
                   },
                   "13 06  48  05 00 00 00  01"},
        RecordCase{"text_run_ansi",
                   [](SpoolBuilder& b) {
                     // The count 02 leaves out the terminating zero that is still written after
                     // the text. The advances are 16-bit even for ANSI text, and y = -4 becomes FC
                     // FF.
                     TextRun run;
                     run.flags = 0x80;
                     run.ansi = "ab";
                     run.position = Point16{3, -4};
                     run.ansiAdvances = {7, 0};
                     b.TextEx(run);
                   },
                   "1E 0D  80  02 61 62 00  03 00 FC FF  07 00 00 00"},
        RecordCase{"text_run_wide_and_glyphs",
                   [](SpoolBuilder& b) {
                     // One count of 3 serves the text, the glyphs and the advances, so the three
                     // must agree in length. The text has a terminator and the glyphs have none: 2
                     // + 8 + 6 + 4 + 6 = 26, 0x1A.
                     TextRun run;
                     run.flags = 0x60;
                     run.wide = u"xyz";
                     run.glyphs = {5, 6, 7};
                     run.position = Point16{1, 2};
                     run.wideAdvances = {1, 2, 3};
                     b.TextEx(run);
                   },
                   "1E 1A  60  03  78 00 79 00 7A 00 00 00  05 00 06 00 07 00  01 00 02 00  01 00 02 00 03 00"},
        RecordCase{"short_text",
                   [](SpoolBuilder& b) {
                     b.Text("Hi", Point16{10, 20}, {5, 6});
                   },
                   "14 0C  02 48 69 00  0A 00 14 00  05 00 06 00"},
        RecordCase{"round_rect",
                   [](SpoolBuilder& b) {
                     b.Shape(7, {{1, 2}, {3, 4}, {5, 6}});
                   },
                   "1A 0D  07  01 00 02 00  03 00 04 00  05 00 06 00"},
        RecordCase{"path_with_bounds",
                   [](SpoolBuilder& b) {
                     // The builder works out the leading bounds from the points: x runs from 1 to
                     // 3 and y from -4 to 2, giving left 1, top -4, right 3, bottom 2. The subpath
                     // and point counts are 16-bit.
                     b.Path(op::StrokePath, 0, {Subpath{0x03, {{1, 2}, {3, -4}}}});
                   },
                   "0F 16  01 00 FC FF 03 00 02 00  00  01 00  03 02 00  01 00 02 00  03 00 FC FF"},
        RecordCase{"clip_records",
                   [](SpoolBuilder& b) {
                     b.ClipRects({Rect16{1, 2, 3, 4}});
                     b.ClipReset();
                     b.SaveClip();
                     b.RestoreClip();
                   },
                   "0C 08 01 00 02 00 03 00 04 00  0A 00  29 00  2A 00"},
        RecordCase{"dib_one_pixel",
                   [](SpoolBuilder& b) {
                     // The one-bit pixel still fills a four-byte row, as DIB rows are padded to a
                     // multiple of four, and the header counts two colours. Operation, rectangles,
                     // header, colours and bits make 1 + 16 + 40 + 8 + 4 = 69, 0x45.
                     b.Dib(0xCC, Rect16{0, 0, 1, 1}, Rect16{10, 10, 20, 20},
                           PackedDib(1, 1, 1, {0x000000, 0xFFFFFF}, {0x80, 0, 0, 0}));
                   },
                   "12 45  CC  00 00 00 00 01 00 01 00  0A 00 0A 00 14 00 14 00"
                   "  28 00 00 00  01 00 00 00  01 00 00 00  01 00  01 00  00 00 00 00  04 00 00 00"
                   "  00 00 00 00  00 00 00 00  02 00 00 00  00 00 00 00"
                   "  00 00 00 00  FF FF FF 00  80 00 00 00"},
        RecordCase{"device_bitmap",
                   [](SpoolBuilder& b) {
                     // Eight one-bit pixels fit one byte, but the row width is given as 2, so F0
                     // is followed by a padding byte. Four zero bytes stand between the bitmap's
                     // fields and its bits.
                     b.DeviceBitmap(0xCC, Rect16{0, 0, 8, 1}, Rect16{0, 0, 8, 1}, 8, 1, 2, 1, {0xF0, 0x00});
                   },
                   "1B 2B  CC  00 00 00 00 08 00 01 00  00 00 00 00 08 00 01 00"
                   "  00 00 00 00  08 00 00 00  01 00 00 00  02 00 00 00  01 00  01 00  00 00 00 00  F0 00"},
        RecordCase{"jpeg",
                   [](SpoolBuilder& b) {
                     b.Jpeg(0xCC, Rect16{0, 0, 2, 2}, Rect16{0, 0, 4, 4}, {0xFF, 0xD8, 0xFF, 0xD9});
                   },
                   "1F 15  CC  00 00 00 00 02 00 02 00  00 00 00 00 04 00 04 00  FF D8 FF D9"},
        RecordCase{"page_starts_extended",
                   [](SpoolBuilder& b) {
                     // The page setup leaves no bytes in these bodies. With flags 0x81 the value
                     // -2 follows as FE FF, with 0x01 and 0 the flags stand alone, and the last
                     // argument yields an empty body.
                     b.StartPageEx(PageSetup(), 0x81, -2);
                     b.StartPageEx(PageSetup(), 0x01, 0);
                     b.StartPageEx(PageSetup(), 0, 0, true);
                   },
                   "2C 03 81 FE FF  2C 01 01  2C 00"}),
    [](const ::testing::TestParamInfo<RecordCase>& test) { return std::string(test.param.name); });

// The document records of a trailer (ANSI, format 12, no TOC): each in the
// order writers use, then OpTrailerEnd with the trailer's offset.
TEST(SpoolBuilderGolden, TrailerRecords) {
  JobOptions options;
  options.versionFlags = 0x40;
  SpoolBuilder b(options);
  b.StartDoc();
  b.EndDoc();
  // Taken after EndDoc and before Finish, so it is the offset that OpTrailerEnd must carry.
  const size_t start = b.Position();
  TrailerContents t;
  t.toc = false;
  t.opaqueString = "o";
  t.jobName = "J";
  t.moduleName = "m";
  t.appData = std::make_pair(7u, Bytes{1, 2});
  // The old form has two zero bytes before its data, so 32 bytes give the length 0x22, 34.
  t.appDataOld = Bytes(32, 0x11);
  t.stringTable = {{3, "s"}};
  t.printToFile = "p";
  // The names in a list are each zero-terminated, and one more zero closes the list: 75 00 77 00
  // 00.
  t.embFaceNames = {{{"u", "w"}}};
  t.fixups = {{0x10, 0x20}};
  const Bytes job = b.Finish(t);
  std::string expected = "16 02 6F 00  17 02 4A 00  18 02 6D 00  2B 06 07 00 00 00 01 02  19 22 00 00";
  for (int i = 0; i < 32; ++i) expected += " 11";
  expected += "  2D 04 03 00 73 00  1D 02 70 00  28 05 75 00 77 00 00  20 08 10 00 00 00 20 00 00 00  26 04";
  char offset[16];
  // The upper two bytes are written as literal zeros, which holds while the trailer starts below
  // 0x10000; this short job is far under that.
  std::snprintf(offset, sizeof offset, " %02X %02X 00 00", static_cast<unsigned>(start & 0xFF),
                static_cast<unsigned>(start >> 8));
  expected += offset;
  // The slice runs to the end of the job, so stray bytes after OpTrailerEnd fail the test too.
  EXPECT_EQ(Bytes(job.begin() + static_cast<std::ptrdiff_t>(start), job.end()), FromHex(expected));
}

}  // namespace
