// CStaticLink: what a click opens through the shell and how the link looks
// before and after, its size, its colouring and its life with its window.
#include "support/ui/dialogs/CStaticLink.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/gdi/dc.h"
#include "platform/gdi/drawing.h"
#include "platform/gdi/font.h"
#include "platform/gdi/objects.h"
#include "platform/gdi/text_extent.h"
#include "platform/gdi/text_out.h"
#include "platform/kernel/files.h"
#include "platform/shell/shell_execute.h"
#include "platform/user/controls.h"
#include "platform/user/cursor.h"
#include "platform/user/painting.h"
#include "platform/user/show_commands.h"
#include "platform/user/system_parameters.h"
#include "platform/user/window.h"
#include "support/ui/WindowPlacement.h"
#include "tests/support/png_pixels.h"
#include "tests/support/support_fixture.h"

namespace vqxtest {
namespace {

// A window class is looked up by its name together with its module, so registering, creating and
// unregistering the parent class must all name the same one; taking it from one function keeps the
// three in step.
HINSTANCE Module() { return reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x7300)); }

// The parent adds nothing to the default handling, so the blue and purple found in the pictures
// come from the link and not from the parent's own code.
LRESULT Plain(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(window, message, wParam, lParam);
}

using tstring = std::basic_string<TCHAR>;

// Each test gets a parent window and a font. The controls are children of the parent, so those a
// test leaves behind go with it in TearDown, by which time a link held in the test's body has
// already left its scope.
class LinkTest : public SupportTest {
 protected:
  void SetUp() override {
    SupportTest::SetUp();
    // A class background given as a system colour is its index plus one, so that index 0 can be
    // told from no brush at all. The picture test looks for this colour behind the link.
    ASSERT_NE(RegisterTestClass(TEXT("linkparent"), Plain, Module(),
                                reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1))),
              0);
    // A plain popup has neither caption nor border, so its client area starts at its corner and
    // the children's positions in the parent are also positions in the picture.
    parent_ = CreateWindowEx(0, TEXT("linkparent"), TEXT("About"), WS_POPUP, 0, 0, 400, 120, nullptr, nullptr, Module(),
                             nullptr);
    LOGFONTA description{};
    // A negative height asks for the height of the characters and not of the line cell. The
    // colouring test reads the same -20 back from the link's underlined font.
    description.lfHeight = -20;
    std::strcpy(description.lfFaceName, "DejaVu Sans");
    font_ = CreateFontIndirectA(&description);
    platform::ClearShellExecuteLog();
  }
  void TearDown() override {
    // The parent takes its children with it, so no control still uses the font when it is deleted,
    // and no window of the class is left when the class is unregistered.
    DestroyWindow(parent_);
    DeleteObject(font_);
    UnregisterClass(TEXT("linkparent"), Module());
    SupportTest::TearDown();
  }
  // The defaults place the control at 50 to 350 across and 40 to 70 down; the sizing test works
  // out its expected edges from these numbers.
  HWND Static(LPCTSTR text, DWORD style, int x = 50, int width = 300) {
    const HWND control = CreateWindowEx(0, TEXT("static"), text, WS_CHILD | WS_VISIBLE | style, x, 40, width, 30,
                                        parent_, nullptr, nullptr, nullptr);
    // The control only borrows the font. The fixture keeps it for all of a test's controls and
    // deletes it at the end.
    SendMessage(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    return control;
  }
  int TextWidth(LPCTSTR text) const {
    const HDC screen = GetDC(nullptr);
    const HGDIOBJ previous = SelectObject(screen, font_);
    SIZE extent{};
    GetTextExtentPoint32(screen, text, static_cast<int>(tstring(text).size()), &extent);
    // The fixture's font has to leave the device context before the context is released, since a
    // font still selected somewhere cannot be deleted properly in TearDown.
    SelectObject(screen, previous);
    ReleaseDC(nullptr, screen);
    return extent.cx;
  }
  HWND parent_ = nullptr;
  HFONT font_ = nullptr;
};

