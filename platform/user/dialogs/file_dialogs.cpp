/*
 * Runs the common open and save dialogs from scripted answers. Each call checks the record's size,
 * takes the next answer, builds a frame window with a name control and, if asked, the caller's
 * hook dialog, then lets the answer's callback work on them. An accepted path goes into the
 * caller's buffer, and the call is logged once the windows are gone. ANSI and wide calls share the
 * same templates. The error code is kept per thread, so it must be asked for on the thread that
 * made the call.
 */
#include "platform/user/file_dialogs.h"

#include <cstring>
#include <map>
#include <mutex>

#include "platform/base/codepage.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/dialogs/scripted_answers.h"

namespace {

using platform::FileDialogAnswer;
using platform::FileDialogRecord;

// A filter longer than this is read no further.
constexpr size_t kMaxFilterUnits = 64 * 1024;

using FileDialogs = platform::ScriptedAnswers<FileDialogAnswer, FileDialogRecord>;

struct HookDialogs {
  std::mutex mutex;
  // An entry lives from WM_INITDIALOG to WM_NCDESTROY; one left behind could catch a new dialog
  // that reuses the handle.
  std::map<HWND, LPOFNHOOKPROC> hooks;  // hook dialog -> the caller's procedure
};

HookDialogs& State() {
  static HookDialogs* state = new HookDialogs;
  return *state;
}

// Reset when a call starts, so it stays 0 after success and after a cancel.
thread_local DWORD lastError = 0;
// Carries the procedure to HookTrampoline during creation, because the dialog's own parameter is
// already used for the caller's record.
thread_local LPOFNHOOKPROC pendingHook = nullptr;

std::u16string Wide(LPCSTR text) { return text ? platform::Utf16FromAnsi(text) : std::u16string(); }
std::u16string Wide(LPCWSTR text) { return text ? std::u16string(text) : std::u16string(); }
std::string Utf8(const std::u16string& text) { return platform::Utf8FromUtf16(text); }

// The caller's filter up to its double NUL, bounded.
template <typename Char>
std::u16string FilterOf(const Char* filter) {
  std::u16string units;
  if (!filter) return units;
  // NULs are kept, since they separate the filter's strings: A, NUL, B, NUL, NUL stops at i = 4
  // with all five units copied. The test on i keeps filter[i - 1] in range.
  for (size_t i = 0; i < kMaxFilterUnits; ++i) {
    units.push_back(static_cast<char16_t>(static_cast<std::make_unsigned_t<Char>>(filter[i])));
    if (i > 0 && filter[i] == 0 && filter[i - 1] == 0) break;
  }
  // Each unit holds one byte here. The bytes are joined again before conversion because a
  // character may take more than one.
  if constexpr (sizeof(Char) == 1) {
    std::string bytes(units.begin(), units.end());
    return platform::Utf16FromAnsi(bytes);
  }
  return units;
}

// The hook's child dialog calls the caller's hook procedure.
INT_PTR HookTrampoline(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  LPOFNHOOKPROC hook = nullptr;
  {
    std::lock_guard<std::mutex> lock(State().mutex);
    // Messages that arrive before WM_INITDIALOG find no entry and get FALSE.
    if (message == WM_INITDIALOG && pendingHook) State().hooks[dialog] = pendingHook;
    const auto found = State().hooks.find(dialog);
    if (found != State().hooks.end()) hook = found->second;
    // Erased after the lookup, so the hook still receives WM_NCDESTROY.
    if (message == WM_NCDESTROY) State().hooks.erase(dialog);
  }
  // Called with the lock released: a hook that sends its dialog a message comes back into this
  // function, and the mutex is not recursive.
  return hook ? static_cast<INT_PTR>(hook(dialog, message, wParam, lParam)) : FALSE;
}

HWND CreateHookDialog(HINSTANCE module, LPCSTR name, HWND frame, LPARAM record, bool useTemplate) {
  if (useTemplate) return CreateDialogParamA(module, name, frame, HookTrampoline, record);
  // A blank template: the 18-byte header and three zero words for no menu, the default class and
  // an empty title make 24 bytes. Templates must be DWORD-aligned.
  alignas(4) BYTE empty[24] = {};
  const DWORD style = WS_CHILD | WS_VISIBLE;
  std::memcpy(empty, &style, sizeof style);
  return CreateDialogIndirectParamA(module, reinterpret_cast<LPCDLGTEMPLATE>(empty), frame, HookTrampoline, record);
}
HWND CreateHookDialog(HINSTANCE module, LPCWSTR name, HWND frame, LPARAM record, bool useTemplate) {
  if (useTemplate) return CreateDialogParamW(module, name, frame, HookTrampoline, record);
  // The blank template holds no strings, so the narrow overload serves both.
  return CreateHookDialog(module, static_cast<LPCSTR>(nullptr), frame, record, false);
}

// Owns the windows of one call and borrows the record, which must outlive it. Made() has to be
// checked first, as the constructor can leave either handle null.
template <typename Record>
class Session : public platform::FileDialogSession {
 public:
  Session(Record* record, bool onlyNameEdit) : record_(record) {
    frame_ = CreateWindowExW(0, u"#32770", Wide(record->lpstrTitle).c_str(), WS_POPUP | WS_CAPTION | WS_VISIBLE, 0, 0,
                             560, 380, record->hwndOwner, nullptr, nullptr, nullptr);
    if (!frame_) return;
    const std::u16string initial = Wide(record->lpstrFile);
    nameBox_ = onlyNameEdit ? CreateWindowExW(0, u"edit", initial.c_str(), WS_CHILD | WS_VISIBLE, 80, 300, 300, 22,
                                              frame_, reinterpret_cast<HMENU>(edt1), nullptr, nullptr)
                            : CreateWindowExW(0, u"combobox", initial.c_str(), WS_CHILD | WS_VISIBLE | CBS_DROPDOWN, 80,
                                              300, 300, 22, frame_, reinterpret_cast<HMENU>(cmb13), nullptr, nullptr);
  }
  ~Session() override {
    // Takes the name box along, and runs while the record is still valid for a hook's last
    // messages.
    if (frame_) DestroyWindow(frame_);
  }
  bool Made() const { return frame_ && nameBox_; }
  bool MakeHook() {
    // True means that no hook was asked for; hook_ then stays null, which ChangeType checks.
    if (!(record_->Flags & OFN_ENABLEHOOK) || !record_->lpfnHook) return true;
    pendingHook = record_->lpfnHook;
    hook_ = CreateHookDialog(record_->hInstance, record_->lpTemplateName, frame_, reinterpret_cast<LPARAM>(record_),
                             (record_->Flags & OFN_ENABLETEMPLATE) != 0);
    pendingHook = nullptr;
    return hook_ != nullptr;
  }

