// libFuzzer target of the PDF writer's images: the first byte picks the
// record (OpDib, OpDeviceBitmap or OpJpeg), the second is the raster
// operation, the rest is the record's body. A body the reader's decoders
// accept is drawn into a one-page document as the converter would draw it
// (a JPEG body from a file, at an offset); the document is finished.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "formats/spool/ImageRecords.h"
#include "pdf/writer/CPdfFile.h"
#include "pdf/writer/CPdfOptions.h"
#include "platform/kernel/files.h"
#include "platform/user/messagebox.h"
#include "support/base/ProductInfo.h"
#include "tests/fuzz/fuzz_folder.h"

namespace {

constexpr const char* kPdf = "C:\\fuzz.pdf";
constexpr const char* kJob = "C:\\fuzz.jpg";
constexpr DWORD kJobOffset = 7;

RECT Widened(const SRect& r) { return RECT{r.left, r.top, r.right, r.bottom}; }

// Damaged records are refused: their results only say so.
void Draw(CPdfFile& pdf, BYTE kind, BYTE rop, std::vector<BYTE>& body) {
  const DWORD length = static_cast<DWORD>(body.size());
  const RECT destination{100, 100, 2000, 1500};
  if (kind == 0) {
    DibRecord dib;
    if (DecodeDib(body.data(), length, false, &dib) == ImageStatus::Ok)
      (void)pdf.DrawDib(rop, Widened(dib.placement.destination), &dib);
  } else if (kind == 1) {
    DeviceBitmapRecord bitmap;
    const RGBQUAD palette[2] = {{0, 0, 0, 0}, {0xFF, 0xC0, 0x80, 0}};
    if (DecodeDeviceBitmap(body.data(), length, &bitmap) == ImageStatus::Ok)
      (void)pdf.DrawDeviceBitmap(rop, Widened(bitmap.placement.source), Widened(bitmap.placement.destination), &bitmap,
                                 palette);
  } else {
    HANDLE file = CreateFileA(kJob, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    const std::string before(kJobOffset, 'x');
    DWORD written = 0;
    if (WriteFile(file, before.data(), kJobOffset, &written, nullptr) &&
        WriteFile(file, body.data(), length, &written, nullptr) &&
        SetFilePointer(file, kJobOffset, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER)
      (void)pdf.DrawJpeg(rop, destination, file, length);
    CloseHandle(file);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // A machine root of its own, never the real home folder; boxes answer by
  // themselves.
  static const std::string root = MakeFuzzFolder("pdf-images");
  setenv("VQX_ROOT", root.c_str(), 1);
  MutableProductInfo().Silent = 1;
  CPdfFile::Unattended = 1;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > (1u << 20)) return 0;
  std::vector<BYTE> body(data + 2, data + size);
  CPdfFile pdf;
  const RECT paper{0, 0, 5100, 6600};
  if (pdf.Open(kPdf, CPdfOptions()) && pdf.StartPage(paper, paper, 600)) {
    Draw(pdf, static_cast<BYTE>(data[0] % 3), data[1], body);
    if (pdf.EndPage()) (void)pdf.Finish(nullptr, nullptr);
  }
  pdf.Abort();
  platform::ClearMessageBoxLog();
  return 0;
}
