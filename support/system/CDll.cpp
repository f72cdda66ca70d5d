// CDll: the owner of one loaded library.
#include "support/system/CDll.h"

#include <cstdlib>
#include <utility>

#include "platform/base/tstring.h"
#include "resources/vqxr132_ids.h"
#include "support/base/text/PathText.h"
#include "support/system/ErrorReporter.h"

CDll::CDll(LPCTSTR name, bool quiet) {
  // Load reports a failure and leaves the object empty; callers ask GetHandle.
  if (name) (void)Load(name, quiet);
}

CDll::~CDll() {
  Free();
  ForgetNames();
}

void CDll::ForgetNames() {
  name_.reset();
  path_.reset();
}

bool CDll::Load(LPCTSTR name, bool quiet) {
  Free();
  ForgetNames();
  if (!name) name = TEXT("");
  OwnedLibrary module(LoadLibrary(name));
  if (!module) {
    if (!quiet) ShowMessageById(kStrLibraryLoadFailed, {name, GetLastErrorText()});
    return false;
  }
  name_.reset(_tcsdup(name));
  path_.reset(static_cast<LPTSTR>(std::calloc(MAX_PATH, sizeof(TCHAR))));
  if (!name_ || !path_) {
    module.reset();
    ForgetNames();
    ShowInternalError(TEXT("_tcsdup failed"));
    return false;
  }
  GetModuleFilePath(module.get(), path_.get(), MAX_PATH);
  module_ = std::move(module);
  useCount_.Increment();
  return true;
}

FARPROC CDll::GetProcAddress(LPCSTR name) const { return module_ ? ::GetProcAddress(module_.get(), name) : nullptr; }

FARPROC CDll::GetProcAddress(WORD ordinal) const {
  // An ordinal travels as a name pointer whose high bits are zero.
  return GetProcAddress(reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(ordinal)));
}

void CDll::Free() { module_.reset(); }

HMODULE CDll::Detach() { return module_.release(); }
