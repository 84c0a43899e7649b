/*
 * Turns the RTP packets of one video stream into complete frames and sends its RTCP feedback.
 * OnRtpPacket leads through HandleRtpPacket to ProcessRtpPacket; RED and RTX packets are unwrapped
 * from there, and their contents come back to ProcessRtpPacket. The RTP receiver then calls
 * OnReceivedPayloadData, which feeds the NACK module and the packet buffer; assembled frames pass
 * the reference finder and leave by OnResolvedFrame. OnFrameContinuous and OnFrameDecoded report
 * back by picture id, so that old sequence numbers can be dropped. receive_cs_ guards the
 * receiving flag and the RTX buffer, last_seq_num_cs_ the picture map.
 */
#include "webrtc/call/rtp_video_stream_receiver.h"

#include <string.h>

#include <utility>

#include "webrtc/api/kiv_global_config.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_header_extension_map.h"
#include "webrtc/modules/video_coding/h264_sprop_parameter_sets.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/sequence_number_order.h"
#include "webrtc/rtc_base/timeutils.h"

namespace webrtc {
namespace {

// RTP timestamps of video run at 90 kHz, so 90 units make one millisecond.
constexpr int kPayloadFrequency = 90000;
constexpr int64_t kLongGapMs = 1500;
constexpr int64_t kFecHistogramMinMs = 10000;

// proxy may be null: the constructor hands its pointer on unchecked and tests it just before its
// own uses.
RtpRtcpModuleConfig ReceiverModuleConfig(Clock* clock, RtpReceiveStatistics* statistics,
                                 Transport* transport, RtcpRttStats* rtt_stats,
                                 ReceiveStatisticsProxy* proxy) {
  RtpRtcpModuleConfig config;
  config.audio = false;
  config.receiver_only = true;
  config.clock = clock;
  config.receive_statistics = statistics;
  config.outgoing_transport = transport;
  config.rtt_stats = rtt_stats;
  config.rtcp_packet_type_counter_observer = proxy;
  return config;
}

// The cast would turn the unset value -1 into 255, so the callers test for -1 first.
VideoCodecSettings NamedCodec(VideoCodecType type, const char* name, int payload_type) {
  VideoCodecSettings codec;
  codec.codec_type = type;
  strncpy(codec.payload_name, name, VideoCodecSettings::kPayloadNameSize - 1);
  codec.payload_type = static_cast<uint8_t>(payload_type);
  return codec;
}

VideoFrameType FrameTypeOf(ReceivedFrameType type) {
  switch (type) {
    case ReceivedFrameType::kVideoFrameKey: return VideoFrameType::kKey;
    case ReceivedFrameType::kVideoFrameDelta: return VideoFrameType::kDelta;
    default: return VideoFrameType::kEmpty;
  }
}

// The video-coding packet of one depacketised payload (copied later: by
// the SPS/PPS tracker for H.264, here for any other codec).
ReceivedVideoPacket VideoPacketOf(const RtpReceivedHeader& header) {
  ReceivedVideoPacket packet;
  packet.payload_type = header.header.payload_type;
  packet.timestamp = header.header.timestamp;
  packet.seq_num = header.header.sequence_number;
  packet.marker = header.header.marker;
  packet.frame_type = FrameTypeOf(header.frame_type);
  packet.video_header = header.video;
  packet.width = header.video.width;
  packet.height = header.video.height;
  // This flag keeps the meaning "first packet of the timestamp" and decides the completeness
  // below. For H.264 the flag of the same name in video_header is overwritten in the switch with
  // "opens a NAL unit", so the two can differ: a second single-NAL packet of a frame has false
  // here and true there.
  packet.is_first_packet_in_frame = header.video.is_first_packet_in_frame;
  switch (header.video.codec) {
    case kRtpVideoH264:
      packet.codec = kVideoCodecH264;
      // The RTP receiver marks the first packet of a timestamp; the SPS/PPS
      // tracker writes a start code before every packet that opens a NAL
      // unit: any but a later FU-A fragment.
      packet.video_header.is_first_packet_in_frame =
          header.video.h264.packetization_type != kH264FuA || header.video.h264.nalus_length > 0;
      break;
    case kRtpVideoVp8: packet.codec = kVideoCodecVP8; break;
    case kRtpVideoVp9: packet.codec = kVideoCodecVP9; break;
    case kRtpVideoGeneric: packet.codec = kVideoCodecGeneric; break;
    default: packet.codec = kVideoCodecUnknown; break;
  }
  // The case of both flags comes first, because a one-packet frame would otherwise be marked
  // kStart and look unfinished. A frame of three packets gives kStart, kIncomplete and kEnd.
  if (packet.is_first_packet_in_frame && packet.marker) {
    packet.nalu_completeness = NaluCompleteness::kComplete;
  } else if (packet.is_first_packet_in_frame) {
    packet.nalu_completeness = NaluCompleteness::kStart;
  } else if (packet.marker) {
    packet.nalu_completeness = NaluCompleteness::kEnd;
  } else {
    packet.nalu_completeness = NaluCompleteness::kIncomplete;
  }
  return packet;
}

}  // namespace

// Orders 16-bit numbers across the wrap: a is older when b lies 1 to 0x7FFF steps ahead. For a =
// 65535 and b = 2 the difference is 3, so 65535 is older. At exactly 0x8000 both directions look
// alike, and the plain comparison picks one so that two different numbers never compare as equal.
// The order is consistent while the compared values span less than half the range.
bool RtpVideoStreamReceiver::SeqNumOlder::operator()(uint16_t a, uint16_t b) const {
  const uint16_t diff = static_cast<uint16_t>(b - a);
  if (diff == 0x8000) return a < b;
  return diff != 0 && diff < 0x8000;
}

// A null clock falls back to the real-time clock. packet_router, statistics_proxy and timing may
// be null and are tested before use; config, process_thread, complete_frame_callback and
// keyframe_request_sender are used untested and must be set. The object passes itself as callback
// to the RTP receiver, both FEC receivers, the packet buffer and the reference finder, so it has
// to stay at one address and outlive their calls.
RtpVideoStreamReceiver::RtpVideoStreamReceiver(const Dependencies& deps)
    : clock_(deps.clock ? deps.clock : Clock::GetRealTimeClock()),
      config_(*deps.config),
      packet_router_(deps.packet_router),
      process_thread_(deps.process_thread),
      statistics_proxy_(deps.statistics_proxy),
      ntp_estimator_(clock_),
      rtp_header_parser_(RtpHeaderParser::Create()),
      rtp_receiver_(RtpReceiverImpl::CreateVideoReceiver(clock_, this, this, &rtp_payload_registry_)),
      rtp_receive_statistics_(RtpReceiveStatistics::Create(clock_)),
      ulpfec_receiver_(UlpfecReceiverImpl::Create(config_.rtp.remote_ssrc, this)),
      rsfec_receiver_(RsFecReceiverImpl::Create(this, deps.async_fec_decode)),
      async_fec_decode_(deps.async_fec_decode),
      rtp_rtcp_(RtpRtcpModule::Create(ReceiverModuleConfig(clock_, rtp_receive_statistics_.get(),
                                                   deps.rtcp_transport, deps.rtt_stats,
                                                   deps.statistics_proxy))),
      module_process_(rtp_rtcp_.get()),
      complete_frame_callback_(deps.complete_frame_callback),
      keyframe_request_sender_(deps.keyframe_request_sender),
      timing_(deps.timing),
      packet_tracker_([this] { return clock_->TimeInMilliseconds(); }) {
  rtp_rtcp_->SetRTCPStatus(RtcpMode::kCompound);
  if (packet_router_) packet_router_->AddReceiveRtpModule(rtp_rtcp_.get());
  if (statistics_proxy_) {
    rtp_receive_statistics_->RegisterRtpStatisticsCallback(statistics_proxy_);
    rtp_receive_statistics_->RegisterRtcpStatisticsCallback(statistics_proxy_);
  }
  rtp_rtcp_->SetRTCPStatus(config_.rtp.rtcp_mode);
  rtp_rtcp_->SetSSRC(config_.rtp.local_ssrc);
  rtp_rtcp_->SetRemoteSSRC(config_.rtp.remote_ssrc);
  rtp_rtcp_->SetKeyFrameRequestMethod(RtpRtcpModule::kKeyFrameRequestPli);

  for (const RtpExtension& extension : config_.rtp.extensions)
    EnableReceiveRtpHeaderExtension(extension.uri, extension.id);
  if (KivGlobalConfig::IsVideoMediaExtensionEnabled())
    EnableReceiveRtpHeaderExtension(RtpExtension::kMediaExtensionDataUri,
                                    RtpExtension::kMediaExtensionDataDefaultId);

  // Retransmitted packets come back far behind the newest one, so with NACK a larger gap in
  // sequence numbers still counts as reordering.
  rtp_receive_statistics_->SetMaxReorderingThreshold(NackConfigured() ? 450 : 50);

  if (config_.rtp.rtx_ssrc != 0) {
    rtp_payload_registry_.SetRtxSsrc(config_.rtp.rtx_ssrc);
    // The map leads from the media payload type to its RTX payload type, while the registry takes
    // the RTX type first, as in the two RED calls below.
    for (const auto& entry : config_.rtp.rtx_payload_types)
      rtp_payload_registry_.SetRtxPayloadType(entry.second, entry.first);
  }
  // A remote description may name a clashing payload type: the codec is
  // refused with a line instead of ending the service.
  const int ulpfec_pt = config_.rtp.ulpfec.ulpfec_payload_type;
  // A payload type of -1 means that the codec is not configured.
  if (ulpfec_pt != -1 &&
      !AddReceiveCodecLocked(NamedCodec(kVideoCodecULPFEC, "ulpfec", ulpfec_pt), {}))
    RTC_LOG(LS_ERROR) << "RtpVideoStreamReceiver: ulpfec payload type " << ulpfec_pt
                      << " refused; ULPFEC is not received.";
  const int rsfec_pt = config_.rtp.rsfec.rsfec_payload_type;
  if (rsfec_pt != -1) AddReceiveCodecLocked(NamedCodec(kVideoCodecRSFEC, "rsfec", rsfec_pt), {});
  const int red_pt = config_.rtp.ulpfec.red_payload_type;
  if (red_pt != -1) {
    if (!AddReceiveCodecLocked(NamedCodec(kVideoCodecRED, "red", red_pt), {}))
      RTC_LOG(LS_ERROR) << "RtpVideoStreamReceiver: red payload type " << red_pt
                        << " refused; RED is not received.";
    if (config_.rtp.ulpfec.red_rtx_payload_type != -1)
      rtp_payload_registry_.SetRtxPayloadType(config_.rtp.ulpfec.red_rtx_payload_type, red_pt);
    if (config_.rtp.rsfec.red_rtx_payload_type != -1)
      rtp_payload_registry_.SetRtxPayloadType(config_.rtp.rsfec.red_rtx_payload_type, red_pt);
  }
  if (config_.rtp.rtcp_xr_receiver_reference_time_report) rtp_rtcp_->SetRtcpXrRrtrStatus(true);

  if (statistics_proxy_) rtp_rtcp_->RegisterRtcpStatisticsCallback(statistics_proxy_);
  // From here on the process thread may call into the RTP/RTCP module, so its SSRCs, RTCP mode and
  // callbacks are set above.
  process_thread_->RegisterModule(&module_process_, RTC_FROM_HERE);

  // With a history of 0 nack_module_ stays null, and the methods that use it test for that.
  if (config_.rtp.nack.rtp_history_ms != 0) {
    nack_module_ = std::make_unique<NackModule>(clock_, deps.nack_sender,
                                                deps.keyframe_request_sender,
                                                NackModule::Switches());
    process_thread_->RegisterModule(nack_module_.get(), RTC_FROM_HERE);
    RTC_LOG(LS_INFO) << "RtpVideoStreamReceiver NackModule enabled";
  }
  packet_buffer_ = PacketBuffer::Create(clock_, 32, 4096, this);
  reference_finder_ = std::make_unique<RtpFrameReferenceFinder>(this, clock_);
  packet_tracker_.SetMode(2);
}

// The modules leave the process thread before the members are destroyed, or the thread could call
// into a freed module. The FEC figures are read last, while ulpfec_receiver_ still exists.
RtpVideoStreamReceiver::~RtpVideoStreamReceiver() {
  if (nack_module_) process_thread_->DeRegisterModule(nack_module_.get());
  process_thread_->DeRegisterModule(&module_process_);
  if (packet_router_) packet_router_->RemoveReceiveRtpModule(rtp_rtcp_.get());
  ReportFecHistograms();
}

bool RtpVideoStreamReceiver::AddReceiveCodec(
    const VideoCodecSettings& codec, const std::map<std::string, std::string>& codec_params) {
  return AddReceiveCodecLocked(codec, codec_params);
}

// Takes no lock itself. The codec parameters are stored by payload type before the registration is
// tried, so they stay even when it is refused. If the codec is already registered under another
// payload type, that entry is removed first and the codec moves to the new one. Returns true when
// the registry accepts it.
bool RtpVideoStreamReceiver::AddReceiveCodecLocked(
    const VideoCodecSettings& codec, const std::map<std::string, std::string>& codec_params) {
  pt_codec_params_.emplace(codec.payload_type, codec_params);
  int8_t old_payload_type = -1;
  if (rtp_payload_registry_.FindReceivePayloadType(codec, &old_payload_type) != -1)
    rtp_payload_registry_.RemoveReceivePayload(old_payload_type);
  return rtp_payload_registry_.RegisterReceivePayload(codec) == 0;
}

// Until the flag is set, HandleRtpPacket drops packets without a trace and DeliverRtcp returns
// false.
void RtpVideoStreamReceiver::StartReceiving() {
  rtc::CritScope lock(&receive_cs_);
  receiving_ = true;
}

void RtpVideoStreamReceiver::StopReceiving() {
  rtc::CritScope lock(&receive_cs_);
  receiving_ = false;
}

// State 0 brings back the configured RTCP mode; any other value switches RTCP off.
void RtpVideoStreamReceiver::OnNetworkStateChanged(int state) {
  rtp_rtcp_->SetRTCPStatus(state == 0 ? config_.rtp.rtcp_mode : RtcpMode::kOff);
}

// Returns false just when receiving is stopped; a missing round-trip time or sender report still
// gives true. The lock covers the flag test alone, so the RTCP module is called without it.
bool RtpVideoStreamReceiver::DeliverRtcp(const uint8_t* packet, size_t length) {
  {
    rtc::CritScope lock(&receive_cs_);
    if (!receiving_) return false;
  }
  rtp_rtcp_->IncomingRtcpPacket(packet, length);
  int64_t rtt = 0;
  rtp_rtcp_->RTT(rtp_receiver_->SSRC(), &rtt, nullptr, nullptr, nullptr);
  // The estimator needs a round-trip time as well as the sender's pair of NTP and RTP time. Until
  // both are known it is left as it is, and OnReceivedPayloadData goes on asking it for capture
  // times.
  if (rtt == 0) return true;
  uint32_t ntp_secs = 0, ntp_frac = 0, rtp_timestamp = 0;
  if (rtp_rtcp_->RemoteNTP(&ntp_secs, &ntp_frac, nullptr, nullptr, &rtp_timestamp) != 0)
    return true;
  ntp_estimator_.UpdateRtcpTimestamp(rtt, ntp_secs, ntp_frac, rtp_timestamp);
  return true;
}

void RtpVideoStreamReceiver::OnRtpPacket(const rtp::ReceivedPacket& packet) {
  RtpHeaderInfo header;
  packet.GetHeader(&header);
  HandleRtpPacket(packet.Data(), packet.Size(), packet.arrival_time_ms(), packet.recovered(),
                  &header);
}

// Common entry for packets from the network. It completes the header, judges the order, processes
// the packet and then updates the statistics. arrival_ms goes into the log line alone; the header
// gets the current clock time instead.
void RtpVideoStreamReceiver::HandleRtpPacket(const uint8_t* data, size_t length,
                                             int64_t arrival_ms, bool recovered,
                                             const RtpHeaderInfo* parsed) {
  RtpHeaderInfo header = *parsed;
  {
    rtc::CritScope lock(&receive_cs_);
    if (!receiving_) return;
    const int64_t now_ms = clock_->TimeInMilliseconds();
    // Writes at most one such line per kPacketLogIntervalMs, and recovered packets neither write
    // one nor restart the interval.
    if (!recovered && now_ms - last_packet_log_ms_ > kPacketLogIntervalMs) {
      rtc::LogMessage line(__FILE__, __LINE__, rtc::LS_INFO);
      line.stream() << "Packet received on SSRC: " << header.ssrc
                    << " with payload type: " << int{header.payload_type}
                    << ", timestamp: " << header.timestamp
                    << ", sequence number: " << header.sequence_number
                    << ", mark: " << (header.marker ? 1 : 0) << ", arrival time: " << arrival_ms;
      if (header.has_transmission_time_offset)
        line.stream() << ", toffset: " << header.transmission_time_offset;
      if (header.has_absolute_send_time)
        line.stream() << ", abs send time: " << header.absolute_send_time;
      last_packet_log_ms_ = now_ms;
    }
  }
  // The cast keeps the low 32 bits, so this time wraps after about 49.7 days; use it for
  // differences, not as an absolute time.
  header.arrival_time_ms = static_cast<uint32_t>(clock_->TimeInMilliseconds());
  header.payload_type_frequency = kPayloadFrequency;
  // OnReceivedPayloadData reads this flag to tell a late original from a retransmission.
  header.arrived_on_media_stream = !recovered;
  // Judged before IncomingPacket below updates the statistics, which must not yet include this
  // packet. Recovered packets get the stricter test that also looks at the timestamp.
  const bool in_order =
      recovered ? LatePacketInOrder(header) : InOrder(header.ssrc, header.sequence_number);
  if (!recovered) rtp_payload_registry_.NoteIncomingPayloadType(header);
  ProcessRtpPacket(data, length, header, in_order);
  // A recovered packet did not cross the network as such, so it stays out of the receive
  // statistics and the packet tracker.
  if (recovered) return;
  bool retransmitted = false;
  // With RTX, retransmissions have their own SSRC and need no guess. Without it, a packet out of
  // order is checked against the smallest round-trip time, again before IncomingPacket changes the
  // statistics.
  if (!rtp_payload_registry_.RtxEnabled()) {
    StreamStatistician* statistician = rtp_receive_statistics_->GetStatistician(header.ssrc);
    if (statistician && !in_order) {
      int64_t min_rtt = 0;
      rtp_rtcp_->RTT(config_.rtp.remote_ssrc, nullptr, nullptr, &min_rtt, nullptr);
      retransmitted = statistician->IsRetransmitOfOldPacket(header, min_rtt);
    }
  }
  rtp_receive_statistics_->IncomingPacket(header, length, retransmitted);
  // A transport sequence number of 0 is treated like a missing one, and such a packet is recorded
  // as kArrivedOtherPath.
  const bool transport_wide =
      header.has_transport_sequence_number && header.transport_sequence_number != 0;
  packet_tracker_.RecordPacket(header.sequence_number,
                               transport_wide ? ReceivedPacketTracker::kArrived
                                              : ReceivedPacketTracker::kArrivedOtherPath);
}

// An SSRC without a statistician has nothing to compare with, so its packet counts as out of
// order.
bool RtpVideoStreamReceiver::InOrder(uint32_t ssrc, uint16_t sequence_number) const {
  StreamStatistician* statistician = rtp_receive_statistics_->GetStatistician(ssrc);
  return statistician && statistician->IsPacketInOrder(sequence_number);
}

// The statistician takes a packet far behind the newest for a restart of the
// sender; a retransmission or a recovery that far behind is an old packet
// (padding resends them), and taken as the newest it would set the stream's
// latest timestamp back by seconds, which the A/V synchroniser reads.
bool RtpVideoStreamReceiver::LatePacketInOrder(const RtpHeaderInfo& header) const {
  if (!InOrder(header.ssrc, header.sequence_number)) return false;
  uint32_t latest_timestamp = 0;
  // Before the first timestamp the sequence number alone decides. Afterwards the packet must not
  // be older than the latest timestamp: with 900000 as the latest, 810000 is one second behind at
  // 90 kHz and gives false, while an equal timestamp gives true.
  return !rtp_receiver_->Timestamp(&latest_timestamp) ||
         !IsNewerTimestamp(latest_timestamp, header.timestamp);
}

// Network, restored and recovered packets all meet here. RED and RTX go to
// HandleEncapsulatedPacket, which can lead back to this method with the inner packet, so it has to
// stand being called again before it has returned.
void RtpVideoStreamReceiver::ProcessRtpPacket(const uint8_t* data, size_t length,
                                              const RtpHeaderInfo& header, bool in_order) {
  RTC_LOG(LS_VERBOSE) << " tm " << rtc::TimeMillis() << " rcv seq_num " << header.sequence_number
                      << " ssrc " << header.ssrc << " mb " << header.marker << " pt "
                      << int{header.payload_type} << " tstamp " << header.timestamp
                      << " pkt_len " << length << " in_order " << in_order << " picid "
                      << header.picture_id.picid << " real_seq_num "
                      << header.picture_id.real_seq_num;
  if (rtp_payload_registry_.IsEncapsulated(header)) {
    HandleEncapsulatedPacket(data, length, header);
    return;
  }
  // Without this test the subtraction below would wrap to a huge payload length. Payload types
  // missing from the registry are then dropped silently.
  if (header.header_length > length) return;
  const std::optional<RtpPayload> payload =
      rtp_payload_registry_.PayloadTypeToPayload(header.payload_type);
  if (!payload) return;
  rtp_receiver_->IncomingRtpPacket(header, data + header.header_length,
                                   length - header.header_length, payload->type_specific,
                                   in_order);
  // With asynchronous decoding the RS-FEC receiver also needs the media packets that came without
  // RED. It gets the whole packet, header included, after the RTP receiver has had the payload.
  if (config_.rtp.rsfec.rsfec_payload_type != -1 && async_fec_decode_) {
    const int8_t rsfec_pt = rtp_payload_registry_.PayloadTypeForName("rsfec");
    if (rsfec_pt >= 0)
      rsfec_receiver_->AddMediaPacketAsync(header, data, length, static_cast<uint8_t>(rsfec_pt));
  }
}

void RtpVideoStreamReceiver::HandleEncapsulatedPacket(const uint8_t* data, size_t length,
                                                      const RtpHeaderInfo& header) {
  if (rtp_payload_registry_.IsRed(header)) {
    if (header.header_length + header.padding_length >= length) return;  // Empty RED.
    // The first byte after the RTP header is the RED block header: the payload type, with the top
    // bit set when more blocks follow. The whole byte is compared, so for type 117 a last block
    // (117) matches and a block with followers (245) does not.
    const uint8_t block_pt = data[header.header_length];
    // When RS-FEC is configured it takes over RED completely, and the ULPFEC receiver is not tried
    // even if the payload type lookup fails.
    if (config_.rtp.rsfec.rsfec_payload_type != -1) {
      const int8_t rsfec_pt = rtp_payload_registry_.PayloadTypeForName("rsfec");
      if (rsfec_pt >= 0 && block_pt == static_cast<uint8_t>(rsfec_pt)) CountFecPacket(header, length);
      if (rsfec_pt >= 0)
        rsfec_receiver_->AddReceivedRedPacket(header, data, length, static_cast<uint8_t>(rsfec_pt));
      return;
    }
    const int8_t ulpfec_pt = rtp_payload_registry_.PayloadTypeForName("ulpfec");
    if (ulpfec_pt >= 0 && block_pt == static_cast<uint8_t>(ulpfec_pt)) CountFecPacket(header, length);
    // The receiver hands packets back through OnRecoveredPacket. ProcessReceivedFec runs when the
    // packet was accepted, which the value 0 tells.
    if (ulpfec_receiver_->AddReceivedRedPacket(header, data, length,
                                               static_cast<uint8_t>(ulpfec_pt)) == 0)
      ulpfec_receiver_->ProcessReceivedFec();
    return;
  }
  if (rtp_payload_registry_.IsRtx(header)) HandleRtxPacket(data, length, header);
}

// Rebuilds the original media packet in restored_packet_ and processes it as if it had come on the
// media SSRC. The lock is held throughout, because that one buffer is shared and ProcessRtpPacket
// reads from it. The statistics count the RTX packet itself, back in HandleRtpPacket.
void RtpVideoStreamReceiver::HandleRtxPacket(const uint8_t* data, size_t length,
                                             const RtpHeaderInfo& header) {
  // An RTX packet with nothing but padding has no original to restore, and one larger than the
  // buffer would not fit.
  if (header.header_length + header.padding_length >= length || length > kRestoredPacketSize)
    return;
  rtc::CritScope lock(&receive_cs_);
  // A restored packet may itself be RTX and come back here on the same thread, which the lock does
  // not stop. The flag does, since restoring again would overwrite the buffer still being read.
  if (restored_packet_in_use_) {
    RTC_LOG(LS_WARNING) << "Multiple RTX headers detected, dropping packet.";
    return;
  }
  size_t restored_length = length;
  if (!rtp_payload_registry_.RestoreRtxPacket(restored_packet_, kRestoredPacketSize, data,
                                              &restored_length, config_.rtp.remote_ssrc,
                                              header)) {
    RTC_LOG(LS_WARNING) << "Incoming RTX packet: Invalid RTP header ssrc: " << header.ssrc
                        << " payload type: " << int{header.payload_type};
    return;
  }
  restored_packet_in_use_ = true;
  RtpHeaderInfo restored_header;
  if (rtp_header_parser_->Parse(restored_packet_, restored_length, &restored_header)) {
    // The restored packet arrived when its RTX packet did, so that time is carried over; sequence
    // number, timestamp and SSRC come from parsing the restored header.
    restored_header.arrival_time_ms = header.arrival_time_ms;
    restored_header.payload_type_frequency = kPayloadFrequency;
    ProcessRtpPacket(restored_packet_, restored_length, restored_header,
                     LatePacketInOrder(restored_header));
  }
  // Cleared whether or not the header could be parsed, or each later RTX packet would be dropped.
  restored_packet_in_use_ = false;
}

void RtpVideoStreamReceiver::CountFecPacket(const RtpHeaderInfo& header, size_t length) {
  packet_tracker_.RecordPacket(header.sequence_number, ReceivedPacketTracker::kProtection);
  rtp_receive_statistics_->FecPacketReceived(header, length);
  ReportFecPacketToNack(header);
}

// FEC packets take numbers from the media sequence, so a silent one would look like a loss. With
// media 100, FEC 101 and media 102, number 101 is passed on as an empty media packet, and neither
// the NACK module nor the packet buffer waits for it.
void RtpVideoStreamReceiver::ReportFecPacketToNack(const RtpHeaderInfo& header) {
  const int8_t last_media_pt = rtp_payload_registry_.last_received_media_payload_type();
  // The empty packet borrows the codec of the last media payload type; before any media has come
  // there is none, and the FEC packet goes unreported.
  if (last_media_pt < 0) {
    RTC_LOG(LS_WARNING) << "Failed to get last media payload type.";
    return;
  }
  PayloadUnion details;
  if (!rtp_payload_registry_.PayloadDetails(static_cast<uint8_t>(last_media_pt), &details)) {
    RTC_LOG(LS_WARNING) << "Failed to get payload specifics.";
    return;
  }
  RtpReceivedHeader media;
  media.header = header;
  media.header.payload_type = static_cast<uint8_t>(last_media_pt);
  media.header.padding_length = 0;
  // The registry keeps the RTP kind already (H.264 media reads kRtpVideoH264).
  media.video.codec = details.video.video_codec_type;
  if (header.has_video_rotation) media.video.rotation = header.video_rotation;
  if (header.has_video_content_type) media.video.content_type = header.video_content_type;
  if (header.has_video_timing) media.video.video_timing = header.video_timing;
  media.video.playout_delay_min_ms = header.playout_delay.min_ms;
  media.video.playout_delay_max_ms = header.playout_delay.max_ms;
  OnReceivedPayloadData(nullptr, 0, media);
}

void RtpVideoStreamReceiver::OnRecoveredPacket(const uint8_t* packet, size_t length) {
  HandleRecoveredPacket(packet, length, false);
}

// These packets went through the RS-FEC receiver without needing repair. The last argument tells
// whether the packet came on the media stream and is kept for the NACK count; the unnamed one is
// ignored.
void RtpVideoStreamReceiver::OnRsfecMediaPacket(const uint8_t* packet, size_t length, bool,
                                                bool arrived_on_media_stream) {
  HandleRecoveredPacket(packet, length, arrived_on_media_stream);
}

// Parsed here just for the sequence number that the tracker records; HandleRecoveredPacket parses
// the packet again for its own use.
void RtpVideoStreamReceiver::OnRsfecRecoveredPacket(const uint8_t* packet, size_t length) {
  RtpHeaderInfo header;
  if (!rtp_header_parser_->Parse(packet, length, &header)) return;
  packet_tracker_.RecordPacket(header.sequence_number, ReceivedPacketTracker::kRecovered);
  HandleRecoveredPacket(packet, length, false);
}

// Way back into ProcessRtpPacket for what the FEC receivers hand over. It skips HandleRtpPacket,
// so the receiving flag is not tested again and the statistics are not updated.
void RtpVideoStreamReceiver::HandleRecoveredPacket(const uint8_t* packet, size_t length,
                                                   bool arrived_on_media_stream) {
  RtpHeaderInfo header;
  if (!rtp_header_parser_->Parse(packet, length, &header)) return;
  // A peer may nest RED in RED: unwrapping it again would recurse without end.
  if (rtp_payload_registry_.IsRed(header)) {
    RTC_LOG(LS_WARNING) << "Discarding recovered packet with RED encapsulation";
    return;
  }
  header.arrival_time_ms = static_cast<uint32_t>(clock_->TimeInMilliseconds());
  header.payload_type_frequency = kPayloadFrequency;
  header.arrived_on_media_stream = arrived_on_media_stream;
  ProcessRtpPacket(packet, length, header, LatePacketInOrder(header));
}

// Called by the RTP receiver with each media payload and by ReportFecPacketToNack with an empty
// one. The return value is 0 in every case, including dropped packets.
int32_t RtpVideoStreamReceiver::OnReceivedPayloadData(const uint8_t* payload, size_t size,
                                                      const RtpReceivedHeader& rtp_header) {
  ReceivedVideoPacket packet = VideoPacketOf(rtp_header);
  packet.ntp_time_ms = ntp_estimator_.Estimate(rtp_header.header.timestamp);
  // The NACK module hears of the packet before any early return below, padding and FEC included,
  // so that it stops asking for a number that has arrived. A count of -1 means that there is no
  // NACK module.
  packet.times_nacked = nack_module_ ? nack_module_->OnPacketReceived(packet) : -1;
  // With RTX the retransmissions come on a stream of their own: a packet that
  // was NACKed and then came on the media stream is the original, reordered or
  // late on the path, and its frame was not delayed by a retransmission. Counted
  // as one, the frame would leave the render timing and the jitter estimate
  // unfed; on a path that reorders most frames, the timing then extrapolates
  // for seconds on a slope fitted to a few frames. Without RTX the two cannot be
  // told apart, and the count stands.
  if (packet.times_nacked > 0 && rtp_header.header.arrived_on_media_stream &&
      rtp_payload_registry_.RtxEnabled()) {
    packet.times_nacked = 0;
  }
  packet.receive_time_ms = clock_->TimeInMilliseconds();
  packet.arrival_time_ms = packet.receive_time_ms;
  // An empty payload holds no frame data, yet its number fills a gap. Both the reference finder
  // and the packet buffer must learn of it, or the following frames would seem to miss a packet.
  if (size == 0) {
    reference_finder_->PaddingReceived(packet.seq_num);
    packet_buffer_->PaddingReceived(packet.seq_num);
    return 0;
  }
  // The bytes are copied because payload may point into restored_packet_, which the next RTX
  // packet overwrites.
  packet.data.assign(payload, payload + size);
  if (packet.codec == kVideoCodecH264) {
    // The parameter sets from the session description are loaded when the payload type changes,
    // and before the tracker sees the first packet that may need them.
    if (rtp_header.header.payload_type != last_payload_type_) {
      last_payload_type_ = rtp_header.header.payload_type;
      LoadOutOfBandSpsPps(rtp_header.header.payload_type);
    }
    // The tracker rewrites the payload in place. A packet it refuses does not reach the packet
    // buffer, and with kRequestKeyframe a key frame is asked for as well.
    switch (tracker_.CopyAndFixBitstream(&packet)) {
      case H264SpsPpsTracker::PacketAction::kDrop: return 0;
      case H264SpsPpsTracker::PacketAction::kRequestKeyframe:
        keyframe_request_sender_->RequestKeyFrame();
        return 0;
      case H264SpsPpsTracker::PacketAction::kInsert: break;
    }
  }
  packet_buffer_->InsertPacket(std::move(packet));
  return 0;
}

// Covers senders that give SPS and PPS in the session description instead of the stream. Missing
// parameters or a string that cannot be decoded leave the tracker unchanged.
void RtpVideoStreamReceiver::LoadOutOfBandSpsPps(uint8_t payload_type) {
  const auto params = pt_codec_params_.find(payload_type);
  if (params == pt_codec_params_.end()) return;
  RTC_LOG(LS_VERBOSE) << "Found out of band supplied codec parameters for"
                      << " payload type: " << int{payload_type};
  const auto sprop = params->second.find("sprop-parameter-sets");
  if (sprop == params->second.end()) return;
  H264SpropParameterSets sets;
  if (sets.DecodeSprop(sprop->second)) tracker_.InsertSpsPpsNalus(sets.sps_nalu(), sets.pps_nalu());
}

// The packet belongs to no frame, so the reference finder treats its number like padding and does
// not see a gap there.
void RtpVideoStreamReceiver::OnPacketOutsideFrames(uint16_t seq_num) {
  reference_finder_->PaddingReceived(seq_num);
}

// If the very first frame is not a key frame, one request is sent, since decoding cannot start
// from a delta frame. The flag keeps later delta frames from asking again, and the frame is still
// passed on.
void RtpVideoStreamReceiver::OnFrameAssembled(std::unique_ptr<FrameObject> frame) {
  if (!has_received_frame_) {
    has_received_frame_ = true;
    if (frame->frame_type() != VideoFrameType::kKey) keyframe_request_sender_->RequestKeyFrame();
  }
  // The arrival time of a frame held up by a retransmission says nothing about the path and would
  // distort the render timing. The frame is read here, before it is moved away.
  if (!frame->delayed_by_retransmission() && timing_)
    timing_->OnIncomingTimestamp(frame->Timestamp(), clock_->TimeInMilliseconds());
  reference_finder_->ManageFrame(std::move(frame));
}

// The last sequence number is stored before the frame is moved and handed on, so that
// OnFrameContinuous and OnFrameDecoded can find it. The lock ends before the callback, which may
// therefore call either of them.
void RtpVideoStreamReceiver::OnResolvedFrame(std::unique_ptr<FrameObject> frame) {
  {
    rtc::CritScope lock(&last_seq_num_cs_);
    last_seq_num_for_pic_id_[frame->picture_id] = frame->last_seq_num();
  }
  complete_frame_callback_->OnResolvedFrame(std::move(frame));
}

// Once a frame and all it depends on are complete, nothing up to its last packet needs to be
// requested again. An unknown picture id is ignored, and the entry stays for OnFrameDecoded.
void RtpVideoStreamReceiver::OnFrameContinuous(uint16_t picture_id) {
  if (!nack_module_) return;
  uint16_t seq_num = 0;
  {
    rtc::CritScope lock(&last_seq_num_cs_);
    const auto it = last_seq_num_for_pic_id_.find(picture_id);
    if (it == last_seq_num_for_pic_id_.end()) return;
    seq_num = it->second;
  }
  nack_module_->ForgetBefore(seq_num);
}

// Releases what is kept for the decoded frame and for older ones. A second call with the same
// picture id finds no entry and returns at once.
void RtpVideoStreamReceiver::OnFrameDecoded(uint16_t picture_id) {
  uint16_t seq_num = 0;
  {
    rtc::CritScope lock(&last_seq_num_cs_);
    const auto it = last_seq_num_for_pic_id_.find(picture_id);
    if (it == last_seq_num_for_pic_id_.end()) return;
    seq_num = it->second;
    // Drops the older pictures too, as they will not be decoded any more: with 7, 8 and 9 stored,
    // decoding 8 leaves just 9.
    last_seq_num_for_pic_id_.erase(last_seq_num_for_pic_id_.begin(), std::next(it));
  }
  packet_tracker_.RecordFrame(picture_id, seq_num);
  const int64_t now_ms = clock_->TimeInMilliseconds();
  // The second argument becomes true when more than 1500 ms have passed since the last clearing: a
  // last one at 10000 and now 11600 give true, 11500 gives false. last_clear_ms_ is therefore
  // updated after this call.
  packet_buffer_->ClearTo(seq_num, now_ms - last_clear_ms_ > kLongGapMs);
  reference_finder_->ClearTo(seq_num);
  last_clear_ms_ = now_ms;
}

void RtpVideoStreamReceiver::RequestPacketRetransmit(const std::vector<uint16_t>& sequence_numbers) {
  // The level is tested first so that the list is not written out for nothing when verbose logging
  // is off.
  if (rtc::LogMessage::Loggable(rtc::LS_VERBOSE)) {
    rtc::LogMessage line(__FILE__, __LINE__, rtc::LS_VERBOSE);
    line.stream() << "RequestPacketRetransmit sn ";
    for (uint16_t seq_num : sequence_numbers) line.stream() << seq_num << " ";
  }
  rtp_rtcp_->SendNack(sequence_numbers);
}

int32_t RtpVideoStreamReceiver::RequestKeyFrame() { return rtp_rtcp_->RequestKeyFrame(); }

void RtpVideoStreamReceiver::SendRpsi(uint64_t rpsi_nat_str) {
  rtp_rtcp_->SendRTCPReferencePictureSelection(rpsi_nat_str);
}

int32_t RtpVideoStreamReceiver::ResendPackets(const uint16_t* sequence_numbers, uint16_t length) {
  return rtp_rtcp_->SendNACK(sequence_numbers, length);
}

bool RtpVideoStreamReceiver::UlpfecConfigured() const {
  return config_.rtp.ulpfec.ulpfec_payload_type != -1;
}

bool RtpVideoStreamReceiver::NackConfigured() const { return config_.rtp.nack.rtp_history_ms > 0; }

std::optional<int64_t> RtpVideoStreamReceiver::LastReceivedPacketMs() const {
  return packet_buffer_->LastReceivedPacketMs();
}

std::optional<int64_t> RtpVideoStreamReceiver::LastReceivedKeyframePacketMs() const {
  return packet_buffer_->LastReceivedKeyframePacketMs();
}

// Summarize reports success with 0, which becomes true here.
bool RtpVideoStreamReceiver::GetPacketSummary(PacketTrackerSummary* summary) {
  return packet_tracker_.Summarize(summary) == 0;
}

// The header parser decides: an extension it refuses is not passed to the RS-FEC receiver either,
// so both know the same ids. The range test comes before the cast to 8 bits, where 256 would turn
// into 0.
bool RtpVideoStreamReceiver::EnableReceiveRtpHeaderExtension(const std::string& uri, int id) {
  const RTPExtensionType type = StringToRtpExtensionType(uri);
  // A remote description may bind a taken id: the extension is refused
  // with a line instead of ending the service.
  if (type == kRtpExtensionNone || id <= 0 || id > 255 ||
      !rtp_header_parser_->RegisterRtpHeaderExtension(type, static_cast<uint8_t>(id))) {
    RTC_LOG(LS_ERROR) << "RtpVideoStreamReceiver: header extension " << uri << " id " << id
                      << " refused.";
    return false;
  }
  rsfec_receiver_->RegisterRtpHeaderExtension(type, static_cast<uint8_t>(id));
  RTC_LOG(LS_VERBOSE) << "RtpVideoStreamReceiver::EnableReceiveRtpHeaderExtension "
                      << " ext_type " << static_cast<int>(type) << " uri " << uri << " id " << id;
  return true;
}

// The NACK module gets the largest round-trip time; the first argument is not used.
void RtpVideoStreamReceiver::OnRttUpdate(int64_t, int64_t max_rtt_ms) {
  if (nack_module_) nack_module_->SetRtt(max_rtt_ms);
}

// Logs the ULPFEC figures once, from the destructor. Nothing is written without packets, without a
// first packet time or when less than 10 seconds have passed, as so short a run says little. The
// percentages are cut to whole numbers: 30 FEC packets of 200 give 15.
void RtpVideoStreamReceiver::ReportFecHistograms() {
  const FecPacketCounter counter = ulpfec_receiver_->GetPacketCounter();
  if (counter.num_packets == 0 || counter.first_packet_time_ms < 0) return;
  // The counter stamps its first packet on the process's monotonic clock.
  const int64_t elapsed_ms = rtc::TimeMillis() - counter.first_packet_time_ms;
  if (elapsed_ms < kFecHistogramMinMs) return;
  // Histograms are never recorded in this system; their values go to the log.
  if (counter.num_packets > 0)
    RTC_LOG(LS_INFO) << "WebRTC.Video.ReceivedFecPacketsInPercent "
                     << counter.num_fec_packets * 100 / counter.num_packets;
  // FEC may have been set up without a single FEC packet arriving, and the test avoids dividing by
  // zero. With 12 packets recovered from 30 FEC packets the line says 40.
  if (counter.num_fec_packets > 0)
    RTC_LOG(LS_INFO) << "WebRTC.Video.RecoveredMediaPacketsInPercentOfFec "
                     << counter.num_recovered_packets * 100 / counter.num_fec_packets;
}

}  // namespace webrtc
