// CReaderApp: the application object of the reader library. Its start
// fills the library's product record (and loads the resource library) and
// registers the record codecs the reader inflates spool records with, in
// the library's codec registry; the library cannot be loaded when the start
// fails. Its end frees the resource library.
#pragma once

#include "platform/mfc/cwinapp.h"

class CReaderApp : public CWinApp {
 public:
  // InitProductInfo for the library (FALSE when it gives no resources),
  // then GzipCodec and RawDeflateCodec registered; TRUE.
  BOOL InitInstance() override;
  int ExitInstance() override;
};
