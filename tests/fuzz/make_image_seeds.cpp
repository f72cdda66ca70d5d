// Writes the seed files of the PDF image fuzz target into a folder: DIBs of
// every depth and compression the writer reads, device bitmaps of 1 and 24
// bits, and grey and colour JPEG streams, each as kind byte, raster
// operation and record body.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/gdi/bitmap.h"
#include "support/base/ByteOrder.h"
#include "support/gdi/BitmapGeometry.h"
#include "testing/JpegBuilder.h"

namespace {

// Bytes that Placement fills in front of the bitmap header; Dib and DeviceBitmap count every later
// offset from here, so the two must change together.
constexpr size_t kPlacement = 17;

void Write(const std::string& folder, const std::string& name, BYTE kind, BYTE rop, const std::vector<BYTE>& body) {
  std::ofstream out(folder + "/" + name, std::ios::binary);
  out.put(static_cast<char>(kind));
  out.put(static_cast<char>(rop));
  out.write(reinterpret_cast<const char*>(body.data()), static_cast<std::streamsize>(body.size()));
}

// Bytes not stored here stay zero. The extents are cut to 16 bits, and the last WORD, at 15, ends
// exactly at kPlacement.
std::vector<BYTE> Placement(int width, int height) {
  std::vector<BYTE> placement(kPlacement, 0);
  StoreLittleEndian16(placement.data() + 5, static_cast<WORD>(width));
  StoreLittleEndian16(placement.data() + 7, static_cast<WORD>(height));
  StoreLittleEndian16(placement.data() + 13, 1000);
  StoreLittleEndian16(placement.data() + 15, 800);
  return placement;
}

std::vector<BYTE> Dib(int width, int height, int depth, DWORD compression) {
  BITMAPINFOHEADER header = {};
  header.biSize = sizeof header;
  header.biWidth = width;
  header.biHeight = height;
  header.biPlanes = 1;
  header.biBitCount = static_cast<WORD>(depth);
  DWORD colours = 0, palette = 0, stride = 0, image = 0;
  (void)GetDibGeometry(&header, &colours, &palette, &stride, &image);
  // Set only after GetDibGeometry has run, so the sizes are those of the uncompressed layout; with
  // BI_BITFIELDS the palette size is then replaced by the 12 bytes of three DWORD masks.
  header.biCompression = compression;
  std::vector<BYTE> body = Placement(width, height);
  body.resize(kPlacement + sizeof header + (compression == BI_BITFIELDS ? 12 : palette) + image);
  EncodeBitmapInfoHeader(header, body.data() + kPlacement);
  // A repeatable pattern over palette and pixels alike: the first byte, n = 57, gets 2109 cut to
  // 0x3D.
  for (size_t n = kPlacement + sizeof header; n < body.size(); ++n) body[n] = static_cast<BYTE>(n * 37);
  // The masks lie right behind the 40-byte header, inside the range just patterned, so they must
  // be stored after the loop. They are 5-6-5 for 16 bits and 8-8-8 otherwise.
  if (compression == BI_BITFIELDS) {
    StoreLittleEndian32(body.data() + kPlacement + 40, depth == 16 ? 0xF800 : 0xFF0000);
    StoreLittleEndian32(body.data() + kPlacement + 44, depth == 16 ? 0x07E0 : 0x00FF00);
    StoreLittleEndian32(body.data() + kPlacement + 48, depth == 16 ? 0x001F : 0x0000FF);
  }
  return body;
}

std::vector<BYTE> DeviceBitmap(int width, int height, int depth) {
  // Rows are padded to whole 16-bit words, not to DWORDs as in a DIB: 9 pixels take 2 bytes at 1
  // bit and 28 (27 rounded up) at 24 bits.
  const int widthBytes = (width * depth + 15) / 16 * 2;
  std::vector<BYTE> body = Placement(width, height);
  // The 24 bytes follow the 32-bit BITMAP layout; its type and bits pointer stay zero from the
  // resize.
  body.resize(kPlacement + 24 + static_cast<size_t>(widthBytes) * height);
  StoreLittleEndian32(body.data() + kPlacement + 4, static_cast<DWORD>(width));
  StoreLittleEndian32(body.data() + kPlacement + 8, static_cast<DWORD>(height));
  StoreLittleEndian32(body.data() + kPlacement + 12, static_cast<DWORD>(widthBytes));
  StoreLittleEndian16(body.data() + kPlacement + 16, 1);
  StoreLittleEndian16(body.data() + kPlacement + 18, static_cast<WORD>(depth));
  for (size_t n = kPlacement + 24; n < body.size(); ++n) body[n] = static_cast<BYTE>(n * 13);
  return body;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_image_seeds <folder>\n");
    return 1;
  }
  const std::string folder = argv[1];
  // A width of 7 leaves row padding at every depth but 32, for example 21 bytes in a 24-byte row
  // at 24 bits.
  for (int depth : {1, 4, 8, 16, 24, 32}) {
    Write(folder, "dib" + std::to_string(depth), 0, 0xCC, Dib(7, 5, depth, BI_RGB));
    Write(folder, "dib" + std::to_string(depth) + "-srcand", 0, 0x88, Dib(7, 5, depth, BI_RGB));
  }
  Write(folder, "dib16-masks", 0, 0xCC, Dib(7, 5, 16, BI_BITFIELDS));
  Write(folder, "dib32-masks", 0, 0xEE, Dib(7, 5, 32, BI_BITFIELDS));
  // A negative height marks a DIB whose first row is the top one.
  Write(folder, "dib24-top-down", 0, 0xCC, Dib(7, -5, 24, BI_RGB));
  Write(folder, "device1", 1, 0xB8, DeviceBitmap(9, 4, 1));
  Write(folder, "device24", 1, 0xCC, DeviceBitmap(9, 4, 24));
  const auto pixel = [](int x, int y) { return static_cast<unsigned>(x * 40 << 16 | y * 30 << 8 | 99); };
  for (const auto kind : {vqxtest::JpegKind::Grey, vqxtest::JpegKind::Colour}) {
    const std::string stream = vqxtest::EncodeJpeg(16, 8, kind, pixel);
    // The stream is the whole body here, with no placement in front.
    std::vector<BYTE> body(stream.begin(), stream.end());
    Write(folder, kind == vqxtest::JpegKind::Grey ? "jpeg-grey" : "jpeg-colour", 2, 0xCC, body);
  }
  return 0;
}
