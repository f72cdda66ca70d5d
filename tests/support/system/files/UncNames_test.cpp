/*
 * Runs IsUncPath and SkipUncServer over a table of names, converting each through T and back
 * through Utf8, then over null and a server name with a double-byte character.
 */
#include "support/system/files/UncNames.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/file_fixture.h"
#include "tests/support/support_fixture.h"

namespace {

using vqxtest::SupportTest;
using vqxtest::T;
using vqxtest::Utf8;

TEST_F(SupportTest, TheServerPartOfAUncNameIsSkipped) {
  const struct {
    const char* name;
    bool unc;
    const char* rest;
  } rows[] = {
      {"\\\\server\\printer", true, "printer"},
      {"\\\\server\\share\\folder", true, "share\\folder"},
      {"\\\\server", true, ""},
      {"\\\\\\x", true, "x"},
      {"\\\\", true, ""},
      {"\\", false, ""},
      {"", false, ""},
      {"local\\name", false, "name"},
  };
  // The skip also passes the first part of a name that is not UNC: "local\name" gives "name".
  for (const auto& row : rows) {
    const vqxtest::tstring name = T(row.name);
    EXPECT_EQ(IsUncPath(name.c_str()), row.unc) << row.name;
    EXPECT_EQ(Utf8(SkipUncServer(name.c_str())), row.rest) << row.name;
  }
  EXPECT_FALSE(IsUncPath(static_cast<LPCTSTR>(nullptr)));
  EXPECT_EQ(SkipUncServer(static_cast<LPCTSTR>(nullptr)), nullptr);
}

TEST_F(SupportTest, ATrailByteIsNoBackslashInAServerName) {
  UseJapaneseSystem();
  // "表" is 0x95 0x5C in code page 932: its trail byte is the code of '\'.
  const vqxtest::tstring name = T("\\\\\xE8\xA1\xA8\\printer");
  // The scan has to step by whole characters; stopping at the trail byte 0x5C would return
  // "\printer".
  EXPECT_EQ(Utf8(SkipUncServer(name.c_str())), "printer");
}

}  // namespace
