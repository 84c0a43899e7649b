#include "webrtc/modules/rtp_rtcp/source/rtp_sender_video_impl.h"

#include <string.h>

#include <algorithm>
#include <ostream>
#include <utility>

#include "webrtc/api/h5_compatible_flags.h"
#include "webrtc/api/media_extension_ring_buffer.h"
#include "webrtc/modules/rtp_rtcp/include/paced_sender.h"
#include "webrtc/modules/rtp_rtcp/include/picture_id_info.h"
#include "webrtc/modules/rtp_rtcp/include/uplink_low_bandwidth_flag.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_format.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_header_extensions.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_sender.h"
#include "webrtc/rtc_base/byte_io.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {
namespace {

constexpr int64_t kBitrateWindowMs = 1000;
constexpr size_t kRedHeaderSize = 1;
constexpr size_t kRsfecBaseOffset = 3;  // In the payload, after the RED byte.
constexpr size_t kRsfecMinPayload = kRsfecBaseOffset + 2;
constexpr int kRetransmitFecPackets = 0x1;

bool Read(const std::function<bool()>& flag) { return flag && flag(); }

// The frame's temporal layer from the encoder's own header fields, -1 none.
int TemporalLayer(const RTPVideoHeader* header) { return header ? header->h264.temporal_id : -1; }

// The diagnostic counters have four slots: other layers are not counted.
bool CountedLayer(int layer) { return layer >= 0 && layer < RTPSenderVideoImpl::kLayers; }

bool NeedsCodecHeader(RtpVideoCodecTypes type) {
  return type == kRtpVideoVp8 || type == kRtpVideoVp9 || type == kRtpVideoH264;
}

RsfecVideoHeader RsfecHeaderOf(const RTPVideoHeader* header) {
  RsfecVideoHeader rsfec;
  if (header == nullptr) return rsfec;
  rsfec.codec = header->codec;
  if (header->codec == kRtpVideoVp8) rsfec.temporal_idx = header->vp8.temporalIdx;
  if (header->codec == kRtpVideoVp9) rsfec.temporal_idx = header->vp9.temporal_idx;
  rsfec.tid = header->h264.temporal_id;
  rsfec.rpicdelta = header->h264.ref_picture_delta;
  rsfec.w_value = header->h264.simulcast_stream;
  return rsfec;
}

std::string Counts(const uint32_t (&counts)[RTPSenderVideoImpl::kLayers]) {
  std::string text;
  for (uint32_t count : counts) text += " " + std::to_string(count);
  return text;
}

// The fields an FEC packet's log lines give after its sequence number, read
// before the packet is handed on.
struct FecPacketFields {
  FecPacketFields(const rtp::PacketToSend& packet, const void* sender)
      : payload_type(packet.PayloadType()),
        timestamp(packet.Timestamp()),
        header_size(packet.HeadersSize()),
        payload_size(packet.PayloadSize()),
        packet_size(packet.Size()),
        sender(sender) {}
  int payload_type;
  uint32_t timestamp;
  size_t header_size;
  size_t payload_size;
  size_t packet_size;
  const void* sender;
};

std::ostream& operator<<(std::ostream& out, const FecPacketFields& f) {
  return out << " pt " << f.payload_type << " tmstamp " << f.timestamp << " hdrsz " << f.header_size << " pldsz "
             << f.payload_size << " pktsz " << f.packet_size << " handle_p " << f.sender;
}

}  // namespace

RTPSenderVideoImpl::RTPSenderVideoImpl(Clock* clock, RTPSender* rtp_sender, FlexfecSender* flexfec_sender,
                                       VideoSenderFlags flags, bool rsfec_thread)
    : clock_(clock),
      rtp_sender_(rtp_sender),
      flexfec_sender_(flexfec_sender),
      flags_(std::move(flags)),
      adapt_nack_rs_(Read(flags_.adapt_nack_rs)),
      // The generator gets the switch as it was when the stream began: read
      // on every packet, a change would run its block code on its own thread
      // and on ours at once.
      rsfec_generator_(rsfec_thread, {[this] { return adapt_nack_rs_; },
                                      [] { return g_uplink_net_is_low_bw.load(std::memory_order_relaxed); }}),
      fec_bitrate_(kBitrateWindowMs, RateStatistics::kBpsScale),
      video_bitrate_(kBitrateWindowMs, RateStatistics::kBpsScale) {}

