// CIniNameList: section and key names of an INI file.
#include "support/system/settings/CIniNameList.h"

#include "platform/base/memory.h"
#include "platform/base/tstring.h"
#include "platform/registry/profile.h"
#include "support/base/ProductInfo.h"

namespace {

// Windows 9x reads no list into a buffer of 64 K characters or more.
constexpr DWORD kWin9xListUnits = 65536;

DWORD ReadNames(LPCTSTR section, LPCTSTR file, LPTSTR list, DWORD units) {
  if (file) return GetPrivateProfileString(section, nullptr, TEXT(""), list, units, file);
  return GetProfileString(section, nullptr, TEXT(""), list, units);
}

}  // namespace

LPCTSTR CIniNameList::Read(LPCTSTR section, LPCTSTR file, bool grow) {
  cursor_ = end_ = nullptr;
  DWORD units = kReadUnits;
  DWORD read = 0;
  while (true) {
    if (!buffer_.Alloc(units * sizeof(TCHAR), GMEM_MOVEABLE, kReadUnits * sizeof(TCHAR))) return nullptr;
    LPTSTR list = reinterpret_cast<LPTSTR>(buffer_.GetData());
    read = ReadNames(section, file, list, units);
    if (read == 0) return nullptr;
    if (read < units - 2 || !grow) break;
    const DWORD larger = units + kReadUnits;
    if (larger > kMaxUnits) break;
    if (ProductInfo.Win9xLevel > 0 && larger >= kWin9xListUnits) break;
    units = larger;
  }
  cursor_ = reinterpret_cast<LPCTSTR>(buffer_.GetData());
  // A list cut to fit may end in part of a name, which would name another
  // key: only the names before it are used.
  if (read >= units - 2)
    while (read > 0 && cursor_[read - 1] != 0) --read;
  end_ = cursor_ + read;
  return Next();
}

LPCTSTR CIniNameList::Next() {
  if (!cursor_ || cursor_ >= end_ || !*cursor_) return nullptr;
  LPCTSTR name = cursor_;
  cursor_ += _tcslen(name) + 1;
  return name;
}
