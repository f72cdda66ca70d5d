// What the renderer's tests share: one-page jobs on a square page whose
// spool units are the canvas's pixels, and drawing them onto a canvas.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "reader/player/DrawState.h"
#include "reader/render/CVqRenderer.h"
#include "testing/SpoolBuilder.h"
#include "tests/platform/gdi/canvas.h"

namespace vqxtest {

// The page's side in spool units: a canvas of this size draws it 1:1.
constexpr int kRenderPageSize = 64;

// A job of one kRenderPageSize square page holding what `records` writes.
fixtures::Bytes SquarePageJob(const std::function<void(fixtures::SpoolBuilder&)>& records);

// Draws page 0 onto the whole canvas, fitted to the paper, and writes the
// picture as renderer_<picture>.png unless `picture` is empty; DrawPage's
// result.
int DrawOnCanvas(CVqRenderer& renderer, Canvas& canvas, const std::string& picture);

// A renderer that keeps its reports instead of showing them.
class CTestRenderer : public CVqRenderer {
 public:
  int ReportError(ErrorCode code, LPCSTR, LPCSTR) override {
    errors.push_back(code);
    return 1;
  }
  std::vector<int> errors;
};

// A drawing state that changes the fill brush only.
fixtures::DrawStateFields FillBrush(uint32_t reference);

}  // namespace vqxtest
