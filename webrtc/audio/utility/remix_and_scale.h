#ifndef WEBRTC_AUDIO_UTILITY_REMIX_AND_SCALE_H_
#define WEBRTC_AUDIO_UTILITY_REMIX_AND_SCALE_H_

#include <stddef.h>
#include <stdint.h>

#include "webrtc/api/audio/audio_frame.h"
#include "webrtc/common_audio/resampler/channel_push_resampler.h"

namespace webrtc {

// Converts one 10 ms block into dst_frame's rate and channel count (set by
// the caller): down-mixes before resampling, up-mixes mono after. A
// resampler that cannot be set up or fails is a fatal error.
void RemixAndResample(const int16_t* src_data, size_t samples_per_channel, size_t num_channels,
                      int sample_rate_hz, ChannelPushResampler* resampler, AudioFrame* dst_frame);
// The same for a whole frame (a muted one reads as silence), carrying its
// RTP timestamp, elapsed time and NTP time over.
void RemixAndResample(const AudioFrame& src_frame, ChannelPushResampler* resampler,
                      AudioFrame* dst_frame);

// Adds source into target with saturation; a mono source is added to both
// channels of a stereo target, a stereo source as the average of each pair.
void MixWithSat(int16_t target[], int target_channel, const int16_t source[], int source_channel,
                size_t source_len);

// Scales by a percent volume 0..400 through the percent gain table
// (callers skip 100 and values outside 0..400).
void ScaleWithPercent(int16_t* samples, size_t count, int percent);
// Scales by a percent volume 1..100 (callers treat 0 as mute).
void ScaleBelowHundredPercent(int16_t* samples, size_t count, int percent);

// The Q15 gain of 1..100 percent at index percent - 1; index 100 is 32767.
extern const int32_t kPercentGainTable[101];

}  // namespace webrtc

#endif  // WEBRTC_AUDIO_UTILITY_REMIX_AND_SCALE_H_
