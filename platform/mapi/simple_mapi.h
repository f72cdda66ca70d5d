// Simple MAPI: handing a message to the machine's mail program.
//
// Programs reach it at run time through the system module "mapi32.dll"
// (LoadLibrary and GetProcAddress, see platform/kernel/system/system_modules.h);
// whether a mail program is set up at all is the integer MAPI of section
// [Mail] of win.ini, which programs read themselves.
//
// This machine has no mail program, so the module is as small as a sender
// needs: it exports MAPISendMail alone. A send is checked as the mail
// program would check it (a message, its attachments naming existing
// files), recorded (flags, owner, subject, note and attachments) and
// answered with the next answer a test scripted, SUCCESS_SUCCESS when none
// is left: the message counts as sent. Nothing leaves the machine. Any
// thread.
#pragma once

#include <string>
#include <vector>

#include "platform/base/types.h"

typedef ULONG_PTR LHANDLE;
typedef ULONG FLAGS;

struct MapiFileDesc {
  ULONG ulReserved;
  ULONG flFlags;
  ULONG nPosition;  // 0xFFFFFFFF: not placed in the note text
  LPSTR lpszPathName;
  LPSTR lpszFileName;  // the name the recipient sees; null: that of the path
  LPVOID lpFileType;
};

struct MapiRecipDesc;

struct MapiMessage {
  ULONG ulReserved;
  LPSTR lpszSubject;
  LPSTR lpszNoteText;
  LPSTR lpszMessageType;
  LPSTR lpszDateReceived;
  LPSTR lpszConversationID;
  FLAGS flFlags;
  MapiRecipDesc* lpOriginator;
  ULONG nRecipCount;
  MapiRecipDesc* lpRecips;
  ULONG nFileCount;
  MapiFileDesc* lpFiles;
};

#define SUCCESS_SUCCESS 0
#define MAPI_USER_ABORT 1
#define MAPI_E_FAILURE 2
#define MAPI_E_ATTACHMENT_NOT_FOUND 11
#define MAPI_E_INVALID_MESSAGE 17

#define MAPI_LOGON_UI 0x00000001
#define MAPI_DIALOG 0x00000008

// The module's entry, as found by GetProcAddress(module, "MAPISendMail").
typedef ULONG (*LPMAPISENDMAIL)(LHANDLE session, ULONG_PTR uiParam, MapiMessage* message, FLAGS flags, ULONG reserved);

namespace platform {

struct MapiAttachmentRecord {
  std::string path;  // UTF-8
  std::string fileName;
  ULONG position;
};

struct MapiSendRecord {
  ULONG_PTR uiParam;  // the owner window
  FLAGS flags;
  std::string subject;
  std::string noteText;
  std::vector<MapiAttachmentRecord> attachments;
};

// The answers of the next sends, in order (MAPI_USER_ABORT: the user closed
// the send dialog; any MAPI_E_ code: the mail program failed). A send
// refused for its message is answered without taking one.
void ScriptMapiSends(std::initializer_list<ULONG> answers);
// The sends since the log was last cleared (also by a change of machine),
// oldest first; those answered with a scripted failure included.
std::vector<MapiSendRecord> MapiSendLog();
void ClearMapiSendLog();

}  // namespace platform
