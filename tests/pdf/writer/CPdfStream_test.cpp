#include "pdf/writer/CPdfStream.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>
#include <iterator>
#include <string>

#include "codec/CodecIds.h"
#include "codec/CodecRegistry.h"
#include "pdf/writer/CBufferedFile.h"
#include "testing/ShapesPage.h"
#include "tests/pdf/pdf_fixture.h"

namespace vqxtest {
namespace {

class CPdfStreamTest : public PdfTest {
 protected:
  // Writes each stream as an object of its own before the page, then
  // checks the file with qpdf and returns the object numbers.
  struct StreamCase {
    std::string data;
    std::string filters;
    bool whole;  // through CPdfStream::Write (else written by the caller)
    int object = 0;
    int length = 0;
  };

  void WriteStreams(std::vector<StreamCase>& cases) {
    CPdfFile writer;
    ASSERT_TRUE(PutOutputFolder());
    ASSERT_TRUE(writer.Open(PdfPath("streams.pdf").c_str(), CPdfOptions()));
    CPdfStream& stream = writer.GetOutputStream();
    for (StreamCase& c : cases) {
      c.object = writer.BeginObject(-1);
      c.length = writer.ReserveObject();
      if (c.whole) {
        ASSERT_TRUE(stream.Write(c.data.data(), static_cast<DWORD>(c.data.size()), true, c.length,
                                 writer.ReserveObject(), c.filters.c_str(), nullptr, 0));
      } else {
        ASSERT_TRUE(stream.Begin(true, c.length, 0, c.filters.c_str()));
        ASSERT_TRUE(writer.GetOutput().WriteString(c.data.data(), static_cast<int>(c.data.size())));
        ASSERT_TRUE(stream.End(0, nullptr, 0));
      }
    }
    ASSERT_TRUE(writer.StartPage(kLetterPaper, kLetterPage, 600));
    ASSERT_TRUE(writer.EndPage());
    ASSERT_TRUE(writer.Finish(nullptr, nullptr));
    ExpectQpdfClean("streams.pdf");
  }

  std::string Filtered(int object) {
    const ToolResult shown = RunTool("qpdf --show-object=" + std::to_string(object) + " --filtered-stream-data '" +
                                     HostPdfPath("streams.pdf") + "'");
    EXPECT_EQ(shown.exitCode, 0) << shown.output;
    return shown.output;
  }

