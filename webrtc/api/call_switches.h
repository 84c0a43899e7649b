#ifndef WEBRTC_API_CALL_SWITCHES_H_
#define WEBRTC_API_CALL_SWITCHES_H_

#include <atomic>

namespace webrtc {

// The server switches a call reads, borrowed from their owner (the SDK
// core's server feature switches) so that a test can give its own; a null
// switch reads as 0. Read relaxed at every use unless a comment says the
// call reads it once.
struct CallSwitches {
  // 1 selects the BBR send-side controller; read once, when the call is made.
  const std::atomic<int>* enable_bbr = nullptr;
  // Non-zero: the estimate is split between audio and video.
  const std::atomic<int>* enable_audio_bw_adpt = nullptr;
  // Bit 0: video is capped by the receiver's REMB.
  const std::atomic<int>* enable_bw_alloc_adjust = nullptr;
  // The video encoder strategy bits the call follows.
  const std::atomic<bool>* adapt_start_bitrate = nullptr;
  const std::atomic<bool>* enable_cabac = nullptr;
  const std::atomic<int>* openh264_tlweights = nullptr;
  // The video send streams' encoder adaptation: the bitrate ladder and its
  // quality mode, and CPU adaptation keeping the resolution.
  const std::atomic<bool>* adapt_resolution_framerate = nullptr;
  const std::atomic<int>* video_quality_mode = nullptr;
  const std::atomic<bool>* enable_quality_preference_mode = nullptr;
  // Non-zero: adaptive NACK with RS-FEC on the video send streams.
  const std::atomic<int>* enable_video_adapt_nack_rs = nullptr;

  static int Read(const std::atomic<int>* value) {
    return value ? value->load(std::memory_order_relaxed) : 0;
  }
  static bool Read(const std::atomic<bool>* value) {
    return value && value->load(std::memory_order_relaxed);
  }
};

}  // namespace webrtc

#endif  // WEBRTC_API_CALL_SWITCHES_H_
