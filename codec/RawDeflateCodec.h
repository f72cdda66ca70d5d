// RawDeflateCodec: codec id 2, raw deflate (stream type 0); the codec the
// system's writers use for spool records.
#pragma once

#include "codec/CodecIds.h"
#include "codec/DeflateCodec.h"
#include "codec/WgzStream.h"

class RawDeflateCodec : public DeflateCodec {
 public:
  RawDeflateCodec() : DeflateCodec(kCodecRawDeflate, kWgzRawDeflate) {}
};
