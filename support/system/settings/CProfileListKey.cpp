// CProfileListKey: the user profiles of the machine.
#include "support/system/settings/CProfileListKey.h"

#include "platform/registry/registry.h"

const TCHAR kProfileListPath[] = TEXT("SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList");

// A key that does not open stays closed; callers ask GetHandle.
CProfileListKey::CProfileListKey() { (void)Open(HKEY_LOCAL_MACHINE, TEXT("%s"), kProfileListPath); }

CProfileListKey::~CProfileListKey() = default;
