// The Adobe Type Manager binding.
#include "pdf/writer/AtmClient.h"

#include <cstring>

#include "platform/kernel/module.h"
#include "platform/kernel/paths.h"
#include "support/base/ProductInfo.h"

namespace {

constexpr char kLibraryFile[] = "\\ATMLIB.DLL";

struct Binding {
  bool initialised = false;
  HMODULE library = nullptr;
  AtmEntryPoints entries{};
};

Binding binding;
const AtmEntryPoints* fakeLibrary = nullptr;

template <typename Function>
Function Resolve(HMODULE library, const char* name) {
  return reinterpret_cast<Function>(GetProcAddress(library, name));
}

bool BindLibrary() {
  if (fakeLibrary) {
    binding.entries = *fakeLibrary;
    return true;
  }
  // By its full path in the system folder, where Type Manager installs it:
  // a bare name would be searched for, beside the program among others.
  char path[MAX_PATH];
  const UINT folder = GetSystemDirectoryA(path, MAX_PATH);
  if (folder == 0 || folder + sizeof kLibraryFile >= MAX_PATH) return false;
  std::strcpy(path + folder, kLibraryFile);
  binding.library = LoadLibraryA(path);
  if (binding.library == nullptr) return false;
  binding.entries.properlyLoaded = Resolve<int (*)()>(binding.library, "ATMProperlyLoaded");
  binding.entries.fontSelected = Resolve<int (*)(HDC)>(binding.library, "ATMFontSelected");
  binding.entries.finish = Resolve<int (*)()>(binding.library, "ATMFinish");
  return true;
}

}  // namespace

int InitATMClient() {
  if (binding.initialised) return 1;
  // The 16-bit manager of Windows 95, 98 and Me is reached through thunks
  // that do not exist here.
  if (ProductInfo.Win9xLevel > 0) return 0;
  if (BindLibrary() && binding.entries.properlyLoaded && binding.entries.properlyLoaded()) {
    binding.initialised = true;
    return 1;
  }
  FreeATMClient();
  return 0;
}

int ATMFontSelected(HDC hdc) { return binding.entries.fontSelected ? binding.entries.fontSelected(hdc) : 0; }

int FreeATMClient() {
  const int status = binding.entries.finish ? binding.entries.finish() : 0;
  if (binding.library) FreeLibrary(binding.library);
  binding = Binding{};
  return status;
}

void SetATMLibraryForTesting(const AtmEntryPoints* fake) { fakeLibrary = fake; }
