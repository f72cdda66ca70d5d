// CPaperForms: a list of papers (PaperForm), searched by position, name and
// id. The standard forms (CStdPaperForms) and the user's custom papers
// (CCustomPaperForms) are its two kinds.
//
// Pointers the lookups return point into the list and stay valid until the
// list changes (a custom list's Load, Save or Remove). Lookups only read;
// one thread at a time may change a list, and none may read it meanwhile.
#pragma once

#include "platform/base/types.h"
#include "support/system/paper/PaperForm.h"

class CPaperForms {
 public:
  virtual ~CPaperForms();

  int GetCount() const { return count_; }
  // The entry at `index`; null when the index is negative or not below the
  // count.
  const PaperForm* GetAt(int index) const;
  // The first entry whose name equals `name` ignoring case; null for a null
  // name or when there is none.
  const PaperForm* FindByName(LPCTSTR name) const;
  // The first entry with that id; null for id 0 or when there is none.
  const PaperForm* FindById(int id) const;
  // A paper remembered by id and by name (a DEVMODE's dmPaperSize and
  // dmFormName, the registry's "PaperSize" and "PaperName"). Custom paper
  // ids are positions in the list and change when another paper is added
  // or removed, while the name stays, so with a non-empty name the entry of
  // that name is the answer whatever its id now is, and none when no entry
  // has that name, even if another paper now has the id. Without a name
  // (null or empty), FindById.
  const PaperForm* FindByIdAndName(int id, LPCTSTR name) const;
  // The entry at (the default paper id - 1), GetDefaultPaperId (Xdm.h);
  // on the standard list that is the default form. Null when out of range.
  const PaperForm* GetDefaultForm() const;

 protected:
  constexpr CPaperForms(const PaperForm* entries, WORD count) : entries_(entries), count_(count) {}
  void SetEntries(const PaperForm* entries, WORD count) {
    entries_ = entries;
    count_ = count;
  }

 private:
  const PaperForm* entries_;
  WORD count_;
};
