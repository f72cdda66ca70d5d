// The JPEG library's source manager over a file handle, its destination
// manager over a write function and its error manager that jumps back.
#include "codec/JpegGlue.h"

#include <cstring>

#include <jerror.h>

#include "platform/kernel/files.h"

namespace {

// The library keeps only a pointer to `pub`, and the callbacks cast it back to this struct, so
// `pub` must stay the first member.
struct HandleSource {
  jpeg_source_mgr pub;
  HANDLE file;
  // Bytes that may still be read from the file, not counting those already in the buffer.
  DWORD remaining;
  bool startOfFile;
  JOCTET* buffer;
};

// The library's own messages, formatted where no one reads them: the
// caller learns of an error from the jump, and warnings change nothing.
void OutputMessage(j_common_ptr cinfo) {
  char text[JMSG_LENGTH_MAX];
  (*cinfo->err->format_message)(cinfo, text);
}

// The cast relies on `pub` being the first member of JpegJumpError. That struct belongs to the
// caller and not to a library pool, so its jump buffer is still there after jpeg_destroy.
[[noreturn]] void ErrorExit(j_common_ptr cinfo) {
  JpegJumpError* error = reinterpret_cast<JpegJumpError*>(cinfo->err);
  (*cinfo->err->output_message)(cinfo);
  jpeg_destroy(cinfo);
  longjmp(error->jump, 1);
}

void InitSource(j_decompress_ptr cinfo) { reinterpret_cast<HandleSource*>(cinfo->src)->startOfFile = true; }

// Refills the whole buffer and returns TRUE or jumps; it never asks the library to suspend, which
// the decoding loop relies on.
boolean FillInputBuffer(j_decompress_ptr cinfo) {
  HandleSource* source = reinterpret_cast<HandleSource*>(cinfo->src);
  // A limit of 5000 gives reads of 4096 and 904 bytes, then a want of 0, which counts as the end.
  const DWORD want = source->remaining < kJpegSourceBlock ? source->remaining : kJpegSourceBlock;
  DWORD got = 0;
  // A failed read is treated like the end of the file.
  if (want > 0 && !ReadFile(source->file, source->buffer, want, &got, nullptr)) got = 0;
  source->remaining -= got;
  if (got == 0) {
    // Only the first fill can raise this error, since the flag is cleared below. Later empty fills
    // supply the fake marker, again on each call.
    if (source->startOfFile) ERREXIT(cinfo, JERR_INPUT_EMPTY);
    WARNMS(cinfo, JWRN_JPEG_EOF);
    // A fake end-of-image marker ends a stream that was cut short.
    source->buffer[0] = 0xFF;
    source->buffer[1] = JPEG_EOI;
    got = 2;
  }
  source->pub.next_input_byte = source->buffer;
  source->pub.bytes_in_buffer = got;
  source->startOfFile = false;
  return TRUE;
}

// Drops buffered bytes and refills until the rest of the skip lies inside the buffer. Skipping
// 5000 with 1000 buffered leaves 4000; after a refill of 4096 bytes, 96 remain. Past the end each
// refill yields the 2 marker bytes, so the loop still ends.
void SkipInputData(j_decompress_ptr cinfo, long count) {
  if (count <= 0) return;
  jpeg_source_mgr* source = cinfo->src;
  while (count > static_cast<long>(source->bytes_in_buffer)) {
    count -= static_cast<long>(source->bytes_in_buffer);
    (void)FillInputBuffer(cinfo);  // it always succeeds or jumps away
  }
  source->next_input_byte += count;
  source->bytes_in_buffer -= static_cast<size_t>(count);
}

// Nothing to release, as the buffer belongs to the permanent pool. The file position stays behind
// the last block read, which may be beyond the end of the JPEG stream.
void TermSource(j_decompress_ptr) {}

// As with the source, `pub` must come first for the casts from cinfo->dest.
struct SinkDestination {
  jpeg_destination_mgr pub;
  JpegSink sink;
  DWORD* written;
  JOCTET* buffer;
};

void WriteOut(j_compress_ptr cinfo, DWORD count) {
  SinkDestination* destination = reinterpret_cast<SinkDestination*>(cinfo->dest);
  if (count == 0) return;
  // ERREXIT does not return, so the counter grows only by pieces the sink accepted.
  if (!destination->sink.write(destination->sink.context, destination->buffer, count)) ERREXIT(cinfo, JERR_FILE_WRITE);
  *destination->written += count;
}

bool WriteToHandle(void* context, const BYTE* data, DWORD length) {
  DWORD done = 0;
  // A short write counts as a failure even when WriteFile reports success.
  return WriteFile(static_cast<HANDLE>(context), data, length, &done, nullptr) && done == length;
}

// Runs from jpeg_start_compress. The buffer comes from the image pool, which is released when the
// compression ends, so each compression allocates its own.
void InitDestination(j_compress_ptr cinfo) {
  SinkDestination* destination = reinterpret_cast<SinkDestination*>(cinfo->dest);
  destination->buffer = static_cast<JOCTET*>(
      (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE, kJpegDestinationBlock));
  destination->pub.next_output_byte = destination->buffer;
  destination->pub.free_in_buffer = kJpegDestinationBlock;
}

boolean EmptyOutputBuffer(j_compress_ptr cinfo) {
  // The library calls this when the buffer is full, so the whole block goes out and free_in_buffer
  // is not consulted.
  WriteOut(cinfo, kJpegDestinationBlock);
  SinkDestination* destination = reinterpret_cast<SinkDestination*>(cinfo->dest);
  destination->pub.next_output_byte = destination->buffer;
  destination->pub.free_in_buffer = kJpegDestinationBlock;
  return TRUE;
}

void TermDestination(j_compress_ptr cinfo) {
  SinkDestination* destination = reinterpret_cast<SinkDestination*>(cinfo->dest);
  // Writes only the filled part: with 1000 bytes free, 3096 go out. The error exit does not come
  // through here, so bytes still buffered at an error are not written.
  WriteOut(cinfo, kJpegDestinationBlock - static_cast<DWORD>(destination->pub.free_in_buffer));
}

}  // namespace