TEST_F(LinkTest, AClickOpensOnlyWhatTheShellMayOpen) {
  // The file has to exist for the row with the local path to open; the row for missing.txt differs
  // only in that no such file was made.
  const HANDLE file = CreateFile(TEXT("C:\\readme.txt"), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  CloseHandle(file);
  const struct {
    const TCHAR* target;
    bool opens;
  } cases[] = {
      {TEXT("https://example.org/vellum"), true}, {TEXT("http://example.org"), true},
      {TEXT("mailto:support@example.org"), true}, {TEXT("C:\\readme.txt"), true},
      {TEXT("ftp://example.org"), false},         {TEXT("javascript:alert(1)"), false},
      {TEXT("file:///etc/passwd"), false},        {TEXT("C:\\missing.txt"), false},
      {TEXT("readme.txt & rm -rf /"), false},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    // Clearing the log for each row makes the count after the click, one or none, belong to this
    // row alone.
    platform::ClearShellExecuteLog();
    const HWND control = Static(TEXT("Link"), SS_LEFT);
    CStaticLink link(c.target);
    ASSERT_TRUE(link.SubclassWindow(control));
    // A newly made visible control still waits to be painted. Validating it empties its update
    // region, so whatever is there after the click was put there by the click.
    ValidateRect(control, nullptr);
    const HCURSOR before = GetCursor();
    SendMessage(control, WM_LBUTTONDOWN, 0, MAKELPARAM(5, 5));
    EXPECT_EQ(GetCursor(), before) << "the hourglass is gone again";
    RECT update{};
    EXPECT_EQ(link.colour, c.opens ? kVisitedLinkColour : kLinkColour) << "case " << i;
    // GetUpdateRect tells whether anything waits to be painted. A refused target must leave both
    // the colour and the picture as they were, so redrawing goes together with opening.
    EXPECT_EQ(GetUpdateRect(control, &update, FALSE) != FALSE, c.opens) << "redrawn in the visited colour";
    const auto log = platform::ShellExecuteLog();
    ASSERT_EQ(log.size(), c.opens ? 1u : 0u) << "case " << i;
    if (c.opens) {
      EXPECT_EQ(log[0].verb, "open");
      EXPECT_EQ(log[0].parameters, "");
      EXPECT_EQ(log[0].folder, "");
      EXPECT_EQ(log[0].show, SW_SHOWNORMAL);
    }
    // The window goes first here and the link object after it, at the end of the round, so a link
    // on the stack has to outlive its window without trouble.
    DestroyWindow(control);
  }
}

TEST_F(LinkTest, WithoutATargetTheControlsOwnTextIsOpened) {
  const HWND control = Static(TEXT("https://example.org/written"), SS_LEFT);
  CStaticLink link;
  ASSERT_TRUE(link.SubclassWindow(control));
  // The click takes the control's text because the link was given no target, and keeps it: the
  // target reads the same text afterwards.
  SendMessage(control, WM_LBUTTONDOWN, 0, 0);
  ASSERT_EQ(platform::ShellExecuteLog().size(), 1u);
  EXPECT_EQ(platform::ShellExecuteLog()[0].file, "https://example.org/written");
  EXPECT_EQ(link.target.GetText(), CString(TEXT("https://example.org/written")));
  EXPECT_EQ(link.colour, kVisitedLinkColour);

  const HWND empty = Static(TEXT(""), SS_LEFT);
  CStaticLink nothing;
  ASSERT_TRUE(nothing.SubclassWindow(empty));
  SendMessage(empty, WM_LBUTTONDOWN, 0, 0);
  // The log was not cleared since the first click, so a count that is still 1 means that the click
  // on the empty control added nothing.
  EXPECT_EQ(platform::ShellExecuteLog().size(), 1u) << "nothing to open";
  EXPECT_EQ(nothing.colour, kLinkColour);
  EXPECT_EQ(CLinkTarget().Open(), nullptr);
}

// The control spans 50 to 350 and shrinks to its text on the side its style aligns to. For a text
// 120 wide the left edge would be 50 when left-aligned, 200 - 60 = 140 when centred and 350 - 120
// = 230 when right-aligned.
TEST_F(LinkTest, SizingToTheTextKeepsTheAlignedEdge) {
  const LPCTSTR text = TEXT("www.example.org");
  const int width = TextWidth(text);
  ASSERT_GT(width, 50);
  const struct {
    DWORD style;
    int left;
  } cases[] = {
      {SS_LEFT, 50},
      {SS_CENTER, 200 - width / 2},  // the centre of 50..350
      {SS_RIGHT, 350 - width},
  };
  for (const auto& c : cases) {
    const HWND control = Static(text, c.style);
    CStaticLink link;
    link.SizeToText();  // without a window: nothing
    ASSERT_TRUE(link.SubclassWindow(control));
    // The refused second call must leave the first subclassing in place, because SizeToText right
    // after it still has to find the window.
    EXPECT_FALSE(link.SubclassWindow(control)) << "one control an object";
    link.SizeToText();
    RECT rect{};
    GetWindowRectInParent(parent_, control, &rect);
    EXPECT_EQ(rect.left, c.left) << c.style;
    EXPECT_EQ(rect.right - rect.left, width);
    // Only the width follows the text; top and bottom keep the 40 and 70 the control was made
    // with.
    EXPECT_EQ(rect.top, 40);
    EXPECT_EQ(rect.bottom, 70);
    DestroyWindow(control);
  }
}

TEST_F(LinkTest, OnlyTextStaticsAreColouredAndTheMouseIsTaken) {
  const HWND icon = Static(TEXT(""), SS_ICON);
  CStaticLink iconLink;
  ASSERT_TRUE(iconLink.SubclassWindow(icon));
  const HDC screen = GetDC(nullptr);
  // A null brush means that the link declines to colour the control, as an icon has no text to
  // show as a link.
  EXPECT_EQ(iconLink.CtlColor(screen, 6), nullptr);

  const HWND control = Static(TEXT("Link"), SS_CENTER);
  CStaticLink link(TEXT("https://example.org"));
  ASSERT_TRUE(link.SubclassWindow(control));
  // Until a background colour is set the link returns the hollow brush and transparent text, so
  // that what the parent painted stays visible behind the letters.
  EXPECT_EQ(link.CtlColor(screen, 6), GetStockObject(NULL_BRUSH));
  EXPECT_EQ(GetTextColor(screen), kLinkColour);
  EXPECT_EQ(GetBkMode(screen), TRANSPARENT);
  LOGFONTA used{};
  // CtlColor leaves its font selected in the device context, so the font can be read back from
  // there: underlined, but otherwise as high as the control's own.
  ASSERT_TRUE(GetObjectA(GetCurrentObject(screen, OBJ_FONT), sizeof(used), &used));
  EXPECT_EQ(used.lfUnderline, 1);
  EXPECT_EQ(used.lfHeight, -20) << "the control's font, underlined";
  link.SetBackgroundColor(RGB(10, 20, 30));
  const HBRUSH brush = link.CtlColor(screen, 6);
  LOGBRUSH described{};
  ASSERT_TRUE(GetObjectA(brush, sizeof(described), &described));
  EXPECT_EQ(described.lbColor, RGB(10, 20, 30));
  ReleaseDC(nullptr, screen);

  // A static without SS_NOTIFY normally answers HTTRANSPARENT, which passes the mouse on to the
  // window beneath. The link has to answer HTCLIENT or real clicks would not reach it.
  EXPECT_EQ(SendMessage(control, WM_NCHITTEST, 0, 0), HTCLIENT);
  // The resource library has no cursor 6: the default cursor stays.
  const HCURSOR before = GetCursor();
  EXPECT_FALSE(link.OnSetCursor());
  EXPECT_EQ(GetCursor(), before);
}

// The most pixels of the colour in one row of the picture's rectangle
// (the underline's row, when there is one), and that row.
int FullestRow(const PngPixels& picture, const RECT& rect, COLORREF colour, int* row = nullptr) {
  int most = 0;
  for (int y = rect.top; y < rect.bottom; ++y) {
    int count = 0;
    for (int x = rect.left; x < rect.right; ++x) count += picture.At(x, y) == colour;
    // Only a greater count replaces the row, so of equal rows the topmost wins, and when the
    // colour is absent the caller's row keeps its starting value.
    if (count > most) {
      most = count;
      if (row) *row = y;
    }
  }
  return most;
}

TEST_F(LinkTest, TheLinkIsDrawnUnderlinedBlueThenPurple) {
  const HWND control = Static(TEXT("www.example.org"), SS_LEFT, 20, 300);
  CStaticLink link(TEXT("https://example.org"));
  ASSERT_TRUE(link.SubclassWindow(control));
  // Once sized, the rectangle is as wide as the text, so the share of a row that is coloured can
  // be measured against that width.
  link.SizeToText();
  RECT rect{};
  GetWindowRectInParent(parent_, control, &rect);

  const std::string before = TestPicturePath("static_link_unvisited");
  ASSERT_TRUE(platform::WriteWindowPng(parent_, before.c_str()));
  PngPixels picture;
  ASSERT_TRUE(ReadPngPixels(before, &picture));
  const int width = rect.right - rect.left;
  int underline = -1;
  // Gaps between letters keep a row of text well below three quarters, while the underline runs
  // through. For a width of 130 the bound is 390 / 4 = 97, so at least 98 pixels must match the
  // colour exactly.
  EXPECT_GT(FullestRow(picture, rect, kLinkColour, &underline), width * 3 / 4) << "a blue underline across the text";
  EXPECT_GT(underline, (rect.top + rect.bottom) / 2);
  EXPECT_EQ(picture.At(rect.left, rect.top), GetSysColor(COLOR_BTNFACE)) << "the dialog shows through";
  EXPECT_EQ(FullestRow(picture, rect, kVisitedLinkColour), 0);

  SendMessage(control, WM_LBUTTONDOWN, 0, 0);
  const std::string after = TestPicturePath("static_link_visited");
  ASSERT_TRUE(platform::WriteWindowPng(parent_, after.c_str()));
  ASSERT_TRUE(ReadPngPixels(after, &picture));
  int visited = -1;
  EXPECT_GT(FullestRow(picture, rect, kVisitedLinkColour, &visited), width * 3 / 4) << "purple now";
  // The same row in both pictures shows that the click changed the colour and left the line where
  // it was.
  EXPECT_EQ(visited, underline);
  EXPECT_EQ(FullestRow(picture, rect, kLinkColour), 0);
}

// The TRUE passed to the base makes the object delete itself after its window. Its destructor
// reports through the pointer, so the flag must outlive the link.
class CountedLink : public CStaticLink {
 public:
  CountedLink(bool* deleted) : CStaticLink(nullptr, TRUE), deleted_(deleted) {}
  ~CountedLink() override { *deleted_ = true; }

 private:
  bool* deleted_;
};

TEST_F(LinkTest, ALinkGoesWithItsWindowOrGivesItBack) {
  bool deleted = false;
  const HWND owned = Static(TEXT("owned"), SS_LEFT);
  // No pointer is kept: from here the window's end decides the object's life, and nothing else may
  // delete it.
  ASSERT_TRUE((new CountedLink(&deleted))->SubclassWindow(owned));
  DestroyWindow(owned);
  EXPECT_TRUE(deleted) << "deleted after its window";

  const HWND kept = Static(TEXT("kept"), SS_LEFT);
  const LONG_PTR procedure = GetWindowLongPtr(kept, GWLP_WNDPROC);
  {
    // The inner scope ends the link while its window lives on, so the destructor has to put back
    // the window procedure that was read before.
    CStaticLink link;
    ASSERT_TRUE(link.SubclassWindow(kept));
    EXPECT_NE(GetWindowLongPtr(kept, GWLP_WNDPROC), procedure);
  }
  EXPECT_EQ(GetWindowLongPtr(kept, GWLP_WNDPROC), procedure) << "the static's own procedure again";
  SendMessage(kept, WM_LBUTTONDOWN, 0, 0);
  EXPECT_TRUE(platform::ShellExecuteLog().empty()) << "a plain static again";
}

}  // namespace
}  // namespace vqxtest
