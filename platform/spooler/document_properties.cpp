// The driver's side of DEVMODEs: its default, DocumentProperties and
// DeviceCapabilities, answered by the driver's configuration module where
// it has one, else from the driver's description.
#include <algorithm>
#include <cstring>

#include "platform/base/codepage.h"
#include "platform/base/error.h"
#include "platform/spooler/driver_ui.h"
#include "platform/spooler/internal/config_module.h"
#include "platform/spooler/internal/spooler_forms.h"
#include "platform/spooler/internal/spooler_store.h"
#include "platform/spooler/winspool.h"
#include "platform/user/messagebox.h"

namespace platform::spooler {

namespace {

// Serves the A and W calls through shared templates that work on UTF-16 DEVMODE bytes inside, the
// public part followed by the driver's private part, and turn to ANSI only at the edges. The
// module helpers return false to mean "no such entry point, use the description"; true means the
// answer, even an error, is final. On the description path DocumentProperties starts from the
// stored or default settings, merges the caller's fields into them, then prompts, stores and
// copies out in that order, so that a cancelled prompt changes nothing.
constexpr WORD kDriverVersion = 0x0100;

// Keeps dmFormName in step with dmPaperSize, so it has to run after the paper size is set. Paper
// sizes count from 1 and the table from 0: size 9 takes forms[8]. A size outside the table leaves
// the name empty. The name is cut to CCHFORMNAME - 1 characters, and the memset supplies the
// terminator.
void SetFormName(DEVMODEW& devMode) {
  size_t count = 0;
  const BuiltInForm* forms = BuiltInForms(&count);
  std::memset(devMode.dmFormName, 0, sizeof devMode.dmFormName);
  if (devMode.dmPaperSize >= 1 && static_cast<size_t>(devMode.dmPaperSize) <= count) {
    Text name = forms[devMode.dmPaperSize - 1].name;
    std::copy_n(name.begin(), std::min<size_t>(name.size(), CCHFORMNAME - 1), devMode.dmFormName);
  }
}

// Works on a copy, so changes reach the bytes only when the caller copies the structure back. The
// bytes must hold at least a whole DEVMODEW, as no length is checked here.
DEVMODEW Header(const Bytes& bytes) {
  DEVMODEW head;
  std::memcpy(&head, bytes.data(), sizeof head);
  return head;
}

// Takes the fields of `input` that the driver supports.
void MergeInput(const DriverModel& model, const Bytes& input, Bytes* devMode) {
  DEVMODEW in = Header(input), out = Header(*devMode);
  // A field counts only when the caller marked it in dmFields and the model lists it too; the rest
  // keep the value already in devMode.
  DWORD fields = in.dmFields & model.fields;
  // Copies one member unchecked and marks it as set. Fields that need a range check or a side
  // effect are handled by hand instead.
  auto take = [&](DWORD bit, auto member) {
    if (fields & bit) {
      out.*member = in.*member;
      out.dmFields |= bit;
    }
  };
  if ((fields & DM_ORIENTATION) && (in.dmOrientation == DMORIENT_PORTRAIT || in.dmOrientation == DMORIENT_LANDSCAPE)) {
    out.dmOrientation = in.dmOrientation;
  }
  // Zero and negative sizes are ignored. An accepted size also rewrites the form name, so the two
  // cannot disagree.
  if ((fields & DM_PAPERSIZE) && in.dmPaperSize > 0) {
    out.dmPaperSize = in.dmPaperSize;
    SetFormName(out);
  }
  take(DM_PAPERLENGTH, &DEVMODEW::dmPaperLength);
  take(DM_PAPERWIDTH, &DEVMODEW::dmPaperWidth);
  take(DM_SCALE, &DEVMODEW::dmScale);
  // Too many copies are lowered to the model's limit, while 0 or less keeps the present number:
  // with a limit of 99, 500 becomes 99 and 0 changes nothing.
  if ((fields & DM_COPIES) && in.dmCopies >= 1) out.dmCopies = std::min(in.dmCopies, model.maxCopies);
  take(DM_DEFAULTSOURCE, &DEVMODEW::dmDefaultSource);
  take(DM_PRINTQUALITY, &DEVMODEW::dmPrintQuality);
  take(DM_COLOR, &DEVMODEW::dmColor);
  if ((fields & DM_DUPLEX) && model.duplex) out.dmDuplex = in.dmDuplex;
  take(DM_YRESOLUTION, &DEVMODEW::dmYResolution);
  take(DM_TTOPTION, &DEVMODEW::dmTTOption);
  take(DM_COLLATE, &DEVMODEW::dmCollate);
  take(DM_BITSPERPEL, &DEVMODEW::dmBitsPerPel);
  // The caller's form name counts only when no paper size came with it, since a paper size has
  // already chosen the name above.
  if ((fields & DM_FORMNAME) && !(fields & DM_PAPERSIZE)) {
    std::memcpy(out.dmFormName, in.dmFormName, sizeof out.dmFormName);
    // The caller's name may fill the whole array, so the last character is forced to be the
    // terminator.
    out.dmFormName[CCHFORMNAME - 1] = 0;
  }
  std::memcpy(devMode->data(), &out, sizeof out);
  // The driver reads its own private part only.
  if (in.dmDriverExtra == model.privateSize && input.size() >= sizeof(DEVMODEW) + in.dmDriverExtra) {
    // Private data is copied only when its declared size equals this driver's and the input really
    // holds that many bytes. The equal size also keeps the copy inside devMode, which was made
    // with model.privateSize bytes after the public part.
    std::memcpy(devMode->data() + sizeof(DEVMODEW), input.data() + sizeof(DEVMODEW), in.dmDriverExtra);
  }
}

// Writes no terminator and does not clear the rest, so callers fill the slot with zeros first. The
// overload lets the templates call one name for both widths.
void PutSlotText(const Text& name, WCHAR* slot, int slotSize) {
  std::copy_n(name.begin(), std::min<size_t>(name.size(), static_cast<size_t>(slotSize)), slot);
}

// In the ANSI code page, character by character, so that a name cut to the
// slot never ends in half a double-byte character.
void PutSlotText(const Text& name, CHAR* slot, int slotSize) {
  int used = 0;
  for (char16_t unit : name) {
    if (unit == 0) break;
    CHAR bytes[4];
    int length = WideCharToMultiByte(CP_ACP, 0, &unit, 1, bytes, sizeof bytes, nullptr, nullptr);
    // Stops at the first character that does not fit whole. With 23 of 24 bytes used, a two-byte
    // character is left out and the last byte stays the zero the caller put there.
    if (length <= 0 || used + length > slotSize) break;
    std::copy_n(bytes, length, slot + used);
    used += length;
  }
}

// The slot size of a capability whose answer is a row of texts, or 0.
int TextSlotSize(WORD capability) {
  switch (capability) {
    case DC_BINNAMES:
      return CCHBINNAME;
    case DC_PAPERNAMES:
    case DC_FILEDEPENDENCIES:
      return CCHPAPERNAME;
    default:
      return 0;
  }
}

// A printer handle for a call into the configuration module: the caller's,
// or one opened for use and closed with the object.
class CallHandle {
 public:
  // Given a null handle it opens the printer by name. If that fails Get() returns null and the
  // module is still called, without a handle.
  CallHandle(HANDLE given, const Text& printer) : handle_(given) {
    if (!handle_ && !OpenPrinterW(printer.c_str(), &handle_, nullptr)) handle_ = nullptr;
    // The handle differs from the given one only when it was opened here, so the destructor never
    // closes the caller's handle, nor a null one.
    owned_ = handle_ != given;
  }
  ~CallHandle() {
    if (owned_) ClosePrinter(handle_);
  }
  // A copy would close the same handle a second time.
  CallHandle(const CallHandle&) = delete;
  CallHandle& operator=(const CallHandle&) = delete;
  HANDLE Get() const { return handle_; }

