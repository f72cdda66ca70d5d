// The names of the dispatcher's window classes and kernel objects.
//
// A name is an optional namespace prefix, the product tag "VQX", the
// interface number 1 and a base name ("VQX1_DispWndClass"). The prefix,
// "Global\" or "Local\", is written only where sessions exist
// (ProductInfo.NtLevel > 1: Windows 2000 and later). Names are cut to the
// buffer (size - 1 characters, always terminated); none of the table's
// reaches that.
//
// InitDispatcherObjectNames fills the table once at start-up (after the
// Windows level is known), on the module's loading thread; afterwards every
// thread reads it without locks.
#pragma once

#include "platform/base/types.h"

// The size of each name, terminator included.
constexpr int kDispatcherObjectNameSize = 64;

struct DispatcherObjectNameTable {
  TCHAR DispWndClass[kDispatcherObjectNameSize];           // "VQX1_DispWndClass", no prefix
  TCHAR SetupProgressWndClass[kDispatcherObjectNameSize];  // no prefix
  TCHAR DispShrMemGlobalCount[kDispatcherObjectNameSize];  // no prefix
  TCHAR DispMtxGlobalCount[kDispatcherObjectNameSize];     // Global
  TCHAR DispEvtGlobalLastExit[kDispatcherObjectNameSize];  // Global
  TCHAR DispMtxGlobalHouse[kDispatcherObjectNameSize];     // Global
  TCHAR DispMtxLocalHouse[kDispatcherObjectNameSize];      // Local
  TCHAR DispMtxLocalDisp[kDispatcherObjectNameSize];       // Local
  TCHAR DispEvtGlobalKill[kDispatcherObjectNameSize];      // Global
  TCHAR DispEvtLocalKill[kDispatcherObjectNameSize];       // Local: a stop request of one session
};

// The table, read-only; empty names before InitDispatcherObjectNames.
extern const DispatcherObjectNameTable& DispatcherObjectNames;

// Fills the table for ProductInfo.NtLevel.
void InitDispatcherObjectNames();

// "VQX1" and `base` into `buffer` of `size` characters (at least 1); returns
// `buffer`.
LPTSTR MakeDispatcherObjectName(LPCTSTR base, LPTSTR buffer, int size);
// The same after "Global\" or "Local\" where sessions exist.
LPTSTR MakeGlobalDispatcherObjectName(LPCTSTR base, LPTSTR buffer, int size);
LPTSTR MakeLocalDispatcherObjectName(LPCTSTR base, LPTSTR buffer, int size);
