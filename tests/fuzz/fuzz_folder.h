// A folder of its own for a fuzz target's files (its machine root, the
// files it writes), never under the real home folder, removed when the
// target exits. It is made in memory where there is a memory file system:
// the targets write, sync and rename files for every input, which a disk
// would turn into waits.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/kernel/files.h"

// Makes the folder "vqx-fuzz-<name>-XXXXXX" and returns its path; aborts
// when it cannot. Called once per target.
inline std::string MakeFuzzFolder(const char* name) {
  static std::string folder;
  const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  folder = std::string(base) + "/vqx-fuzz-" + name + "-XXXXXX";
  if (!mkdtemp(folder.data())) abort();
  atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  });
  return folder;
}

// Writes an input as the whole file `path` (through the platform, under the
// machine root); false when it cannot be written.
inline bool WriteFuzzInput(const char* path, const uint8_t* data, size_t size) {
  HANDLE out = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (out == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const BOOL ok = WriteFile(out, data, static_cast<DWORD>(size), &written, nullptr);
  CloseHandle(out);
  return ok && written == size;
}
