// DrvDeviceCapabilities: what the printer can do, from the job's merged
// DEVMODE and the paper lists.
#include <algorithm>
#include <cstring>

#include "driver/interface/DriverInterface.h"
#include "platform/spooler/winspool.h"
#include "resources/vqxr132_ids.h"
#include "support/base/text/ResourceStrings.h"
#include "support/gdi/printer/DevModeValues.h"
#include "support/system/paper/CCustomPaperForms.h"
#include "support/system/paper/CStdPaperForms.h"

namespace {

constexpr DWORD kNotSupported = static_cast<DWORD>(-1);
// The order must match the names written for DC_BINNAMES: slot 0 upper, slot 1 manual.
constexpr WORD kBinIds[] = {DMBIN_UPPER, DMBIN_MANUAL};

int FormCount() { return StdPaperForms.GetCount() + CustomPaperForms.GetCount(); }

// One index runs through the standard forms and then the custom ones: with 40 standard forms,
// index 42 is custom form 2. Ids, sizes and names all use this order, so entry i means the same
// paper in each answer.
const PaperForm* FormAt(int index) {
  const int standard = StdPaperForms.GetCount();
  return index < standard ? StdPaperForms.GetAt(index) : CustomPaperForms.GetAt(index - standard);
}

// `index` counts elements of T, so the type of `value` sets the spacing in the caller's buffer and
// must be the element type the capability calls for.
template <class T>
void Put(void* output, int index, T value) {
  std::memcpy(static_cast<BYTE*>(output) + static_cast<size_t>(index) * sizeof(T), &value, sizeof(T));
}

// `text` into slot `index` of `slotSize` characters, cut to the slot (a
// text that fills it has no terminator).
void PutText(void* output, int index, int slotSize, LPCWSTR text) {
  WCHAR* slot = static_cast<WCHAR*>(output) + static_cast<size_t>(index) * slotSize;
  // Zeroing the whole slot first terminates a shorter text and leaves none of the buffer's old
  // content behind it.
  std::fill_n(slot, slotSize, WCHAR(0));
  for (int i = 0; i < slotSize && text[i]; ++i) slot[i] = text[i];
}

// The standard resolutions with the job's own one in its place when it is
// not among them.
DWORD Resolutions(WORD own, void* output) {
  LONG list[std::size(kStandardResolutions) + 1];
  int count = 0;
  // Starting as true for a standard resolution keeps it from being listed twice.
  bool placed = std::find(std::begin(kStandardResolutions), std::end(kStandardResolutions), own) !=
                std::end(kStandardResolutions);
  for (LONG standard : kStandardResolutions) {
    // Inserting before the first larger entry keeps the list ascending: 400 goes between 360 and
    // 600 and the count becomes 8.
    if (!placed && own < standard) list[count++] = own, placed = true;
    list[count++] = standard;
  }
  // A resolution above the largest standard one, such as 2400, is still unplaced here and goes
  // last.
  if (!placed) list[count++] = own;
  // Each resolution takes two LONGs, horizontal then vertical, with the same value in both.
  for (int i = 0; output && i < count; ++i) Put(output, 2 * i, list[i]), Put(output, 2 * i + 1, list[i]);
  return static_cast<DWORD>(count);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) DWORD DrvDeviceCapabilities(HANDLE printer, LPWSTR device,
                                                                              WORD capability, void* output,
                                                                              DEVMODEW* devMode) {
  XDM xdm;
  // The merge runs before the switch, so the DEVMODE answers reflect the printer's settings
  // together with the caller's.
  BuildMergedDevMode(printer, nullptr, device, devMode, xdm);
  const int forms = FormCount();
  switch (capability) {
    case DC_FIELDS:
      return xdm.dm.dmFields;
    case DC_PAPERS:
      for (int i = 0; output && i < forms; ++i) {
        const int custom = i - StdPaperForms.GetCount();
        // A negative `custom` marks a standard form, which carries its own id. A custom form's id
        // comes from its position, so it shifts when the custom list changes order.
        Put(output, i, static_cast<WORD>(custom < 0 ? FormAt(i)->id : kFirstCustomPaperId + custom));
      }
      return static_cast<DWORD>(forms);
    case DC_PAPERSIZE:
      // Tenths of a millimetre, cut toward zero.
      for (int i = 0; output && i < forms; ++i) {
        // Width and height form one pair per form: a width of 215900 is answered as 2159.
        Put(output, 2 * i, FormAt(i)->width / 100), Put(output, 2 * i + 1, FormAt(i)->height / 100);
      }
      return static_cast<DWORD>(forms);
    case DC_BINS:
      for (int i = 0; output && i < 2; ++i) Put(output, i, kBinIds[i]);
      return 2;
    case DC_DUPLEX:
      return 0;
    case DC_SIZE:
      return xdm.dm.dmSize;
    case DC_EXTRA:
      return xdm.dm.dmDriverExtra;
    case DC_VERSION:
      return xdm.dm.dmSpecVersion;
    case DC_DRIVER:
      return xdm.dm.dmDriverVersion;
    case DC_BINNAMES:
      if (output) {
        // The extra character lets a name fill all of its slot without losing its last letter to
        // the terminator. The buffer is used twice, so the first name must be copied out before
        // the second is loaded.
        WCHAR name[CCHBINNAME + 1];
        PutText(output, 0, CCHBINNAME, LoadStringArgs(name, CCHBINNAME + 1, kStrBinUpper));
        PutText(output, 1, CCHBINNAME, LoadStringArgs(name, CCHBINNAME + 1, kStrBinManual));
      }
      return 2;
    case DC_ENUMRESOLUTIONS:
      return Resolutions(xdm.priv.Resolution, output);
    case DC_FILEDEPENDENCIES:
      // The list of dependent files is empty: a lone terminator and a count of 0.
      if (output) *static_cast<WCHAR*>(output) = 0;
      return 0;
    case DC_TRUETYPE:
      return DCTT_DOWNLOAD | DCTT_SUBDEV;
    case DC_PAPERNAMES:
      for (int i = 0; output && i < forms; ++i) PutText(output, i, CCHPAPERNAME, FormAt(i)->name);
      return static_cast<DWORD>(forms);
    case DC_ORIENTATION:
      // Landscape is portrait turned by 270 degrees.
      return 270;
    case DC_COPIES:
      return 1;
    default:
      return kNotSupported;
  }
}
