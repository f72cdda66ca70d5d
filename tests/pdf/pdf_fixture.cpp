/*
 * Writes small PDF documents through CPdfFile and reads them back by other means. WriteDocument
 * puts a document into C:\out; the checks turn that path into a host path and either hand it to a
 * program through RunTool or cut objects out of the raw bytes. A picture made by a program comes
 * back through ReadPnm, a content stream through ObjectText and Inflate. SetUp puts the product
 * record, the clock and two CPdfFile statics into a known state first, because they are shared by
 * the whole process.
 */
#include "tests/pdf/pdf_fixture.h"

#include <sys/wait.h>
#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/base/clock.h"
#include "platform/base/error.h"
#include "platform/kernel/files.h"
#include "platform/kernel/module.h"
#include "platform/user/messagebox.h"
#include "support/base/ProductInfo.h"

namespace vqxtest {

// Letter paper, 8.5 by 11 inches, in units of 1/600 inch: 8.5 * 600 = 5100 and 11 * 600 = 6600.
// WriteDocument passes the matching 600 dpi to StartPage.
const RECT PdfTest::kLetterPaper = {0, 0, 5100, 6600};
const RECT PdfTest::kLetterPage = {0, 0, 5100, 6600};

ToolResult RunTool(const std::string& command) {
  ToolResult result;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  // The result still holds exit code -1 and no output, so a check for 0 fails.
  if (!pipe) return result;
  char buffer[4096];
  // The output is read to its end before pclose waits; a program facing a full pipe would
  // otherwise never finish.
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, got);
  const int status = pclose(pipe);
  // A shell ended by a signal has no exit code and gives -1. A program that isn't installed gives
  // the shell's 127.
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// A file that can't be opened gives an empty string, which ReadPnm turns into an empty raster and
// ObjectText into an empty text.
std::string ReadHostText(const std::string& hostPath) {
  std::ifstream in(hostPath, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string HexBytes(const CStringA& bytes, bool upperCase) {
  const char* digits = upperCase ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string out;
  for (int n = 0; n < bytes.GetLength(); ++n) {
    // Without the cast a byte from 0x80 up could be negative and index before the digits. 0xE9
    // gives digits[14] and digits[9].
    const unsigned char b = static_cast<unsigned char>(bytes[n]);
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

std::string Inflate(const std::string& data, bool* ok) {
  // The zeroed structure matters: null allocator fields make zlib use its own.
  z_stream z{};
  *ok = false;
  if (inflateInit(&z) != Z_OK) return {};
  std::string out;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  int result;
  // A stream that is cut short ends the loop too: with no input left inflate makes no progress and
  // returns Z_BUF_ERROR, not Z_OK.
  do {
    char buffer[16384];
    z.next_out = reinterpret_cast<Bytef*>(buffer);
    z.avail_out = sizeof buffer;
    result = inflate(&z, Z_NO_FLUSH);
    out.append(buffer, sizeof buffer - z.avail_out);
  } while (result == Z_OK);
  inflateEnd(&z);
  *ok = result == Z_STREAM_END && z.avail_in == 0;
  // `ok` needs the stream's end mark and no input left over, so bytes behind the stream count as
  // an error and the caller gets nothing.
  return *ok ? out : std::string();
}

Raster ReadPnm(const std::string& hostPath) {
  const std::string file = ReadHostText(hostPath);
  Raster raster;
  if (file.size() < 2 || file[0] != 'P' || file[1] < '4' || file[1] > '6') return raster;
  const char kind = file[1];
  size_t pos = 2;
  // Reads the next header number, passing over white space and comments that run from # to the end
  // of the line. Without a digit it returns 0, which the size test below rejects.
  auto number = [&]() {
    while (pos < file.size() && (isspace(static_cast<unsigned char>(file[pos])) || file[pos] == '#')) {
      if (file[pos] == '#')
        while (pos < file.size() && file[pos] != '\n') ++pos;
      else
        ++pos;
    }
    size_t end = pos;
    while (end < file.size() && isdigit(static_cast<unsigned char>(file[end]))) ++end;
    const int value = end > pos ? std::stoi(file.substr(pos, end - pos)) : 0;
    pos = end;
    return value;
  };
  const int width = number();
  const int height = number();
  if (kind != '4') number();  // the largest sample value: 255 here
  ++pos;                      // one white-space byte ends the header
  // Bitmap rows are padded to whole bytes: 10 pixels take (10 + 7) / 8 = 2 bytes. Grey takes one
  // byte a pixel, colour three.
  const size_t row =
      kind == '4' ? (static_cast<size_t>(width) + 7) / 8 : static_cast<size_t>(width) * (kind == '5' ? 1 : 3);
  if (width <= 0 || height <= 0 || file.size() - pos < row * height) return raster;
  // The size is set only from here on, so each return above leaves width 0, the sign of an
  // unreadable picture.
  raster.width = width;
  raster.height = height;
  raster.pixels.resize(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    const unsigned char* in = reinterpret_cast<const unsigned char*>(file.data()) + pos + row * y;
    for (int x = 0; x < width; ++x) {
      unsigned rgb;
      // The leftmost pixel is the highest bit: x = 10 reads byte 1, shifted right by 5.
      if (kind == '4') {
        rgb = (in[x / 8] >> (7 - x % 8)) & 1 ? 0 : 0xFFFFFF;  // 1 is black
      } else if (kind == '5') {
        rgb = in[x] * 0x010101u;
      } else {
        rgb = static_cast<unsigned>(in[3 * x]) << 16 | static_cast<unsigned>(in[3 * x + 1]) << 8 | in[3 * x + 2];
      }
      raster.pixels[static_cast<size_t>(y) * width + x] = rgb;
    }
  }
  return raster;
}

void PdfTest::SetUp() {
  MachineTest::SetUp();
  ResetProductInfo();
  ProductInfoRecord& product = MutableProductInfo();
  lstrcpy(product.AppTitle, "Vellumpage");
  lstrcpy(product.UrlHome, "http://www.quillmark.example");
  HMODULE strings = LoadLibraryA("vqxtest_pdf_strings.dll");
  ASSERT_NE(strings, nullptr);
  // If the library didn't load, the assertion above has already left SetUp; gtest then skips the
  // test body but still runs TearDown.
  product.ResourceInstance = strings;
  // The third field is the day of the week, so 2 is Tuesday and the 12 after it the day of the
  // month.
  platform::SetTestLocalTime(SYSTEMTIME{2024, 3, 2, 12, 14, 30, 5, 250});
  // Static members outlive a test, so a value left by one would otherwise reach the next.
  CPdfFile::Unattended = 0;
  CPdfFile::LevelQuestionAsked = 0;
}

void PdfTest::TearDown() {
  ResetProductInfo();
  platform::UseRealClock();
  MachineTest::TearDown();
}

std::string PdfTest::PdfPath(const std::string& name) { return "C:\\out\\" + name; }

bool PdfTest::PutOutputFolder() {
  // A folder left by an earlier document of the same test counts as success.
  return CreateDirectoryA("C:\\out", nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

int PdfTest::WriteDocument(const std::string& name, const CPdfOptions& options, int pages,
                           const std::function<void(CPdfFile&)>& draw) {
  CPdfFile writer;
  return WriteDocument(writer, name, options, pages, draw);
}

int PdfTest::WriteDocument(CPdfFile& writer, const std::string& name, const CPdfOptions& options, int pages,
                           const std::function<void(CPdfFile&)>& draw) {
  // Any failed step returns 0 at once, without Finish. An empty `draw` gives blank pages; it is
  // tested first because calling an empty std::function throws.
  if (!PutOutputFolder() || !writer.Open(PdfPath(name).c_str(), options)) return 0;
  for (int n = 0; n < pages; ++n) {
    if (!writer.StartPage(kLetterPaper, kLetterPage, 600)) return 0;
    if (draw) draw(writer);
    if (!writer.EndPage()) return 0;
  }
  return writer.Finish(nullptr, nullptr);
}

void PdfTest::ExpectQpdfClean(const std::string& name, const std::string& password) {
  std::string command = "qpdf --check ";
  // The password stands in single quotes for the shell, so it must not contain one.
  if (!password.empty()) command += "--password='" + password + "' ";
  const ToolResult check = RunTool(command + "'" + HostPdfPath(name) + "'");
  EXPECT_EQ(check.exitCode, 0) << check.output;
  EXPECT_EQ(check.output.find("WARNING"), std::string::npos) << check.output;
}

std::string PdfTest::ObjectText(const std::string& name, int number) const {
  const std::string file = ReadHostText(HostPdfPath(name));
  // The leading newline keeps object 4 from matching inside "14 0 obj". It belongs to the match,
  // hence the start + 1 below.
  const std::string head = "\n" + std::to_string(number) + " 0 obj\n";
  const size_t start = file.find(head);
  if (start == std::string::npos) return {};
  const size_t end = file.find("endobj\n", start);
  return file.substr(start + 1, end == std::string::npos ? std::string::npos : end + 7 - start - 1);
}

Raster PdfTest::Render(const std::string& name, const std::string& tool, int page) {
  const std::string out = Root() + "/render.ppm";
  const std::string in = "'" + HostPdfPath(name) + "'";
  const std::string number = std::to_string(page);
  // pdftoppm adds ".ppm" to the name it is given and mutool takes the full name, so both write
  // render.ppm. Any tool name but "poppler" runs mutool.
  const std::string command = tool == "poppler" ? "pdftoppm -r 72 -aa no -aaVector no -singlefile -f " + number +
                                                      " -l " + number + " " + in + " " + Root() + "/render"
                                                : "mutool draw -q -r 72 -o " + out + " " + in + " " + number;
  // An old picture must go first, or a failed run would be judged by the one before it.
  std::remove(out.c_str());
  const ToolResult run = RunTool(command);
  EXPECT_EQ(run.exitCode, 0) << run.output;
  const Raster raster = ReadPnm(out);
  EXPECT_GT(raster.width, 0) << "no picture from " << command;
  return raster;
}

std::string PdfTest::PageContent(const std::string& name, int contentObject) const {
  const std::string object = ObjectText(name, contentObject);
  const size_t lengthAt = object.find("/Length ");
  if (lengthAt == std::string::npos) return {};
  // The length is an indirect reference such as "/Length 5 0 R"; stoi stops at the space and gives
  // object 5, whose second line holds the number.
  const int lengthObject = std::stoi(object.substr(lengthAt + 8));
  const std::string lengthText = ObjectText(name, lengthObject);
  const size_t length = std::stoul(lengthText.substr(lengthText.find('\n') + 1));
  const size_t data = object.find("stream\r\n") + 8;
  bool ok = false;
  // Exactly `length` bytes are passed on, since Inflate refuses any that follow the stream.
  const std::string content = Inflate(object.substr(data, length), &ok);
  EXPECT_TRUE(ok) << "content stream of object " << contentObject << " does not inflate";
  return content;
}

}  // namespace vqxtest
