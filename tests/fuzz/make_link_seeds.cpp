// Writes the seed files of the link files' fuzz target into a folder, each
// saved by the shell link object itself: a link with nothing set; a path
// alone; every text set, short and at its bound (the description at its
// own), with texts beyond ASCII; the show command, hot key and a negative
// icon index; and targets by item list: the Printers folder, a file-system
// folder, and a list of two items.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/kernel/files.h"
#include "platform/shell/shell_folders.h"
#include "platform/shell/shell_link.h"
#include "platform/user/show_commands.h"
#include "tests/fuzz/fuzz_folder.h"

namespace {

constexpr char16_t kSaved[] = u"C:\\seed.lnk";

struct LinkFields {
  std::u16string path = {};
  std::u16string arguments = {};
  std::u16string folder = {};
  std::u16string description = {};
  std::u16string icon = {};
  int iconIndex = 0;
  int show = 0;
  WORD hotkey = 0;
  LPCITEMIDLIST list = nullptr;
};

void Check(HRESULT result) {
  if (FAILED(result)) abort();
}

std::vector<char> ReadSaved() {
  const HANDLE file = CreateFileW(kSaved, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) abort();
  std::vector<char> bytes(kMaxLinkFileSize);
  DWORD read = 0;
  if (!ReadFile(file, bytes.data(), kMaxLinkFileSize, &read, nullptr)) abort();
  CloseHandle(file);
  bytes.resize(read);
  return bytes;
}

// Saves a link of `fields` (empty texts and zeros left unset) and copies
// the file into the seed folder as `name`.
void WriteLink(const std::string& seeds, const std::string& name, const LinkFields& fields) {
  IShellLinkW* link = nullptr;
  Check(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                         reinterpret_cast<void**>(&link)));
  if (!fields.path.empty()) Check(link->SetPath(fields.path.c_str()));
  if (fields.list) Check(link->SetIDList(fields.list));
  if (!fields.arguments.empty()) Check(link->SetArguments(fields.arguments.c_str()));
  if (!fields.folder.empty()) Check(link->SetWorkingDirectory(fields.folder.c_str()));
  if (!fields.description.empty()) Check(link->SetDescription(fields.description.c_str()));
  if (!fields.icon.empty()) Check(link->SetIconLocation(fields.icon.c_str(), fields.iconIndex));
  if (fields.show) Check(link->SetShowCmd(fields.show));
  if (fields.hotkey) Check(link->SetHotkey(fields.hotkey));
  IPersistFile* file = nullptr;
  Check(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)));
  Check(file->Save(kSaved, FALSE));
  file->Release();
  link->Release();
  const std::vector<char> bytes = ReadSaved();
  std::ofstream out(seeds + "/" + name, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) abort();
}

// "C:\" and a name that fills the text to `length` units.
std::u16string LongPath(size_t length) { return u"C:\\" + std::u16string(length - 3, u'n'); }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 1;
  const std::string seeds = argv[1];
  static const std::string root = MakeFuzzFolder("link-seeds");
  setenv("VQX_ROOT", root.c_str(), 1);
  Check(CoInitialize(nullptr));

  WriteLink(seeds, "empty.lnk", {});
  WriteLink(seeds, "path.lnk", {.path = u"C:\\Program Files\\Viewer\\viewer.exe"});
  WriteLink(seeds, "everything.lnk",
            {.path = u"C:\\Program Files\\Viewer\\viewer.exe",
             .arguments = u"/print \"C:\\Jobs\\r\u00e9sum\u00e9.doc\"",
             .folder = u"C:\\Jobs",
             .description = u"\u65e5\u672c\u8a9e \u2014 the viewer",
             .icon = u"C:\\Program Files\\Viewer\\viewer.exe",
             .iconIndex = -101,
             .show = SW_SHOWMINNOACTIVE,
             .hotkey = 0x0650});
  const size_t longest = MAX_PATH - 1;
  WriteLink(seeds, "longest.lnk",
            {.path = LongPath(longest),
             .arguments = std::u16string(longest, u'a'),
             .folder = LongPath(longest),
             .description = std::u16string(kMaxLinkDescription - 1, u'd'),
             .icon = LongPath(longest),
             .iconIndex = 0x7FFFFFFF,
             .show = SW_SHOWMAXIMIZED,
             .hotkey = 0xFFFF});

  LPITEMIDLIST printers = nullptr;
  Check(SHGetSpecialFolderLocation(nullptr, CSIDL_PRINTERS, &printers));
  WriteLink(seeds, "printers.lnk", {.description = u"Printers", .list = printers});
  LPITEMIDLIST documents = nullptr;
  Check(SHGetSpecialFolderLocation(nullptr, CSIDL_PERSONAL, &documents));
  WriteLink(seeds, "folder.lnk", {.arguments = u"/open", .list = documents});
  // The Printers folder's item and one more of four bytes, then the end.
  const USHORT first = printers->mkid.cb;
  std::vector<BYTE> two(first + 4 + 2, 0);
  std::memcpy(two.data(), printers, first);
  const BYTE second[4] = {4, 0, 0x2A, 0x2B};
  std::memcpy(two.data() + first, second, sizeof second);
  WriteLink(seeds, "two-items.lnk", {.list = reinterpret_cast<LPCITEMIDLIST>(two.data())});
  CoTaskMemFree(documents);
  CoTaskMemFree(printers);
  return 0;
}
