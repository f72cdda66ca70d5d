// The exports that draw pages, set the renderer's options and answer for
// the file's fonts.
#include "reader/vqxdes1a/VqHandle.h"
#include "reader/vqxdes1a/VqReader.h"

namespace {

// A rendering setting stored in the object behind the handle; the handle.
template <class Object>
HVQFILE StoreSetting(HVQFILE handle, void (Object::*store)(int), int value) {
  // `Object` is deduced from the setter, so setters of CVqFile work as well as those of
  // CVqRenderer: the renderer pointer converts to the class that declares the setter.
  if (handle) (RendererOf(handle)->*store)(value);
  return handle;
}

}  // namespace

int WINAPI VqDrawPage(HVQFILE handle, UINT page, HDC dc, const RECT* target, int fitMode, int forceOffscreen,
                      HBITMAP* cache) {
  CVqRenderer* renderer = RendererOf(handle);
  // The count includes deleted pages, so a deleted page passes this test. `page` is unsigned: a
  // caller's -1 arrives as 4294967295 and is refused here.
  if (!renderer || page >= static_cast<UINT>(renderer->GetNumPages(1))) return 0;
  return renderer->DrawPage(page, dc, target, fitMode, forceOffscreen, cache);
}

void WINAPI VqScalePage(HVQFILE handle, int page, const RECT* target, int fitMode, RECT* placement, RECT* device) {
  // Either output may be left out; the file object fills both.
  RECT source{}, mapped{};
  // The page number goes on unchecked, unlike in VqDrawPage. With a null handle both locals stay
  // zeroed, and that is what the outputs then receive.
  if (handle) RendererOf(handle)->ScalePage(page, target, fitMode, &source, &mapped);
  if (placement) *placement = source;
  if (device) *device = mapped;
}

int WINAPI VqParseObjects(HVQFILE handle) { return handle ? RendererOf(handle)->ParseObjects() : 0; }

// VqCallbackProc carries no parameter types, so the compiler cannot tell whether a function fits
// its slot: the caller must pair slot 0 with a RecordHook and slot 1 with a TextHook.
int WINAPI VqSetCallback(HVQFILE handle, int index, VqCallbackProc function, DWORD user) {
  return handle ? RendererOf(handle)->SetCallback(index, function, user) : 0;
}

int WINAPI VqClearCallback(HVQFILE handle, int index) {
  if (handle) RendererOf(handle)->ClearCallback(index);
  return 0;
}

// StoreSetting takes only setters without a result, and the caller needs this one's to learn
// whether the level was set.
int WINAPI VqAntiAlias(HVQFILE handle, int level) { return handle ? RendererOf(handle)->SetAntiAlias(level) : 0; }

HVQFILE WINAPI VqEnablePathEscapes(HVQFILE handle, int enable) {
  return StoreSetting(handle, &CVqRenderer::EnablePathEscapes, enable);
}

HVQFILE WINAPI VqEnableXorReduction(HVQFILE handle, int enable) {
  return StoreSetting(handle, &CVqFile::EnableXorReduction, enable);
}

HVQFILE WINAPI VqSetColoredTextType(HVQFILE handle, int type) {
  return StoreSetting(handle, &CVqRenderer::SetColoredTextType, type);
}

HVQFILE WINAPI VqSetEmbFontGraphics(HVQFILE handle, int value) {
  return StoreSetting(handle, &CVqRenderer::SetEmbFontGraphics, value);
}

HVQFILE WINAPI VqSetRespaceText(HVQFILE handle, int respace) {
  return StoreSetting(handle, &CVqFile::SetRespaceText, respace);
}

// With a null handle `*count` is not written, so a caller that sizes its array from it should set
// it to 0 before the first call.
int WINAPI VqEnumFonts(HVQFILE handle, LOGFONTA* fonts, UINT* count) {
  return handle ? RendererOf(handle)->EnumFonts(fonts, count) : 0;
}

HGLOBAL WINAPI VqGetEmbFaceNames(HVQFILE handle) { return handle ? RendererOf(handle)->GetEmbFaceNames() : nullptr; }

HGLOBAL WINAPI VqDetachEmbeddedFonts(HVQFILE handle) {
  return handle ? RendererOf(handle)->DetachEmbeddedFonts() : nullptr;
}

int WINAPI VqDumpEmbFaceNames(HVQFILE handle, HDC dc) { return handle ? RendererOf(handle)->DumpEmbFaceNames(dc) : 0; }
