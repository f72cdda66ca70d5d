// GzipCodec: codec id 1, deflate with gzip framing (stream type 1).
#pragma once

#include "codec/CodecIds.h"
#include "codec/DeflateCodec.h"
#include "codec/WgzStream.h"

class GzipCodec : public DeflateCodec {
 public:
  GzipCodec() : DeflateCodec(kCodecGzip, kWgzGzip) {}
};
