// The exports that draw pages, set the renderer's options and answer for
// the file's fonts.
#include "reader/vqxdes1a/VqHandle.h"
#include "reader/vqxdes1a/VqReader.h"

int WINAPI VqDrawPage(HVQFILE handle, UINT page, HDC dc, const RECT* target, int fitMode, int forceOffscreen,
                      HBITMAP* cache) {
  CVqRenderer* renderer = RendererOf(handle);
  if (!renderer || page >= static_cast<UINT>(renderer->GetNumPages(1))) return 0;
  return renderer->DrawPage(page, dc, target, fitMode, forceOffscreen, cache);
}

void WINAPI VqScalePage(HVQFILE handle, int page, const RECT* target, int fitMode, RECT* placement, RECT* device) {
  // Either output may be left out; the file object fills both.
  RECT source{}, mapped{};
  if (handle) RendererOf(handle)->ScalePage(page, target, fitMode, &source, &mapped);
  if (placement) *placement = source;
  if (device) *device = mapped;
}

int WINAPI VqParseObjects(HVQFILE handle) { return handle ? RendererOf(handle)->ParseObjects() : 0; }

int WINAPI VqSetCallback(HVQFILE handle, int index, VqCallbackProc function, DWORD user) {
  return handle ? RendererOf(handle)->SetCallback(index, function, user) : 0;
}

int WINAPI VqClearCallback(HVQFILE handle, int index) {
  if (handle) RendererOf(handle)->ClearCallback(index);
  return 0;
}

int WINAPI VqAntiAlias(HVQFILE handle, int level) { return handle ? RendererOf(handle)->SetAntiAlias(level) : 0; }

HVQFILE WINAPI VqEnablePathEscapes(HVQFILE handle, int enable) {
  if (handle) RendererOf(handle)->EnablePathEscapes(enable);
  return handle;
}

HVQFILE WINAPI VqEnableXorReduction(HVQFILE handle, int enable) {
  if (handle) RendererOf(handle)->EnableXorReduction(enable);
  return handle;
}

HVQFILE WINAPI VqSetColoredTextType(HVQFILE handle, int type) {
  if (handle) RendererOf(handle)->SetColoredTextType(type);
  return handle;
}

HVQFILE WINAPI VqSetEmbFontGraphics(HVQFILE handle, int value) {
  if (handle) RendererOf(handle)->SetEmbFontGraphics(value);
  return handle;
}

HVQFILE WINAPI VqSetRespaceText(HVQFILE handle, int respace) {
  if (handle) RendererOf(handle)->SetRespaceText(respace);
  return handle;
}

int WINAPI VqEnumFonts(HVQFILE handle, LOGFONTA* fonts, UINT* count) {
  return handle ? RendererOf(handle)->EnumFonts(fonts, count) : 0;
}

HGLOBAL WINAPI VqGetEmbFaceNames(HVQFILE handle) { return handle ? RendererOf(handle)->GetEmbFaceNames() : nullptr; }

HGLOBAL WINAPI VqDetachEmbeddedFonts(HVQFILE handle) {
  return handle ? RendererOf(handle)->DetachEmbeddedFonts() : nullptr;
}

int WINAPI VqDumpEmbFaceNames(HVQFILE handle, HDC dc) { return handle ? RendererOf(handle)->DumpEmbFaceNames(dc) : 0; }