jpeg_error_mgr* jpeg_jmp_error(JpegJumpError* error) {
  // This fills in every handler, so the two replacements have to come after it.
  jpeg_std_error(&error->pub);
  error->pub.error_exit = ErrorExit;
  error->pub.output_message = OutputMessage;
  // A zeroed buffer is no jump target: the caller must call setjmp before an error can occur.
  std::memset(&error->jump, 0, sizeof error->jump);
  return &error->pub;
}

void jpeg_handle_src(j_decompress_ptr cinfo, HANDLE file, DWORD limit) {
  // A source already present is reused and taken to be a HandleSource, so the decompressor must
  // not have been given another kind before.
  if (!cinfo->src) {
    HandleSource* made = static_cast<HandleSource*>(
        (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(HandleSource)));
    made->buffer = static_cast<JOCTET*>(
        (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, kJpegSourceBlock));
    cinfo->src = &made->pub;
  }
  HandleSource* source = reinterpret_cast<HandleSource*>(cinfo->src);
  source->pub.init_source = InitSource;
  source->pub.fill_input_buffer = FillInputBuffer;
  source->pub.skip_input_data = SkipInputData;
  source->pub.resync_to_restart = jpeg_resync_to_restart;
  source->pub.term_source = TermSource;
  source->file = file;
  source->remaining = limit;
  // The size counts from the start of the file, not from the current position. From position 100
  // in a file of 1000 bytes the limit is 1000, and the end of the file stops reading after 900.
  if (limit == 0) {
    const DWORD size = GetFileSize(file, nullptr);
    if (size == INVALID_FILE_SIZE) ERREXIT(cinfo, JERR_INPUT_EMPTY);
    source->remaining = size;
  }
  // An empty buffer makes the library call FillInputBuffer for its first byte.
  source->pub.bytes_in_buffer = 0;
  source->pub.next_input_byte = nullptr;
}

void jpeg_sink_dest(j_compress_ptr cinfo, const JpegSink& sink, DWORD* written) {
  if (!cinfo->dest) {
    cinfo->dest = static_cast<jpeg_destination_mgr*>(
        (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(SinkDestination)));
  }
  SinkDestination* destination = reinterpret_cast<SinkDestination*>(cinfo->dest);
  destination->pub.init_destination = InitDestination;
  destination->pub.empty_output_buffer = EmptyOutputBuffer;
  destination->pub.term_destination = TermDestination;
  // The sink is copied, so the caller's struct may be a temporary, but its context must last as
  // long as the compression.
  destination->sink = sink;
  // The counter is not cleared here; Encode sets it to 0 beforehand.
  destination->written = written;
  destination->buffer = nullptr;
}

void jpeg_handle_dest(j_compress_ptr cinfo, HANDLE file, DWORD* written) {
  // The file handle travels as the sink's context, and WriteToHandle casts it back.
  jpeg_sink_dest(cinfo, JpegSink{WriteToHandle, file}, written);
}