RTPSenderVideoImpl::~RTPSenderVideoImpl() = default;

bool RTPSenderVideoImpl::H5Compatible() const {
  return flags_.h5_compatible ? flags_.h5_compatible() : GetH5CompatibleFlag();
}

bool RTPSenderVideoImpl::RedEnabled() const { return !H5Compatible() && red_payload_type_ >= 0; }
bool RTPSenderVideoImpl::UlpfecEnabled() const { return !H5Compatible() && ulpfec_payload_type_ >= 0; }
bool RTPSenderVideoImpl::RsfecEnabled() const { return !H5Compatible() && rsfec_payload_type_ >= 0; }

void RTPSenderVideoImpl::SetVideoCodecType(RtpVideoCodecTypes type) {
  rtc::CritScope lock(&crit_);
  video_type_ = type;
}

RtpVideoCodecTypes RTPSenderVideoImpl::VideoCodecType() const {
  rtc::CritScope lock(&crit_);
  return video_type_;
}

void RTPSenderVideoImpl::SetUlpfecConfig(int red_payload_type, int ulpfec_payload_type) {
  rtc::CritScope lock(&crit_);
  red_payload_type_ = red_payload_type;
  ulpfec_payload_type_ = ulpfec_payload_type;
  delta_fec_params_ = FecProtectionParams();
  key_fec_params_ = FecProtectionParams();
}

void RTPSenderVideoImpl::GetUlpfecConfig(int* red_payload_type, int* ulpfec_payload_type) const {
  rtc::CritScope lock(&crit_);
  *red_payload_type = red_payload_type_;
  *ulpfec_payload_type = ulpfec_payload_type_;
}

void RTPSenderVideoImpl::SetRsfecConfig(int red_payload_type, int rsfec_payload_type) {
  rtc::CritScope lock(&crit_);
  red_payload_type_ = red_payload_type;
  rsfec_payload_type_ = rsfec_payload_type;
  rsfec_generator_.SetPayloadTypes(red_payload_type, rsfec_payload_type);
}

void RTPSenderVideoImpl::GetRsfecConfig(int* red_payload_type, int* rsfec_payload_type) const {
  rtc::CritScope lock(&crit_);
  *red_payload_type = red_payload_type_;
  *rsfec_payload_type = rsfec_payload_type_;
}

void RTPSenderVideoImpl::SetFecParameters(const FecProtectionParams& delta_params,
                                          const FecProtectionParams& key_params) {
  rtc::CritScope lock(&crit_);
  delta_fec_params_ = delta_params;
  key_fec_params_ = key_params;
}

int32_t RTPSenderVideoImpl::RegisterRtpHeaderExtension(RTPExtensionType type, uint8_t id) {
  rtc::CritScope lock(&crit_);
  rsfec_generator_.RegisterRtpHeaderExtension(type, id);
  return rtp_header_extension_map_.RegisterByType(id, type) ? 0 : -1;
}

int32_t RTPSenderVideoImpl::DeregisterRtpHeaderExtension(RTPExtensionType type) {
  rtc::CritScope lock(&crit_);
  rsfec_generator_.DeregisterRtpHeaderExtension(type);
  rtp_header_extension_map_.Deregister(type);
  return 0;
}

size_t RTPSenderVideoImpl::CalculateFecPacketOverhead() const {
  rtc::CritScope lock(&crit_);
  return FecPacketOverhead(rtp_sender_->RtpHeaderLength());
}

size_t RTPSenderVideoImpl::FecPacketOverhead(size_t fec_header_size) const {
  if (flexfec_sender_ != nullptr) return flexfec_sender_->MaxPacketOverhead();
  // The FEC packets' header beyond the fixed 12 bytes.
  const size_t extra_header = fec_header_size - rtp::Packet::kFixedHeaderSize;
  size_t overhead = 0;
  if (RedEnabled()) overhead += kRedHeaderSize;
  if (UlpfecEnabled()) overhead += ulpfec_generator_.MaxPacketOverhead() + extra_header;
  if (RsfecEnabled()) overhead += rsfec_generator_.MaxPacketOverhead() + extra_header;
  return overhead;
}

std::optional<uint32_t> RTPSenderVideoImpl::FlexfecSsrc() const {
  if (flexfec_sender_ == nullptr) return std::nullopt;
  return flexfec_sender_->ssrc();
}

