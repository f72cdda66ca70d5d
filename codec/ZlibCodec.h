// ZlibCodec: codec id 3, deflate with zlib framing (stream type 2, written
// with a 4 KB window); its output is the data of PDF's FlateDecode filter.
// Not valid in spool files, so the library's registry does not hold it;
// the PDF writer's streams each hold one of their own.
#pragma once

#include "codec/CodecIds.h"
#include "codec/DeflateCodec.h"
#include "codec/WgzStream.h"

class ZlibCodec : public DeflateCodec {
 public:
  ZlibCodec() : DeflateCodec(kCodecZlib, kWgzZlib) {}
};
