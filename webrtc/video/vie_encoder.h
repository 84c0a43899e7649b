#ifndef WEBRTC_VIDEO_VIE_ENCODER_H_
#define WEBRTC_VIDEO_VIE_ENCODER_H_

#include <stdint.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "webrtc/api/video/video_frame.h"
#include "webrtc/api/videosourceinterface.h"
#include "webrtc/modules/video_coding/codec_database/layer_bitrate_allocator.h"
#include "webrtc/modules/video_coding/codec_database/video_encoder_config.h"
#include "webrtc/modules/video_coding/coding_module/video_sender.h"
#include "webrtc/modules/video_coding/include/video_encoder.h"
#include "webrtc/modules/video_coding/utility/quality_scaler.h"
#include "webrtc/rtc_base/event.h"
#include "webrtc/rtc_base/task_queue.h"
#include "webrtc/video/encoder_adaptation.h"
#include "webrtc/video/encoder_rtcp_feedback.h"
#include "webrtc/video/frame_source_proxy.h"
#include "webrtc/video/overuse_frame_detector.h"
#include "webrtc/video/video_send_stream_config.h"

namespace webrtc {

class Clock;
class EncodedFrameObserver;
class PacedSenderImpl;
class ProcessThread;
class SendStatisticsProxy;

// The video encoder controller: takes the source's frames, stamps them and
// drops stale ones, and encodes the newest on its own queue "EncoderQueue"
// through the video coding module's sender, reconfiguring the encoder when
// the frame size or the configuration changes. It drops frames while the
// pacer or the encoder falls behind, for a start bitrate too small for the
// input, and while the allocated bitrate is 0; it adapts the source's
// resolution and frame rate (EncoderAdaptation). Stop must precede
// destruction.
class ViEEncoder : public rtc::VideoSinkInterface<VideoFrame>,
                   public EncodeCompleteCallback,
                   public SendRateObserver,
                   public AdaptationObserverInterface,
                   public EncoderRtcpFeedback::Encoder {
 public:
  // What the send stream's configuration says of its encoder.
  using EncoderSettings = VideoSendStreamConfig::EncoderSettings;

  // Where encoded frames and new stream layouts go (the send stream).
  class EncoderSink {
   public:
    virtual EncodeCompleteCallback::Result OnEncodedImage(const EncodedVideoImage& image,
                                                          const CodecSpecificFrameInfo* codec_specific_info,
                                                          const RTPFragmentationHeader* fragmentation) = 0;
    virtual void OnEncoderConfigurationChanged(std::vector<VideoStreamLayer> streams,
                                               int min_transmit_bitrate_bps) = 0;

   protected:
    virtual ~EncoderSink() = default;
  };

  // `clock`, `stats_proxy` and the callbacks are not owned; the callbacks
  // may be null. Without `overuse_detector` the controller makes its own.
  ViEEncoder(Clock* clock, uint32_t number_of_cores, SendStatisticsProxy* stats_proxy,
             const EncoderSettings& settings, rtc::VideoSinkInterface<VideoFrame>* pre_encode_callback,
             EncodedFrameObserver* encode_timing_observer, const EncoderAdaptation::Switches& switches,
             std::unique_ptr<OveruseFrameDetector> overuse_detector = nullptr);
  ~ViEEncoder() override;
  ViEEncoder(const ViEEncoder&) = delete;
  ViEEncoder& operator=(const ViEEncoder&) = delete;

  // Before the first frame; read by every encode task. Null: never blocked.
  void SetPacer(const PacedSenderImpl* pacer) { pacer_ = pacer; }
  void RegisterProcessThread(ProcessThread* module_process_thread);
  void DeregisterProcessThread();
  void SetBitrateObserver(AllocationUpdateObserver* observer);
  void SetSource(rtc::VideoSourceInterface<VideoFrame>* source, VideoDegradationPreference preference);
  void SetSink(EncoderSink* sink, bool rotation_applied);
  void SetStartBitrate(uint32_t start_bitrate_bps);
  void ConfigureEncoder(VideoEncoderSettings config, size_t max_data_payload_length, bool nack_enabled);
  void SendKeyFrame();
  void OnReceivedIntraFrameRequest(size_t stream_index) override;
  void OnReceivedRPSI(size_t stream_index, uint64_t rpsi_nat_str) override;
  // Losses are fractions of 255.
  void OnBitrateUpdated(uint32_t bitrate_bps, uint8_t congestion_loss, uint8_t background_loss,
                        bool more_like_congestion, int64_t rtt_ms);
  // Detaches the source and waits until the queue has stopped the encoder.
  void Stop();

  // The source's frames.
  void OnFrame(const VideoFrame& frame) override;
  // The encoder's images, on its thread.
  Result Encoded(const EncodedVideoImage& image, const CodecSpecificFrameInfo* codec_specific_info,
                 const RTPFragmentationHeader* fragmentation) override;
  void OnFrameDropped() override;
  void OnSendRatesUpdated(uint32_t bitrate_bps, uint32_t framerate) override;
  // From the CPU overuse detector and the quality scaler, on the queue; a
  // call from elsewhere is posted there and answers false.
  bool AdaptUp(AdaptReason reason) override;
  void AdaptDown(AdaptReason reason) override;

 private:
  struct FrameInfo {
    int width = 0;
    int height = 0;
    bool is_texture = false;
  };

  void EncodeTask(const VideoFrame& frame, int64_t time_when_posted_us, bool log_stats);
  void EncodeVideoFrame(const VideoFrame& frame, int64_t time_when_posted_us);
  bool DropDueToSize(int pixels) const;
  // The frame cut to the highest stream's size, or null when it fits.
  std::optional<VideoFrame> CropFrame(const VideoFrame& frame) const;
  // False: the frame that asked for it is dropped.
  bool ReconfigureEncoder();
  void ApplyLossFramerateCap(int loss);
  void StopOnQueue();
  int64_t NowMs() const;

  Clock* const clock_;
  rtc::Event shutdown_event_;
  const uint32_t number_of_cores_;
  FrameSourceProxy source_proxy_;
  EncoderSink* sink_ = nullptr;
  const EncoderSettings settings_;
  const VideoCodecType codec_type_;
  VideoSender video_sender_;
  std::unique_ptr<OveruseFrameDetector> overuse_detector_;
  SendStatisticsProxy* const stats_proxy_;
  rtc::VideoSinkInterface<VideoFrame>* const pre_encode_callback_;
  ProcessThread* module_process_thread_ = nullptr;
  const EncoderAdaptation::Switches switches_;
  EncoderAdaptation adaptation_;

  VideoEncoderSettings encoder_config_;
  std::unique_ptr<LayerBitrateAllocator> rate_allocator_;
  int max_framerate_ = -1;
  int max_input_framerate_ = -1;
  bool pending_encoder_reconfiguration_ = false;
  std::optional<FrameInfo> last_frame_info_;
  int crop_width_ = 0;
  int crop_height_ = 0;
  uint32_t encoder_start_bitrate_bps_ = 0;
  size_t max_data_payload_length_ = 0;
  bool nack_enabled_ = false;
  uint32_t last_observed_bitrate_bps_ = 0;
  bool max_resolution_set_ = false;
  // The QP of the last base-layer picture, -1 before the first.
  int base_layer_qp_ = -1;

  // The source's thread.
  int64_t last_captured_ntp_ms_ = 0;
  const int64_t ntp_offset_ms_;
  int64_t last_frame_log_ms_;
  int64_t last_same_old_log_ms_;
  uint64_t same_old_drops_since_log_ = 0;
  int largest_input_pixels_ = 0;

  int captured_frame_count_ = 0;
  int dropped_frame_count_ = 0;
  uint64_t encode_all_count_ = 0;
  std::atomic<int> posted_frames_waiting_for_encode_{0};
  std::optional<int64_t> last_parameters_update_ms_;
  int64_t last_pause_log_ms_;
  AllocationUpdateObserver* bitrate_observer_ = nullptr;
  const PacedSenderImpl* pacer_ = nullptr;

  // Last: its tasks end before the members above go.
  rtc::TaskQueue encoder_queue_;
};

}  // namespace webrtc

#endif  // WEBRTC_VIDEO_VIE_ENCODER_H_
