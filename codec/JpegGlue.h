// The glue between the IJG JPEG library and the system: a source manager
// that reads a JPEG stream from an open file handle, a destination manager
// that writes one through a write function (a file handle's or the
// caller's own), and an error manager that jumps back to the caller
// instead of ending the process.
//
// Every caller sets the jump point (setjmp on JpegJumpError::jump) before
// it calls the library; the error exit destroys the JPEG object and jumps
// there with the value 1. Messages are formatted and shown nowhere.
// Warnings (a stream cut short) do not stop decoding.
//
// The source reads at most `limit` bytes from the file's current position
// (0: as many as the file holds), in blocks of kJpegSourceBlock bytes; a
// stream that ends early is ended with a fake EOI marker (warning
// JWRN_JPEG_EOF), a stream with no bytes at all is the error
// JERR_INPUT_EMPTY. Its state lives in the JPEG object's permanent pool.
//
// The destination collects the stream in a buffer of kJpegDestinationBlock
// bytes and hands each full buffer in one piece to its write function (for
// a file: at the file's current position), the rest when the compression
// finishes; a write that fails or does not take every byte is the library
// error JERR_FILE_WRITE. Every byte written
// is added to the caller's counter, which must outlive the compression.
#pragma once

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

#include "platform/base/types.h"

constexpr DWORD kJpegSourceBlock = 4096;
constexpr DWORD kJpegDestinationBlock = 4096;

struct JpegJumpError {
  jpeg_error_mgr pub;
  jmp_buf jump;
};

// Fills `error` as the library's standard error manager with the exit and
// output replaced; returns its library part for cinfo->err.
jpeg_error_mgr* jpeg_jmp_error(JpegJumpError* error);

// Makes `file` the source of `cinfo` (a created decompressor).
void jpeg_handle_src(j_decompress_ptr cinfo, HANDLE file, DWORD limit);

// Where a compressor's bytes go: `write` takes all `length` bytes or
// fails. It may not call the JPEG library.
struct JpegSink {
  bool (*write)(void* context, const BYTE* data, DWORD length);
  void* context;
};

// Makes `sink` the destination of `cinfo` (a created compressor); `written`
// counts the bytes the sink took.
void jpeg_sink_dest(j_compress_ptr cinfo, const JpegSink& sink, DWORD* written);
// jpeg_sink_dest over an open file.
void jpeg_handle_dest(j_compress_ptr cinfo, HANDLE file, DWORD* written);
