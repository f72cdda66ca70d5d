// The state of a DC: SaveDC and RestoreDC, mapping modes and transforms,
// device caps from the machine profile, the screen DC.
#include <gtest/gtest.h>

#include <thread>

#include "platform/base/error.h"
#include "platform/gdi/bitmaps.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/drawing.h"
#include "platform/gdi/objects.h"
#include "platform/gdi/regions.h"
#include "platform/gdi/text_out.h"
#include "tests/common/machine_fixture.h"
#include "tests/platform/gdi/canvas.h"

namespace {

using vqxtest::Canvas;

// Checks what a DC remembers and reports: its saved state, its coordinate mapping, its default
// palette, the screen's size and resolution, and the lifetime of its handle. Each test makes or
// fetches its own DC, changes it through GDI calls and reads the effect back through the matching
// getters. Steps within a test build on each other, since a mode or transform stays in the DC
// until it is reset.
class DcStateTest : public vqxtest::MachineTest {};

TEST_F(DcStateTest, RestoreDcBringsBackTheWholeState) {
  Canvas canvas(8, 8);
  HDC dc = canvas.dc();
  HPEN pen = CreatePen(PS_DOT, 0, RGB(1, 2, 3));
  HBRUSH brush = CreateSolidBrush(RGB(4, 5, 6));
  // The returned level is kept, because RestoreDC accepts it later as an absolute target.
  const int depth = SaveDC(dc);
  EXPECT_EQ(depth, 1);
  HGDIOBJ oldPen = SelectObject(dc, pen);
  HGDIOBJ oldBrush = SelectObject(dc, brush);
  SetROP2(dc, R2_XORPEN);
  SetTextColor(dc, RGB(9, 9, 9));
  SetBkMode(dc, TRANSPARENT);
  SetTextAlign(dc, TA_BASELINE);
  SetStretchBltMode(dc, HALFTONE);
  SetPolyFillMode(dc, WINDING);
  SetBrushOrgEx(dc, 3, 4, nullptr);
  MoveToEx(dc, 5, 6, nullptr);
  SetMiterLimit(dc, 3.0f, nullptr);
  IntersectClipRect(dc, 0, 0, 2, 2);
  // Set last, so that the position and clip rectangle above are still given in pixels.
  SetMapMode(dc, MM_LOMETRIC);
  EXPECT_EQ(SaveDC(dc), 2);
  SetROP2(dc, R2_BLACK);
  // A negative count is relative: -1 undoes just the newest save, so the mode is XOR again and not
  // yet the default.
  ASSERT_TRUE(RestoreDC(dc, -1));
  EXPECT_EQ(GetROP2(dc), R2_XORPEN);
  // A positive number names the level itself, and restoring it brings back what was set before the
  // first save.
  ASSERT_TRUE(RestoreDC(dc, depth));
  EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), oldPen);
  EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), oldBrush);
  EXPECT_EQ(GetROP2(dc), R2_COPYPEN);
  EXPECT_EQ(GetTextColor(dc), 0u);
  EXPECT_EQ(GetBkMode(dc), OPAQUE);
  EXPECT_EQ(GetTextAlign(dc), 0u);
  EXPECT_EQ(GetStretchBltMode(dc), BLACKONWHITE);
  EXPECT_EQ(GetPolyFillMode(dc), ALTERNATE);
  EXPECT_EQ(GetMapMode(dc), MM_TEXT);
  POINT p;
  GetBrushOrgEx(dc, &p);
  EXPECT_EQ(p.x, 0);
  GetCurrentPositionEx(dc, &p);
  EXPECT_EQ(p.x, 0);
  FLOAT limit;
  GetMiterLimit(dc, &limit);
  EXPECT_EQ(limit, 10.0f);
  // GetClipRgn copies into a region that must already exist; 0 means the DC has no clip, so the
  // clip rectangle is gone too.
  HRGN probe = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(GetClipRgn(dc, probe), 0);
  EXPECT_FALSE(RestoreDC(dc, 1));  // nothing saved any more
  // The pen and brush were only selected: they are still ours to delete.
  EXPECT_TRUE(DeleteObject(pen));
  EXPECT_TRUE(DeleteObject(brush));
  DeleteObject(probe);
}

