// The start-up of every module: filling ProductInfo.
#include "support/startup/ProductStartup.h"

#include <iterator>

#include "platform/base/codepage.h"
#include "platform/base/locale.h"
#include "platform/base/tstring.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/drawing.h"
#include "platform/gdi/font.h"
#include "platform/gdi/logfont.h"
#include "platform/gdi/objects.h"
#include "platform/user/metrics.h"
#include "platform/user/resources.h"
#include "resources/vqxr132_ids.h"
#include "support/base/ProductInfo.h"
#include "support/base/text/ResourceStrings.h"
#include "support/gdi/OwnedGdi.h"
#include "support/protocol/DispatcherObjectNames.h"
#include "support/startup/ResourceLibrary.h"
#include "support/system/SystemInfo.h"
#include "support/system/paper/CCustomPaperForms.h"
#include "support/system/settings/CMachineSettingsKey.h"
#include "support/system/settings/CUserSettingsKey.h"

namespace {

// Read into buffers of this size before they are cut to the field.
constexpr int kProductValueSize = 256;
constexpr int kLanguageIdTextSize = 32;
constexpr LPCTSTR kPipeName = TEXT("\\\\.\\pipe\\VQX1_Dispatcher");
constexpr LPCTSTR kDefaultDispatcherTitle = TEXT("Quillmark Dispatcher");

// Before the resource library is loaded (so that its own error boxes can
// name the product) and again after, when its strings take over.
void ReadProductStrings() {
  // While ResourceInstance is null, only registry values or the defaults given here can result; a
  // registry value wins in the second run as well.
  ProductInfoRecord& info = MutableProductInfo();
  ReadProductString(info.AppTitle, TEXT("Vellumpage"), kStrAppTitle, TEXT("AppTitle"));
  ReadProductString(info.AppTitleFull, TEXT("Quillmark Vellumpage"), kStrAppTitleFull, TEXT("AppTitleFull"));
  ReadProductString(info.DriverName, TEXT("Quillmark Vellumpage"), kStrDriverName, TEXT("DriverName"));
  ReadProductString(info.PrinterName, TEXT("Quillmark Vellumpage"), kStrPrinterName, TEXT("PrinterName"));
  ReadProductString(info.PortName, TEXT("VQX1:"), kStrPortName, TEXT("PortName"));
  ReadProductString(info.CompanyName, TEXT("Quillmark Software"), kStrCompanyName, TEXT("CompanyName"));
  ReadProductString(info.Copyright, TEXT("Copyright (C) Quillmark Software. All rights reserved."), kStrCopyright,
                    TEXT("Copyright"));
}

// Whether the interface font is a double-byte font, on a double-byte system.
void ReadDbcsFacts() {
  ProductInfoRecord& info = MutableProductInfo();
  info.DbcsSystem = GetSystemMetrics(SM_DBCSENABLED);
  // Cleared first, so that each early return below leaves the answer at 0.
  info.DbcsUiFont = 0;
  if (!info.DbcsSystem) return;
  LOGFONT logFont{};
#ifdef UNICODE
  if (!GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof logFont, &logFont)) return;
#else
  if (!GetObjectA(GetStockObject(DEFAULT_GUI_FONT), sizeof logFont, &logFont)) return;
#endif
  const OwnedFont font(CreateFontIndirect(&logFont));
  HDC screen = GetDC(nullptr);
  if (font && screen) {
    // The inner block ends the selection before the DC is released and before `font` is destroyed,
    // as GDI cannot delete a font that is still selected.
    const SelectedObject selected(screen, font.get());
    // The error result GCP_ERROR does not contain the GCP_DBCS bit, so a failed query counts as 0.
    info.DbcsUiFont = (GetFontLanguageInfo(screen) & GCP_DBCS) ? 1 : 0;
  }
  if (screen) ReleaseDC(nullptr, screen);
}

void ReadSystemLanguage() {
  ProductInfoRecord& info = MutableProductInfo();
  if (!GetLocaleInfo(LOCALE_SYSTEM_DEFAULT, LOCALE_SENGLANGUAGE, info.SystemLanguageName,
                     static_cast<int>(std::size(info.SystemLanguageName))))
    info.SystemLanguageName[0] = 0;
  TCHAR id[kLanguageIdTextSize] = {};
  if (!GetLocaleInfo(LOCALE_SYSTEM_DEFAULT, LOCALE_IDEFAULTLANGUAGE, id, kLanguageIdTextSize)) id[0] = 0;
  // The locale gives the identifier as hexadecimal digits: "0409" must become 0x0409 (1033), not
  // 409. A failed query left the text empty, which gives 0.
  info.SystemLanguageId = static_cast<WORD>(_tcstoul(id, nullptr, 16));
}

// A string of the resources into a field of `size` characters; empty when
// missing.
void LoadField(UINT id, LPTSTR field, int size) {
  if (LoadString(ProductInfo.ResourceInstance, id, field, size) <= 0) field[0] = 0;
}

// A missing string and a text without leading digits both give 0, so callers cannot tell them from
// a stored 0.
int LoadNumber(UINT id) {
  TCHAR text[kProductValueSize];
  LoadField(id, text, kProductValueSize);
  return _ttoi(text);
}

