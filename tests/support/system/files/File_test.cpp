#include "support/system/files/File.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/base/error.h"
#include "platform/kernel/files.h"
#include "platform/kernel/files/faults.h"
#include "tests/support/file_fixture.h"

namespace {

using platform::FaultOp;
using vqxtest::FileTest;
using vqxtest::Utf8;

TEST_F(FileTest, WrittenValuesReadBackLittleEndian) {
  File file(TEXT("C:\\t.bin"), File::kCreate | File::kAppend);
  ASSERT_TRUE(file.IsOpen());
  EXPECT_EQ(Utf8(file.GetPath()), "C:\\t.bin");
  EXPECT_TRUE(file.WriteByte(0xAB));
  EXPECT_TRUE(file.WriteWord(0x1234));
  EXPECT_TRUE(file.WriteDword(0xDEADBEEF));
  EXPECT_TRUE(file.WriteString("text", -1));
  EXPECT_TRUE(file.WriteString("abcdef", 2));
  EXPECT_TRUE(file.Write("", 0));
  EXPECT_TRUE(WriteBlockTo("!", 1, file));
  file.Close();
  EXPECT_EQ(Content("C:\\t.bin"), std::string("\xAB\x34\x12\xEF\xBE\xAD\xDE") + "textab!");

  ASSERT_TRUE(file.OpenRead(TEXT("C:\\t.bin")));
  DWORD size = 0;
  EXPECT_TRUE(file.GetSize(&size));
  EXPECT_EQ(size, 14u);
  BYTE bytes[7];
  EXPECT_TRUE(file.Read(bytes, 7));
  EXPECT_EQ(bytes[6], 0xDE);
  DWORD position = 0;
  EXPECT_TRUE(file.Tell(&position));
  EXPECT_EQ(position, 7u);
  EXPECT_TRUE(TakeBoxes().empty());
}

TEST_F(FileTest, ReadingPastTheEndIsAFailure) {
  PutFile("C:\\short.bin", "abc");
  File file(TEXT("C:\\short.bin"), 0);
  char buffer[8] = {};
  EXPECT_FALSE(file.Read(buffer, 5)) << "a short read is no success";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_HANDLE_EOF));
  EXPECT_TRUE(OneBoxStartingWith("read|C:\\short.bin|.\n\n"));
  EXPECT_TRUE(file.Seek(0, FILE_END));
  EXPECT_FALSE(file.Read(buffer, 1));
  EXPECT_TRUE(file.Read(buffer, 0));
  TakeBoxes();
}

TEST_F(FileTest, FailedOpensAreReportedAndForgetThePath) {
  File file;
  EXPECT_FALSE(file.OpenRead(TEXT("C:\\none.bin")));
  EXPECT_TRUE(OneBoxStartingWith("open|C:\\none.bin|.\n\n"));
  EXPECT_EQ(Utf8(file.GetPath()), "");
  EXPECT_TRUE(file.CloseAndDelete(false)) << "no kept path";

  PutFile("C:\\keep.bin", "keep");
  ASSERT_TRUE(file.OpenRead(TEXT("C:\\keep.bin")));
  platform::InjectFault({FaultOp::Open, u"other.bin", 0, ERROR_ACCESS_DENIED});
  EXPECT_FALSE(file.Create(TEXT("C:\\other.bin")));
  EXPECT_TRUE(OneBoxStartingWith("create|C:\\other.bin|.\n\n"));
  EXPECT_FALSE(file.IsOpen());
  EXPECT_TRUE(file.CloseAndDelete(false));
  EXPECT_EQ(Content("C:\\keep.bin"), "keep") << "a failed open must not leave the old path to delete";
}

TEST_F(FileTest, WriteFailuresAreReported) {
  File file(TEXT("C:\\w.bin"), File::kCreate);
  platform::InjectFault({FaultOp::Write, u"w.bin", 2, ERROR_DISK_FULL});
  EXPECT_TRUE(file.WriteDword(1));
  EXPECT_FALSE(file.WriteDword(2));
  EXPECT_TRUE(OneBoxStartingWith("write|C:\\w.bin|.\n\n"));
  EXPECT_TRUE(file.WriteDword(3));
  file.Close();
  EXPECT_EQ(Content("C:\\w.bin").size(), 8u);
}

TEST_F(FileTest, PositionStackHoldsFourPositions) {
  File file(TEXT("C:\\p.bin"), File::kCreate);
  ASSERT_TRUE(file.Write("0123456789", 10));
  for (LONG at : {1, 2, 3, 4}) {
    ASSERT_TRUE(file.Seek(at, FILE_BEGIN));
    EXPECT_TRUE(file.PushPos());
  }
  EXPECT_FALSE(file.PushPos());
  EXPECT_EQ(TakeBoxes().size(), 1u);
  DWORD position = 0;
  for (DWORD expected : {4u, 3u, 2u, 1u}) {
    ASSERT_TRUE(file.Seek(0, FILE_END));
    EXPECT_TRUE(file.PopPos());
    EXPECT_TRUE(file.Tell(&position));
    EXPECT_EQ(position, expected);
  }
  EXPECT_FALSE(file.PopPos());
  EXPECT_EQ(TakeBoxes().size(), 1u);
}

TEST_F(FileTest, SeekBeforeTheStartIsReported) {
  File file(TEXT("C:\\s.bin"), File::kCreate);
  EXPECT_FALSE(file.Seek(-1, FILE_BEGIN));
  EXPECT_TRUE(OneBoxStartingWith("seek|C:\\s.bin|.\n\n"));
}

