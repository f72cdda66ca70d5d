// Writes the seed files of the spool-file fuzz target into a folder: jobs
// of the builder in every format version, TOC form and trailer form, with
// compressed records and every page record the decoders read, and
// collections of them.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "testing/CollectionBuilder.h"
#include "testing/LittleEndianBytes.h"
#include "testing/SpoolBuilder.h"
#include "testing/SpoolJobs.h"

using namespace fixtures;

namespace {

// Bytes go out in binary mode, unchanged, and an existing file of that name is replaced. The
// stream creates no folder, so `folder` must already exist.
void Write(const std::string& folder, const std::string& name, const Bytes& bytes) {
  std::ofstream out(folder + "/" + name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The page records are the same in each job; only the version, TOC form, trailer form and
// compression vary, so seeds from different calls differ in their framing and not in what they
// draw.
Bytes Job(uint32_t version, TocLayout toc, TrailerLayout trailerLayout, bool compress) {
  JobOptions options;
  options.formatVersion = version;
  options.toc = toc;
  options.compress = compress;
  SpoolBuilder b(options);
  b.StartDoc();
  b.Brush(0, 0x00FF00);
  b.StartPage();
  std::vector<Rect16> rects;
  // Squares of side 9 step down the diagonal and overlap: the first is {0, 0, 9, 9}, the last {39,
  // 39, 48, 48}. `i + 9` is an int, so it needs the cast inside the braces.
  for (int16_t i = 0; i < 40; ++i) {
    rects.push_back(Rect16{i, i, static_cast<int16_t>(i + 9), static_cast<int16_t>(i + 9)});
  }
  b.ClipRects(rects);
  b.Path(op::FillPath, 0, {Subpath{0x0B, {Point16{0, 0}, Point16{0, 10}, Point16{20, 10}, Point16{20, 0}}}});
  const std::vector<Subpath> many(70, Subpath{0x03, {Point16{1, 1}, Point16{5, 1}, Point16{5, 9}}});
  b.PathEx(op::FillPathEx, 1, many);
  b.Shape(7, {Point16{1, 2}, Point16{30, 40}, Point16{5, 5}});
  b.FillRect(0x5A, Rect16{1, 2, 3, 4});
  b.SaveClip();
  b.ClipReset();
  b.RestoreClip();
  b.EndPage(Rect16{0, 0, 40, 49});
  b.BlankPage();
  b.StartPageEx(PageSetup(), 0x81, -2);
  b.EndPage();
  b.EndDoc();
  TrailerContents trailer = OnePageTrailer();
  trailer.layout = trailerLayout;
  trailer.embFaceNames = {{{"~VQX0001", "Serif"}}};
  return b.Finish(trailer);
}

// XOR-mask-XOR sequences of every kind, with clip records and images in
// them, for the player's look-ahead.
Bytes XorJob() {
  JobOptions options;
  options.compress = true;
  SpoolBuilder b(options);
  b.StartDoc();
  b.StartPage();
  // One-bit rows are padded to four bytes: 64 pixels take 8 bytes, so 8 rows need 64; the mask's 8
  // pixels take 1 byte padded to 4, so its 8 rows need 32. A change of size must change the byte
  // counts too.
  const Bytes x = PackedDib(64, 8, 1, {0x000000, 0xFFFFFF}, Bytes(64, 0x3C));
  const Bytes mask = PackedDib(8, 8, 1, {0xFFFFFF, 0x000000}, Bytes(32, 0xC3));
  // 64 by 8, the size of `x`; the 8 by 8 mask is stretched to eight times its width.
  const Rect16 at = {10, 10, 74, 18};
  // Only the first pass adds the mask, so the order is XOR image, clip, mask, XOR image, clip.
  for (int copy = 0; copy < 2; ++copy) {
    b.Dib(0x66, {0, 0, 64, 8}, at, x);
    b.ClipRects({Rect16{0, 0, 50, 50}});
    if (copy == 0) b.Dib(0x88, {0, 0, 8, 8}, at, mask);
  }
  DrawStateFields fill;
  fill.mask = 0x000C;
  fill.fillBrush = 0x400000FF;
  fill.fillRop2 = 13;
  b.DrawState(fill);
  // Here the XOR pair is a pattern fill (0x5A), with four different records between its two
  // halves.
  for (int copy = 0; copy < 2; ++copy) {
    b.FillRect(0x5A, Rect16{5, 5, 60, 20});
    if (copy == 0) {
      b.Jpeg(0xCC, {0, 0, 8, 8}, at, Bytes{0xFF, 0xD8, 0xFF, 0xD9});
      b.Dib(0x88, {0, 0, 8, 8}, at, mask);
      b.Shape(4, {Point16{8, 8}, Point16{40, 18}});
      b.FillRect(0xF0, Rect16{8, 8, 30, 18});
    }
  }
  // The same path is filled with XOR (7), copy (13) and XOR again. `fill` is reused, so its brush
  // value stays as set above.
  for (uint8_t rop2 : {7, 13, 7}) {
    fill.mask = 0x0004;
    fill.fillRop2 = rop2;
    b.DrawState(fill);
    b.Path(op::FillPath, 0, {Subpath{0x0B, {Point16{0, 0}, Point16{0, 10}, Point16{20, 10}, Point16{20, 0}}}});
  }
  b.EndPage(Rect16{0, 0, 80, 60});
  b.EndDoc();
  return b.Finish(OnePageTrailer());
}

// Every shape, short text records in a double-byte font (longer than a
// piece of placement once converted), and vertical text.
Bytes ShapesAndTextJob() {
  SpoolBuilder b;
  b.StartDoc();
  b.StartPage();
  b.Shape(1, {Point16{10, 10}, Point16{90, 70}, Point16{90, 10}, Point16{10, 70}});
  b.Shape(2, {Point16{10, 10}, Point16{90, 70}, Point16{90, 40}, Point16{10, 70}});
  // The last two points coincide, a degenerate case that shapes 1 and 2 do not have.
  b.Shape(5, {Point16{10, 10}, Point16{90, 70}, Point16{50, 10}, Point16{50, 10}});
  b.Shape(7, {Point16{10, 10}, Point16{90, 70}, Point16{300, 200}});
  FontRecord gothic;
  gothic.face = "VL Gothic";
  gothic.charSet = 128;
  TextStateFields state;
  state.mask = 0xC0;
  state.font = b.Font(gothic);
  b.TextState(state);
  // 255 UTF-16 units, but in charset 128 (Shift-JIS) each U+3042 takes two bytes: 201 + 2 * 54 =
  // 309 bytes.
  std::u16string text(201, u'a');
  text.append(54, u'\u3042');
  b.TextUtf16(text, Point16{10, 100}, std::vector<int16_t>(text.size(), 4));
  FontRecord vertical;
  vertical.face = "@DejaVu Sans";
  // A zero diagonal with opposite signs beside it makes a quarter turn at a scale of 50 / 2048,
  // without mirroring.
  vertical.transform[0] = vertical.transform[3] = 0;
  vertical.transform[1] = 50.0f / 2048;
  vertical.transform[2] = -50.0f / 2048;
  state.font = b.Font(vertical);
  b.TextState(state);
  TextRun run;
  run.wide = u"Ab\u3042";
  run.position = Point16{200, 10};
  // One advance for each UTF-16 unit of `wide`.
  run.wideAdvances = {30, 30, 60};
  b.TextEx(run);
  b.EndPage(Rect16{0, 0, 400, 200});
  b.EndDoc();
  return b.Finish(OnePageTrailer());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_spool_seeds FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];
  Write(folder, "one-page.spl", OnePageJob());
  // Versions 8 and up are compressed, the older ones are not; the explicit TOC forms go with
  // versions 8, 7 and 6.
  Write(folder, "v12-compressed.spl", Job(12, TocLayout::Auto, TrailerLayout::Auto, true));
  Write(folder, "v10-bare.spl", Job(10, TocLayout::Auto, TrailerLayout::BareOffset, true));
  Write(folder, "v9-compressed.spl", Job(9, TocLayout::Auto, TrailerLayout::Auto, true));
  Write(folder, "v8-format3.spl", Job(8, TocLayout::Format3, TrailerLayout::Auto, true));
  Write(folder, "v7-format4.spl", Job(7, TocLayout::Format4, TrailerLayout::Auto, false));
  Write(folder, "v6-format2.spl", Job(6, TocLayout::Format2, TrailerLayout::Auto, false));
  Write(folder, "v4-no-format.spl", Job(4, TocLayout::Auto, TrailerLayout::Auto, false));
  Write(folder, "xor-sequences.spl", XorJob());
  Write(folder, "shapes-and-text.spl", ShapesAndTextJob());
  Write(folder, "gzip-member.gz", GzipMember(OnePageJob()));
  Write(folder, "collection-v1.vqc",
        BuildCollection(1, {{OnePageJob(), 0, {}}, {OnePageJob(), 0, std::vector<uint32_t>{0}}}));
  Write(folder, "collection-v2.vqc", BuildCollection(2, {{OnePageJob(), 2, {}}, {OnePageJob(), 1, {}}}));
  // A member that inflates far past the length it records.
  Bytes bomb = BuildCollection(2, {{Bytes(4u << 20, 0), 1, {}}, {OnePageJob(), 2, {}}});
  // Patched after building: the member holds 4 << 20 = 4194304 zero bytes but now records 1000.
  // The 2 must match the version given to BuildCollection.
  PatchDword(bomb, CollectionLocationOffset(2, 0) + kLocation2Uncompressed, 1000);
  Write(folder, "collection-bomb.vqc", bomb);
  return 0;
}
