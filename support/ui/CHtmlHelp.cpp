// CHtmlHelp: the binding of the HTML help engine.
#include "support/ui/CHtmlHelp.h"

#include <cstring>
#include <string>

#include "platform/base/codepage.h"
#include "platform/user/window.h"
#include "support/base/text/PathText.h"

namespace {

constexpr LPCTSTR kHtmlHelpLibrary = TEXT("hhctrl.ocx");

// The engine takes 8-bit texts in both builds.
[[maybe_unused]] std::string AnsiText(LPCSTR text) { return text ? text : ""; }
[[maybe_unused]] std::string AnsiText(LPCWSTR text) { return text ? platform::AnsiFromUtf16(text) : std::string(); }

}  // namespace

CHtmlHelp::~CHtmlHelp() {
  // This must come before the library is freed, because `entry_` points into its code.
  CloseAll();
  library_.Free();
}

bool CHtmlHelp::Bind() {
  if (entry_) return true;
  // After CloseAll the library is still loaded, so only the entry point is looked up again.
  if (!library_.GetHandle()) {
    TCHAR path[MAX_PATH];
    if (!*MakeSystemDirPath(kHtmlHelpLibrary, path) || !library_.Load(path, true)) return false;
  }
  FARPROC entry = library_.GetProcAddress(kHtmlHelpAOrdinal);
  if (!entry) {
    // Unloading here makes the next attempt start again from loading.
    library_.Free();
    return false;
  }
  entry_ = reinterpret_cast<HtmlHelpAFunction>(entry);
  return true;
}

bool CHtmlHelp::ShowTopic(LPCTSTR file, LPCTSTR topic) {
  if (!Bind()) return false;
  const std::string ansiFile = AnsiText(file);
  const std::string ansiTopic = AnsiText(topic);
  // A null topic is passed as 0, not as an empty string. The converted strings are locals and
  // outlive the call.
  HWND window = entry_(GetDesktopWindow(), ansiFile.c_str(), HH_DISPLAY_TOC,
                       topic ? reinterpret_cast<DWORD_PTR>(ansiTopic.c_str()) : 0);
  return window && IsWindow(window);
}

void CHtmlHelp::CloseAll() {
  if (!entry_) return;
  entry_(nullptr, nullptr, HH_CLOSE_ALL, 0);
  entry_ = nullptr;
}
