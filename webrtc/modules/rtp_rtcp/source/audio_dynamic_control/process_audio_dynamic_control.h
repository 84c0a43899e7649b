#ifndef WEBRTC_MODULES_RTP_RTCP_SOURCE_AUDIO_DYNAMIC_CONTROL_PROCESS_AUDIO_DYNAMIC_CONTROL_H_
#define WEBRTC_MODULES_RTP_RTCP_SOURCE_AUDIO_DYNAMIC_CONTROL_PROCESS_AUDIO_DYNAMIC_CONTROL_H_

#include "webrtc/modules/rtp_rtcp/source/audio_dynamic_control/audio_dynamic_control_impl.h"

namespace webrtc {

// The process's one audio dynamic control, on the real-time clock and the
// process's server switches; never destroyed. Made on first use, when it
// also becomes the Opus encoders' bitrate source.
AudioDynamicControlImpl* ProcessAudioDynamicControl();

}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_SOURCE_AUDIO_DYNAMIC_CONTROL_PROCESS_AUDIO_DYNAMIC_CONTROL_H_
