// libFuzzer target of link files: the bytes as a link file, loaded by the
// shell link object, every field read back through both interfaces into
// buffers of a few sizes, and a link that loaded saved and loaded again.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/kernel/files.h"
#include "platform/shell/shell_link.h"
#include "tests/fuzz/fuzz_folder.h"

namespace {

constexpr size_t kMaxInput = 1u << 15;
constexpr char16_t kLinkFile[] = u"C:\\fuzz.lnk";
constexpr char16_t kCopyFile[] = u"C:\\copy.lnk";

volatile int sink;

void Write(const uint8_t* data, size_t size) {
  const HANDLE file = CreateFileW(kLinkFile, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) std::abort();
  DWORD written = 0;
  if (size && !WriteFile(file, data, static_cast<DWORD>(size), &written, nullptr)) std::abort();
  CloseHandle(file);
}

void ReadEverything(IShellLinkA* a, IShellLinkW* w) {
  for (int size : {1, 7, MAX_PATH}) {
    char text[MAX_PATH];
    WCHAR wide[MAX_PATH];
    int number = 0;
    WORD hotkey = 0;
    WIN32_FIND_DATAA data;
    (void)a->GetPath(text, size, &data, 0);
    (void)w->GetPath(wide, size, nullptr, 0);
    (void)a->GetArguments(text, size);
    (void)w->GetWorkingDirectory(wide, size);
    (void)a->GetDescription(text, size);
    (void)w->GetIconLocation(wide, size, &number);
    (void)a->GetShowCmd(&number);
    (void)w->GetHotkey(&hotkey);
    sink = text[0] + wide[0] + number + hotkey;
  }
  LPITEMIDLIST list = nullptr;
  if (a->GetIDList(&list) == S_OK) {
    char path[MAX_PATH];
    sink = SHGetPathFromIDListA(list, path);
    CoTaskMemFree(list);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // A machine root of its own, never the real home folder.
  static const std::string root = MakeFuzzFolder("link");
  setenv("VQX_ROOT", root.c_str(), 1);
  if (FAILED(CoInitialize(nullptr))) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  Write(data, size);
  IShellLinkA* a = nullptr;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                              reinterpret_cast<void**>(&a)))) {
    std::abort();
  }
  IShellLinkW* w = nullptr;
  IPersistFile* file = nullptr;
  if (FAILED(a->QueryInterface(IID_IShellLinkW, reinterpret_cast<void**>(&w))) ||
      FAILED(a->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
    std::abort();
  }
  if (SUCCEEDED(file->Load(kLinkFile, STGM_READ))) {
    ReadEverything(a, w);
    // What loaded saves, and the copy loads again.
    if (FAILED(file->Save(kCopyFile, FALSE)) || FAILED(file->Load(kCopyFile, STGM_READ))) std::abort();
    ReadEverything(a, w);
  }
  file->Release();
  w->Release();
  a->Release();
  return 0;
}
