// libFuzzer target of the PDF writer's font work on a font from a job: the
// bytes parsed as a PDF font's data, codes through its code page and its
// sub-fonts, and the subset programs of the font and each sub-font.
#include <cstdint>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "tests/fixtures/PdfFontEmbedding.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // A machine root of its own, never the real home folder.
  static std::string root = "/tmp/vqx-fuzz-pdf-font-" + std::to_string(getpid());
  setenv("VQX_ROOT", root.c_str(), 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  // Damaged fonts fail here and there: only the safety of failing is under
  // test.
  (void)fixtures::EmbedFontBytes(data, size);
  return 0;
}
