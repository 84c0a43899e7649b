#ifndef CODEC_API_CODEC_VER_H_
#define CODEC_API_CODEC_VER_H_

// The codec's version record and the build text its logs carry.

#include "codec/api/codec_def.h"

namespace wels {

constexpr SCodecVersion kCodecVersion = {1, 8, 0, 1806};
constexpr char kCodecBuildText[] = "1b7a52c+M";

}  // namespace wels

#endif  // CODEC_API_CODEC_VER_H_
