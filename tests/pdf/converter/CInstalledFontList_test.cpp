// The installed TrueType families, from the tests' own font configuration.
#include "pdf/converter/CInstalledFontList.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/base/tstring.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/objects.h"
#include "platform/gdi/objects/gdi_object.h"
#include "tests/common/machine_fixture.h"

namespace vqxtest {
namespace {

class CInstalledFontListTest : public MachineTest {};

std::vector<std::string> Walk(CInstalledFontList& list) {
  std::vector<std::string> names;
  for (LPCSTR name = list.GetFirst(); name; name = list.GetNext()) names.emplace_back(name);
  return names;
}

TEST_F(CInstalledFontListTest, ListsEachTrueTypeFamilyOnceInOrder) {
  CInstalledFontList list;
  const int count = list.Load();
  ASSERT_GT(count, 0);
  EXPECT_EQ(list.GetCount(), count);
  EXPECT_EQ(list.Load(), count) << "loads once";
  const std::vector<std::string> names = Walk(list);
  ASSERT_EQ(static_cast<int>(names.size()), count);
  for (size_t i = 1; i < names.size(); ++i) {
    EXPECT_LT(_tcsicmp(names[i - 1].c_str(), names[i].c_str()), 0)
        << "sorted and unique without case: " << names[i - 1] << ", " << names[i];
  }
  // DejaVu Sans is listed under many character sets, and once here.
  int dejaVu = 0;
  for (const std::string& name : names) dejaVu += name == "DejaVu Sans";
  EXPECT_EQ(dejaVu, 1);
  EXPECT_EQ(list.GetAt(0), names.front());
  EXPECT_EQ(list.GetAt(count), nullptr);
  EXPECT_EQ(list.GetAt(-1), nullptr);
  EXPECT_EQ(list.GetNext(), nullptr) << "nothing after the last";
  EXPECT_EQ(Walk(list), names) << "GetFirst starts the walk again";
}

TEST_F(CInstalledFontListTest, IsInstalledTable) {
  CInstalledFontList list;
  const struct {
    const char* face;
    BOOL installed;
  } cases[] = {
      {"DejaVu Sans", TRUE},
      {"dejavu SANS", TRUE},  // without regard to case
      {"Liberation Serif", TRUE},
      {"Cantarell", FALSE},  // CFF outlines, not TrueType
      {"No Such Family", FALSE},
      {"DejaVu Sans.tmp", FALSE},  // a job's own font
      {"~VQ12AB.TMP", FALSE},
      {"a.tmp", FALSE},  // five characters
      {".tmp", FALSE},   // the bare suffix is looked up like a name
      {"", FALSE},
  };
  for (const auto& c : cases) EXPECT_EQ(list.IsInstalled(c.face), c.installed) << c.face;
}

// Without the list (the enumeration failed: here no screen DC could be
// made) every family counts as installed, except a job's own fonts: a
// name of more than the ".tmp" it ends in.
TEST_F(CInstalledFontListTest, WhenTheEnumerationFailsEveryFamilyButAJobsOwnIsInstalled) {
  // The stock objects come with the first DC; then no object more.
  ReleaseDC(nullptr, GetDC(nullptr));
  struct Quota {
    Quota() { platform::SetGdiObjectQuota(platform::GdiObjectCount()); }
    ~Quota() { platform::SetGdiObjectQuota(0); }
  };
  auto quota = std::make_unique<Quota>();
  CInstalledFontList list;
  EXPECT_EQ(list.Load(), 0);
  const struct {
    const char* face;
    BOOL installed;
  } cases[] = {
      {"No Such Family", TRUE},
      {".tmp", TRUE},  // the bare suffix names no job's font
      {"a.tmp", FALSE},
      {"~VQ12AB.TMP", FALSE},
  };
  for (const auto& c : cases) EXPECT_EQ(list.IsInstalled(c.face), c.installed) << c.face;
  quota.reset();
  EXPECT_EQ(list.Load(), 0) << "a failed enumeration is not tried again";
  EXPECT_EQ(list.GetCount(), 0);
}

}  // namespace
}  // namespace vqxtest
