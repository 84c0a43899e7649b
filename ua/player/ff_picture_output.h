#ifndef UA_PLAYER_FF_PICTURE_OUTPUT_H_
#define UA_PLAYER_FF_PICTURE_OUTPUT_H_

#include "ua/player/kivrtc_media_player.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/rational.h>
}

// Pictures whose square-pixel size would pass these bounds go out
// uncorrected: a hostile sample aspect ratio must not size the allocation.
constexpr int kMaxCorrectedSide = 16384;
constexpr int64_t kMaxCorrectedSamples = 64 * 1024 * 1024;

// One picture as the data handler receives it.
struct PictureOutput {
  PlayerVideoFrame frame;  // data from malloc, null when nothing could be built
  bool corrected = false;  // scaled to square pixels
  double par = 0;          // width / height of the decoded picture
  double dar = 0;          // par x sample aspect ratio
};

// Builds the contiguous I420 picture of `frame` (any pixel format, sample
// aspect ratio `sar`): converted to planar 4:2:0 when it is not, then scaled
// to square pixels when its aspect ratio asks for it. Timestamps are left 0.
PictureOutput BuildPictureOutput(const AVFrame* frame, AVRational sar);

#endif  // UA_PLAYER_FF_PICTURE_OUTPUT_H_
