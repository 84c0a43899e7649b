#ifndef WEBRTC_CALL_VIDEO_SEND_STREAM_INTERNAL_H_
#define WEBRTC_CALL_VIDEO_SEND_STREAM_INTERNAL_H_

#include <stddef.h>
#include <stdint.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "webrtc/call/video_send_stream.h"
#include "webrtc/call/video_send_stream_impl.h"
#include "webrtc/rtc_base/criticalsection.h"
#include "webrtc/rtc_base/event.h"
#include "webrtc/rtc_base/task_queue.h"
#include "webrtc/system_wrappers/include/process_thread.h"
#include "webrtc/video/send_statistics_proxy.h"
#include "webrtc/video/vie_encoder.h"

namespace webrtc {
namespace internal {

// One local video track's call-level send stream: its statistics proxy, its
// encoder controller (on "EncoderQueue") and the part that lives on the
// call's worker queue (VideoSendStreamImpl). Construction, Start and the
// permanent stop wait until their work has run on that queue; Stop, the
// network state and the transport overhead only post.
class VideoSendStream : public webrtc::VideoSendStream {
 public:
  struct Dependencies {
    int num_cpu_cores = 1;
    ProcessThread* module_process_thread = nullptr;
    // The call's worker queue and the rest of the inner part's services.
    VideoSendStreamImpl::Dependencies impl;
  };

  VideoSendStream(const Dependencies& deps, Config config, VideoEncoderSettings encoder_config,
                  const std::map<uint32_t, RtpStateRecord>& suspended_states);
  // Stops permanently first when the call did not.
  ~VideoSendStream() override;
  VideoSendStream(const VideoSendStream&) = delete;
  VideoSendStream& operator=(const VideoSendStream&) = delete;

  void Start() override;
  void Stop() override;
  void SetSource(rtc::VideoSourceInterface<VideoFrame>* source, VideoDegradationPreference preference) override;
  void ReconfigureEncoder(VideoEncoderSettings config) override;
  Stats GetStats() const override;
  Stats GetStatsAndReset() override;
  void SetEncodedFrameRecording(std::vector<rtc::File> files, size_t byte_limit) override;
  std::map<uint32_t, RtpStateRecord> StopPermanentlyAndGetRtpStates() override;
  bool DeliverRtcp(const uint8_t* packet, size_t length) override;
  void SignalNetworkState(int state) override;
  void SetTransportOverhead(size_t transport_overhead_per_packet) override;

 private:
  // Posts `work` on the inner part to the worker queue, unless stopped
  // permanently.
  void PostToImpl(std::function<void(VideoSendStreamImpl*)> work);

  rtc::TaskQueue* const worker_queue_;
  ProcessThread* const module_process_thread_;
  rtc::Event thread_sync_event_;
  const Config config_;
  const VideoEncoderSettings::ContentType content_type_;
  std::unique_ptr<SendStatisticsProxy> stats_proxy_;
  // Taken by the callers that reach the inner part directly (RTCP from the
  // network thread, recording) and by its destruction on the worker queue.
  rtc::CriticalSection impl_crit_;
  std::unique_ptr<VideoSendStreamImpl> send_stream_;
  std::unique_ptr<ViEEncoder> vie_encoder_;
  bool stopped_permanently_ = false;
};

}  // namespace internal
}  // namespace webrtc

#endif  // WEBRTC_CALL_VIDEO_SEND_STREAM_INTERNAL_H_
