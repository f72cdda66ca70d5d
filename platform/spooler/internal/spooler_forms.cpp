// The spooler's built-in paper forms and form enumeration.
#include "platform/spooler/internal/spooler_forms.h"

#include <cstring>

#include "platform/base/error.h"
#include "platform/spooler/internal/registry_key.h"
#include "platform/spooler/internal/spooler_store.h"
#include "platform/spooler/spooler_model.h"

namespace platform::spooler {

namespace {

// GetFormSize finds a form by its position, so the ids must run from 1 without a gap and a new
// form belongs at the end. Inch sizes are multiplied by 25400: Letter is 8.5 by 11 inches, so
// 215900 by 279400.
const BuiltInForm kForms[] = {
    {1, u"Letter", 215900, 279400},
    {2, u"Letter Small", 215900, 279400},
    {3, u"Tabloid", 279400, 431800},
    {4, u"Ledger", 431800, 279400},
    {5, u"Legal", 215900, 355600},
    {6, u"Statement", 139700, 215900},
    {7, u"Executive", 184150, 266700},
    {8, u"A3", 297000, 420000},
    {9, u"A4", 210000, 297000},
    {10, u"A4 Small", 210000, 297000},
    {11, u"A5", 148000, 210000},
    {12, u"B4 (JIS)", 257000, 364000},
    {13, u"B5 (JIS)", 182000, 257000},
    {14, u"Folio", 215900, 330200},
    {15, u"Quarto", 215000, 275000},
    {16, u"10x14", 254000, 355600},
    {17, u"11x17", 279400, 431800},
    {18, u"Note", 215900, 279400},
    {19, u"Envelope #9", 98425, 225425},
    {20, u"Envelope #10", 104775, 241300},
    {21, u"Envelope #11", 114300, 263525},
    {22, u"Envelope #12", 120650, 279400},
    {23, u"Envelope #14", 127000, 292100},
    {24, u"C size sheet", 431800, 558800},
    {25, u"D size sheet", 558800, 863600},
    {26, u"E size sheet", 863600, 1117600},
    {27, u"Envelope DL", 110000, 220000},
    {28, u"Envelope C5", 162000, 229000},
    {29, u"Envelope C3", 324000, 458000},
    {30, u"Envelope C4", 229000, 324000},
    {31, u"Envelope C6", 114000, 162000},
    {32, u"Envelope C65", 114000, 229000},
    {33, u"Envelope B4", 250000, 353000},
    {34, u"Envelope B5", 176000, 250000},
    {35, u"Envelope B6", 176000, 125000},
    {36, u"Envelope", 110000, 230000},
    {37, u"Envelope Monarch", 98425, 190500},
    {38, u"6 3/4 Envelope", 92075, 165100},
    {39, u"US Std Fanfold", 377825, 279400},
    {40, u"German Std Fanfold", 215900, 304800},
    {41, u"German Legal Fanfold", 215900, 330200},
};

const WCHAR kFormsKey[] = u"SYSTEM\\CurrentControlSet\\Control\\Print\\Forms";

// The common shape of built-in and stored forms, holding its own copy of the name so that an entry
// outlives the buffer it was read into.
struct FormEntry {
  DWORD flags;
  Text name;
  SIZEL size;
  RECTL area;
};

// Lists the built-in forms in table order, then the stored ones in the order the registry gives
// them. Without the forms key the built-in ones are the whole list.
std::vector<FormEntry> AllForms() {
  std::vector<FormEntry> forms;
  for (const BuiltInForm& form : kForms) {
    // A built-in form's imageable area is the whole sheet.
    forms.push_back({FORM_BUILTIN, form.name, {form.width, form.height}, {0, 0, form.width, form.height}});
  }
  RegistryKey key;
  if (!key.Open(HKEY_LOCAL_MACHINE, kFormsKey)) return forms;
  for (DWORD index = 0;; ++index) {
    WCHAR name[256];
    DWORD length = 256, type = 0, size = 0;
    // A whole record takes 28 bytes. A value longer than this buffer makes the call fail and is
    // skipped like any other malformed one.
    BYTE data[32];
    size = sizeof data;
    LONG result = RegEnumValueW(key.Handle(), index, name, &length, nullptr, &type, data, &size);
    if (result == ERROR_NO_MORE_ITEMS) break;
    // A stored form is outside input: only a whole record of positive sizes
    // with its imageable area on the sheet is listed.
    if (result != ERROR_SUCCESS || type != REG_BINARY || size != 7 * sizeof(DWORD)) continue;
    // The record holds width, height, then the area's left, top, right and bottom, and the flags
    // last. It is copied out because a byte array need not be aligned for LONG.
    LONG v[6];
    DWORD flags;
    std::memcpy(v, data, sizeof v);
    std::memcpy(&flags, data + sizeof v, sizeof flags);
    // On a sheet of 210000 by 297000 an area of 0, 0, 210000, 297000 passes, while a right edge of
    // 210001 drops the form. An area of zero width or height is accepted.
    if (v[0] <= 0 || v[1] <= 0 || v[2] < 0 || v[3] < 0 || v[4] > v[0] || v[5] > v[1] || v[2] > v[4] || v[3] > v[5]) {
      continue;
    }
    // Anything but exactly FORM_PRINTER becomes a user form, so a stored value cannot present
    // itself as built-in.
    forms.push_back({static_cast<DWORD>(flags == FORM_PRINTER ? FORM_PRINTER : FORM_USER),
                     Text(name, length),
                     {v[0], v[1]},
                     {v[2], v[3], v[4], v[5]}});
  }
  return forms;
}

// Runs over the forms twice, first to measure and then to fill the caller's buffer. A caller may
// pass no buffer, read the size from needed after ERROR_INSUFFICIENT_BUFFER, and call again.
template <class Char, class Record>
BOOL EnumFormsT(HANDLE printer, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed, LPDWORD returned) {
  if (!LookupPrinter(printer)) return FALSE;
  if (level != 1) return Fail(ERROR_INVALID_LEVEL);
  if (!needed || !returned) return Fail(ERROR_INVALID_PARAMETER);
  // Read once for both passes, so a registry change in between cannot make the filling need more
  // room than was measured.
  std::vector<FormEntry> forms = AllForms();
  // The fixed-size records take the front of the buffer, and this is the space kept for them.
  size_t fixed = forms.size() * sizeof(Record);
  Packer<Char> measure(nullptr, 0, fixed);
  for (const FormEntry& form : forms) (void)measure.String(form.name);
  *needed = measure.Needed();
  *returned = 0;
  if (!buffer || size < measure.Needed()) return Fail(ERROR_INSUFFICIENT_BUFFER);
  Packer<Char> fill(buffer, size, fixed);
  auto* records = reinterpret_cast<Record*>(buffer);
  for (size_t i = 0; i < forms.size(); ++i) {
    records[i] = Record{forms[i].flags, fill.String(forms[i].name), forms[i].size, forms[i].area};
  }
  *returned = static_cast<DWORD>(forms.size());
  return TRUE;
}

}  // namespace

// The table is static, so the pointer stays valid and must not be freed.
const BuiltInForm* BuiltInForms(size_t* count) {
  *count = sizeof kForms / sizeof kForms[0];
  return kForms;
}

}  // namespace platform::spooler

bool platform::GetFormSize(int paperId, LONG* width, LONG* height) {
  size_t count = 0;
  const spooler::BuiltInForm* forms = spooler::BuiltInForms(&count);
  // Ids start at 1: paper 9 reads entry 8, A4. For 0 or 42 the result is false and the outputs
  // stay untouched. The test for less than 1 comes first because a negative id would turn into a
  // huge size_t.
  if (paperId < 1 || static_cast<size_t>(paperId) > count) return false;
  *width = forms[paperId - 1].width;
  *height = forms[paperId - 1].height;
  return true;
}

// Both exports share one template and differ only in character width and record type.
BOOL EnumFormsA(HANDLE printer, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed, LPDWORD returned) {
  return platform::spooler::EnumFormsT<CHAR, FORM_INFO_1A>(printer, level, buffer, size, needed, returned);
}

BOOL EnumFormsW(HANDLE printer, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed, LPDWORD returned) {
  return platform::spooler::EnumFormsT<WCHAR, FORM_INFO_1W>(printer, level, buffer, size, needed, returned);
}
