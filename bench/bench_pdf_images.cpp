// The PDF writer's images against zlib: a 200-page document with one
// 1,200 x 1,600 24-bit DIB on every page (each page's picture different,
// so that the image cache cannot help) written through CPdfFile::DrawDib,
// and the same pixels (in the red-green-blue order the writer stores)
// deflated by zlib alone at its default level, one stream per page, in the
// same run. The goal: the writing in at most 1.3 times zlib's deflate.
//
// What is timed on the writer's side is what the converter would spend in
// the writer: Open, and per page StartPage, DrawDib (conversion of the
// pixels, colour classification, deflating, the image object in the
// temporary file) and EndPage (which appends the temporary file to the
// document), and Finish. Filling each page's DIB record with its pixels is
// the player's work and not timed; nor is, on zlib's side, putting the
// pixels into the writer's order. zlib deflates into memory and writes
// nothing. A second goal: the file no larger than the same file with
// zlib's streams of the pixels in place of the writer's image streams. A
// first round of each side is not timed; then rounds alternate which side
// goes first and the median of their ratios is the figure.
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/BenchMachine.h"
#include "bench/BenchSummary.h"
#include "formats/spool/ImageRecords.h"
#include "pdf/writer/CPdfFile.h"
#include "pdf/writer/CPdfOptions.h"
#include "support/gdi/BitmapGeometry.h"

namespace {

constexpr int kPages = 200;
constexpr int kWidth = 1200;
constexpr int kHeight = 1600;
constexpr int kRounds = 5;
constexpr double kGoal = 1.3;
constexpr DWORD kStride = kWidth * 3;  // already a multiple of 4
constexpr size_t kImageBytes = static_cast<size_t>(kStride) * kHeight;
constexpr const char* kPath = "C:\\images.pdf";

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// A page of graphics and photographs: smooth gradients, with a little noise
// in bands of a quarter of the rows, taller than one page by a row per
// page; page p shows rows p to p + 1,599.
std::vector<BYTE> MakeScenery() {
  std::vector<BYTE> rows(static_cast<size_t>(kStride) * (kHeight + kPages));
  unsigned seed = 2024;
  BYTE* out = rows.data();
  for (int y = 0; y < kHeight + kPages; ++y)
    for (int x = 0; x < kWidth; ++x) {
      seed = seed * 1103515245 + 12345;
      const int noise = (y / 100) % 4 == 0 ? static_cast<int>((seed >> 16) % 7) - 3 : 0;
      *out++ = static_cast<BYTE>(std::clamp(x / 5 + y / 9 + noise, 0, 255));         // blue
      *out++ = static_cast<BYTE>(std::clamp(128 + (x - y) / 11 + noise, 0, 255));    // green
      *out++ = static_cast<BYTE>(std::clamp(255 - y / 7 - x / 13 + noise, 0, 255));  // red
    }
  return rows;
}

// An OpDib body of the picture's size, its bits filled page by page.
struct DibBody {
  std::vector<BYTE> bytes;
  BYTE* bits() { return bytes.data() + kDibAt + kBitmapInfoHeaderSize; }
};

DibBody MakeDibBody() {
  DibBody body;
  body.bytes.resize(kDibAt + kBitmapInfoHeaderSize + kImageBytes);
  BITMAPINFOHEADER header = {};
  header.biSize = kBitmapInfoHeaderSize;
  header.biWidth = kWidth;
  header.biHeight = kHeight;
  header.biPlanes = 1;
  header.biBitCount = 24;
  header.biCompression = BI_RGB;
  header.biSizeImage = static_cast<DWORD>(kImageBytes);
  EncodeBitmapInfoHeader(header, body.bytes.data() + kDibAt);
  return body;
}

struct WriterRun {
  double seconds = 0;
  bool ok = false;
};

WriterRun WriteDocument(const std::vector<BYTE>& scenery, DibBody& body) {
  WriterRun run;
  CPdfFile pdf;
  const RECT paper{0, 0, 5100, 6600};
  const RECT place{300, 300, 4800, 6300};
  Clock::time_point start = Clock::now();
  run.ok = pdf.Open(kPath, CPdfOptions());
  run.seconds += Seconds(start);
  for (int page = 0; run.ok && page < kPages; ++page) {
    std::memcpy(body.bits(), scenery.data() + static_cast<size_t>(page) * kStride, kImageBytes);
    DibRecord dib;
    run.ok = DecodeDib(body.bytes.data(), static_cast<DWORD>(body.bytes.size()), false, &dib) == ImageStatus::Ok;
    start = Clock::now();
    run.ok = run.ok && pdf.StartPage(paper, paper, 600) && pdf.DrawDib(0xCC, place, &dib) && pdf.EndPage();
    run.seconds += Seconds(start);
  }
  start = Clock::now();
  run.ok = run.ok && pdf.Finish(nullptr, nullptr);
  run.seconds += Seconds(start);
  return run;
}

bool ReadHostFile(const std::string& path, std::string* bytes) {
  std::FILE* in = std::fopen(path.c_str(), "rb");
  if (!in) return false;
  char buffer[65536];
  for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, in)) > 0;) bytes->append(buffer, got);
  std::fclose(in);
  return true;
}

