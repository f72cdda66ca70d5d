// The spooler side of a print job whose driver cannot write files: the
// driver's output reaches the spooler as the job's data (a pre-file header,
// then the record stream), and one CUserModeJob per spooler job turns it
// into a job file for the dispatcher. It collects and checks the pre-file
// header, checks the head of the stream, announces the job with the
// header's DEVMODE and writes the stream into the file the dispatcher
// names, applies the fix-ups at the end (JobFixups.h), hands the file over,
// and always cancels the spooler's own copy of the job, which is never
// printed.
//
// Everything it reads is job data from whoever can print to the printer:
// a header of another size or version, a DEVMODE that claims more than the
// header holds, a stream of another format version and a damaged trailer
// are refused, and the job file is then deleted. Reports go through the
// error reporter, which never waits for an answer in the spooler.
//
// The spooler calls one job's hooks in sequence; jobs are independent.
#pragma once

#include <memory>

#include "driver/interface/CDispatcherConnection.h"
#include "driver/interface/PreFileHeader.h"
#include "platform/base/types.h"
#include "support/system/files/File.h"

class CUserModeJob {
 public:
  static constexpr int kPrinterNameSize = 260;
  static constexpr int kDocumentNameSize = 256;
  static constexpr DWORD kStreamHeadSize = 12;
  // The format version word the stream's version record must carry.
  static constexpr DWORD kStreamVersion = 0x8000000C;

  CUserModeJob() = default;
  ~CUserModeJob();
  CUserModeJob(const CUserModeJob&) = delete;
  CUserModeJob& operator=(const CUserModeJob&) = delete;

  // Keeps the printer and job; takes the printer's and the job's names from
  // the spooler where they can be read.
  void Init(HANDLE printer, DWORD jobId);
  // Takes job data: the header first (in any pieces), then the stream into
  // the job file. `written` counts the bytes taken. False: the job cannot
  // go on (the caller cleans up).
  [[nodiscard]] bool Write(const void* buffer, DWORD count, DWORD* written);
  void StartPage() { ++pages_; }
  // Applies the fix-ups and hands the file over when a page was started;
  // cancels the spooler's job, and aborts the dispatcher's when the file was
  // not handed over.
  void EndJob();
  // Closes and deletes a file not handed over; cancels and aborts a job
  // still held. False when the file could not be deleted.
  bool Cleanup();

  const WCHAR* PrinterName() const { return printerName_; }
  const WCHAR* DocumentName() const { return documentName_; }
  const WCHAR* JobFilePath() const { return jobFilePath_; }
  DWORD JobId() const { return jobId_; }
  DWORD StreamBytes() const { return streamBytes_; }
  DWORD HeaderBytes() const { return headerBytes_; }

 private:
  enum class HeaderState { kError, kIncomplete, kComplete };
  HeaderState CollectPreFileHeader(const BYTE*& data, DWORD& left, DWORD* written);
  [[nodiscard]] bool CheckStreamHead(const BYTE* data, DWORD count);
  [[nodiscard]] bool OpenJobFile();
  void CancelSpoolerJob();

  HANDLE printer_ = nullptr;
  DWORD jobId_ = 0;
  WCHAR printerName_[kPrinterNameSize] = {};
  WCHAR documentName_[kDocumentNameSize] = {};
  WCHAR jobFilePath_[MAX_PATH] = {};
  File file_;
  bool fileClosed_ = false;
  DWORD streamBytes_ = 0;
  DWORD pages_ = 0;
  DWORD headerBytes_ = 0;
  std::unique_ptr<BYTE[]> header_;
  BYTE headerHead_[kPreFileHeaderHead] = {};
  DWORD streamHeadBytes_ = 0;
  BYTE streamHead_[kStreamHeadSize] = {};
  CDispatcherConnection dispatcher_;
};
