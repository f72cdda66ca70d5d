// The start and end records of the dispatcher protocol: their head, their
// packed strings and the bytes that are sent.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "support/base/ProductInfo.h"
#include "support/protocol/VqEndDoc.h"
#include "support/protocol/VqStartDoc.h"
#include "tests/support/support_fixture.h"

namespace vqxtest {
namespace {

class VqRecordsTest : public SupportTest {};

// A record from Allocate goes back through the class's own Free, so the unique_ptr needs this
// deleter in place of its default delete. It also releases the record when an ASSERT leaves the
// test early.
struct StartDocDeleter {
  void operator()(VqStartDoc* r) const { VqStartDoc::Free(r); }
};
struct EndDocDeleter {
  void operator()(VqEndDoc* r) const { VqEndDoc::Free(r); }
};

TEST_F(VqRecordsTest, AStartRecordPacksItsThreeStrings) {
  std::unique_ptr<VqStartDoc, StartDocDeleter> record(VqStartDoc::Allocate());
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->Version, 2);
  EXPECT_EQ(record->DriverVersion, 320);
  EXPECT_EQ(record->JobId, 0u);
  // 16 bytes of head and one terminator for each string make 19.
  EXPECT_EQ(record->GetSize(), 19u) << "the head and three empty strings";

  // Out of order: the printer name lands behind the empty document name,
  // and a document name set afterwards overwrites it.
  record->SetPrinterName("Printer");
  // The empty document name is just its terminator at offset 16, so the printer name starts at 17.
  // Comparing 8 bytes includes its terminator.
  EXPECT_EQ(std::memcmp(reinterpret_cast<const char*>(record.get()) + 17, "Printer", 8), 0);
  record->SetDocName("Report");
  EXPECT_STREQ(record->GetDocName(), "Report");
  // "Report" and its terminator take offsets 16 to 22, covering "Printe" at 17 to 22. The next
  // string therefore begins at 23, with the final "r". Callers must set the strings in order to
  // keep them whole.
  EXPECT_STREQ(record->GetPrinterName(), "r") << "what is left of the printer name behind the document name";

  record->SetDocNameW(u"Caf\u00e9 report");
  record->SetPrinterNameW(u"Vellumpage");
  record->SetHandlerName("vqxui1a.dll");
  EXPECT_STREQ(record->GetDocName(), "Caf\xe9 report") << "converted with the ANSI code page";
  EXPECT_STREQ(record->GetPrinterName(), "Vellumpage");
  EXPECT_STREQ(record->GetHandlerName(), "vqxui1a.dll");
  // Each string counts with its terminator: 11 + 1, 10 + 1 and 11 + 1 behind the 16-byte head give
  // 51 bytes, with the handler name starting at 39.
  EXPECT_EQ(record->GetSize(), 16u + 12 + 11 + 12);
  EXPECT_EQ(record->GetHandlerName() - reinterpret_cast<const char*>(record.get()), 16 + 12 + 11);
}

TEST_F(VqRecordsTest, LongTextsAreCutToTheirPlaces) {
  std::unique_ptr<VqStartDoc, StartDocDeleter> record(VqStartDoc::Allocate());
  ASSERT_NE(record, nullptr);
  const std::string longText(400, 'x');
  record->SetDocName(longText.c_str());
  record->SetPrinterName(longText.c_str());
  record->SetHandlerName(longText.c_str());
  EXPECT_EQ(std::strlen(record->GetDocName()), 255u);
  EXPECT_EQ(std::strlen(record->GetPrinterName()), 259u);
  EXPECT_EQ(std::strlen(record->GetHandlerName()), 259u);
  // At full length the strings take 256, 260 and 260 bytes with their terminators, which together
  // with the head gives 792.
  EXPECT_EQ(record->GetSize(), static_cast<DWORD>(sizeof(VqStartDoc))) << "the whole record, and no more";

  std::unique_ptr<VqEndDoc, EndDocDeleter> end(VqEndDoc::Allocate());
  ASSERT_NE(end, nullptr);
  EXPECT_EQ(end->Version, 2);
  EXPECT_EQ(end->DriverVersion, 320);
  EXPECT_EQ(end->GetSize(), 17u);
  end->SetFileName(longText.c_str());
  EXPECT_EQ(end->GetSize(), static_cast<DWORD>(sizeof(VqEndDoc)));
  end->SetFileNameW(u"C:\\Spool\\job.vqx");
  EXPECT_STREQ(end->GetFileName(), "C:\\Spool\\job.vqx");
  // The size follows the current text, not the longest one stored before: 16 characters and a
  // terminator behind the head give 33.
  EXPECT_EQ(end->GetSize(), 16u + 17);
}

TEST_F(VqRecordsTest, ACutNeverLeavesHalfADoubleByteCharacter) {
  UseJapaneseSystem();
  std::unique_ptr<VqStartDoc, StartDocDeleter> record(VqStartDoc::Allocate());
  ASSERT_NE(record, nullptr);
  // Double-byte characters only: byte 255 of the cut would be a lead byte.
  std::u16string name;
  for (int i = 0; i < 200; ++i) name += u'\u30bf';
  record->SetDocNameW(name.c_str());
  // The limit of 255 bytes is odd and each character takes two, so the cut falls back to 254.
  EXPECT_EQ(std::strlen(record->GetDocName()), 254u) << "127 whole characters";
  std::string ansi;
  // These two bytes are the same character in code page 932, so the setter without conversion has
  // to keep the same boundary. The second byte lies in the ASCII range and cannot be recognised as
  // a trail byte by itself.
  for (int i = 0; i < 200; ++i) ansi += "\x83\x5e";
  record->SetDocName(ansi.c_str());
  EXPECT_EQ(std::strlen(record->GetDocName()), 254u);
}

}  // namespace
}  // namespace vqxtest
