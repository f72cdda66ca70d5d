// CVqFile: construction, opening and closing, and error reporting.
#include "reader/file/CVqFile.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "codec/CBufferInflater.h"
#include "formats/spool/SpoolBodies.h"
#include "formats/ttf/CTtf.h"
#include "platform/base/error.h"
#include "platform/gdi/dc.h"
#include "platform/kernel/files.h"
#include "reader/spool/CollectionEntries.h"
#include "reader/spool/SpoolToc.h"
#include "resources/vqxr132_ids.h"
#include "support/base/ByteOrder.h"
#include "support/base/text/BoundedText.h"
#include "support/system/ErrorReporter.h"
#include "support/system/SystemInfo.h"
#include "support/system/files/FileOperations.h"

namespace {

constexpr int kReportSize = 1024;
// The version record is read this far; a longer body carries nothing more.
constexpr DWORD kVersionBodyRead = 6;

void Append(char* text, const char* more) {
  const size_t used = std::strlen(text);
  if (used + 1 < kReportSize) CopyStringBounded(text + used, static_cast<int>(kReportSize - used), more);
}

}  // namespace

CVqFile::CVqFile(BOOL screenDc, BOOL trueType) : trueType_(trueType) {
  computerName_[0] = 0;
  systemText_[0] = 0;
  Reset();
  GetComputerNameText(computerName_);
  if (screenDc) referenceDc_ = GetDC(nullptr);
  ResetDrawState();
}

CVqFile::~CVqFile() {
  // Close first: it selects the text font out of the reference DC.
  Close();
  if (referenceDc_) ReleaseDC(nullptr, referenceDc_);
  // The embedded fonts go with the object (CEmbeddedFonts' destructor).
}

void CVqFile::Reset() {
  file_.reset();
  path_[0] = 0;
  deleteMode_ = 0;
  formatVersion_ = versionFlags_ = 0;
  driverVersion_ = 0;
  unicode_ = FALSE;
  toc_ = nullptr;
  tocSize_ = deletedPages_ = 0;
  jobName_[0] = printToFile_[0] = opaqueString_[0] = moduleName_[0] = 0;
  appData_.Free();
  faceNameOffset_ = 0;
  buffer_ = nullptr;
  bufferBlock_ = nullptr;
  bufferCapacity_ = 0;
  record_ = RecordDescriptor{};
  documentState_ = OutsideDocument;
  pageCounter_ = -1;
  objectsLoaded_ = 0;
  ClearCallback(0);
  ClearCallback(1);
  currentPage_ = TocPageEntry{};
  documentResolution_ = 0;
  InitDefaultDevMode(nullptr, pageDevMode_);
  stringTable_.RemoveAll();
  rawJobName_ = rawModuleName_ = rawOpaqueString_ = rawPrintToFile_ = RawString{};
  carried_.clear();
  opening_ = rewriteDue_ = false;
  position_ = fileSize_ = 0;
  pointerKnown_ = false;
  DropReadAhead();
}

// --- Opening and closing -----------------------------------------------------

