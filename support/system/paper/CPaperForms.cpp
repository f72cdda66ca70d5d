// CPaperForms: lookups in a paper list.
#include "support/system/paper/CPaperForms.h"

#include "platform/base/codepage.h"
#include "support/system/paper/Xdm.h"

// Answers lookups by position, name or id over an array it only points to; the derived class
// supplies it. Searches run from the front, so the first match wins.
CPaperForms::~CPaperForms() = default;

const PaperForm* CPaperForms::GetAt(int index) const {
  return index >= 0 && index < count_ ? &entries_[index] : nullptr;
}

const PaperForm* CPaperForms::FindByName(LPCTSTR name) const {
  if (!name) return nullptr;
  for (int i = 0; i < count_; ++i) {
    if (lstrcmpi(entries_[i].name, name) == 0) return &entries_[i];
  }
  return nullptr;
}

const PaperForm* CPaperForms::FindById(int id) const {
  if (id == 0) return nullptr;
  for (int i = 0; i < count_; ++i) {
    if (entries_[i].id == id) return &entries_[i];
  }
  return nullptr;
}

const PaperForm* CPaperForms::FindByIdAndName(int id, LPCTSTR name) const {
  if (name && *name) return FindByName(name);
  return FindById(id);
}

// A default id of 1 gives entry 0; an id of 0 gives index -1, which GetAt answers with null.
const PaperForm* CPaperForms::GetDefaultForm() const { return GetAt(GetDefaultPaperId() - 1); }
