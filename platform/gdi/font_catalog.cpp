// Realizing logical fonts: the private fonts added at run time, then the
// system's fonts through fontconfig; AddFontResource and RemoveFontResource.
#include <fontconfig/fontconfig.h>

#include <cstdlib>
#include <mutex>
#include <vector>

#include "platform/base/codepage.h"
#include "platform/base/error.h"
#include "platform/base/machine.h"
#include "platform/gdi/font.h"
#include "platform/gdi/font_object.h"
#include "platform/gdi/font_resources.h"
#include "platform/kernel/paths.h"

namespace platform {
namespace {

// The faces of an added file, read once per file and kept while it stays
// added; a file that holds no font gives none.
struct AddedFaces {
  std::u16string windowsPath;
  std::string hostPath;
  std::unique_ptr<FaceSummary[]> faces;
  int count = 0;
};

struct FaceCache {
  std::mutex lock;
  std::vector<std::shared_ptr<AddedFaces>> files;
};

FaceCache& Cache() {
  static FaceCache* cache = [] {
    FaceCache* made = new FaceCache();
    OnMachineChanged([made] {
      std::lock_guard<std::mutex> guard(made->lock);
      made->files.clear();
    });
    return made;
  }();
  return *cache;
}

std::shared_ptr<AddedFaces> FacesOf(const std::u16string& windowsPath) {
  FaceCache& cache = Cache();
  std::lock_guard<std::mutex> guard(cache.lock);
  for (const auto& file : cache.files) {
    if (file->windowsPath == windowsPath) return file;
  }
  auto file = std::make_shared<AddedFaces>();
  file->windowsPath = windowsPath;
  if (HostPathFromWindows(windowsPath, &file->hostPath)) {
    // A file that is no font keeps no faces (count 0), and is not asked again.
    (void)SummarizeFontFile(file->hostPath, &file->faces, &file->count);
  }
  cache.files.push_back(file);
  return file;
}

std::u16string FaceNameOf(const LOGFONTW& font) {
  std::u16string name;
  for (int i = 0; i < LF_FACESIZE && font.lfFaceName[i] != 0; ++i) name.push_back(font.lfFaceName[i]);
  // "@Face" asks for the vertical form of Face, which is the same file.
  if (!name.empty() && name[0] == u'@') name.erase(0, 1);
  return name;
}

int Weight(const LOGFONTW& font) { return font.lfWeight == FW_DONTCARE ? FW_NORMAL : font.lfWeight; }

// Forgets the faces of files that are no longer added, so that a file added
// again under the same name is read again.
void PruneCache(const std::vector<AddedFontFile>& added) {
  FaceCache& cache = Cache();
  std::lock_guard<std::mutex> guard(cache.lock);
  std::erase_if(cache.files, [&](const std::shared_ptr<AddedFaces>& file) {
    for (const AddedFontFile& entry : added) {
      if (entry.path == file->windowsPath) return false;
    }
    return true;
  });
}

bool FindPrivate(const LOGFONTW& font, std::string* hostPath, int* index) {
  const std::u16string face = FaceNameOf(font);
  if (face.empty()) return false;
  const std::vector<AddedFontFile> addedFiles = AddedFontFiles();
  PruneCache(addedFiles);
  int best = -1;
  for (const AddedFontFile& added : addedFiles) {
    const auto file = FacesOf(added.path);
    for (int i = 0; i < file->count; ++i) {
      const FaceSummary& summary = file->faces[i];
      bool named = false;
      for (int n = 0; n < summary.nameCount && !named; ++n) named = CompareNoCase(summary.names[n], face) == 0;
      if (!named) continue;
      // Closest in weight and slant; the earliest file and face win a tie.
      const bool wantBold = Weight(font) >= 600;
      const int score = (summary.bold == wantBold ? 2 : 0) + (summary.italic == (font.lfItalic != 0) ? 1 : 0);
      if (score > best) {
        best = score;
        *hostPath = file->hostPath;
        *index = summary.index;
      }
    }
  }
  return best >= 0;
}

bool FindSystem(const LOGFONTW& font, std::string* hostPath, int* index) {
  static std::once_flag once;
  std::call_once(once, [] {
    FcInit();
    // Fontconfig keeps its configuration until FcFini; giving it back at
    // exit keeps leak checkers quiet about it.
    std::atexit([] { FcFini(); });
  });
  FcPattern* pattern = FcPatternCreate();
  if (pattern == nullptr) return false;
  const std::string face = Utf8FromUtf16(FaceNameOf(font));
  if (!face.empty()) FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(face.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(Weight(font)));
  FcPatternAddInteger(pattern, FC_SLANT, font.lfItalic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (match == nullptr) return false;
  FcChar8* file = nullptr;
  int faceIndex = 0;
  const bool found = FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch;
  if (found) {
    *hostPath = reinterpret_cast<const char*>(file);
    if (FcPatternGetInteger(match, FC_INDEX, 0, &faceIndex) != FcResultMatch) faceIndex = 0;
    // The high bits name an instance of a variable font; the face is the low part.
    *index = faceIndex & 0xFFFF;
  }
  FcPatternDestroy(match);
  return found;
}

}  // namespace

std::shared_ptr<FontFace> RealizeFontFace(const LOGFONTW& font) {
  std::string hostPath;
  int index = 0;
  if (FindPrivate(font, &hostPath, &index) || FindSystem(font, &hostPath, &index)) {
    return FontFace::Open(hostPath, index);
  }
  return nullptr;
}

}  // namespace platform