int CVqFile::Open(LPCSTR path, int readWrite, int deleteOnClose, DWORD* collectionCount) {
  if (collectionCount) *collectionCount = 0;
  Close();
  // Font ids are offsets of one file: another file's must not find these.
  embeddedFonts_.RemoveAll();
  readWrite_ = readWrite ? 1 : 0;
  const DWORD access = GENERIC_READ | (readWrite_ ? GENERIC_WRITE : 0);
  OwnedFileHandle file(CreateFileA(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) {
    ShowMessageById(kStrFileOpenFailed, {path, ::GetLastErrorText()});
    return 0;
  }
  file_ = std::move(file);
  position_ = pointer_ = 0;
  pointerKnown_ = true;
  deleteMode_ = deleteOnClose ? 2 : 0;
  CopyStringBounded(path_, MAX_PATH, path);
  DWORD high = 0;
  const DWORD size = ::GetFileSize(file_.get(), &high);
  if (size == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) {
    ReportError(kErrorPosition, path_, GetLastErrorText());
    return Fail();
  }
  if (high != 0) {
    ReportError(kErrorFormat, path_, "the file is larger than a spool file can be");
    return Fail();
  }
  fileSize_ = size;
  if (size == 0) {
    Close();
    return 1;
  }
  BYTE signature[4];
  if (!Read(signature, sizeof signature)) return Fail();
  const DWORD magic = LoadLittleEndian32(signature);
  if (magic == kCollectionSignature) {
    if (openingMember_) {
      ReportError(kErrorFormat, path_, "a collection holds another collection");
      return Fail();
    }
    return OpenCollection(collectionCount);
  }
  if (magic != kSpoolSignature) {
    ReportError(kErrorFormat, path_, "the file signature is incorrect");
    return Fail();
  }
  if (!ReadVersion()) return Fail();
  opening_ = true;
  const int trailer = ReadTrailer();
  opening_ = false;
  if (!trailer) return Fail();
  return FinishOpen();
}

int CVqFile::OpenCollection(DWORD* collectionCount) {
  DropReadAhead();
  pointerKnown_ = false;
  const DWORD count = CountCollectionEntries(file_.get());
  if (count == 0) return Fail();
  if (collectionCount) {
    *collectionCount = count;
    return 1;
  }
  char member[MAX_PATH];  // the nested open closes this object first: not path_
  if (!ExtractCollectionEntry(file_.get(), 0, member, nullptr)) {
    ReportError(kErrorFormat, path_, "could not extract file");
    return Fail();
  }
  // Deleting the collection once member 0 is out would lose the others:
  // only a collection of one member goes with delete-on-close.
  if (count > 1) deleteMode_ = 0;
  // A member is a spool file: one that is a collection again is refused
  // rather than opened level after level.
  openingMember_ = true;
  const int opened = Open(member, readWrite_, 1, nullptr);
  openingMember_ = false;
  return opened;
}

int CVqFile::ReadVersion() {
  RecordDescriptor record{};
  if (!ReadRecordHeader(&record, ReadHeaderOnly)) return 0;
  if (record.opcode != OpVersion || record.storedLength < 4 || record.codec != kCodecStored) {
    ReportError(kErrorFormat, path_, "missing or incorrect version number");
    return 0;
  }
  const DWORD part = record.remaining < kVersionBodyRead ? record.remaining : kVersionBodyRead;
  if (!ReadRecordBody(&record, part) || !SkipRecordRest(&record)) return 0;
  VersionRecord version;
  if (!DecodeVersionRecord(record.data, record.consumed, &version)) return ReportReadFailure(true);
  formatVersion_ = version.FormatVersion();
  versionFlags_ = version.Flags();
  unicode_ = version.IsUnicode() ? TRUE : FALSE;
  driverVersion_ = version.driverVersion;
  return 1;
}

int CVqFile::FinishOpen() {
  if (rewriteDue_) {
    rewriteDue_ = false;
    // A TOC below format 5 cannot hold the flag: nothing to store.
    if (formatVersion_ >= 5 && !RewriteTrailer()) return Fail();
  }
  if (toc_ == nullptr || (toc_->flags & kTocIdsAreOffsets)) return 1;
  return PlayRecords(PlayModeObjects, 0) ? 1 : Fail();
}

int CVqFile::Fail() {
  Close();
  // A file that does not open keeps none of the fonts it installed.
  embeddedFonts_.RemoveAll();
  return 0;
}

void CVqFile::Close() {
  if (file_.get()) {
    CloseHandle(file_.get());
    // Closing goes on; a file that stays is a temporary file like any other.
    if (deleteMode_ == 2) (void)ForceDeleteFile(path_, true);
  }
  FreeRecordBuffer();
  DropLookedAhead();
  FreeToc(toc_);
  toc_ = nullptr;
  // The player's tables and points belong to the file; the text font was
  // made from an entry of the font table.
  ReleaseTextFont();
  currentFontIndex_ = -1;
  // A later file may install another font under a name this one used.
  trueTypeFonts_.clear();
  trueTypeFont_ = nullptr;
  // Offsets kept for the XOR reduction and the clip replay name places in
  // this file only.
  ResetXorState();
  lastClipOffset_ = 0;
  brushes_.Free();
  fonts_.Free();
  points_.reset();
  pointCapacity_ = 0;
  Reset();
}

HANDLE CVqFile::DetachFileHandle() {
  HANDLE file = file_.release();
  Close();
  return file;
}

DWORD CVqFile::GetFileSize() {
  if (!file_) return 0;
  DWORD high = 0;
  const DWORD size = ::GetFileSize(file_.get(), &high);
  if (size == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) return 0;
  return size;
}

// --- Errors ------------------------------------------------------------------

int CVqFile::ReportError(ErrorCode code, LPCSTR description, LPCSTR systemText) {
  char text[kReportSize];
  std::snprintf(text, sizeof text, "VqFile error %d occurred in CVqFile.", static_cast<int>(code));
  if (description && description[0]) {
    Append(text, "\n\nDescription: ");
    Append(text, description);
  }
  if (systemText && systemText[0]) {
    Append(text, "\n\nSystem error: ");
    Append(text, systemText);
  }
  // As text: a percent sign in a path is no format directive.
  ShowMessageFmt("%s", text);
  return 1;
}

LPCSTR CVqFile::GetLastErrorText() { return GetSystemErrorText(GetLastError()); }

LPCSTR CVqFile::GetSystemErrorText(DWORD code) {
  systemText_[0] = 0;
  if (code == 0) return systemText_;
  constexpr char kPrefix[] = " -- ";
  constexpr int kPrefixLength = sizeof kPrefix - 1;
  char message[kSystemTextSize - kPrefixLength];
  if (FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, message,
                     sizeof message, nullptr) == 0) {
    return systemText_;
  }
  std::snprintf(systemText_, sizeof systemText_, "%s%s", kPrefix, message);
  size_t length = std::strlen(systemText_);
  while (length > 0 && (systemText_[length - 1] == '\r' || systemText_[length - 1] == '\n')) systemText_[--length] = 0;
  if (length > 0 && systemText_[length - 1] == '.') systemText_[--length] = 0;
  return systemText_;
}
