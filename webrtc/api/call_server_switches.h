#ifndef WEBRTC_API_CALL_SERVER_SWITCHES_H_
#define WEBRTC_API_CALL_SERVER_SWITCHES_H_

#include <atomic>

#include "webrtc/api/call_switches.h"

namespace webrtc {

// The SDK core's server switches that calls, their controllers, the audio
// dynamic control and the RTP send path read, as the media stack holds
// them: the core writes them when it applies its settings (the media stack
// cannot reach the core's own copies). Read relaxed; each stands alone.
struct CallServerSwitches {
  std::atomic<int> enable_bbr{0};
  // The RTP send path turns it to 0 when the peer has no transport-wide-cc.
  std::atomic<int> enable_audio_bw_adpt{0};
  std::atomic<int> enable_bw_alloc_adjust{0};
  std::atomic<bool> adapt_start_bitrate{false};
  std::atomic<bool> enable_cabac{false};
  std::atomic<int> openh264_tlweights{0};
  std::atomic<bool> adapt_resolution_framerate{false};
  std::atomic<int> video_quality_mode{0};
  std::atomic<bool> enable_quality_preference_mode{false};
  std::atomic<int> enable_video_adapt_nack_rs{0};
  // On: audio answers the A/V synchroniser before any sender report (read
  // at every use by the audio receive streams).
  std::atomic<bool> enable_avsync_opt{true};
  // Not 0: capped requested frame rates (the video adapter) and adapted
  // screencasts (the capturer base).
  std::atomic<int> pxf_params_profile{0};

  // The switches as a call borrows them.
  CallSwitches ForCall() const {
    CallSwitches switches;
    switches.enable_bbr = &enable_bbr;
    switches.enable_audio_bw_adpt = &enable_audio_bw_adpt;
    switches.enable_bw_alloc_adjust = &enable_bw_alloc_adjust;
    switches.adapt_start_bitrate = &adapt_start_bitrate;
    switches.enable_cabac = &enable_cabac;
    switches.openh264_tlweights = &openh264_tlweights;
    switches.adapt_resolution_framerate = &adapt_resolution_framerate;
    switches.video_quality_mode = &video_quality_mode;
    switches.enable_quality_preference_mode = &enable_quality_preference_mode;
    switches.enable_video_adapt_nack_rs = &enable_video_adapt_nack_rs;
    return switches;
  }
};

// The process's switches.
inline CallServerSwitches& GetCallServerSwitches() {
  static CallServerSwitches switches;
  return switches;
}

}  // namespace webrtc

#endif  // WEBRTC_API_CALL_SERVER_SWITCHES_H_