 private:
  HANDLE handle_;
  bool owned_ = false;
};

// The caller's DEVMODE as the UTF-16 record the module reads; empty for none.
template <class DevMode>
Bytes WideInput(const DevMode* devMode) {
  if (!devMode) return Bytes();
  // The two structures differ in size because the ANSI one has 8-bit device and form names, which
  // is enough to tell them apart at compile time.
  if constexpr (sizeof(DevMode) == sizeof(DEVMODEA)) {
    return DevModeAToWBytes(devMode);
  } else {
    const BYTE* bytes = reinterpret_cast<const BYTE*>(devMode);
    // Copies as many bytes as the structure itself declares, so IsWholeInput must have accepted it
    // first.
    return Bytes(bytes, bytes + devMode->dmSize + devMode->dmDriverExtra);
  }
}

// The pointer leads into the buffer and is good only while that buffer lives and is not resized.
// An empty buffer becomes the null that tells the module there is no DEVMODE.
DEVMODEW* AsDevMode(Bytes& bytes) { return bytes.empty() ? nullptr : reinterpret_cast<DEVMODEW*>(bytes.data()); }

// Demands the exact public size for the character width and limits the private size, which bounds
// what the conversions read and allocate.
bool IsWholeInput(const DEVMODEA* devMode) {
  return devMode->dmSize == sizeof(DEVMODEA) && devMode->dmDriverExtra <= kMaxDriverExtra;
}
bool IsWholeInput(const DEVMODEW* devMode) {
  return devMode->dmSize == sizeof(DEVMODEW) && devMode->dmDriverExtra <= kMaxDriverExtra;
}

// DeviceCapabilities through the module's DrvDeviceCapabilities; false
// when the printer's driver has no module with that entry point.
template <class Char, class DevMode>
bool ModuleCapabilities(const Text& printer, WORD capability, Char* output, const DevMode* devMode, int* result) {
  // Declared first and so destroyed last: the module stays loaded until every call through the
  // function pointer is over.
  ConfigModule module(printer);
  auto capabilities = module.Get<PFN_DrvDeviceCapabilities>("DrvDeviceCapabilities");
  if (!capabilities) return false;
  // The comma expression stores -1, sets the last error and returns true, so the caller reports
  // the failure and does not fall back to the description.
  if (devMode && !IsWholeInput(devMode)) return *result = -1, Fail(ERROR_INVALID_PARAMETER), true;
  CallHandle handle(nullptr, printer);
  Bytes wide = WideInput(devMode);
  // The entry point takes a writable string, so it gets a copy and not the caller's name.
  Text name = printer;
  const int slot = TextSlotSize(capability);
  // The module's answer can go straight to the caller when the texts are already UTF-16, when the
  // capability has no texts, or when only the count is wanted.
  if (sizeof(Char) == 2 || slot == 0 || !output) {
    *result = static_cast<int>(capabilities(handle.Get(), name.data(), capability, output, AsDevMode(wide)));
    return true;
  }
  // The 8-bit call: the module writes UTF-16 texts, which come back slot by
  // slot in the ANSI code page.
  int count = static_cast<int>(capabilities(handle.Get(), name.data(), capability, nullptr, AsDevMode(wide)));
  // Zero and negative answers pass through unchanged; they would also make no usable buffer size
  // below.
  if (count <= 0) return *result = count, true;
  // One slot for each announced text: 3 bin names of 24 characters need 72 WCHARs.
  std::vector<WCHAR> texts(static_cast<size_t>(count) * slot, 0);
  count = static_cast<int>(capabilities(handle.Get(), name.data(), capability, texts.data(), AsDevMode(wide)));
  // The second answer may exceed the first. The size test keeps the loop inside texts, so with
  // room for 3 slots it reads 3 even if the module now says 5.
  for (int i = 0; i < count && static_cast<size_t>(i + 1) * slot <= texts.size(); ++i) {
    const WCHAR* from = texts.data() + static_cast<size_t>(i) * slot;
    Char* to = output + static_cast<size_t>(i) * slot;
    std::fill_n(to, slot, Char(0));
    // The text ends at the first zero, or at the slot's end when the name fills it completely.
    PutSlotText(Text(from, std::find(from, from + slot, WCHAR(0))), to, slot);
  }
  *result = count;
  return true;
}

// DocumentProperties through the module's DrvDocumentPropertySheets
// without sheet information; false when the printer's driver has no module
// with that entry point.
template <class DevMode>
bool ModuleDocumentProperties(HANDLE printer, const Text& name, DevMode* output, const DevMode* input, DWORD mode,
                              LONG* result) {
  // Calls the entry point twice: with fMode 0 to learn the size of the UTF-16 DEVMODE, then with
  // the caller's mode and a buffer of that size. The caller's own buffer is filled afterwards,
  // from that one.
  ConfigModule module(name);
  auto sheets = module.Get<PFN_DrvDocumentPropertySheets>("DrvDocumentPropertySheets");
  if (!sheets) return false;
  // The input is looked at only when the mode has DM_IN_BUFFER; without that bit a pointer to
  // anything is ignored.
  if (input && (mode & DM_IN_BUFFER) && !IsWholeInput(input)) return *result = -1, Fail(ERROR_INVALID_PARAMETER), true;
  CallHandle handle(printer, name);
  Text printerName = name;
  Bytes wideInput = (mode & DM_IN_BUFFER) ? WideInput(input) : Bytes();
  DOCUMENTPROPERTYHEADER header{};
  header.cbSize = sizeof header;
  header.hPrinter = handle.Get();
  header.pszPrinterName = printerName.data();
  header.pdmIn = AsDevMode(wideInput);
  header.fMode = 0;
  LONG wideSize = sheets(nullptr, reinterpret_cast<LPARAM>(&header));
  // Zero for the W call. For the A call it is what the two names lose when their characters shrink
  // from two bytes to one; private data has the same size in both.
  constexpr LONG kWidthDifference = static_cast<LONG>(sizeof(DEVMODEW) - sizeof(DevMode));
  // An answer smaller than the public part, errors included, cannot size a buffer and is returned
  // as it stands. A good size is reduced by the width difference for an A caller.
  if (mode == 0 || wideSize < static_cast<LONG>(sizeof(DEVMODEW))) {
    *result = wideSize < static_cast<LONG>(sizeof(DEVMODEW)) ? wideSize : wideSize - kWidthDifference;
    return true;
  }
  // Tested only after the size query, for which a null output is normal.
  if ((mode & DM_OUT_BUFFER) && !output) return *result = -1, Fail(ERROR_INVALID_PARAMETER), true;
  Bytes wideOutput(static_cast<size_t>(wideSize), 0);
  header.pdmOut = (mode & DM_OUT_BUFFER) ? AsDevMode(wideOutput) : nullptr;
  header.cbOut = (mode & DM_OUT_BUFFER) ? static_cast<DWORD>(wideSize) : 0;
  header.fMode = mode;
  *result = sheets(nullptr, reinterpret_cast<LPARAM>(&header));
  // Zero or a negative answer leaves the caller's buffer untouched, as does a mode without
  // DM_OUT_BUFFER.
  if (*result <= 0 || !header.pdmOut) return true;
  // The module may have written the public part only.
  const auto* written = reinterpret_cast<const DEVMODEW*>(wideOutput.data());
  // Copies only what the written DEVMODE declares, and never more than the buffer holds. If room
  // was made for 100 private bytes but dmDriverExtra came back 0, just the public part is copied.
  size_t size = std::min<size_t>(wideOutput.size(), sizeof(DEVMODEW) + written->dmDriverExtra);
  if constexpr (sizeof(DevMode) == sizeof(DEVMODEA)) {
    Bytes narrow = DevModeWToABytes(written);
    std::memcpy(output, narrow.data(), std::min<size_t>(narrow.size(), size - kWidthDifference));
  } else {
    std::memcpy(output, wideOutput.data(), size);
  }
  return true;
}

// A handle wins over the device name. A handle that is not found gives an empty name, which
// DocumentPropertiesT reports as ERROR_INVALID_PRINTER_NAME.
Text PrinterOf(HANDLE printer, const Text& device) {
  if (printer) {
    auto handle = LookupPrinter(printer);
    return handle ? handle->printer : Text();
  }
  return device;
}

}  // namespace

// Builds the public part from the model and leaves the private part all zeros, at the length
// dmDriverExtra declares.
Bytes DriverDefaultDevMode(const Text& printer, const DriverModel& model) {
  Bytes bytes(sizeof(DEVMODEW) + model.privateSize, 0);
  DEVMODEW devMode{};
  // Cut to leave room for a terminator, which the zeroed structure already provides.
  std::copy_n(printer.begin(), std::min<size_t>(printer.size(), CCHDEVICENAME - 1), devMode.dmDeviceName);
  devMode.dmSpecVersion = DM_SPECVERSION;
  devMode.dmDriverVersion = kDriverVersion;
  devMode.dmSize = sizeof(DEVMODEW);
  devMode.dmDriverExtra = model.privateSize;
  devMode.dmFields = model.fields;
  devMode.dmOrientation = DMORIENT_PORTRAIT;
  devMode.dmPaperSize = model.defaultPaper;
  devMode.dmScale = 100;
  devMode.dmCopies = 1;
  // The first bin in the model's list is the default one, so the order of that list matters.
  devMode.dmDefaultSource = static_cast<SHORT>(model.bins.empty() ? DMBIN_ONLYONE : model.bins.front().id);
  devMode.dmPrintQuality = static_cast<SHORT>(model.resolution);
  devMode.dmYResolution = static_cast<SHORT>(model.resolution);
  devMode.dmColor = DMCOLOR_COLOR;
  devMode.dmDuplex = 1;
  devMode.dmTTOption = DMTT_SUBDEV;
  devMode.dmBitsPerPel = 24;
  SetFormName(devMode);
  std::memcpy(bytes.data(), &devMode, sizeof devMode);
  return bytes;
}

// The user's settings go before the printer's global ones, and the driver's default comes last.
// The result is empty only when the printer has no model.
Bytes CurrentDevMode(const Text& printer) {
  DriverModel model;
  if (!GetPrinterModel(printer, &model)) return Bytes();
  for (Bytes stored : {ReadUserDevMode(printer), ReadGlobalDevMode(printer)}) {
    // A DEVMODE stored for another driver's private part is not this one's.
    if (!stored.empty() && Header(stored).dmDriverExtra == model.privateSize) return stored;
  }
  return DriverDefaultDevMode(printer, model);
}

// The return value depends on the mode: a byte count for mode 0, otherwise IDOK, IDCANCEL or -1
// with the last error set. A module's answer is returned unchanged.
template <class Char, class DevMode>
LONG DocumentPropertiesT(HWND window, HANDLE printer, const Char* device, DevMode* output, const DevMode* input,
                         DWORD mode) {
  CountCall(SpoolerCall::DocumentProperties);
  Text name = PrinterOf(printer, ToText(device));
  LONG answer = 0;
  if (!name.empty() && ModuleDocumentProperties(printer, name, output, input, mode, &answer)) return answer;
  DriverModel model;
  if (name.empty() || !GetPrinterModel(name, &model)) return Fail(ERROR_INVALID_PRINTER_NAME), -1;
  LONG size = static_cast<LONG>(sizeof(DevMode) + model.privateSize);
  if (mode == 0) return size;
  Bytes devMode = CurrentDevMode(name);
  if ((mode & DM_IN_BUFFER) && input) {
    // Has to come before the conversion and the copy below, both of which read as far as these two
    // sizes say.
    if (input->dmSize != sizeof(DevMode) || input->dmDriverExtra > kMaxDriverExtra) {
      return Fail(ERROR_INVALID_PARAMETER), -1;
    }
    Bytes wide;
    if constexpr (sizeof(Char) == 1) {
      wide = DevModeAToWBytes(input);
    } else {
      const BYTE* bytes = reinterpret_cast<const BYTE*>(input);
      wide.assign(bytes, bytes + input->dmSize + input->dmDriverExtra);
    }
    MergeInput(model, wide, &devMode);
  }
  if (mode & DM_IN_PROMPT) {
    // The driver's dialog: this machine has no screen, so it is answered as
    // an OK/Cancel box is (from the test script, or OK).
    Text text = u"Document properties of " + name;
    // Leaves before the settings are stored or copied out.
    if (MessageBoxW(window, text.c_str(), u"Document Properties", MB_OKCANCEL) != IDOK) return IDCANCEL;
  }
  // A failed write is ignored on purpose: the caller still gets the merged settings and IDOK.
  if (mode & DM_UPDATE) (void)WriteUserDevMode(name, devMode);
  if (mode & DM_OUT_BUFFER) {
    if (!output) return Fail(ERROR_INVALID_PARAMETER), -1;
    Bytes out = devMode;
    if constexpr (sizeof(Char) == 1) out = DevModeWToABytes(reinterpret_cast<const DEVMODEW*>(devMode.data()));
    // The call carries no buffer size, so the caller must have allocated what a mode 0 call
    // returned.
    std::memcpy(output, out.data(), out.size());
  }
  return IDOK;
}

// Without a module only the capabilities listed here are answered; paper names, for one, end in
// ERROR_NOT_SUPPORTED.
template <class Char, class DevMode>
int DeviceCapabilitiesT(const Char* device, WORD capability, Char* output, const DevMode* devMode) {
  int answer = 0;
  if (device && ModuleCapabilities(ToText(device), capability, output, devMode, &answer)) return answer;
  DriverModel model;
  if (!GetPrinterModel(ToText(device), &model)) return Fail(ERROR_INVALID_PRINTER_NAME), -1;
  int bins = static_cast<int>(model.bins.size());
  switch (capability) {
    case DC_FIELDS:
      return static_cast<int>(model.fields);
    case DC_DUPLEX:
      return model.duplex ? 1 : 0;
    case DC_COPIES:
      return model.maxCopies;
    case DC_TRUETYPE:
      return static_cast<int>(model.trueType);
    case DC_SIZE:
      // Depends on the caller's character width; together with DC_EXTRA it gives the size that
      // DocumentProperties reports for mode 0.
      return sizeof(DevMode);
    case DC_EXTRA:
      return model.privateSize;
    case DC_VERSION:
      return DM_SPECVERSION;
    case DC_DRIVER:
      return kDriverVersion;
    case DC_BINS:
      // A null output skips the loop and just returns the count. The ids are WORDs whatever Char
      // is, hence the byte offsets: bin 2 goes to byte 4.
      for (int i = 0; output && i < bins; ++i) {
        std::memcpy(reinterpret_cast<BYTE*>(output) + i * sizeof(WORD), &model.bins[i].id, sizeof(WORD));
      }
      return bins;
    case DC_BINNAMES:
      for (int i = 0; output && i < bins; ++i) {
        // Each name fills its 24 characters; one of 24 has no terminator.
        Char* slot = output + i * CCHBINNAME;
        std::fill_n(slot, CCHBINNAME, Char(0));
        PutSlotText(model.bins[i].name, slot, CCHBINNAME);
      }
      return bins;
    default:
      return Fail(ERROR_NOT_SUPPORTED), -1;
  }
}

}  // namespace platform::spooler

using namespace platform::spooler;
using platform::Fail;

LONG DocumentPropertiesA(HWND w, HANDLE p, LPSTR d, DEVMODEA* o, DEVMODEA* i, DWORD m) {
  return DocumentPropertiesT<CHAR, DEVMODEA>(w, p, d, o, i, m);
}
LONG DocumentPropertiesW(HWND w, HANDLE p, LPWSTR d, DEVMODEW* o, DEVMODEW* i, DWORD m) {
  return DocumentPropertiesT<WCHAR, DEVMODEW>(w, p, d, o, i, m);
}
// The second string, the port, is ignored; the device name alone selects the driver.
int DeviceCapabilitiesA(LPCSTR device, LPCSTR, WORD capability, LPSTR output, const DEVMODEA* devMode) {
  return DeviceCapabilitiesT<CHAR, DEVMODEA>(device, capability, output, devMode);
}
int DeviceCapabilitiesW(LPCWSTR device, LPCWSTR, WORD capability, LPWSTR output, const DEVMODEW* devMode) {
  return DeviceCapabilitiesT<WCHAR, DEVMODEW>(device, capability, output, devMode);
}
