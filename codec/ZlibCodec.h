// ZlibCodec: codec id 3, deflate with zlib framing (stream type 2, a 4 KB
// window); its output is the data of PDF's FlateDecode filter. Not valid in
// spool files: only the viewer library registers it, for the PDF writer.
#pragma once

#include "codec/CodecIds.h"
#include "codec/DeflateCodec.h"
#include "codec/WgzStream.h"

class ZlibCodec : public DeflateCodec {
 public:
  ZlibCodec() : DeflateCodec(kCodecZlib, kWgzZlib) {}
};
