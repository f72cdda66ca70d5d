/*
 * Answers MAPISendMail from a script instead of handing the message to a mail program. A send is
 * first checked for a usable message and existing attachments, then logged as UTF-8, and its
 * result is the script's next answer. The script and the log share one MapiScript instance, which
 * the functions at the end fill, read and clear. The export is offered as mapi32.dll through a
 * module table registered during static initialization.
 */
#include "platform/mapi/simple_mapi.h"

#include <iterator>

#include "platform/base/codepage.h"
#include "platform/kernel/files.h"
#include "platform/kernel/system/system_modules.h"
#include "platform/user/dialogs/scripted_answers.h"

namespace {

using MapiScript = platform::ScriptedAnswers<ULONG, platform::MapiSendRecord>;

std::string Utf8(LPCSTR text) { return text ? platform::Utf8FromUtf16(platform::Utf16FromAnsi(text)) : std::string(); }

// What the mail program would refuse before showing anything.
ULONG CheckMessage(const MapiMessage* message) {
  if (message == nullptr) return MAPI_E_INVALID_MESSAGE;
  if (message->nFileCount != 0 && message->lpFiles == nullptr) return MAPI_E_INVALID_MESSAGE;
  for (ULONG i = 0; i < message->nFileCount; ++i) {
    const LPCSTR path = message->lpFiles[i].lpszPathName;
    if (path == nullptr || GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES) return MAPI_E_ATTACHMENT_NOT_FOUND;
  }
  return SUCCESS_SUCCESS;
}

ULONG MAPISendMail(LHANDLE, ULONG_PTR uiParam, MapiMessage* message, FLAGS flags, ULONG) {
  // Runs before anything is recorded, so a refused send leaves no log entry and uses up no
  // scripted answer. It also rules out the null pointers that the code below would dereference.
  const ULONG refused = CheckMessage(message);
  if (refused != SUCCESS_SUCCESS) return refused;
  platform::MapiSendRecord record{uiParam, flags, Utf8(message->lpszSubject), Utf8(message->lpszNoteText), {}};
  for (ULONG i = 0; i < message->nFileCount; ++i) {
    const MapiFileDesc& file = message->lpFiles[i];
    record.attachments.push_back({Utf8(file.lpszPathName), Utf8(file.lpszFileName), file.nPosition});
  }
  MapiScript::Instance().Log(std::move(record));
  return MapiScript::Instance().Next();
}

const platform::SystemExport kMapiExports[] = {
    {"MAPISendMail", reinterpret_cast<FARPROC>(&MAPISendMail), nullptr},
};
// Every Windows version has the module; whether mail is set up is win.ini's.
bool Always(const platform::MachineProfile&) { return true; }

const platform::SystemModule kMapiModule = {u"mapi32.dll", Always, kMapiExports, std::size(kMapiExports)};

// The initializer exists for its side effect. The registry receives a pointer, so kMapiModule has
// static storage.
const bool kRegistered = [] {
  platform::RegisterSystemModule(&kMapiModule);
  return true;
}();

}  // namespace

namespace platform {

void ScriptMapiSends(std::initializer_list<ULONG> answers) { MapiScript::Instance().Script(answers); }

std::vector<MapiSendRecord> MapiSendLog() { return MapiScript::Instance().LogCopy(); }

void ClearMapiSendLog() { MapiScript::Instance().ClearLog(); }

}  // namespace platform
