#ifndef WEBRTC_MODULES_RTP_RTCP_SOURCE_RSFEC_GENERATOR_H_
#define WEBRTC_MODULES_RTP_RTCP_SOURCE_RSFEC_GENERATOR_H_

#include <stddef.h>
#include <stdint.h>

#include <functional>
#include <list>
#include <memory>
#include <vector>

#include "webrtc/modules/rtp_rtcp/include/rtp_extension_type.h"
#include "webrtc/modules/rtp_rtcp/source/fec_red_packet.h"
#include "webrtc/modules/rtp_rtcp/source/rs_forward_error_correction.h"
#include "webrtc/modules/rtp_rtcp/source/rsfec_generate_task.h"
#include "webrtc/modules/video_coding/seq_gap_histogram.h"
#include "webrtc/rtc_base/criticalsection.h"
#include "webrtc/rtc_base/event.h"
#include "webrtc/rtc_base/messagehandler.h"
#include "webrtc/rtc_base/thread.h"
#include "webrtc/rtc_base/thread_annotations.h"

namespace webrtc {

// Decides how much RS-FEC a video stream sends and makes it. Every media
// packet is handed over; per temporal layer the packets gather into blocks
// (at most 24 per frame, the rest of a frame at its last packet); each block
// gets m = 1.5 x n FEC packets of which a share set by the loss rate is
// sent. The FEC packets leave wrapped in RED with a frame's last packet.
// Only H.264 is protected.
//
// Threads: with a thread of its own, the blocks are built there and the
// sender's thread only copies and posts; the two share only the ready list,
// under lock_. A block finished after a frame's last packet was taken leaves
// with the next frame's last packet. With the adaptive NACK switch on,
// everything runs on the sender's thread.
class RsfecGenerator : public rtc::MessageHandler {
 public:
  // The process-wide values the generator reads, without locks: the server
  // switch for adaptive NACK with RS-FEC, and the delay-based estimator's
  // low-uplink-bandwidth flag. Unset ones read false.
  struct ProcessFlags {
    std::function<bool()> adapt_nack_rs;
    std::function<bool()> uplink_low_bandwidth;
  };
  static constexpr uint32_t kGenerateMessage = 1;
  static constexpr uint32_t kBarrierMessage = 2;
  static constexpr uint32_t kBitrateStepBps = 102400;
  static constexpr size_t kHistogramBuckets = 10;
  static constexpr size_t kHistogramValues = 100;

  RsfecGenerator(bool with_thread, ProcessFlags flags);
  ~RsfecGenerator() override;

  void SetPayloadTypes(int red_payload_type, int fec_payload_type);
  int RegisterRtpHeaderExtension(RTPExtensionType type, uint8_t id);
  int DeregisterRtpHeaderExtension(RTPExtensionType type);
  size_t MaxPacketOverhead() const { return RsForwardErrorCorrection::MaxPacketOverhead(); }
  // Stored and logged; they take effect at the next packet and do not change
  // the amount of FEC.
  void SetFecParamters(int fec_rate, int max_fec_frames, int fec_mask_type);

  // Called for every media packet; returns the RED-wrapped FEC packets to
  // send now (only with a frame's last packet). Empty when an argument is
  // missing, the packet does not fit a packet buffer, or there is no thread.
  std::vector<std::unique_ptr<FecRedPacket>> GenerateFecAsyncMaybeWithEncoded(
      const uint8_t* packet, size_t payload_length, size_t header_length,
      const RsfecVideoHeader* video_header, float fraction, uint64_t packets_of_frame,
      const NetworkParameters& network, int frame_type);

  // The FEC share that covers what retransmission will not repair in time.
  static float GetNackRsfecRedRate(int64_t rtt_ms, float loss);

  // 1 done, 0 packet not protected, -1 block overflow (all layers dropped).
  int AddRtpPacketAndGenerateFec(const RsfecGenerateTask& task);
  std::vector<std::unique_ptr<FecRedPacket>> TakeRsfecPacketsAsRed(
      const RsfecVideoHeader* video_header, float fraction);
  // Empties the media lists of every temporal layer.
  void DeletePackets();

  void OnMessage(rtc::Message* msg) override;

  // Returns once the generator's thread has run every task posted so far.
  void WaitForPostedTasksForTesting();

 private:
  static constexpr int kLayers = 4;
  struct FecParameters {
    int fec_rate = 0;
    int max_fec_frames = 0;
    int fec_mask_type = 0;
  };

  bool AdaptNackRs() const { return flags_.adapt_nack_rs && flags_.adapt_nack_rs(); }
  // Runs a configuration change where the coder is used: on the generator's
  // thread when there is one (waiting for it), else at once.
  void OnGeneratorThread(const std::function<void()>& change);
  void ProtectBlock(const RsfecGenerateTask& task, std::list<RsfecPacket*>* layer, int tid,
                    float rr);

  ProcessFlags flags_;
  RsForwardErrorCorrection coder_;
  std::list<RsfecPacket*> pending_;
  std::list<RsfecPacket*> protect_output_;
  rtc::CriticalSection lock_;
  std::list<RsfecPacket*> ready_ RTC_GUARDED_BY(lock_);
  std::list<RsfecPacket*> media_[kLayers];
  FecParameters current_;
  FecParameters pending_parameters_ RTC_GUARDED_BY(lock_);
  uint64_t protected_in_frame_ = 0;
  int fec_payload_type_ RTC_GUARDED_BY(lock_) = 0;
  int red_payload_type_ RTC_GUARDED_BY(lock_) = 0;
  // The bitrate in 102400 bps steps over the latest packets; temporal layer
  // 2 is left unprotected below a 307200 bps median.
  SeqGapHistogram bitrate_histogram_{kHistogramBuckets, kHistogramValues};
  std::unique_ptr<rtc::Thread> thread_;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_SOURCE_RSFEC_GENERATOR_H_
