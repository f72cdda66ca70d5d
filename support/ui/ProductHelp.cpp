// The product's help file.
#include "support/ui/ProductHelp.h"

#include <memory>
#include <string>

#include "platform/base/codepage.h"
#include "platform/base/tstring.h"
#include "platform/user/help.h"
#include "resources/vqxr132_ids.h"
#include "support/base/ProductInfo.h"
#include "support/base/text/PathText.h"
#include "support/system/ErrorReporter.h"
#include "support/system/SystemServices.h"
#include "support/system/files/CDriverDirectoryScope.h"
#include "support/system/files/DriverPaths.h"
#include "support/system/files/FileQueries.h"
#include "support/ui/CHtmlHelp.h"

namespace {

constexpr LPCTSTR kFirstTopic = TEXT("getting_started.html");

// Created by the first ".chm" request; lives until the module unloads.
std::unique_ptr<CHtmlHelp>& HtmlHelp() {
  static std::unique_ptr<CHtmlHelp> help;
  return help;
}

// WinHelpA takes ANSI text whatever TCHAR is. The overload that matches the build's character type
// is chosen, and the other stays unused.
[[maybe_unused]] std::string AnsiText(LPCSTR text) { return text; }
[[maybe_unused]] std::string AnsiText(LPCWSTR text) { return platform::AnsiFromUtf16(text); }

// A ".hlp" file, with its ".cnt" contents beside it when there is one.
void ShowWinHelp(HWND owner, LPTSTR path) {
  UINT command = HELP_CONTENTS;
  {
    CDriverDirectoryScope driverFolder;
    // Points just past the dot, which needs a path ending in a three-letter extension; ShowHelp
    // has checked for ".hlp". In "guide.hlp", 9 characters long, it is offset 6.
    LPTSTR extension = path + lstrlen(path) - 3;
    TCHAR kept[4];
    lstrcpyn(kept, extension, 4);
    lstrcpy(extension, TEXT("cnt"));
    if (FileExists(path, false)) command = HELP_FINDER;
    // The path was changed in place to look for the contents file, so the help file's own
    // extension must be back before WinHelpA gets it.
    lstrcpy(extension, kept);
  }
  WinHelpA(owner, AnsiText(path).c_str(), command, 0);
}

}  // namespace

void ShowHelp(HWND owner) {
  if (!ProductInfo.HelpFile[0]) return;
  TCHAR path[MAX_PATH];
  if (!GetDriverPath(ProductInfo.HelpFile, path)) return;
  if (!FileExists(path, false)) {
    ShowMessageById(kStrFileMissing, {ProductInfo.HelpFile});
    return;
  }
  LPCTSTR extension = GetExtensionPart(path);
  if (_tcsicmp(extension, TEXT(".chm")) == 0) {
    if (!HtmlHelp()) HtmlHelp() = std::make_unique<CHtmlHelp>();
    // When the engine cannot show the topic, control falls through to the shell's "open" at the
    // end.
    if (HtmlHelp()->ShowTopic(path, kFirstTopic)) return;
  } else if (_tcsicmp(extension, TEXT(".hlp")) == 0) {
    ShowWinHelp(owner, path);
    return;
  }
  (void)ShellOpenFile(path, owner);
}

// Destroys the engine object but leaves the static pointer empty, so the next ".chm" request makes
// a new one.
void CloseProductHelp() { HtmlHelp().reset(); }