TEST_F(DcStateTest, MappingModesAndWorldTransforms) {
  Canvas canvas(100, 100);
  HDC dc = canvas.dc();
  SetMapMode(dc, MM_ANISOTROPIC);
  SetWindowExtEx(dc, 10, 10, nullptr);
  // Scales of 20/10 = 2 across and -40/10 = -4 down, about the origin (50, 50): (1, 1) goes to 50
  // + 2 = 52 and 50 - 4 = 46, and x = -2 goes to 46.
  SetViewportExtEx(dc, 20, -40, nullptr);
  SetViewportOrgEx(dc, 50, 50, nullptr);
  POINT points[] = {{1, 1}, {-2, 0}};
  LPtoDP(dc, points, 2);
  EXPECT_EQ(points[0].x, 52);
  EXPECT_EQ(points[0].y, 46);
  EXPECT_EQ(points[1].x, 46);
  DPtoLP(dc, points, 2);
  EXPECT_EQ(points[0].x, 1);
  EXPECT_EQ(points[0].y, 1);
  // Isotropic keeps units square: the smaller scale wins.
  SetMapMode(dc, MM_ISOTROPIC);
  SetWindowExtEx(dc, 10, 10, nullptr);
  // The scales asked for are 2 and 4, so the viewport's height is cut from 40 to 20 to give 2 both
  // ways.
  SetViewportExtEx(dc, 20, 40, nullptr);
  SIZE extent;
  GetViewportExtEx(dc, &extent);
  EXPECT_EQ(extent.cx, 20);
  EXPECT_EQ(extent.cy, 20);
  SetMapMode(dc, MM_TEXT);
  // Changing the mapping mode leaves the viewport origin at (50, 50); it is cleared so that only
  // the world transform moves the points below.
  SetViewportOrgEx(dc, 0, 0, nullptr);
  // The world transform applies only in the advanced mode.
  const XFORM scale{2, 0, 0, 2, 10, 0};
  EXPECT_FALSE(SetWorldTransform(dc, &scale));
  SetGraphicsMode(dc, GM_ADVANCED);
  ASSERT_TRUE(SetWorldTransform(dc, &scale));
  // x = 2 * 3 + 10 = 16 and y = 2 * 4 + 0 = 8.
  POINT q{3, 4};
  LPtoDP(dc, &q, 1);
  EXPECT_EQ(q.x, 16);
  EXPECT_EQ(q.y, 8);
  // With a determinant of 0 it has no inverse, so device points could not be mapped back.
  const XFORM singular{0, 0, 0, 0, 0, 0};
  EXPECT_FALSE(SetWorldTransform(dc, &singular));
  EXPECT_EQ(SetGraphicsMode(dc, GM_COMPATIBLE), 0);  // not with a transform set
  // MWT_IDENTITY ignores the matrix argument, so null will do. The reset must come before the
  // switch back to the compatible mode.
  ModifyWorldTransform(dc, nullptr, MWT_IDENTITY);
  EXPECT_EQ(SetGraphicsMode(dc, GM_COMPATIBLE), GM_ADVANCED);
}

TEST_F(DcStateTest, ANewDcHasTheDefaultPaletteOfTheTwentyStaticColours) {
  HDC dc = CreateCompatibleDC(nullptr);
  const auto palette = static_cast<HPALETTE>(GetCurrentObject(dc, OBJ_PAL));
  EXPECT_EQ(palette, GetStockObject(DEFAULT_PALETTE));
  // For a palette, GetObjectW yields only the number of entries, as a WORD.
  WORD count = 0;
  ASSERT_EQ(GetObjectW(palette, sizeof count, &count), static_cast<int>(sizeof count));
  EXPECT_EQ(count, 20);
  // Without a buffer, the call returns the number of entries.
  EXPECT_EQ(GetPaletteEntries(palette, 0, 0, nullptr), 20u);
  // The first ten and the last ten colours of the system palette.
  const COLORREF expected[20] = {RGB(0, 0, 0),       RGB(128, 0, 0),     RGB(0, 128, 0),     RGB(128, 128, 0),
                                 RGB(0, 0, 128),     RGB(128, 0, 128),   RGB(0, 128, 128),   RGB(192, 192, 192),
                                 RGB(192, 220, 192), RGB(166, 202, 240), RGB(255, 251, 240), RGB(160, 160, 164),
                                 RGB(128, 128, 128), RGB(255, 0, 0),     RGB(0, 255, 0),     RGB(255, 255, 0),
                                 RGB(0, 0, 255),     RGB(255, 0, 255),   RGB(0, 255, 255),   RGB(255, 255, 255)};
  PALETTEENTRY entries[24] = {};
  ASSERT_EQ(GetPaletteEntries(palette, 0, 24, entries), 20u) << "no more than there are";
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(RGB(entries[i].peRed, entries[i].peGreen, entries[i].peBlue), expected[i]) << i;
    EXPECT_EQ(entries[i].peFlags, 0) << i;
  }
  // Entries 18 to 22 are asked for but only 18 and 19 exist, so entries[1] holds the last one,
  // white.
  EXPECT_EQ(GetPaletteEntries(palette, 18, 5, entries), 2u);
  EXPECT_EQ(RGB(entries[1].peRed, entries[1].peGreen, entries[1].peBlue), RGB(255, 255, 255));
  EXPECT_EQ(GetPaletteEntries(palette, 20, 1, entries), 0u);
  // A valid handle of the wrong kind yields no entries.
  EXPECT_EQ(GetPaletteEntries(reinterpret_cast<HPALETTE>(GetStockObject(BLACK_PEN)), 0, 1, entries), 0u);
  DeleteDC(dc);
}

