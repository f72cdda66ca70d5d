// Shell links: what a link object saves comes back from its file, and a
// damaged link file is refused whole.
#include "platform/shell/shell_link.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/kernel/files.h"
#include "platform/shell/shell_folders.h"
#include "tests/common/machine_fixture.h"

namespace vqxtest {
namespace {

class ShellLinkTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    // Creating a link object needs COM initialised, so each test starts with one CoInitialize,
    // which TearDown undoes before the machine itself is taken down.
    ASSERT_EQ(S_OK, CoInitialize(nullptr));
    ASSERT_TRUE(CreateDirectoryW(u"C:\\Links", nullptr));
  }
  void TearDown() override {
    CoUninitialize();
    MachineTest::TearDown();
  }

  // The caller must pass the iid that belongs to Interface, because the void pointer is cast
  // without a check. If creation fails the result is null; otherwise the caller owns one
  // reference.
  template <class Interface>
  static Interface* NewLink(REFIID iid) {
    void* object = nullptr;
    EXPECT_EQ(S_OK, CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, iid, &object));
    return static_cast<Interface*>(object);
  }

  // QueryInterface adds a reference to the same object, so the returned interface needs its own
  // Release besides the link's.
  static IPersistFile* FileOf(IUnknown* link) {
    void* file = nullptr;
    EXPECT_EQ(S_OK, link->QueryInterface(IID_IPersistFile, &file));
    return static_cast<IPersistFile*>(file);
  }

  static void WriteBytes(const char16_t* path, const std::string& bytes) {
    // CREATE_ALWAYS cuts an existing file to nothing, so a shorter damaged file keeps no tail from
    // the case before it.
    const HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
    CloseHandle(file);
  }

  // Failures are reported with EXPECT rather than ASSERT because gtest's fatal assertions return
  // without a value and cannot be used in a function that returns one.
  static std::string ReadBytes(const char16_t* path) {
    const HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(INVALID_HANDLE_VALUE, file);
    std::string bytes(GetFileSize(file, nullptr), '\0');
    DWORD read = 0;
    EXPECT_TRUE(ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr));
    CloseHandle(file);
    return bytes;
  }
};

TEST_F(ShellLinkTest, EveryFieldRoundTripsThroughTheFileInBothCharacterWidths) {
  // The fields are set through the ANSI interface and later read through the wide one, so the test
  // covers the code page conversion as well as the file.
  IShellLinkA* link = NewLink<IShellLinkA>(IID_IShellLinkA);
  ASSERT_NE(nullptr, link);
  EXPECT_EQ(S_OK, link->SetPath("C:\\Program Files\\Vellum\\viewer.exe"));
  EXPECT_EQ(S_OK, link->SetArguments("/open \"a b.spl\""));
  EXPECT_EQ(S_OK, link->SetWorkingDirectory("C:\\Jobs"));
  EXPECT_EQ(S_OK, link->SetDescription("Caf\xE9 viewer"));  // é in code page 1252
  EXPECT_EQ(S_OK, link->SetIconLocation("C:\\Icons\\v.ico", 3));
  EXPECT_EQ(S_OK, link->SetShowCmd(7));
  EXPECT_EQ(S_OK, link->SetHotkey(0x0641));
  IPersistFile* file = FileOf(link);
  // For IsDirty, S_OK means there are unsaved changes and S_FALSE means none. Saving with TRUE
  // makes the new file the current one and clears the state.
  EXPECT_EQ(S_OK, file->IsDirty());
  ASSERT_EQ(S_OK, file->Save(u"C:\\Links\\Viewer.lnk", TRUE));
  EXPECT_EQ(S_FALSE, file->IsDirty());
  file->Release();
  // The count reaches 0 only because the file interface, which shares the object, was released
  // first.
  EXPECT_EQ(0u, link->Release()) << "the last reference deletes the object";

  IShellLinkW* read = NewLink<IShellLinkW>(IID_IShellLinkW);
  file = FileOf(read);
  // The name differs from the saved one only in letter case and must still find the file.
  // GetCurFile below returns this spelling, not the one used to save.
  ASSERT_EQ(S_OK, file->Load(u"C:\\Links\\VIEWER.LNK", STGM_READ));
  WCHAR text[MAX_PATH];
  WIN32_FIND_DATAW data;
  EXPECT_EQ(S_OK, read->GetPath(text, MAX_PATH, &data, 0));
  EXPECT_EQ(std::u16string(u"C:\\Program Files\\Vellum\\viewer.exe"), text);
  EXPECT_EQ(std::u16string(u"viewer.exe"), data.cFileName);
  EXPECT_EQ(S_OK, read->GetArguments(text, MAX_PATH));
  EXPECT_EQ(std::u16string(u"/open \"a b.spl\""), text);
  EXPECT_EQ(S_OK, read->GetWorkingDirectory(text, MAX_PATH));
  EXPECT_EQ(std::u16string(u"C:\\Jobs"), text);
  EXPECT_EQ(S_OK, read->GetDescription(text, MAX_PATH));
  EXPECT_EQ(std::u16string(u"Caf\u00E9 viewer"), text);
  int index = 0, show = 0;
  WORD hotkey = 0;
  EXPECT_EQ(S_OK, read->GetIconLocation(text, MAX_PATH, &index));
  EXPECT_EQ(std::u16string(u"C:\\Icons\\v.ico"), text);
  EXPECT_EQ(3, index);
  EXPECT_EQ(S_OK, read->GetShowCmd(&show));
  EXPECT_EQ(7, show);
  EXPECT_EQ(S_OK, read->GetHotkey(&hotkey));
  EXPECT_EQ(0x0641, hotkey);
  // A short buffer gets the text cut, terminated.
  EXPECT_EQ(S_OK, read->GetWorkingDirectory(text, 4));
  // Four units hold three characters and the terminator, so "C:\Jobs" is cut to "C:\" and the call
  // still succeeds.
  EXPECT_EQ(std::u16string(u"C:\\"), text);
  LPOLESTR current = nullptr;
  EXPECT_EQ(S_OK, file->GetCurFile(&current));
  EXPECT_EQ(std::u16string(u"C:\\Links\\VIEWER.LNK"), current);
  CoTaskMemFree(current);
  file->Release();
  read->Release();
}