uint32_t RTPSenderVideoImpl::VideoBitrateSent() const {
  rtc::CritScope lock(&stats_crit_);
  return video_bitrate_.Rate(clock_->TimeInMilliseconds()).value_or(0);
}

uint32_t RTPSenderVideoImpl::FecOverheadRate() const {
  rtc::CritScope lock(&stats_crit_);
  return fec_bitrate_.Rate(clock_->TimeInMilliseconds()).value_or(0);
}

int RTPSenderVideoImpl::SelectiveRetransmissions() const {
  rtc::CritScope lock(&crit_);
  return retransmission_settings_;
}

void RTPSenderVideoImpl::SetSelectiveRetransmissions(int settings) {
  rtc::CritScope lock(&crit_);
  retransmission_settings_ = settings;
}

void RTPSenderVideoImpl::OnChangedNetworkParameters(const NetworkParameters& parameters) {
  {
    rtc::CritScope lock(&crit_);
    network_parameters_ = parameters;
  }
  RTC_LOG(LS_VERBOSE) << "RTPSenderVideo::OnChangedNetworkParameters "
                      << " bitrate_bps " << parameters.bitrate_bps << " congestion loss rate "
                      << int{parameters.congestion_loss} << " background loss rate "
                      << int{parameters.background_loss} << " is more like congestion " << parameters.flag << " rtt "
                      << parameters.rtt_ms;
}

RTPSenderVideoImpl::FramePaths RTPSenderVideoImpl::PrepareFrame(int frame_type, const RTPVideoHeader* video_header,
                                                                 rtp::PacketToSend* last_packet) {
  rtc::CritScope lock(&crit_);
  const bool key_frame = frame_type == kKeyFrame;
  if (video_header != nullptr) {
    if (key_frame || video_header->rotation != 0 || video_header->rotation != last_rotation_) {
      last_packet->SetExtension<VideoOrientation>(video_header->rotation);
    }
    last_rotation_ = video_header->rotation;
    if (key_frame && video_header->content_type != 0) {
      last_packet->SetExtension<VideoContentTypeExtension>(video_header->content_type);
    }
    if (video_header->video_timing.is_timing_frame) {
      last_packet->SetExtension<VideoTimingExtension>(video_header->video_timing);
    }
    // The record is taken whether or not the stream carries the extension.
    MediaExtensionRecord record;
    if (MediaExtensionRingBuffer::Instance()->Read(&record) == 1) {
      last_packet->SetExtension<MediaExtensionData>(record.data);
    }
  }
  const FecProtectionParams& params = key_frame ? key_fec_params_ : delta_fec_params_;
  if (flexfec_sender_ != nullptr) flexfec_sender_->SetFecParameters(params);
  if (UlpfecEnabled()) ulpfec_generator_.SetFecParameters(params);
  if (RsfecEnabled()) rsfec_generator_.SetFecParamters(params.fec_rate, params.max_fec_frames, params.fec_mask_type);
  return {RedEnabled(), RsfecEnabled(), retransmission_settings_};
}

bool RTPSenderVideoImpl::PayloadFits(int64_t max_payload) {
  rtc::CritScope lock(&crit_);
  if (max_payload > 0) {
    refusing_oversized_ = false;
    return true;
  }
  // Computed unsigned this wrapped to a huge payload size after a large
  // transport overhead: refuse the frame instead.
  if (!refusing_oversized_) {
    RTC_LOG(LS_ERROR) << "Video frame not sent: no payload fits a packet of " << rtp_sender_->MaxRtpPacketSize()
                      << " bytes.";
  }
  refusing_oversized_ = true;
  return false;
}

