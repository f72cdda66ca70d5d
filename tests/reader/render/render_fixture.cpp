// What the renderer's tests share.
#include "tests/reader/render/render_fixture.h"

namespace vqxtest {

// The callback runs between StartPage and EndPage, so it writes page records and leaves the
// document and page brackets to this function. The page rectangle covers the whole paper from 0,
// 0, so no margin shifts the drawing.
fixtures::Bytes SquarePageJob(const std::function<void(fixtures::SpoolBuilder&)>& records) {
  fixtures::SpoolBuilder builder;
  builder.StartDoc();
  fixtures::PageSetup page;
  page.paperWidth = kRenderPageSize;
  page.paperLength = kRenderPageSize;
  page.pageRect = {0, 0, kRenderPageSize, kRenderPageSize};
  builder.StartPage(page);
  records(builder);
  builder.EndPage();
  builder.EndDoc();
  return builder.Finish();
}

// The picture is written whatever DrawPage returned, so an unsuccessful draw can still be looked
// at.
int DrawOnCanvas(CVqRenderer& renderer, Canvas& canvas, const std::string& picture) {
  const RECT target{0, 0, canvas.width(), canvas.height()};
  const int result = renderer.DrawPage(0, canvas.dc(), &target, 1, 0, nullptr);
  if (!picture.empty()) canvas.Picture("renderer_" + picture);
  return result;
}

fixtures::DrawStateFields FillBrush(uint32_t reference) {
  fixtures::DrawStateFields state;
  state.mask = kStateFillBrush;
  state.fillBrush = reference;
  return state;
}

}  // namespace vqxtest