  HWND Frame() const override { return frame_; }
  HWND Hook() const override { return hook_; }
  void TypeName(const std::string& name) override { SetWindowTextW(nameBox_, platform::Utf16FromUtf8(name).c_str()); }
  std::string ShownName() const override { return Utf8(Shown()); }
  std::u16string Shown() const {
    WCHAR text[1024];
    // Reads at most 1023 units and the NUL; a longer name is cut there.
    const int length = GetWindowTextW(nameBox_, text, 1024);
    return std::u16string(text, static_cast<size_t>(length));
  }
  LRESULT ChangeType(DWORD index) override {
    // Stored before the notification, so the hook already finds the new index in the record.
    record_->nFilterIndex = index;
    if (!hook_) return 0;
    struct {
      NMHDR hdr;
      Record* lpOFN;
      void* pszFile;
    } notify{{frame_, 0, CDN_TYPECHANGE}, record_, nullptr};
    return SendMessageW(hook_, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&notify));
  }

 private:
  Record* record_;
  HWND frame_ = nullptr;
  HWND nameBox_ = nullptr;
  HWND hook_ = nullptr;
};

template <typename Char>
bool WritePath(Char* buffer, DWORD size, const std::u16string& path) {
  std::basic_string<Char> text;
  if constexpr (sizeof(Char) == 1) {
    text = platform::AnsiFromUtf16(path);
  } else {
    text = path;
  }
  // The size counts the terminating NUL: an 8-character path needs 9. With a size of 8 nothing is
  // copied, and the buffer's first two bytes receive 9, the size needed.
  if (!buffer || text.size() >= size) {
    if (buffer && size >= 2) {
      const WORD needed = static_cast<WORD>(std::min<size_t>(text.size() + 1, 0xFFFF));
      std::memcpy(buffer, &needed, sizeof needed);
    }
    return false;
  }
  std::copy(text.begin(), text.end(), buffer);
  buffer[text.size()] = 0;
  return true;
}

