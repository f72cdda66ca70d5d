// CDispatcherPipeConnection: one client of the dispatcher's pipe. Each
// request is one message, the DWORD request code and its payload:
// - DISPCMD_GETOUTPUTFILE (200): the UTF-16 path, with its NUL, of a new
//   empty file in the temporary folder of the dispatcher's user
//   (CreateTempFile); DISPCMD_GETUSERHIVE (201): the UTF-16 name, with its
//   NUL, of the user's key under HKEY_USERS. Each at most MAX_PATH
//   characters with the NUL, answered on the connection's thread; an
//   empty text when the file or the name cannot be had.
// - any other code: the payload goes to the main window as WM_COPYDATA
//   with the code (where CJobQueue checks it as a record of another
//   process), and its DWORD answer is the reply (0 when the window did not
//   answer). The connection's thread waits meanwhile.
// A message of fewer than 4 bytes, a request other than 200 and 201
// without a main window, and a failed reply end the connection.
#pragma once

#include "dispatcher/CPipeConnection.h"

class CDispatcherPipeConnection : public CPipeConnection {
 public:
  CDispatcherPipeConnection(OwnedHandle pipe, HWND mainWindow);
  // Stops the thread while this object is whole.
  ~CDispatcherPipeConnection() override;

 protected:
  int HandleRequest(const BYTE* data, DWORD size) override;

 private:
  [[nodiscard]] bool ReplyText(LPCSTR text);

  HWND mainWindow_;
};
