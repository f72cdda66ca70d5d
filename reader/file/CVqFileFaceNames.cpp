// CVqFile: the face-name list of the embedded fonts (GetEmbFaceNames) and
// the font enumeration (EnumFonts).
#include "reader/file/CVqFile.h"

#include <cstring>
#include <string>

#include "formats/spool/RecordStrings.h"
#include "platform/base/memory.h"
#include "reader/spool/TempFontList.h"
#include "support/system/ErrorReporter.h"
#include "support/system/OwnedHandles.h"

namespace {

// UTF-16 names are cut to 31 characters; ANSI names are taken whole, up to
// the longest a record string can be.
constexpr int kWideNameSize = 32;
constexpr int kAnsiNameSize = 65536;

}  // namespace

HGLOBAL CVqFile::GetEmbFaceNames() {
  if (faceNameOffset_ == 0 || !file_) return nullptr;
  ReadState saved;
  SaveReadState(&saved);
  position_ = faceNameOffset_;
  std::string pairs;
  std::string name(unicode_ ? kWideNameSize : kAnsiNameSize, '\0');
  bool ended = false;
  bool first = true;
  RecordDescriptor record{};
  // The list runs while the records are face-name records; another record
  // ends it. The record at the remembered offset must be one.
  while (ReadRecordHeader(&record, ReadHeaderOnly)) {
    if (record.opcode != OpEmbFaceNames) {
      ended = !first;
      break;
    }
    if (!ReadRecordBody(&record, record.remaining)) break;
    first = false;
    CRecordStrings strings(record.data, record.consumed, unicode_ != FALSE);
    while (strings.NextString(name.data(), static_cast<int>(name.size())) && name[0] != 0) {
      pairs.append(name.c_str()).push_back('\0');
      if (!strings.NextString(name.data(), static_cast<int>(name.size()))) name[0] = 0;
      pairs.append(name.c_str()).push_back('\0');
    }
  }
  if (!RestoreReadState(saved) || !ended) return nullptr;
  OwnedGlobal block(GlobalAlloc(GMEM_MOVEABLE, pairs.size() + 1));
  BYTE* data = block ? static_cast<BYTE*>(GlobalLock(block.get())) : nullptr;
  if (data == nullptr) {
    ShowInternalError("CVqFile::GetEmbFaceNames could not allocate face names");
    return nullptr;
  }
  std::memcpy(data, pairs.data(), pairs.size());
  data[pairs.size()] = 0;
  GlobalUnlock(block.get());
  return block.release();
}

int CVqFile::EnumFonts(LOGFONTA* fonts, UINT* count) {
  if (count == nullptr || !ParseObjects()) return 0;
  const UINT total = static_cast<UINT>(fonts_.Count());
  const UINT room = *count;
  *count = total;
  if (fonts == nullptr || room < total) return 0;
  for (UINT i = 0; i < total; ++i) {
    fonts[i] = fonts_.At(static_cast<int>(i)).LogFont();
    if (fonts[i].lfClipPrecision != kClipEmbedded) continue;
    char face[LF_FACESIZE];
    std::memcpy(face, fonts[i].lfFaceName, LF_FACESIZE);
    face[LF_FACESIZE - 1] = 0;
    // Unchanged when the list does not know the name.
    (void)LookupTempFont(0, face, kTempFontOwnName, fonts[i].lfFaceName);
  }
  return 1;
}
