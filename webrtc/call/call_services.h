#ifndef WEBRTC_CALL_CALL_SERVICES_H_
#define WEBRTC_CALL_CALL_SERVICES_H_

#include <stdint.h>

#include <map>
#include <memory>
#include <string>

#include "webrtc/call/audio_receive_stream.h"
#include "webrtc/call/audio_send_stream.h"
#include "webrtc/modules/video_coding/codec_database/video_encoder_config.h"
#include "webrtc/call/video_receive_stream.h"
#include "webrtc/call/video_send_stream.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_state_record.h"

// The builders of a call's audio and video streams and the services of the
// call they are built on. Each builder arrives with its subsystem; a call
// made without one does without those streams.

namespace rtc {
class TaskQueue;
}  // namespace rtc

namespace webrtc {

class AudioState;
class BitrateAllocator;
class ProcessThread;
class RtcEventLog;
class RtcpRttStats;
class RtpReceiverController;
class SendDelayStats;
class SendTransportController;

// The call's services a stream is built on; all borrowed from the call.
struct CallStreamContext {
  AudioState* audio_state = nullptr;
  rtc::TaskQueue* worker_queue = nullptr;
  SendTransportController* transport = nullptr;
  BitrateAllocator* bitrate_allocator = nullptr;
  RtcEventLog* event_log = nullptr;
  RtcpRttStats* rtt_stats = nullptr;
  ProcessThread* module_process_thread = nullptr;
  SendDelayStats* send_delay_stats = nullptr;
  int number_of_cores = 1;
};

// Builds the call-level streams (the voice engine's and the video
// side's). Each builder may answer null when it cannot build the stream.
class CallStreamFactory {
 public:
  // `suspended_state` is the state a destroyed stream left on the SSRC, or
  // null.
  virtual std::unique_ptr<AudioSendStream> CreateAudioSendStream(
      const AudioSendStream::Config& config, const CallStreamContext& context,
      const RtpStateRecord* suspended_state) = 0;
  virtual std::unique_ptr<AudioReceiveStream> CreateAudioReceiveStream(
      const AudioReceiveStream::Config& config, RtpReceiverController* receiver_controller,
      const CallStreamContext& context) = 0;
  virtual std::unique_ptr<VideoSendStream> CreateVideoSendStream(
      VideoSendStream::Config config, VideoEncoderSettings encoder_config,
      const CallStreamContext& context,
      const std::map<uint32_t, RtpStateRecord>& suspended_states) = 0;
  virtual std::unique_ptr<VideoReceiveStream> CreateVideoReceiveStream(
      VideoReceiveStream::Config config, RtpReceiverController* receiver_controller,
      const CallStreamContext& context) = 0;

 protected:
  virtual ~CallStreamFactory() = default;
};

}  // namespace webrtc

#endif  // WEBRTC_CALL_CALL_SERVICES_H_
