/*
 * Asks GetModuleVersionInfo for a single text, in a buffer that starts empty, and returns it as a
 * string.
 */
#include "viewer/ProductVersion.h"

#include "support/base/ProductInfo.h"
#include "support/system/VersionInfo.h"

CStringA GetProductVersionText() {
  char version[kVersionTextSize] = "";
  if (ProductInfo.ResourceInstance != nullptr)
    GetModuleVersionInfo(ProductInfo.ResourceInstance, nullptr, version, nullptr, nullptr);
  return CStringA(version);
}
