// CCustomPaperForms: the user's custom papers, kept in the registry.
//
// Registry: HKEY_CURRENT_USER, the product key + "\CustomPapers"; one subkey
// per paper, named by the paper's name, with the REG_DWORD values "Width"
// and "Height" (micrometres) and "Units" (1 inches, 2 millimetres). A
// paper's id is kFirstCustomPaperId + its position in the list as the last
// Load made it; Save and Remove change the list without renumbering it.
//
// The registry is outside input. Load skips a subkey whose name does not fit
// the name field (63 characters; a cut name would name another key) and one
// whose "Width" or "Height" is missing or not above 0; a "Units" value other
// than 1 or 2 reads as 2. At most kMaxCustomPapers are loaded, so that every
// id fits a DEVMODE's 16-bit dmPaperSize.
//
// The object owns its entries. Nothing is reported to the user. One thread
// at a time.
#pragma once

#include <memory>

#include "support/system/paper/CPaperForms.h"

extern const TCHAR kCustomPapersKey[];  // "CustomPapers"
constexpr int kMaxCustomPapers = 0x7FFF - kFirstCustomPaperId + 1;

class CCustomPaperForms : public CPaperForms {
 public:
  constexpr CCustomPaperForms() : CPaperForms(nullptr, 0) {}
  ~CCustomPaperForms() override;

  // Empties the list and reads it again from the registry. Returns the
  // count; 0 when the CustomPapers key does not open (it is never created
  // here).
  [[nodiscard]] int Load();

  // Stores a paper as given, id included: over the entry of the same name
  // (ignoring case) when there is one, else appended to the list; then
  // creates CustomPapers\<name> and writes its three values. Returns 1;
  // 0 when the key or a value could not be written (the list is changed
  // all the same), and 0 with nothing changed for a name that cannot be a
  // key name (empty, or holding a backslash) or on an allocation failure.
  [[nodiscard]] int Save(const PaperForm& paper);

  // Removes the paper of that name (ignoring case) from the list, and its
  // key with all its subkeys from the registry. The other papers keep their
  // ids until the next Load. Returns 1 when the paper was in the list and
  // its key is gone; 0 when there was no such paper or the key could not be
  // deleted.
  [[nodiscard]] int Remove(LPCTSTR name);

 private:
  // Makes `entries` (of `count`) the list.
  void Adopt(std::unique_ptr<PaperForm[]> entries, int count);

  std::unique_ptr<PaperForm[]> owned_;
};

// The module's one list of custom papers; empty until loaded.
extern CCustomPaperForms CustomPaperForms;
