// CCustomPaperForms: the user's custom papers in the registry.
#include "support/system/paper/CCustomPaperForms.h"

#include <new>
#include <utility>

#include "platform/base/codepage.h"
#include "platform/base/tstring.h"
#include "platform/registry/registry.h"
#include "support/base/text/BoundedText.h"
#include "support/system/settings/CRegistryKey.h"
#include "support/system/settings/RegistryTree.h"
#include "support/system/settings/SettingsStore.h"

// Keeps an owned array of papers and mirrors it in registry subkeys. The base class does the
// lookups through a plain pointer and count, so a change of the array's address or length must
// reach SetEntries before the next lookup. Load replaces the whole list from the registry; Save
// and Remove change the list first and the registry second, so after a registry failure the two
// differ until the next Load.
const TCHAR kCustomPapersKey[] = TEXT("CustomPapers");

namespace {

// Whether the name fits the name field and can be one registry key's name:
// not empty, terminated within the field, no backslash (which would make a
// path of nested keys).
bool IsPaperKeyName(const TCHAR (&name)[kPaperNameSize]) {
  int length = 0;
  while (length < kPaperNameSize && name[length] != 0) ++length;
  if (length == 0 || length == kPaperNameSize) return false;
  // In the 8-bit build CharNext passes a double-byte character whole, so a trail byte with the
  // backslash's value does not count as one.
  for (LPCTSTR p = name; *p; p = CharNext(p)) {
    if (*p == '\\') return false;
  }
  return true;
}

int OpenCustomPapersKey(CRegistryKey& key, bool forWrite) {
  return forWrite ? key.OpenForWrite(HKEY_CURRENT_USER, TEXT("%s\\%s"), kProductKeyPath, kCustomPapersKey)
                  : key.Open(HKEY_CURRENT_USER, TEXT("%s\\%s"), kProductKeyPath, kCustomPapersKey);
}

// Reads the paper of subkey `name` of the open CustomPapers key; false for
// a paper that cannot be used (see the header).
bool ReadPaper(CRegistryKey& papers, LPCTSTR name, PaperForm& out) {
  if (_tcslen(name) >= static_cast<size_t>(kPaperNameSize)) return false;
  CRegistryKey paper;
  if (!paper.Open(papers.GetHandle(), TEXT("%s"), name)) return false;
  // The DWORD is read as signed: a stored 0xFFFFFFFF becomes -1 and is refused below, as is a
  // missing value, which reads as 0.
  const LONG width = static_cast<LONG>(paper.GetDword(TEXT("Width"), 0));
  const LONG height = static_cast<LONG>(paper.GetDword(TEXT("Height"), 0));
  if (width <= 0 || height <= 0) return false;
  const DWORD units = paper.GetDword(TEXT("Units"), kPaperUnitsMillimetres);
  CopyStringBounded(out.name, kPaperNameSize, name);
  out.width = width;
  out.height = height;
  out.units = units == kPaperUnitsInches ? kPaperUnitsInches : kPaperUnitsMillimetres;
  return true;
}

}  // namespace

// constinit demands a compile-time initialiser, so the empty list is usable before any static
// constructor runs.
constinit CCustomPaperForms CustomPaperForms;

CCustomPaperForms::~CCustomPaperForms() = default;

// The assignment frees the former array, so pointers from earlier lookups end here, and SetEntries
// must follow at once. The count must fit a WORD.
void CCustomPaperForms::Adopt(std::unique_ptr<PaperForm[]> entries, int count) {
  owned_ = std::move(entries);
  SetEntries(owned_.get(), static_cast<WORD>(count));
}

int CCustomPaperForms::Load() {
  // The old list is dropped before anything can fail, so a return of 0 always leaves an empty
  // list.
  Adopt(nullptr, 0);
  CRegistryKey papers;
  if (!OpenCustomPapersKey(papers, false)) return 0;
  const DWORD subKeys = papers.GetSubKeyCount();
  const size_t capacity = subKeys < static_cast<DWORD>(kMaxCustomPapers) ? subKeys : size_t{kMaxCustomPapers};
  if (capacity == 0) return 0;
  std::unique_ptr<PaperForm[]> entries(new (std::nothrow) PaperForm[capacity]());
  if (!entries) return 0;
  size_t count = 0;
  // The bound is checked on each turn, since subkeys may be added after they were counted. A
  // skipped subkey leaves count alone, so there are no gaps: when the second of three is unusable,
  // the third gets position 1 and the id kFirstCustomPaperId + 1.
  for (LPCTSTR name = papers.GetFirstSubKey(); name && count < capacity; name = papers.GetNextSubKey()) {
    if (!ReadPaper(papers, name, entries[count])) continue;
    entries[count].id = static_cast<WORD>(kFirstCustomPaperId + count);
    ++count;
  }
  Adopt(std::move(entries), static_cast<int>(count));
  return static_cast<int>(count);
}

int CCustomPaperForms::Save(const PaperForm& paper) {
  if (!IsPaperKeyName(paper.name)) return 0;
  const PaperForm* existing = FindByName(paper.name);
  if (existing) {
    // The lookup returns a const pointer; its distance from the start of the array is the index to
    // write to.
    owned_[static_cast<size_t>(existing - owned_.get())] = paper;
  } else {
    const size_t count = static_cast<size_t>(GetCount());
    if (count >= kMaxCustomPapers) return 0;
    // The old array stays the list until Adopt, so a failed allocation changes nothing.
    std::unique_ptr<PaperForm[]> grown(new (std::nothrow) PaperForm[count + 1]);
    if (!grown) return 0;
    for (size_t i = 0; i < count; ++i) grown[i] = owned_[i];
    grown[count] = paper;
    Adopt(std::move(grown), static_cast<int>(count + 1));
  }
  CRegistryKey key;
  if (!key.Create(HKEY_CURRENT_USER, TEXT("%s\\%s\\%s"), kProductKeyPath, kCustomPapersKey, paper.name)) return 0;
  // Every value is tried, so that one failure leaves as little as possible
  // behind.
  const int width = key.SetDword(TEXT("Width"), static_cast<DWORD>(paper.width));
  const int height = key.SetDword(TEXT("Height"), static_cast<DWORD>(paper.height));
  const int units = key.SetDword(TEXT("Units"), paper.units);
  return width && height && units ? 1 : 0;
}

int CCustomPaperForms::Remove(LPCTSTR name) {
  const PaperForm* found = FindByName(name);
  if (!found) return 0;
  TCHAR keyName[kPaperNameSize];
  // Copied before the entries move: the shift below overwrites *found, and the caller's name may
  // itself point into the list.
  CopyStringBounded(keyName, kPaperNameSize, found->name);
  const size_t count = static_cast<size_t>(GetCount());
  // Closes the gap: with 4 papers and the found one at index 1, entries 2 and 3 move to 1 and 2,
  // and the count becomes 3. The array itself is not reallocated.
  for (size_t i = static_cast<size_t>(found - owned_.get()); i + 1 < count; ++i) owned_[i] = owned_[i + 1];
  SetEntries(owned_.get(), static_cast<WORD>(count - 1));
  CRegistryKey papers;
  if (!OpenCustomPapersKey(papers, true)) return 0;
  return DeleteRegKeyTree(papers.GetHandle(), keyName) ? 1 : 0;
}
