#ifndef WEBRTC_CALL_AUDIO_STATE_H_
#define WEBRTC_CALL_AUDIO_STATE_H_

#include <memory>

#include "webrtc/call/audio_receive_stream.h"
#include "webrtc/call/audio_send_stream.h"
#include "webrtc/call/call_services.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_state_record.h"
#include "webrtc/rtc_base/refcount.h"

namespace webrtc {

class RtpReceiverController;

// The voice engine's state shared by every call of a factory (its audio
// device, mixer and processing). A call given one builds its audio streams
// through it; the voice engine side implements it.
class AudioState : public rtc::RefCountInterface {
 public:
  // The send stream of `config.voe_channel_id` on the call's services, or
  // null. `suspended_state` is what an earlier stream left on the SSRC.
  virtual std::unique_ptr<AudioSendStream> CreateSendStream(
      const AudioSendStream::Config& config, const CallStreamContext& context,
      const RtpStateRecord* suspended_state) = 0;
  // The receive stream of `config.voe_channel_id`, its RTP coming from
  // `receiver_controller`, or null.
  virtual std::unique_ptr<AudioReceiveStream> CreateReceiveStream(
      const AudioReceiveStream::Config& config, RtpReceiverController* receiver_controller,
      const CallStreamContext& context) = 0;

 protected:
  ~AudioState() override = default;
};

}  // namespace webrtc

#endif  // WEBRTC_CALL_AUDIO_STATE_H_
