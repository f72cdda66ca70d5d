// Font objects and their services.
#include "platform/ddi/internal/engine_font.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/base/error.h"

namespace platform::ddi {

namespace {

constexpr DWORD kOs2Tag = 0x322F534F;         // "OS/2" in file order
constexpr DWORD kCollectionTag = 0x66637474;  // "ttcf"
// The largest font file handed to a driver.
constexpr DWORD kMaxFontFile = 64 * 1024 * 1024;

std::atomic<ULONG> fontUniq{1};

// One identity per font file and face, for iTTUniq.
ULONG_PTR FileIdentity(const FontFace& face) {
  static std::mutex lock;
  static std::map<std::pair<std::string, int>, ULONG_PTR> ids;
  std::lock_guard<std::mutex> guard(lock);
  // The number is worked out before the insertion, so ids start at 1. A known file and face keeps
  // its first number, and as entries aren't removed, no number is given out twice.
  auto [it, added] = ids.emplace(std::make_pair(face.HostPath(), face.Index()), ids.size() + 1);
  (void)added;
  return it->second;
}

// Font tables are big-endian: the bytes 0x01 0x90 read as 400.
WORD Word(const BYTE* p) { return static_cast<WORD>((p[0] << 8) | p[1]); }

}  // namespace

EngineFont::EngineFont(std::shared_ptr<FontFace> face, const LOGFONTW& logFont, double emPixels, double xScale,
                       double angle, FLONG simulations, LONG dpi)
    : FONTOBJ{}, face_(std::move(face)), emPixels_(emPixels), xScale_(xScale), angle_(angle), xform_(XFORML{}) {
  // New for every font object, unlike iTTUniq, which objects on the same file and face share.
  iUniq = fontUniq++;
  // Faces are numbered from 1 here and from 0 in FontFace.
  iFace = static_cast<ULONG>(face_->Index()) + 1;
  flFontType = (face_->IsSfnt() ? FO_TYPE_TRUETYPE : 0) | simulations;
  iTTUniq = FileIdentity(*face_);
  iFile = iTTUniq;
  sizLogResPpi = SIZE{dpi, dpi};
  // Keeps the scale below from dividing by zero when the face reports no em size.
  const double units = face_->UnitsPerEm() > 0 ? face_->UnitsPerEm() : 1;
  const double s = emPixels / units;
  const double c = std::cos(angle), n = std::sin(angle);
  // Maps font units to device pixels. At 100 pixels per em of 1000 units and angle 0, both scales
  // are 0.1 and 500 units become 50 pixels. The horizontal stretch applies to the glyph's x axis
  // alone, and the minus sign makes a positive angle raise the baseline, as device y grows
  // downwards.
  xform_.matrix = XFORML{static_cast<FLOATL>(s * xScale * c),
                         static_cast<FLOATL>(-s * xScale * n),
                         static_cast<FLOATL>(s * n),
                         static_cast<FLOATL>(s * c),
                         0,
                         0};
  cxMax = static_cast<ULONG>(std::lround(emPixels * xScale));
  BuildMetrics(logFont);
}

void EngineFont::BuildMetrics(const LOGFONTW& logFont) {
  IFIMETRICS m{};
  BYTE os2[96] = {};
  const DWORD os2Size = face_->IsSfnt() ? face_->Data(kOs2Tag, 0, os2, sizeof os2) : 0;
  // The last field read starts at offset 76 and takes two bytes, hence 78. The error value
  // 0xFFFFFFFF needs its own test, because it would pass the size check.
  const bool haveOs2 = os2Size != 0xFFFFFFFF && os2Size >= 78;
  m.usWinWeight = haveOs2 ? Word(os2 + 4) : static_cast<USHORT>(face_->Bold() ? 700 : 400);
  m.fsType = haveOs2 ? static_cast<USHORT>(Word(os2 + 8) & 0x000E) : 0;
  m.fsSelection = haveOs2
                      ? static_cast<USHORT>(Word(os2 + 62) & 0x007F)
                      : static_cast<USHORT>((face_->Italic() ? FM_SEL_ITALIC : 0) | (face_->Bold() ? FM_SEL_BOLD : 0));
  // Underline and strikeout come from the requested font, so they are added to whatever style bits
  // the file gives.
  if (logFont.lfUnderline) m.fsSelection |= FM_SEL_UNDERSCORE;
  if (logFont.lfStrikeOut) m.fsSelection |= FM_SEL_STRIKEOUT;
  m.fwdAveCharWidth = haveOs2 ? static_cast<SHORT>(Word(os2 + 2)) : 0;
  m.fwdWinAscender = haveOs2 ? static_cast<SHORT>(Word(os2 + 74)) : 0;
  m.fwdWinDescender = haveOs2 ? static_cast<SHORT>(Word(os2 + 76)) : 0;
  m.fwdUnitsPerEm = static_cast<SHORT>(face_->UnitsPerEm());
  m.jWinCharSet = logFont.lfCharSet == 1 ? 0 : logFont.lfCharSet;  // DEFAULT_CHARSET realizes as ANSI
  m.jWinPitchAndFamily = logFont.lfPitchAndFamily;
  m.flInfo = face_->IsSfnt() && face_->TrueTypeOutlines() ? FM_INFO_TECH_TRUETYPE : 0;

  // The names follow the structure, each with its terminating zero.
  const std::u16string family = face_->Family();
  const std::u16string style = face_->Name(2);
  // A face without a full name uses its family name, and the unique name repeats the full one.
  const std::u16string full = face_->Name(4).empty() ? family : face_->Name(4);
  const std::u16string names[4] = {family, style, full, full};
  size_t at = sizeof(IFIMETRICS);
  // Offsets count bytes from the start of the structure. A family name of 5 characters takes 12
  // bytes with its zero, so the style name starts 12 bytes after it.
  PTRDIFF* offsets[4] = {&m.dpwszFamilyName, &m.dpwszStyleName, &m.dpwszFaceName, &m.dpwszUniqueName};
  for (int i = 0; i < 4; ++i) {
    *offsets[i] = static_cast<PTRDIFF>(at);
    at += (names[i].size() + 1) * sizeof(WCHAR);
  }
  m.cjThis = static_cast<ULONG>(at);
  ifi_.assign(at, 0);
  // The structure is copied only now, when its offsets and total size are filled in.
  std::memcpy(ifi_.data(), &m, sizeof m);
  for (int i = 0; i < 4; ++i)
    std::memcpy(ifi_.data() + *offsets[i], names[i].c_str(), (names[i].size() + 1) * sizeof(WCHAR));
}

PVOID EngineFont::File(ULONG* size) {
  if (!fileRead_) {
    // Set before reading, so a font whose file can't be had isn't read again on each request.
    fileRead_ = true;
    // The collection tag asks for the whole collection file, and 0 for the font's own data when
    // that gives nothing usable.
    for (DWORD table : {kCollectionTag, 0u}) {
      const DWORD length = face_->Data(table, 0, nullptr, 0);
      if (length == 0xFFFFFFFF || length == 0 || length > kMaxFontFile) continue;
      file_.resize(length);
      if (face_->Data(table, 0, file_.data(), length) == length) break;
      // A short read is discarded, so a driver gets a complete file or none.
      file_.clear();
    }
  }
  if (size) *size = static_cast<ULONG>(file_.size());
  // The bytes belong to the font object, so the pointer is good for as long as the object lives.
  return file_.empty() ? nullptr : file_.data();
}

}  // namespace platform::ddi

IFIMETRICS* FONTOBJ_pifi(FONTOBJ* pfo) { return pfo ? platform::ddi::FontOf(pfo)->Metrics() : nullptr; }

XFORMOBJ* FONTOBJ_pxoGetXform(FONTOBJ* pfo) { return pfo ? platform::ddi::FontOf(pfo)->Xform() : nullptr; }

PVOID FONTOBJ_pvTrueTypeFontFile(FONTOBJ* pfo, ULONG* pcjFile) {
  // Cleared first, so a null font also reports a size of zero.
  if (pcjFile) *pcjFile = 0;
  if (pfo == nullptr) return nullptr;
  return platform::ddi::FontOf(pfo)->File(pcjFile);
}
