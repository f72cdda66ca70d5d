// The codec ids that name how a block of data is compressed: in a spool
// record header, in a collection member and in the codec registry.
#pragma once

#include "platform/base/types.h"

constexpr BYTE kCodecStored = 0;
constexpr BYTE kCodecGzip = 1;        // deflate with gzip framing
constexpr BYTE kCodecRawDeflate = 2;  // raw deflate: what the system's writers use for spool records
constexpr BYTE kCodecZlib = 3;        // deflate with zlib framing: PDF's FlateDecode; never in spool files
