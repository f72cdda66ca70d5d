/*
 * Password-protects documents with 40-bit and 128-bit keys and checks the result from two sides:
 * the values the writer computes and what outside readers make of the file. Two tests write a
 * whole page through the fixture and give the file to qpdf or pdfinfo with a password. The other
 * two only open a writer, compare computed values and abort it, so no reader is involved. The
 * options must be complete before the writer opens, since the key length, passwords and
 * permissions go in with them.
 */
#include <gtest/gtest.h>

#include <random>
#include <regex>
#include <string>

#include "pdf/writer/CPdfFile.h"
#include "tests/pdf/pdf_fixture.h"

namespace vqxtest {
namespace {

class CPdfFileSecurityTest : public PdfTest {
 protected:
  // Permissions are left at their default, which the dictionary test expects to come out as /P -4;
  // a test of other permissions sets them on the returned copy.
  static CPdfOptions Secured(int keyLength, const char* user, const char* owner) {
    CPdfOptions options;
    options.Secure = 1;
    options.KeyLength = static_cast<WORD>(keyLength);
    options.UserPassword = user;
    options.OwnerPassword = owner;
    return options;
  }
  // Gives the page a content stream, so that there is stream data to encrypt.
  static void DrawSomething(CPdfFile& w) {
    w.SetBrushColor(RGB(10, 20, 30));
    w.FillRectangle(RECT{600, 600, 1200, 1200});
  }
};

TEST_F(CPdfFileSecurityTest, EncryptionDictionaryByKeyLength) {
  const struct {
    int keyLength;
    const char* entries;
    const char* header;
    // In bytes: the standard handler takes the file key plus 5, at most 16. 40 bits give 5 + 5 =
    // 10; 128 bits give 16 + 5 = 21, cut to 16.
    int objectKeyLength;
  } cases[] = {{40, "/Filter /Standard\n/V 1\n/R 2\n/P -4\n", "%PDF-1.2", 10},
               {128, "/Filter /Standard\n/V 2\n/R 3\n/Length 128\n/P -4\n", "%PDF-1.4", 16}};
  for (const auto& c : cases) {
    const std::string name = "key" + std::to_string(c.keyLength) + ".pdf";
    CPdfFile writer;
    ASSERT_EQ(WriteDocument(writer, name, Secured(c.keyLength, "user", "owner"), 1, DrawSomething), 1);
    const std::string file = ReadHostText(HostPdfPath(name));
    EXPECT_EQ(file.substr(0, 8), c.header);
    EXPECT_NE(file.find(c.entries), std::string::npos) << c.keyLength;
    EXPECT_EQ(writer.GetObjectKey(4).GetLength(), c.objectKeyLength);
    ExpectQpdfClean(name, "user");

    const ToolResult owner = RunTool("qpdf --show-encryption --password=owner '" + HostPdfPath(name) + "'");
    EXPECT_NE(owner.output.find("Supplied password is owner password"), std::string::npos) << owner.output;
    // qpdf derives the key from the password and the file alone, so a match shows that the written
    // entries lead a reader to the writer's own key.
    const ToolResult key =
        RunTool("qpdf --show-encryption-key --show-encryption --password=user '" + HostPdfPath(name) + "'");
    EXPECT_NE(key.output.find("Encryption key = " + HexBytes(writer.ComputeFileKey(), false)), std::string::npos)
        << key.output;
    EXPECT_NE(key.output.find("Supplied password is user password"), std::string::npos) << key.output;
  }
}

TEST_F(CPdfFileSecurityTest, Revision3Values) {
  CPdfFile writer;
  ASSERT_TRUE(PutOutputFolder());
  ASSERT_TRUE(writer.Open(PdfPath("r3.pdf").c_str(), Secured(128, "same", "")));
  const CStringA emptyOwner = writer.ComputeOwnerValue();
  // A revision 3 user value has 16 significant bytes; the rest of the 32 is padding, expected here
  // as zeros.
  EXPECT_EQ(writer.ComputeUserValue().Right(16), CStringA('\0', 16));
  CPdfFile other;
  ASSERT_TRUE(other.Open(PdfPath("r3b.pdf").c_str(), Secured(128, "same", "same")));
  EXPECT_TRUE(emptyOwner == other.ComputeOwnerValue());
  writer.Abort();
  other.Abort();
}

// At 128 bits, clearing a coarse permission bit clears its finer ones too: without 0x04, 0x800
// goes as well, so 0xFFFFFFF8 becomes 0xFFFFF7F8. Clearing 0x20 takes both 0x08 and 0x400.
TEST_F(CPdfFileSecurityTest, Revision3DeniesFinerPermissionsWithCoarseOnes) {
  const struct {
    DWORD permissions;
    int adjusted;
  } cases[] = {
      {0xFFFFFFFC, -4},
      {0xFFFFFFFC & ~0x04u, static_cast<int>(0xFFFFFFFC & ~(0x04u | 0x800u))},
      {0xFFFFFFFC & ~0x20u, static_cast<int>(0xFFFFFFFC & ~(0x20u | 0x08u | 0x400u))},
      {0xFFFFFFFC & ~0x10u, static_cast<int>(0xFFFFFFFC & ~(0x10u | 0x200u))},
      {0xFFFFFFFC & ~0x08u, static_cast<int>(0xFFFFFFFC & ~(0x08u | 0x400u))},
  };
  for (const auto& c : cases) {
    CPdfOptions options = Secured(128, "", "o");
    options.Permissions = c.permissions;
    CPdfFile writer;
    ASSERT_TRUE(PutOutputFolder());
    ASSERT_TRUE(writer.Open(PdfPath("p.pdf").c_str(), options));
    EXPECT_EQ(writer.GetPermissions(), c.adjusted) << std::hex << c.permissions;
    writer.Abort();
    // The same writer, reopened after the abort with a 40-bit key, must keep the bits as given.
    options.KeyLength = 40;
    ASSERT_TRUE(writer.Open(PdfPath("p.pdf").c_str(), options));
    EXPECT_EQ(writer.GetPermissions(), static_cast<int>(c.permissions));
    writer.Abort();
  }
}

// Encrypted strings and the O and U values are binary: any of their bytes
// may be a CR, which a reader would turn into LF if it stood raw in a
// literal string. Documents over many passwords and times must all open
// with their passwords, and their titles must decrypt to what was written.
TEST_F(CPdfFileSecurityTest, BinaryStringsSurviveOverManyDocuments) {
  // The fixed seed repeats the same passwords and titles on each run. Adding, removing or
  // reordering draws changes those that follow, and with them the count of CRs checked at the end.
  std::mt19937 random(20240312);
  int withCarriageReturn = 0;
  for (int n = 0; n < 16; ++n) {
    const bool strong = n % 2 == 0;
    std::string user, owner;
    for (int k = 0; k < 6; ++k) user += static_cast<char>('a' + random() % 26);
    for (int k = 0; k < 8; ++k) owner += static_cast<char>('A' + random() % 26);
    CPdfOptions options = Secured(strong ? 128 : 40, user.c_str(), owner.c_str());
    // The parentheses are literal string delimiters, so the title also tests escaping.
    const std::string title = "Report " + std::to_string(random() % 100000) + " (final)";
    options.Title = title.c_str();
    platform::SetTestLocalTime(SYSTEMTIME{2024, 3, 2, 12, 14, 30, static_cast<WORD>(n), 0});
    const std::string name = "secure" + std::to_string(n) + ".pdf";
    CPdfFile writer;
    ASSERT_EQ(WriteDocument(writer, name, options, 1, DrawSomething), 1);
    const CStringA values = writer.ComputeOwnerValue() + writer.ComputeUserValue();
    // Counts documents, not CRs: one with several still adds 1.
    if (values.Find('\r') >= 0) ++withCarriageReturn;

    // Every stream decrypts and decodes (checked on a few of them).
    if (n % 4 == 0) ExpectQpdfClean(name, user);
    const ToolResult info = RunTool("pdfinfo -upw '" + user + "' '" + HostPdfPath(name) + "'");
    EXPECT_EQ(info.exitCode, 0) << info.output;
    EXPECT_NE(info.output.find("Title:           " + title + "\n"), std::string::npos) << name << info.output;
  }
  // The fixture's seeds give several documents whose O or U holds a CR.
  EXPECT_GE(withCarriageReturn, 2);
}

}  // namespace
}  // namespace vqxtest
