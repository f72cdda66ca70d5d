// Shell links, printer shortcuts and the item-list helpers.
#include "support/system/ShellLinks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/base/codepage.h"
#include "platform/shell/shell_link.h"
#include "tests/support/startup/install/install_fixture.h"

namespace vqxtest {
namespace {

using ShellLinksTest = InstallTest;

// An item list from its bytes (sizes included), with the terminator added.
std::vector<BYTE> List(std::vector<BYTE> bytes) {
  bytes.push_back(0);
  bytes.push_back(0);
  return bytes;
}

// The result points into the vector, which must outlive its use. A temporary passed within a call
// lasts until that call has returned.
LPCITEMIDLIST Pidl(const std::vector<BYTE>& bytes) { return reinterpret_cast<LPCITEMIDLIST>(bytes.data()); }

// Each item starts with a 16-bit size that counts itself: {4, 0, 'a', 'b'} is one item of 4 bytes.
// The size of a list is the sum of its items without the terminator, so 4 + 3 gives 7, and null
// counts as empty.
TEST_F(ShellLinksTest, ItemListSizesConcatenationAndPrefixes) {
  const std::vector<BYTE> empty = List({});
  const std::vector<BYTE> one = List({4, 0, 'a', 'b'});
  const std::vector<BYTE> two = List({4, 0, 'a', 'b', 3, 0, 'c'});
  const std::vector<BYTE> other = List({4, 0, 'a', 'x', 3, 0, 'c'});
  EXPECT_EQ(0u, GetIdListSize(nullptr));
  EXPECT_EQ(0u, GetIdListSize(Pidl(empty)));
  EXPECT_EQ(4u, GetIdListSize(Pidl(one)));
  EXPECT_EQ(7u, GetIdListSize(Pidl(two)));

  IMalloc* malloc = nullptr;
  ASSERT_EQ(S_OK, SHGetMalloc(&malloc));
  // Counted before the join, so that equal counts after Free prove the list was a single block
  // from the shell's allocator, owned by the caller.
  const size_t blocks = platform::LiveTaskMemoryBlocks();
  LPITEMIDLIST joined = ConcatIdLists(malloc, Pidl(one), Pidl(List({3, 0, 'c'})));
  ASSERT_NE(nullptr, joined);
  // Compares 9 bytes: 7 of items and the 2 of the terminator.
  EXPECT_EQ(0, std::memcmp(joined, two.data(), two.size())) << "items, then a 16-bit 0";
  malloc->Free(joined);
  EXPECT_EQ(blocks, platform::LiveTaskMemoryBlocks());

  struct Case {
    const std::vector<BYTE>* list;
    const std::vector<BYTE>* prefix;
    bool expected;
  };
  const Case cases[] = {
      {&two, &one, true},    {&one, &one, true}, {&two, &empty, true}, {&one, &two, false},  // shorter than the prefix
      {&other, &one, false},
  };
  // Whole items are compared, not text: a list is a prefix of itself, and the empty list is a
  // prefix of every list here.
  for (const Case& c : cases) EXPECT_EQ(c.expected, IsIdListPrefix(Pidl(*c.list), Pidl(*c.prefix)));
}

TEST_F(ShellLinksTest, StrRetTextOfEveryKind) {
  IMalloc* malloc = nullptr;
  ASSERT_EQ(S_OK, SHGetMalloc(&malloc));
  TCHAR out[64];

  STRRET wide{};
  wide.uType = STRRET_WSTR;
  // Allocated as the shell would do it, because StrRetToText frees this text through the
  // allocator. sizeof includes the terminator.
  wide.pOleStr = static_cast<LPWSTR>(CoTaskMemAlloc(sizeof u"Printer \u00C5"));
  std::memcpy(wide.pOleStr, u"Printer \u00C5", sizeof u"Printer \u00C5");
  // Taken after the allocation, so the freed text shows as one block fewer.
  const size_t blocks = platform::LiveTaskMemoryBlocks();
  StrRetToText(malloc, nullptr, &wide, out, 64);
  EXPECT_EQ("Printer \xC3\x85", Utf8(out));
  EXPECT_EQ(blocks - 1, platform::LiveTaskMemoryBlocks()) << "the shell's text is freed";

  // An item holding its name at offset 3.
  const std::vector<BYTE> item = List({9, 0, 'x', 'N', 'a', 'm', 'e', 0, 'y'});
  STRRET offset{};
  offset.uType = STRRET_OFFSET;
  // Counted from the start of the item: two size bytes, 'x', then the name at 3.
  offset.uOffset = 3;
  StrRetToText(malloc, Pidl(item), &offset, out, 64);
  EXPECT_EQ("Name", Utf8(out));
  offset.uOffset = 8;  // "y" runs to the item's end without a terminator
  StrRetToText(malloc, Pidl(item), &offset, out, 64);
  EXPECT_EQ("", Utf8(out));
  // Far past the item's 9 bytes. The offset has to be checked against the item's size before
  // anything is read.
  offset.uOffset = 40;
  StrRetToText(malloc, Pidl(item), &offset, out, 64);
  EXPECT_EQ("", Utf8(out));

  STRRET inside{};
  inside.uType = STRRET_CSTR;
  std::strcpy(inside.cStr, "Fax");
  // A size counts the terminator, so 3 leaves room for two characters.
  StrRetToText(malloc, nullptr, &inside, out, 3);
  EXPECT_EQ("Fa", Utf8(out)) << "cut to the size";
  StrRetToText(malloc, nullptr, &inside, out, 0);
  EXPECT_EQ("Fax", Utf8(out)) << "no size: the default bound";

  STRRET unknown{};
  // None of the three known kinds. The old content must be cleared, or a caller would take it for
  // the item's name.
  unknown.uType = 7;
  lstrcpy(out, TEXT("old"));
  StrRetToText(malloc, nullptr, &unknown, out, 64);
  EXPECT_EQ("", Utf8(out));
}

TEST_F(ShellLinksTest, ALinkKeepsEveryFieldItWasGiven) {
  PutFolder("C:\\Links");
  ASSERT_EQ(1, CreateShellLink(TEXT("C:\\Tools\\viewer.exe"), TEXT("C:\\Links\\Viewer.lnk"), TEXT("The viewer"),
                               TEXT("C:\\Jobs"), 3, TEXT("/open"), TEXT("C:\\Tools\\viewer.ico"), 2));
  // The optional fields are null and must read back as empty. The icon index 5 is dropped because
  // there is no icon file for it to index.
  ASSERT_EQ(1, CreateShellLink(TEXT("C:\\Tools\\bare.exe"), TEXT("C:\\Links\\Bare.lnk"), nullptr, nullptr, 1, nullptr,
                               nullptr, 5));
  // The links are read back through the shell's own interfaces, not through the helpers being
  // tested.
  IShellLinkW* link = nullptr;
  ASSERT_EQ(S_OK, CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                   reinterpret_cast<void**>(&link)));
  IPersistFile* file = nullptr;
  ASSERT_EQ(S_OK, link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)));
  struct Expected {
    const char16_t* file;
    const char16_t* target;
    const char16_t* description;
    const char16_t* folder;
    const char16_t* arguments;
    const char16_t* icon;
    int index;
    int show;
  };
  const Expected expected[] = {
      {u"C:\\Links\\Viewer.lnk", u"C:\\Tools\\viewer.exe", u"The viewer", u"C:\\Jobs", u"/open",
       u"C:\\Tools\\viewer.ico", 2, 3},
      {u"C:\\Links\\Bare.lnk", u"C:\\Tools\\bare.exe", u"", u"", u"", u"", 0, 1},
  };
  for (const Expected& e : expected) {
    // One link object loads both files in turn. The full link comes first, so the empty fields of
    // the second also show that nothing was carried over.
    ASSERT_EQ(S_OK, file->Load(e.file, STGM_READ));
    WCHAR text[MAX_PATH];
    // Starts at a value no row expects, so a call that leaves it untouched is noticed.
    int number = -1;
    EXPECT_EQ(S_OK, link->GetPath(text, MAX_PATH, nullptr, 0));
    EXPECT_EQ(std::u16string(e.target), text);
    EXPECT_EQ(S_OK, link->GetDescription(text, MAX_PATH));
    EXPECT_EQ(std::u16string(e.description), text);
    EXPECT_EQ(S_OK, link->GetWorkingDirectory(text, MAX_PATH));
    EXPECT_EQ(std::u16string(e.folder), text);
    EXPECT_EQ(S_OK, link->GetArguments(text, MAX_PATH));
    EXPECT_EQ(std::u16string(e.arguments), text);
    EXPECT_EQ(S_OK, link->GetIconLocation(text, MAX_PATH, &number));
    EXPECT_EQ(std::u16string(e.icon), text);
    EXPECT_EQ(e.index, number) << "the index goes with an icon file only";
    EXPECT_EQ(S_OK, link->GetShowCmd(&number));
    EXPECT_EQ(e.show, number);
  }
  // QueryInterface added a reference of its own, so both pointers have to be released.
  file->Release();
  link->Release();
  // No folder to save in: no link.
  EXPECT_EQ(0, CreateShellLink(TEXT("C:\\Tools\\viewer.exe"), TEXT("C:\\Missing\\Viewer.lnk"), nullptr, nullptr, 1,
                               nullptr, nullptr, 0));
}

