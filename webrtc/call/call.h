#ifndef WEBRTC_CALL_CALL_H_
#define WEBRTC_CALL_CALL_H_

#include <stdint.h>

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "webrtc/api/call_server_switches.h"
#include "webrtc/api/call_switches.h"
#include "webrtc/call/audio_receive_stream.h"
#include "webrtc/call/audio_send_stream.h"
#include "webrtc/call/audio_state.h"
#include "webrtc/call/callrttmaxtracker.h"
#include "webrtc/call/flexfec_receive_stream.h"
#include "webrtc/call/packet_receiver.h"
#include "webrtc/modules/video_coding/codec_database/video_encoder_config.h"
#include "webrtc/call/video_receive_stream.h"
#include "webrtc/call/video_send_stream.h"
#include "webrtc/modules/bitrate_controller/bitrate_controller_impl.h"
#include "webrtc/modules/congestion_controller/gcc/send_side_congestion_controller_gcc.h"
#include "webrtc/modules/rtp_rtcp/include/audio_bandwidth_control.h"
#include "webrtc/rtc_base/asyncpacketsocket.h"
#include "webrtc/rtc_base/networkroute.h"
#include "webrtc/rtc_base/scoped_ref_ptr.h"

namespace webrtc {

class AudioProcessing;
class Clock;
class RtcEventLog;
class SendTransportController;

// One media session's RTP/RTCP and congestion control, under the voice and
// video channels of a peer connection. Created, used and destroyed on the
// worker thread unless an operation says otherwise.
class Call {
 public:
  struct Config {
    // The bitrate limits of a call, in bits per second.
    struct BitrateConfig {
      int min_bitrate_bps = 0;
      int start_bitrate_bps = -1;
      int max_bitrate_bps = -1;
    };
    // The caller's limits over the configured ones; an unset member keeps
    // the configured value.
    struct BitrateConfigMask {
      std::optional<int> min_bitrate_bps;
      std::optional<int> start_bitrate_bps;
      std::optional<int> max_bitrate_bps;
    };

    BitrateConfig bitrate_config;
    // The voice engine's shared audio state; may be empty.
    rtc::scoped_refptr<AudioState> audio_state;
    // Borrowed, may be null.
    AudioProcessing* audio_processing = nullptr;
    // Borrowed, must outlive the call.
    RtcEventLog* event_log = nullptr;
    // The server switches the call and its controllers read: the
    // process's own unless a test gives others.
    CallSwitches switches = GetCallServerSwitches().ForCall();
  };

  // What the call knows of its connection. The default record is what a
  // session without a call reports.
  struct Stats {
    int send_bandwidth_bps = 0;
    int max_padding_bitrate_bps = 0;
    int recv_bandwidth_bps = 0;
    int64_t pacer_delay_ms = 0;
    int64_t twcc_rtt_ms = -1;
    // The largest round-trip time since the reader's previous read.
    int64_t twcc_rtt_max_ms = -1;
    int8_t twcc_loss_rate = -1;
  };

  virtual ~Call() = default;

  // Each Create answers the new stream, owned by the call until its
  // Destroy, or null when the stream cannot be built; Destroy takes only
  // what this call made.
  virtual AudioSendStream* CreateAudioSendStream(const AudioSendStream::Config& config) = 0;
  virtual void DestroyAudioSendStream(AudioSendStream* stream) = 0;
  virtual AudioReceiveStream* CreateAudioReceiveStream(const AudioReceiveStream::Config& config) = 0;
  virtual void DestroyAudioReceiveStream(AudioReceiveStream* stream) = 0;
  virtual VideoSendStream* CreateVideoSendStream(VideoSendStream::Config config,
                                                 VideoEncoderSettings encoder_config) = 0;
  virtual void DestroyVideoSendStream(VideoSendStream* stream) = 0;
  virtual VideoReceiveStream* CreateVideoReceiveStream(VideoReceiveStream::Config config) = 0;
  virtual void DestroyVideoReceiveStream(VideoReceiveStream* stream) = 0;
  virtual FlexfecReceiveStream* CreateFlexfecReceiveStream(const FlexfecReceiveConfig& config) = 0;
  virtual void DestroyFlexfecReceiveStream(FlexfecReceiveStream* stream) = 0;

  // Where the media channels deliver received packets; lives as long as
  // the call. Any thread.
  virtual MediaPacketReceiver* GetPacketReceiver() = 0;

  // Replaces the configured bitrates.
  virtual void SetBitrateConfig(const Config::BitrateConfig& config) = 0;
  // Applies the caller's limits.
  virtual void SetBitrateConfigMask(const Config::BitrateConfigMask& mask) = 0;
  // The call's statistics as seen by the reader holding |cursor| (see
  // CallRttMaxTracker); a reader keeps one cursor for its lifetime.
  virtual Stats GetStats(CallStatsCursor* cursor) = 0;
  // Replaces the bitrate allocator's ranks of track labels, by which it
  // orders its allocation.
  virtual void SetTrackPriorityMap(const std::map<std::string, uint16_t>& ranks) = 0;
  // Tells the send-side congestion control that a packet left.
  virtual void OnSentPacket(const rtc::SentPacket& sent_packet) = 0;
  // 0 up, 1 down, for the streams of `media_type` (audio or video).
  virtual void SetMediaNetworkState(CallMediaType media_type, int state) = 0;
  virtual void OnTransportOverhead(CallMediaType media_type, int bytes_per_packet) = 0;
  // A transport's new route; a changed one restarts bandwidth estimation.
  virtual void OnRouteChange(const std::string& transport_name, const rtc::NetworkRoute& route) = 0;
};

// Makes the calls of a peer connection factory.
class CallFactoryInterface {
 public:
  virtual ~CallFactoryInterface() = default;
  // A new call, or null when none can be made.
  virtual std::unique_ptr<Call> CreateCall(const Call::Config& config) = 0;
};

// The process-wide services a production call is wired to, all borrowed
// (they outlive every call): the audio dynamic control in its three faces.
struct CallFactoryServices {
  AudioBandwidthControl* audio_control = nullptr;
  BitrateControllerImpl::ReportedLossSink* reported_loss_sink = nullptr;
  GccSendSideController::CongestionLossSink* congestion_loss_sink = nullptr;
  // The process-wide measure of the video's loss: fed by the video RTP
  // senders and the transport-wide feedback, read by the loss-based
  // estimate, which holds without it.
  LossBasedEstimatorImpl* loss_estimator = nullptr;
};

// A production call's send side: the packet router under the delay-based
// controller (its feedback adapter keeping loss figures) and the BBR
// controller, the one in charge chosen by `switches`. Everything borrowed
// outlives it; `event_log` may be null.
std::unique_ptr<SendTransportController> CreateSendTransportController(
    const Clock* clock, RtcEventLog* event_log, const CallSwitches& switches,
    const CallFactoryServices& services);

// The production call factory: real calls on the delay-based and BBR
// send-side controllers. Its audio streams come from the audio state of its
// configuration.
std::unique_ptr<CallFactoryInterface> CreateCallFactory(const CallFactoryServices& services);

}  // namespace webrtc

#endif  // WEBRTC_CALL_CALL_H_