// The image XObjects of the writer's file and the bytes of their streams
// (between "stream" and "endstream").
bool ImageStreams(const std::string& file, size_t* count, size_t* bytes) {
  for (size_t at = 0; (at = file.find("/Subtype /Image", at)) != std::string::npos;) {
    const size_t data = file.find(">>\nstream\r\n", at);
    const size_t end = data == std::string::npos ? data : file.find("endstream", data);
    if (end == std::string::npos) return false;
    *bytes += end - (data + 11);
    ++*count;
    at = end;
  }
  return true;
}

struct ZlibRun {
  double seconds = 0;
  size_t deflated = 0;
  bool ok = true;
};

ZlibRun DeflateAll(const std::vector<BYTE>& scenery, std::vector<BYTE>& pixels, std::vector<BYTE>& output) {
  ZlibRun run;
  z_stream z{};
  deflateInit(&z, Z_DEFAULT_COMPRESSION);
  for (int page = 0; page < kPages; ++page) {
    // The rows in the writer's order: top-down, red first.
    const BYTE* in = scenery.data() + static_cast<size_t>(page) * kStride;
    for (size_t n = 0; n < kImageBytes; n += 3) {
      pixels[n] = in[n + 2];
      pixels[n + 1] = in[n + 1];
      pixels[n + 2] = in[n];
    }
    const Clock::time_point start = Clock::now();
    deflateReset(&z);
    z.next_in = pixels.data();
    z.avail_in = static_cast<uInt>(pixels.size());
    z.next_out = output.data();
    z.avail_out = static_cast<uInt>(output.size());
    run.ok = run.ok && deflate(&z, Z_FINISH) == Z_STREAM_END;
    run.deflated += z.total_out;
    run.seconds += Seconds(start);
  }
  deflateEnd(&z);
  return run;
}

}  // namespace

int main() {
  const bench::BenchMachine machine("images");
  if (!machine.Ok()) return 1;
  const std::string& root = machine.Root();

  const std::vector<BYTE> scenery = MakeScenery();
  DibBody body = MakeDibBody();
  std::vector<BYTE> pixels(kImageBytes);
  std::vector<BYTE> output(compressBound(static_cast<uLong>(kImageBytes)));
  // A first round of each side, untimed; then rounds alternate which side
  // goes first, each gives its ratio, and the median is the figure.
  WriterRun writer = WriteDocument(scenery, body);
  ZlibRun zlib = DeflateAll(scenery, pixels, output);
  std::vector<double> ratios;
  for (int round = 0; round < kRounds; ++round) {
    if (round % 2) zlib = DeflateAll(scenery, pixels, output);
    writer = WriteDocument(scenery, body);
    if (round % 2 == 0) zlib = DeflateAll(scenery, pixels, output);
    if (!writer.ok || !zlib.ok) {
      std::printf("writing the document failed\n");
      return 1;
    }
    ratios.push_back(writer.seconds / zlib.seconds);
    std::printf("round %d: writer %.3f s, zlib %.3f s, ratio %.2f\n", round + 1, writer.seconds, zlib.seconds,
                ratios.back());
    std::fflush(stdout);
  }
  std::string file;
  size_t images = 0, imageBytes = 0;
  if (!ReadHostFile(root + "/c/images.pdf", &file) || !ImageStreams(file, &images, &imageBytes) || images != kPages) {
    std::printf("the PDF file does not hold one image a page (%zu images)\n", images);
    return 1;
  }
  // The same file with zlib's streams in place of the writer's.
  const size_t withZlib = file.size() - imageBytes + zlib.deflated;
  const double ratio = bench::Median(ratios);
  std::printf(
      "pages %d of %d x %d pixels: %zu bytes of pixels, zlib %zu bytes, the writer's image streams %zu bytes, "
      "PDF file %zu bytes (%zu with zlib's streams)\n",
      kPages, kWidth, kHeight, kImageBytes * kPages, zlib.deflated, imageBytes, file.size(), withZlib);
  std::printf("median of %d rounds: %.2f\n", kRounds, ratio);
  char figure[160];
  std::snprintf(figure, sizeof figure, "%s zlib's deflate of the pixels alone, file %.3fx the one with zlib's streams",
                bench::Times(ratio).c_str(), static_cast<double>(file.size()) / static_cast<double>(withZlib));
  return bench::Summary("bench_pdf_images", figure, "at most " + bench::Times(kGoal) + ", file at most 1.000x",
                        ratio <= kGoal && file.size() <= withZlib);
}
