// The common colour dialog: ChooseColor.
//
// This machine has no screen. While the call runs, the dialog is a visible
// modeless dialog of the calling thread, owned by the caller's owner: the
// caller's template with CC_ENABLETEMPLATE, else the standard layout, whose
// controls are the basic colours label (732) and boxes (720), the custom
// colours label (733) and boxes (721), the colour editing controls
// (722-731), "Define Custom Colors" (719), OK (1), Cancel (2) and Help
// (1038, shown and enabled with CC_SHOWHELP only, else hidden and
// disabled). With CC_ENABLEHOOK the hook
// procedure is the dialog's procedure: it receives WM_INITDIALOG with the
// CHOOSECOLOR, and every message after it; what it leaves (returns FALSE
// for) the dialog handles itself, painting the colour boxes at WM_PAINT.
//
// The outcome comes from the script a test has set, one answer a call;
// without one the dialog is cancelled. An accepted dialog writes the
// colour chosen (the answer's, else the initial colour with CC_RGBINIT,
// else black) to rgbResult. The dialogs shown are logged.
#pragma once

#include <functional>
#include <initializer_list>
#include <optional>
#include <vector>

#include "platform/base/types.h"
#include "platform/user/window.h"

typedef UINT_PTR (*LPCCHOOKPROC)(HWND, UINT, WPARAM, LPARAM);

#define CC_RGBINIT 0x00000001
#define CC_FULLOPEN 0x00000002
#define CC_PREVENTFULLOPEN 0x00000004
#define CC_SHOWHELP 0x00000008
#define CC_ENABLEHOOK 0x00000010
#define CC_ENABLETEMPLATE 0x00000020
#define CC_ENABLETEMPLATEHANDLE 0x00000040
#define CC_SOLIDCOLOR 0x00000080
#define CC_ANYCOLOR 0x00000100

// The standard layout's controls.
#define COLOR_ADD 719  // "Define Custom Colors"
#define COLOR_BOX1 720
#define COLOR_CUSTOM1 721
#define COLOR_FIRST_EDIT 722
#define COLOR_LAST_EDIT 731
#define COLOR_BASIC_LABEL 732
#define COLOR_CUSTOM_LABEL 733
#define pshHelp 1038

struct CHOOSECOLORA {
  DWORD lStructSize;
  HWND hwndOwner;
  HWND hInstance;  // the template's module with CC_ENABLETEMPLATE
  COLORREF rgbResult;
  COLORREF* lpCustColors;  // 16 colours
  DWORD Flags;
  LPARAM lCustData;
  LPCCHOOKPROC lpfnHook;
  LPCSTR lpTemplateName;
};
struct CHOOSECOLORW {
  DWORD lStructSize;
  HWND hwndOwner;
  HWND hInstance;
  COLORREF rgbResult;
  COLORREF* lpCustColors;
  DWORD Flags;
  LPARAM lCustData;
  LPCCHOOKPROC lpfnHook;
  LPCWSTR lpTemplateName;
};
#ifdef UNICODE
typedef CHOOSECOLORW CHOOSECOLOR;
#else
typedef CHOOSECOLORA CHOOSECOLOR;
#endif

BOOL ChooseColorA(CHOOSECOLORA* record);
BOOL ChooseColorW(CHOOSECOLORW* record);
inline BOOL ChooseColor(CHOOSECOLORA* r) { return ChooseColorA(r); }
inline BOOL ChooseColor(CHOOSECOLORW* r) { return ChooseColorW(r); }

namespace platform {

struct ColorDialogAnswer {
  bool accept = false;
  std::optional<COLORREF> colour;           // the colour picked; none: the one shown
  std::function<void(HWND dialog)> during;  // what the user sees and does first
};

struct ColorDialogRecord {
  HWND owner;
  DWORD flags;
  COLORREF initial;
  bool customColours;  // lpCustColors given
  bool accepted;
};

void ScriptColorDialogs(std::initializer_list<ColorDialogAnswer> answers);
[[nodiscard]] std::vector<ColorDialogRecord> ColorDialogLog();

// The colour dialog's own painting at WM_PAINT (the basic and the custom
// colour boxes), for a hook that paints after it.
void PaintColorDialog(HWND dialog);

}  // namespace platform
