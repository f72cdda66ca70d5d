#include "pdf/writer/CContentDeflater.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "pdf/writer/CBlockDeflater.h"
#include "pdf/writer/CBufferedFile.h"
#include "platform/kernel/files.h"
#include "tests/pdf/pdf_fixture.h"

namespace vqxtest {
namespace {

std::string OperatorLines(size_t size, int seed) {
  std::string text;
  for (int n = seed; text.size() < size; ++n)
    text += std::to_string(n * 7919 % 100003) + " " + std::to_string(n % 612) + " l\n";
  text.resize(size);
  return text;
}

std::string NoiseBytes(size_t size) {
  std::mt19937 random(44);
  std::string bytes(size, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random() & 0xFF);
  return bytes;
}

std::string DeflateHere(const std::string& block) {
  CBlockDeflater deflater;
  const DWORD bound = deflater.Bound(static_cast<DWORD>(block.size()));
  std::vector<BYTE> out(bound);
  DWORD size = 0;
  EXPECT_TRUE(deflater.Deflate(block.data(), static_cast<DWORD>(block.size()), out.data(), bound, &size));
  return std::string(reinterpret_cast<const char*>(out.data()), size);
}

// The thread makes the bytes the stream would have made itself, block
// after block with one deflater (short blocks, where zlib's output may be
// kept, long text, data that does not compress).
TEST(CContentDeflaterTest, MakesTheBytesOfTheStreamsOwnDeflate) {
  const std::vector<std::string> blocks = {"q",
                                           OperatorLines(300, 1),
                                           OperatorLines(CBlockDeflater::kShortBlock - 1, 2),
                                           OperatorLines(200 * 1024, 3),
                                           NoiseBytes(70 * 1024),
                                           OperatorLines(5000, 4)};
  CContentDeflater deflater;
  for (const std::string& block : blocks) {
    ASSERT_TRUE(deflater.Start(reinterpret_cast<const BYTE*>(block.data()), static_cast<DWORD>(block.size())));
    EXPECT_TRUE(deflater.IsBusy());
    const BYTE* data = nullptr;
    DWORD size = 0;
    ASSERT_TRUE(deflater.Finish(&data, &size));
    EXPECT_FALSE(deflater.IsBusy());
    const std::string deflated(reinterpret_cast<const char*>(data), size);
    EXPECT_EQ(deflated, DeflateHere(block)) << block.size() << " bytes";
    bool ok = false;
    EXPECT_EQ(Inflate(deflated, &ok), block);
    EXPECT_TRUE(ok);
  }
}

// One block at a time: a second Start before Finish is refused and the
// first block's result stays; Finish with nothing in hand fails; a
// deflater destroyed with a block in hand waits for it.
TEST(CContentDeflaterTest, TakesOneBlockAtATime) {
  const std::string first = OperatorLines(50000, 5), second = OperatorLines(1000, 6);
  const BYTE* data = nullptr;
  DWORD size = 0;
  CContentDeflater deflater;
  EXPECT_FALSE(deflater.Finish(&data, &size));
  EXPECT_FALSE(deflater.Start(reinterpret_cast<const BYTE*>(first.data()), 0));
  ASSERT_TRUE(deflater.Start(reinterpret_cast<const BYTE*>(first.data()), static_cast<DWORD>(first.size())));
  EXPECT_FALSE(deflater.Start(reinterpret_cast<const BYTE*>(second.data()), static_cast<DWORD>(second.size())));
  ASSERT_TRUE(deflater.Finish(&data, &size));
  bool ok = false;
  EXPECT_EQ(Inflate(std::string(reinterpret_cast<const char*>(data), size), &ok), first);
  EXPECT_FALSE(deflater.Finish(&data, &size));
  {
    CContentDeflater leftBehind;
    ASSERT_TRUE(leftBehind.Start(reinterpret_cast<const BYTE*>(first.data()), static_cast<DWORD>(first.size())));
  }
}

class CBufferedFileHoldTest : public PdfTest {};

// What is written while holding lands after what is written in front of
// it once holding ends, at the positions it was counted at from there;
// calls that need the file fail while holding.
TEST_F(CBufferedFileHoldTest, HeldBytesLandBehindWhatIsWrittenFirst) {
  ASSERT_TRUE(PutOutputFolder());
  const std::string path = PdfPath("held.bin");
  const std::string large = OperatorLines(CBufferedFile::kBufferSize + 1000, 7);
  CBufferedFile file;
  ASSERT_TRUE(file.Create(path.c_str()));
  ASSERT_TRUE(file.WriteString("head|"));
  ASSERT_TRUE(file.BeginHold());
  EXPECT_TRUE(file.IsHolding());
  ASSERT_TRUE(file.WriteString("tail|"));
  ASSERT_TRUE(file.Write(large.data(), static_cast<DWORD>(large.size())));
  ASSERT_TRUE(file.Printf("%d|", 42));
  EXPECT_EQ(file.GetPosition(), 5 + 5 + large.size() + 3);
  DWORD size = 0;
  char byte = 0;
  EXPECT_FALSE(file.Seek(0, FILE_BEGIN));
  EXPECT_FALSE(file.Read(&byte, 1));
  EXPECT_FALSE(file.GetSize(&size));
  EXPECT_FALSE(file.SetEnd());
  EXPECT_EQ(file.GetFlushedHandle(), nullptr);
  std::vector<BYTE> held;
  file.EndHold(&held);
  EXPECT_FALSE(file.IsHolding());
  EXPECT_EQ(file.GetPosition(), 5u);
  ASSERT_TRUE(file.WriteString("middle|"));
  ASSERT_TRUE(file.Write(held.data(), static_cast<DWORD>(held.size())));
  ASSERT_TRUE(file.Close());
  EXPECT_EQ(ReadHostText(HostPdfPath("held.bin")), "head|middle|tail|" + large + "42|");

  // Closed while holding: the held bytes never reach the file.
  ASSERT_TRUE(file.Create(path.c_str()));
  ASSERT_TRUE(file.WriteString("kept"));
  ASSERT_TRUE(file.BeginHold());
  ASSERT_TRUE(file.WriteString("dropped"));
  ASSERT_TRUE(file.Close());
  EXPECT_EQ(ReadHostText(HostPdfPath("held.bin")), "kept");
}

class PagesWrittenBehindTest : public PdfTest {};

// Each page's content lands one page later, with the objects written while
// it was deflated behind it: pages with large content (read back from the
// file), no content, a link and a level raised in mid-page (which lands the
// page before at once), plain and encrypted; qpdf checks every offset, and
// every page shows its own content.
TEST_F(PagesWrittenBehindTest, EveryPageKeepsItsContentAndEveryObjectItsOffset) {
  const std::vector<std::string> contents = {OperatorLines(CBufferedFile::kBufferSize * 3, 8), "",
                                             OperatorLines(2000, 9), OperatorLines(40000, 10), "0 0 m 5 5 l S\n"};
  CPdfOptions secure;
  secure.Secure = 1;
  secure.UserPassword = "user";
  secure.OwnerPassword = "owner";
  const struct {
    const char* name;
    CPdfOptions options;
    const char* password;
  } kCases[] = {{"plain.pdf", CPdfOptions(), ""}, {"secure.pdf", secure, "user"}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    CPdfFile writer;
    ASSERT_EQ(WriteDocument(writer, c.name, c.options, static_cast<int>(contents.size()),
                            [&](CPdfFile& w) {
                              const std::string& text = contents[static_cast<size_t>(w.GetPageIndex())];
                              EXPECT_TRUE(w.GetOutput().WriteString(text.data(), static_cast<int>(text.size())));
                              if (w.GetPageIndex() != 2) return;
                              const double box[4] = {10, 10, 100, 30};
                              EXPECT_TRUE(w.AddLink(box, "https://example.org/", 0));
                              EXPECT_TRUE(w.RequireLevel(CPdfFile::kLevel14));
                            }),
              1);
    ExpectQpdfClean(c.name, c.password);
    const std::string file = ReadHostText(HostPdfPath(c.name));
    EXPECT_EQ(file.rfind("%PDF-1.4\n", 0), 0u);
    std::vector<int> contentObjects;
    for (size_t at = file.find("/Contents "); at != std::string::npos; at = file.find("/Contents ", at + 1))
      contentObjects.push_back(std::stoi(file.substr(at + 10)));
    ASSERT_EQ(contentObjects.size(), contents.size());
    for (size_t page = 0; page < contents.size(); ++page) {
      const ToolResult shown = RunTool("qpdf --password=" + std::string(c.password) +
                                       " --show-object=" + std::to_string(contentObjects[page]) +
                                       " --filtered-stream-data '" + HostPdfPath(c.name) + "'");
      ASSERT_EQ(shown.exitCode, 0) << shown.output;
      // A stream's data does not count its trailing line ends.
      std::string expected = contents[page];
      while (!expected.empty() && expected.back() == '\n') expected.pop_back();
      EXPECT_NE(shown.output.find(expected), std::string::npos) << "page " << page + 1;
      EXPECT_LE(shown.output.size(), contents[page].size() + 64) << "page " << page + 1;
    }
  }
}

}  // namespace
}  // namespace vqxtest
