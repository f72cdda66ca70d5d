// RecordCodec: the base class implements no operation.
#include "codec/RecordCodec.h"

// Fallbacks for operations a derived codec does not override: each fails at once, leaving files
// and output counts untouched and reporting no error.
RecordCodec::~RecordCodec() = default;

int RecordCodec::CompressMemory(const void*, DWORD, HANDLE, DWORD*) { return 0; }

DWORD RecordCodec::GetCompressBound(DWORD) { return 0; }

// Fails even for a size of 0, matching the bound of 0 above.
int RecordCodec::CompressToBuffer(const void*, DWORD, void*, DWORD, DWORD*) { return 0; }

int RecordCodec::CompressFile(HANDLE, HANDLE, DWORD*, DWORD*, IProgressWindow*) { return 0; }

int RecordCodec::DecompressToMemory(HANDLE, DWORD, DWORD, void*, DWORD, DWORD*) { return 0; }

int RecordCodec::DecompressToFile(HANDLE, DWORD, DWORD, HANDLE, DWORD*, DWORD, IProgressWindow*) { return 0; }
