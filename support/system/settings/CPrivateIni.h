// CPrivateIni: reading and writing a private INI file.
#pragma once

#include "platform/base/types.h"
#include "support/system/settings/CIniNameList.h"

// A short-lived reader and writer of one INI file (a path of MAX_PATH
// characters; a name without a folder is in the Windows folder). Its lists
// and value buffer stay valid until the next call that fills them, or the
// object's end. Nothing is reported to the user except by ReplaceKeyLines.
// One thread at a time.
class CPrivateIni {
 public:
  static constexpr int kValueSize = 512;
  // The longest file ReplaceKeyLines rewrites.
  static constexpr DWORD kMaxRewriteBytes = 16u << 20;

  CPrivateIni() = default;
  explicit CPrivateIni(LPCTSTR path);
  virtual ~CPrivateIni();

  // Copies the path; a path too long for MAX_PATH is refused (false) and
  // leaves the object without one, so that every call fails or reads empty.
  [[nodiscard]] bool SetPath(LPCTSTR path);
  LPCTSTR GetPath() const { return path_; }

  // The file's section names (one read of at most 32767 characters).
  LPCTSTR GetFirstSection();
  LPCTSTR GetNextSection();
  // The key names of a section in file order.
  LPCTSTR GetFirstKey(LPCTSTR section);
  LPCTSTR GetNextKey();
  [[nodiscard]] int GetInt(LPCTSTR section, LPCTSTR key, int defaultValue);
  // The value in the object's buffer (kValueSize characters), or null when
  // it is empty or missing.
  [[nodiscard]] LPCTSTR GetString(LPCTSTR section, LPCTSTR key);
  // The value into `buffer` of `size` characters; the number of characters.
  [[nodiscard]] int GetStringInto(LPCTSTR section, LPCTSTR key, LPTSTR buffer, int size);

  // WritePrivateProfileString: a null key deletes the section, a null value
  // the key. Non-zero on success.
  [[nodiscard]] int WriteString(LPCTSTR section, LPCTSTR key, LPCTSTR value);
  [[nodiscard]] int DeleteSection(LPCTSTR section);
  [[nodiscard]] int DeleteKey(LPCTSTR section, LPCTSTR key);
  // The value formatted wsprintf-style; a value longer than kValueSize - 1
  // characters is not written (0), as a cut value would be a wrong one.
  [[nodiscard]] int WriteFormatted(LPCTSTR section, LPCTSTR key, LPCTSTR format, ...);

  // Rewrites the file as text: within `section` (compared without case), every
  // line that begins with `key` immediately followed by "=" gets `newKey` in
  // place of `key`. Lines may be of any length; every line is written back
  // ending in CR LF, and the file is replaced as a whole (a failure leaves it
  // as it was). Returns the number of lines changed; 0 when none was, with
  // message kStrFileOpenFailed when the file cannot be opened and
  // kStrFileReadFailed / kStrFileWriteFailed when it cannot be read or
  // written. The UTF-16 build does nothing and returns 0: it runs only on NT,
  // where no caller needs it.
  [[nodiscard]] int ReplaceKeyLines(LPCTSTR section, LPCTSTR key, LPCTSTR newKey);

 private:
  TCHAR path_[MAX_PATH] = {};
  CIniNameList sections_;
  CIniNameList keys_;
  TCHAR value_[kValueSize] = {};
};
