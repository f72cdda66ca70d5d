// The size and depth of a JPEG stream, from its header.
#include "codec/JpegInfo.h"

#include "codec/JpegGlue.h"
#include "platform/kernel/files.h"

namespace {

// Only plain data lives in the frame of the jump: longjmp skips
// destructors.
int ReadHeader(HANDLE file, DWORD limit, int size[2], WORD* bits) {
  jpeg_decompress_struct cinfo;
  JpegJumpError error;
  cinfo.err = jpeg_jmp_error(&error);
  if (setjmp(error.jump)) return 0;  // the error exit destroyed cinfo
  jpeg_create_decompress(&cinfo);
  jpeg_handle_src(&cinfo, file, limit);
  (void)jpeg_read_header(&cinfo, TRUE);  // with an image required it returns only JPEG_HEADER_OK
  size[0] = static_cast<int>(cinfo.image_width);
  size[1] = static_cast<int>(cinfo.image_height);
  *bits = cinfo.out_color_space == JCS_GRAYSCALE ? 8 : cinfo.out_color_space == JCS_RGB ? 24 : 0;
  jpeg_destroy_decompress(&cinfo);
  return 1;
}

}  // namespace

int GetJpegInfo(HANDLE file, DWORD limit, int size[2], WORD* bits) {
  size[0] = size[1] = 0;
  *bits = 0;
  const DWORD start = SetFilePointer(file, 0, nullptr, FILE_CURRENT);
  if (start == INVALID_SET_FILE_POINTER) return 0;
  const int result = ReadHeader(file, limit, size, bits);
  // The header read ahead by whole blocks: the stream starts where it was.
  if (SetFilePointer(file, static_cast<LONG>(start), nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) return 0;
  return result;
}
