/*
 * Binds Simple MAPI at run time and sends one file through it. CMapiLibrary loads the library and
 * looks up its entries; IsMapiAvailable makes one as a quiet probe, while SendFileByMail makes its
 * own, builds the message and calls MAPISendMail.
 */
#include "viewer/MapiMail.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/registry/profile.h"
#include "resources/vqxr132_ids.h"
#include "support/base/MallocPtr.h"
#include "support/base/text/PathText.h"
#include "support/system/ErrorReporter.h"

namespace {

constexpr char kMapiLibrary[] = "mapi32.dll";
constexpr ULONG kNotInText = 0xFFFFFFFF;

}  // namespace

CMapiLibrary::CMapiLibrary(bool quiet) {
  // After a failed load the entries keep their null initial values, so IsUsable gives false.
  if (!Load(kMapiLibrary, quiet)) return;
  MAPIAddress = GetProcAddress("MAPIAddress");
  MAPIDetails = GetProcAddress("MAPIDetails");
  MAPIFreeBuffer = GetProcAddress("MAPIFreeBuffer");
  MAPILogoff = GetProcAddress("MAPILogoff");
  MAPILogon = GetProcAddress("MAPILogon");
  MAPIResolveName = GetProcAddress("MAPIResolveName");
  MAPISendMail = reinterpret_cast<LPMAPISENDMAIL>(GetProcAddress("MAPISendMail"));
}

int IsMapiAvailable() {
  // Read first, so that the library is not loaded at all while the setting is 0.
  if (GetProfileIntA("Mail", "MAPI", 0) == 0) return 0;
  const CMapiLibrary mapi(true);
  return mapi.IsUsable() ? 1 : 0;
}

int SendFileByMail(LPCSTR path, HWND owner) {
  CMapiLibrary mapi(false);
  if (!mapi.IsUsable() || path == nullptr) return 0;

  // The message's own copies of the path and the name, which the mail
  // program may hold on to while its dialog runs.
  const MallocPtr<char> pathCopy(strdup(path));
  // A failed path copy makes this null too, so the one test below covers both allocations.
  const MallocPtr<char> nameCopy(pathCopy ? strdup(GetFileNamePart(pathCopy.get())) : nullptr);
  if (!nameCopy) {
    ShowInternalError("_tcsdup failed");
    return 0;
  }

  MapiFileDesc attachment{};
  attachment.nPosition = kNotInText;
  attachment.lpszPathName = pathCopy.get();
  attachment.lpszFileName = nameCopy.get();
  // Zeroed, which leaves subject, text and recipients empty.
  MapiMessage message{};
  message.nFileCount = 1;
  message.lpFiles = &attachment;

  const ULONG result =
      mapi.MAPISendMail(0, reinterpret_cast<ULONG_PTR>(owner), &message, MAPI_LOGON_UI | MAPI_DIALOG, 0);
  // Cancelling is the user's own choice, so it shows no error.
  if (result == SUCCESS_SUCCESS || result == MAPI_USER_ABORT) return 1;
  char code[64];
  std::snprintf(code, sizeof code, "\n\nreturn code %lu", static_cast<unsigned long>(result));
  ShowMessageById(kStrSystemCallFailed, {"MAPISendMail", code});
  return 0;
}
