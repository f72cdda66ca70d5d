// Special folders and the Printers folder.
#include "platform/shell/shell_folders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/kernel/files.h"
#include "platform/registry/registry.h"
#include "tests/common/machine_fixture.h"
#include "tests/fixtures/SpoolerSetup.h"

namespace vqxtest {
namespace {

using ShellFoldersTest = MachineTest;

// Reads one value from the Shell Folders key under the given root. Failures come back as marker
// texts that cannot equal a path, so a failed comparison shows whether the key or the value was
// absent.
std::u16string ShellFoldersValue(HKEY root, const char16_t* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, u"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", 0, KEY_READ,
                    &key) != ERROR_SUCCESS) {
    return u"<no key>";
  }
  WCHAR text[MAX_PATH] = {};
  // Two bytes are held back from the zeroed buffer, 518 of 520, so the text stays terminated even
  // if the stored value has no terminator.
  DWORD size = sizeof text - 2;
  const LONG result = RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size);
  RegCloseKey(key);
  return result == ERROR_SUCCESS ? std::u16string(text) : u"<no value>";
}

TEST_F(ShellFoldersTest, FoldersLieWhereEachFamilyPutsThemAndAreRecorded) {
  // Each case pairs a folder id with its path in both families, and with the registry root and
  // value name where that path is recorded. The common folder is recorded under the machine root,
  // the others under the user's.
  struct Case {
    int csidl;
    const char16_t* nt;
    const char16_t* win9x;
    HKEY root;
    const char16_t* value;
  };
  const Case cases[] = {
      {CSIDL_PROGRAMS, u"C:\\Documents and Settings\\User\\Start Menu\\Programs", u"C:\\Windows\\Start Menu\\Programs",
       HKEY_CURRENT_USER, u"Programs"},
      {CSIDL_SENDTO, u"C:\\Documents and Settings\\User\\SendTo", u"C:\\Windows\\SendTo", HKEY_CURRENT_USER, u"SendTo"},
      {CSIDL_PERSONAL, u"C:\\Documents and Settings\\User\\My Documents", u"C:\\My Documents", HKEY_CURRENT_USER,
       u"Personal"},
      {CSIDL_COMMON_PROGRAMS, u"C:\\Documents and Settings\\All Users\\Start Menu\\Programs",
       u"C:\\Windows\\Start Menu\\Programs", HKEY_LOCAL_MACHINE, u"Common Programs"},
  };
  // NT comes first because it runs on the profile the fixture starts with; the second pass
  // switches to Windows 98, and nothing switches back.
  for (const bool nt : {true, false}) {
    if (!nt) UseProfile(ProfileNamed("win98"));
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << (nt ? "NT " : "9x ") << c.csidl);
      WCHAR path[MAX_PATH];
      // Asked without a create flag, this call only works out the path and records it in the
      // registry. The folder itself must not appear yet.
      ASSERT_EQ(S_OK, SHGetFolderPathW(nullptr, c.csidl, nullptr, 0, path));
      const std::u16string expected = nt ? c.nt : c.win9x;
      EXPECT_EQ(expected, path);
      EXPECT_EQ(expected, ShellFoldersValue(c.root, c.value));
      // (Windows 9x's common folders are the user's, made a step before.)
      if (c.root == HKEY_CURRENT_USER) {
        EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(path)) << "not made";
      }
      char ansi[MAX_PATH];
      // TRUE in the last argument asks for the folder to be made. This has to follow the "not
      // made" check, which would otherwise find the folder.
      ASSERT_TRUE(SHGetSpecialFolderPathA(nullptr, ansi, c.csidl, TRUE));
      EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(ansi));
      LPITEMIDLIST list = nullptr;
      // The item list form must lead back to the same path. The list belongs to the caller and is
      // freed once it has been translated.
      ASSERT_EQ(S_OK, SHGetSpecialFolderLocation(nullptr, c.csidl, &list));
      EXPECT_TRUE(SHGetPathFromIDListW(list, path));
      EXPECT_EQ(expected, path);
      CoTaskMemFree(list);
    }
  }
  WCHAR path[MAX_PATH];
  // An unknown folder id and a known folder without a file-system path are refused with the same
  // code.
  EXPECT_EQ(E_INVALIDARG, SHGetFolderPathW(nullptr, 0x7F, nullptr, 0, path));
  EXPECT_EQ(E_INVALIDARG, SHGetFolderPathW(nullptr, CSIDL_PRINTERS, nullptr, 0, path));
}