// A link to an item with no file-system path (a printer) keeps its item
// list and has no path; setting a path drops the list again.
TEST_F(ShellLinkTest, AnItemListTargetRoundTripsAndHasNoPath) {
  LPITEMIDLIST printers = nullptr;
  ASSERT_EQ(S_OK, SHGetSpecialFolderLocation(nullptr, CSIDL_PRINTERS, &printers));
  IShellLinkA* link = NewLink<IShellLinkA>(IID_IShellLinkA);
  EXPECT_EQ(S_OK, link->SetIDList(printers));
  IPersistFile* file = FileOf(link);
  ASSERT_EQ(S_OK, file->Save(u"C:\\Links\\Printers.lnk", TRUE));
  file->Release();
  // The first object is gone before the file is loaded, so what the second one returns can only
  // have come from the file.
  link->Release();

  link = NewLink<IShellLinkA>(IID_IShellLinkA);
  file = FileOf(link);
  ASSERT_EQ(S_OK, file->Load(u"C:\\Links\\Printers.lnk", STGM_READ));
  char path[MAX_PATH] = "x";
  // A missing path is not an error: the call gives S_FALSE and empties the buffer, which held "x"
  // to make that visible.
  EXPECT_EQ(S_FALSE, link->GetPath(path, MAX_PATH, nullptr, 0));
  EXPECT_STREQ("", path);
  LPITEMIDLIST list = nullptr;
  ASSERT_EQ(S_OK, link->GetIDList(&list));
  EXPECT_EQ(0, std::memcmp(list, printers, 7));
  CoTaskMemFree(list);
  // After this the link has a list made from the path, so the list fetched next translates to
  // C:\Doc.txt and no longer to the printers item.
  EXPECT_EQ(S_OK, link->SetPath("C:\\Doc.txt"));
  ASSERT_EQ(S_OK, link->GetIDList(&list));
  EXPECT_TRUE(SHGetPathFromIDListA(list, path));
  EXPECT_STREQ("C:\\Doc.txt", path);
  CoTaskMemFree(list);
  CoTaskMemFree(printers);
  file->Release();
  link->Release();
}

