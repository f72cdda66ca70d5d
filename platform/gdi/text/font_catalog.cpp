// Realizing logical fonts: the private fonts added at run time, then the
// system's fonts through fontconfig; AddFontResource and RemoveFontResource.
#include <fontconfig/fontconfig.h>

#include <cstdlib>
#include <map>
#include <mutex>
#include <tuple>
#include <vector>

#include "platform/base/codepage.h"
#include "platform/base/error.h"
#include "platform/base/machine.h"
#include "platform/gdi/font.h"
#include "platform/gdi/font_resources.h"
#include "platform/gdi/text/font_object.h"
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
  bool hidden = false;  // a hidden font resource: chosen by name, never enumerated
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
    // A font resource stands for the TrueType file it names.
    std::u16string fontFile;
    std::string fontHost;
    if (ReadFontResourceFile(file->hostPath, &fontFile, &file->hidden)) {
      file->hostPath = HostPathFromWindows(fontFile, &fontHost) ? fontHost : std::string();
    }
    // A file that is no font keeps no faces (count 0), and is not asked again.
    if (!file->hostPath.empty()) (void)SummarizeFontFile(file->hostPath, &file->faces, &file->count);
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

void InitFontconfig() {
  static std::once_flag once;
  std::call_once(once, [] {
    FcInit();
    // Fontconfig keeps its configuration until FcFini; giving it back at
    // exit keeps leak checkers quiet about it.
    std::atexit([] { FcFini(); });
  });
}

// The language a character set asks for, so that fonts that cover it rank
// first; null for the sets every Latin font serves.
const char* LanguageOf(BYTE charSet) {
  switch (charSet) {
    case SHIFTJIS_CHARSET:
      return "ja";
    case HANGEUL_CHARSET:
    case JOHAB_CHARSET:
      return "ko";
    case GB2312_CHARSET:
      return "zh-cn";
    case CHINESEBIG5_CHARSET:
      return "zh-tw";
    case GREEK_CHARSET:
      return "el";
    case RUSSIAN_CHARSET:
      return "ru";
    case HEBREW_CHARSET:
      return "he";
    case ARABIC_CHARSET:
      return "ar";
    case THAI_CHARSET:
      return "th";
    case VIETNAMESE_CHARSET:
      return "vi";
    default:
      return nullptr;
  }
}

bool HasTrueTypeOutlines(FcPattern* font) {
  FcChar8* format = nullptr;
  return FcPatternGetString(font, FC_FONTFORMAT, 0, &format) == FcResultMatch &&
         std::string(reinterpret_cast<const char*>(format)) == "TrueType";
}

bool NamesFamily(FcPattern* font, const std::u16string& face) {
  FcChar8* family = nullptr;
  for (int i = 0; FcPatternGetString(font, FC_FAMILY, i, &family) == FcResultMatch; ++i) {
    if (CompareNoCase(Utf16FromUtf8(reinterpret_cast<const char*>(family)), face) == 0) return true;
  }
  return false;
}

bool Covers(FcPattern* font, const char* language) {
  FcLangSet* languages = nullptr;
  return language == nullptr ||
         (FcPatternGetLangSet(font, FC_LANG, 0, &languages) == FcResultMatch &&
          FcLangSetHasLang(languages, reinterpret_cast<const FcChar8*>(language)) == FcLangEqual);
}

// Fontconfig's order for the description, and in it the font to use: the
// best match when it has TrueType outlines or is the very family asked for;
// otherwise (a substitute with CFF outlines) the first font with TrueType
// outlines that covers the character set's language, which the PDF writer
// can embed; the best match when there is none.
FcPattern* ChooseFont(FcFontSet* sorted, const std::u16string& face, const char* language) {
  if (sorted == nullptr || sorted->nfont <= 0) return nullptr;
  FcPattern* best = sorted->fonts[0];
  if (HasTrueTypeOutlines(best) || NamesFamily(best, face)) return best;
  for (int i = 1; i < sorted->nfont; ++i) {
    if (HasTrueTypeOutlines(sorted->fonts[i]) && Covers(sorted->fonts[i], language)) return sorted->fonts[i];
  }
  return best;
}