// Walks the enumerator one item at a time and collects the display names in the order given. Each
// item and each name string is a separate task memory block freed here, which the caller's block
// count at the end relies on.
std::vector<std::u16string> ListPrinters(IShellFolder* printers) {
  std::vector<std::u16string> names;
  IEnumIDList* items = nullptr;
  EXPECT_EQ(S_OK, printers->EnumObjects(nullptr, SHCONTF_NONFOLDERS, &items));
  LPITEMIDLIST item = nullptr;
  // The fetched count may be null only because one item is requested at a time; a result other
  // than S_OK ends the list.
  while (items->Next(1, &item, nullptr) == S_OK) {
    STRRET name{};
    EXPECT_EQ(S_OK, printers->GetDisplayNameOf(item, SHGDN_INCLUDE_NONFILESYS, &name));
    EXPECT_EQ(static_cast<UINT>(STRRET_WSTR), name.uType);
    names.emplace_back(name.pOleStr);
    CoTaskMemFree(name.pOleStr);
    CoTaskMemFree(item);
  }
  items->Release();
  return names;
}

TEST_F(ShellFoldersTest, ThePrintersFolderListsTheSpoolersPrinters) {
  InstallDriver(TestDriver());
  InstallPrinter(TestPrinter());
  TestPrinter second;
  second.name = u"Vellum PDF";
  InstallPrinter(second);
  // Taken after the printers are installed, so that only blocks from the folder calls below count
  // towards the comparison at the end.
  const size_t blocks = platform::LiveTaskMemoryBlocks();

  IShellFolder* desktop = nullptr;
  ASSERT_EQ(S_OK, SHGetDesktopFolder(&desktop));
  LPITEMIDLIST location = nullptr;
  ASSERT_EQ(S_OK, SHGetSpecialFolderLocation(nullptr, CSIDL_PRINTERS, &location));
  char path[MAX_PATH];
  EXPECT_FALSE(SHGetPathFromIDListA(location, path)) << "no file-system path";
  IShellFolder* printers = nullptr;
  // The Printers folder is reached as a shell item: the desktop turns its item list into a second
  // folder object with its own reference to release.
  ASSERT_EQ(S_OK, desktop->BindToObject(location, nullptr, IID_IShellFolder, reinterpret_cast<void**>(&printers)));
  EXPECT_EQ((std::vector<std::u16string>{u"Office Laser", u"Vellum PDF"}), ListPrinters(printers));

  // Folders are not listed; an item that is not a printer's has no name.
  IEnumIDList* items = nullptr;
  ASSERT_EQ(S_OK, printers->EnumObjects(nullptr, SHCONTF_FOLDERS, &items));
  LPITEMIDLIST item = nullptr;
  EXPECT_EQ(S_FALSE, items->Next(1, &item, nullptr));
  items->Release();
  STRRET name{};
  // The list names the Printers folder itself, not a printer inside it, so the folder refuses to
  // name it.
  EXPECT_EQ(E_INVALIDARG, printers->GetDisplayNameOf(location, SHGDN_NORMAL, &name));
  // The size word 7 covers itself, the byte 4 and the units 'A' and 'B', which leaves no
  // terminator inside the item. The two zero bytes after it end the list, so a reader that ran
  // past the item would wrongly accept "AB".
  const BYTE unterminated[] = {7, 0, 4, 'A', 0, 'B', 0, 0, 0};
  EXPECT_EQ(E_INVALIDARG, printers->GetDisplayNameOf(reinterpret_cast<LPCITEMIDLIST>(unterminated), 0, &name));

  // The desktop binds to nothing else.
  LPITEMIDLIST folder = platform::MakeItemList("C:\\Windows");
  void* other = nullptr;
  EXPECT_EQ(E_INVALIDARG, desktop->BindToObject(folder, nullptr, IID_IShellFolder, &other));
  CoTaskMemFree(folder);
  CoTaskMemFree(location);
  printers->Release();
  desktop->Release();
  // The count is back where it started only if every item list, enumerated item and name string
  // was freed.
  EXPECT_EQ(blocks, platform::LiveTaskMemoryBlocks());
}

}  // namespace
}  // namespace vqxtest
