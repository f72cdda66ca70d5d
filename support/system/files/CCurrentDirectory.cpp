// CCurrentDirectory: a scope with another current directory.
#include "support/system/files/CCurrentDirectory.h"

#include "platform/kernel/paths.h"

// Pairs a directory change with its undo; an unreadable or overlong current directory empties
// saved_, so the destructor then restores nothing.
CCurrentDirectory::CCurrentDirectory(LPCTSTR path) {
  const DWORD length = GetCurrentDirectory(MAX_PATH, saved_);
  if (length == 0 || length >= MAX_PATH) saved_[0] = 0;
  if (path) SetCurrentDirectory(path);
}

CCurrentDirectory::~CCurrentDirectory() {
  if (saved_[0]) SetCurrentDirectory(saved_);
}