TEST_F(FileTest, TruncateSetEndAndPadToEven) {
  File file(TEXT("C:\\e.bin"), File::kCreate);
  ASSERT_TRUE(file.Write("abc", 3));
  EXPECT_TRUE(file.PadToEven());
  EXPECT_TRUE(file.PadToEven()) << "already even: nothing written";
  DWORD size = 0;
  EXPECT_TRUE(file.GetSize(&size));
  EXPECT_EQ(size, 4u);
  ASSERT_TRUE(file.Seek(1, FILE_BEGIN));
  EXPECT_TRUE(file.SetEnd());
  EXPECT_TRUE(file.GetSize(&size));
  EXPECT_EQ(size, 1u);
  EXPECT_TRUE(file.Truncate());
  EXPECT_TRUE(file.GetSize(&size));
  EXPECT_EQ(size, 0u);
}

TEST_F(FileTest, ReopenAppendsAndCloseAndDeleteRemoves) {
  File file(TEXT("C:\\r.txt"), File::kCreate);
  EXPECT_TRUE(file.WriteString("one", -1));
  file.Close();
  EXPECT_FALSE(file.IsOpen());
  ASSERT_TRUE(file.Reopen());
  EXPECT_TRUE(file.WriteString("two", -1));
  file.Close();
  EXPECT_EQ(Content("C:\\r.txt"), "onetwo");
  ASSERT_TRUE(file.Open(TEXT("C:\\r.txt"), File::kAppend));
  EXPECT_TRUE(file.WriteString("3", -1));
  EXPECT_TRUE(file.CloseAndDelete(false));
  EXPECT_FALSE(Exists("C:\\r.txt"));
}

TEST_F(FileTest, UnnamedFilesAreNewTemporaryFiles) {
  File created;
  ASSERT_TRUE(created.Create(nullptr));
  File appended;
  ASSERT_TRUE(appended.OpenAppend(nullptr));
  for (File* file : {&created, &appended}) {
    const std::string path = Utf8(file->GetPath());
    EXPECT_EQ(path.rfind("C:\\Windows\\Temp\\~VQ", 0), 0u) << path;
    EXPECT_TRUE(file->CloseAndDelete(false));
    EXPECT_FALSE(Exists(path));
  }
}

TEST_F(FileTest, NewFileGivesAnOpenFileOrNothing) {
  std::unique_ptr<File> file = NewFile(TEXT("C:\\n.txt"), File::kCreate | File::kAppend);
  ASSERT_NE(file, nullptr);
  EXPECT_TRUE(file->IsOpen());
  file.reset();
  EXPECT_EQ(NewFile(TEXT("C:\\none.txt"), 0), nullptr);
  EXPECT_TRUE(OneBoxStartingWith("open|C:\\none.txt|"));
}

TEST_F(FileTest, AttachAndDetachHandOverTheHandle) {
  PutFile("C:\\a.txt", "attached");
  HANDLE handle = CreateFile(TEXT("C:\\a.txt"), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(handle, INVALID_HANDLE_VALUE);
  {
    File file;
    file.Attach(handle);
    char text[8];
    EXPECT_TRUE(file.Read(text, 8));
    EXPECT_EQ(file.Detach(), handle);
    EXPECT_FALSE(file.IsOpen());
  }
  EXPECT_TRUE(CloseHandle(handle)) << "the detached handle stayed open";
}

TEST_F(FileTest, AppendFileAndCopyFromHandle) {
  PutFile("C:\\src.bin", "0123456789");
  File out(TEXT("C:\\out.bin"), File::kCreate);
  EXPECT_TRUE(out.AppendFile(TEXT("C:\\src.bin")));
  HANDLE source = CreateFile(TEXT("C:\\src.bin"), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_TRUE(out.CopyFromHandle(source, 3, 4, nullptr));
  EXPECT_TRUE(out.CopyFromHandle(source, 8, 100, nullptr)) << "cut to what the source holds";
  EXPECT_TRUE(out.CopyFromHandle(source, 10, 5, nullptr)) << "nothing left at the end";
  EXPECT_FALSE(out.CopyFromHandle(source, 11, 1, nullptr));
  PutFile("C:\\empty.bin", "");
  EXPECT_TRUE(out.AppendFile(TEXT("C:\\empty.bin")));
  EXPECT_FALSE(out.AppendFile(TEXT("C:\\none.bin")));
  TakeBoxes();
  out.Close();
  EXPECT_EQ(Content("C:\\out.bin"), "0123456789345689");
  CloseHandle(source);
}

TEST_F(FileTest, CopyFromHandleStopsAtTheFirstFailure) {
  PutFile("C:\\big.bin", std::string(100000, 'b'));
  File out(TEXT("C:\\out.bin"), File::kCreate);
  HANDLE source = CreateFile(TEXT("C:\\big.bin"), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  platform::InjectFault({FaultOp::Read, u"big.bin", 2, ERROR_READ_FAULT});
  EXPECT_FALSE(out.CopyFromHandle(source, 0, 0xFFFFFFFF, nullptr));
  EXPECT_TRUE(OneBoxStartingWith("Call ReadFile failed.\n\n"));
  platform::ClearFaults();

  EXPECT_TRUE(out.Truncate());
  platform::InjectFault({FaultOp::Write, u"out.bin", 2, ERROR_DISK_FULL});
  EXPECT_FALSE(out.CopyFromHandle(source, 0, 0xFFFFFFFF, nullptr));
  EXPECT_TRUE(OneBoxStartingWith("write|C:\\out.bin|"));
  DWORD size = 0;
  EXPECT_TRUE(out.GetSize(&size));
  EXPECT_EQ(size, 32767u) << "nothing is written after the failed write";
  CloseHandle(source);
  EXPECT_FALSE(out.CopyFromHandle(source, 0, 1, nullptr)) << "a closed source";
  TakeBoxes();
}

}  // namespace
