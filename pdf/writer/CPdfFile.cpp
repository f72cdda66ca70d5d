// CPdfFile, document level: opening, object numbering, PDF levels, the
// document ID, the information dictionary and the viewer settings.
#include "pdf/writer/CPdfFile.h"

#include <algorithm>
#include <cstring>

#include "pdf/writer/CPdfFont.h"
#include "pdf/writer/CPdfOptions.h"
#include "platform/base/clock.h"
#include "platform/base/error.h"
#include "platform/base/format.h"
#include "platform/gdi/objects.h"
#include "platform/kernel/files.h"
#include "platform/user/messagebox.h"
#include "resources/vqxr132_ids.h"
#include "support/base/CMd5.h"
#include "support/base/ProductInfo.h"
#include "support/base/text/PathText.h"
#include "support/system/ErrorReporter.h"
#include "support/system/SystemInfo.h"
#include "support/system/files/FileOperations.h"

int CPdfFile::Unattended = 0;
int CPdfFile::LevelQuestionAsked = 0;

namespace {

constexpr char kProducerVersion[] = "1.64";
// Four bytes above 127 on the second line mark the file as binary.
constexpr char kBinaryMarker[] = "%\xC0\xC8\xCC\xD2\r\n";

CStringA LevelText(WORD level) {
  CStringA text;
  text.Format("%d.%d", level >> 8, level & 0xFF);
  return text;
}

// The product's home address without "http://" or another scheme.
CStringA AddressWithoutScheme(LPCSTR url) {
  const char* rest = std::strstr(url, "://");
  return CStringA(rest ? rest + 3 : url);
}

// The product's title and home address.
CStringA CreatorText() {
  CStringA creator(ProductInfo.AppTitle);
  creator += ' ';
  creator += AddressWithoutScheme(ProductInfo.UrlHome);
  return creator;
}

// The product's title, the writer's version and the system's name.
CStringA ProducerText() {
  TCHAR osName[kOsNameSize];
  GetOsName(osName);
  CStringA producer;
  producer.Format("%s %s (%s)", ProductInfo.AppTitle, kProducerVersion, osName);
  return producer;
}

}  // namespace

CPdfFile::CPdfFile() {
  wanted_.Reset();
  written_.Reset();
}

// Nothing is left to report to: the files' own failures were reported.
CPdfFile::~CPdfFile() {
  DropHandedContent();
  (void)tempFile_.CloseAndDelete(true);
  ReleaseMeasureFont();
  // A document never finished never had its name: its partial file goes.
  if (nesting_ > 0) {
    (void)output_.CloseAndDelete(true);
  } else {
    (void)output_.Close();
  }
}

void CPdfFile::ResetTables() {
  offsets_.assign(1, 0);
  offsets_.reserve(1024);
  nextObject_ = 1;
  pageObjects_.clear();
  pageBoxes_.clear();
  pageCount_ = 0;
  tempFileObjects_.clear();
  imageObjects_.clear();
  pageImages_.clear();
  imageCache_.Reset(ImageCacheSize);
  outlines_.clear();
  outlineFirst_ = outlineLast_ = -1;
  outlineVisible_ = 0;
  catalogObject_ = infoObject_ = pagesObject_ = -1;
  pageObject_ = contentObject_ = lengthObject_ = -1;
  saveDepth_ = 0;
  clipPathPending_ = false;
  // The fonts belong to the document: the next one numbers its own.
  ReleaseMeasureFont();
  fonts_.clear();
  pageFonts_.clear();
  pageLinks_.clear();
}

int CPdfFile::CreateFiles(LPCTSTR path) {
  // Written under a temporary name beside the target, which takes the
  // target's name only once the document is complete (Finish): a process
  // that dies midway leaves no half-written PDF under that name, and an
  // earlier file of the name stays until then.
  TCHAR folder[MAX_PATH], partial[MAX_PATH];
  if (!*GetPathFolder(path, folder) || !CreateTempFileIn(folder, partial)) {
    const DWORD error = GetLastError();
    ShowMessageById(kStrFileCreateFailed, {path, GetLastErrorText()});
    SetLastError(error);
    return 0;
  }
  target_ = path;
  if (!output_.Create(partial)) {
    (void)DeleteFile(partial);  // clean-up: the create has reported the failure
    return 0;
  }
  outputStream_.Bind(this, &output_);
  versionOffset_ = 0;
  if (!tempFile_.Create(nullptr)) return 0;
  tempStream_.Bind(this, &tempFile_);
  return 1;
}