TEST_F(ShellLinkTest, ADamagedLinkFileIsRefusedAndChangesNothing) {
  IShellLinkA* link = NewLink<IShellLinkA>(IID_IShellLinkA);
  EXPECT_EQ(S_OK, link->SetPath("C:\\Target.exe"));
  // The list is seven bytes: a size word of 5 that counts itself and three data bytes, then a
  // two-byte terminator. The damaged variants below depend on this exact layout.
  EXPECT_EQ(S_OK, link->SetIDList(reinterpret_cast<LPCITEMIDLIST>("\x05\x00\x03\x04\x00\x00\x00")));
  IPersistFile* file = FileOf(link);
  ASSERT_EQ(S_OK, file->Save(u"C:\\Links\\Good.lnk", TRUE));
  const std::string good = ReadBytes(u"C:\\Links\\Good.lnk");
  // The file ends with a two-byte size word and the seven-byte list, so the size word starts nine
  // bytes from the end.
  const size_t listAt = good.size() - 9;  // the item list's size word

  struct Case {
    const char* what;
    std::string bytes;
  };
  // The first 22 bytes come before the length of the path, so appending a length word here puts it
  // where the loader expects that field.
  std::string longText = good.substr(0, 22);
  longText += std::string("\xFF\xFF", 2);  // a path of 65535 units
  std::string badItems = good;
  // Two bytes past the size word lies the item's own size. Raising it from 5 to 9 makes it exceed
  // the seven bytes of the list.
  badItems[listAt + 2] = 9;  // the item claims more than the list holds
  std::string noEnd = good;
  // Offset 7 is two bytes of size word plus five of the item, which is the first byte of the
  // list's terminator.
  noEnd[listAt + 7] = 1;  // the terminator is not 0
  std::string flags = good;
  // The flags begin at offset 8, right after the eight-byte signature that another case replaces.
  flags[8] = 3;
  // Apart from the empty file, each case is built from the good file's bytes, so a refusal can be
  // put down to the one thing its name describes.
  const Case cases[] = {
      {"empty", ""},
      {"signature", "VQXLINK2" + good.substr(8)},
      {"cut short", good.substr(0, good.size() - 1)},
      {"bytes left over", good + "x"},
      {"text over its limit", longText},
      {"item larger than the list", badItems},
      {"no terminator", noEnd},
      {"unknown flags", flags},
      {"too large a file", good + std::string(kMaxLinkFileSize, '\0')},
  };
  // A second link holds a known path and is used for all the loads. Finding that path after each
  // failure shows that a refused file leaves no partly loaded fields behind.
  IShellLinkA* other = NewLink<IShellLinkA>(IID_IShellLinkA);
  EXPECT_EQ(S_OK, other->SetPath("C:\\Kept.exe"));
  IPersistFile* otherFile = FileOf(other);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(u"C:\\Links\\Bad.lnk", c.bytes);
    EXPECT_TRUE(FAILED(otherFile->Load(u"C:\\Links\\Bad.lnk", STGM_READ)));
    char path[MAX_PATH];
    EXPECT_EQ(S_OK, other->GetPath(path, MAX_PATH, nullptr, 0));
    EXPECT_STREQ("C:\\Kept.exe", path);
  }
  EXPECT_TRUE(FAILED(otherFile->Load(u"C:\\Links\\Missing.lnk", STGM_READ)));
  otherFile->Release();
  other->Release();
  file->Release();
  link->Release();
}

TEST_F(ShellLinkTest, CreationNeedsCoInitializeAndAKnownClassAndInterface) {
  // A non-null start value shows that a failed creation sets the output pointer to null rather
  // than leaving it alone.
  void* object = reinterpret_cast<void*>(1);
  EXPECT_EQ(E_NOINTERFACE, CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellFolder, &object));
  EXPECT_EQ(nullptr, object);
  // An interface id is passed as the class id, which gives a well-formed id that no class is
  // registered under.
  EXPECT_EQ(REGDB_E_CLASSNOTREG,
            CoCreateInstance(IID_IShellFolder, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object));
  // This undoes the fixture's only CoInitialize, so creation must now fail for a class that was
  // found before.
  CoUninitialize();
  EXPECT_EQ(CO_E_NOTINITIALIZED,
            CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object));
  EXPECT_EQ(S_OK, CoInitialize(nullptr));
  // A repeated initialisation returns S_FALSE but still counts, so it needs the CoUninitialize
  // below. The one before it is left for TearDown to undo.
  EXPECT_EQ(S_FALSE, CoInitialize(nullptr));
  CoUninitialize();
}

}  // namespace
}  // namespace vqxtest
