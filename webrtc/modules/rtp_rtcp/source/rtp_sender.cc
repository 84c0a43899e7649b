/*
 * Carries the RTP packets of one outgoing audio or video stream from frame to transport, along
 * with their resends, RTX copies, FEC and padding. SendOutgoingData hands a frame to the audio or
 * video sender, and a finished packet comes back in through SendToNetwork, which either sends it
 * at once or stores it in a history and queues its SSRC and sequence number with the pacer. The
 * pacer later calls TimeToSendPacket, which looks the packet up again and passes it to
 * PrepareAndSendPacket for its last stamps. NACKs lead to the same final step, through the pacer
 * if there is one. send_critsect_ guards the stream's identity, counters and payload maps,
 * statistics_crit_ guards the send statistics, and code that holds both takes send_critsect_
 * first.
 */
#include "webrtc/modules/rtp_rtcp/source/rtp_sender.h"

#include <strings.h>

#include <algorithm>
#include <utility>

#include "webrtc/api/call/transport.h"
#include "webrtc/rtc_base/byte_io.h"
#include "webrtc/modules/rtp_rtcp/include/audio_chain_stats.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_header_extensions.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_sender_audio.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/timeutils.h"
#include "webrtc/system_wrappers/include/clock.h"
#include "webrtc/system_wrappers/include/field_trial.h"
#include "webrtc/system_wrappers/include/rate_limiter.h"

