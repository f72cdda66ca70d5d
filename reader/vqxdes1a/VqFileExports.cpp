// The exports that open and close a file and answer for the file and the
// document.
#include <new>

#include "platform/base/codepage.h"
#include "reader/vqxdes1a/VqHandle.h"
#include "reader/vqxdes1a/VqReader.h"
#include "support/system/ErrorReporter.h"

// A null path fails without a report, unlike the other failures. The renderer is made first and
// opened second, and its address is given out only when both worked, so a handle that is not null
// has been through a successful Open.
HVQFILE WINAPI VqOpenFile(LPCSTR path, int readWrite, int deleteOnClose) {
  if (!path) return nullptr;
  CVqRenderer* renderer = nullptr;
  try {
    // The exception is caught here because callers bind to a C interface and expect a null handle
    // when memory runs out.
    renderer = new CVqRenderer;
  } catch (const std::bad_alloc&) {
    ShowInternalError(TEXT("could not create memory for the Quillmark file"));
    return nullptr;
  }
  // The file object reports why the file did not open.
  if (!renderer->Open(path, readWrite, deleteOnClose, nullptr)) {
    delete renderer;
    return nullptr;
  }
  return HandleOf(renderer);
}

// Only null is recognised as no handle. The handle is the object's address, so after the delete it
// must not be passed to any export again, this one included.
void WINAPI VqCloseFile(HVQFILE handle) {
  CVqRenderer* renderer = RendererOf(handle);
  if (!renderer) return;
  renderer->Close();
  delete renderer;
}

// A caller has two values to test for: null for a null handle, INVALID_HANDLE_VALUE for an object
// with no file open.
HANDLE WINAPI VqGetFileHandle(HVQFILE handle) { return handle ? RendererOf(handle)->GetFileHandle() : nullptr; }

LPCSTR WINAPI VqGetFileName(HVQFILE handle) { return handle ? RendererOf(handle)->GetFileName() : kNoString; }

DWORD WINAPI VqGetFileSize(HVQFILE handle) { return handle ? RendererOf(handle)->GetFileSize() : 0; }

DWORD WINAPI VqGetFileVer(HVQFILE handle) { return handle ? RendererOf(handle)->GetFileVersion() : 0; }

WORD WINAPI VqGetDriverVer(HVQFILE handle) { return handle ? RendererOf(handle)->GetDriverVersion() : 0; }

BOOL WINAPI VqIsUnicode(HVQFILE handle) { return handle ? RendererOf(handle)->IsUnicode() : FALSE; }

LPCSTR WINAPI VqGetComputerName(HVQFILE handle) { return handle ? RendererOf(handle)->GetComputerName() : kNoString; }

LPCSTR WINAPI VqGetJobName(HVQFILE handle) { return handle ? RendererOf(handle)->GetJobName() : kNoString; }

int WINAPI VqSetJobName(HVQFILE handle, LPCSTR name) { return handle ? RendererOf(handle)->SetJobName(name) : 0; }

int WINAPI VqGetModuleName(HVQFILE handle, LPSTR buffer, int size) {
  if (!buffer) return 0;
  // The terminator is written before `size` is looked at, so a buffer that is given must have room
  // for one character even when `size` is 0.
  buffer[0] = 0;
  if (!handle || size <= 0) return 0;
  // With `size` 5 and a 9-character name, 4 characters and the terminator are copied and the
  // result is 4; the result does not tell that the name was cut.
  lstrcpynA(buffer, RendererOf(handle)->GetModuleName(), size);
  return lstrlenA(buffer);
}

LPCSTR WINAPI VqGetPrintToFile(HVQFILE handle) { return handle ? RendererOf(handle)->GetPrintToFile() : kNoString; }

int WINAPI VqGetReadWrite(HVQFILE handle) { return handle ? RendererOf(handle)->GetReadWrite() : 0; }

HVQFILE WINAPI VqSetReadWrite(HVQFILE handle, int readWrite) {
  if (handle) RendererOf(handle)->SetReadWrite(readWrite);
  return handle;
}

BOOL WINAPI VqGetAppData(HVQFILE handle, DWORD key, const BYTE** data, DWORD* size) {
  // Both outputs are cleared before any test, so after FALSE the caller finds null and 0 and not
  // old values. The lookup itself needs both pointers.
  if (data) *data = nullptr;
  if (size) *size = 0;
  if (!handle || !data || !size) return FALSE;
  return RendererOf(handle)->GetAppData(key, data, size) ? TRUE : FALSE;
}

int WINAPI VqSetAppData(HVQFILE handle, DWORD key, const BYTE* data, int size) {
  return handle ? RendererOf(handle)->SetAppData(key, data, size) : 0;
}
