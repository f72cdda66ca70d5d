// CWinApp and the start and end of a library module.
#include "platform/mfc/cwinapp.h"

#include "platform/kernel/module.h"

BOOL CWinApp::InitInstance() { return TRUE; }

int CWinApp::ExitInstance() { return 0; }

BOOL AfxDllMain(CWinApp& app, HINSTANCE instance, DWORD reason) {
  switch (reason) {
    case DLL_PROCESS_ATTACH:
      app.m_hInstance = instance;
      return app.InitInstance();
    case DLL_PROCESS_DETACH:
      (void)app.ExitInstance();
      app.m_hInstance = nullptr;
      return TRUE;
    default:
      return TRUE;
  }
}