void CPdfFile::ComputeDocumentId(LPCTSTR path, const CPdfOptions& options, const SYSTEMTIME& now) {
  documentIdDigest_.Update(path);
  for (const CStringA* text : {&options.Title, &options.Subject, &options.Author, &options.Keywords})
    documentIdDigest_.Update(*text);
  documentIdDigest_.Update(CreatorText());
  BYTE time[16];
  const WORD fields[] = {now.wYear, now.wMonth,  now.wDayOfWeek, now.wDay,
                         now.wHour, now.wMinute, now.wSecond,    now.wMilliseconds};
  for (size_t n = 0; n < 8; ++n) {
    time[2 * n] = static_cast<BYTE>(fields[n] & 0xFF);
    time[2 * n + 1] = static_cast<BYTE>(fields[n] >> 8);
  }
  documentIdDigest_.Update(time, sizeof time);
  documentIdDigest_.Update(ProducerText());
  documentIdDigest_.CopyDigest(documentId_);

  // Groups of 3, 3, 3, 3, 3 and 1 bytes, little-endian, XORed together.
  subsetTagCounter_ = 0;
  for (int start = 0; start < 16; start += 3) {
    DWORD group = 0;
    for (int n = 0; n < 3 && start + n < 16; ++n) group |= static_cast<DWORD>(documentId_[start + n]) << (8 * n);
    subsetTagCounter_ ^= group;
  }
}

int CPdfFile::SetUpEncryption(const CPdfOptions& options) {
  keyLength_ = 0;
  fileKey_.Empty();
  if (!options.Secure) return 1;
  int permissions = static_cast<int>(options.Permissions);
  if (options.KeyLength == 40) {
    keyLength_ = 40;
    securityVersion_ = 1;
    securityRevision_ = 2;
  } else {
    if (!RequireLevel(kLevel14)) {
      CStringA detail;
      detail.Format("the requested PDF level %d.%d does not allow 128-bit encryption.", fixedLevel_ >> 8,
                    fixedLevel_ & 0xFF);
      ShowMessageById(kStrProblemOccurred, {detail.GetString()});
      return 0;
    }
    keyLength_ = 128;
    securityVersion_ = 2;
    securityRevision_ = 3;
    // Revision 3 splits some permissions into finer bits; a denied coarse
    // permission denies its finer ones too.
    if (!(permissions & 0x20)) permissions &= ~(0x08 | 0x400);
    if (!(permissions & 0x10)) permissions &= ~0x200;
    if (!(permissions & 0x08)) permissions &= ~0x400;
    if (!(permissions & 0x04)) permissions &= ~0x800;
  }
  permissions_ = permissions;
  ownerPassword_ = options.OwnerPassword;
  userPassword_ = options.UserPassword;
  fileKey_ = ComputeFileKey();
  return 1;
}

int CPdfFile::WriteHeaderAndInfo(const CPdfOptions& options, const SYSTEMTIME& now) {
  if (!output_.WriteString("%PDF-")) return 0;
  versionOffset_ = output_.GetPosition();
  if (!output_.Printf("%d.%d\n", writtenLevel_ >> 8, writtenLevel_ & 0xFF) || !output_.WriteString(kBinaryMarker))
    return 0;

  infoObject_ = BeginObject(-1);
  if (infoObject_ < 0) return 0;
  const CStringA key = GetObjectKey(infoObject_);
  const CStringA creator = CreatorText();
  const CStringA producer = ProducerText();
  CStringA date;
  date.Format("D:%04d%02d%02d%02d%02d%02d", now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond);
  if (!output_.WriteString("<<\n") || !WriteInfoEntry("Title", options.Title, key) ||
      !WriteInfoEntry("Subject", options.Subject, key) || !WriteInfoEntry("Author", options.Author, key) ||
      !WriteInfoEntry("Keywords", options.Keywords, key) || !WriteInfoEntry("Creator", creator, key) ||
      !WriteInfoEntry("Producer", producer, key) || !WriteInfoEntry("CreationDate", date, key) ||
      !output_.WriteString(">>\n") || !EndObject())
    return 0;
  catalogObject_ = ReserveObject();
  pagesObject_ = ReserveObject();
  return 1;
}

int CPdfFile::Open(LPCTSTR path, const CPdfOptions& options) {
  // A document still being written is given up; a finished one stays.
  if (output_.IsOpen()) {
    Abort();
  } else {
    (void)tempFile_.CloseAndDelete(true);  // quiet: a leftover is only a temporary file
    nesting_ = 0;
  }
  ResetTables();
  if (!CreateFiles(path)) {
    Abort();
    return 0;
  }
  SYSTEMTIME now;
  GetLocalTime(&now);
  ComputeDocumentId(path, options, now);
  fixedLevel_ = options.PdfLevel;
  requiredLevel_ = kLevel12;
  writtenLevel_ = fixedLevel_ ? fixedLevel_ : kLevel12;
  if (!SetUpEncryption(options) || !WriteHeaderAndInfo(options, now)) {
    Abort();
    return 0;
  }
  nesting_ = 1;
  return 1;
}

