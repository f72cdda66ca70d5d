// GzipCodec: codec id 1, deflate with gzip framing (stream type 1).
#pragma once

#include "reader/DeflateCodec.h"
#include "reader/SpoolFormat.h"
#include "reader/WgzStream.h"

class GzipCodec : public DeflateCodec {
 public:
  GzipCodec() : DeflateCodec(kCodecGzip, kWgzGzip) {}
};
