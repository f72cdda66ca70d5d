// The engine's objects and services on their own: clip enumeration,
// colour translation, transforms, engine bitmaps and palettes.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "platform/base/error.h"
#include "platform/ddi/internal/engine_clip.h"
#include "platform/ddi/internal/engine_memory.h"
#include "platform/ddi/internal/engine_xform.h"
#include "platform/ddi/internal/engine_xlate.h"
#include "platform/ddi/winddi.h"

namespace {

using platform::ddi::EngineClip;
using platform::ddi::EngineXform;
using platform::ddi::EngineXlate;

bool Same(const RECTL& a, const RECTL& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// A device gives one clip object a new clip for every call: what the last
// call enumerated must not show through, and every clip has its own id,
// on whichever thread it was made.
TEST(EngineClipTest, AReusedClipEnumeratesOnlyItsNewRectanglesUnderANewId) {
  // The four rectangles form two bands of two. Only the lower right one, four[3], can come first
  // when going left and up.
  const RECTL page{0, 0, 100, 100};
  const std::vector<RECTL> four{{0, 0, 10, 10}, {20, 0, 30, 10}, {0, 20, 10, 30}, {20, 20, 30, 30}};
  EngineClip clip;
  // The layout CLIPOBJ_bEnum fills: a count followed by rectangles. Eight slots exceed the four in
  // use, so one call fetches them all.
  struct {
    ULONG c;
    RECTL arcl[8];
  } buffer{};
  clip.Assign(four.data(), four.size(), false, page, page);
  const ULONG firstId = clip.iUniq;
  EXPECT_EQ(4u, CLIPOBJ_cEnumStart(&clip, TRUE, CT_RECTANGLES, CD_LEFTUP, 10));
  // FALSE means that nothing is left to enumerate, not that the call failed; the rectangles are in
  // the buffer.
  EXPECT_FALSE(CLIPOBJ_bEnum(&clip, sizeof buffer, reinterpret_cast<ULONG*>(&buffer)));
  ASSERT_EQ(4u, buffer.c);
  EXPECT_TRUE(Same(four[3], buffer.arcl[0]));

  // Two rectangles enumerated without a start come in their own order.
  clip.Assign(four.data() + 2, 2, false, page, page);
  // No start call follows this Assign, so neither the old position nor the old left-up order may
  // carry over: four[2] comes before four[3].
  EXPECT_NE(firstId, clip.iUniq);
  EXPECT_FALSE(CLIPOBJ_bEnum(&clip, sizeof buffer, reinterpret_cast<ULONG*>(&buffer)));
  ASSERT_EQ(2u, buffer.c);
  EXPECT_TRUE(Same(four[2], buffer.arcl[0]));
  EXPECT_TRUE(Same(four[3], buffer.arcl[1]));
  // Both rectangles lie in the same band, so going left puts the right-hand one, four[3], first.
  EXPECT_EQ(2u, CLIPOBJ_cEnumStart(&clip, TRUE, CT_RECTANGLES, CD_LEFTDOWN, 10));
  EXPECT_FALSE(CLIPOBJ_bEnum(&clip, sizeof buffer, reinterpret_cast<ULONG*>(&buffer)));
  ASSERT_EQ(2u, buffer.c);
  EXPECT_TRUE(Same(four[3], buffer.arcl[0]));

  // One rectangle, enumerated after a start.
  const RECTL one{5, 5, 50, 60};
  clip.Assign(&one, 1, false, page, one);
  EXPECT_EQ(DC_RECT, clip.iDComplexity);
  EXPECT_EQ(1u, CLIPOBJ_cEnumStart(&clip, TRUE, CT_RECTANGLES, CD_LEFTUP, 10));
  EXPECT_FALSE(CLIPOBJ_bEnum(&clip, sizeof buffer, reinterpret_cast<ULONG*>(&buffer)));
  ASSERT_EQ(1u, buffer.c);
  EXPECT_TRUE(Same(one, buffer.arcl[0]));

  // Ids of clips made on two threads, more than a few thousand each.
  constexpr int kClips = 5000;
  std::vector<ULONG> ids[2];
  // Each thread has its own clip and output vector, so the source of ids is the one thing they
  // contend for. The vectors are read after both joins.
  auto make = [&](std::vector<ULONG>* out) {
    EngineClip own;
    for (int i = 0; i < kClips; ++i) {
      own.Assign(&one, 1, true, page, one);
      out->push_back(own.iUniq);
    }
  };
  std::thread first(make, &ids[0]), second(make, &ids[1]);
  first.join();
  second.join();
  std::set<ULONG> distinct(ids[0].begin(), ids[0].end());
  distinct.insert(ids[1].begin(), ids[1].end());
  distinct.insert(clip.iUniq);
  // A set drops duplicates, so any id given twice lowers the size below 5000 + 5000 + 1 = 10001.
  // Zero must not occur, because drivers take it as a clip that cannot be cached.
  EXPECT_EQ(2u * kClips + 1, distinct.size());
  EXPECT_EQ(0u, distinct.count(0));
}

TEST(EngineClipTest, EnumeratesInTheAskedDirectionAndCountsUpToTheLimit) {
  // Two bands of two rectangles.
  const std::vector<RECTL> rects{{0, 0, 10, 10}, {20, 0, 30, 10}, {0, 20, 10, 30}, {20, 20, 30, 30}};
  EngineClip clip(rects, false, RECTL{0, 0, 100, 100}, RECTL{0, 0, 30, 30});
  EXPECT_EQ(DC_COMPLEX, clip.iDComplexity);
  EXPECT_EQ(FC_RECT4, clip.iFComplexity);
  struct Case {
    ULONG direction;
    std::vector<int> order;  // indices into rects
  };
  // The vertical direction orders the bands and the horizontal one orders rectangles within a
  // band: left-down gives 1, 0 from the top band, then 3, 2.
  for (const Case& c : {Case{CD_RIGHTDOWN, {0, 1, 2, 3}}, Case{CD_LEFTDOWN, {1, 0, 3, 2}},
                        Case{CD_RIGHTUP, {2, 3, 0, 1}}, Case{CD_LEFTUP, {3, 2, 1, 0}}}) {
    SCOPED_TRACE(c.direction);
    EXPECT_EQ(4u, CLIPOBJ_cEnumStart(&clip, TRUE, CT_RECTANGLES, c.direction, 10));
    struct {
      ULONG c;
      RECTL arcl[8];
    } buffer{};
    EXPECT_FALSE(CLIPOBJ_bEnum(&clip, sizeof buffer, reinterpret_cast<ULONG*>(&buffer)));
    ASSERT_EQ(4u, buffer.c);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(Same(rects[c.order[i]], buffer.arcl[i])) << i;
  }
  // Beyond the limit, or without bAll, the count is not given.
  EXPECT_EQ(0xFFFFFFFFu, CLIPOBJ_cEnumStart(&clip, TRUE, CT_RECTANGLES, CD_ANY, 3));
  EXPECT_EQ(0xFFFFFFFFu, CLIPOBJ_cEnumStart(&clip, FALSE, CT_RECTANGLES, CD_ANY, 10));
  // A buffer too small for one rectangle takes none and says more follow.
  ULONG tiny[2] = {99, 0};
  // Eight bytes have room for the count but not for a 16-byte rectangle. Starting at 99 shows that
  // the 0 is written by the call.
  EXPECT_TRUE(CLIPOBJ_bEnum(&clip, sizeof tiny, tiny));
  EXPECT_EQ(0u, tiny[0]);

  // The clip's path: one closed rectangle a figure.
  PATHOBJ* path = CLIPOBJ_ppoGetPath(&clip);
  ASSERT_NE(nullptr, path);
  PATHOBJ_vEnumStart(path);
  PATHDATA data;
  int figures = 0;
  bool more = true;
  while (more) {
    // The return value says whether more records follow, so the record delivered with the final
    // FALSE still has to be checked and counted.
    more = PATHOBJ_bEnum(path, &data);
    EXPECT_EQ(static_cast<FLONG>(PD_BEGINSUBPATH | PD_ENDSUBPATH | PD_CLOSEFIGURE), data.flags);
    // Four points are enough, since PD_CLOSEFIGURE implies the edge back to the first.
    EXPECT_EQ(4u, data.count);
    ++figures;
  }
  EXPECT_EQ(4, figures);
  // The path belongs to the caller of CLIPOBJ_ppoGetPath, who has to delete it.
  EngDeletePath(path);
}

TEST(EngineXlateTest, TranslatesEachKindOfSourceToDeviceColours) {
  EngineXlate table = EngineXlate::Table({RGB(1, 2, 3), RGB(4, 5, 6)});
  EXPECT_EQ(RGB(4, 5, 6), XLATEOBJ_iXlate(&table, 1));
  EXPECT_EQ(0u, XLATEOBJ_iXlate(&table, 7)) << "outside the table";
  ASSERT_NE(nullptr, XLATEOBJ_piVector(&table));
  EXPECT_EQ(2u, table.cEntries);

  EngineXlate bgr = EngineXlate::Direct(PAL_BGR);
  // A COLORREF keeps red in its low byte, so 0x112233 turns into 0x332211.
  EXPECT_EQ(RGB(0x11, 0x22, 0x33), XLATEOBJ_iXlate(&bgr, 0x112233));  // red in the high byte
  EXPECT_EQ(nullptr, XLATEOBJ_piVector(&bgr));
  EngineXlate rgb = EngineXlate::Direct(PAL_RGB);
  // PAL_RGB already has the COLORREF order; just the unused top byte is cleared.
  EXPECT_EQ(0x112233u, XLATEOBJ_iXlate(&rgb, 0xFF112233));
  EXPECT_TRUE(rgb.flXlate & XO_TRIVIAL);

  EngineXlate fields = EngineXlate::BitFields(0x7C00, 0x03E0, 0x001F);
  EXPECT_EQ(RGB(255, 0, 0), XLATEOBJ_iXlate(&fields, 0x7C00));
  // 0x03FF sets all green and blue bits of a 5-5-5 pixel. A full five-bit field of 31 must widen
  // to 255, not to 248.
  EXPECT_EQ(RGB(0, 255, 255), XLATEOBJ_iXlate(&fields, 0x03FF));
  ULONG masks[3];
  // A bit-field source has no colour table, so its palette query hands out the three masks.
  EXPECT_EQ(3u, XLATEOBJ_cGetPalette(&fields, XO_SRCPALETTE, 3, masks));
  EXPECT_EQ(0x7C00u, masks[0]);
}

TEST(EngineXlateTest, ACopyTranslatesAsTheOriginal) {
  // The engine keeps a DIB's translation as a copy (a 5-6-5 one lost its
  // masks and made every pixel black).
  const EngineXlate originals[] = {EngineXlate::Table({RGB(1, 2, 3), RGB(4, 5, 6)}), EngineXlate::Direct(PAL_BGR),
                                   EngineXlate::BitFields(0xF800, 0x07E0, 0x001F)};
  for (const EngineXlate& original : originals) {
    auto copy = std::make_unique<EngineXlate>(original);
    // 0 and 1 are valid table indices and the rest fall outside it; 0x07E0 is pure green and
    // 0xF81F is red plus blue in 5-6-5.
    for (ULONG value : {0u, 1u, 0x07E0u, 0xF81Fu, 0x123456u})
      EXPECT_EQ(original.Translate(value), XLATEOBJ_iXlate(copy.get(), value)) << std::hex << value;
  }
}

TEST(EngineXformTest, AppliesAndInvertsTheMap) {
  // The map is x' = 2x + 10, y' = 3y - 5, so (1, 1) goes to (12, -2) and (-4, 2) to (2, 1), from
  // which the inverse must return.
  EngineXform xform(XFORML{2, 0, 0, 3, 10, -5});
  XFORML out;
  EXPECT_EQ(static_cast<ULONG>(GX_SCALE), XFORMOBJ_iGetXform(&xform, &out));
  POINTL in[2] = {{1, 1}, {-4, 2}}, mapped[2];
  ASSERT_TRUE(XFORMOBJ_bApplyXform(&xform, XF_LTOL, 2, in, mapped));
  EXPECT_EQ(12, mapped[0].x);
  EXPECT_EQ(-2, mapped[0].y);
  POINTFIX fixed[1];
  ASSERT_TRUE(XFORMOBJ_bApplyXform(&xform, XF_LTOFX, 1, in, fixed));
  // Fixed-point device coordinates have four fraction bits, so 12 is stored as 192.
  EXPECT_EQ(LTOFX(12), fixed[0].x);
  POINTL back[2];
  ASSERT_TRUE(XFORMOBJ_bApplyXform(&xform, XF_INV_LTOL, 2, mapped, back));
  EXPECT_EQ(-4, back[1].x);
  EXPECT_EQ(2, back[1].y);
  // A zero determinant has no inverse, so the inverse mapping must report failure.
  EngineXform singular(XFORML{0, 0, 0, 0, 0, 0});
  EXPECT_FALSE(XFORMOBJ_bApplyXform(&singular, XF_INV_LTOL, 1, in, back));
  EngineXform identity(XFORML{1, 0, 0, 1, 0, 0});
  EXPECT_EQ(static_cast<ULONG>(GX_IDENTITY), XFORMOBJ_iGetXform(&identity, nullptr));
  EngineXform turned(XFORML{0, 1, -1, 0, 0, 0});
  EXPECT_EQ(static_cast<ULONG>(GX_GENERAL), XFORMOBJ_iGetXform(&turned, nullptr));
}

TEST(EngineSurfaceTest, BitmapsLayOutTheirRowsAndEraseInsideThemselves) {
  struct Case {
    ULONG format;
    FLONG flags;
    LONG stride;  // expected |lDelta|
  };
  // Rows are padded to four bytes. Five pixels take 5 bits at 1 bpp, giving 4 bytes, and 15 bytes
  // at 24 bpp, giving 16.
  for (const Case& c : {Case{BMF_1BPP, 0, 4}, Case{BMF_4BPP, BMF_TOPDOWN, 4}, Case{BMF_8BPP, 0, 8},
                        Case{BMF_16BPP, BMF_TOPDOWN, 12}, Case{BMF_24BPP, 0, 16}, Case{BMF_32BPP, 0, 20}}) {
    SCOPED_TRACE(c.format);
    // Stride 0 and null bits leave both the row size and the pixel memory to the engine.
    HSURF handle = reinterpret_cast<HSURF>(EngCreateBitmap(SIZEL{5, 3}, 0, c.format, c.flags, nullptr));
    ASSERT_NE(nullptr, handle);
    SURFOBJ* surface = EngLockSurface(handle);
    ASSERT_NE(nullptr, surface);
    EXPECT_EQ(STYPE_BITMAP, surface->iType);
    const bool topDown = (c.flags & BMF_TOPDOWN) != 0;
    EXPECT_EQ(topDown ? c.stride : -c.stride, surface->lDelta);
    // The top row is the first in memory only for top-down bitmaps.
    EXPECT_EQ(topDown ? surface->pvBits : static_cast<BYTE*>(surface->pvBits) + 2 * c.stride, surface->pvScan0);
    // The rectangle overhangs the 5 x 3 bitmap on all sides, so the erase has to clip it.
    RECTL all{-5, -5, 50, 50};
    ASSERT_TRUE(EngEraseSurface(surface, &all, 0xFFFFFFFF));
    // Every pixel set, the row's padding left alone.
    const BYTE* bits = static_cast<const BYTE*>(surface->pvBits);
    const int rowBits = 5 * (c.format == BMF_1BPP    ? 1
                             : c.format == BMF_4BPP  ? 4
                             : c.format == BMF_8BPP  ? 8
                             : c.format == BMF_16BPP ? 16
                             : c.format == BMF_24BPP ? 24
                                                     : 32);
    // Walks the first row in memory, high bit first. At 8 bpp, bits 0 to 39 must be set and the
    // padding bits 40 to 63 clear.
    for (int bit = 0; bit < c.stride * 8; ++bit)
      EXPECT_EQ(bit < rowBits, ((bits[bit / 8] >> (7 - bit % 8)) & 1) != 0) << bit;
    EXPECT_TRUE(EngDeleteSurface(handle));
    EXPECT_EQ(nullptr, EngLockSurface(handle)) << "a deleted handle finds nothing";
  }
  EXPECT_EQ(nullptr, EngCreateBitmap(SIZEL{5, 3}, 0, 99, 0, nullptr));
  EXPECT_EQ(nullptr, EngCreateBitmap(SIZEL{0, 3}, 0, BMF_8BPP, 0, nullptr));
  // Five 8-bit pixels need five bytes, so a stride of 2 is refused.
  EXPECT_EQ(nullptr, EngCreateBitmap(SIZEL{5, 3}, 2, BMF_8BPP, 0, nullptr)) << "a stride below the row";
  // A handle that was never issued has to be looked up and refused, not followed as a pointer.
  EXPECT_FALSE(EngAssociateSurface(reinterpret_cast<HSURF>(12345678), nullptr, 0));
}

TEST(EngineServicesTest, PalettesMemoryAndArithmetic) {
  ULONG colours[2] = {RGB(1, 2, 3), RGB(4, 5, 6)};
  HPALETTE indexed = EngCreatePalette(PAL_INDEXED, 2, colours, 0, 0, 0);
  ASSERT_NE(nullptr, indexed);
  EXPECT_TRUE(EngDeletePalette(indexed));
  // The second delete fails because the first one retired the handle.
  EXPECT_FALSE(EngDeletePalette(indexed));
  EXPECT_EQ(nullptr, EngCreatePalette(77, 0, nullptr, 0, 0, 0));

  auto* zeroed = static_cast<BYTE*>(EngAllocMem(FL_ZERO_MEMORY, 100, 0x4C495551));
  ASSERT_NE(nullptr, zeroed);
  EXPECT_EQ(0, zeroed[99]);
  // Callers may put any ordinary type in the block, so it needs the strictest fundamental
  // alignment.
  EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(zeroed) % alignof(std::max_align_t));
  EngFreeMem(zeroed);
  EngFreeMem(nullptr);
  EXPECT_EQ(nullptr, EngAllocMem(0, 0, 0));
  // One more allocation succeeds and later ones fail until the limit is lifted below. The switch
  // is global, so leaving it set would break later allocations.
  platform::ddi::FailAllocationsAfterForTest(1);
  void* granted = EngAllocMem(0, 8, 0);
  EXPECT_NE(nullptr, granted);
  SetLastError(0);
  EXPECT_EQ(nullptr, EngAllocMem(0, 8, 0));
  EXPECT_EQ(static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY), GetLastError());
  platform::ddi::FailAllocationsAfterForTest(platform::ddi::kNoAllocationFailure);
  void* again = EngAllocMem(0, 8, 0);
  EXPECT_NE(nullptr, again);
  EngFreeMem(granted);
  EngFreeMem(again);

  EngSetLastError(ERROR_GEN_FAILURE);
  EXPECT_EQ(static_cast<ULONG>(ERROR_GEN_FAILURE), EngGetLastError());
  EXPECT_EQ(3, EngMulDiv(5, 3, 5));
  // A zero denominator gives -1, as with MulDiv.
  EXPECT_EQ(-1, EngMulDiv(1, 1, 0));
}

}  // namespace
