// CReaderApp: the application object of the reader library. Its start
// registers the record codecs the reader inflates spool records with, in
// the library's codec registry; the library cannot be loaded when the start
// fails.
#pragma once

#include "platform/mfc/cwinapp.h"

class CReaderApp : public CWinApp {
 public:
  // Registers GzipCodec, then RawDeflateCodec; 1.
  BOOL InitInstance() override;
  int ExitInstance() override;
};
