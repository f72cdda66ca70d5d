#include "pdf/CPdfStream.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

#include "pdf/CBufferedFile.h"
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
  // Blocks up to the write buffer's size are deflated in memory, larger
  // ones into the file (and through a temporary file for ASCII85).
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

TEST_F(CPdfStreamTest, FilterEntryIsANameOrAnArray) {
  std::vector<StreamCase> cases = {{"abc", "/FlateDecode", true}, {"abc", "/ASCII85Decode /FlateDecode", true}};
  WriteStreams(cases);
  EXPECT_NE(ObjectText("streams.pdf", cases[0].object).find("/Filter /FlateDecode\n"), std::string::npos);
  EXPECT_NE(ObjectText("streams.pdf", cases[1].object).find("/Filter [/ASCII85Decode /FlateDecode]\n"),
            std::string::npos);
}

}  // namespace
}  // namespace vqxtest