namespace webrtc {
namespace {

// Gives 1472 bytes, the limit that holds until SetMaxRtpPacketSize replaces it.
constexpr size_t kDefaultMaxPacketSize = 1500 - 28;
// The fixed part of the header; RtpHeaderLength adds CSRCs and extensions to it.
constexpr size_t kRtpHeaderSize = 12;
// Names are both stored and compared up to this length, so a longer name still matches its own
// shortened entry.
constexpr size_t kPayloadNameSize = 31;
// Both rate trackers count bytes over this window and scale by 8000, so 1 byte per millisecond
// reads as 8000 bits per second.
constexpr int64_t kBitrateStatisticsWindowMs = 1000;
// Resends are spaced by the RTT plus this.
constexpr int64_t kResendMarginMs = 5;
constexpr int64_t kFailedResendLogIntervalMs = 60000;
// Send delays older than this drop out of the average and maximum given to the delay observer.
constexpr int64_t kSendDelayWindowMs = 1000;
constexpr uint16_t kFlexfecHistorySize = 50;
// The two frame_type values that SendOutgoingData counts; a frame of another type is sent but
// changes neither counter.
constexpr int kVideoFrameKey = 3;
constexpr int kVideoFrameDelta = 4;
// An RTX payload starts with the original sequence number in two bytes, followed by the original
// payload.
constexpr size_t kRtxHeaderSize = 2;
// Audio padding packets are at least this large.
constexpr size_t kMinAudioPaddingLength = 50;

// Upper and lower case are equal here, so "opus" and "OPUS" name the same codec.
bool PayloadNamesMatch(const std::string& a, const std::string& b) {
  return strncasecmp(a.c_str(), b.c_str(), kPayloadNameSize) == 0;
}

// The 6.18 fixed point seconds of the abs-send-time extension.
uint32_t AbsoluteSendTimeOf(int64_t now_ms) {
  // Adding 500 rounds to the nearest step. For 1500 ms, (1500 << 18) / 1000 is 393216, which is
  // 1.5 times 2^18. The mask keeps 24 bits, 6 of them whole seconds, so the value wraps every 64
  // seconds.
  return static_cast<uint32_t>(((now_ms << 18) + 500) / 1000) & 0x00FFFFFF;
}

}  // namespace

RTPSender::RTPSender(const Config& config)
    : clock_(config.clock),
      clock_delta_ms_(config.clock->TimeInMilliseconds() - rtc::TimeMillis()),
      audio_configured_(config.audio),
      transport_(config.outgoing_transport),
      paced_sender_(config.paced_sender),
      transport_sequence_number_allocator_(config.transport_sequence_number_allocator),
      transport_feedback_observer_(config.transport_feedback_observer),
      loss_based_estimator_(config.loss_based_estimator),
      retransmission_rate_limiter_(config.retransmission_rate_limiter),
      flags_(config.flags),
      send_side_bwe_with_overhead_(
          field_trial::FindFullName("WebRTC-SendSideBwe-WithOverhead").find("Enabled") == 0),
      audio_chain_stats_(config.audio_chain_stats),
      bitrate_observer_(config.bitrate_observer),
      frame_count_observer_(config.frame_count_observer),
      send_side_delay_observer_(config.send_side_delay_observer),
      send_packet_observer_(config.send_packet_observer),
      overhead_observer_(config.overhead_observer),
      event_log_(config.event_log),
      audio_(config.audio ? new RTPSenderAudio(config.clock, this, config.audio_red, config.flags)
                          : nullptr),
      // The seed must not be 0.
      random_(static_cast<uint64_t>(config.clock->TimeInMicroseconds()) | 1),
      max_packet_size_(kDefaultMaxPacketSize),
      last_failed_resend_log_ms_(config.clock->TimeInMilliseconds()),
      packet_history_(config.clock),
      flexfec_packet_history_(config.clock),
      total_bitrate_sent_(kBitrateStatisticsWindowMs, 8000.0f),
      nack_bitrate_sent_(kBitrateStatisticsWindowMs, 8000.0f) {
  rtc::CritScope lock(&send_critsect_);
  // Starting numbers lie between 1 and 32767, so at least 32768 packets go out before a 16-bit
  // counter first wraps to 0.
  sequence_number_rtx_ = static_cast<uint16_t>(random_.Rand(1, 32767));
  sequence_number_ = static_cast<uint16_t>(random_.Rand(1, 32767));
  real_sequence_number_ = static_cast<uint16_t>(random_.Rand(1, 32767));
  // Added to the capture timestamp of each frame in SendOutgoingData, so the timestamps on the
  // wire start at a random point.
  timestamp_offset_ = random_.Rand(0xFFFFFFFFu);
  // The factory receives this object, so it runs in the body, after the members are constructed.
  // video_ stays null for audio or without a factory, which is why the methods below test it
  // before use.
  if (!audio_configured_ && config.video_sender_factory != nullptr) {
    video_ = config.video_sender_factory->Create(this, clock_);
    if (video_ && video_->FlexfecSsrc()) flexfec_packet_history_.SetStorePacketsStatus(true, kFlexfecHistorySize);
  }
}

// The video sender goes first: it may still reach the sender's members.
RTPSender::~RTPSender() { video_.reset(); }

// A new SSRC starts a new random sequence, unless SetSequenceNumber or SetRtpState has already
// fixed the number. Setting the same SSRC again changes nothing, so a running stream keeps its
// numbering.
void RTPSender::SetSSRC(uint32_t ssrc) {
  rtc::CritScope lock(&send_critsect_);
  if (ssrc_set_ && ssrc_ == ssrc) return;
  ssrc_ = ssrc;
  ssrc_set_ = true;
  if (!sequence_number_forced_) sequence_number_ = static_cast<uint16_t>(random_.Rand(1, 32767));
}

uint32_t RTPSender::SSRC() const {
  rtc::CritScope lock(&send_critsect_);
  return ssrc_;
}

// Also marks the number as forced, so that a later SetSSRC does not replace it with a random one.
void RTPSender::SetSequenceNumber(uint16_t sequence_number) {
  rtc::CritScope lock(&send_critsect_);
  sequence_number_forced_ = true;
  sequence_number_ = sequence_number;
}

// This is the number the next packet will take, not that of the last packet sent.
uint16_t RTPSender::SequenceNumber() const {
  rtc::CritScope lock(&send_critsect_);
  return sequence_number_;
}

// Takes effect with the next frame; packets already built keep the timestamp they have.
void RTPSender::SetTimestampOffset(uint32_t timestamp) {
  rtc::CritScope lock(&send_critsect_);
  timestamp_offset_ = timestamp;
}

uint32_t RTPSender::TimestampOffset() const {
  rtc::CritScope lock(&send_critsect_);
  return timestamp_offset_;
}

void RTPSender::SetCsrcs(const std::vector<uint32_t>& csrcs) {
  rtc::CritScope lock(&send_critsect_);
  csrcs_ = csrcs;
}

// The mode is a set of bits. kRtxRetransmitted sends resends over RTX, kRtxRedundantPayloads lets
// old packets serve as padding, and any nonzero mode moves plain padding to the RTX SSRC.
void RTPSender::SetRtxStatus(int mode) {
  rtc::CritScope lock(&send_critsect_);
  rtx_ = mode;
}

int RTPSender::RtxStatus() const {
  rtc::CritScope lock(&send_critsect_);
  return rtx_;
}

// A separate flag records that the SSRC was set, and SendPadData refuses to pad over RTX without
// it.
void RTPSender::SetRtxSsrc(uint32_t ssrc) {
  rtc::CritScope lock(&send_critsect_);
  ssrc_rtx_ = ssrc;
  ssrc_rtx_set_ = true;
}

uint32_t RTPSender::RtxSsrc() const {
  rtc::CritScope lock(&send_critsect_);
  return ssrc_rtx_;
}

// Maps a media payload type to the RTX type that carries its copies. BuildRtxPacket gives up on a
// packet whose type has no entry, and registering the same media type again replaces the entry.
void RTPSender::SetRtxPayloadType(int payload_type, int associated_payload_type) {
  rtc::CritScope lock(&send_critsect_);
  if (payload_type < 0) {
    RTC_LOG(LS_ERROR) << "Invalid RTX payload type: " << payload_type << ".";
    return;
  }
  rtx_payload_type_map_[associated_payload_type] = payload_type;
}

// Continues the numbering and timing of an earlier stream. The SSRC is not part of the record and
// has to be set on its own.
void RTPSender::SetRtpState(const RtpStateRecord& state) {
  rtc::CritScope lock(&send_critsect_);
  sequence_number_ = state.sequence_number;
  // Without this, a SetSSRC call after the restore would throw away the restored number.
  sequence_number_forced_ = true;
  timestamp_offset_ = state.start_timestamp;
  last_rtp_timestamp_ = state.timestamp;
  capture_time_ms_ = state.capture_time_ms;
  last_timestamp_time_ms_ = state.last_timestamp_time_ms;
  media_has_been_sent_ = state.media_has_been_sent;
}

// All fields are copied under one lock and so belong to the same moment. The sequence number is
// the next free one, so a sender restored from this record neither repeats nor skips a number.
RtpStateRecord RTPSender::GetRtpState() const {
  rtc::CritScope lock(&send_critsect_);
  RtpStateRecord state;
  state.sequence_number = sequence_number_;
  state.start_timestamp = timestamp_offset_;
  state.timestamp = last_rtp_timestamp_;
  state.capture_time_ms = capture_time_ms_;
  state.last_timestamp_time_ms = last_timestamp_time_ms_;
  state.media_has_been_sent = media_has_been_sent_;
  return state;
}

// Only the sequence number is taken over, since RTX copies keep the timestamps of the media
// packets they repeat.
void RTPSender::SetRtxRtpState(const RtpStateRecord& state) {
  rtc::CritScope lock(&send_critsect_);
  sequence_number_rtx_ = state.sequence_number;
}

RtpStateRecord RTPSender::GetRtxRtpState() const {
  rtc::CritScope lock(&send_critsect_);
  RtpStateRecord state;
  state.sequence_number = sequence_number_rtx_;
  state.start_timestamp = timestamp_offset_;
  return state;
}

// The size must be greater than RtpHeaderLength(), because SendPadData subtracts that length from
// it in unsigned arithmetic.
void RTPSender::SetMaxRtpPacketSize(size_t size) {
  rtc::CritScope lock(&send_critsect_);
  max_packet_size_ = size;
}

size_t RTPSender::MaxRtpPacketSize() const {
  rtc::CritScope lock(&send_critsect_);
  return max_packet_size_;
}

// Adds up what a header takes with the current CSRCs and extensions: two CSRCs alone make 12 + 4 *
// 2 = 20 bytes, before the extension block. Only extensions in the table are counted, so a new one
// that padding may carry needs an entry there.
size_t RTPSender::RtpHeaderLength() const {
  // Made once: the pacer asks for this at every padding request.
  static const std::vector<std::pair<RTPExtensionType, size_t>>* const kExtensionSizes =
      new std::vector<std::pair<RTPExtensionType, size_t>>{
          {kRtpExtensionAbsoluteSendTime, AbsoluteSendTime::kValueSizeBytes},
          {kRtpExtensionTransmissionTimeOffset, TransmissionOffset::kValueSizeBytes},
          {kRtpExtensionTransportSequenceNumber, TransportSequenceNumber::kValueSizeBytes},
          {kRtpExtensionPlayoutDelay, PlayoutDelayLimits::kValueSizeBytes}};
  rtc::CritScope lock(&send_critsect_);
  return kRtpHeaderSize + 4 * csrcs_.size() +
         rtp_header_extension_map_.GetTotalLengthInBytes(*kExtensionSizes);
}

// Returns 0 for a new type and also for a repeated registration that agrees with the stored one. A
// conflict returns -1 and leaves the stored entry as it was.
int32_t RTPSender::RegisterPayload(const std::string& name, int8_t payload_type,
                                   uint32_t frequency, size_t channels, uint32_t rate) {
  rtc::CritScope lock(&send_critsect_);
  auto it = payload_type_map_.find(payload_type);
  if (it != payload_type_map_.end()) {
    Payload& existing = it->second;
    if (!PayloadNamesMatch(existing.name, name)) return -1;
    if (audio_configured_ && existing.audio) {
      // A rate of 0 on either side matches any rate, while two different nonzero rates conflict.
      // With 32000 stored, 0 is accepted and 64000 refused; the accepted rate then replaces the
      // stored one, so after that 0 a 64000 would pass.
      if (existing.frequency != frequency ||
          (existing.rate != rate && existing.rate != 0 && rate != 0)) {
        return -1;
      }
      existing.rate = rate;
      return 0;
    }
    // Video types need only the same name. An entry of the other media kind is a conflict.
    return !audio_configured_ && !existing.audio ? 0 : -1;
  }
  // A telephone-event type is the audio sender's own and gets no entry.
  if (audio_ && !audio_->RegisterAudioPayload(name, payload_type, frequency)) return 0;
  Payload payload;
  payload.name = name.substr(0, kPayloadNameSize);
  payload.audio = audio_configured_;
  payload.frequency = frequency;
  payload.channels = channels;
  payload.rate = rate;
  payload_type_map_[payload_type] = payload;
  return 0;
}

int32_t RTPSender::DeRegisterSendPayload(int8_t payload_type) {
  rtc::CritScope lock(&send_critsect_);
  return payload_type_map_.erase(payload_type) == 1 ? 0 : -1;
}

// SendPadData reads the value -1 as no payload type chosen yet.
int8_t RTPSender::SendPayloadType() const {
  rtc::CritScope lock(&send_critsect_);
  return payload_type_;
}

// The video sender takes its own lock before this sender's (it calls in
// while holding it), so it is called with send_critsect_ released.
bool RTPSender::CheckPayloadType(int8_t payload_type) {
  std::string name;
  {
    rtc::CritScope lock(&send_critsect_);
    if (payload_type < 0) {
      RTC_LOG(LS_ERROR) << "Invalid payload_type " << static_cast<int>(payload_type) << ".";
      return false;
    }
    // The common case of an unchanged type ends here, without a map lookup or another call into
    // the video sender.
    if (payload_type_ == payload_type) return true;
    auto it = payload_type_map_.find(payload_type);
    if (it == payload_type_map_.end()) {
      RTC_LOG(LS_WARNING) << "Payload type " << static_cast<int>(payload_type) << " not registered.";
      return false;
    }
    payload_type_ = payload_type;
    // Copied out because the map entry may be erased by another thread once the lock is released.
    name = it->second.name;
  }
  if (video_) video_->SetVideoCodecType(VideoCodecTypeOfPayloadName(name));
  return true;
}

// The video sender is asked first and without the lock, in keeping with the lock order described
// at CheckPayloadType. If it refuses, this sender's map is not touched.
int32_t RTPSender::RegisterRtpHeaderExtension(RTPExtensionType type, uint8_t id) {
  if (video_ && video_->RegisterRtpHeaderExtension(type, id) != 0) return -1;
  rtc::CritScope lock(&send_critsect_);
  return rtp_header_extension_map_.RegisterByType(id, type) ? 0 : -1;
}

// The video sender is told in any case; -1 only says that this sender's own map had no such
// extension.
int32_t RTPSender::DeregisterRtpHeaderExtension(RTPExtensionType type) {
  if (video_) video_->DeregisterRtpHeaderExtension(type);
  rtc::CritScope lock(&send_critsect_);
  if (!rtp_header_extension_map_.IsRegistered(type)) return -1;
  rtp_header_extension_map_.Deregister(type);
  return 0;
}

bool RTPSender::IsRtpHeaderExtensionRegistered(RTPExtensionType type) const {
  rtc::CritScope lock(&send_critsect_);
  return rtp_header_extension_map_.IsRegistered(type);
}

// Turning this off stops the stream at several points: frames are dropped, sequence numbers are
// refused, RTX copies and padding are not built, and the pacer's queued entries are answered as
// done.
void RTPSender::SetSendingMediaStatus(bool enabled) {
  rtc::CritScope lock(&send_critsect_);
  if (sending_media_ != enabled) {
    RTC_LOG(LS_INFO) << "SendingMedia changed (" << (audio_configured_ ? "auido" : "video")
                     << "), enable=" << enabled;
  }
  sending_media_ = enabled;
}

bool RTPSender::SendingMedia() const {
  rtc::CritScope lock(&send_critsect_);
  return sending_media_;
}

// Returns true for a frame that is deliberately not sent, either because the stream is stopped or
// because a video frame is empty. False stands for an unknown payload type, a missing video
// sender, or a failure of the audio or video sender.
bool RTPSender::SendOutgoingData(int frame_type, int8_t payload_type, uint32_t capture_timestamp,
                                 int64_t capture_time_ms, const uint8_t* payload, size_t size,
                                 const RTPFragmentationHeader* fragmentation,
                                 const RTPVideoHeader* video_header, uint32_t* transport_frame_id_out) {
  uint32_t timestamp_offset = 0;
  {
    // The offset is read once and used for the whole frame, so the frame id handed out and the RTP
    // timestamp agree even if SetTimestampOffset runs in between.
    rtc::CritScope lock(&send_critsect_);
    timestamp_offset = timestamp_offset_;
    if (transport_frame_id_out != nullptr) {
      *transport_frame_id_out = timestamp_offset + capture_timestamp;
    }
    // By now the frame id has been written, so the caller gets one for a dropped frame too.
    if (!sending_media_) return true;
  }
  if (!CheckPayloadType(payload_type)) {
    RTC_LOG(LS_ERROR) << "Don't send data with unknown payload type: "
                      << static_cast<int>(payload_type) << ".";
    return false;
  }
  if (audio_) {
    // SendPacketToNetwork later reports audio packets by their RTP timestamp, which contains this
    // offset, so the statistics need both values.
    if (audio_chain_stats_ != nullptr) audio_chain_stats_->RebaseTimestamp(timestamp_offset, capture_timestamp);
    // The sum wraps at 32 bits as RTP timestamps do: an offset of 0xFFFFFFFF and a capture
    // timestamp of 2 give 1.
    return audio_->SendAudio(static_cast<RTPSenderAudio::FrameType>(frame_type), payload_type,
                             timestamp_offset + capture_timestamp, payload, size);
  }
  if (!video_) {
    RTC_LOG(LS_ERROR) << "Video sender: no video sender factory was given: frame not sent.";
    return false;
  }
  // Only video stops here; an empty audio frame has already gone to the audio sender above.
  if (size == 0) return true;
  if (video_header != nullptr) {
    // Must come before SendVideo, because AllocatePacket reads the limits from this oracle.
    // SequenceNumber() is the next free number, so no packet numbered before it carries the new
    // request.
    playout_delay_oracle_.UpdateRequest(
        SSRC(), PlayoutDelay{video_header->playout_delay_min_ms, video_header->playout_delay_max_ms},
        SequenceNumber());
  }
  const bool sent = video_->SendVideo(video_->VideoCodecType(), frame_type, payload_type,
                                      timestamp_offset + capture_timestamp, capture_time_ms, payload, size,
                                      fragmentation, video_header);
  const uint32_t ssrc = SSRC();  // send_critsect_ is never taken under statistics_crit_.
  rtc::CritScope lock(&statistics_crit_);
  // Frames are counted whether or not SendVideo succeeded.
  if (frame_type == kVideoFrameKey) ++frame_counts_.key_frames;
  if (frame_type == kVideoFrameDelta) ++frame_counts_.delta_frames;
  if (frame_count_observer_ != nullptr) frame_count_observer_->FrameCountUpdated(frame_counts_, ssrc);
  return sent;
}

// The video sender is called after the lock is released, to keep the lock order. The copies kept
// here let IsFecPacket recognise FEC packets; the RED type is shared with SetRsfecConfig, so the
// later of the two calls decides it.
void RTPSender::SetUlpfecConfig(int red_payload_type, int ulpfec_payload_type) {
  {
    rtc::CritScope lock(&send_critsect_);
    red_payload_type_ = red_payload_type;
    ulpfec_payload_type_ = ulpfec_payload_type;
  }
  if (video_) video_->SetUlpfecConfig(red_payload_type, ulpfec_payload_type);
}

// The RS-FEC type kept here serves IsFecPacket and also ReportToLossBasedEstimator, which labels
// packets by it.
void RTPSender::SetRsfecConfig(int red_payload_type, int rsfec_payload_type) {
  {
    rtc::CritScope lock(&send_critsect_);
    red_payload_type_ = red_payload_type;
    rsfec_payload_type_ = rsfec_payload_type;
  }
  if (video_) video_->SetRsfecConfig(red_payload_type, rsfec_payload_type);
}

// FEC settings exist only in the video sender, so without one nothing is applied and the result is
// false.
bool RTPSender::SetFecParameters(const FecProtectionParams& delta_params,
                                 const FecProtectionParams& key_params) {
  if (!video_) return false;
  video_->SetFecParameters(delta_params, key_params);
  return true;
}

int RTPSender::SelectiveRetransmissions() const {
  return video_ ? video_->SelectiveRetransmissions() : -1;
}

int RTPSender::SetSelectiveRetransmissions(int settings) {
  if (!video_) return -1;
  video_->SetSelectiveRetransmissions(settings);
  return 0;
}

// Empty for audio, so the comparisons of a packet's SSRC with the FlexFEC one fail there without a
// check of their own.
std::optional<uint32_t> RTPSender::FlexfecSsrc() const {
  return video_ ? video_->FlexfecSsrc() : std::nullopt;
}

int32_t RTPSender::SendTelephoneEvent(uint8_t key, uint16_t time_ms, uint8_t level) {
  return audio_ ? audio_->SendTelephoneEvent(key, time_ms, level) : -1;
}

int32_t RTPSender::SetAudioLevel(uint8_t level_dbov) {
  return audio_ ? audio_->SetAudioLevel(level_dbov) : -1;
}

int32_t RTPSender::SetAudioRankingLevel(uint8_t level, float score) {
  return audio_ ? audio_->SetAudioRankingLevel(level, score) : -1;
}

// Affects the media history only; the FlexFEC history has the fixed size given in the constructor.
void RTPSender::SetStorePacketsStatus(bool enable, uint16_t number_to_store) {
  packet_history_.SetStorePacketsStatus(enable, number_to_store);
}

bool RTPSender::StorePackets() const { return packet_history_.StorePackets(); }

bool RTPSender::NackResponseTimedOut() { return packet_history_.NackResponseTimedOut(); }

// Returns a packet with the stream's SSRC and CSRCs but no sequence number yet, which
// AssignSequenceNumber supplies.
std::unique_ptr<rtp::PacketToSend> RTPSender::AllocatePacket() const {
  rtc::CritScope lock(&send_critsect_);
  std::unique_ptr<rtp::PacketToSend> packet(
      new rtp::PacketToSend(&rtp_header_extension_map_, max_packet_size_));
  packet->SetSsrc(ssrc_);
  packet->SetCsrcs(csrcs_);
  // These three values are known only at send time, so just their room is taken now. A packet
  // without room for the transport number would later go out unnumbered.
  packet->ReserveExtension<AbsoluteSendTime>();
  packet->ReserveExtension<TransmissionOffset>();
  packet->ReserveExtension<TransportSequenceNumber>();
  if (playout_delay_oracle_.send_playout_delay()) {
    packet->SetExtension<PlayoutDelayLimits>(playout_delay_oracle_.playout_delay());
  }
  return packet;
}

// The packet's marker, timestamp and capture time must be final before this call, since they are
// copied here for SendPadData. A stopped stream returns false and uses up no number.
bool RTPSender::AssignSequenceNumber(rtp::PacketToSend* packet) {
  rtc::CritScope lock(&send_critsect_);
  if (!sending_media_) return false;
  packet->SetSequenceNumber(sequence_number_++);
  // Remembered for padding, which continues the last media packet.
  last_packet_marker_bit_ = packet->Marker();
  last_rtp_timestamp_ = packet->Timestamp();
  capture_time_ms_ = packet->capture_time_ms();
  last_timestamp_time_ms_ = clock_->TimeInMilliseconds();
  return true;
}

// Reserves count consecutive numbers and returns the first. The range may wrap: three numbers from
// 65534 are 65534, 65535 and 0, and the next packet gets 1.
uint16_t RTPSender::AllocateSequenceNumber(uint16_t count) {
  rtc::CritScope lock(&send_critsect_);
  const uint16_t first = sequence_number_;
  sequence_number_ = static_cast<uint16_t>(sequence_number_ + count);
  return first;
}

// Works like AllocateSequenceNumber but on a counter of its own, so the two sequences do not
// affect each other.
uint16_t RTPSender::AllocateRealSequenceNumber(uint16_t count) {
  rtc::CritScope lock(&send_critsect_);
  const uint16_t first = real_sequence_number_;
  real_sequence_number_ = static_cast<uint16_t>(real_sequence_number_ + count);
  return first;
}

void RTPSender::UpdateSendTimeExtensions(rtp::PacketToSend* packet, int64_t now_ms) const {
  if (packet->capture_time_ms() > 0) {
    // The extension counts in 90 kHz ticks, 90 for each millisecond since capture, so 20 ms become
    // 1800. A packet without a capture time has nothing to measure from and is left alone.
    packet->SetExtension<TransmissionOffset>(
        static_cast<int32_t>(90 * (now_ms - packet->capture_time_ms())));
    SetPacerExitDelta(packet, now_ms);
  }
  packet->SetExtension<AbsoluteSendTime>(AbsoluteSendTimeOf(now_ms));
}

// Changes only packets that already carry the timing extension. The delta is clamped to 16 bits,
// so a clock behind the capture time gives 0 and 70000 ms gives 65535 instead of wrapping.
void RTPSender::SetPacerExitDelta(rtp::PacketToSend* packet, int64_t now_ms) {
  VideoSendTiming timing;
  if (!packet->GetExtension<VideoTimingExtension>(&timing)) return;
  const int64_t delta_ms = now_ms - packet->capture_time_ms();
  timing.pacer_exit_delta_ms = static_cast<uint16_t>(std::min<int64_t>(std::max<int64_t>(delta_ms, 0), 0xFFFF));
  packet->SetExtension<VideoTimingExtension>(timing);
}

// With the pacer, true means that the packet was queued, not that it has left. On the direct path
// it is the transport's own result.
bool RTPSender::SendToNetwork(std::unique_ptr<rtp::PacketToSend> packet, int storage,
                              int priority) {
  const int64_t now_ms = clock_->TimeInMilliseconds();
  // For a paced packet these values are provisional, because PrepareAndSendPacket stamps it again
  // when it leaves the queue.
  UpdateSendTimeExtensions(packet.get(), now_ms);

  const bool audio_bw_adapt =
      flags_.enable_audio_bw_adpt != nullptr && flags_.enable_audio_bw_adpt->load() != 0;
  // High-priority packets skip the pacer unless the audio bandwidth adaptation switch is nonzero;
  // other priorities are paced whenever there is a pacer.
  if (paced_sender_ != nullptr && (priority != PacedSender::kHighPriority || audio_bw_adapt)) {
    // These fields are read now because the packet is moved into the history before the pacer is
    // told about it.
    const uint32_t ssrc = packet->Ssrc();
    const uint16_t sequence_number = packet->SequenceNumber();
    const int64_t corrected_capture_time_ms = packet->capture_time_ms() + clock_delta_ms_;
    const size_t payload_size = packet->PayloadSize();
    const std::optional<uint32_t> flexfec_ssrc = FlexfecSsrc();
    // TimeToSendPacket picks the history by the same SSRC test, so the two choices have to stay in
    // step or the packet would not be found.
    RtpPacketHistory* history =
        flexfec_ssrc && *flexfec_ssrc == ssrc ? &flexfec_packet_history_ : &packet_history_;
    // The packet must be stored before the pacer knows of it. The pacer may call TimeToSendPacket
    // from another thread at once, and a packet missing there is treated as finished and would be
    // lost. The last argument is false as it has not been sent yet; the direct path below passes
    // true.
    history->PutRtpPacket(std::move(packet), storage, false);
    paced_sender_->InsertPacket(priority, ssrc, sequence_number, corrected_capture_time_ms,
                                payload_size, false);
    return true;
  }

  uint16_t packet_id = 0;
  const bool has_packet_id = UpdateTransportSequenceNumber(packet.get(), &packet_id);
  // Recorded before the transport gets the packet, so that feedback cannot arrive for a number
  // nobody has noted.
  if (has_packet_id) {
    ReportToLossBasedEstimator(packet_id, *packet, false);
    AddPacketToTransportFeedback(packet_id, *packet, PacedPacketInfo());
  }
  UpdateDelayStatistics(packet->capture_time_ms(), now_ms);
  NotifySendPacket(has_packet_id, packet_id, *packet);
  // A packet id of -1 tells the transport that the packet has no transport-wide number.
  const bool sent = SendPacketToNetwork(*packet, has_packet_id ? packet_id : -1, PacedPacketInfo());
  if (sent) {
    {
      rtc::CritScope lock(&send_critsect_);
      media_has_been_sent_ = true;
    }
    UpdateRtpStats(*packet, false, false);
  }
  // Kept for NACKs even when the transport failed: the peer will ask.
  if (storage == 1) packet_history_.PutRtpPacket(std::move(packet), storage, true);
  return sent;
}

// True tells the pacer that it is finished with this entry. That is also the answer when the
// stream is stopped, the SSRC is unknown or the packet is gone, since another attempt would find
// nothing either. False means that the send itself failed.
bool RTPSender::TimeToSendPacket(uint32_t ssrc, uint16_t sequence_number,
                                 int64_t /*capture_time_ms*/, bool retransmission,
                                 const PacedPacketInfo& pacing_info) {
  if (!SendingMedia()) return true;
  // Held until the method returns, because pending points into the queue and AddPendingAudioResend
  // on another thread could remove that very element. send_critsect_ is taken inside this lock, so
  // it must not be taken the other way round.
  rtc::CritScope resend_lock(&pending_audio_resends_lock_);
  std::unique_ptr<rtp::PacketToSend> packet;
  auto pending = pending_audio_resends_.end();
  if (ssrc != SSRC()) {
    const std::optional<uint32_t> flexfec_ssrc = FlexfecSsrc();
    if (!flexfec_ssrc || *flexfec_ssrc != ssrc) return true;
    // The minimum age is 0 because OnReceivedNACK has already applied the RTT spacing before a
    // resend was queued.
    packet = flexfec_packet_history_.GetPacketAndSetSendTime(sequence_number, 0, retransmission);
  } else if (audio_configured_ && retransmission) {
    // Audio resends are repacked in OnReceivedNACK and differ from what the history holds, so they
    // wait in a queue of their own. Several copies may share a sequence number; the first match is
    // used, and each successful send removes one.
    pending = std::find_if(pending_audio_resends_.begin(), pending_audio_resends_.end(),
                           [sequence_number](const std::unique_ptr<rtp::PacketToSend>& p) {
                             return p->SequenceNumber() == sequence_number;
                           });
    if (pending == pending_audio_resends_.end()) return true;
    // A copy is sent so that the queued packet is still there if the send fails.
    packet.reset(new rtp::PacketToSend(**pending));
  } else {
    packet = packet_history_.GetPacketAndSetSendTime(sequence_number, 0, retransmission);
  }
  if (!packet) return true;
  const bool send_over_rtx = retransmission && (RtxStatus() & kRtxRetransmitted) != 0;
  const bool sent =
      PrepareAndSendPacket(std::move(packet), send_over_rtx, retransmission, pacing_info, false);
  if (sent && pending != pending_audio_resends_.end()) pending_audio_resends_.erase(pending);
  return sent;
}

// The last step for paced, resent and redundant packets. The packet is used up even when the
// result is false.
bool RTPSender::PrepareAndSendPacket(std::unique_ptr<rtp::PacketToSend> packet,
                                     bool send_over_rtx, bool is_retransmit,
                                     const PacedPacketInfo& pacing_info, bool redundant) {
  // The RTX copy is made first, so that the stamps and the transport number below go on the packet
  // that is really sent.
  if (send_over_rtx) {
    packet = BuildRtxPacket(*packet);
    if (!packet) return false;
  }
  const int64_t now_ms = clock_->TimeInMilliseconds();
  // Written anew because the packet may have waited in the pacer or the history since it was first
  // stamped.
  packet->SetExtension<TransmissionOffset>(
      static_cast<int32_t>(90 * (now_ms - packet->capture_time_ms())));
  packet->SetExtension<AbsoluteSendTime>(AbsoluteSendTimeOf(now_ms));
  SetPacerExitDelta(packet.get(), now_ms);

  uint16_t packet_id = 0;
  // A resend gets a fresh transport number although its RTP sequence number stays the same: the
  // transport number identifies one transmission, so a packet sent once and resent twice takes
  // three of them.
  const bool has_packet_id = UpdateTransportSequenceNumber(packet.get(), &packet_id);
  if (has_packet_id) {
    ReportToLossBasedEstimator(packet_id, *packet, redundant);
    AddPacketToTransportFeedback(packet_id, *packet, pacing_info);
  }
  // Only first transmissions count here. The age of a resend includes the wait for the NACK and
  // would distort the send delay.
  if (!is_retransmit && !send_over_rtx) {
    UpdateDelayStatistics(packet->capture_time_ms(), now_ms);
    NotifySendPacket(has_packet_id, packet_id, *packet);
  }
  if (!SendPacketToNetwork(*packet, has_packet_id ? packet_id : -1, pacing_info)) return false;
  {
    rtc::CritScope lock(&send_critsect_);
    // From now on SendPadData may pad over RTX without a probe.
    media_has_been_sent_ = true;
  }
  UpdateRtpStats(*packet, send_over_rtx, is_retransmit);
  return true;
}

// Returns true only if a number was taken and written into the packet; otherwise callers must not
// use packet_id. Works under one lock, so the extension cannot be deregistered between the check
// and the write.
bool RTPSender::UpdateTransportSequenceNumber(rtp::PacketToSend* packet, uint16_t* packet_id) {
  rtc::CritScope lock(&send_critsect_);
  if (rtp_header_extension_map_.IsRegistered(kRtpExtensionTransportSequenceNumber)) {
    if (audio_configured_ && !audio_twcc_logged_) {
      RTC_LOG(LS_INFO) << "#audio_twcc audio_twcc_is_enable ";
      audio_twcc_logged_ = true;
    }
    if (transport_sequence_number_allocator_ == nullptr) return false;
    // A packet without room for the number (an RS-FEC packet, whose
    // generator writes only the picture id, and its RTX copy) goes
    // unnumbered: a number taken but never sent reads as a lost packet in
    // the peer's transport-wide feedback, and the estimate falls for it.
    if (!packet->HasExtension<TransportSequenceNumber>()) return false;
    *packet_id = transport_sequence_number_allocator_->AllocateSequenceNumber();
    if (!packet->SetExtension<TransportSequenceNumber>(*packet_id)) return false;
    RTC_LOG(LS_VERBOSE) << "RTPSender::UpdateTransportSequenceNumber "
                        << " seq_num " << packet->SequenceNumber() << " packet_id " << *packet_id
                        << " hdrsz " << packet->HeadersSize() << " plsz "
                        << packet->PayloadSize();
    return true;
  }
  std::atomic<int>* const switch_value = flags_.enable_audio_bw_adpt;
  if (switch_value != nullptr) {
    // When the exchange fails, value is reloaded and tested again, so a 0 or 4 set by another
    // thread in the meantime is kept. A value such as 1 becomes 0, after which SendToNetwork no
    // longer paces high-priority packets.
    int value = switch_value->load();
    // Without the extension the peer cannot feed audio bandwidth adaptation.
    while (value != 0 && value != 4) {
      if (switch_value->compare_exchange_weak(value, 0)) {
        RTC_LOG(LS_INFO)
            << "#audio_twcc because sfu not support audio_twcc g_enable_audio_bw_adpt is change to "
            << 0;
        break;
      }
    }
  }
  return false;
}

void RTPSender::ReportToLossBasedEstimator(uint16_t packet_id, const rtp::PacketToSend& packet,
                                           bool redundant) {
  if (loss_based_estimator_ == nullptr) return;
  LossBasedSentPacket sent;
  sent.transport_sequence_number = packet_id;
  sent.rtp_sequence_number = packet.SequenceNumber();
  sent.ssrc = packet.Ssrc();
  sent.send_time_ms = rtc::TimeMillis();
  sent.payload_bytes = static_cast<uint16_t>(packet.PayloadSize());
  int rsfec_payload_type = -1;
  {
    // The type is copied out so that the estimator is called without the lock held.
    rtc::CritScope lock(&send_critsect_);
    rsfec_payload_type = rsfec_payload_type_;
  }
  // RS-FEC is recognised by its RED block's payload type.
  if (rsfec_payload_type >= 0 && packet.PayloadSize() > 0 && packet.Payload().data[0] == rsfec_payload_type) {
    sent.kind = LossBasedSentPacket::kRsfec;
  } else if (redundant) {
    sent.kind = LossBasedSentPacket::kRedundant;
  } else {
    sent.kind = audio_configured_ ? LossBasedSentPacket::kAudio : LossBasedSentPacket::kVideo;
  }
  loss_based_estimator_->LossBasedEstimatorOnPacketSent(sent);
}

void RTPSender::AddPacketToTransportFeedback(uint16_t packet_id, const rtp::PacketToSend& packet,
                                             const PacedPacketInfo& pacing_info) {
  if (transport_feedback_observer_ == nullptr) return;
  // With the field trial on, the estimate counts whole packets: 20 header bytes and 1000 payload
  // bytes are reported as 1020, and otherwise as 1000.
  const size_t size = send_side_bwe_with_overhead_ ? packet.Size()
                                                   : packet.PayloadSize() + packet.PaddingSize();
  transport_feedback_observer_->AddPacket(packet.Ssrc(), packet_id, size, pacing_info);
  if (video_) video_->OnChangedNetworkParameters(transport_feedback_observer_->GetNetworkParameters());
}

void RTPSender::NotifySendPacket(bool has_packet_id, uint16_t packet_id, const rtp::PacketToSend& packet) {
  if (send_packet_observer_ == nullptr || !has_packet_id || packet.capture_time_ms() <= 0) return;
  send_packet_observer_->OnSendPacket(packet_id, packet.capture_time_ms(), packet.Ssrc());
}

// Reports the average and the largest delay between capture and sending over the last second.
// Packets without a capture time are left out.
void RTPSender::UpdateDelayStatistics(int64_t capture_time_ms, int64_t now_ms) {
  if (send_side_delay_observer_ == nullptr || capture_time_ms <= 0) return;
  uint32_t ssrc = 0;
  {
    rtc::CritScope lock(&send_critsect_);
    if (!ssrc_set_) return;
    ssrc = ssrc_;
  }
  rtc::CritScope lock(&statistics_crit_);
  // The map is keyed by send time, so of several packets sent in one millisecond the last one
  // stands for all.
  send_delays_[now_ms] = now_ms - capture_time_ms;
  // At 5000 ms this removes entries before 4000. The entry just written stays, so the count below
  // is at least 1 and can be divided by.
  send_delays_.erase(send_delays_.begin(), send_delays_.lower_bound(now_ms - kSendDelayWindowMs));
  int64_t sum_ms = 0;
  int64_t max_ms = 0;
  for (const auto& entry : send_delays_) {
    sum_ms += entry.second;
    max_ms = std::max(max_ms, entry.second);
  }
  const int64_t count = static_cast<int64_t>(send_delays_.size());
  // Adding half the count rounds to the nearest millisecond: delays of 10 and 11 give (21 + 1) / 2
  // = 11.
  send_side_delay_observer_->SendSideDelayUpdated(static_cast<int>((sum_ms + count / 2) / count),
                                                  static_cast<int>(max_ms), ssrc);
}

// The point where every packet of this sender meets the transport, padding included. The counters
// are left to the callers, which update them only after a true result.
bool RTPSender::SendPacketToNetwork(const rtp::PacketToSend& packet, int packet_id,
                                    const PacedPacketInfo& pacing_info) {
  if (transport_ == nullptr) {
    RTC_LOG(LS_WARNING) << "Transport failed to send packet.";
    return false;
  }
  if (overhead_observer_ != nullptr) {
    bool changed = false;
    {
      rtc::CritScope lock(&send_critsect_);
      // The observer hears only of changes in header size and is called after the lock is
      // released.
      changed = rtp_overhead_bytes_per_packet_ != packet.HeadersSize();
      rtp_overhead_bytes_per_packet_ = packet.HeadersSize();
    }
    if (changed) overhead_observer_->OnOverheadChanged(packet.HeadersSize());
  }
  if (audio_configured_ && audio_chain_stats_ != nullptr) {
    audio_chain_stats_->AudioUplinkDelayMS(packet.Timestamp(), clock_->TimeInMilliseconds(),
                                           packet.Ssrc());
  }
  PacketOptions options;
  options.packet_id = packet_id;
  if (!transport_->SendRtp(packet.Data(), packet.Size(), options)) {
    RTC_LOG(LS_WARNING) << "Transport failed to send packet.";
    return false;
  }
  if (event_log_ != nullptr) {
    // Only packets the transport accepted are logged, and of those just the header bytes.
    event_log_->LogOutgoingRtpHeader(packet.Data(), packet.HeadersSize(), pacing_info.probe_cluster_id);
  }
  return true;
}

void RTPSender::UpdateRtpStats(const rtp::PacketToSend& packet, bool is_rtx, bool is_retransmit) {
  const int64_t now_ms = clock_->TimeInMilliseconds();
  // Read first: send_critsect_ is never taken under statistics_crit_.
  const bool is_fec = IsFecPacket(packet);
  rtc::CritScope lock(&statistics_crit_);
  total_bitrate_sent_.Update(packet.Size(), now_ms);
  // Packets sent over RTX have counters of their own, apart from those of the media SSRC.
  StreamDataCounters* counters = is_rtx ? &rtx_stats_ : &rtp_stats_;
  // The value -1 marks counters that have not seen a packet yet.
  if (counters->first_packet_time_ms == -1) counters->first_packet_time_ms = now_ms;
  if (is_fec) {
    counters->fec.AddPacket(packet.Size(), packet.HeadersSize(), packet.PaddingSize());
  }
  // The categories overlap on purpose. A resend of 1200 bytes is added to retransmitted and to
  // transmitted, and to both the NACK rate and the total rate, so transmitted is the sum of
  // everything.
  if (is_retransmit) {
    counters->retransmitted.AddPacket(packet.Size(), packet.HeadersSize(), packet.PaddingSize());
    nack_bitrate_sent_.Update(packet.Size(), now_ms);
  }
  counters->transmitted.AddPacket(packet.Size(), packet.HeadersSize(), packet.PaddingSize());
  // The callback runs with statistics_crit_ held, so it must not wait for a thread that needs that
  // lock.
  if (rtp_stats_callback_ != nullptr) rtp_stats_callback_->DataCountersUpdated(*counters, packet.Ssrc());
}

// FlexFEC is told by its SSRC; the other two FEC kinds travel inside RED packets on the media
// SSRC.
bool RTPSender::IsFecPacket(const rtp::PacketToSend& packet) const {
  const std::optional<uint32_t> flexfec_ssrc = FlexfecSsrc();
  if (flexfec_ssrc && *flexfec_ssrc == packet.Ssrc()) return true;
  rtc::CritScope lock(&send_critsect_);
  if (red_payload_type_ < 0 || packet.PayloadType() != red_payload_type_ || packet.PayloadSize() == 0) {
    return false;
  }
  // The first byte of a RED payload holds the block's payload type. For a final block its top bit
  // is 0, so the byte can be compared with the type directly.
  const int first_payload_byte = packet.Payload().data[0];
  return (ulpfec_payload_type_ >= 0 && first_payload_byte == ulpfec_payload_type_) ||
         (rsfec_payload_type_ >= 0 && first_payload_byte == rsfec_payload_type_);
}

// Nothing is reported before an SSRC is set, and a rate that cannot be given yet is reported as 0.
void RTPSender::ProcessBitrate() {
  if (bitrate_observer_ == nullptr) return;
  rtc::CritScope send_lock(&send_critsect_);
  if (!ssrc_set_) return;
  const int64_t now_ms = clock_->TimeInMilliseconds();
  rtc::CritScope lock(&statistics_crit_);
  bitrate_observer_->Notify(total_bitrate_sent_.Rate(now_ms).value_or(0),
                            nack_bitrate_sent_.Rate(now_ms).value_or(0), ssrc_);
}

uint32_t RTPSender::VideoBitrateSent() const { return video_ ? video_->VideoBitrateSent() : 0; }

uint32_t RTPSender::FecOverheadRate() const { return video_ ? video_->FecOverheadRate() : 0; }

void RTPSender::RegisterRtpStatisticsCallback(StreamDataCountersCallback* callback) {
  rtc::CritScope lock(&statistics_crit_);
  rtp_stats_callback_ = callback;
}

StreamDataCountersCallback* RTPSender::GetRtpStatisticsCallback() const {
  rtc::CritScope lock(&statistics_crit_);
  return rtp_stats_callback_;
}

void RTPSender::GetDataCounters(StreamDataCounters* rtp_stats,
                                StreamDataCounters* rtx_stats) const {
  rtc::CritScope lock(&statistics_crit_);
  *rtp_stats = rtp_stats_;
  *rtx_stats = rtx_stats_;
}

// Includes resends, FEC and padding, since they all pass through UpdateRtpStats.
uint32_t RTPSender::BitrateSent() const {
  rtc::CritScope lock(&statistics_crit_);
  return total_bitrate_sent_.Rate(clock_->TimeInMilliseconds()).value_or(0);
}

// Covers resends answering a NACK. Old packets sent as redundant padding are not counted, because
// they are not flagged as retransmissions.
uint32_t RTPSender::NackOverheadRate() const {
  rtc::CritScope lock(&statistics_crit_);
  return nack_bitrate_sent_.Rate(clock_->TimeInMilliseconds()).value_or(0);
}

void RTPSender::OnReceivedRtcpReportBlocks(const ReportBlockList& report_blocks) {
  playout_delay_oracle_.OnReceivedRtcpReportBlocks(report_blocks);
}

// Collects the packets that may be resent now, then resends them directly or through the pacer.
// Audio takes a path of its own, because it is repacked and may be sent several times.
void RTPSender::OnReceivedNACK(const std::vector<uint16_t>& sequence_numbers, int64_t avg_rtt) {
  // The larger of the two RTT values is used: with 80 and 100 ms, a packet is not resent until 105
  // ms after it was last sent. This keeps repeated NACKs from triggering a second copy while the
  // first is still on its way.
  const int64_t rtt = std::max(global_twcc_rtt.load(std::memory_order_relaxed), avg_rtt);
  const int64_t min_resend_time = rtt + kResendMarginMs;
  std::vector<std::unique_ptr<rtp::PacketToSend>> packets;
  for (uint16_t sequence_number : sequence_numbers) {
    std::unique_ptr<rtp::PacketToSend> packet =
        packet_history_.GetPacketAndSetSendTime(sequence_number, min_resend_time, true);
    if (!packet) {
      RTC_LOG(LS_VERBOSE) << "ResendPacket packet not found "
                          << " pktid " << sequence_number << " min_resend_time "
                          << min_resend_time;
      // A packet that is gone or was sent too recently is skipped, and the rest of the list is
      // still served.
      continue;
    }
    packets.push_back(std::move(packet));
  }
  if (packets.empty()) return;

  if (audio_) {
    std::vector<std::unique_ptr<rtp::PacketToSend>> repacked =
        audio_->RepackForResend(std::move(packets));
    if (repacked.empty()) return;
    // The last repacked packet decides the repetitions for the whole batch. A count of 2 gives
    // three rounds, and whole rounds are repeated, so packets A and B go out as A B A B A B and
    // not as A A A B B B.
    const int repeat = repacked.back()->redundancy_count();
    for (int round = 0; round <= repeat; ++round) {
      for (const std::unique_ptr<rtp::PacketToSend>& packet : repacked) {
        const size_t size = packet->Size();
        const uint16_t sequence_number = packet->SequenceNumber();
        // ReSendPacket takes ownership, so it gets a copy while the original is kept for the later
        // rounds.
        if (ReSendPacket(std::unique_ptr<rtp::PacketToSend>(new rtp::PacketToSend(*packet)),
                         min_resend_time) < 0) {
          RTC_LOG(LS_VERBOSE) << "PrepareAndSendPacket returns false"
                              << " pktid " << sequence_number << " min_resend_time "
                              << min_resend_time << " is_rtx "
                              << ((RtxStatus() & kRtxRetransmitted) != 0) << " pktsize " << size;
        }
      }
    }
    return;
  }
  // One failed resend does not stop the rest of the NACK.
  for (std::unique_ptr<rtp::PacketToSend>& packet : packets) {
    const uint16_t sequence_number = packet->SequenceNumber();
    if (ReSendPacket(std::move(packet), min_resend_time) < 0) LogFailedResend(sequence_number, rtt);
  }
}

// Counts the failure and writes a log line at most once per interval. The count covers all
// failures since the previous line, while the sequence number and RTT are those of the latest one.
void RTPSender::LogFailedResend(uint16_t sequence_number, int64_t rtt_ms) {
  rtc::CritScope lock(&send_critsect_);
  last_failed_resend_seq_ = sequence_number;
  ++failed_resend_count_;
  const int64_t now_ms = clock_->TimeInMilliseconds();
  if (now_ms - last_failed_resend_log_ms_ < kFailedResendLogIntervalMs) return;
  RTC_LOG(LS_WARNING) << "Failed resending RTP packet sn " << last_failed_resend_seq_
                      << " av_rtt " << rtt_ms << "Failed resending RTP count"
                      << failed_resend_count_;
  failed_resend_count_ = 0;
  last_failed_resend_log_ms_ = now_ms;
}

// Returns the packet's size in bytes, or -1 if it was not resent. With a pacer, the size means
// that the resend was queued.
int32_t RTPSender::ReSendPacket(std::unique_ptr<rtp::PacketToSend> packet,
                                int64_t min_resend_time) {
  const size_t size = packet->Size();
  const uint16_t sequence_number = packet->SequenceNumber();
  // A resend over the rate limit is dropped, not postponed; it takes another NACK to bring it
  // back. The size charged is that of the packet before any RTX wrapping.
  if (retransmission_rate_limiter_ != nullptr && !retransmission_rate_limiter_->TryUseRate(size)) {
    RTC_LOG(LS_VERBOSE) << "ReSendPacket  can not TryUseRate "
                        << " pktid " << sequence_number << " min_resend_time " << min_resend_time
                        << " pktsize " << size;
    return -1;
  }
  if (paced_sender_ != nullptr) {
    // The pacer gets only the packet's description, and the true marks it as a retransmission. For
    // video the packet can be let go here, since TimeToSendPacket reads it from packet_history_
    // again.
    paced_sender_->InsertPacket(PacedSender::kNormalPriority, packet->Ssrc(), sequence_number,
                                packet->capture_time_ms() + clock_delta_ms_,
                                packet->PayloadSize(), true);
    RTC_LOG(LS_VERBOSE) << "ReSendPacket insert to paced_sender "
                        << " priori " << PacedSender::kNormalPriority << " ssrc "
                        << packet->Ssrc() << " sn " << sequence_number << " pktsize " << size;
    if (audio_configured_) AddPendingAudioResend(*packet);
    return static_cast<int32_t>(size);
  }
  const bool over_rtx = (RtxStatus() & kRtxRetransmitted) != 0;
  if (!PrepareAndSendPacket(std::move(packet), over_rtx, true, PacedPacketInfo(), false)) {
    RTC_LOG(LS_VERBOSE) << "PrepareAndSendPacket returns false"
                        << " pktid " << sequence_number << " min_resend_time " << min_resend_time
                        << " is_rtx " << over_rtx << " pktsize " << size;
    return -1;
  }
  return static_cast<int32_t>(size);
}

// The queue is bounded by dropping its oldest entry. When the pacer asks for a dropped one,
// TimeToSendPacket finds no match and reports it as done.
void RTPSender::AddPendingAudioResend(const rtp::PacketToSend& packet) {
  rtc::CritScope lock(&pending_audio_resends_lock_);
  pending_audio_resends_.emplace_back(new rtp::PacketToSend(packet));
  if (pending_audio_resends_.size() > kMaxPendingAudioResends) pending_audio_resends_.pop_front();
}

// Wraps a packet for the RTX stream with that stream's SSRC, payload type and numbering. Returns
// null if the stream is stopped, the payload type has no RTX type, or the payload does not fit.
std::unique_ptr<rtp::PacketToSend> RTPSender::BuildRtxPacket(const rtp::PacketToSend& packet) {
  std::unique_ptr<rtp::PacketToSend> rtx(
      new rtp::PacketToSend(nullptr, packet.Size() + kRtxHeaderSize));
  // Takes over the original header; only payload type, sequence number and SSRC are replaced
  // below.
  rtx->CopyHeaderFrom(packet);
  rtx->set_capture_time_ms(packet.capture_time_ms());
  {
    rtc::CritScope lock(&send_critsect_);
    if (!sending_media_) return nullptr;
    auto it = rtx_payload_type_map_.find(packet.PayloadType());
    if (it == rtx_payload_type_map_.end()) {
      RTC_LOG(LS_VERBOSE) << "BuildRtxPacket rtx_payload_type_map_ can not find payload type for "
                          << static_cast<int>(packet.PayloadType());
      return nullptr;
    }
    // The packet was created without an extension map, so it must learn the ids here before
    // PrepareAndSendPacket can rewrite the send-time extensions.
    rtx->IdentifyExtensions(rtp_header_extension_map_);
    rtx->SetPayloadType(static_cast<uint8_t>(it->second));
    // Taken after the checks above, so a refused packet leaves no gap in the RTX numbering.
    rtx->SetSequenceNumber(sequence_number_rtx_++);
    rtx->SetSsrc(ssrc_rtx_);
  }
  const rtp::Packet::View payload = packet.Payload();
  uint8_t* rtx_payload = rtx->AllocatePayload(payload.size + kRtxHeaderSize);
  if (rtx_payload == nullptr) return nullptr;
  // The receiver restores the original packet from this number; 0x1234 is written as the bytes
  // 0x12 and 0x34.
  ByteWriter<uint16_t>::WriteBigEndian(rtx_payload, packet.SequenceNumber());
  std::copy(payload.data, payload.data + payload.size, rtx_payload + kRtxHeaderSize);
  return rtx;
}

// Useful data goes first and plain padding fills the rest: if 500 bytes are wanted and 300 went
// out as old payloads, 200 are asked of SendPadData. The result can exceed the request, because
// padding goes out in packets of one fixed size.
size_t RTPSender::TimeToSendPadding(size_t bytes, const PacedPacketInfo& pacing_info) {
  if (bytes == 0) return 0;
  size_t sent = TrySendRedundantPayloads(bytes, pacing_info);
  if (sent < bytes) sent += SendPadData(bytes - sent, pacing_info);
  return sent;
}

size_t RTPSender::TrySendRedundantPayloads(size_t bytes, const PacedPacketInfo& pacing_info) {
  {
    rtc::CritScope lock(&send_critsect_);
    // Old payloads can be repeated only over RTX, as a second packet with the same SSRC and number
    // would look like a duplicate.
    if (!sending_media_ || (rtx_ & kRtxRedundantPayloads) == 0) return 0;
  }
  size_t remaining = bytes;
  while (remaining > 0) {
    std::unique_ptr<rtp::PacketToSend> packet = packet_history_.GetBestFittingPacket(remaining);
    if (!packet) break;
    // Read before the packet is moved away in the next statement.
    const size_t payload_size = packet->PayloadSize();
    // Stopping on failure also ends the loop, since remaining would otherwise not shrink.
    if (!PrepareAndSendPacket(std::move(packet), true, false, pacing_info, true)) break;
    // The minimum keeps the unsigned value from wrapping: with 100 left and a payload of 300 it
    // becomes 0, so the result never exceeds the request.
    remaining -= std::min(remaining, payload_size);
  }
  return bytes - remaining;
}

// Returns the padding bytes sent, without headers, and possibly fewer than asked when the stream
// may not pad now or the transport fails.
size_t RTPSender::SendPadData(size_t bytes, const PacedPacketInfo& pacing_info) {
  // RTP stores the padding length in a single byte, so besides the room in the packet the fixed
  // limit applies as well.
  size_t max_padding = std::min<size_t>(MaxRtpPacketSize() - RtpHeaderLength(), kMaxPaddingLength);
  size_t padding_bytes_in_packet = max_padding;
  if (audio_configured_) {
    // Video uses the full size for each packet, while audio follows the request: 30 bytes become
    // 50, 120 stay 120, and larger requests are cut to max_padding per packet.
    padding_bytes_in_packet =
        bytes < kMinAudioPaddingLength + 1 ? kMinAudioPaddingLength : std::min(bytes, max_padding);
  }
  const bool three_red_nack = flags_.enable_audio_25k_3red_nack != nullptr &&
                              flags_.enable_audio_25k_3red_nack->load();
  size_t bytes_sent = 0;
  while (bytes_sent < bytes) {
    std::unique_ptr<rtp::PacketToSend> padding;
    bool over_rtx = false;
    {
      rtc::CritScope lock(&send_critsect_);
      // Tested again for each packet, because the stream can be stopped while the loop runs.
      if (!sending_media_) break;
      uint32_t ssrc = 0;
      uint16_t sequence_number = 0;
      int payload_type = 0;
      uint32_t timestamp = last_rtp_timestamp_;
      int64_t capture_time_ms = capture_time_ms_;
      over_rtx = rtx_ != 0;
      if (!over_rtx) {
        if (payload_type_ == -1) break;
        // On the media SSRC, padding takes a media sequence number, so for video it may only
        // follow the last packet of a frame and not fall between two packets of it.
        if (!audio_configured_ && !last_packet_marker_bit_) break;
        if (!ssrc_set_) {
          RTC_LOG(LS_ERROR) << "SSRC unset.";
          return 0;
        }
        ssrc = ssrc_;
        payload_type = payload_type_;
        // Padding continues the media numbering; it always takes a number
        // of its own (see below).
        sequence_number = sequence_number_++;
      } else {
        const bool can_stamp =
            rtp_header_extension_map_.IsRegistered(kRtpExtensionAbsoluteSendTime) ||
            (rtp_header_extension_map_.IsRegistered(kRtpExtensionTransportSequenceNumber) &&
             transport_sequence_number_allocator_ != nullptr);
        // Padding holds a rate for the media a stream sends: before its
        // first media packet only a probe pads (a started stream with no
        // frames, such as a call's unused video, would pad for nothing).
        const bool probe = pacing_info.probe_cluster_id != PacedPacketInfo::kNotAProbe;
        if (!media_has_been_sent_ && (!can_stamp || !probe)) break;
        const int64_t since_last_ms = clock_->TimeInMilliseconds() - last_timestamp_time_ms_;
        // RTX padding moves on with time: 20 ms after the last media packet the timestamp is 1800
        // ticks later. The capture time moves by the same amount, so the transmission offset does
        // not grow with the pause.
        if (since_last_ms > 0) {
          timestamp += static_cast<uint32_t>(since_last_ms * 90);
          if (capture_time_ms > 0) capture_time_ms += since_last_ms;
        }
        if (!ssrc_rtx_set_) {
          RTC_LOG(LS_ERROR) << "RTX SSRC unset.";
          return 0;
        }
        // Without a registered RTX type there is nothing to mark the packet with, so no sequence
        // number is used up.
        if (rtx_payload_type_map_.empty()) break;
        ssrc = ssrc_rtx_;
        payload_type = rtx_payload_type_map_.begin()->second;
        sequence_number = sequence_number_rtx_++;
      }
      // Under the 25k three-RED NACK switch padding is marked by its
      // payload type. It still advances the counter: reusing the number
      // would put two payloads under one SRTP index (keystream and GCM nonce
      // reuse) and let a forwarder drop the real packet as a duplicate.
      if (three_red_nack) payload_type = kPaddingPayloadTypeFor3RedNack;
      padding.reset(new rtp::PacketToSend(&rtp_header_extension_map_, max_packet_size_));
      padding->SetPayloadType(static_cast<uint8_t>(payload_type));
      padding->SetMarker(false);
      padding->SetSequenceNumber(sequence_number);
      padding->SetTimestamp(timestamp);
      padding->SetSsrc(ssrc);
      padding->set_capture_time_ms(capture_time_ms);
    }
    const int64_t now_ms = clock_->TimeInMilliseconds();
    if (padding->capture_time_ms() > 0) {
      padding->SetExtension<TransmissionOffset>(
          static_cast<int32_t>((now_ms - padding->capture_time_ms()) * 90));
    }
    padding->SetExtension<AbsoluteSendTime>(AbsoluteSendTimeOf(now_ms));
    // Numbered like media, and noted with its padding: without the room a
    // padding packet went unnumbered (and, noted before its padding, counted
    // no bytes), so no transport-wide feedback reported it and a probe
    // cluster of padding alone was never measured.
    padding->ReserveExtension<TransportSequenceNumber>();
    uint16_t packet_id = 0;
    const bool has_packet_id = UpdateTransportSequenceNumber(padding.get(), &packet_id);
    {
      // The padding is filled from random_, which the lock guards. It is taken separately, as
      // UpdateTransportSequenceNumber above takes it for itself.
      rtc::CritScope lock(&send_critsect_);
      padding->SetPadding(static_cast<uint8_t>(padding_bytes_in_packet), &random_);
    }
    if (has_packet_id) AddPacketToTransportFeedback(packet_id, *padding, pacing_info);
    // A failed send ends the loop, and the bytes of earlier packets are still returned.
    if (!SendPacketToNetwork(*padding, has_packet_id ? packet_id : -1, pacing_info)) break;
    // Counts the whole packet even when less was needed: with 200 bytes per packet, a request for
    // 300 sends two and returns 400.
    bytes_sent += padding_bytes_in_packet;
    UpdateRtpStats(*padding, over_rtx, false);
  }
  return bytes_sent;
}

}  // namespace webrtc
