// System parameters and colours.
#include "platform/user/system_parameters.h"

#include <cstring>
#include <mutex>

#include "platform/base/error.h"
#include "platform/base/machine.h"
#include "platform/base/muldiv.h"
#include "platform/gdi/dc/window_dcs.h"
#include "platform/gdi/drawing.h"
#include "platform/user/metrics.h"

namespace {

// Valid indices for the brush cache run from 0 to 30.
constexpr int kColourCount = 31;

template <typename Font>
void MessageFont(Font* font) {
  std::memset(font, 0, sizeof *font);
  // 8 points in pixels of the screen, rounded: at 96 dpi 8 * 96 / 72 gives 11. The minus sign asks
  // for the height of the characters, not of the whole cell.
  font->lfHeight = -MulDiv(8, platform::Screen().dpiY, 72);
  font->lfWeight = 400;
  font->lfCharSet = 1;  // DEFAULT_CHARSET
  const char* face = "Tahoma";
  // Copied one character at a time because lfFaceName is 8-bit in one form and 16-bit in the
  // other. The memset above has already supplied the terminating NUL.
  for (size_t i = 0; face[i]; ++i)
    font->lfFaceName[i] = static_cast<std::remove_reference_t<decltype(font->lfFaceName[0])>>(face[i]);
}

template <typename Metrics>
BOOL NonClientMetrics(Metrics* m) {
  // The caller must set cbSize to the exact size of its form, so a structure of another size is
  // refused before anything is written.
  if (!m || m->cbSize != sizeof(Metrics)) return platform::Fail(ERROR_INVALID_PARAMETER);
  std::memset(m, 0, sizeof *m);
  // The memset has just wiped the caller's value.
  m->cbSize = sizeof(Metrics);
  m->iBorderWidth = 1;
  m->iScrollWidth = m->iScrollHeight = GetSystemMetrics(SM_CXVSCROLL);
  // One less than the system metric: 19 gives 18.
  m->iCaptionWidth = m->iCaptionHeight = GetSystemMetrics(SM_CYCAPTION) - 1;
  m->iSmCaptionWidth = 12;
  m->iSmCaptionHeight = 15;
  m->iMenuWidth = m->iMenuHeight = GetSystemMetrics(SM_CYMENU) - 1;
  MessageFont(&m->lfCaptionFont);
  // Must follow MessageFont, which sets the weight to 400; the caption alone is bold.
  m->lfCaptionFont.lfWeight = 700;
  MessageFont(&m->lfSmCaptionFont);
  MessageFont(&m->lfMenuFont);
  MessageFont(&m->lfStatusFont);
  MessageFont(&m->lfMessageFont);
  return TRUE;
}

template <typename Metrics>
BOOL Parameters(UINT action, void* data) {
  switch (action) {
    case SPI_GETWORKAREA: {
      if (!data) return platform::Fail(ERROR_INVALID_PARAMETER);
      // A single copy, so that the flag and the rectangle used below belong to the same reading.
      const platform::ScreenFacts screen = platform::Screen();
      *static_cast<RECT*>(data) =
          screen.desktop ? screen.workArea : RECT{0, 0, screen.width, screen.height - platform::kTaskBarHeight};
      return TRUE;
    }
    case SPI_GETNONCLIENTMETRICS:
      return NonClientMetrics(static_cast<Metrics*>(data));
    // Accepted without storing anything.
    case SPI_SETFOREGROUNDLOCKTIMEOUT:
      return TRUE;
    default:
      return platform::Fail(ERROR_INVALID_PARAMETER);
  }
}

}  // namespace

// The A and W forms differ only in the metrics structure they fill; the second and fourth
// arguments are ignored.
BOOL SystemParametersInfoA(UINT action, UINT, void* data, UINT) { return Parameters<NONCLIENTMETRICSA>(action, data); }
BOOL SystemParametersInfoW(UINT action, UINT, void* data, UINT) { return Parameters<NONCLIENTMETRICSW>(action, data); }

COLORREF GetSysColor(int index) {
  switch (index) {
    case COLOR_BACKGROUND:
      return RGB(58, 110, 165);
    case COLOR_ACTIVECAPTION:
    case COLOR_HIGHLIGHT:
      return RGB(10, 36, 106);
    case COLOR_INACTIVECAPTION:
    case COLOR_BTNSHADOW:
    case COLOR_GRAYTEXT:
      return RGB(128, 128, 128);
    case COLOR_MENU:
    case COLOR_BTNFACE:
    case COLOR_SCROLLBAR:
      return RGB(212, 208, 200);
    case COLOR_WINDOW:
    case COLOR_CAPTIONTEXT:
    case COLOR_HIGHLIGHTTEXT:
    case COLOR_BTNHIGHLIGHT:
      return RGB(255, 255, 255);
    case COLOR_3DDKSHADOW:
      return RGB(64, 64, 64);
    // An index not listed above is black, not an error.
    default:
      return RGB(0, 0, 0);
  }
}

// Each brush is made on first use, then kept and shared by all callers, so a caller must not
// delete it.
HBRUSH GetSysColorBrush(int index) {
  // Checked before the index reaches the array.
  if (index < 0 || index >= kColourCount) return nullptr;
  static std::mutex mutex;
  static HBRUSH brushes[kColourCount] = {};
  std::lock_guard<std::mutex> lock(mutex);
  // If creation gives null, nothing is cached and the next call tries again.
  if (!brushes[index]) brushes[index] = CreateSolidBrush(GetSysColor(index));
  return brushes[index];
}
