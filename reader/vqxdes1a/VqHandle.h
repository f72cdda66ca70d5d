// The object behind a reader handle, for the library's exports.
#pragma once

#include "reader/render/CVqRenderer.h"
#include "reader/vqxdes1a/VqReader.h"

// The renderer a handle is the address of; null for a null handle.
inline CVqRenderer* RendererOf(HVQFILE handle) { return reinterpret_cast<CVqRenderer*>(handle); }
inline HVQFILE HandleOf(CVqRenderer* renderer) { return reinterpret_cast<HVQFILE>(renderer); }

// What a string function returns for a null handle.
inline constexpr char kNoString[] = "";

// Whether `page` is a page of the file (below the count of all pages).
inline bool IsPageInRange(const CVqRenderer& renderer, int page) { return page >= 0 && page < renderer.GetNumPages(1); }
