#ifndef WEBRTC_CALL_VIDEO_RECEIVE_STREAM_IMPL_H_
#define WEBRTC_CALL_VIDEO_RECEIVE_STREAM_IMPL_H_

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

#include "webrtc/call/rtp_receiver_controller.h"
#include "webrtc/call/rtp_video_stream_receiver.h"
#include "webrtc/call/video_receive_stream.h"
#include "webrtc/common_video/incoming_video_stream.h"
#include "webrtc/modules/pacing/rtp_module_router.h"
#include "webrtc/modules/video_coding/coding_module/video_receiver.h"
#include "webrtc/modules/video_coding/frame_buffer.h"
#include "webrtc/modules/video_coding/frame_jitter_estimator.h"
#include "webrtc/modules/video_coding/include/video_decoder.h"
#include "webrtc/modules/video_coding/include/video_encoder.h"
#include "webrtc/modules/video_coding/render_timing.h"
#include "webrtc/modules/video_coding/utility/ivf_file_writer.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/platform_thread.h"
#include "webrtc/system_wrappers/include/process_thread.h"
#include "webrtc/video/receive_statistics_proxy.h"
#include "webrtc/video/rtp_streams_synchronizer.h"
#include "webrtc/video/syncable_stream.h"
#include "webrtc/video/video_decode_bridge.h"
#include "webrtc/video/video_frame_render_tools.h"

