// The dispatcher's object names by Windows generation, and their bounds.
#include "support/protocol/DispatcherObjectNames.h"

#include <gtest/gtest.h>

#include "platform/base/codepage.h"

#include "support/base/ProductInfo.h"
#include "tests/support/file_fixture.h"

namespace vqxtest {
namespace {

// The rows pin the switch between levels 1 and 2: up to 1 the names are bare, from 2 on the local
// ones start with "Local\" and the global ones with "Global\".
TEST_F(SupportTest, ObjectNamesTakeANamespaceOnlyWhereSessionsExist) {
  const struct {
    int ntLevel;
    const char* localKill;
    const char* globalKill;
    const char* house;
  } rows[] = {
      {0, "VQX1DispEvtLocalKill", "VQX1DispEvtGlobalKill", "VQX1DispMtxLocalHouse"},  // Windows 98
      {1, "VQX1DispEvtLocalKill", "VQX1DispEvtGlobalKill", "VQX1DispMtxLocalHouse"},  // NT 4.0
      {2, "Local\\VQX1DispEvtLocalKill", "Global\\VQX1DispEvtGlobalKill", "Local\\VQX1DispMtxLocalHouse"},
      {3, "Local\\VQX1DispEvtLocalKill", "Global\\VQX1DispEvtGlobalKill", "Local\\VQX1DispMtxLocalHouse"},
  };
  for (const auto& row : rows) {
    MutableProductInfo().NtLevel = row.ntLevel;
    // The names follow NtLevel as it stands at this call, so the level is set first and the table
    // is built again for each row.
    InitDispatcherObjectNames();
    const DispatcherObjectNameTable& names = DispatcherObjectNames;
    EXPECT_EQ(Utf8(names.DispEvtLocalKill), row.localKill) << row.ntLevel;
    EXPECT_EQ(Utf8(names.DispEvtGlobalKill), row.globalKill) << row.ntLevel;
    EXPECT_EQ(Utf8(names.DispMtxLocalHouse), row.house) << row.ntLevel;
    // Window classes and the counter block never take a namespace.
    EXPECT_EQ(Utf8(names.DispWndClass), "VQX1_DispWndClass");
    EXPECT_EQ(Utf8(names.SetupProgressWndClass), "VQX1SetupProgressWndClass");
    EXPECT_EQ(Utf8(names.DispShrMemGlobalCount), "VQX1DispShrMemGlobalCount");
    const std::string global = row.ntLevel > 1 ? "Global\\" : "";
    const std::string local = row.ntLevel > 1 ? "Local\\" : "";
    EXPECT_EQ(Utf8(names.DispMtxGlobalCount), global + "VQX1DispMtxGlobalCount");
    EXPECT_EQ(Utf8(names.DispEvtGlobalLastExit), global + "VQX1DispEvtGlobalLastExit");
    EXPECT_EQ(Utf8(names.DispMtxGlobalHouse), global + "VQX1DispMtxGlobalHouse");
    EXPECT_EQ(Utf8(names.DispMtxLocalDisp), local + "VQX1DispMtxLocalDisp");
  }
}

// The size given counts the terminator: 12 leaves room for 11 characters, the 7 of "Global\" and
// the 4 of "VQX1", while a size of 1 leaves room for the terminator alone.
TEST_F(SupportTest, AnObjectNameIsCutToItsBuffer) {
  MutableProductInfo().NtLevel = 3;
  TCHAR buffer[12];
  const struct {
    int size;
    const char* expected;
  } rows[] = {{12, "Global\\VQX1"}, {9, "Global\\V"}, {3, "Gl"}, {1, ""}};
  for (const auto& row : rows) {
    // Eleven x's and a terminator fill the buffer again, so a result that lacks its own terminator
    // would show leftover x's behind the text.
    lstrcpy(buffer, TEXT("xxxxxxxxxxx"));
    EXPECT_EQ(MakeGlobalDispatcherObjectName(TEXT("DispWaitLocalKillWndClass"), buffer, row.size), buffer);
    EXPECT_EQ(Utf8(buffer), row.expected) << row.size;
  }
  // The plain variant takes no namespace even at level 3, so all 11 characters go to the name
  // itself.
  EXPECT_EQ(Utf8(MakeDispatcherObjectName(TEXT("DispWaitLocalKillWndClass"), buffer, 12)), "VQX1DispWai");
}

}  // namespace
}  // namespace vqxtest