TEST_F(DcStateTest, ScreenDcFollowsTheMachineProfile) {
  platform::MachineProfile profile = vqxtest::ProfileNamed("winxp");
  profile.screenWidth = 320;
  profile.screenHeight = 200;
  profile.dpiX = profile.dpiY = 120;
  // The profile is put in place before GetDC, so the screen DC is asked for with these sizes in
  // force.
  UseProfile(profile);
  HDC screen = GetDC(nullptr);
  EXPECT_EQ(GetDeviceCaps(screen, HORZRES), 320);
  EXPECT_EQ(GetDeviceCaps(screen, VERTRES), 200);
  EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSX), 120);
  EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), 32);
  EXPECT_EQ(GetObjectType(screen), static_cast<DWORD>(OBJ_DC));
  RECT box;
  EXPECT_EQ(GetClipBox(screen, &box), SIMPLEREGION);
  EXPECT_EQ(box.right, 320);
  // (319, 199) is the last pixel of a 320 x 200 screen; column 320 is the first one outside.
  EXPECT_EQ(SetPixel(screen, 319, 199, RGB(1, 2, 3)), RGB(1, 2, 3));
  EXPECT_EQ(GetPixel(screen, 320, 0), CLR_INVALID);
  EXPECT_EQ(Escape(screen, QUERYESCSUPPORT, 0, nullptr, nullptr), 0);
  // 1 cm of MM_LOMETRIC is 1 cm of this screen (within its whole
  // millimetres), its y axis pointing up.
  SetMapMode(screen, MM_LOMETRIC);
  // Units are 0.1 mm, so 100 of them are 10 mm, and 10 / 25.4 * 120 is about 47 pixels. The
  // negative y lies below the origin and comes out positive in device coordinates.
  POINT corner{100, -100};
  ASSERT_TRUE(LPtoDP(screen, &corner, 1));
  EXPECT_NEAR(corner.x, 47, 1);
  EXPECT_NEAR(corner.y, 47, 1);
  ReleaseDC(nullptr, screen);
}

TEST_F(DcStateTest, AHandleLookedUpOverAndOverIsForgottenWithItsObject) {
  // Each thread keeps the object it found last; a deletion anywhere ends
  // that, and the kept entry does not keep a deleted DC alive.
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, 4, 4);
  ASSERT_NE(SelectObject(dc, bitmap), nullptr);
  // Repeating the lookup lets this thread's kept entry answer, not just a first search.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(GetObjectType(dc), static_cast<DWORD>(OBJ_MEMDC));
  HBRUSH other = CreateSolidBrush(RGB(1, 2, 3));
  EXPECT_TRUE(DeleteObject(other));
  EXPECT_EQ(GetObjectType(dc), static_cast<DWORD>(OBJ_MEMDC)) << "another object's deletion";
  // Deleting on another thread shows that this thread's kept entry ends as well; join makes sure
  // the deletion is done before the next lookup.
  std::thread([dc] { EXPECT_TRUE(DeleteDC(dc)); }).join();
  // Cleared so that the error read below can only come from the failed lookup.
  SetLastError(0);
  EXPECT_EQ(GetObjectType(dc), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  // The deleted DC let its bitmap go: another DC can select it.
  HDC next = CreateCompatibleDC(nullptr);
  // A bitmap can be selected into one memory DC at a time, so success here proves the first DC
  // released it.
  EXPECT_NE(SelectObject(next, bitmap), nullptr);
  // The DC goes first, since a bitmap still selected could not be deleted.
  DeleteDC(next);
  DeleteObject(bitmap);
}

}  // namespace