bool RTPSenderVideoImpl::SendVideo(RtpVideoCodecTypes video_type, int frame_type, int8_t payload_type,
                                   uint32_t rtp_timestamp, int64_t capture_time_ms, const uint8_t* payload,
                                   size_t size, const RTPFragmentationHeader* fragmentation,
                                   const RTPVideoHeader* video_header) {
  if (size == 0) return false;
  if (g_uplink_net_is_low_bw.load(std::memory_order_relaxed) && TemporalLayer(video_header) > 1) return false;
  if (video_header == nullptr && NeedsCodecHeader(video_type)) {
    RTC_LOG(LS_ERROR) << "SendVideo without a video header for codec " << video_type;
    return false;
  }

  std::unique_ptr<rtp::PacketToSend> rtp_header = rtp_sender_->AllocatePacket();
  const bool h264 = video_header != nullptr && video_header->codec == kRtpVideoH264;
  if (h264) rtp_header->ReserveExtension<PictureIdExtension>();
  rtp_header->SetPayloadType(static_cast<uint8_t>(payload_type));
  rtp_header->SetTimestamp(rtp_timestamp);
  rtp_header->set_capture_time_ms(capture_time_ms);
  std::unique_ptr<rtp::PacketToSend> last_packet(new rtp::PacketToSend(*rtp_header));

  const FramePaths paths = PrepareFrame(frame_type, video_header, last_packet.get());
  // An FEC packet takes the header of the frame's last packet, with the
  // picture id and the per-frame extensions that the send-time header
  // length leaves out: counted from it the FEC packets of a full frame grew
  // past the packet size.
  const size_t fec_header_size = std::max(rtp_sender_->RtpHeaderLength(), last_packet->HeadersSize());
  int64_t overhead = 0;
  {
    rtc::CritScope lock(&crit_);
    overhead = static_cast<int64_t>(FecPacketOverhead(fec_header_size));
  }
  const int64_t capacity = static_cast<int64_t>(rtp_sender_->MaxRtpPacketSize()) - overhead -
                           (rtp_sender_->RtxStatus() != 0 ? 2 : 0);
  const int64_t max_payload = capacity - static_cast<int64_t>(rtp_header->HeadersSize());
  if (!PayloadFits(max_payload)) return false;
  const size_t last_packet_reduction = last_packet->HeadersSize() - rtp_header->HeadersSize();
  const ReceivedFrameType received_type =
      frame_type == kKeyFrame ? ReceivedFrameType::kVideoFrameKey : ReceivedFrameType::kVideoFrameDelta;
  std::unique_ptr<RtpPacketizer> packetizer = RtpPacketizer::Create(
      video_type, static_cast<size_t>(max_payload), last_packet_reduction, video_header, received_type);
  if (packetizer == nullptr) return false;
  const StorageType storage = packetizer->GetStorageType(static_cast<uint32_t>(paths.retransmission_settings));
  const size_t num_packets =
      packetizer->SetPayloadData(payload, size, video_type == kRtpVideoVp8 ? nullptr : fragmentation);
  if (num_packets == 0) return false;

  const int layer = TemporalLayer(video_header);
  bool first_frame = false;
  {
    rtc::CritScope lock(&crit_);
    first_frame = !first_frame_sent_;
    first_frame_sent_ = true;
    RTC_LOG(LS_VERBOSE) << "SendVideo " << " ft " << frame_type << " pt " << int{payload_type} << " rtp_ts "
                        << rtp_timestamp << " cap_ts " << capture_time_ms << " pl_sz " << size << " num_pkts "
                        << num_packets << " first_frame " << first_frame << " red_e " << paths.red << " rsfec_e "
                        << paths.rsfec << " sent_mpkts " << Counts(sent_media_packets_) << " sent_fpkts "
                        << Counts(sent_fec_packets_) << " sent_frames " << Counts(sent_frames_);
    if (CountedLayer(layer)) ++sent_frames_[layer];
  }

  for (size_t i = 0; i < num_packets; ++i) {
    const bool last = i + 1 == num_packets;
    std::unique_ptr<rtp::PacketToSend> packet =
        last ? std::move(last_packet) : std::unique_ptr<rtp::PacketToSend>(new rtp::PacketToSend(*rtp_header));
    if (!packetizer->NextPacket(packet.get())) {
      RTC_LOG(LS_VERBOSE) << "SendVideo failed to get NextPacket";
      return false;
    }
    if (!rtp_sender_->AssignSequenceNumber(packet.get())) {
      RTC_LOG(LS_VERBOSE) << "SendVideo failed to assign seq_num";
      return false;
    }
    bool protect = packetizer->GetProtectionType() == kProtectedPacket;
    VideoSendTiming timing;
    if (packet->GetExtension<VideoTimingExtension>(&timing)) {
      const int64_t delta = clock_->TimeInMilliseconds() - capture_time_ms;
      timing.packetization_finish_delta_ms = static_cast<uint16_t>(std::min<int64_t>(std::max<int64_t>(delta, 0), 0xFFFF));
      packet->SetExtension<VideoTimingExtension>(timing);
      protect = false;
    }
    if (h264) AddPictureId(*video_header, packet.get());
    RTC_LOG(LS_VERBOSE) << " sendvideopkt " << packet->SequenceNumber() << " handle_p " << this;
    RTC_LOG(LS_VERBOSE) << " tm " << clock_->TimeInMilliseconds() << " tosend seq_num " << packet->SequenceNumber()
                        << " ssrc " << packet->Ssrc() << " need_pro " << protect << " mark " << packet->Marker()
                        << " pt " << int{packet->PayloadType()} << " tstamp " << packet->Timestamp() << " ft "
                        << frame_type << " pktlen " << packet->Size() << " storage " << storage << " hdrlen "
                        << packet->HeadersSize() << " pldlen " << packet->PayloadSize() << " padlen "
                        << packet->PaddingSize() << " picid " << (h264 ? video_header->h264.picture_id : -1)
                        << " tid " << layer << " rpicdelta " << (h264 ? video_header->h264.ref_picture_delta : -1)
                        << " fbeg " << (h264 ? int{video_header->h264.frame_begin_flag} : 0) << " codec "
                        << (video_header ? int{video_header->codec} : 0);
    if (frame_type == kKeyFrame) RTC_LOG(LS_VERBOSE) << "#BWE video frame_type " << kKeyFrame;

    if (flexfec_sender_ != nullptr) {
      SendFlexfecPacket(std::move(packet), storage, protect);
    } else if (paths.red && paths.rsfec) {
      SendRsfecProtectedPacket(std::move(packet), storage, frame_type, video_header, num_packets);
    } else if (paths.red) {
      SendRedPacket(std::move(packet), storage, protect);
    } else {
      SendNormalPacket(std::move(packet), storage);
    }
    if (first_frame && i == 0) RTC_LOG(LS_INFO) << "Sent first RTP packet of the first video frame (pre-pacer)";
    if (first_frame && last) RTC_LOG(LS_INFO) << "Sent last RTP packet of the first video frame (pre-pacer)";
  }
  return true;
}

