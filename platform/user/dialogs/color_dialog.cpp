#include "platform/user/color_dialog.h"

#include <array>
#include <map>
#include <mutex>
#include <string>

#include "platform/gdi/drawing.h"
#include "platform/gdi/objects.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/dialogs/scripted_answers.h"
#include "platform/user/messagebox.h"
#include "platform/user/painting.h"

namespace {

using platform::ColorDialogAnswer;
using platform::ColorDialogRecord;
using Colours = std::array<COLORREF, 16>;

struct ColourDialog {
  LPCCHOOKPROC hook = nullptr;
  Colours custom{};
};

using ColorDialogs = platform::ScriptedAnswers<ColorDialogAnswer, ColorDialogRecord>;

struct OpenDialogs {
  std::mutex mutex;
  std::map<HWND, ColourDialog> dialogs;
};

OpenDialogs& State() {
  static OpenDialogs* state = new OpenDialogs;
  return *state;
}

thread_local const ColourDialog* pending = nullptr;

// The standard layout in dialog units: class atom, id, box, text, style.
struct Item {
  WORD atom;
  int id;
  short x, y, cx, cy;
  const char16_t* text;
  DWORD style;
};
constexpr WORD kButton = 0x0080, kEdit = 0x0081, kStatic = 0x0082;
const Item kLayout[] = {
    {kStatic, COLOR_BASIC_LABEL, 4, 4, 140, 9, u"&Basic colors:", 0},
    {kStatic, COLOR_BOX1, 4, 14, 140, 86, u"", 0},
    {kStatic, COLOR_CUSTOM_LABEL, 4, 106, 140, 9, u"&Custom colors:", 0},
    {kStatic, COLOR_CUSTOM1, 4, 116, 140, 28, u"", 0},
    {kEdit, 722, 190, 120, 18, 12, u"", WS_TABSTOP},
    {kEdit, 723, 190, 134, 18, 12, u"", WS_TABSTOP},
    {kEdit, 724, 190, 148, 18, 12, u"", WS_TABSTOP},
    {kEdit, 725, 240, 120, 18, 12, u"", WS_TABSTOP},
    {kEdit, 726, 240, 134, 18, 12, u"", WS_TABSTOP},
    {kEdit, 727, 240, 148, 18, 12, u"", WS_TABSTOP},
    {kStatic, 728, 152, 4, 118, 100, u"", 0},
    {kStatic, 729, 152, 108, 30, 24, u"", 0},
    {kButton, 730, 152, 166, 118, 14, u"&Add to Custom Colors", WS_TABSTOP},
    {kStatic, 731, 276, 4, 8, 100, u"", 0},
    {kButton, COLOR_ADD, 4, 148, 140, 14, u"&Define Custom Colors >>", WS_TABSTOP},
    {kButton, IDOK, 4, 166, 44, 14, u"OK", BS_DEFPUSHBUTTON | WS_TABSTOP},
    {kButton, IDCANCEL, 52, 166, 44, 14, u"Cancel", WS_TABSTOP},
    {kButton, pshHelp, 100, 166, 44, 14, u"&Help", WS_TABSTOP},
};

void Put(std::vector<BYTE>& out, const void* data, size_t size) {
  const BYTE* bytes = static_cast<const BYTE*>(data);
  out.insert(out.end(), bytes, bytes + size);
}
void PutWord(std::vector<BYTE>& out, WORD value) { Put(out, &value, sizeof value); }
void PutText(std::vector<BYTE>& out, const char16_t* text) {
  Put(out, text, (std::char_traits<char16_t>::length(text) + 1) * sizeof(char16_t));
}

// The standard layout as a dialog template; Help is there only when asked.
std::vector<BYTE> StandardTemplate(DWORD flags) {
  std::vector<BYTE> out;
  const DLGTEMPLATE head{WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | WS_VISIBLE,
                         0,
                         static_cast<WORD>(std::size(kLayout)),
                         0,
                         0,
                         150,
                         184};
  Put(out, &head, sizeof head);
  PutWord(out, 0);  // no menu
  PutWord(out, 0);  // the dialog class
  PutText(out, u"Color");
  for (const Item& item : kLayout) {
    out.resize((out.size() + 3) & ~size_t{3});
    // The colour boxes are areas the dialog paints itself, not windows shown.
    const bool area = item.id == COLOR_BOX1 || item.id == COLOR_CUSTOM1;
    DWORD style = WS_CHILD | (area ? 0 : WS_VISIBLE) | item.style;
    if (item.id == pshHelp && !(flags & CC_SHOWHELP)) style = (style & ~WS_VISIBLE) | WS_DISABLED;
    const DLGITEMTEMPLATE record{style, 0, item.x, item.y, item.cx, item.cy, static_cast<WORD>(item.id)};
    Put(out, &record, sizeof record);
    PutWord(out, 0xFFFF);
    PutWord(out, item.atom);
    PutText(out, item.text);
    PutWord(out, 0);  // no creation data
  }
  return out;
}

INT_PTR Procedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  LPCCHOOKPROC hook = nullptr;
  {
    std::lock_guard<std::mutex> lock(State().mutex);
    if (message == WM_INITDIALOG && pending) State().dialogs[dialog] = *pending;
    const auto found = State().dialogs.find(dialog);
    if (found != State().dialogs.end()) hook = found->second.hook;
    if (message == WM_NCDESTROY) State().dialogs.erase(dialog);
  }
  if (hook) {
    const UINT_PTR handled = hook(dialog, message, wParam, lParam);
    if (handled || message == WM_INITDIALOG) return static_cast<INT_PTR>(handled);
  }
  if (message == WM_PAINT) {
    platform::PaintColorDialog(dialog);
    return TRUE;
  }
  return message == WM_INITDIALOG ? TRUE : FALSE;
}

