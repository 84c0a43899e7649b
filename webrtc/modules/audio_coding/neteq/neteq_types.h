/*
 * Defines the plain data that NetEq's parts exchange: settings, statistics, and the codes for
 * decisions, outcomes and errors. An Operations value says what a pull is to do and a Modes value
 * what the last one did; Normal::Process takes the latter to choose how to smooth the joint. Apart
 * from printing the settings there is no logic here, and nothing checks the ranges of the fields.
 */
#ifndef WEBRTC_MODULES_AUDIO_CODING_NETEQ_NETEQ_TYPES_H_
#define WEBRTC_MODULES_AUDIO_CODING_NETEQ_NETEQ_TYPES_H_

#include <stddef.h>
#include <stdint.h>

#include <string>

namespace webrtc {

// Construction settings of one NetEq; the audio coding module fills them.
struct NetEqConfig {
  // ToString prints these numbers, so renumbering either enum changes the log text.
  enum BackgroundNoiseMode { kBgnOn = 0, kBgnFade = 1, kBgnOff = 2 };
  enum PlayoutMode { kPlayoutOn = 0, kPlayoutOff = 1, kPlayoutFax = 2, kPlayoutStreaming = 3 };

  // "sample_rate_hz=16000, enable_post_decode_vad=false, ..." as operators read it.
  std::string ToString() const;

  int sample_rate_hz = 16000;  // 8000, 16000, 32000 or 48000.
  bool enable_post_decode_vad = false;
  size_t max_packets_in_buffer = 50;
  // Not printed by ToString.
  int max_delay_ms = 2000;
  int background_noise_mode = kBgnOn;
  int playout_mode = kPlayoutOn;
  bool enable_fast_accelerate = false;
  bool enable_muted_state = false;
};

// What NetEq reports of its network side; rates in Q14 (16384 = 100 %).
struct NetEqNetworkStatistics {
  uint16_t current_buffer_size_ms = 0;
  uint16_t preferred_buffer_size_ms = 0;
  uint16_t jitter_peaks_found = 0;
  // In Q14 a loss of 5 % is stored as 819. Sixteen bits reach just under 400 %.
  uint16_t packet_loss_rate = 0;
  uint16_t packet_discard_rate = 0;
  uint16_t expand_rate = 0;
  uint16_t speech_expand_rate = 0;
  uint16_t preemptive_rate = 0;
  uint16_t accelerate_rate = 0;
  uint16_t secondary_decoded_rate = 0;
  int32_t clockdrift_ppm = 0;
  size_t added_zero_samples = 0;
  uint16_t max_consecutive_expands = 0;
  int64_t outage_total_ms = 0;
  uint32_t outage_count = 0;
  // -1 can't be a real waiting time, so it stays distinct from a measured 0.
  int32_t mean_waiting_time_ms = -1;
  int32_t median_waiting_time_ms = -1;
  int32_t min_waiting_time_ms = -1;
  int32_t max_waiting_time_ms = -1;
  uint32_t ssrc = 0;
};

// The decision for one 10 ms pull.
enum Operations {
  // Outside the range of the real operations, which start at 0.
  kUndefined = -1,
  kNormal = 0,
  kMerge = 1,
  kExpand = 2,
  kAccelerate = 3,
  kFastAccelerate = 4,
  kPreemptiveExpand = 5,
  kRfc3389Cng = 6,
  kRfc3389CngNoPacket = 7,
  kCodecInternalCng = 8,
  kDtmf = 9,
  kAlternativePlc = 10,
  kAlternativePlcIncreaseTimestamp = 11,
  kAudioRepetition = 12,
  kAudioRepetitionIncreaseTimestamp = 13,
};

// What the last pull did.
enum Modes {
  // The numbering differs from Operations: kMerge is 1 but kModeMerge is 2, so a value of one enum
  // must not be cast to the other. Both enums are unscoped and share the webrtc namespace, so
  // their names must differ too.
  kModeNormal = 0,
  kModeExpand = 1,
  kModeMerge = 2,
  kModeAccelerateSuccess = 3,
  kModeAccelerateLowEnergy = 4,
  kModeAccelerateFail = 5,
  kModePreemptiveExpandSuccess = 6,
  kModePreemptiveExpandLowEnergy = 7,
  kModePreemptiveExpandFail = 8,
  kModeRfc3389Cng = 9,
  kModeCodecInternalCng = 10,
  kModeDtmf = 11,
  kModeError = 12,
};

// Codes of NetEq's internal steps; the public operations answer -1 for any.
enum NetEqErrorCode {
  kNetEqOk = 0,
  kOtherError = 1,
  kUnknownRtpPayloadType = 2,
  kDecoderNotFound = 3,
  kInvalidPointer = 4,
  kAccelerateError = 5,
  kPreemptiveExpandError = 6,
  kComfortNoiseErrorCode = 7,
  kDecoderErrorCode = 8,
  kOtherDecoderError = 9,
  kInvalidOperation = 10,
  kDtmfParsingError = 11,
  kDtmfInsertError = 12,
  kSampleUnderrun = 13,
  kDecodedTooMuch = 14,
  kRedundancySplitError = 15,
  kPacketBufferCorruption = 16,
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_CODING_NETEQ_NETEQ_TYPES_H_
