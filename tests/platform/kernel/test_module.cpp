// A small module for the module tests: an export to call, a LoadLibrary
// made from inside a module, which searches that module's folder, and an
// application object whose start and end are told to the test through the
// environment variable VQX_TEST_MODULE_EVENTS ("attach <own path>;", then
// "detach;"); with VQX_TEST_MODULE_REFUSE set, its start fails.
#include <cstdlib>
#include <string>

#include "platform/kernel/module.h"
#include "platform/mfc/cwinapp.h"

namespace {

void TellEvent(const std::string& event) {
  const char* events = std::getenv("VQX_TEST_MODULE_EVENTS");
  setenv("VQX_TEST_MODULE_EVENTS", (std::string(events ? events : "") + event + ";").c_str(), 1);
}

class CTestModuleApp : public CWinApp {
 public:
  BOOL InitInstance() override {
    // The module is known to the loader while it starts.
    char path[MAX_PATH] = {};
    (void)GetModuleFileNameA(m_hInstance, path, MAX_PATH);
    TellEvent(std::string("attach ") + path);
    return std::getenv("VQX_TEST_MODULE_REFUSE") ? FALSE : TRUE;
  }
  int ExitInstance() override {
    TellEvent("detach");
    return 0;
  }
};

CTestModuleApp theApp;

}  // namespace

extern "C" __attribute__((visibility("default"))) BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  return AfxDllMain(theApp, instance, reason);
}

extern "C" __attribute__((visibility("default"))) int VqxTestAdd(int a, int b) { return a + b; }

extern "C" __attribute__((visibility("default"))) HMODULE VqxTestLoad(const char* name) { return LoadLibrary(name); }

// Exported by number as well: ordinal 7 is VqxTestAdd.
extern "C" __attribute__((visibility("default")))
const VqxOrdinalExport VqxOrdinals[] = {{7, "VqxTestAdd"}, {0, nullptr}};
