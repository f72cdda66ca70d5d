// E-mail through Simple MAPI: a finished PDF handed to the mail program's
// own send dialog as the attachment of an empty message.
//
// The mail interface is loaded at run time from "mapi32.dll", afresh for
// each use and freed after it. User-interface thread only: the send dialog
// runs modally over the owner window.
#pragma once

#include "platform/base/types.h"
#include "platform/mapi/simple_mapi.h"
#include "support/system/CDll.h"

// "mapi32.dll" and its seven Simple MAPI entries, looked up by name (each
// null when missing). Usable when the library is loaded and MAPISendMail
// was found. Frees the library when destroyed.
class CMapiLibrary : public CDll {
 public:
  // Loads the library; a failure shows message kStrLibraryLoadFailed unless
  // quiet.
  explicit CMapiLibrary(bool quiet);

  bool IsUsable() const { return GetHandle() != nullptr && MAPISendMail != nullptr; }

  FARPROC MAPIAddress = nullptr;
  FARPROC MAPIDetails = nullptr;
  FARPROC MAPIFreeBuffer = nullptr;
  FARPROC MAPILogoff = nullptr;
  FARPROC MAPILogon = nullptr;
  FARPROC MAPIResolveName = nullptr;
  LPMAPISENDMAIL MAPISendMail = nullptr;
};

// 1 when win.ini's [Mail] MAPI is non-zero and the library is usable (it is
// loaded quietly and freed again); else 0.
int IsMapiAvailable();

// Hands `path` to the mail program as the one attachment of a new message
// (subject and text empty, no recipients; the attachment's name is the text
// after the path's last '\'), letting it log on and show its send dialog
// over `owner` (may be null). 1 when the message was sent or the user
// cancelled the dialog; 0 on failure, after a message: the library's load
// failure, or kStrSystemCallFailed naming "MAPISendMail" and its return
// code.
int SendFileByMail(LPCSTR path, HWND owner);
