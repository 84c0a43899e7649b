/*
 * Range checks on an encoder config; the first field out of bounds rejects it.
 */
#include "webrtc/modules/audio_coding/codecs/opus/audio_encoder_opus_config.h"

namespace webrtc {

bool AudioEncoderOpusConfig::IsOk() const {
  if (frame_size_ms <= 0 || frame_size_ms % 10 != 0)
    return false;
  if (num_channels != 1 && num_channels != 2)
    return false;
  // An unset bitrate fails too, and is tested first because the comparisons dereference it.
  if (!bitrate_bps || *bitrate_bps < 6000 || *bitrate_bps > 510000)
    return false;
  if (complexity < 0 || complexity > 10 || low_rate_complexity < 0 || low_rate_complexity > 10)
    return false;
  return sample_freq == 8000 || sample_freq == 16000 || sample_freq == 48000;
}

}  // namespace webrtc