void RTPSenderVideoImpl::AddPictureId(const RTPVideoHeader& video_header, rtp::PacketToSend* packet) {
  const RTPVideoHeaderH264& h264 = video_header.h264;
  PictureIdInfo info;
  if (h264.picture_id != -1) info.picid = static_cast<uint16_t>(h264.picture_id);
  if (h264.temporal_id != -1) {
    info.has_tid = true;
    info.tid = static_cast<uint8_t>(h264.temporal_id);
  }
  if (h264.ref_picture_delta != -1) {
    info.has_rpicdelta = true;
    info.rpicdelta = static_cast<uint8_t>(h264.ref_picture_delta);
  }
  info.d_bit = h264.has_simulcast_stream;
  info.e_bit = h264.e_bit;
  info.w_value = h264.simulcast_stream;
  info.has_real_seq_num = true;
  info.real_seq_num = rtp_sender_->AllocateRealSequenceNumber(1);
  packet->SetExtension<PictureIdExtension>(info);
}

void RTPSenderVideoImpl::CountSent(size_t bytes, bool fec) {
  rtc::CritScope lock(&stats_crit_);
  (fec ? fec_bitrate_ : video_bitrate_).Update(bytes, clock_->TimeInMilliseconds());
}

void RTPSenderVideoImpl::SendNormalPacket(std::unique_ptr<rtp::PacketToSend> packet, int storage) {
  const uint16_t seq = packet->SequenceNumber();
  const size_t bytes = packet->Size();
  RTC_LOG(LS_VERBOSE) << " send normal pkt seq_num " << seq << " ts " << packet->Timestamp() << " ssrc "
                      << packet->Ssrc() << " mb " << packet->Marker() << " pt " << int{packet->PayloadType()};
  if (rtp_sender_->SendToNetwork(std::move(packet), storage, PacedSender::kLowPriority)) {
    CountSent(bytes, false);
  } else {
    RTC_LOG(LS_WARNING) << "Failed to send video packet " << seq;
  }
}

