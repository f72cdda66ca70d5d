// CProfileListKey: the user profiles of the machine.
#include "support/settings/CProfileListKey.h"

#include "platform/registry/registry.h"

const TCHAR kProfileListPath[] = TEXT("SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList");

CProfileListKey::CProfileListKey() { Open(HKEY_LOCAL_MACHINE, TEXT("%s"), kProfileListPath); }

CProfileListKey::~CProfileListKey() = default;