namespace webrtc {
namespace internal {

// One remote video stream: its RTP receiver, the frame buffer and the
// "DecodingThread" that takes one decodable frame at a time, decodes it
// and hands the picture to the renderer; the A/V synchroniser beside it.
class VideoReceiveStream : public webrtc::VideoReceiveStream,
                           public rtc::VideoSinkInterface<VideoFrame>,
                           public EncodeCompleteCallback,
                           public NackListSender,
                           public KeyFrameRequester,
                           public ResolvedFrameCallback,
                           public SyncableStream {
 public:
  static constexpr int64_t kMaxWaitForFirstFrameMs = 500;
  static constexpr int64_t kMaxWaitForFrameMs = 1500;
  static constexpr int64_t kInactiveStreamMs = 5000;
  static constexpr int64_t kKeyFramePacketRecentMs = 500;
  static constexpr char kScreenShareLabel[] = "quorix_video_screen_share";

  struct Dependencies {
    RtpReceiverController* receiver_controller = nullptr;
    int num_cpu_cores = 1;
    RtpModuleRouter* packet_router = nullptr;  // May be null.
    ProcessThread* process_thread = nullptr;
    RtcpRttStats* rtt_stats = nullptr;
    Clock* clock = nullptr;  // Null: the real-time clock.
  };

  // A decoder entry without decoder gets our H.264 decoder when it names
  // H.264. Refused (null, with an error line) when a decoder is still
  // missing or two share a payload type: a remote description must not end
  // the service.
  static std::unique_ptr<VideoReceiveStream> Create(Config config, const Dependencies& deps);
  // How long the decoding thread waits for a decodable frame.
  static int64_t DecodeWaitMs(bool first_frame_pending);
  // After a wait without frame: whether the stream counts as inactive (no
  // packet for 5 s), and whether to ask for a key frame (active, and no
  // key-frame packet in the last 500 ms).
  static bool StreamInactive(int64_t now_ms, std::optional<int64_t> last_packet_ms);
  static bool KeyFrameWanted(int64_t now_ms, std::optional<int64_t> last_packet_ms,
                             std::optional<int64_t> last_key_frame_packet_ms);
  ~VideoReceiveStream() override;
  VideoReceiveStream(const VideoReceiveStream&) = delete;
  VideoReceiveStream& operator=(const VideoReceiveStream&) = delete;

  // webrtc::VideoReceiveStream.
  const Config& GetConfig() const override { return config_; }
  void Start() override;
  void Stop() override;
  Stats GetStats() const override;
  Stats GetStatsWithPacketSummary() override;
  bool DeliverRtcp(const uint8_t* packet, size_t length) override;
  void SignalNetworkState(int state) override;
  void SetSync(AudioReceiveStream* audio_stream) override;
  void OnRttUpdate(int64_t avg_rtt_ms, int64_t max_rtt_ms) override;
  void SetEncodedFrameRecording(int file, size_t byte_limit) override;
  RsFecReceiverImpl* GetRsFecReceiver() override;

  // rtc::VideoSinkInterface: a decoded picture to render.
  void OnFrame(const VideoFrame& frame) override;
  // EncodeCompleteCallback: a frame about to be decoded (decoding thread).
  Result Encoded(const EncodedVideoImage& image, const CodecSpecificFrameInfo* codec_specific_info,
                 const RTPFragmentationHeader* fragmentation) override;
  // NackListSender and KeyFrameRequester (the NACK module's requests).
  void SendNackList(const std::vector<uint16_t>& sequence_numbers) override;
  void RequestKeyFrame() override;
  void SendLtrRecoveryRequest(uint64_t rpsi_nat_str) override;
  int IdrNumber() override;
  int LastCorrectFrameNumber() override;
  // ResolvedFrameCallback: a complete frame into the frame buffer.
  void OnResolvedFrame(std::unique_ptr<FrameObject> frame) override;
  // SyncableStream.
  uint32_t SyncId() const override { return config_.rtp.remote_ssrc; }
  std::optional<Info> GetSyncInfo() const override;
  uint32_t PlayoutTimestamp() const override { return 0; }
  void SetMinimumPlayoutDelay(int delay_ms) override;
  void SetSyncDesiredDelay(int) override {}

  RtpVideoStreamReceiver* rtp_video_stream_receiver() { return &rtp_video_stream_receiver_; }

 private:
  // Forwards the stream's RTCP to the configured transport while enabled.
  class TransportAdapter : public Transport {
   public:
    explicit TransportAdapter(Transport* transport) : transport_(transport) {}
    bool SendRtp(const uint8_t* packet, size_t length, const PacketOptions& options) override;
    bool SendRtcp(const uint8_t* packet, size_t length) override;
    void Enable() { enabled_ = true; }
    void Disable() { enabled_ = false; }

   private:
    Transport* const transport_;
    std::atomic<bool> enabled_{false};
  };

  VideoReceiveStream(Config config, std::vector<std::unique_ptr<VideoDecoder>> owned_decoders,
                     const Dependencies& deps);
  static bool DecodeThreadFunction(void* stream);
  bool Decode();
  VideoCodecSettings ReceiveCodec(const Config::Decoder& decoder) const;

  TransportAdapter transport_adapter_;
  const std::vector<std::unique_ptr<VideoDecoder>> owned_decoders_;
  const Config config_;
  const int num_cpu_cores_;
  ProcessThread* const process_thread_;
  Clock* const clock_;
  rtc::PlatformThread decode_thread_;
  VCMRenderTiming timing_;
  VideoReceiver video_receiver_;
  ReceiveStatisticsProxy stats_proxy_;
  RtpVideoStreamReceiver rtp_video_stream_receiver_;
  std::unique_ptr<IncomingVideoStream> incoming_video_stream_;
  std::unique_ptr<VideoDecodeBridge> video_stream_decoder_;
  RtpStreamsSynchronizer rtp_stream_sync_;
  VCMFrameJitterEstimator jitter_estimator_;
  FrameBuffer frame_buffer_;
  std::unique_ptr<RtpSinkRegistration> media_receiver_;
  std::unique_ptr<RtpSinkRegistration> rtx_receiver_;
  rtc::Mutex recorder_mutex_;
  std::unique_ptr<IvfFileWriter> recorder_ RTC_GUARDED_BY(recorder_mutex_);
  // Fed only while log printing is on; the render path only.
  VideoFrameRenderTools render_tools_;
  // Decoding thread only.
  bool first_frame_pending_ = true;
  bool decoding_ = false;  // Worker thread only.
};

}  // namespace internal
}  // namespace webrtc

#endif  // WEBRTC_CALL_VIDEO_RECEIVE_STREAM_IMPL_H_