std::unique_ptr<rtp::PacketToSend> RTPSenderVideoImpl::BuildRedPacket(const rtp::PacketToSend& media_packet) const {
  std::unique_ptr<rtp::PacketToSend> red(new rtp::PacketToSend(media_packet));
  red->CopyHeaderFrom(media_packet);
  const rtp::Packet::View media_payload = media_packet.Payload();
  uint8_t* payload = red->AllocatePayload(kRedHeaderSize + media_payload.size);
  if (payload == nullptr) return nullptr;
  payload[0] = media_packet.PayloadType();
  if (media_payload.size > 0) memcpy(payload + kRedHeaderSize, media_payload.data, media_payload.size);
  return red;
}

void RTPSenderVideoImpl::SendMediaRedPacket(std::unique_ptr<rtp::PacketToSend> red, int storage,
                                            const char* failure) {
  if (red == nullptr) return;
  const uint16_t seq = red->SequenceNumber();
  const size_t bytes = red->Size();
  if (rtp_sender_->SendToNetwork(std::move(red), storage, PacedSender::kLowPriority)) {
    CountSent(bytes, false);
  } else {
    RTC_LOG(LS_WARNING) << failure << seq;
  }
}

void RTPSenderVideoImpl::SendFecPackets(std::vector<std::unique_ptr<rtp::PacketToSend>> packets, int storage,
                                        const char* failure, bool failure_with_fields) {
  for (std::unique_ptr<rtp::PacketToSend>& packet : packets) {
    const uint16_t seq = packet->SequenceNumber();
    const size_t bytes = packet->PayloadSize();
    const FecPacketFields fields{*packet, this};
    RTC_LOG(LS_VERBOSE) << " send fec pkt " << seq << fields;
    if (rtp_sender_->SendToNetwork(std::move(packet), storage, PacedSender::kLowPriority)) {
      CountSent(bytes, true);
    } else if (failure_with_fields) {
      RTC_LOG(LS_WARNING) << failure << seq << fields;
    } else {
      RTC_LOG(LS_WARNING) << failure << seq;
    }
  }
}

void RTPSenderVideoImpl::SendRedPacket(std::unique_ptr<rtp::PacketToSend> packet, int storage, bool protect) {
  std::unique_ptr<rtp::PacketToSend> red = BuildRedPacket(*packet);
  std::vector<std::unique_ptr<rtp::PacketToSend>> fec_packets;
  int fec_storage = kDontRetransmit;
  {
    rtc::CritScope lock(&crit_);
    if (red != nullptr) red->SetPayloadType(static_cast<uint8_t>(red_payload_type_));
    if (UlpfecEnabled()) {
      if (protect) {
        ulpfec_generator_.AddRtpPacketAndGenerateFec(packet->Data(), packet->PayloadSize(), packet->HeadersSize());
      }
      const size_t count = ulpfec_generator_.NumAvailableFecPackets();
      if (count > 0) {
        const uint16_t first = rtp_sender_->AllocateSequenceNumber(static_cast<uint16_t>(count));
        for (const std::unique_ptr<FecRedPacket>& fec :
             ulpfec_generator_.GetUlpfecPacketsAsRed(red_payload_type_, ulpfec_payload_type_, first,
                                                     packet->HeadersSize())) {
          std::unique_ptr<rtp::PacketToSend> fec_packet(new rtp::PacketToSend(*packet));
          // Our own packet: a parse failure is logged and skipped rather
          // than taking the service down.
          if (!fec_packet->Parse(fec->data(), fec->length())) {
            RTC_LOG(LS_ERROR) << "Failed to parse ULPFEC packet len: " << fec->length();
            continue;
          }
          fec_packet->set_capture_time_ms(packet->capture_time_ms());
          fec_packets.push_back(std::move(fec_packet));
        }
      }
      fec_storage = (retransmission_settings_ & kRetransmitFecPackets) ? kAllowRetransmission : kDontRetransmit;
    }
  }
  SendMediaRedPacket(std::move(red), storage, "Failed to send RED packet ");
  SendFecPackets(std::move(fec_packets), fec_storage, "Failed to send ULPFEC packet ");
}

