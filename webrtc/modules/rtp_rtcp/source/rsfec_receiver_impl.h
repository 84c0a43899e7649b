#ifndef WEBRTC_MODULES_RTP_RTCP_SOURCE_RSFEC_RECEIVER_IMPL_H_
#define WEBRTC_MODULES_RTP_RTCP_SOURCE_RSFEC_RECEIVER_IMPL_H_

#include <stddef.h>
#include <stdint.h>

#include <list>
#include <memory>

#include "webrtc/modules/rtp_rtcp/include/rtp_extension_type.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_header_info.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_header_parser.h"
#include "webrtc/modules/rtp_rtcp/source/rs_forward_error_correction.h"
#include "webrtc/modules/rtp_rtcp/source/rsfec_packet_sink.h"
#include "webrtc/modules/rtp_rtcp/source/rsfec_received_packet.h"
#include "webrtc/rtc_base/criticalsection.h"
#include "webrtc/rtc_base/messagehandler.h"
#include "webrtc/rtc_base/thread.h"
#include "webrtc/rtc_base/thread_annotations.h"

namespace webrtc {

// The receive end of video RS-FEC for one stream. Takes the stream's RED
// packets, restores each to the plain RTP packet the coder expects (an
// RS-FEC packet gets its absolute sequence number base, its block's last
// sequence number and a checked CRC, which is then dropped), feeds the
// coder and delivers media and rebuilt packets to the sink.
//
// The mode is fixed at creation. Synchronous: everything runs on the
// caller's thread under the receive lock, and a packet rebuilt by one block
// may complete another in the same call. Asynchronous: the caller's thread
// restores and posts, the receiver's own thread alone uses the coder, and
// rebuilt packets come out with the next packet handed in; the two meet
// only at the recovered list under its lock.
class RsFecReceiverImpl : public rtc::MessageHandler {
 public:
  static constexpr uint32_t kDecodeMessage = 3;
  static constexpr uint32_t kDiscardSsrcMessage = 4;
  static constexpr uint32_t kBarrierMessage = 5;
  static constexpr int kLayers = 4;

  // `asynchronous` is the process-wide flag as it is now; the receiver
  // never reads it again.
  static std::unique_ptr<RsFecReceiverImpl> Create(RsfecPacketSink* callback, bool asynchronous);
  RsFecReceiverImpl(RsfecPacketSink* callback, bool asynchronous,
                    std::unique_ptr<RsForwardErrorCorrection> coder);
  // Stops the thread first, then frees what is left.
  ~RsFecReceiverImpl() override;
  RsFecReceiverImpl(const RsFecReceiverImpl&) = delete;
  RsFecReceiverImpl& operator=(const RsFecReceiverImpl&) = delete;

  // 0 when taken; -1 for a packet that is corrupt, fails its CRC or does
  // not parse once restored.
  int32_t AddReceivedRedPacket(const RtpHeaderInfo& header, const uint8_t* packet, size_t length,
                               uint8_t rsfec_payload_type);
  // Asynchronous mode: a plain media packet of the stream; always 0.
  int32_t AddMediaPacketAsync(const RtpHeaderInfo& header, const uint8_t* packet, size_t length,
                              uint8_t rsfec_payload_type);
  // Registered with the coder and the receiver's parser; 0.
  int32_t RegisterRtpHeaderExtension(RTPExtensionType type, uint8_t id);
  // Forgets `ssrc` in the coder and ignores it for `ignore_ms`: under the
  // receive lock, or as a message to the receiver's thread.
  void DiscardOldPacketsBySSRC(uint32_t ssrc, int64_t ignore_ms);

  // Posts `record` to the receiver's thread and returns the packets its
  // earlier messages rebuilt (each with one reference for the caller).
  // Empty, without posting, when there is no thread.
  std::list<RsfecPacket*> AddPacketAsyncMaybeWithRecovered(
      std::unique_ptr<RsfecReceivedPacket> record, int rsfec_payload_type);

  void OnMessage(rtc::Message* msg) override;

  bool asynchronous() const { return thread_ != nullptr; }
  // Returns once the receiver's thread has run every message posted so far.
  void WaitForPostedTasksForTesting();

 private:
  // The restored packet of a RED packet, with its headers; false (logged
  // as the failure says) when it cannot be restored.
  bool Restore(const RtpHeaderInfo& red_header, const uint8_t* packet, size_t length,
               uint8_t rsfec_payload_type, std::unique_ptr<RsfecReceivedPacket>* record)
      RTC_EXCLUSIVE_LOCKS_REQUIRED(receive_lock_);
  void DecodeSynchronously(std::unique_ptr<RsfecReceivedPacket> record, int rsfec_payload_type)
      RTC_EXCLUSIVE_LOCKS_REQUIRED(receive_lock_);
  void DeliverRecovered(std::list<RsfecPacket*>* packets);
  static bool Eligible(const RtpHeaderInfo& header, size_t length);
  static bool AboveTopLayer(const RtpHeaderInfo& header);
  void Count(int* counters, const RtpHeaderInfo& header) RTC_EXCLUSIVE_LOCKS_REQUIRED(receive_lock_);

  RsfecPacketSink* const callback_;
  rtc::CriticalSection receive_lock_;
  const std::unique_ptr<RsForwardErrorCorrection> coder_;
  const std::unique_ptr<RtpHeaderParser> parser_;
  int rcv_mpkts_[kLayers] RTC_GUARDED_BY(receive_lock_) = {};
  int rcv_fpkts_[kLayers] RTC_GUARDED_BY(receive_lock_) = {};
  rtc::CriticalSection recovered_lock_;
  std::list<RsfecPacket*> recovered_ RTC_GUARDED_BY(recovered_lock_);
  std::unique_ptr<rtc::Thread> thread_;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_SOURCE_RSFEC_RECEIVER_IMPL_H_
