// The drawing helpers: canvas bitmaps, solid fills, check-list items and
// formatted text output, checked by their pixels.
#include "support/gdi/DrawingFunctions.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/gdi/bitmap.h"
#include "platform/gdi/bitmaps.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/drawing.h"
#include "platform/gdi/font.h"
#include "platform/gdi/objects.h"
#include "platform/gdi/png.h"
#include "platform/gdi/text_out.h"
#include "platform/user/controls.h"
#include "platform/user/system_parameters.h"
#include "support/base/CFormatString.h"
#include "tests/support/png_pixels.h"
#include "tests/support/support_fixture.h"

namespace vqxtest {
namespace {

// A colour memory DC of its own size, white.
struct Canvas {
  Canvas(int width, int height) {
    // Needed just to give the bitmap the screen's colour format; a bitmap made from the new memory
    // DC would be monochrome.
    const HDC screen = GetDC(nullptr);
    dc = CreateCompatibleDC(screen);
    bitmap = CreateCompatibleBitmap(screen, width, height);
    ReleaseDC(nullptr, screen);
    previous = SelectObject(dc, bitmap);
    PatBlt(dc, 0, 0, width, height, WHITENESS);
  }
  ~Canvas() {
    // The old bitmap goes back first, since GDI does not delete a bitmap that is still selected.
    SelectObject(dc, previous);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  // Whether a pixel of exactly `colour` lies in the rectangle.
  bool Holds(const RECT& rect, COLORREF colour) const {
    // Right and bottom are excluded, as in GDI's own rectangles.
    for (int y = rect.top; y < rect.bottom; ++y) {
      for (int x = rect.left; x < rect.right; ++x) {
        if (GetPixel(dc, x, y) == colour) return true;
      }
    }
    return false;
  }
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ previous = nullptr;
};

int BitsOf(HBITMAP bitmap) {
  BITMAP facts{};
  EXPECT_TRUE(GetObjectA(bitmap, sizeof(facts), &facts));
  return facts.bmBitsPixel;
}

// Turns variable arguments into the va_list that FormatIdV takes, so a test can call it with plain
// values.
void FormatId(CFormatString* text, StringId id, ...) {
  va_list arguments;
  va_start(arguments, id);
  text->FormatIdV(id, arguments);
  va_end(arguments);
}

class DrawingTest : public SupportTest {};

// Checks the colour format and the monochrome fallback by the bits per pixel of the bitmap
// returned. At 4 bytes a pixel, 100 x 50 needs 20,000 bytes and stays in colour, while 4000 x 4000
// is already too much.
TEST_F(DrawingTest, CanvasBitmapsAreColourUnlessTooBig) {
  const struct {
    SIZE size;
    int bits;
  } cases[] = {
      {{100, 50}, 32},
      {{4000, 4000}, 1},   // 64,000,000 bytes in colour
      {{16384, 8192}, 1},  // 2^32 bytes: 0 in 32-bit arithmetic
  };
  const HDC screen = GetDC(nullptr);
  for (const auto& c : cases) {
    const HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = nullptr;
    HBITMAP previous = nullptr;
    ASSERT_TRUE(CreateCanvasBitmap(screen, c.size, memory, &bitmap, &previous)) << c.size.cx;
    EXPECT_EQ(BitsOf(bitmap), c.bits) << c.size.cx;
    // The bitmap that was selected before is handed back; the caller needs it to release the new
    // one, as done below.
    EXPECT_NE(previous, nullptr);
    EXPECT_EQ(GetCurrentObject(memory, OBJ_BITMAP), bitmap);
    EXPECT_EQ(GetPixel(memory, 0, 0), RGB(255, 255, 255)) << "painted white";
    // White in the corner opposite the first shows that the whole canvas was painted, which
    // matters because new bitmap memory has no defined colour.
    EXPECT_EQ(GetPixel(memory, c.size.cx - 1, c.size.cy - 1), RGB(255, 255, 255));
    SelectObject(memory, previous);
    DeleteObject(bitmap);
    DeleteDC(memory);
  }
  // Without an out previous bitmap it is only made.
  const HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = nullptr;
  ASSERT_TRUE(CreateCanvasBitmap(screen, SIZE{20, 20}, memory, &bitmap));
  // The bitmap is not selected in this form, so it can be deleted without restoring anything.
  EXPECT_NE(GetCurrentObject(memory, OBJ_BITMAP), bitmap);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
}

TEST_F(DrawingTest, ASolidFillKeepsTheBackgroundColour) {
  Canvas canvas(20, 20);
  // A colour unlike both the fill and the default. Filling through the background colour, as
  // SetBkColor with an opaque ExtTextOut does, would leave the DC changed unless the old one is
  // put back.
  SetBkColor(canvas.dc, RGB(200, 0, 0));
  FillSolidRectKeepBk(canvas.dc, RECT{5, 5, 15, 15}, RGB(0, 0, 200));
  EXPECT_EQ(GetPixel(canvas.dc, 5, 5), RGB(0, 0, 200));
  EXPECT_EQ(GetPixel(canvas.dc, 14, 14), RGB(0, 0, 200));
  // The right and bottom edges are excluded: 14 is the last pixel filled.
  EXPECT_EQ(GetPixel(canvas.dc, 15, 15), RGB(255, 255, 255));
  EXPECT_EQ(GetBkColor(canvas.dc), RGB(200, 0, 0));
}

// Gives the item tests a list box with one string and a bold font. No paint message is awaited:
// Draw fills in the DRAWITEMSTRUCT itself and calls the helper, so the window need not be visible.
class CheckListTest : public SupportTest {
 protected:
  void SetUp() override {
    SupportTest::SetUp();
    list_ = CreateWindowEx(0, TEXT("listbox"), TEXT(""), WS_POPUP, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(list_, nullptr);
    // Matches the 30-pixel height of the item rectangle and canvas used by the tests.
    SendMessage(list_, LB_SETITEMHEIGHT, 0, 30);
    SendMessage(list_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(TEXT("WWWW")));
    LOGFONTA description{};
    description.lfHeight = -20;
    description.lfWeight = 700;
    std::strcpy(description.lfFaceName, "DejaVu Sans");
    font_ = CreateFontIndirectA(&description);
  }
  void TearDown() override {
    DestroyWindow(list_);
    DeleteObject(font_);
    SupportTest::TearDown();
  }
  // Draws item 0 on a fresh canvas; the canvas.
  void Draw(Canvas* canvas, UINT action, UINT state, BOOL itemEnabled, int* textHeight) {
    SelectObject(canvas->dc, font_);
    // Unusual colours, so that a helper which put back the defaults instead of the caller's
    // colours would fail the checks after the call.
    SetTextColor(canvas->dc, RGB(1, 2, 3));
    SetBkColor(canvas->dc, RGB(4, 5, 6));
    DRAWITEMSTRUCT item{};
    item.CtlType = ODT_LISTBOX;
    item.itemID = 0;
    item.itemAction = action;
    item.itemState = state;
    item.hwndItem = list_;
    item.hDC = canvas->dc;
    item.rcItem = RECT{0, 0, 200, 30};
    DrawCheckListItem(list_, item, itemEnabled, textHeight);
    EXPECT_EQ(GetTextColor(canvas->dc), RGB(1, 2, 3)) << "colours restored";
    EXPECT_EQ(GetBkColor(canvas->dc), RGB(4, 5, 6));
  }
  HWND list_ = nullptr;
  HFONT font_ = nullptr;
};

TEST_F(CheckListTest, ItemsShowTheirStateInTheirColours) {
  const RECT item{0, 0, 200, 30};
  const COLORREF grey = RGB(128, 128, 128);
  // Both disabled rows also pass ODS_SELECTED: being disabled, as an item or through the list,
  // must win over the highlight and give grey on the normal window colour.
  const struct {
    const char* name;
    UINT state;
    BOOL itemEnabled;
    BOOL listEnabled;
    COLORREF text, back;
  } cases[] = {
      {"plain", 0, TRUE, TRUE, GetSysColor(COLOR_WINDOWTEXT), GetSysColor(COLOR_WINDOW)},
      {"selected", ODS_SELECTED, TRUE, TRUE, GetSysColor(COLOR_HIGHLIGHTTEXT), GetSysColor(COLOR_HIGHLIGHT)},
      {"disabled item", ODS_SELECTED, FALSE, TRUE, grey, GetSysColor(COLOR_WINDOW)},
      {"disabled list", ODS_SELECTED, TRUE, FALSE, grey, GetSysColor(COLOR_WINDOW)},
  };
  for (const auto& c : cases) {
    // The enabled state of the list is read from the window itself, while that of the item is
    // passed as an argument.
    EnableWindow(list_, c.listEnabled);
    Canvas canvas(200, 30);
    int textHeight = 0;
    Draw(&canvas, ODA_DRAWENTIRE, c.state, c.itemEnabled, &textHeight);
    EXPECT_GT(textHeight, 15) << "measured in the DC's font";
    // Two opposite corners show that the background fills the whole item and not just the area
    // behind the text.
    EXPECT_EQ(GetPixel(canvas.dc, 0, 0), c.back) << c.name;
    EXPECT_EQ(GetPixel(canvas.dc, 199, 29), c.back) << c.name;
    // Holds wants the exact colour, so blended edge pixels do not count and some pixel must be
    // fully inked.
    EXPECT_TRUE(canvas.Holds(item, c.text)) << c.name;
    // The text starts LOGPIXELSX / 16 in.
    EXPECT_FALSE(canvas.Holds(RECT{0, 0, GetDeviceCaps(canvas.dc, LOGPIXELSX) / 16, 30}, c.text)) << c.name;
    // The three letters keep the pictures apart: the selected row gives "see", the disabled item
    // "sde" and the disabled list "sed".
    const std::string path = TestPicturePath(std::string("checklist_") + (c.state ? "s" : "p") +
                                             (c.itemEnabled ? "e" : "d") + (c.listEnabled ? "e" : "d"));
    ASSERT_TRUE(WriteDcPng(canvas.dc, path.c_str()));
  }
}

TEST_F(CheckListTest, FocusAloneDrawsOnlyTheFocusRectangle) {
  Canvas canvas(200, 30);
  int textHeight = 0;
  // The state carries no focus flag, so the action alone must be enough to draw the rectangle.
  Draw(&canvas, ODA_FOCUS, 0, TRUE, &textHeight);
  EXPECT_EQ(textHeight, 0) << "nothing measured without drawing";
  EXPECT_EQ(GetPixel(canvas.dc, 0, 0), RGB(0, 0, 0)) << "white inverted on the edge";
  EXPECT_EQ(GetPixel(canvas.dc, 1, 0), RGB(255, 255, 255)) << "dotted";
  EXPECT_EQ(GetPixel(canvas.dc, 100, 15), RGB(255, 255, 255)) << "the inside untouched";
  // The rectangle is drawn by inverting pixels, so the same call both sets and removes it; an
  // extra or missing call would leave dots on the item.
  Draw(&canvas, ODA_FOCUS, 0, TRUE, &textHeight);
  EXPECT_EQ(GetPixel(canvas.dc, 0, 0), RGB(255, 255, 255)) << "twice: gone";
}

// The plain text is the reference: the formatted version and the one with its format from the
// string table must match it pixel by pixel, in position as well as in wording.
TEST_F(DrawingTest, FormattedTextDrawsAsTheTextItself) {
  // Supplies the strings that TextOutFmtId looks up, so it has to come before that call.
  UseTestStrings();
  Canvas direct(200, 30), formatted(200, 30), fromResource(200, 30);
  ASSERT_TRUE(TextOut(direct.dc, 5, 5, TEXT("Page 3 of 12"), 12));
  ASSERT_TRUE(TextOutFmt(formatted.dc, 5, 5, TEXT("Page %d of %s"), 3, TEXT("12")));
  ASSERT_TRUE(TextOutFmtId(fromResource.dc, 5, 5, StringId(40004), 3, TEXT("12")));
  bool inked = false;
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 200; ++x) {
      const COLORREF want = GetPixel(direct.dc, x, y);
      // Records that the reference has ink, because three blank canvases would also be equal.
      inked |= want != RGB(255, 255, 255);
      ASSERT_EQ(GetPixel(formatted.dc, x, y), want) << x << "," << y;
      ASSERT_EQ(GetPixel(fromResource.dc, x, y), want) << x << "," << y;
    }
  }
  EXPECT_TRUE(inked);
  CFormatString missing;
  // Text left from an earlier use must be cleared when the id is not found, otherwise the caller
  // would show the old string.
  missing.text = TEXT("old");
  FormatId(&missing, StringId(39999), 1);
  EXPECT_TRUE(missing.text.IsEmpty()) << "a string the library lacks";
}

}  // namespace
}  // namespace vqxtest