bool SearchSystem(const LOGFONTW& font, std::string* hostPath, int* index) {
  InitFontconfig();
  FcPattern* pattern = FcPatternCreate();
  if (pattern == nullptr) return false;
  const std::u16string face = FaceNameOf(font);
  const std::string faceText = Utf8FromUtf16(face);
  // No face asks for the default face: the configuration's sans-serif.
  FcPatternAddString(pattern, FC_FAMILY,
                     reinterpret_cast<const FcChar8*>(face.empty() ? "sans-serif" : faceText.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(Weight(font)));
  FcPatternAddInteger(pattern, FC_SLANT, font.lfItalic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  const char* language = LanguageOf(font.lfCharSet);
  if (language) FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>(language));
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcFontSet* sorted = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
  FcPatternDestroy(pattern);
  FcPattern* chosen = ChooseFont(sorted, face, language);
  FcChar8* file = nullptr;
  int faceIndex = 0;
  const bool found = chosen != nullptr && FcPatternGetString(chosen, FC_FILE, 0, &file) == FcResultMatch;
  if (found) {
    *hostPath = reinterpret_cast<const char*>(file);
    if (FcPatternGetInteger(chosen, FC_INDEX, 0, &faceIndex) != FcResultMatch) faceIndex = 0;
    // The high bits name an instance of a variable font; the face is the low part.
    *index = faceIndex & 0xFFFF;
  }
  if (sorted) FcFontSetDestroy(sorted);
  return found;
}

// What the system search found for a description, kept so that the same
// font asked for again costs no sort.
struct SystemChoices {
  using Key = std::tuple<std::u16string, int, bool, BYTE>;
  std::mutex lock;
  std::map<Key, std::pair<std::string, int>> found;
};

SystemChoices& Choices() {
  static SystemChoices* choices = [] {
    auto* made = new SystemChoices();
    OnMachineChanged([made] {
      std::lock_guard<std::mutex> guard(made->lock);
      made->found.clear();
    });
    return made;
  }();
  return *choices;
}

bool FindSystem(const LOGFONTW& font, std::string* hostPath, int* index) {
  SystemChoices& choices = Choices();
  std::u16string face = FaceNameOf(font);
  for (char16_t& c : face) c = static_cast<char16_t>(c < 0x80 ? std::tolower(c) : c);
  const SystemChoices::Key key{face, Weight(font), font.lfItalic != 0, font.lfCharSet};
  {
    std::lock_guard<std::mutex> guard(choices.lock);
    auto it = choices.found.find(key);
    if (it != choices.found.end()) {
      *hostPath = it->second.first;
      *index = it->second.second;
      return true;
    }
  }
  if (!SearchSystem(font, hostPath, index)) return false;
  std::lock_guard<std::mutex> guard(choices.lock);
  choices.found[key] = {*hostPath, *index};
  return true;
}

}  // namespace

std::vector<ListedFont> ListFonts(const std::u16string& family) {
  std::vector<ListedFont> listed;
  const std::vector<AddedFontFile> addedFiles = AddedFontFiles();
  PruneCache(addedFiles);
  for (const AddedFontFile& added : addedFiles) {
    const auto file = FacesOf(added.path);
    if (file->hidden) continue;
    for (int i = 0; i < file->count; ++i) {
      const FaceSummary& summary = file->faces[i];
      bool named = family.empty();
      for (int n = 0; n < summary.nameCount && !named; ++n) named = CompareNoCase(summary.names[n], family) == 0;
      if (named) listed.push_back({file->hostPath, summary.index});
    }
  }
  InitFontconfig();
  FcPattern* pattern = FcPatternCreate();
  FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_INDEX, nullptr);
  if (pattern == nullptr || objects == nullptr) {
    if (pattern) FcPatternDestroy(pattern);
    if (objects) FcObjectSetDestroy(objects);
    return listed;
  }
  const std::string familyText = Utf8FromUtf16(family);
  if (!family.empty()) FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(familyText.c_str()));
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  FcFontSet* set = FcFontList(nullptr, pattern, objects);
  FcPatternDestroy(pattern);
  FcObjectSetDestroy(objects);
  for (int i = 0; set != nullptr && i < set->nfont; ++i) {
    FcChar8* file = nullptr;
    int index = 0;
    if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch) continue;
    if (FcPatternGetInteger(set->fonts[i], FC_INDEX, 0, &index) != FcResultMatch) index = 0;
    // Named instances of variable fonts are their base face here.
    if ((index >> 16) != 0) continue;
    listed.push_back({reinterpret_cast<const char*>(file), index});
  }
  if (set) FcFontSetDestroy(set);
  return listed;
}

std::shared_ptr<FontFace> RealizeFontFace(const LOGFONTW& font) {
  std::string hostPath;
  int index = 0;
  if (FindPrivate(font, &hostPath, &index) || FindSystem(font, &hostPath, &index)) {
    return FontFace::Open(hostPath, index);
  }
  return nullptr;
}

}  // namespace platform
