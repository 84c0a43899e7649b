// BaseChannel's packet path: SRTP protection of outgoing and removal from
// incoming RTP and RTCP, and the first-packet and authentication notices.

#include "webrtc/media/base/rtputils.h"
#include "webrtc/pc/channel.h"
#include "webrtc/pc/tracescope.h"
#include "webrtc/rtc_base/checks.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/timeutils.h"

namespace cricket {

namespace {

// RTCP at or above this size is refused once SRTP is on: protected, it
// would no longer fit a 1500-byte MTU.
constexpr size_t kMaxProtectedRtcpInputLength = 1473;
// The room SRTP may need behind a packet: the longest tag and the SRTCP
// index word.
constexpr size_t kMaxSrtpTagLength = 16;
constexpr size_t kSrtcpIndexLength = 4;
// Unprotect failures are summarised at most this often per channel.
constexpr int64_t kSrtpErrorLogIntervalMs = 120000;
constexpr int kSrtpAuthenticationFailure = 7;

struct SendPacketMessageData : public rtc::MessageData {
  rtc::CopyOnWriteBuffer packet;
  rtc::PacketOptions options;
};

struct SsrcMessageData : public rtc::MessageData {
  explicit SsrcMessageData(uint32_t ssrc) : ssrc(ssrc) {}
  const uint32_t ssrc;
};

// Counts a failure while the last summary is recent; otherwise answers
// true with the count passed over since then, and starts counting anew.
bool SummaryDue(uint64_t* count, int64_t* last_log_ms, uint64_t* passed_over) {
  const int64_t now_ms = rtc::TimeMillis();
  if (now_ms - *last_log_ms < kSrtpErrorLogIntervalMs) {
    ++*count;
    return false;
  }
  *passed_over = *count;
  *count = 0;
  *last_log_ms = now_ms;
  return true;
}

uint32_t SsrcOf(const rtc::CopyOnWriteBuffer& packet) {
  uint32_t ssrc = 0;
  GetRtpSsrc(packet.cdata(), packet.size(), &ssrc);
  return ssrc;
}

int SequenceNumberOf(const rtc::CopyOnWriteBuffer& packet) {
  int sequence_number = -1;
  GetRtpSeqNum(packet.cdata(), packet.size(), &sequence_number);
  return sequence_number;
}

int RtcpTypeOf(const rtc::CopyOnWriteBuffer& packet) {
  int type = -1;
  GetRtcpType(packet.cdata(), packet.size(), &type);
  return type;
}

}  // namespace

bool BaseChannel::SendPacket(rtc::CopyOnWriteBuffer* packet,
                             const rtc::PacketOptions& options) {
  return SendPacket(false, packet, options);
}

bool BaseChannel::SendRtcp(rtc::CopyOnWriteBuffer* packet,
                           const rtc::PacketOptions& options) {
  return SendPacket(true, packet, options);
}

bool BaseChannel::SendPacket(bool rtcp, rtc::CopyOnWriteBuffer* packet,
                             const rtc::PacketOptions& options) {
  if (!network_thread_->IsCurrent()) {
    auto* data = new SendPacketMessageData;
    data->packet = std::move(*packet);
    data->options = options;
    network_thread_->Post(RTC_FROM_HERE_WITH_FUNCTION("SendPacket"), this,
                          rtcp ? MSG_SEND_RTCP_PACKET : MSG_SEND_RTP_PACKET,
                          data);
    return true;
  }
  PC_TRACE_SCOPE("BaseChannel::SendPacket");
  const uint32_t ssrc = SsrcOf(*packet);
  // Before any check: a first packet counts even when it is dropped.
  if (!rtcp && sent_packet_tracker_->IsFirstPacket(ssrc)) {
    sent_packet_tracker_->Record(ssrc);
    PostSsrcMessage(MSG_FIRSTPACKETSENT, ssrc);
  }
  if (!rtp_transport_.IsWritable(rtcp))
    return false;
  if (!IsValidRtpRtcpPacketSize(rtcp, packet->size())) {
    RTC_LOG(LS_ERROR) << "Dropping outgoing " << content_name_ << " "
                      << RtpRtcpName(rtcp)
                      << " packet: wrong size=" << packet->size();
    return false;
  }
  const rtc::PacketOptions updated_options = options;
  if (srtp_filter_.IsActive()) {
    const int length = static_cast<int>(packet->size());
    if (rtcp && packet->size() >= kMaxProtectedRtcpInputLength) {
      // Refused as a failure: reporting an unsent packet as sent would hide
      // the loss from the sender.
      RTC_LOG(LS_ERROR) << "BaseChannel::SendPacket invalid length " << length
                        << " of RTCP packet, buf_capacity "
                        << packet->capacity();
      return false;
    }
    // The channel makes the room for the tag itself rather than trusting
    // the sender's buffer to have it.
    packet->EnsureCapacity(packet->size() + kMaxSrtpTagLength +
                           kSrtcpIndexLength);
    PC_TRACE_SCOPE("SRTP Encode");
    uint8_t* data = packet->data();
    const int capacity = static_cast<int>(packet->capacity());
    int protected_length = 0;
    if (!rtcp) {
      if (!srtp_filter_.ProtectRtp(data, length, capacity,
                                   &protected_length)) {
        RTC_LOG(LS_ERROR) << "Failed to protect " << content_name_
                          << " RTP packet: size=" << length
                          << ", seqnum=" << SequenceNumberOf(*packet)
                          << ", SSRC=" << ssrc;
        return false;
      }
    } else if (!srtp_filter_.ProtectRtcp(data, length, capacity,
                                         &protected_length)) {
      RTC_LOG(LS_ERROR) << "Failed to protect " << content_name_
                        << " RTCP packet: size=" << length
                        << ", type=" << RtcpTypeOf(*packet);
      return false;
    }
    packet->SetSize(protected_length);
  } else if (srtp_required_) {
    if (!rtcp) {
      RTC_LOG(LS_ERROR) << "Can't send outgoing RTP packet when SRTP is "
                           "inactive and crypto is required";
    }
    return false;
  }
  const int flags =
      srtp_filter_.IsActive() && dtls_keyed_ ? rtc::PF_SRTP_BYPASS : 0;
  return rtp_transport_.SendPacket(rtcp, packet, updated_options, flags);
}

void BaseChannel::OnPacketReceived(bool rtcp, rtc::CopyOnWriteBuffer* packet,
                                   const rtc::PacketTime& packet_time) {
  RTC_DCHECK(network_thread_->IsCurrent());
  const uint32_t ssrc = SsrcOf(*packet);
  // Before SRTP: a first packet counts even when it is then rejected.
  if (!rtcp && received_packet_tracker_->IsFirstPacket(ssrc)) {
    received_packet_tracker_->Record(ssrc);
    PostSsrcMessage(MSG_FIRSTPACKETRECEIVED, ssrc);
  }
  if (srtp_filter_.IsActive()) {
    PC_TRACE_SCOPE("SRTP Decode");
    const int length = static_cast<int>(packet->size());
    uint8_t* data = packet->data();
    int unprotected_length = 0;
    if (rtcp) {
      if (!srtp_filter_.UnprotectRtcp(data, length, &unprotected_length)) {
        // Summarised like RTP: bad SRTCP can come at packet rate too.
        uint64_t passed_over = 0;
        if (SummaryDue(&srtcp_unprotect_error_count_,
                       &srtcp_error_log_time_ms_, &passed_over)) {
          RTC_LOG(LS_ERROR) << "Failed to unprotect " << content_name_
                            << " RTCP packet: size=" << length
                            << ", type=" << RtcpTypeOf(*packet)
                            << " srtcp unprotect err count:" << passed_over;
        }
        return;
      }
    } else {
      int error_code = 0;
      uint64_t failure_count = 0;
      const int error = srtp_filter_.UnprotectRtp(
          data, length, &unprotected_length, &error_code, &failure_count);
      if (error != 0) {
        uint64_t passed_over = 0;
        if (SummaryDue(&srtp_unprotect_error_count_, &srtp_error_log_time_ms_,
                       &passed_over)) {
          RTC_LOG(LS_ERROR) << "Failed to unprotect " << content_name_
                            << " RTP packet: size=" << length
                            << ", seqnum=" << SequenceNumberOf(*packet)
                            << ", SSRC=" << SsrcOf(*packet)
                            << " srtp unprotect err count:" << passed_over;
        }
        if (!srtp_auth_failure_reported_ &&
            error_code == kSrtpAuthenticationFailure && failure_count != 0) {
          srtp_auth_failure_reported_ = true;
          PostSsrcMessage(MSG_SRTP_AUTH_FAILED, ssrc);
        }
        // Every failure is dropped, a replay (error 9) too: a replayed
        // packet must not reach the media channel at all.
        return;
      }
    }
    packet->SetSize(unprotected_length);
  } else if (srtp_required_) {
    RTC_LOG(LS_WARNING) << "Can't process incoming " << RtpRtcpName(rtcp)
                        << " packet when SRTP is inactive and crypto is "
                           "required";
    return;
  }
  // Shares the bytes with the worker thread; the network thread goes on.
  const rtc::CopyOnWriteBuffer shared_packet = *packet;
  invoker_.AsyncInvoke<void>(
      RTC_FROM_HERE_WITH_FUNCTION("OnPacketReceived"), worker_thread_,
      [this, rtcp, shared_packet, packet_time] {
        ProcessPacket(rtcp, shared_packet, packet_time);
      });
}

void BaseChannel::ProcessPacket(bool rtcp, const rtc::CopyOnWriteBuffer& packet,
                                const rtc::PacketTime& packet_time) {
  RTC_DCHECK(worker_thread_->IsCurrent());
  rtc::CopyOnWriteBuffer data = packet;
  if (rtcp)
    media_channel_->OnRtcpReceived(&data, packet_time);
  else
    media_channel_->OnPacketReceived(&data, packet_time, false);
}

void BaseChannel::PostSsrcMessage(MessageId id, uint32_t ssrc) {
  signaling_thread_->Post(
      RTC_FROM_HERE_WITH_FUNCTION(id == MSG_FIRSTPACKETSENT ? "SendPacket"
                                                            : "OnPacketReceived"),
      this, id, new SsrcMessageData(ssrc));
}

void BaseChannel::OnMessage(rtc::Message* message) {
  PC_TRACE_SCOPE("BaseChannel::OnMessage");
  switch (message->message_id) {
    case MSG_SEND_RTP_PACKET:
    case MSG_SEND_RTCP_PACKET: {
      auto* data = static_cast<SendPacketMessageData*>(message->data);
      SendPacket(message->message_id == MSG_SEND_RTCP_PACKET, &data->packet,
                 data->options);
      delete data;
      break;
    }
    case MSG_FIRSTPACKETRECEIVED:
    case MSG_FIRSTPACKETSENT:
    case MSG_SRTP_AUTH_FAILED: {
      auto* data = static_cast<SsrcMessageData*>(message->data);
      if (message->message_id == MSG_FIRSTPACKETRECEIVED)
        SignalFirstPacketReceived(this, data->ssrc);
      else if (message->message_id == MSG_FIRSTPACKETSENT)
        SignalFirstPacketSent(this, data->ssrc);
      else
        SignalSrtpAuthenticationCheckFailed(this, data->ssrc);
      delete data;
      break;
    }
    default:
      break;
  }
}

void BaseChannel::SignalSentPacket_n(rtc::PacketTransportInternal*,
                                     const rtc::SentPacket& sent_packet) {
  // Only packets with a transport-wide number feed the call's send-side
  // estimate and send-delay statistics: the others leave the worker asleep.
  if (sent_packet.packet_id == -1) return;
  invoker_.AsyncInvoke<void>(RTC_FROM_HERE_WITH_FUNCTION("SignalSentPacket_n"),
                             worker_thread_,
                             [this, sent_packet] { SignalSentPacket(sent_packet); });
}

}  // namespace cricket