void RTPSenderVideoImpl::SendFlexfecPacket(std::unique_ptr<rtp::PacketToSend> packet, int storage, bool protect) {
  std::vector<std::unique_ptr<rtp::PacketToSend>> fec_packets;
  {
    rtc::CritScope lock(&crit_);
    if (protect) flexfec_sender_->AddRtpPacketAndGenerateFec(*packet);
    if (flexfec_sender_->FecAvailable()) fec_packets = flexfec_sender_->GetFecPackets();
  }
  SendNormalPacket(std::move(packet), storage);
  SendFecPackets(std::move(fec_packets), kDontRetransmit, "Failed to send FlexFEC packet ");
}

std::vector<std::unique_ptr<rtp::PacketToSend>> RTPSenderVideoImpl::TakeRsfecPackets(
    const std::vector<std::unique_ptr<FecRedPacket>>& raw, uint16_t first, const rtp::PacketToSend& media_packet,
    int temporal_layer) {
  std::vector<std::unique_ptr<rtp::PacketToSend>> packets;
  for (const std::unique_ptr<FecRedPacket>& fec : raw) {
    if (fec == nullptr || fec->length() == 0) continue;
    // The header length comes from the packet's own X bit and extension
    // length: the generator writes the picture id block only for some.
    std::unique_ptr<rtp::PacketToSend> packet(new rtp::PacketToSend(&rtp_header_extension_map_));
    if (!packet->Parse(fec->data(), fec->length()) || packet->PaddingSize() != 0 ||
        packet->PayloadSize() < kRsfecMinPayload) {
      RTC_LOG(LS_ERROR) << "Failed to parse fec_packet len: " << fec->length();
      continue;
    }
    const uint16_t seq = static_cast<uint16_t>(first + packets.size());
    packet->SetSequenceNumber(seq);
    packet->set_capture_time_ms(media_packet.capture_time_ms());
    if (packet->HasExtension<TransportSequenceNumber>()) packet->SetExtension<TransportSequenceNumber>(0);
    uint8_t* payload = packet->SetPayloadSize(packet->PayloadSize());
    const uint16_t base = ByteReader<uint16_t>::ReadBigEndian(payload + kRsfecBaseOffset);
    ByteWriter<uint16_t>::WriteBigEndian(payload + kRsfecBaseOffset, static_cast<uint16_t>(seq - base));
    if (CountedLayer(temporal_layer)) ++sent_fec_packets_[temporal_layer];
    packets.push_back(std::move(packet));
  }
  return packets;
}

void RTPSenderVideoImpl::SendRsfecProtectedPacket(std::unique_ptr<rtp::PacketToSend> packet, int storage,
                                                  int frame_type, const RTPVideoHeader* video_header,
                                                  size_t packets_in_frame) {
  std::unique_ptr<rtp::PacketToSend> red = BuildRedPacket(*packet);
  const int fec_storage = adapt_nack_rs_ ? kAllowRetransmission : kDontRetransmit;
  const int layer = TemporalLayer(video_header);
  std::vector<std::unique_ptr<rtp::PacketToSend>> fec_packets;
  {
    rtc::CritScope lock(&crit_);
    if (red != nullptr) red->SetPayloadType(static_cast<uint8_t>(red_payload_type_));
    if (video_header != nullptr && video_header->codec == kRtpVideoH264 && CountedLayer(layer)) {
      ++sent_media_packets_[layer];
    }
    if (RsfecEnabled()) {
      const RsfecVideoHeader rsfec_header = RsfecHeaderOf(video_header);
      const std::vector<std::unique_ptr<FecRedPacket>> raw = rsfec_generator_.GenerateFecAsyncMaybeWithEncoded(
          packet->Data(), packet->PayloadSize(), packet->HeadersSize(), &rsfec_header, 1.0f, packets_in_frame,
          network_parameters_, frame_type);
      if (!raw.empty()) {
        const uint16_t first = rtp_sender_->AllocateSequenceNumber(static_cast<uint16_t>(raw.size()));
        fec_packets = TakeRsfecPackets(raw, first, *packet, layer);
      }
    }
  }
  SendMediaRedPacket(std::move(red), storage, "Failed to send RED packet, sn ");
  SendFecPackets(std::move(fec_packets), fec_storage, "Failed to send RSFEC packet sn ", true);
}

std::unique_ptr<RTPSenderVideo> RTPSenderVideoImplFactory::Create(RTPSender* sender, Clock* clock) {
  return std::unique_ptr<RTPSenderVideo>(new RTPSenderVideoImpl(clock, sender, flexfec_sender_, flags_, rsfec_thread_));
}

}  // namespace webrtc
