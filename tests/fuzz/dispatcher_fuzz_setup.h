// The machine that the dispatcher's fuzz target runs on and that its seed
// maker writes records for: a machine root of its own (never the real home
// folder), the product's names of this Windows level, boxes that answer by
// themselves, and the user's jobs folder kFuzzJobsDir.
#pragma once

#include <stdlib.h>

#include <string>

#include "support/base/ProductInfo.h"
#include "support/base/text/BoundedText.h"
#include "support/system/SystemInfo.h"
#include "support/system/files/UserFolders.h"
#include "tests/fuzz/fuzz_folder.h"

constexpr char kFuzzJobsDir[] = "C:\\Jobs";

// Aborts when the machine cannot be set up. Called once per process.
inline void SetUpDispatcherFuzzMachine(const char* name) {
  static const std::string root = MakeFuzzFolder(name);
  setenv("VQX_ROOT", root.c_str(), 1);
  ProductInfoRecord& info = MutableProductInfo();
  GetOsVersion(&info.Win9xLevel, &info.NtLevel, &info.OsMajor, &info.OsMinor);
  SelectInstalledFileNames(info);
  CopyStringBounded(info.ProductFolder, 80, "Vellumpage");
  info.Silent = 1;
  if (!SetJobsDir(kFuzzJobsDir)) abort();
}
