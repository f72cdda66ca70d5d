// libFuzzer target of the GDI renderer: the bytes as a job (a spool file, or
// the first members of a collection) whose pages are drawn whole onto
// memory DCs, a colour one and a one-bit one, by every fit mode, directly
// and offscreen into a cached bitmap, at sizes small enough to keep each
// run short. What is under test is that drawing stops safely where a page
// breaks, and leaves the DC as it found it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/gdi/bitmaps.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/objects.h"
#include "platform/kernel/files.h"
#include "platform/user/messagebox.h"
#include "reader/render/CVqRenderer.h"
#include "support/base/ProductInfo.h"
#include "tests/fuzz/fuzz_folder.h"
#include "tests/fuzz/fuzz_fonts.h"
#include "tests/fuzz/fuzz_jobs.h"

namespace {

constexpr const char* kPath = "C:\\fuzz.spl";
constexpr int kMaxPages = 8;
constexpr DWORD kMaxMembers = 2;
constexpr int kWidth = 96, kHeight = 120;

// Draws every page (up to kMaxPages) on a memory DC with a bitmap of
// `bitsPerPixel`.
void DrawPages(CVqRenderer& renderer, UINT bitsPerPixel) {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateBitmap(kWidth, kHeight, 1, bitsPerPixel, nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  const RECT target{2, 3, kWidth - 2, kHeight - 5};
  const int pages = renderer.GetNumPages(1);
  for (int page = 0; page < pages && page < kMaxPages; ++page) {
    const int fitMode = 1 + page % 4;
    (void)renderer.DrawPage(static_cast<UINT>(page), dc, &target, fitMode, 0, nullptr);
    HBITMAP cache = nullptr;
    (void)renderer.DrawPage(static_cast<UINT>(page), dc, &target, fitMode, 1, &cache);
    if (cache) DeleteObject(cache);
  }
  // The page's objects are the renderer's, and they are gone: the DC holds
  // what it held before.
  if (SelectObject(dc, old) != bitmap) {
    std::fprintf(stderr, "the renderer left another bitmap in the DC\n");
    abort();
  }
  DeleteObject(bitmap);
  DeleteDC(dc);
}

void DrawFile(CVqRenderer& renderer) {
  DrawPages(renderer, 32);
  DrawPages(renderer, 1);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static const std::string root = MakeFuzzFolder("render");
  setenv("VQX_ROOT", root.c_str(), 1);
  MutableProductInfo().Silent = 1;
  LoadFontConfigurationOnce();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  if (!WriteFuzzInput(kPath, data, size)) return 0;

  CVqRenderer renderer;
  UseEachJob(renderer, kPath, 0, kMaxMembers, [](auto& job) { DrawFile(job); });
  platform::ClearMessageBoxLog();
  return 0;
}
