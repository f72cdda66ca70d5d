#include "viewer/CPdfPropSheet.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "pdf/converter/CConversionOptions.h"
#include "pdf/converter/CPdfConverter.h"
#include "platform/base/codepage.h"
#include "platform/base/memory.h"
#include "platform/mfc/module_state.h"
#include "platform/user/dialog.h"
#include "platform/user/messagebox.h"
#include "platform/user/window.h"
#include "support/base/ProductInfo.h"
#include "support/protocol/DispatcherClient.h"
#include "support/system/files/FileOperations.h"
#include "viewer/SpoolFileDeletion.h"

namespace {

// The frame of the sheet: a captioned modal popup without controls, 300 x
// 200 dialog units; its caption is set when it starts.
constexpr DWORD kSheetStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;
struct SheetTemplate {
  DLGTEMPLATE header;
  WORD menu;
  WORD windowClass;
  WCHAR caption;
};
alignas(4) const SheetTemplate kSheetTemplate = {{kSheetStyle, 0, 0, 0, 0, 300, 200}, 0, 0, 0};

// A page's name fields: a name (not a resource id) where its flags make
// the field a name.
constexpr int kPageNameFields = 3;
constexpr int kMaxPageNameLength = 256;

LPCSTR* NameField(PROPSHEETPAGEA& page, int field) {
  switch (field) {
    case 0:
      return (page.dwFlags & PSP_DLGINDIRECT) ? nullptr : &page.pszTemplate;
    case 1:
      return (page.dwFlags & PSP_USEICONID) && !(page.dwFlags & PSP_USEHICON) ? &page.pszIcon : nullptr;
    default:
      return (page.dwFlags & PSP_USETITLE) ? &page.pszTitle : nullptr;
  }
}

LPCWSTR* NameField(PROPSHEETPAGEW& page, int field) {
  switch (field) {
    case 0:
      return &page.pszTemplate;
    case 1:
      return &page.pszIcon;
    default:
      return &page.pszTitle;
  }
}

bool IsName(LPCSTR field) { return reinterpret_cast<ULONG_PTR>(field) > 0xFFFF; }

}  // namespace

CPdfPropSheet::CPdfPropSheet(LPCSTR printer, HWND parent, int mode)
    : printer_(printer ? printer : ""), parent_(parent), mode_(mode) {}

CPdfPropSheet::~CPdfPropSheet() = default;

INT_PTR CPdfPropSheet::DoModal() {
  return DialogBoxIndirectParamA(AfxGetResourceHandle(), &kSheetTemplate.header, parent_, DialogProcedure,
                                 reinterpret_cast<LPARAM>(this));
}

void CPdfPropSheet::OnInitDialog(HWND window) {
  ++busy_;
  window_ = window;
  SetWindowTextA(window, ProductInfo.AppTitle);
  // Jobs refused while the window was being built are delivered now.
  if (--busy_ == 0) (void)WakeDispatcher();
}

INT_PTR CPdfPropSheet::DialogProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* sheet = reinterpret_cast<CPdfPropSheet*>(GetWindowLongPtrA(window, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG:
      sheet = reinterpret_cast<CPdfPropSheet*>(lParam);
      SetWindowLongPtrA(window, DWLP_USER, lParam);
      sheet->OnInitDialog(window);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        EndDialog(window, LOWORD(wParam));
        return TRUE;
      }
      return FALSE;
    case WM_NCDESTROY:
      if (sheet) sheet->window_ = nullptr;
      return FALSE;
    default:
      return FALSE;
  }
}

int CPdfPropSheet::AddJobFile(LPCSTR path, int deleteFile) {
  return document_.OpenFile(path, deleteFile, deleteFile, nullptr);
}

int CPdfPropSheet::ConvertCollectedJobs(LPCSTR output) {
  std::vector<CConvertInput> inputs;
  for (int i = 0; i < collected_.GetSize(); ++i) inputs.push_back({CString(collected_[i].FileName), nullptr});
  int converted = 0;
  {
    CPdfConverter converter;
    const CConversionOptions options;
    converted = converter.ConvertFiles(inputs, output, nullptr, options, nullptr);
  }
  for (int i = 0; i < collected_.GetSize(); ++i) {
    if (collected_[i].DeleteFile) (void)DeleteSpoolFile(collected_[i].FileName);
  }
  return converted;
}

int CPdfPropSheet::CopyPagesW(PROPSHEETPAGEW* out) {
  const int count = GetPageCount();
  if (count == 0 || out == nullptr) return 0;
  // Each name as it will be, converted once; its size, terminator included.
  std::vector<std::u16string> names;
  DWORD units = 0;
  for (PROPSHEETPAGEA& page : pages_)
    for (int field = 0; field < kPageNameFields; ++field) {
      LPCSTR* name = NameField(page, field);
      if (!name || !IsName(*name)) continue;
      std::u16string wide = platform::Utf16FromAnsi(*name);
      if (wide.size() > kMaxPageNameLength) wide.resize(kMaxPageNameLength);
      units += static_cast<DWORD>(wide.size()) + 1;
      names.push_back(std::move(wide));
    }
  pageStrings_.Free();
  if (units > 0 && !pageStrings_.Alloc(units * sizeof(WCHAR), GMEM_MOVEABLE, 0)) return 0;
  size_t next = 0;
  for (int i = 0; i < count; ++i) {
    PROPSHEETPAGEA& page = pages_[static_cast<size_t>(i)];
    std::memcpy(&out[i], &page, std::min<size_t>(page.dwSize, sizeof(PROPSHEETPAGEW)));
    for (int field = 0; field < kPageNameFields; ++field) {
      LPCSTR* name = NameField(page, field);
      if (!name || !IsName(*name)) continue;
      *NameField(out[i], field) = reinterpret_cast<LPCWSTR>(pageStrings_.GetPosPtr());
      if (!pageStrings_.AppendString(names[next++].c_str(), true)) return 0;
    }
  }
  return count;
}
