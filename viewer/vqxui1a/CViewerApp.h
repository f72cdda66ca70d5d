// CViewerApp: the application object of the viewer library. Its start
// fills the library's product record (and loads the resource library),
// registers the record codecs of the reader classes and the PDF writer
// (ids 1, 2 and 3) in the library's codec registry, binds Adobe Type
// Manager and loads the optional callback library named by the machine's
// CallbackDll setting; the library cannot be loaded when the start fails.
// Its end undoes this.
//
// Once a handler of the dispatcher (a viewer-mode handler) has bound the
// reader library, the application holds one use of it until its end: a
// dispatcher creates and deletes a handler for every job, and would
// otherwise load and free the reader library with each (HoldReaderLibrary).
//
// CallbackDll names a library that every process loading the viewer would
// run, so only a library of the viewer's own folder is loaded, by its full
// path there: a bare file name, or a full path into that folder. Any other
// value is refused with the library's load-failure message, as an
// unloadable library is; the viewer loads without it.
#pragma once

#include "platform/mfc/cwinapp.h"
#include "viewer/CallbackLibrary.h"

class CViewerApp : public CWinApp {
 public:
  // InitProductInfo for the library (FALSE when it gives no resources),
  // then the codecs, Type Manager and the callback library; TRUE.
  BOOL InitInstance() override;
  int ExitInstance() override;

 private:
  void LoadCallbackLibrary();
};

// One use of the reader library for the application, taken once, when the
// library is bound already (nothing is loaded here, nothing reported).
void HoldReaderLibrary();