// Two printers are installed and the second is linked, so that simply taking the first one found
// would fail.
TEST_F(ShellLinksTest, APrinterShortcutLeadsBackToItsPrinter) {
  InstallOtherPrinter(u"Printer A");
  InstallOtherPrinter(u"Printer B");
  PutFolder("C:\\Links");
  ASSERT_EQ(1, CreatePrinterShortcut(TEXT("Printer B"), TEXT("C:\\Links\\B.lnk")));
  TCHAR name[MAX_PATH];
  EXPECT_EQ(1, GetPrinterOfLink(TEXT("C:\\Links\\B.lnk"), name, MAX_PATH));
  EXPECT_EQ("Printer B", Utf8(name));
  // Without a buffer the call only tells whether the link leads to a printer. With one that is too
  // small it still succeeds and cuts the name: 5 units hold "Prin" and the terminator.
  EXPECT_EQ(1, GetPrinterOfLink(TEXT("C:\\Links\\B.lnk"), nullptr, 0));
  EXPECT_EQ(1, GetPrinterOfLink(TEXT("C:\\Links\\B.lnk"), name, 5));
  EXPECT_EQ("Prin", Utf8(name));

  // The name must match exactly: a different case saves nothing.
  EXPECT_EQ(0, CreatePrinterShortcut(TEXT("printer a"), TEXT("C:\\Links\\A.lnk")));
  EXPECT_FALSE(Exists("C:\\Links\\A.lnk"));
  EXPECT_EQ(0, CreatePrinterShortcut(TEXT("Printer C"), TEXT("C:\\Links\\C.lnk")));
  EXPECT_FALSE(Exists("C:\\Links\\C.lnk"));

  // A link to a document, a missing link, a file that is no link.
  PutFile("C:\\Doc.txt", "text");
  ASSERT_EQ(1,
            CreateShellLink(TEXT("C:\\Doc.txt"), TEXT("C:\\Links\\Doc.lnk"), nullptr, nullptr, 1, nullptr, nullptr, 0));
  PutFile("C:\\Links\\Junk.lnk", "not a link");
  for (const char* link : {"C:\\Links\\Doc.lnk", "C:\\Links\\Missing.lnk", "C:\\Links\\Junk.lnk"}) {
    // Filled beforehand to show that a failure clears the buffer instead of leaving an old name in
    // it.
    lstrcpy(name, TEXT("old"));
    EXPECT_EQ(0, GetPrinterOfLink(T(link).c_str(), name, MAX_PATH)) << link;
    EXPECT_EQ("", Utf8(name));
  }
}

}  // namespace
}  // namespace vqxtest
