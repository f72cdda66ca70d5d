// CWinApp: the application object of a library module, which starts when
// the module is loaded and ends when it is freed.
//
// A library has one static CWinApp (a class derived from it) and a DllMain
// (platform/kernel/module.h) that hands each call to AfxDllMain with that
// object. The static objects of the module exist before InitInstance runs
// and still exist when ExitInstance runs. A start that fails (InitInstance
// FALSE) makes LoadLibrary fail; ExitInstance still runs, as the loader
// tells the module it is leaving.
//
// Only library modules: a program has no CWinApp here (no WinMain, no
// message loop of the object's own). Called on the thread that loads or
// frees the module, one module at a time.
#pragma once

#include "platform/base/types.h"

class CWinApp {
 public:
  CWinApp() = default;
  virtual ~CWinApp() = default;
  CWinApp(const CWinApp&) = delete;
  CWinApp& operator=(const CWinApp&) = delete;

  // The module's start: TRUE when it may be used. The base does nothing.
  virtual BOOL InitInstance();
  // The module's end; its result is the module's exit code. The base does
  // nothing and returns 0.
  virtual int ExitInstance();

  // The module, set before InitInstance; null before it and after
  // ExitInstance.
  HINSTANCE m_hInstance = nullptr;
};

// What a library's DllMain returns: DLL_PROCESS_ATTACH runs InitInstance
// and returns its result, DLL_PROCESS_DETACH runs ExitInstance; TRUE for any
// other reason.
BOOL AfxDllMain(CWinApp& app, HINSTANCE instance, DWORD reason);
