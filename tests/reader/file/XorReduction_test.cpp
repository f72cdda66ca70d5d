// The XOR reduction on the recording player: each kind of XOR-mask-XOR
// sequence played once, clipped and without inversion; sequences that do
// not hold (a byte differs, the copy runs past the file); what the mask
// range plays; the clip replay; colours in their channel order; and clip
// saves that never outlive a page.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "reader/file/CVqFile.h"
#include "testing/CRecordingPlayer.h"
#include "testing/SpoolBuilder.h"
#include "tests/reader/vqfile_fixture.h"

using namespace fixtures;

namespace vqxtest {
namespace {

// Keeps the palette and bits of every DIB as it reached the back end.
class CXorPlayer : public CRecordingPlayer {
 public:
  int DrawDib(DibRecord* dib) override {
    dibs.emplace_back(dib->dib + dib->header.biSize, dib->dib + dib->dibLength);
    return CRecordingPlayer::DrawDib(dib);
  }
  std::vector<Bytes> dibs;
};

const Rect16 kSource = {0, 0, 8, 8};
const Rect16 kAt = {100, 100, 108, 108};
const Rect16 kElsewhere = {200, 100, 208, 108};
const Rect16 kHighlight = {10, 10, 90, 30};
const Rect16 kMaskRect = {20, 15, 60, 25};
// A RGBQUAD palette entry as the builder writes it: 0x00RRGGBB.
constexpr uint32_t kBlackEntry = 0x000000;
constexpr uint32_t kWhiteEntry = 0xFFFFFF;
// Colours as COLORREF (0x00BBGGRR).
constexpr uint32_t kRed = 0x0000FF;
constexpr uint32_t kBlue = 0xFF0000;

Bytes Bits(uint8_t seed) {
  Bytes bits;
  for (int row = 0; row < 8; ++row) bits.insert(bits.end(), {static_cast<uint8_t>(seed + row), 0, 0, 0});
  return bits;
}

// An 8 x 8 1-bit DIB: 40 + 8 + 32 bytes.
Bytes MonoDib(uint8_t seed, std::vector<uint32_t> palette = {kBlackEntry, kWhiteEntry}) {
  return PackedDib(8, 8, 1, palette, Bits(seed));
}

std::string Hex2(int value) {
  char text[8];
  std::snprintf(text, sizeof text, "%02x", value);
  return text;
}

std::string Rect(Rect16 r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

// The recording player's line for an 8 x 8 mono DIB at `at`.
std::string DibLine(int rop, Rect16 at = kAt) {
  return "DrawDib rop=0x" + Hex2(rop) + " src=0,0,8,8 dst=" + Rect(at) + " dib=8x8x1 compression=0 length=97";
}

std::string FillLine(int rop, Rect16 r) { return "FillRect rop=0x" + Hex2(rop) + " " + Rect(r); }

// What a reduced sequence ends with when no clip record needs replaying
// but the page clip does.
const std::string kClose = "RestoreClip | RestoreClip | ClipToPage";

// Two XOR images with a fill between them, a mask image, and the copy,
// whose fill may differ.
std::function<void(SpoolBuilder&)> TwoImageSequence(const Bytes& x, const Bytes& x2, const Bytes& mask, Rect16 fill,
                                                    Rect16 fillInCopy) {
  return [=](SpoolBuilder& b) {
    const auto xorImages = [&](Rect16 between) {
      b.Dib(0x66, kSource, kAt, x);
      b.FillRect(0xF0, between);
      b.Dib(0x66, kSource, kElsewhere, x2);
    };
    xorImages(fill);
    b.Dib(0x88, kSource, kAt, mask);
    xorImages(fillInCopy);
  };
}

DrawStateFields FillColour(uint32_t colour) {
  DrawStateFields state;
  state.mask = 0x0008;
  state.fillBrush = 0x40000000 | colour;
  return state;
}

DrawStateFields FillRop2(uint8_t rop2) {
  DrawStateFields state;
  state.mask = 0x0004;
  state.fillRop2 = rop2;
  return state;
}

class XorReductionTest : public VqFileTest {
 protected:
  // Opens the job and plays page `page`; the log of that page, joined, and
  // the player's result in *result.
  std::string PlayPage(const Bytes& job, int page = 0, int* result = nullptr) {
    if (!player_.GetFileHandle() || player_.GetFileHandle() == INVALID_HANDLE_VALUE) {
      EXPECT_TRUE(player_.Open(Put(job).c_str(), 0, 0, nullptr)) << Reports();
    }
    player_.log.clear();
    const int played = player_.PlayRecords(PlayModePage, page);
    if (result) {
      *result = played;
    } else {
      EXPECT_EQ(played, 1) << player_.Joined();
    }
    return player_.Joined();
  }

  // A one-page job of `records`, played.
  std::string Play(const std::function<void(SpoolBuilder&)>& records) {
    size_t first = 0;
    return PlayPage(OnePageWith(records, &first));
  }

  struct PageCase {
    const char* what;
    std::function<void(SpoolBuilder&)> records;
    std::string expected;  // the drawing of the page (see Page)
  };
  // Each case as a one-page job of its own, played without a report.
  void ExpectPages(const std::vector<PageCase>& cases) {
    for (const PageCase& c : cases) {
      SCOPED_TRACE(c.what);
      player_.Close();
      EXPECT_EQ(Play(c.records), Page(c.expected));
      EXPECT_TRUE(player_.errors.empty());
    }
  }

  // The page's log around its drawing.
  static std::string Page(const std::string& drawing, int page = 0) {
    return "StartPage " + std::to_string(page) + " 0,0 | ClipToPage | " + drawing + " | EndPage";
  }

  CXorPlayer player_;
};

TEST_F(XorReductionTest, SequencesArePlayedOnceClippedAndWithoutInversion) {
  const Bytes x = MonoDib(0x11), mask = MonoDib(0x22), x2 = MonoDib(0x33);
  const std::string ellipse =
      "ClipToPath bounds=10,5,50,55 flags=0x03 {0x1b: 50,30 50,16 41,5 30,5 18,5 10,16 10,30 10,43 18,55 30,55 "
      "41,55 50,43 50,30}";
  const std::vector<Subpath> shape = {{0x03, {{0, 0}, {40, 0}, {40, 20}}}};
  const std::vector<Subpath> maskShape = {{0x03, {{5, 5}, {30, 5}, {30, 15}}}};
  const std::string shapeText = "bounds=0,0,40,20 flags=0x00 {0x03: 0,0 40,0 40,20}";
  ExpectPages({
      {"SRCINVERT, SRCAND, SRCINVERT: the copy is OR-ed in under the page clip",
       [&](SpoolBuilder& b) {
         b.Dib(0x66, kSource, kAt, x);
         b.Dib(0x88, kSource, kAt, mask);
         b.Dib(0x66, kSource, kAt, x);
       },
       "SaveClip | ClipToPage | SaveClip | " + DibLine(0xEE) + " | " + kClose},
      {"several XOR images with a record between them, one mask", TwoImageSequence(x, x2, mask, kHighlight, kHighlight),
       // The fill inside the first range is drawn once, from the copy.
       "SaveClip | ClipToPage | SaveClip | " + DibLine(0xEE) + " | " + FillLine(0xF0, kHighlight) + " | " +
           DibLine(0xEE, kElsewhere) + " | " + kClose},
      {"PATINVERT, a rectangle, PATINVERT: the rectangle clips a PATCOPY fill",
       [&](SpoolBuilder& b) {
         b.DrawState(FillColour(kRed));
         b.FillRect(0x5A, kHighlight);
         b.FillRect(0xF0, kMaskRect);
         b.FillRect(0x5A, kHighlight);
       },
       "SetDrawState mask=0x0008 fill=0x400000ff | SaveClip | ClipToRects " + Rect(kMaskRect) + " | SaveClip | " +
           FillLine(0xF0, kHighlight) + " | " + kClose},
      {"PATINVERT, an alternative ellipse, PATINVERT: the ellipse as a Bezier clip",
       [&](SpoolBuilder& b) {
         b.FillRect(0x5A, kHighlight);
         b.Shape(4, {{10, 5}, {50, 55}});
         b.FillRect(0x5A, kHighlight);
       },
       "SaveClip | " + ellipse + " | SaveClip | " + FillLine(0xF0, kHighlight) + " | " + kClose},
      {"PATINVERT, a mono SRCAND DIB, PATINVERT: the DIB is drawn, the second fill is not",
       [&](SpoolBuilder& b) {
         b.FillRect(0x5A, kHighlight);
         b.Dib(0x88, kSource, kAt, mask);
         b.FillRect(0x5A, kHighlight);
       },
       DibLine(0x88) + " | SaveClip | ClipToPage | SaveClip | " + kClose},
      {"paths filled with R2_XORPEN around a mask path: COPYPEN under the mask's clip",
       [&](SpoolBuilder& b) {
         b.DrawState(FillRop2(7));
         b.Path(op::FillPath, 0, shape);
         b.DrawState(FillRop2(13));
         b.Path(op::FillPath, 0, maskShape);
         b.DrawState(FillRop2(7));
         b.Path(op::FillPath, 0, shape);
       },
       "SetDrawState mask=0x0004 fillRop2=7 | SetDrawState mask=0x0004 fillRop2=13 | SaveClip | "
       "ClipToPath bounds=5,5,30,15 flags=0x00 {0x03: 5,5 30,5 30,15} | SaveClip | "
       "SetDrawState mask=0x0004 fillRop2=7 | SetDrawState mask=0x0004 fillRop2=13 | DrawPath 16 " +
           shapeText + " | RestoreClip | RestoreClip | SetDrawState mask=0x0004 fillRop2=7 | ClipToPage"},
  });
}

TEST_F(XorReductionTest, CompressedRecordsAreReadAheadInflated) {
  // 64 x 64 DIBs and drawing states deflated, as the driver writes large
  // records: the look-ahead needs their first bytes inflated.
  JobOptions options;
  options.compress = true;
  const auto dib = [](uint8_t seed) { return PackedDib(64, 64, 1, {kBlackEntry, kWhiteEntry}, Bytes(512, seed)); };
  const Bytes x = dib(0x11), mask = dib(0x22);
  const auto fillRop2 = [](SpoolBuilder& b, uint8_t rop2) {
    b.Record(op::DrawState, {0x04, 0x00, rop2}, Framing::Deflate);
  };
  const std::vector<Subpath> shape = {{0x03, {{0, 0}, {4, 4}}}};
  size_t first = 0;
  const Bytes job = OnePageWith(
      [&](SpoolBuilder& b) {
        b.Dib(0x66, {0, 0, 64, 64}, kAt, x, Framing::Deflate);
        b.Dib(0x88, {0, 0, 64, 64}, kAt, mask, Framing::Deflate);
        b.Dib(0x66, {0, 0, 64, 64}, kAt, x, Framing::Deflate);
        fillRop2(b, 7);
        b.Path(op::FillPath, 0, shape);
        fillRop2(b, 13);
        b.Path(op::FillPath, 0, {{0x03, {{1, 1}, {2, 2}}}});
        fillRop2(b, 7);
        b.Path(op::FillPath, 0, shape);
      },
      &first, options);
  const std::string dibLine = "DrawDib rop=0xee src=0,0,64,64 dst=" + Rect(kAt) +
                              " dib=64x64x1 compression=0 length=" + std::to_string(17 + 40 + 8 + 512);
  const std::string xorPen = "SetDrawState mask=0x0004 fillRop2=7", copyPen = "SetDrawState mask=0x0004 fillRop2=13";
  EXPECT_EQ(PlayPage(job),
            Page("SaveClip | ClipToPage | SaveClip | " + dibLine + " | " + kClose + " | " + xorPen + " | " + copyPen +
                 " | SaveClip | ClipToPath bounds=1,1,2,2 flags=0x00 {0x03: 1,1 2,2} | SaveClip | " + xorPen + " | " +
                 copyPen + " | DrawPath 16 bounds=0,0,4,4 flags=0x00 {0x03: 0,0 4,4} | RestoreClip | RestoreClip | " +
                 xorPen + " | ClipToPage"));
}

TEST_F(XorReductionTest, WhatIsNoSequenceIsPlayedAsRecorded) {
  const Bytes x = MonoDib(0x11), mask = MonoDib(0x22);
  Bytes changed = x;
  changed.back() ^= 0x01;  // one byte of the bits
  // A first XOR image larger than everything after the second one.
  Bytes large = PackedDib(512, 512, 1, {kBlackEntry, kWhiteEntry}, Bytes(64 * 512, 0x5A));
  ExpectPages({
      {"the copy differs in one byte",
       [&](SpoolBuilder& b) {
         b.Dib(0x66, kSource, kAt, x);
         b.Dib(0x88, kSource, kAt, mask);
         b.Dib(0x66, kSource, kAt, changed);
       },
       DibLine(0x66) + " | " + DibLine(0x88) + " | " + DibLine(0x66)},
      {"a record between the XOR images differs in the copy", TwoImageSequence(x, x, mask, kHighlight, kMaskRect),
       DibLine(0x66) + " | " + FillLine(0xF0, kHighlight) + " | " + DibLine(0x66, kElsewhere) + " | " + DibLine(0x88) +
           " | " + DibLine(0x66) + " | " + FillLine(0xF0, kMaskRect) + " | " + DibLine(0x66, kElsewhere)},
      {"the copy would run past the end of the file",
       [&](SpoolBuilder& b) {
         b.Dib(0x66, {0, 0, 512, 512}, kAt, large);
         b.Dib(0x88, kSource, kAt, mask);
         b.Dib(0x66, kSource, kAt, x);
       },
       "DrawDib rop=0x66 src=0,0,512,512 dst=" + Rect(kAt) + " dib=512x512x1 compression=0 length=" +
           std::to_string(17 + 40 + 8 + 64 * 512) + " | " + DibLine(0x88) + " | " + DibLine(0x66)},
      {"no mask before the page ends",
       [&](SpoolBuilder& b) {
         b.Dib(0x66, kSource, kAt, x);
         b.FillRect(0xF0, kHighlight);
       },
       DibLine(0x66) + " | " + FillLine(0xF0, kHighlight)},
      {"two XOR paths with nothing between them",
       [&](SpoolBuilder& b) {
         b.DrawState(FillRop2(7));
         b.Path(op::FillPath, 0, {{0x03, {{0, 0}, {4, 4}}}});
         b.DrawState(FillRop2(13));
         b.DrawState(FillRop2(7));
         b.Path(op::FillPath, 0, {{0x03, {{0, 0}, {4, 4}}}});
       },
       "SetDrawState mask=0x0004 fillRop2=7 | DrawPath 16 bounds=0,0,4,4 flags=0x00 {0x03: 0,0 4,4} | "
       "SetDrawState mask=0x0004 fillRop2=13 | SetDrawState mask=0x0004 fillRop2=7 | "
       "DrawPath 16 bounds=0,0,4,4 flags=0x00 {0x03: 0,0 4,4}"},
      // The look-ahead from the first fill covers both PATINVERT fills and
      // fails; the second fill, inside what it read, starts none of its own
      // (it would find PATINVERT, mask, PATINVERT).
      {"a failed comparison is not looked ahead from again inside its stretch",
       [&](SpoolBuilder& b) {
         b.FillRect(0x5A, kMaskRect);
         b.FillRect(0x5A, kHighlight);
         b.FillRect(0xF0, kMaskRect);
         b.FillRect(0x5A, kHighlight);
       },
       FillLine(0x5A, kMaskRect) + " | " + FillLine(0x5A, kHighlight) + " | " + FillLine(0xF0, kMaskRect) + " | " +
           FillLine(0x5A, kHighlight)},
  });

  player_.Close();
  player_.EnableXorReduction(0);
  EXPECT_EQ(Play([&](SpoolBuilder& b) {
              b.Dib(0x66, kSource, kAt, x);
              b.Dib(0x88, kSource, kAt, mask);
              b.Dib(0x66, kSource, kAt, x);
            }),
            Page(DibLine(0x66) + " | " + DibLine(0x88) + " | " + DibLine(0x66)))
      << "the switch is off";
}

TEST_F(XorReductionTest, TheMaskRangePlaysEverythingButItsGeometry) {
  const Bytes jpeg = {0xFF, 0xD8, 0xFF, 0xE0, 1, 2, 3, 4, 0xFF, 0xD9};
  const std::string jpegLine = "DrawJpeg rop=0xcc src=0,0,8,8 dst=" + Rect(kAt) + " unread=10";
  const std::string bitmapLine =
      "DrawDeviceBitmap rop=0xcc src=0,0,8,8 dst=" + Rect(kAt) + " bitmap=8x8x1 stride=2 bits=+41";
  // Images other than a mono DIB leave no area to clip to: the second fill
  // is not played (it would paint over them), the images are.
  EXPECT_EQ(Play([&](SpoolBuilder& b) {
              b.FillRect(0x5A, kHighlight);
              b.Jpeg(0xCC, kSource, kAt, jpeg);
              b.DeviceBitmap(0xCC, kSource, kAt, 8, 8, 2, 1, Bytes(16, 0x0F));
              b.FillRect(0x5A, kHighlight);
            }),
            Page(jpegLine + " | " + bitmapLine + " | SaveClip | ClipToPage | SaveClip | " + kClose));
  player_.Close();
  // With a rectangle in the mask too, the rectangle clips the PATCOPY fill.
  EXPECT_EQ(Play([&](SpoolBuilder& b) {
              b.FillRect(0x5A, kHighlight);
              b.Jpeg(0xCC, kSource, kAt, jpeg);
              b.FillRect(0xF0, kMaskRect);
              b.FillRect(0x5A, kHighlight);
            }),
            Page(jpegLine + " | SaveClip | ClipToRects " + Rect(kMaskRect) + " | SaveClip | " +
                 FillLine(0xF0, kHighlight) + " | " + kClose));
  player_.Close();
  // Clip and state records in the mask are played too.
  EXPECT_EQ(
      Play([&](SpoolBuilder& b) {
        b.FillRect(0x5A, kHighlight);
        b.ClipRects({kHighlight});
        b.DrawState(FillRop2(13));
        b.FillRect(0xF0, kMaskRect);
        b.FillRect(0x5A, kHighlight);
      }),
      Page("ClipToRects " + Rect(kHighlight) + " | SetDrawState mask=0x0004 fillRop2=13 | SaveClip | ClipToRects " +
           Rect(kMaskRect) + " | SaveClip | " + FillLine(0xF0, kHighlight) + " | RestoreClip | RestoreClip"));
}

// Text as the first record of the mask range is handed to the reduction
// (it starts at the end of the first range): it is played, not dropped.
class CTextCountingPlayer : public CXorPlayer {
 public:
  int OnText(BYTE* body, DWORD length) override {
    ++texts;
    return CXorPlayer::OnText(body, length);
  }
  int texts = 0;
};

TEST_F(XorReductionTest, TextInTheMaskIsPlayed) {
  CTextCountingPlayer player;
  size_t first = 0;
  const Bytes job = OnePageWith(
      [&](SpoolBuilder& b) {
        b.FillRect(0x5A, kHighlight);
        b.Text("Hi", {20, 20}, {8, 8});
        b.FillRect(0x5A, kHighlight);
      },
      &first);
  ASSERT_TRUE(player.Open(Put(job).c_str(), 0, 0, nullptr));
  player.log.clear();
  EXPECT_EQ(player.PlayRecords(PlayModePage, 0), 1) << player.Joined();
  EXPECT_EQ(player.texts, 1);
  EXPECT_EQ(player.Joined().find("FillRect"), std::string::npos) << player.Joined();
}

TEST_F(XorReductionTest, TheMaskDibTakesTheFillColourInPaletteOrder) {
  const Bytes bits = Bits(0x40);
  Bytes inverted = bits;
  for (uint8_t& byte : inverted) byte = static_cast<uint8_t>(~byte);
  const Bytes black = {0, 0, 0, 0}, white = {0xFF, 0xFF, 0xFF, 0};
  const struct {
    const char* what;
    uint32_t colour;  // COLORREF
    std::vector<uint32_t> palette;
    Bytes entry0, entry1;  // blue, green, red, reserved
    Bytes bitsOut;
  } cases[] = {
      {"red", kRed, {kBlackEntry, kWhiteEntry}, {0x00, 0x00, 0xFF, 0}, white, bits},
      {"blue", kBlue, {kBlackEntry, kWhiteEntry}, {0xFF, 0x00, 0x00, 0}, white, bits},
      {"a mixed colour", 0x123456, {kBlackEntry, kWhiteEntry}, {0x12, 0x34, 0x56, 0}, white, bits},
      // White first: the bits are inverted with the palette so that black
      // is entry 0, which takes the colour.
      {"red over a white-first DIB", kRed, {kWhiteEntry, kBlackEntry}, {0x00, 0x00, 0xFF, 0}, white, inverted},
      {"white: the white entry turns black", 0xFFFFFF, {kBlackEntry, kWhiteEntry}, white, black, bits},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    player_.Close();
    player_.dibs.clear();
    const std::string log = Play([&](SpoolBuilder& b) {
      b.DrawState(FillColour(c.colour));
      b.FillRect(0x5A, kHighlight);
      b.Dib(0x88, kSource, kAt, PackedDib(8, 8, 1, c.palette, bits));
      b.FillRect(0x5A, kHighlight);
    });
    EXPECT_EQ(log.find("FillRect"), std::string::npos) << log;
    ASSERT_EQ(player_.dibs.size(), 1u);
    const Bytes& played = player_.dibs[0];
    EXPECT_EQ(Bytes(played.begin(), played.begin() + 4), c.entry0);
    EXPECT_EQ(Bytes(played.begin() + 4, played.begin() + 8), c.entry1);
    EXPECT_EQ(Bytes(played.begin() + 8, played.end()), c.bitsOut);
  }
  // A mask DIB drawn with another operation keeps its colours (and the
  // sequence its PATCOPY fill).
  player_.Close();
  player_.dibs.clear();
  const std::string log = Play([&](SpoolBuilder& b) {
    b.DrawState(FillColour(kRed));
    b.FillRect(0x5A, kHighlight);
    b.Dib(0xCC, kSource, kAt, MonoDib(0x40));
    b.FillRect(0xF0, kMaskRect);
    b.FillRect(0x5A, kHighlight);
  });
  ASSERT_EQ(player_.dibs.size(), 1u);
  EXPECT_EQ(Bytes(player_.dibs[0].begin(), player_.dibs[0].begin() + 8), (Bytes{0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0}));
  EXPECT_NE(log.find(FillLine(0xF0, kHighlight)), std::string::npos) << log;
}

TEST_F(XorReductionTest, ClipRecordsHiddenByTheSavesAreReplayed) {
  const Bytes x = MonoDib(0x11), mask = MonoDib(0x22), x2 = MonoDib(0x33);
  const std::string clip = "ClipToRects " + Rect(kHighlight);
  // A clip record inside both XOR ranges: played in the first (clips are),
  // again in the second, inside the saves, and once more after them.
  EXPECT_EQ(Play([&](SpoolBuilder& b) {
              b.Dib(0x66, kSource, kAt, x);
              b.ClipRects({kHighlight});
              b.Dib(0x66, kSource, kElsewhere, x2);
              b.Dib(0x88, kSource, kAt, mask);
              b.Dib(0x66, kSource, kAt, x);
              b.ClipRects({kHighlight});
              b.Dib(0x66, kSource, kElsewhere, x2);
            }),
            Page(clip + " | SaveClip | ClipToPage | SaveClip | " + DibLine(0xEE) + " | " + clip + " | " +
                 DibLine(0xEE, kElsewhere) + " | RestoreClip | RestoreClip | " + clip));
  player_.Close();
  // The last clip record came before the saves: the restores bring it back.
  EXPECT_EQ(Play([&](SpoolBuilder& b) {
              b.ClipRects({kHighlight});
              b.Dib(0x66, kSource, kAt, x);
              b.Dib(0x88, kSource, kAt, mask);
              b.Dib(0x66, kSource, kAt, x);
            }),
            Page(clip + " | SaveClip | ClipToPage | SaveClip | " + DibLine(0xEE) + " | RestoreClip | RestoreClip"));
}

// Skips the record at the offset of the user value, or stops there (with
// the offset's bit 31 set).
int SkipOrStopAt(CVqFile*, RecordDescriptor* record, DWORD user) {
  if (record->headerOffset != (user & 0x7FFFFFFF)) return HookPlay;
  return (user & 0x80000000) ? HookStop : HookSkip;
}

TEST_F(XorReductionTest, ClipSaveRecordsReachTheOperations) {
  EXPECT_EQ(
      Play([&](SpoolBuilder& b) {
        b.SaveClip();
        b.ClipRects({kHighlight});
        b.SaveClip();
        b.ClipReset();
        b.RestoreClip();
        b.Record(op::RestoreClip, {1, 2});  // bytes in the empty body mean nothing
      }),
      Page("SaveClip | ClipToRects " + Rect(kHighlight) + " | SaveClip | ClipToPage | RestoreClip | RestoreClip"));
}

TEST_F(XorReductionTest, ASkippedRecordAtTheMaskEndStillClipsTheCopy) {
  const Bytes x = MonoDib(0x11), mask = MonoDib(0x22);
  size_t first = 0;
  DWORD maskEnd = 0;
  const Bytes job = OnePageWith(
      [&](SpoolBuilder& b) {
        b.Dib(0x66, kSource, kAt, x);
        b.Dib(0x88, kSource, kAt, mask);
        maskEnd = static_cast<DWORD>(b.Position());
        b.DrawState(FillRop2(13));
        b.Dib(0x66, kSource, kAt, x);
      },
      &first);
  ASSERT_TRUE(player_.Open(Put(job).c_str(), 0, 0, nullptr));
  ASSERT_TRUE(player_.SetCallback(0, reinterpret_cast<VqCallbackProc>(&SkipOrStopAt), maskEnd));
  EXPECT_EQ(PlayPage(job), Page("SaveClip | ClipToPage | SaveClip | " + DibLine(0xEE) + " | " + kClose));
  player_.ClearCallback(0);
  EXPECT_EQ(PlayPage(job), Page("SaveClip | ClipToPage | SaveClip | SetDrawState mask=0x0004 fillRop2=13 | " +
                                DibLine(0xEE) + " | " + kClose));
}

TEST_F(XorReductionTest, NoClipSaveOutlivesItsSequenceOrPage) {
  const Bytes x = MonoDib(0x11), mask = MonoDib(0x22);
  SpoolBuilder b;
  b.StartDoc();
  b.StartPage();
  b.Dib(0x66, kSource, kAt, x);
  b.Dib(0x88, kSource, kAt, mask);
  b.Dib(0x66, kSource, kAt, x);
  const auto after = static_cast<DWORD>(b.Position());
  b.FillRect(0xF0, kHighlight);
  b.EndPage();
  b.StartPage();
  b.Dib(0x66, kSource, kAt, x);
  b.Dib(0x88, kSource, kAt, mask);
  b.Dib(0x66, kSource, kAt, x);
  const auto pageEnd = static_cast<DWORD>(b.Position());
  b.EndPage();
  b.StartPage();
  b.Dib(0x66, kSource, kAt, x);
  b.EndPage();
  b.EndDoc();
  const Bytes job = b.Finish();
  const std::string reduced = "SaveClip | ClipToPage | SaveClip | " + DibLine(0xEE);

  // A hook skips the record after the sequence: the next one closes it.
  ASSERT_TRUE(player_.Open(Put(job).c_str(), 0, 0, nullptr));
  ASSERT_TRUE(player_.SetCallback(0, reinterpret_cast<VqCallbackProc>(&SkipOrStopAt), after));
  EXPECT_EQ(PlayPage(job, 0), Page(reduced + " | " + kClose));

  // Playback stops inside a sequence: the saves are given back before
  // PlayRecords returns, and the next page starts clean.
  ASSERT_TRUE(player_.SetCallback(0, reinterpret_cast<VqCallbackProc>(&SkipOrStopAt), pageEnd | 0x80000000));
  int result = 1;
  EXPECT_EQ(PlayPage(job, 1, &result), "StartPage 1 0,0 | ClipToPage | " + reduced + " | RestoreClip | RestoreClip");
  EXPECT_EQ(result, 0);
  player_.ClearCallback(0);
  EXPECT_EQ(PlayPage(job, 2), Page(DibLine(0x66), 2));

  // The page end skipped: the sequence is closed by the next page's start,
  // and that page draws as recorded.
  ASSERT_TRUE(player_.SetCallback(0, reinterpret_cast<VqCallbackProc>(&SkipOrStopAt), pageEnd));
  player_.log.clear();
  ASSERT_EQ(player_.PlayRecords(PlayModeAll, 0), 1) << player_.Joined();
  const std::string all = player_.Joined();
  const std::string expected = "StartPage 1 0,0 | ClipToPage | " + reduced + " | " + kClose +
                               " | StartPage 2 0,0 | ClipToPage | " + DibLine(0x66) + " | EndPage";
  EXPECT_NE(all.find(expected), std::string::npos) << all;
  size_t saves = 0, restores = 0;
  for (const std::string& line : player_.log) {
    saves += line == "SaveClip";
    restores += line == "RestoreClip";
  }
  EXPECT_EQ(saves, restores) << all;
}

}  // namespace
}  // namespace vqxtest
