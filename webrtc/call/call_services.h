#ifndef WEBRTC_CALL_CALL_SERVICES_H_
#define WEBRTC_CALL_CALL_SERVICES_H_

#include <stdint.h>

#include <map>
#include <memory>
#include <string>

#include "webrtc/call/audio_receive_stream.h"
#include "webrtc/call/audio_send_stream.h"
#include "webrtc/call/video_encoder_config.h"
#include "webrtc/call/video_receive_stream.h"
#include "webrtc/call/video_send_stream.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_state_record.h"

// What a call uses of the subsystems built beside it: the loss protection's
// audio bandwidth control, the video side's statistics, and the builders
// of the audio and video streams. Each arrives with its subsystem; a call
// made without one does without it.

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
class SendTransportController;

// The process-wide audio bitrate and redundancy control, as the call's
// bandwidth split drives it.
class AudioBandwidthControl {
 public:
  virtual void SetAvailableBandwidth(uint32_t bitrate_bps) = 0;
  virtual void SetMaxPaddingBitrate(uint32_t bitrate_bps) = 0;
  // Acts at most once per 100 ms.
  virtual void ThrottledUpdate(int32_t rtt_ms) = 0;
  // The audio budget within `cap_bps`; 0 when the cap is 0 or less.
  virtual uint32_t AudioShare(int64_t cap_bps) = 0;
  virtual int RedLevel() const = 0;
  virtual int EncoderBitrate() const = 0;

 protected:
  virtual ~AudioBandwidthControl() = default;
};

// The call-wide round-trip time from every module's RTCP.
class CallRttStats {
 public:
  // The source the streams' modules report to.
  virtual RtcpRttStats* RtcpRttSource() = 0;

 protected:
  virtual ~CallRttStats() = default;
};

// How long sent video packets took to leave.
class SendDelayStats {
 public:
  // Ignored once more than 50 SSRCs are known.
  virtual void AddSsrcs(const VideoSendStream::Config& config) = 0;
  virtual void OnSentPacket(int packet_id, int64_t time_ms) = 0;

 protected:
  virtual ~SendDelayStats() = default;
};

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
