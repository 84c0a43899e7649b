/*
 * Carries data messages as RTP packets, one message per packet, with no fragmentation or
 * retransmission here. Descriptions fill the codec and stream lists, and the sending and receiving
 * switches gate the two directions separately. An outgoing message must pass the switch, type,
 * stream, codec, size and rate checks before it gets a header and goes to the network interface.
 * An incoming packet is parsed, matched against the receive lists and handed on through a signal.
 * The network interface pointer is used under its own lock.
 */
#include "webrtc/media/base/rtpdataengine.h"

#include <string.h>

#include "webrtc/media/base/rtputils.h"
#include "webrtc/rtc_base/helpers.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/timeutils.h"

namespace cricket {
namespace {

constexpr int kGoogleRtpDataCodecPlType = 109;
constexpr int kDefaultDataBandwidthBps = 30720;
constexpr double kLimiterPeriodSeconds = 1.0;
constexpr size_t kRtpHeaderSize = 12;
constexpr size_t kReservedSpace = 4;  // Zero bytes between header and message.
constexpr size_t kSrtpOverhead = 16;  // Kept free for SRTP.
constexpr size_t kMaxPacketLength = 1200;

const DataCodec kGoogleDataCodec(kGoogleRtpDataCodecPlType, kGoogleRtpDataCodecName);

// The result points into `codecs`, so it is valid only until that list is changed or replaced.
const DataCodec* FindCodecByName(const std::vector<DataCodec>& codecs, const std::string& name) {
  for (const DataCodec& codec : codecs) {
    if (CodecNamesEq(codec.name, name)) return &codec;
  }
  return nullptr;
}

bool HasCodecId(const std::vector<DataCodec>& codecs, int id) {
  for (const DataCodec& codec : codecs) {
    if (codec.id == id) return true;
  }
  return false;
}

// Appends `stream` to `streams` unless it has no SSRC or its first SSRC is
// there already; `kind` ("send" or "recv") goes into the lines.
bool AddStreamTo(StreamParamsVec* streams, const StreamParams& stream, const char* kind) {
  if (stream.ssrcs.empty()) return false;
  if (GetStreamBySsrc(*streams, stream.first_ssrc())) {
    RTC_LOG(LS_WARNING) << "Not adding data " << kind << " stream '" << stream.id
                        << "' with ssrc=" << stream.first_ssrc() << " because stream already exists.";
    return false;
  }
  streams->push_back(stream);
  RTC_LOG(LS_INFO) << "Added data " << kind << " stream '" << stream.id << "' with ssrc=" << stream.first_ssrc();
  return true;
}

}  // namespace

RtpDataEngine::RtpDataEngine() { data_codecs_.push_back(kGoogleDataCodec); }

std::unique_ptr<DataMediaChannel> RtpDataEngine::CreateChannel(const MediaConfig& config) {
  return std::make_unique<RtpDataMediaChannel>(config);
}

// The limiter counts bytes while bandwidth is given in bits, so the default of 30720 bps allows
// 3840 bytes per one-second period.
RtpDataMediaChannel::RtpDataMediaChannel(const MediaConfig& config)
    : enable_dscp_(config.enable_dscp),
      send_limiter_(std::make_unique<rtc::DataRateLimiter>(kDefaultDataBandwidthBps / 8, kLimiterPeriodSeconds)) {}

RtpDataMediaChannel::~RtpDataMediaChannel() = default;

void RtpDataMediaChannel::SetInterface(NetworkInterface* iface) {
  rtc::MutexLock lock(&network_interface_lock_);
  network_interface_ = iface;
  // Runs with the lock still held, so the option goes to the interface just stored. With DSCP
  // disabled the value 0 is set explicitly; with a null interface nothing is set.
  SetDscp(enable_dscp_ ? PreferredDscp() : 0);
}

// Takes no lock itself: the caller must hold `network_interface_lock_`.
int RtpDataMediaChannel::SetDscp(int value) {
  if (network_interface_ == nullptr) return -1;
  const int result = network_interface_->SetOption(NetworkInterface::ST_RTP, rtc::Socket::OPT_DSCP, value);
  if (result == 0) return 0;
  return network_interface_->SetOption(NetworkInterface::ST_RTCP, rtc::Socket::OPT_DSCP, value);
}

// One known codec is enough here; unknown ones beside it are stored too and do no harm, because
// SendData looks its codec up by name. When none is known, the previous codecs and bandwidth stay
// in force.
bool RtpDataMediaChannel::SetSendParameters(const DataSendParameters& params) {
  bool known = false;
  for (const DataCodec& codec : params.codecs) known = known || codec.Matches(kGoogleDataCodec);
  if (!known) {
    RTC_LOG(LS_WARNING) << "Failed to SetSendCodecs because there is no known codec.";
    return false;
  }
  send_codecs_ = params.codecs;
  return SetSendBandwidth(params.max_bandwidth_bps);
}

// Stricter than the send side: a single unknown codec rejects the whole list and keeps the old
// one. An empty list is accepted, after which every incoming packet fails the payload type check.
bool RtpDataMediaChannel::SetRecvParameters(const DataRecvParameters& params) {
  for (const DataCodec& codec : params.codecs) {
    if (!codec.Matches(kGoogleDataCodec)) {
      RTC_LOG(LS_WARNING) << "Failed to SetRecvCodecs because of unknown codec: " << codec.ToString();
      return false;
    }
  }
  recv_codecs_ = params.codecs;
  return true;
}

bool RtpDataMediaChannel::SetSendBandwidth(int bps) {
  // Covers the -1 that stands for "no limit" in the parameters: the channel then falls back to its
  // default rate rather than sending unlimited.
  if (bps <= 0) bps = kDefaultDataBandwidthBps;
  // A new limiter starts with nothing used, so each successful SetSendParameters also forgets what
  // was sent in the current period.
  send_limiter_ = std::make_unique<rtc::DataRateLimiter>(bps / 8, kLimiterPeriodSeconds);
  RTC_LOG(LS_INFO) << "RtpDataMediaChannel::SetSendBandwidth to " << bps << "bps.";
  return true;
}

bool RtpDataMediaChannel::AddSendStream(const StreamParams& stream) {
  if (!AddStreamTo(&send_streams_, stream, "send")) return false;
  RtpClock clock;
  // Sequence numbers and timestamps start at random values for each stream. The cut to 16 bits can
  // still yield 0, which is a valid sequence number; the first packet carries the number after
  // this one.
  clock.last_seq_num = static_cast<uint16_t>(rtc::CreateRandomNonZeroId());
  clock.timestamp_offset = rtc::CreateRandomNonZeroId();
  rtp_clock_by_send_ssrc_[stream.first_ssrc()] = clock;
  return true;
}

bool RtpDataMediaChannel::RemoveSendStream(uint32_t ssrc) {
  if (!GetStreamBySsrc(send_streams_, ssrc)) return false;
  RemoveStreamBySsrc(&send_streams_, ssrc);
  rtp_clock_by_send_ssrc_.erase(ssrc);
  return true;
}

bool RtpDataMediaChannel::AddRecvStream(const StreamParams& stream) {
  return AddStreamTo(&recv_streams_, stream, "recv");
}

// Succeeds for an unknown SSRC too, unlike RemoveSendStream.
bool RtpDataMediaChannel::RemoveRecvStream(uint32_t ssrc) {
  RemoveStreamBySsrc(&recv_streams_, ssrc);
  return true;
}

bool RtpDataMediaChannel::SetSend(bool send) {
  sending_ = send;
  return true;
}

bool RtpDataMediaChannel::SetReceive(bool receive) {
  receiving_ = receive;
  return true;
}

void RtpDataMediaChannel::OnPacketReceived(rtc::CopyOnWriteBuffer* packet,
                                           const rtc::PacketTime& /*packet_time*/, bool /*replay*/) {
  RtpHeader header;
  size_t header_length = 0;
  if (!GetRtpHeader(packet->cdata(), packet->size(), &header) ||
      !GetRtpHeaderLen(packet->cdata(), packet->size(), &header_length)) {
    return;
  }
  // A packet without room for the reserved bytes carries no message (and
  // its message length would wrap).
  if (packet->size() < header_length + kReservedSpace) return;
  if (!receiving_) {
    RTC_LOG(LS_WARNING) << "Not receiving packet " << header.ssrc << ":" << header.seq_num
                        << " before SetReceive(true) called.";
    return;
  }
  // Payload types are compared with the negotiated ids, so a packet arriving before
  // SetRecvParameters has stored a codec is dropped, here without a log line.
  if (!HasCodecId(recv_codecs_, header.payload_type)) return;
  if (!GetStreamBySsrc(recv_streams_, header.ssrc)) {
    RTC_LOG(LS_WARNING) << "Received packet for unknown ssrc: " << header.ssrc;
    return;
  }
  ReceiveDataParams params;
  params.ssrc = header.ssrc;
  params.seq_num = header.seq_num;
  params.timestamp = static_cast<int>(header.timestamp);
  params.type = DMT_TEXT;
  // The header length is taken from the packet rather than assumed to be 12, since CSRCs and
  // extensions lengthen it. A 20-byte packet with a 12-byte header gives offset 16 and a 4-byte
  // message; a 16-byte one gives an empty message, which is still signalled.
  const size_t offset = header_length + kReservedSpace;
  SignalDataReceived(params, reinterpret_cast<const char*>(packet->cdata()) + offset, packet->size() - offset);
}

bool RtpDataMediaChannel::SendData(const SendDataParams& params, const rtc::CopyOnWriteBuffer& payload,
                                   SendDataResult* result) {
  // Set up front so that each early return below reports an error without touching `result` again.
  if (result) *result = SDR_ERROR;
  if (!sending_) {
    RTC_LOG(LS_WARNING) << "Not sending packet with ssrc=" << params.ssrc << " len=" << payload.size()
                        << " before SetSend(true).";
    return false;
  }
  if (params.type != DMT_TEXT) {
    RTC_LOG(LS_WARNING) << "Not sending data because binary type is unsupported.";
    return false;
  }
  const StreamParams* stream = GetStreamBySsrc(send_streams_, params.ssrc);
  if (!stream) {
    RTC_LOG(LS_WARNING) << "Not sending data because ssrc is unknown: " << params.ssrc;
    return false;
  }
  const DataCodec* codec = FindCodecByName(send_codecs_, kGoogleRtpDataCodecName);
  if (!codec) {
    RTC_LOG(LS_WARNING) << "Not sending data because codec is unknown: " << kGoogleRtpDataCodecName;
    return false;
  }
  // Sizes the packet as it will be after SRTP protection. The overhead is 12 + 4 + 16 = 32 bytes,
  // so the largest message is 1200 - 32 = 1168 bytes; a longer one is refused, not split.
  const size_t packet_len = payload.size() + kRtpHeaderSize + kReservedSpace + kSrtpOverhead;
  if (packet_len > kMaxPacketLength) return false;

  // Seconds as a fraction. The same reading serves the limiter check, the RTP timestamp and the
  // final charge, so all three agree on the time.
  const double now = static_cast<double>(rtc::TimeMicros()) / 1e6;
  if (!send_limiter_->CanUse(packet_len, now)) {
    RTC_LOG(LS_VERBOSE) << "Dropped data packet of len=" << packet_len << "; already sent "
                        << send_limiter_->used_in_period() << "/" << send_limiter_->max_per_period();
    return false;
  }

  RtpClock& clock = rtp_clock_by_send_ssrc_[params.ssrc];
  // Wraps from 65535 to 0, as RTP sequence numbers do. Messages refused above never get this far,
  // so they leave no gap for the receiver to see as loss.
  clock.last_seq_num = static_cast<uint16_t>(clock.last_seq_num + 1u);
  RtpHeader header;
  header.payload_type = codec->id;
  header.ssrc = params.ssrc;
  header.seq_num = clock.last_seq_num;
  // The product goes through a 64-bit integer because converting a double too large for 32 bits
  // directly would be undefined. The narrowing and the addition then wrap modulo 2^32, as RTP
  // timestamps may.
  header.timestamp =
      clock.timestamp_offset + static_cast<uint32_t>(static_cast<int64_t>(clock.clockrate * now));

  // Size is header, reserved bytes and message; capacity is `packet_len`, which leaves 16 spare
  // bytes for SRTP to append its data without reallocating.
  rtc::CopyOnWriteBuffer packet(kRtpHeaderSize + kReservedSpace + payload.size(), packet_len);
  if (!SetRtpHeader(packet.data(), packet.size(), header)) return false;
  // The buffer's contents are not relied on to be zero, so the reserved bytes are cleared
  // explicitly.
  memset(packet.data() + kRtpHeaderSize, 0, kReservedSpace);
  if (payload.size() > 0) memcpy(packet.data() + kRtpHeaderSize + kReservedSpace, payload.cdata(), payload.size());
  RTC_LOG(LS_VERBOSE) << "Sent RTP data packet: "
                      << " stream=" << stream->id << " ssrc=" << header.ssrc << ", seqnum=" << header.seq_num
                      << ", timestamp=" << header.timestamp << ", len=" << payload.size();
  {
    // The same lock as in SetInterface, so the interface cannot be swapped or cleared between the
    // null check and the call.
    rtc::MutexLock lock(&network_interface_lock_);
    if (network_interface_) network_interface_->SendPacket(&packet, rtc::PacketOptions());
  }
  // Charged only at this point, so refused messages use up none of the budget. A 100-byte message
  // costs 132 bytes, SRTP allowance included.
  send_limiter_->Use(packet_len, now);
  if (result) *result = SDR_SUCCESS;
  return true;
}

}  // namespace cricket