RECT ItemRect(HWND dialog, int id) {
  RECT rect{};
  const HWND item = GetDlgItem(dialog, id);
  if (!item) return rect;
  GetWindowRect(item, &rect);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<LPPOINT>(&rect), 2);
  return rect;
}

// Boxes of `colours` in a grid of `columns` over the control's rectangle.
void PaintBoxes(HDC hdc, const RECT& area, const COLORREF* colours, int count, int columns) {
  const int rows = (count + columns - 1) / columns;
  const int width = (area.right - area.left) / columns, height = (area.bottom - area.top) / rows;
  for (int i = 0; i < count; ++i) {
    const RECT box{area.left + (i % columns) * width + 2, area.top + (i / columns) * height + 2,
                   area.left + (i % columns + 1) * width - 2, area.top + (i / columns + 1) * height - 2};
    const HBRUSH brush = CreateSolidBrush(colours[i]);
    FillRect(hdc, &box, brush);
    DeleteObject(brush);
  }
}

HWND Create(const CHOOSECOLORA& record, const std::vector<BYTE>& standard) {
  const auto module = reinterpret_cast<HINSTANCE>(record.hInstance);
  if (record.Flags & CC_ENABLETEMPLATE)
    return CreateDialogParamA(module, record.lpTemplateName, record.hwndOwner, Procedure,
                              reinterpret_cast<LPARAM>(&record));
  return CreateDialogIndirectParamA(nullptr, reinterpret_cast<LPCDLGTEMPLATE>(standard.data()), record.hwndOwner,
                                    Procedure, reinterpret_cast<LPARAM>(&record));
}
HWND Create(const CHOOSECOLORW& record, const std::vector<BYTE>& standard) {
  const auto module = reinterpret_cast<HINSTANCE>(record.hInstance);
  if (record.Flags & CC_ENABLETEMPLATE)
    return CreateDialogParamW(module, record.lpTemplateName, record.hwndOwner, Procedure,
                              reinterpret_cast<LPARAM>(&record));
  return CreateDialogIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATE>(standard.data()), record.hwndOwner,
                                    Procedure, reinterpret_cast<LPARAM>(&record));
}

template <typename Record>
BOOL Run(Record* record) {
  if (!record || record->lStructSize != sizeof(Record)) return FALSE;
  ColourDialog made;
  if (record->Flags & CC_ENABLEHOOK) made.hook = record->lpfnHook;
  made.custom.fill(RGB(255, 255, 255));
  if (record->lpCustColors) std::copy_n(record->lpCustColors, made.custom.size(), made.custom.begin());
  ColorDialogRecord logged{record->hwndOwner, record->Flags, record->rgbResult, record->lpCustColors != nullptr, false};
  ColorDialogAnswer answer = ColorDialogs::Instance().Next();
  pending = &made;
  const HWND dialog = Create(*record, StandardTemplate(record->Flags));
  pending = nullptr;
  if (dialog) {
    if (answer.during) answer.during(dialog);
    DestroyWindow(dialog);
    if (answer.accept) {
      const COLORREF shown = (record->Flags & CC_RGBINIT) ? record->rgbResult : RGB(0, 0, 0);
      record->rgbResult = answer.colour.value_or(shown);
      logged.accepted = true;
    }
  }
  ColorDialogs::Instance().Log(logged);
  return logged.accepted;
}

}  // namespace

BOOL ChooseColorA(CHOOSECOLORA* record) { return Run(record); }
BOOL ChooseColorW(CHOOSECOLORW* record) { return Run(record); }

namespace platform {

void ScriptColorDialogs(std::initializer_list<ColorDialogAnswer> answers) { ColorDialogs::Instance().Script(answers); }

std::vector<ColorDialogRecord> ColorDialogLog() { return ColorDialogs::Instance().LogCopy(); }

void PaintColorDialog(HWND dialog) {
  Colours custom;
  custom.fill(RGB(255, 255, 255));
  {
    std::lock_guard<std::mutex> lock(State().mutex);
    const auto found = State().dialogs.find(dialog);
    if (found != State().dialogs.end()) custom = found->second.custom;
  }
  // Six rows of eight basic colours: every mix of channels at 0, 128 and
  // 255, then greys.
  COLORREF basic[48];
  const BYTE level[] = {0, 128, 255};
  for (int i = 0; i < 27; ++i) basic[i] = RGB(level[i % 3], level[(i / 3) % 3], level[i / 9]);
  for (int i = 27; i < 48; ++i) basic[i] = RGB((i - 27) * 12, (i - 27) * 12, (i - 27) * 12);
  PAINTSTRUCT paint;
  const HDC hdc = BeginPaint(dialog, &paint);
  if (!hdc) return;
  PaintBoxes(hdc, ItemRect(dialog, COLOR_BOX1), basic, 48, 8);
  PaintBoxes(hdc, ItemRect(dialog, COLOR_CUSTOM1), custom.data(), 16, 8);
  EndPaint(dialog, &paint);
}

}  // namespace platform