template <typename Record>
void SetNameOffsets(Record* record, const std::u16string& path) {
  // For C:\docs\a.txt the name starts at 8 and the extension at 10. In C:\v1.0\readme the last
  // dot, at 5, lies before the name, so the extension offset is 0.
  const size_t slash = path.find_last_of(u"\\/:");
  const size_t name = slash == std::u16string::npos ? 0 : slash + 1;
  const size_t dot = path.find_last_of(u'.');
  record->nFileOffset = static_cast<WORD>(name);
  record->nFileExtension = static_cast<WORD>(dot != std::u16string::npos && dot >= name ? dot + 1 : 0);
}

template <typename Record>
BOOL Run(Record* record, bool save) {
  lastError = 0;
  // Also accepts the shorter structure that ends before pvReserved. No other field is read until
  // the size is known to be right, and a refused call uses no answer and logs nothing.
  if (!record || (record->lStructSize != sizeof(Record) && record->lStructSize != offsetof(Record, pvReserved))) {
    lastError = CDERR_STRUCTSIZE;
    return FALSE;
  }
  // Copied before the session starts, because the callback, the hook and the answer can all change
  // the record.
  FileDialogRecord logged{save,
                          record->hwndOwner,
                          record->lStructSize,
                          record->Flags,
                          Utf8(Wide(record->lpstrTitle)),
                          Utf8(Wide(record->lpstrInitialDir)),
                          Utf8(Wide(record->lpstrFile)),
                          Utf8(Wide(record->lpstrDefExt)),
                          Utf8(FilterOf(record->lpstrFilter)),
                          record->nFilterIndex,
                          false};
  FileDialogAnswer answer = FileDialogs::Instance().Next();
  BOOL result = FALSE;
  {
    Session<Record> session(record, answer.onlyNameEdit);
    if (!session.Made() || !session.MakeHook()) {
      lastError = CDERR_FINDRESFAILURE;
    } else {
      // Runs before the name is read, so what it types can become the result.
      if (answer.during) answer.during(session);
      if (answer.accept) {
        // A scripted path wins over the name box. Without one, an untouched box gives back the
        // caller's initial file name.
        const std::u16string path = answer.path.empty() ? session.Shown() : platform::Utf16FromUtf8(answer.path);
        // 0 keeps the record's index, including one set through ChangeType.
        if (answer.filterIndex) record->nFilterIndex = answer.filterIndex;
        if (path.empty()) {
          // Nothing typed and nothing chosen: OK does nothing, so the user cancels.
        } else if (WritePath(record->lpstrFile, record->nMaxFile, path)) {
          SetNameOffsets(record, path);
          result = TRUE;
        } else {
          lastError = FNERR_BUFFERTOOSMALL;
        }
      }
    }
  }
  logged.accepted = result != FALSE;
  FileDialogs::Instance().Log(std::move(logged));
  return result;
}

}  // namespace

BOOL GetOpenFileNameA(OPENFILENAMEA* record) { return Run(record, false); }
BOOL GetOpenFileNameW(OPENFILENAMEW* record) { return Run(record, false); }
BOOL GetSaveFileNameA(OPENFILENAMEA* record) { return Run(record, true); }
BOOL GetSaveFileNameW(OPENFILENAMEW* record) { return Run(record, true); }
DWORD CommDlgExtendedError() { return lastError; }

namespace platform {

// Replaces any answers still unused.
void ScriptFileDialogs(std::initializer_list<FileDialogAnswer> answers) { FileDialogs::Instance().Script(answers); }

std::vector<FileDialogRecord> FileDialogLog() { return FileDialogs::Instance().LogCopy(); }

}  // namespace platform