void ReadResourceFacts() {
  ProductInfoRecord& info = MutableProductInfo();
  ReadProductStrings();
  // Without a default text, a missing address leaves the field as it was.
  ReadProductString(info.UrlHome, nullptr, kStrUrlHome, TEXT("UrlHome"));
  // Only the lower-case scheme is the one the short form drops.
  constexpr int kSchemeLength = 7;
  // The comparison respects case, so an address with an upper-case or a different scheme is copied
  // whole.
  lstrcpyn(info.UrlHomeShort,
           _tcsncmp(info.UrlHome, TEXT("http://"), kSchemeLength) == 0 ? info.UrlHome + kSchemeLength : info.UrlHome,
           kProductStringSize);
  ReadProductString(info.UrlSupport, nullptr, kStrUrlSupport, TEXT("UrlSupport"));
  const int titleSize = static_cast<int>(std::size(info.DispatcherTitle));
  // The title is built around AppTitle, so ReadProductStrings has to run first; an empty result
  // falls back to the fixed title.
  LoadStringArgs(info.DispatcherTitle, titleSize, kStrDispatcherTitle, {info.AppTitle});
  if (!info.DispatcherTitle[0]) lstrcpyn(info.DispatcherTitle, kDefaultDispatcherTitle, titleSize);
  LoadField(kStrHelpFile.Value(), info.HelpFile, static_cast<int>(std::size(info.HelpFile)));
  LoadField(kStrDefaultFontFace.Value(), info.DefaultFontFace, static_cast<int>(std::size(info.DefaultFontFace)));
  info.DefaultPaperSize = LoadNumber(kStrDefaultPaperSize.Value());
  // The paper size may not stay 0, whereas a missing product code is kept as 0.
  if (info.DefaultPaperSize == 0) info.DefaultPaperSize = 1;
  info.ProductCode = LoadNumber(kStrProductCode.Value());
  LoadField(kStrProductFolder.Value(), info.ProductFolder, static_cast<int>(std::size(info.ProductFolder)));
}

}  // namespace

void ReadProductString(LPTSTR dest, LPCTSTR defaultText, StringId resourceId, LPCTSTR valueName) {
  // The key is opened anew for each string, and `machine` must outlive the use of `value` below.
  CMachineSettingsKey machine(0);
  // Any non-null value ends the search, even an empty text; a missing key or value goes on to the
  // resources.
  if (LPCTSTR value = machine.GetHandle() ? machine.GetString(valueName) : nullptr) {
    lstrcpyn(dest, value, kProductStringSize);
    return;
  }
  TCHAR text[kProductValueSize];
  if (ProductInfo.ResourceInstance && resourceId.Value() != 0 &&
      LoadString(ProductInfo.ResourceInstance, resourceId.Value(), text, kProductValueSize) > 0) {
    // The buffer holds up to 255 characters, but the copy keeps 127 and the terminator, which is
    // the room `dest` must have.
    lstrcpyn(dest, text, kProductStringSize);
  } else if (defaultText && *defaultText) {
    lstrcpyn(dest, defaultText, kProductStringSize);
  }
}

void ReadCompatibilitySettings() {
  ProductInfoRecord& info = MutableProductInfo();
  CMachineSettingsKey machine(0);
  CUserSettingsKey user(0);
  const bool hasMachine = machine.GetHandle() != nullptr;
  const bool hasUser = user.GetHandle() != nullptr;
  // ORing lets the user add bits but not clear those of the machine: 1 for the machine and 4 for
  // the user give 5.
  info.Compatibility = (hasMachine ? machine.GetDword(TEXT("Compatibility"), 0) : 0) |
                       (hasUser ? user.GetDword(TEXT("Compatibility"), 0) : 0);
  info.Silent =
      (hasMachine ? machine.GetDword(TEXT("Silent"), 0) : 0) | (hasUser ? user.GetDword(TEXT("Silent"), 0) : 0);
  info.AppDir[0] = 0;
  // A failed read may have touched the buffer, so it is emptied again; the clearing above covers a
  // missing key.
  if (hasMachine && machine.GetStringInto(TEXT("AppDir"), info.AppDir, MAX_PATH, false) <= 0) info.AppDir[0] = 0;
}

// The steps build on one another: the strings read first give error boxes a product name while the
// library loads, and the facts read last need ResourceInstance. On a null return the fields of the
// later steps have not been filled, so the caller must give up.
HINSTANCE InitProductInfo(HINSTANCE moduleInstance) {
  ProductInfoRecord& info = MutableProductInfo();
  info.ModuleInstance = moduleInstance;
  GetOsVersion(&info.Win9xLevel, &info.NtLevel, &info.OsMajor, &info.OsMinor);
  InitDispatcherObjectNames();
  ReadProductStrings();
  SelectInstalledFileNames(info);
  ReadDbcsFacts();
  ReadSystemLanguage();
  lstrcpyn(info.PipeName, kPipeName, static_cast<int>(std::size(info.PipeName)));
  if (!LoadResourceLibrary(moduleInstance)) {
    TCHAR probe[MAX_PATH];
    // Only the length matters: finding this one string shows that the module carries resources of
    // its own, and the text is thrown away.
    if (LoadString(moduleInstance, kStrGenericError.Value(), probe, MAX_PATH) <= 0) return nullptr;
    // From here on the string readers take the module itself for the resource library.
    info.ResourceInstance = moduleInstance;
  }
  // This reads the product strings a second time, now that ResourceInstance is set.
  ReadResourceFacts();
  ReadCompatibilitySettings();
  (void)CustomPaperForms.Load();
  return info.ResourceInstance;
}