  int StoredLength(int lengthObject) {
    const std::string text = ObjectText("streams.pdf", lengthObject);
    return std::stoi(text.substr(text.find('\n') + 1));
  }
};

// Data whose deflated form (zlib framing) ends in `last`: the last byte is
// the low byte of the Adler-32 sum of the data plus one.
std::string DataWhoseDeflateEndsIn(unsigned char last) {
  std::string data = "0 0 m 100 100 l S\n";
  for (int extra = 0; extra < 256; ++extra) {
    std::string candidate = data + static_cast<char>(extra) + "x";
    const uLong sum = adler32(adler32(0, nullptr, 0), reinterpret_cast<const Bytef*>(candidate.data()),
                              static_cast<uInt>(candidate.size()));
    if ((sum & 0xFF) == last) return candidate;
  }
  return {};
}

TEST_F(CPdfStreamTest, EveryStreamDecodesToWhatWasWritten) {
  std::string binary;
  for (int n = 0; n < 5000; ++n) binary += static_cast<char>((n * 131) ^ (n >> 3));
  // Blocks up to the write buffer's size are deflated into the kept buffer,
  // larger ones into a buffer of their own.
  std::string largest;
  for (DWORD n = 0; n < CPdfStream::kLargestMemoryDeflate; ++n) largest += static_cast<char>((n * 131) ^ (n >> 5));
  const std::string large = largest + binary;
  std::string operators;
  for (int n = 0; operators.size() <= CPdfStream::kLargestMemoryDeflate; ++n)
    operators += std::to_string(n % 612) + " " + std::to_string(n % 792) + " m 100 100 l S\n";
  const std::string endsInLineFeed = DataWhoseDeflateEndsIn(0x0A);
  const std::string endsInReturn = DataWhoseDeflateEndsIn(0x0D);
  ASSERT_FALSE(endsInLineFeed.empty());
  ASSERT_FALSE(endsInReturn.empty());
  std::vector<StreamCase> cases = {
      {"0 0 m\n612 792 l\nS\n", "/FlateDecode", false},
      {"", "/FlateDecode", false},
      {binary, "/FlateDecode", true},
      {endsInLineFeed, "/FlateDecode", true},
      {endsInReturn, "/FlateDecode", false},
      {binary, "/ASCII85Decode", true},
      {binary, "/ASCII85Decode /FlateDecode", true},
      {"plain text\r\n", "", false},
      {largest, "/FlateDecode", true},
      {large, "/FlateDecode", true},
      {large, "/ASCII85Decode /FlateDecode", true},
      {operators, "/FlateDecode", false},
  };
  WriteStreams(cases);

  // Content written by the caller is compressed without its last line end.
  EXPECT_EQ(Filtered(cases[0].object), "0 0 m\n612 792 l\nS");
  EXPECT_EQ(StoredLength(cases[1].length), 0);
  EXPECT_EQ(Filtered(cases[2].object), binary);
  EXPECT_EQ(Filtered(cases[3].object), endsInLineFeed);
  EXPECT_EQ(Filtered(cases[4].object), endsInReturn);
  EXPECT_EQ(Filtered(cases[5].object), binary);
  EXPECT_EQ(Filtered(cases[6].object), binary);
  EXPECT_EQ(Filtered(cases[7].object), "plain text");
  EXPECT_EQ(Filtered(cases[8].object), largest);
  EXPECT_EQ(Filtered(cases[9].object), large);
  EXPECT_EQ(Filtered(cases[10].object), large);
  EXPECT_EQ(Filtered(cases[11].object), operators.substr(0, operators.size() - 1));

  // A whole block carries its size as Length1, next to its length object.
  EXPECT_EQ(StoredLength(cases[2].length + 1), 5000);
  // Compressed data keeps a last byte of 0x0A or 0x0D in its length.
  const std::string raw = ObjectText("streams.pdf", cases[3].object);
  const size_t data = raw.find("stream\r\n") + 8;
  EXPECT_EQ(static_cast<unsigned char>(raw[data + static_cast<size_t>(StoredLength(cases[3].length)) - 1]), 0x0A);
  // ASCII85 ends with its marker and a line end that is not counted.
  const std::string ascii = ObjectText("streams.pdf", cases[5].object);
  const size_t start = ascii.find("stream\r\n") + 8;
  EXPECT_EQ(ascii.substr(start + static_cast<size_t>(StoredLength(cases[5].length)) - 2, 4), "~>\r\n");
}

// The size zlib's deflate gives the data at its default level with a 4 KB
// window: what the writer wrote before it deflated with libdeflate.
size_t ZlibSize(const std::string& data) {
  z_stream z{};
  EXPECT_EQ(deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 12, 8, Z_DEFAULT_STRATEGY), Z_OK);
  std::string out(deflateBound(&z, static_cast<uLong>(data.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  const size_t size = z.total_out;
  deflateEnd(&z);
  return size;
}

std::string HostFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The writer deflates with libdeflate at a level chosen so that what it
// writes is no larger than zlib made it: page contents of every length
// (zlib's output is kept where it is shorter) and font files.
TEST_F(CPdfStreamTest, DeflatedDataIsNoLargerThanZlibMadeIt) {
  std::string text;
  for (int n = 0; n < 300; ++n) {
    text += "BT /F1 " + std::to_string(9 + n % 4) + " Tf " + std::to_string(72 + n % 5) + " " +
            std::to_string(720 - n % 60 * 11) + " Td (Line " + std::to_string(n) +
            " of the page, set in a font) Tj ET\n";
  }
  std::vector<StreamCase> cases = {
      {"0.5 g 10 10 100 100 re f\n", "/FlateDecode", true},
      {text.substr(0, 64), "/FlateDecode", true},
      {text.substr(0, 200), "/FlateDecode", true},
      {text.substr(0, CPdfStream::kShortBlock - 1), "/FlateDecode", true},
      {text.substr(0, CPdfStream::kShortBlock), "/FlateDecode", true},
      {text, "/FlateDecode", true},
  };
  for (const char* font : {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                           "/usr/share/fonts/truetype/liberation/LiberationSerif-Regular.ttf"}) {
    const std::string bytes = HostFile(font);
    if (!bytes.empty()) cases.push_back({bytes, "/FlateDecode", true});
  }
  WriteStreams(cases);
  for (const StreamCase& c : cases) {
    EXPECT_LE(static_cast<size_t>(StoredLength(c.length)), ZlibSize(c.data)) << c.data.size() << " bytes";
  }

  ASSERT_TRUE(WriteDocument("shapes.pdf", CPdfOptions(), 5,
                            [page = 0](CPdfFile& pdf) mutable { fixtures::DrawShapesPage(pdf, page++); }));
  ExpectQpdfClean("shapes.pdf");
  const std::string file = ReadHostText(HostPdfPath("shapes.pdf"));
  const std::string lengthEntry = "/Filter /FlateDecode\n/Length ";
  int pages = 0;
  for (size_t at = file.find(lengthEntry); at != std::string::npos; at = file.find(lengthEntry, at + 1)) {
    const std::string lengthObject = ObjectText("shapes.pdf", std::stoi(file.substr(at + lengthEntry.size())));
    const size_t stored = std::stoul(lengthObject.substr(lengthObject.find('\n') + 1));
    const size_t data = file.find("stream\r\n", at) + 8;
    bool ok = false;
    const std::string content = Inflate(file.substr(data, stored), &ok);
    ASSERT_TRUE(ok) << "page " << pages;
    EXPECT_LE(stored, ZlibSize(content)) << "page " << pages;
    ++pages;
  }
  EXPECT_EQ(pages, 5);
}

// Blocks beyond what is deflated in memory stream through zlib into the
// file (through a temporary file for ASCII85).
TEST_F(CPdfStreamTest, TheLargestBlocksStreamThroughTheFile) {
  std::string lines;
  for (int n = 0; n < 300; ++n) lines += std::to_string(n * 7919 % 100003) + " " + std::to_string(n % 612) + " m\n";
  std::string large;
  while (large.size() <= CPdfStream::kLargestWholeDeflate) large += lines;
  std::vector<StreamCase> cases = {{large, "/FlateDecode", true}, {large, "/ASCII85Decode /FlateDecode", true}};
  WriteStreams(cases);
  // Compared by the shell: 16 MB through the test's pipe takes seconds.
  const std::string expected = HostPdfPath("expected.bin");
  std::ofstream(expected, std::ios::binary) << large;
  for (const StreamCase& c : cases) {
    const ToolResult same = RunTool("qpdf --show-object=" + std::to_string(c.object) + " --filtered-stream-data '" +
                                    HostPdfPath("streams.pdf") + "' | cmp - '" + expected + "'");
    EXPECT_EQ(same.exitCode, 0) << c.filters << ": " << same.output;
  }
}

// The stream owns its deflater: nothing has to be registered first.
TEST_F(CPdfStreamTest, DeflatesWithNoCodecRegistered) {
  ASSERT_EQ(TheCodecRegistry.FindCodec(kCodecZlib), nullptr);
  std::string operators;
  for (int n = 0; n < 200; ++n) operators += std::to_string(n) + " 0 m 100 100 l S\n";
  std::vector<StreamCase> cases = {{operators, "/FlateDecode", true}};
  WriteStreams(cases);
  EXPECT_EQ(Filtered(cases[0].object), operators);
}

TEST_F(CPdfStreamTest, FilterEntryIsANameOrAnArray) {
  std::vector<StreamCase> cases = {{"abc", "/FlateDecode", true}, {"abc", "/ASCII85Decode /FlateDecode", true}};
  WriteStreams(cases);
  EXPECT_NE(ObjectText("streams.pdf", cases[0].object).find("/Filter /FlateDecode\n"), std::string::npos);
  EXPECT_NE(ObjectText("streams.pdf", cases[1].object).find("/Filter [/ASCII85Decode /FlateDecode]\n"),
            std::string::npos);
}

}  // namespace
}  // namespace vqxtest
