// CDispatcherPipeConnection: requests 200 and 201 answered here, the
// records handed to the main window.
#include "dispatcher/CDispatcherPipeConnection.h"

#include <cstring>
#include <utility>

#include "support/base/ByteOrder.h"
#include "support/base/text/BoundedText.h"
#include "support/protocol/DispatcherClient.h"
#include "support/system/UserSecurity.h"
#include "support/system/files/FileOperations.h"

// Answers one client's messages. HandleRequest reads the little-endian code from the first four
// bytes, then either makes a text itself and sends it through ReplyText, or forwards the rest to
// the main window and sends back its DWORD. Its result is 1 only when a reply was written.
CDispatcherPipeConnection::CDispatcherPipeConnection(OwnedHandle pipe, HWND mainWindow)
    : CPipeConnection(std::move(pipe)), mainWindow_(mainWindow) {}

// Left to the base destructor, the stop would come after the HandleRequest override is gone, while
// the thread may still call it.
CDispatcherPipeConnection::~CDispatcherPipeConnection() { Stop(FALSE); }

int CDispatcherPipeConnection::HandleRequest(const BYTE* data, DWORD size) {
  if (size < sizeof(DWORD)) return 0;
  const DWORD code = LoadLittleEndian32(data);
  if (code == DISPCMD_GETOUTPUTFILE) {
    CHAR path[MAX_PATH] = {};
    if (!CreateTempFile(path)) path[0] = 0;
    return ReplyText(path) ? 1 : 0;
  }
  if (code == DISPCMD_GETUSERHIVE) {
    LPCSTR hive = FindUserHiveName();
    return ReplyText(hive ? hive : "") ? 1 : 0;
  }
  if (!mainWindow_) return 0;
  DWORD reply = 0;
  // The size check above keeps this subtraction from wrapping; a 12-byte message forwards 8 bytes.
  if (SendToDispatcher(code, data + sizeof(DWORD), size - static_cast<DWORD>(sizeof(DWORD)), &reply, mainWindow_,
                       nullptr) != kDispatchDone) {
    reply = 0;
  }
  BYTE bytes[sizeof(DWORD)];
  StoreLittleEndian32(bytes, reply);
  return WriteReply(bytes, sizeof bytes) ? 1 : 0;
}

bool CDispatcherPipeConnection::ReplyText(LPCSTR text) {
  WCHAR wide[MAX_PATH] = {};
  ConvertAnsiToWide(wide, MAX_PATH, text, CP_ACP);
  const size_t length = std::char_traits<WCHAR>::length(wide);
  // The count is in bytes and includes the NUL, so an empty text still sends 2 bytes.
  return WriteReply(wide, static_cast<DWORD>((length + 1) * sizeof(WCHAR)));
}
