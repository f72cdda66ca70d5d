// The names of the dispatcher's window classes and kernel objects.
#include "support/protocol/DispatcherObjectNames.h"

#include "platform/base/codepage.h"
#include "platform/base/tstring.h"
#include "support/base/ProductInfo.h"

namespace {

DispatcherObjectNameTable table{};

// The temporary-file prefix without its tilde, and the interface number.
constexpr LPCTSTR kProductTag = kTempFilePrefix + 1;
constexpr LPCTSTR kInterfaceNumber = TEXT("1");

// Appends `part` to the text in `buffer`, bounded by what is left.
void Append(LPTSTR buffer, int size, LPCTSTR part) {
  const int used = lstrlen(buffer);
  if (used < size - 1) lstrcpyn(buffer + used, part, size - used);
}

LPTSTR MakePrefixed(LPCTSTR prefix, LPCTSTR base, LPTSTR buffer, int size) {
  buffer[0] = 0;
  if (ProductInfo.NtLevel > 1) Append(buffer, size, prefix);
  Append(buffer, size, kProductTag);
  Append(buffer, size, kInterfaceNumber);
  Append(buffer, size, base);
  return buffer;
}

}  // namespace

const DispatcherObjectNameTable& DispatcherObjectNames = table;

LPTSTR MakeDispatcherObjectName(LPCTSTR base, LPTSTR buffer, int size) {
  return MakePrefixed(TEXT(""), base, buffer, size);
}

LPTSTR MakeGlobalDispatcherObjectName(LPCTSTR base, LPTSTR buffer, int size) {
  return MakePrefixed(TEXT("Global\\"), base, buffer, size);
}

LPTSTR MakeLocalDispatcherObjectName(LPCTSTR base, LPTSTR buffer, int size) {
  return MakePrefixed(TEXT("Local\\"), base, buffer, size);
}

void InitDispatcherObjectNames() {
  constexpr int n = kDispatcherObjectNameSize;
  MakeDispatcherObjectName(TEXT("_DispWndClass"), table.DispWndClass, n);
  MakeDispatcherObjectName(TEXT("SetupProgressWndClass"), table.SetupProgressWndClass, n);
  MakeDispatcherObjectName(TEXT("DispShrMemGlobalCount"), table.DispShrMemGlobalCount, n);
  MakeGlobalDispatcherObjectName(TEXT("DispMtxGlobalCount"), table.DispMtxGlobalCount, n);
  MakeGlobalDispatcherObjectName(TEXT("DispEvtGlobalLastExit"), table.DispEvtGlobalLastExit, n);
  MakeGlobalDispatcherObjectName(TEXT("DispMtxGlobalHouse"), table.DispMtxGlobalHouse, n);
  MakeLocalDispatcherObjectName(TEXT("DispMtxLocalHouse"), table.DispMtxLocalHouse, n);
  MakeLocalDispatcherObjectName(TEXT("DispMtxLocalDisp"), table.DispMtxLocalDisp, n);
  MakeGlobalDispatcherObjectName(TEXT("DispEvtGlobalKill"), table.DispEvtGlobalKill, n);
  // A stop request reaches the dispatcher of its own session only.
  MakeLocalDispatcherObjectName(TEXT("DispEvtLocalKill"), table.DispEvtLocalKill, n);
}
