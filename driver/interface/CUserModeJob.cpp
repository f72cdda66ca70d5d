/*
 * Turns the bytes of a spooled job, arriving in writes of any size, into a job file and hands that
 * file to the dispatcher. Write first gathers a fixed-size header, then opens the file through the
 * dispatcher, checks the start of the stream and appends the rest. EndJob patches the file and
 * passes it on; Cleanup deletes a file that was not passed on. Init must run before Write. A
 * nonzero jobId_ marks a live job, and a non-empty jobFilePath_ a file this object still has to
 * delete.
 */
#include "driver/interface/CUserModeJob.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>
#include <string>

#include "driver/interface/JobFixups.h"
#include "platform/base/codepage.h"
#include "platform/spooler/winspool.h"
#include "resources/vqxr132_ids.h"
#include "support/base/ProductInfo.h"
#include "support/base/text/ResourceStrings.h"
#include "support/system/ErrorReporter.h"
#include "support/system/files/FileOperations.h"

namespace {

constexpr DWORD kSpoolMagic = 0x4C495551;  // "QUIL"
constexpr BYTE kVersionOpcode = 1;
constexpr DWORD kFormatVersionMask = 0x00FFFFFF;
constexpr WCHAR kExpectedVersionText[] = u"12";

// Copies the bytes because the value may lie at an unaligned offset, such as 6 in the stream head.
DWORD LoadDword(const BYTE* at) {
  DWORD value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

// Cuts the text to fit and always terminates it: with size 4, "abcdef" becomes "abc", and null
// becomes an empty text. The size must be at least 1, or size - 1 wraps around.
void CopyCut(WCHAR* out, size_t size, const WCHAR* text) {
  const size_t length = text != nullptr ? std::min(std::char_traits<char16_t>::length(text), size - 1) : 0;
  if (length != 0) std::char_traits<char16_t>::copy(out, text, length);
  out[length] = 0;
}

// A spooler record of `level` (GetPrinter, GetJob), asked for its size first.
template <class Query>
std::unique_ptr<BYTE[]> SpoolerRecord(Query query) {
  // The first call passes no buffer and serves only to learn the size. If the record grows before
  // the second call, that call fails and the result is null; there is no retry.
  DWORD needed = 0;
  (void)query(nullptr, 0, &needed);
  if (needed == 0) return nullptr;
  std::unique_ptr<BYTE[]> block(new (std::nothrow) BYTE[needed]);
  if (!block || !query(block.get(), needed, &needed)) return nullptr;
  return block;
}

void ReportVersion(LPCWSTR found) {
  ShowMessageById(kStrJobVersionMismatch, {kExpectedVersionText, found, ProductInfo.AppTitle});
}

}  // namespace

// A job dropped without EndJob is still cancelled here, and its file deleted.
CUserModeJob::~CUserModeJob() { (void)Cleanup(); }

void CUserModeJob::Init(HANDLE printer, DWORD jobId) {
  printer_ = printer;
  jobId_ = jobId;
  // The name pointer leads into the same block, so the text is copied out before the block is
  // freed. A failed query is tolerated and leaves the name unchanged.
  auto printerInfo = SpoolerRecord(
      [&](LPBYTE buffer, DWORD size, LPDWORD needed) { return GetPrinterW(printer, 2, buffer, size, needed); });
  if (printerInfo) {
    CopyCut(printerName_, kPrinterNameSize, reinterpret_cast<const PRINTER_INFO_2W*>(printerInfo.get())->pPrinterName);
  }
  auto jobInfo = SpoolerRecord(
      [&](LPBYTE buffer, DWORD size, LPDWORD needed) { return GetJobW(printer, jobId, 2, buffer, size, needed); });
  if (jobInfo) {
    CopyCut(documentName_, kDocumentNameSize, reinterpret_cast<const JOB_INFO_2W*>(jobInfo.get())->pDocument);
  }
}

// Moves data and left past the bytes it takes, so whatever remains afterwards belongs to the
// stream. The head is gathered separately, which lets size and version be checked before the full
// header is allocated.
CUserModeJob::HeaderState CUserModeJob::CollectPreFileHeader(const BYTE*& data, DWORD& left, DWORD* written) {
  if (headerBytes_ < kPreFileHeaderHead) {
    const DWORD take = std::min(left, kPreFileHeaderHead - headerBytes_);
    std::memcpy(headerHead_ + headerBytes_, data, take);
    headerBytes_ += take;
    data += take;
    left -= take;
    *written += take;
    if (headerBytes_ < kPreFileHeaderHead) return HeaderState::kIncomplete;
  }
  // A null header_ means that the head has not been accepted yet, so this check runs once for a
  // good header, however many writes deliver it.
  if (!header_) {
    if (LoadDword(headerHead_) != kPreFileHeaderSize || LoadDword(headerHead_ + 4) != kPreFileHeaderVersion) {
      WCHAR found[kMessageTextSize];
      ReportVersion(LoadStringArgs(found, kMessageTextSize, kStrUnknownVersion));
      return HeaderState::kError;
    }
    header_.reset(new (std::nothrow) BYTE[kPreFileHeaderSize]);
    if (!header_) {
      ShowInternalError(u"could not allocate pre-file header");
      return HeaderState::kError;
    }
    std::memcpy(header_.get(), headerHead_, kPreFileHeaderHead);
  }
  const DWORD take = std::min(left, kPreFileHeaderSize - headerBytes_);
  std::memcpy(header_.get() + headerBytes_, data, take);
  headerBytes_ += take;
  data += take;
  left -= take;
  *written += take;
  return headerBytes_ == kPreFileHeaderSize ? HeaderState::kComplete : HeaderState::kIncomplete;
}

// Keeps a copy of the first stream bytes across writes and passes them until enough have arrived
// to judge. A stream without the magic is accepted as it is; with it, the opcode at offset 4 and
// the version at offset 6 must both match.
bool CUserModeJob::CheckStreamHead(const BYTE* data, DWORD count) {
  const DWORD take = std::min(count, kStreamHeadSize - streamHeadBytes_);
  std::memcpy(streamHead_ + streamHeadBytes_, data, take);
  streamHeadBytes_ += take;
  if (streamHeadBytes_ < kStreamHeadSize || LoadDword(streamHead_) != kSpoolMagic) return true;
  const DWORD version = LoadDword(streamHead_ + 6);
  if (streamHead_[4] == kVersionOpcode && version == kStreamVersion) return true;
  // Only the low 24 bits are shown: 0x0100000C would be reported as "12".
  const std::u16string found = platform::Utf16FromUtf8(std::to_string(version & kFormatVersionMask));
  ReportVersion(found.c_str());
  return false;
}

bool CUserModeJob::OpenJobFile() {
  // The DEVMODE is job data: it may claim no more than the header holds.
  alignas(DEVMODEW) BYTE devMode[kPreFileDevModeSize];
  // Copied into an aligned array, since the DEVMODE's place within the header need not suit a
  // DEVMODEW.
  std::memcpy(devMode, header_.get() + kPreFileHeaderHead, sizeof devMode);
  const auto* dm = reinterpret_cast<const DEVMODEW*>(devMode);
  // dmSize must at least reach past dmFields. The two WORD sizes are added as DWORD, so 65535 +
  // 65535 gives 131070 and is refused instead of wrapping to a small number.
  if (dm->dmSize < offsetof(DEVMODEW, dmFields) + sizeof(DWORD) ||
      static_cast<DWORD>(dm->dmSize) + dm->dmDriverExtra > kPreFileDevModeSize) {
    ShowInternalError(u"damaged DEVMODE in the pre-file header");
    return false;
  }
  // The job must be accepted before the file name is asked for, because StartJob opens the
  // connection that the question uses.
  if (dispatcher_.StartJob(printer_, true, printerName_, dm, jobId_, documentName_) != 1) return false;
  if (dispatcher_.GetOutputFileName(jobFilePath_) == 0) return false;
  return file_.Create(jobFilePath_);
}

bool CUserModeJob::Write(const void* buffer, DWORD count, DWORD* written) {
  *written = 0;
  if (jobId_ == 0) return false;
  const BYTE* data = static_cast<const BYTE*>(buffer);
  DWORD left = count;
  if (headerBytes_ < kPreFileHeaderSize) {
    const HeaderState state = CollectPreFileHeader(data, left, written);
    if (state == HeaderState::kError) return false;
    // An incomplete header is a success: every byte of this call has been taken and counted, and
    // the next call continues from headerBytes_.
    if (state == HeaderState::kIncomplete) return true;
  }
  if (!file_.IsOpen() && !fileClosed_ && !OpenJobFile()) return false;
  if (left == 0) return true;
  if (fileClosed_) {
    *written = left;
    return false;
  }
  // Checked before writing, so the piece that reveals a wrong version does not reach the file.
  if (streamHeadBytes_ < kStreamHeadSize && !CheckStreamHead(data, left)) return false;
  if (!file_.Write(data, left)) return false;
  streamBytes_ += left;
  *written += left;
  return true;
}

// Without an open file or any pages, nothing is patched or handed over and the job is simply
// cancelled.
void CUserModeJob::EndJob() {
  bool handedOver = false;
  if (file_.IsOpen() && pages_ != 0) {
    const FixupResult fixed = ApplyFixupsFromEnd(file_);
    if (fixed == FixupResult::kFixupsApplied) {
      // Our handle is closed before the path is sent, as the file changes owner with that record.
      file_.Close();
      fileClosed_ = true;
      if (dispatcher_.EndJob(jobFilePath_) == 1) {
        // The dispatcher and the viewer own the file now.
        jobFilePath_[0] = 0;
        handedOver = true;
      }
    } else {
      const std::u16string detail = u"error while patching file: " + platform::Utf16FromUtf8(FixupResultText(fixed));
      ShowInternalError(detail.c_str());
    }
  }
  if (jobId_ != 0) {
    // The spooler's job is cancelled after a successful hand-over too. If the hand-over was tried
    // and failed, the dispatcher link has already aborted, and the AbortJob below finds no id and
    // does nothing.
    CancelSpoolerJob();
    jobId_ = 0;
    if (!handedOver) dispatcher_.AbortJob();
  }
}

// May be called repeatedly, since each step clears the state that triggers it. The file is closed
// before it is deleted, and after a hand-over the empty path keeps the delivered file from being
// removed.
bool CUserModeJob::Cleanup() {
  bool deleted = true;
  file_.Close();
  if (jobFilePath_[0] != 0) {
    deleted = ForceDeleteFile(jobFilePath_, true);
    jobFilePath_[0] = 0;
  }
  if (jobId_ != 0) {
    CancelSpoolerJob();
    jobId_ = 0;
    dispatcher_.AbortJob();
  }
  return deleted;
}

void CUserModeJob::CancelSpoolerJob() {
  // Nothing of the spooler's copy may reach the port; a job already gone
  // needs no cancelling.
  (void)SetJobW(printer_, jobId_, 0, nullptr, JOB_CONTROL_CANCEL);
}