int CPdfFile::Abort() {
  DropHandedContent();
  // Quiet: what cannot be deleted is left; giving up goes on.
  (void)output_.CloseAndDelete(true);
  (void)tempFile_.CloseAndDelete(true);
  nesting_ = 0;
  return 1;
}

int CPdfFile::PatchVersionDigits() {
  // The digits keep their width (one digit, a point, one digit), so the
  // header is rewritten in place.
  if (!LandHandedContent()) return 0;
  const DWORD back = output_.GetPosition();
  if (!output_.Seek(static_cast<LONG>(versionOffset_), FILE_BEGIN)) return 0;
  if (!output_.Printf("%d.%d\n", requiredLevel_ >> 8, requiredLevel_ & 0xFF)) return 0;
  writtenLevel_ = requiredLevel_;
  return output_.Seek(static_cast<LONG>(back), FILE_BEGIN) ? 1 : 0;
}

int CPdfFile::AskToRaiseLevel(WORD level) {
  LevelQuestionAsked = 1;
  const CStringA needed = LevelText(level);
  const CStringA fixed = LevelText(fixedLevel_);
  return AskYesNoById(kStrRaisePdfLevel, {needed.GetString(), fixed.GetString()}) == IDYES;
}

int CPdfFile::RequireLevel(WORD level) {
  requiredLevel_ = std::max(requiredLevel_, level);
  if (fixedLevel_ == 0) {
    if (requiredLevel_ <= writtenLevel_) return 1;
    if (versionOffset_ != 0) return PatchVersionDigits();
    // No header yet: it will be written with the level.
    writtenLevel_ = requiredLevel_;
    return 1;
  }
  if (level > fixedLevel_ && !Unattended && !LevelQuestionAsked && AskToRaiseLevel(level)) {
    fixedLevel_ = 0;
    return RequireLevel(level);
  }
  return fixedLevel_ >= level ? 1 : 0;
}

int CPdfFile::BeginObject(int number) { return BeginObjectIn(output_, number); }

int CPdfFile::BeginObjectIn(CBufferedFile& file, int number) {
  if (number < 0) number = ReserveObject();
  if (static_cast<size_t>(number) >= offsets_.size()) offsets_.resize(static_cast<size_t>(number) + 1, 0);
  offsets_[static_cast<size_t>(number)] = file.GetPosition();
  if (&file == &tempFile_) tempFileObjects_.push_back(number);
  if (&file == &output_ && output_.IsHolding()) heldObjects_.push_back(number);
  if (!file.Printf("%d 0 obj\n", number)) return -1;
  return number;
}

int CPdfFile::EndObject() { return EndObjectIn(output_); }

int CPdfFile::EndObjectIn(CBufferedFile& file) { return file.WriteString("endobj\n") ? 1 : 0; }

DWORD CPdfFile::GetObjectOffset(int number) const {
  if (number < 0 || static_cast<size_t>(number) >= offsets_.size()) return 0;
  return offsets_[static_cast<size_t>(number)];
}

int CPdfFile::WriteInfoEntry(LPCSTR name, LPCSTR value, const CStringA& key) {
  if (!value || !*value) return 1;
  if (!output_.Printf("/%s ", name) || !ConvertTextToPdf(value, key)) return 0;
  return output_.WriteString("\n") ? 1 : 0;
}

int CPdfFile::StepProgress() {
  if (!progress_ || progressStep_ > progressSteps_) return 1;
  const int result = progress_(progressStep_, progressSteps_, progressContext_);
  ++progressStep_;
  return result;
}

int CPdfFile::SetPageMode(int mode) {
  pageMode_ = mode;
  return mode == 3 ? RequireLevel(kLevel15) : 1;
}

void CPdfFile::SetPageLayout(int kind, int continuous, int firstPageLeft) {
  layoutKind_ = kind;
  continuous_ = continuous;
  firstPageLeft_ = firstPageLeft;
}

int CPdfFile::SetDisplayDocTitle(int on) {
  displayDocTitle_ = on;
  return on ? RequireLevel(kLevel14) : 1;
}

void CPdfFile::SetOpenAction(int kind, int value) {
  openActionKind_ = kind;
  openActionValue_ = value;
}

void CPdfFile::ReleaseMeasureFont() {
  if (previousFont_) measureDC_.SelectObject(previousFont_);
  previousFont_ = nullptr;
  measureFonts_.clear();
  measureIndex_ = -1;
}
