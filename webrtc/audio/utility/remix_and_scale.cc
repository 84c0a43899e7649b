/*
 * Converts blocks of 16-bit audio between rates and channel counts, mixes one block into another,
 * and applies percent volumes in fixed point. The frame overload of RemixAndResample hands its
 * samples to the buffer overload and then copies the time fields. Mixing and scaling work in place
 * on the caller's arrays, widen to 32 bits for the arithmetic and narrow at the end. No state is
 * kept here; whatever must last between blocks lives in the caller's resampler.
 */
#include "webrtc/audio/utility/remix_and_scale.h"

#include <algorithm>

#include "webrtc/audio/utility/audio_frame_operations.h"
#include "webrtc/rtc_base/checks.h"

namespace webrtc {

// The Q15 gains of 1 to 100 percent (a volume curve: 1 % is 13/32768, 100 %
// is 31073/32768), and 32767 at index 100.
const int32_t kPercentGainTable[101] = {
    13,    79,    127,   219,   244,   279,   316,   363,   381,   400,   420,   440,   462,
    485,   509,   535,   561,   589,   618,   649,   681,   715,   750,   787,   826,   867,
    910,   955,   1003,  1052,  1105,  1159,  1217,  1277,  1340,  1407,  1477,  1550,  1627,
    1707,  1792,  1881,  1974,  2072,  2174,  2282,  2395,  2514,  2638,  2769,  2906,  3050,
    3201,  3360,  3526,  3701,  3884,  4077,  4279,  4491,  4714,  4947,  5192,  5449,  5719,
    6003,  6300,  6612,  6940,  7284,  7645,  8023,  8421,  8838,  9276,  9736,  10218, 10724,
    11256, 11813, 12399, 13013, 13658, 14334, 15044, 15790, 16572, 17393, 18255, 19159, 20108,
    21105, 22150, 23248, 24400, 25608, 26877, 28209, 29606, 31073, 32767};

namespace {

// Clamping has to happen while the value is still 32 bits wide; narrowing 40000 first would lose
// its sign and size.
int16_t Saturate(int32_t value) {
  return static_cast<int16_t>(std::min<int32_t>(32767, std::max<int32_t>(-32768, value)));
}

}  // namespace

void RemixAndResample(const int16_t* src_data, size_t samples_per_channel, size_t num_channels,
                      int sample_rate_hz, ChannelPushResampler* resampler,
                      AudioFrame* dst_frame) {
  const int16_t* audio_ptr = src_data;
  size_t audio_ptr_num_channels = num_channels;
  // Declared outside the branch because audio_ptr may point into it until Resample has run.
  int16_t downmixed[AudioFrame::kMaxDataSizeSamples];

  // Down-mixing first leaves the resampler fewer channels. For 10 ms of 48000 Hz stereo into 16000
  // Hz mono, 960 values become 480 here and 160 after resampling.
  if (dst_frame->num_channels_ < num_channels) {
    AudioFrameOps::RemixInterleavedAudio(src_data, num_channels, samples_per_channel,
                                         dst_frame->num_channels_, downmixed);
    audio_ptr = downmixed;
    audio_ptr_num_channels = dst_frame->num_channels_;
  }

  // The channel count is the one after any down-mix, since that is the layout audio_ptr now has.
  if (resampler->InitializeIfNeeded(sample_rate_hz, dst_frame->sample_rate_hz_,
                                    audio_ptr_num_channels) == -1) {
    RTC_FATAL() << "InitializeIfNeeded failed: sample_rate_hz = " << sample_rate_hz
                << ", dst_frame->sample_rate_hz_ = " << dst_frame->sample_rate_hz_
                << ", audio_ptr_num_channels = " << audio_ptr_num_channels;
  }

  const size_t src_length = samples_per_channel * audio_ptr_num_channels;
  int16_t* destination = dst_frame->mutable_data();
  const int out_length =
      resampler->Resample(audio_ptr, src_length, destination, AudioFrame::kMaxDataSizeSamples);
  if (out_length == -1) {
    RTC_FATAL() << "Resample failed: audio_ptr = " << audio_ptr << ", src_length = " << src_length
                << ", dst_frame->mutable_data() = " << destination;
  }
  // Resample counts values over all channels, so 320 values in two channels are 160 samples per
  // channel.
  dst_frame->samples_per_channel_ = out_length / audio_ptr_num_channels;

  if (num_channels == 1 && dst_frame->num_channels_ == 2) {
    // FrameMonoToStereo refuses a frame that is not mono, and at this point the data is still one
    // channel. The count is therefore lowered to match the data, and the conversion raises it to
    // two again.
    dst_frame->num_channels_ = 1;
    AudioFrameOps::FrameMonoToStereo(dst_frame);
  }
}

void RemixAndResample(const AudioFrame& src_frame, ChannelPushResampler* resampler,
                      AudioFrame* dst_frame) {
  RemixAndResample(src_frame.data(), src_frame.samples_per_channel_, src_frame.num_channels_,
                   src_frame.sample_rate_hz_, resampler, dst_frame);
  dst_frame->timestamp_ = src_frame.timestamp_;
  dst_frame->elapsed_time_ms_ = src_frame.elapsed_time_ms_;
  dst_frame->ntp_time_ms_ = src_frame.ntp_time_ms_;
}

// source_len counts source values over all channels, not samples per channel. A mono source needs
// a stereo target of 2 * source_len values. The last branch adds element by element, so it suits
// equal channel counts.
void MixWithSat(int16_t target[], int target_channel, const int16_t source[], int source_channel,
                size_t source_len) {
  if (target_channel == 2 && source_channel == 1) {
    for (size_t i = 0; i < source_len; ++i) {
      target[2 * i] = Saturate(int32_t{target[2 * i]} + source[i]);
      target[2 * i + 1] = Saturate(int32_t{target[2 * i + 1]} + source[i]);
    }
  } else if (target_channel == 1 && source_channel == 2) {
    for (size_t i = 0; i < source_len / 2; ++i) {
      // The pair is summed in 32 bits before halving, and the shift rounds down: (-3 - 4) >> 1 is
      // -4.
      const int32_t average = (int32_t{source[2 * i]} + source[2 * i + 1]) >> 1;
      target[i] = Saturate(target[i] + average);
    }
  } else {
    for (size_t i = 0; i < source_len; ++i) {
      target[i] = Saturate(int32_t{target[i]} + source[i]);
    }
  }
}

void ScaleWithPercent(int16_t* samples, size_t count, int percent) {
  // Percent 0 and 1 share the first entry. Each full 100 of the index adds the sample once more:
  // 200 gives index 199, whole 1 and fraction 31073, a gain of about 1.948.
  const int index = percent > 0 ? percent - 1 : 0;
  const int32_t whole = index / 100;
  const int32_t fraction = kPercentGainTable[index % 100];
  for (size_t i = 0; i < count; ++i) {
    // The product stays within 32 bits, as 31073 x 32768 is about 1.02 billion. Gains above one
    // can leave the 16-bit range, hence the clamp.
    samples[i] = Saturate(((fraction * samples[i]) >> 15) + whole * samples[i]);
  }
}

void ScaleBelowHundredPercent(int16_t* samples, size_t count, int percent) {
  // percent is used as an index unchecked, so it must be at least 1.
  const int32_t gain = kPercentGainTable[percent - 1];
  for (size_t i = 0; i < count; ++i) {
    // The gain is below 32768, so the result cannot outgrow the sample and needs no clamp.
    samples[i] = static_cast<int16_t>((gain * samples[i]) >> 15);
  }
}

}  // namespace webrtc
