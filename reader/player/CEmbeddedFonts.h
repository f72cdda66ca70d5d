// CEmbeddedFonts: the TrueType fonts a spool file embeds, installed for
// the time the file is played. Each font is written to a temporary file
// under a unique family name (the file's title, "~VQX...") and added as a
// hidden scalable font resource, so that a LOGFONT naming the unique name
// selects exactly that font; the TempFontList (support/files/
// TempFontList.h) lists what was installed.
//
// Registration stays within this process (the GDI stand-in's run-time
// font list): nothing is written to the user's real font folders, and the
// font bytes are parsed only here. The files are made in the temporary
// folder, else in the machine's Fonts shell folder when the first place
// fails with ERROR_FILE_NOT_FOUND, else (third try) the temporary folder
// again. A font whose family cannot be renamed (a collection, a font
// without a name table) is not installed: under its own name it would stand
// in for the real font in all this process draws. Every failure is reported
// where it happens (message 10011 or
// 10012 with the path and the system's text, or the system call that
// failed) and leaves no file and no registration behind.
//
// Ownership: the object owns the list and the fonts in it until Detach
// hands them over; destruction and RemoveAll remove them (font resources
// and files). One thread.
#pragma once

#include <vector>

#include "platform/base/types.h"

class CEmbeddedFonts {
 public:
  CEmbeddedFonts() = default;
  ~CEmbeddedFonts();
  CEmbeddedFonts(const CEmbeddedFonts&) = delete;
  CEmbeddedFonts& operator=(const CEmbeddedFonts&) = delete;

  // Installs `size` bytes of a TrueType file under font id `id`, starting
  // at place `place` (0 the temporary folder, 1 the Fonts folder, 2 the
  // temporary folder again). 1 when installed, or when a font of that id is
  // listed already (nothing is done then); 0 after a report. The bytes are
  // copied, never changed.
  [[nodiscard]] int Install(DWORD id, DWORD size, const BYTE* data, int place);
  // Any entry with the id, whatever its names.
  [[nodiscard]] bool IsListed(DWORD id) const;
  // The TempFontList lookup (reader/spool/TempFontList.h).
  [[nodiscard]] int Lookup(DWORD id, LPCSTR name, int which, LPSTR out, int outSize) const;
  // The list (null when nothing was installed), still owned by the object.
  HGLOBAL List() const { return list_; }
  DWORD Count() const;
  // Hands the list and its fonts to the caller, who removes them with
  // RemoveTemporaryFonts; the object then holds none.
  [[nodiscard]] HGLOBAL Detach();
  // Removes every font listed and forgets the records played.
  void RemoveAll();

  // The file offsets of embedded-font records already played (installed
  // or refused), so that a record met again (on every page, or loaded for
  // each font that names it) is neither inflated nor installed again.
  void MarkRecord(DWORD offset);
  [[nodiscard]] bool IsMarked(DWORD offset) const;

 private:
  struct Attempt;
  [[nodiscard]] bool TryPlace(int place, BYTE* data, DWORD size, Attempt* attempt, bool* retry);

  HGLOBAL list_ = nullptr;
  std::vector<DWORD> playedRecords_;
};
