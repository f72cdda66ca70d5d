// A sender of the dispatcher protocol's records for the dispatcher's tests:
// a process of its own that finds the dispatcher window of the test
// ("VQX1_DispWndClass") and sends it records in the order given, as the
// printer driver and the dispatcher's second instance do.
//
//   record_sender --log=<host file> <command>...
//
// Commands, fields separated by '|':
//   start|<id>|<doc>|<printer>|<handler>[|<driver version>]
//   end|<id>|<file>|<deleteFile>
//   abort|<id>
//   raw|<code>|<hex bytes>      the bytes as they stand (malformed records)
//   forward|<file>              ForwardFilesToDispatcher of all such files at
//                               the end (the product's printer is needed)
// Each command but forward writes one line to the log: "reply <n>", or
// "failed <result of SendToDispatcher>".
//
// Exit code 100 means the window was not found or a call failed.
#include <cstdio>
#include <string>
#include <vector>

#include "dispatcher/CJobQueue.h"
#include "platform/user/window.h"
#include "support/base/ProductInfo.h"
#include "support/base/text/BoundedText.h"
#include "support/protocol/DispatcherClient.h"
#include "support/protocol/VqEndDoc.h"
#include "support/protocol/VqStartDoc.h"
#include "support/system/SystemInfo.h"

namespace {

constexpr int kFailed = 100;

std::vector<std::string> Split(const std::string& text) {
  std::vector<std::string> fields;
  size_t from = 0;
  for (size_t bar; (bar = text.find('|', from)) != std::string::npos; from = bar + 1) {
    fields.push_back(text.substr(from, bar - from));
  }
  fields.push_back(text.substr(from));
  return fields;
}

std::vector<BYTE> Hex(const std::string& text) {
  std::vector<BYTE> bytes;
  for (size_t i = 0; i + 1 < text.size(); i += 2)
    bytes.push_back(static_cast<BYTE>(std::stoul(text.substr(i, 2), 0, 16)));
  return bytes;
}

// The reply to one command, as its log line.
std::string Send(const std::vector<std::string>& fields, HWND window) {
  DWORD code = 0;
  std::vector<BYTE> payload;
  const std::string& kind = fields[0];
  if (kind == "start" && fields.size() >= 5) {
    VqStartDoc* record = VqStartDoc::Allocate();
    record->JobId = std::stoul(fields[1]);
    record->JobType = 1;
    record->ShowDlg = 1;
    if (fields.size() > 5) record->DriverVersion = static_cast<WORD>(std::stoul(fields[5]));
    record->SetDocName(fields[2].c_str());
    record->SetPrinterName(fields[3].c_str());
    record->SetHandlerName(fields[4].c_str());
    const auto* bytes = reinterpret_cast<const BYTE*>(record);
    payload.assign(bytes, bytes + record->GetSize());
    VqStartDoc::Free(record);
    code = DISPCMD_STARTDOC;
  } else if (kind == "end" && fields.size() == 4) {
    VqEndDoc* record = VqEndDoc::Allocate();
    record->JobId = std::stoul(fields[1]);
    record->ReadWrite = 1;
    record->DeleteFile = std::stoul(fields[3]);
    record->SetFileName(fields[2].c_str());
    const auto* bytes = reinterpret_cast<const BYTE*>(record);
    payload.assign(bytes, bytes + record->GetSize());
    VqEndDoc::Free(record);
    code = DISPCMD_ENDDOC;
  } else if (kind == "abort" && fields.size() == 2) {
    const DWORD id = std::stoul(fields[1]);
    const auto* bytes = reinterpret_cast<const BYTE*>(&id);
    payload.assign(bytes, bytes + sizeof id);
    code = DISPCMD_ABORTDOC;
  } else if (kind == "raw" && fields.size() == 3) {
    code = std::stoul(fields[1]);
    payload = Hex(fields[2]);
  } else {
    return "bad command";
  }
  DWORD reply = 0;
  const int sent = SendToDispatcher(code, payload.data(), static_cast<DWORD>(payload.size()), &reply, window, nullptr);
  return sent == kDispatchDone ? "reply " + std::to_string(reply) : "failed " + std::to_string(sent);
}

}  // namespace

int main(int argc, char** argv) {
  std::string logPath;
  std::vector<std::string> forwarded;
  std::vector<std::vector<std::string>> commands;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument.rfind("--log=", 0) == 0) {
      logPath = argument.substr(6);
    } else {
      std::vector<std::string> fields = Split(argument);
      if (fields[0] == "forward" && fields.size() == 2) {
        forwarded.push_back(fields[1]);
      } else {
        commands.push_back(std::move(fields));
      }
    }
  }
  // As the dispatcher's start-up does, for the printer and library names.
  ProductInfoRecord& info = MutableProductInfo();
  GetOsVersion(&info.Win9xLevel, &info.NtLevel, &info.OsMajor, &info.OsMinor);
  SelectInstalledFileNames(info);
  CopyStringBounded(info.PrinterName, 128, "Quillmark Vellumpage");
  CopyStringBounded(info.DriverName, 128, "Quillmark Vellumpage");

  HWND window = FindWindowA("VQX1_DispWndClass", nullptr);
  if (!window) return kFailed;
  FILE* log = logPath.empty() ? nullptr : std::fopen(logPath.c_str(), "w");
  for (const auto& command : commands) {
    const std::string line = Send(command, window);
    if (log) std::fprintf(log, "%s\n", line.c_str());
  }
  if (log) std::fclose(log);
  if (!forwarded.empty()) ForwardFilesToDispatcher(forwarded, window);
  return 0;
}
