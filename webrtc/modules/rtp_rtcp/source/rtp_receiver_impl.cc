/*
 * Drives one remote RTP stream: an incoming packet passes the SSRC check, the payload type check,
 * the CSRC check and the source records, then goes to the audio or video strategy for parsing.
 * These steps share the stream state under one receiver lock, while callbacks to the owner run
 * after that lock is released, on copied values. The payload registry remembers the last payload
 * type, and the order of the checks depends on it. Apart from a reset on a new SSRC, the record of
 * the last frame moves on only after the strategy has accepted a packet.
 */
#include "webrtc/modules/rtp_rtcp/source/rtp_receiver_impl.h"

#include <string.h>

#include <set>
#include <string>

#include "webrtc/rtc_base/logging.h"

namespace webrtc {
namespace {

// Stands in for an absent owner, so no feedback call needs a null check. Its 0 for a decoder
// set-up counts as ready, which lets packets pass.
class NullRtpReceiverFeedback : public RtpReceiverFeedback {
 public:
  int32_t OnInitializeDecoder(int8_t, const char*, int, size_t, int) override { return 0; }
  void OnIncomingSSRCChanged(uint32_t) override {}
  void OnIncomingCSRCChanged(uint32_t, bool) override {}
};

RtpReceiverFeedback* NullFeedback() {
  // Never deleted, so the pointer stays valid even for a receiver destroyed during static
  // destruction. C++ makes the first initialization of a local static thread-safe.
  static NullRtpReceiverFeedback* const feedback = new NullRtpReceiverFeedback();
  return feedback;
}

}  // namespace

std::unique_ptr<RtpReceiverImpl> RtpReceiverImpl::CreateVideoReceiver(
    Clock* clock, RtpPayloadSink* sink, RtpReceiverFeedback* feedback,
    RTPPayloadRegistry* registry, RTPReceiverVideo::DepacketizerFactory depacketizer_factory) {
  // The constructor is private, so std::make_unique cannot reach it. The null last argument is
  // what audio_strategy() returns for video.
  return std::unique_ptr<RtpReceiverImpl>(new RtpReceiverImpl(
      clock, feedback, registry,
      std::make_unique<RTPReceiverVideo>(sink, std::move(depacketizer_factory)), nullptr));
}

std::unique_ptr<RtpReceiverImpl> RtpReceiverImpl::CreateAudioReceiver(
    Clock* clock, RtpPayloadSink* sink, RtpReceiverFeedback* feedback,
    RTPPayloadRegistry* registry) {
  auto audio = std::make_unique<RTPReceiverAudio>(sink);
  // Taken before the move empties `audio`. The object itself stays in place, owned by
  // rtp_media_receiver_, so this pointer is good for the receiver's whole life.
  RTPReceiverAudio* const strategy = audio.get();
  return std::unique_ptr<RtpReceiverImpl>(
      new RtpReceiverImpl(clock, feedback, registry, std::move(audio), strategy));
}

RtpReceiverImpl::RtpReceiverImpl(Clock* clock, RtpReceiverFeedback* feedback,
                                 RTPPayloadRegistry* registry,
                                 std::unique_ptr<RTPReceiverStrategy> strategy,
                                 RTPReceiverAudio* audio)
    : clock_(clock),
      rtp_payload_registry_(registry),
      rtp_media_receiver_(std::move(strategy)),
      audio_(audio),
      cb_rtp_feedback_(feedback ? feedback : NullFeedback()) {}

RtpReceiverImpl::~RtpReceiverImpl() {
  uint32_t csrcs[kRtpCsrcSize];
  // CSRCs() copies the list and releases the lock, so the callbacks below run unlocked. The
  // feedback object has to outlive the receiver because of these calls.
  const int32_t count = CSRCs(csrcs);
  for (int32_t i = 0; i < count; ++i) cb_rtp_feedback_->OnIncomingCSRCChanged(csrcs[i], false);
}

int32_t RtpReceiverImpl::RegisterReceivePayload(const CodecInst& audio_codec) {
  rtc::CritScope lock(&critical_section_rtp_receiver_);
  bool created_new_payload = false;
  const int32_t result =
      rtp_payload_registry_->RegisterReceivePayload(audio_codec, &created_new_payload);
  // The strategy hears of a new type under the receiver lock and before the result is judged, so
  // no packet can be checked against the type in between.
  if (created_new_payload) {
    rtp_media_receiver_->OnNewPayloadTypeCreated(audio_codec.pltype, audio_codec.plname,
                                                 audio_codec.plfreq);
  }
  if (result != 0) {
    RTC_LOG(LS_ERROR) << "Failed to register payload: " << audio_codec.plname << "/"
                      << audio_codec.pltype;
    return -1;
  }
  return 0;
}

// Unlike the audio overload, this does not tell the strategy about the type, and it passes the
// registry's result on unchanged.
int32_t RtpReceiverImpl::RegisterReceivePayload(const VideoCodecSettings& video_codec) {
  rtc::CritScope lock(&critical_section_rtp_receiver_);
  return rtp_payload_registry_->RegisterReceivePayload(video_codec);
}

int32_t RtpReceiverImpl::RemoveReceivePayload(int8_t payload_type) {
  rtc::CritScope lock(&critical_section_rtp_receiver_);
  return rtp_payload_registry_->RemoveReceivePayload(payload_type);
}

uint32_t RtpReceiverImpl::SSRC() const {
  rtc::CritScope lock(&critical_section_rtp_receiver_);
  return ssrc_;
}

int32_t RtpReceiverImpl::CSRCs(uint32_t array_of_csrc[kRtpCsrcSize]) const {
  rtc::CritScope lock(&critical_section_rtp_receiver_);
  // Entries past the returned count are left untouched, so callers must read only that many.
  if (num_csrcs_ > 0) memcpy(array_of_csrc, current_remote_csrc_, sizeof(uint32_t) * num_csrcs_);
  return num_csrcs_;
}

int32_t RtpReceiverImpl::Energy(uint8_t array_of_energy[kRtpCsrcSize]) const {
  // No receiver lock is needed for the pointer, which is const after construction; the strategy
  // looks after its own state.
  return rtp_media_receiver_->Energy(array_of_energy);
}

bool RtpReceiverImpl::IncomingRtpPacket(const RtpHeaderInfo& header, const uint8_t* payload,
                                        size_t payload_length, PayloadUnion payload_specific,
                                        bool in_order) {
  // A header that claims more padding than there is payload is not ours to read.
  if (header.padding_length > payload_length) return false;
  // Must come before the payload check: it compares the packet's type with the last recorded one,
  // which CheckPayloadChanged overwrites. In the other order, a packet with both a new SSRC and a
  // new type would set up the decoder twice.
  CheckSSRCChanged(header);

  bool is_red = false;
  // An empty packet gives 0 here, so `payload` is not dereferenced when nothing is behind it.
  const uint8_t first_payload_byte = payload_length > 0 ? payload[0] : 0;
  if (CheckPayloadChanged(header, first_payload_byte, &is_red, &payload_specific) == -1) {
    // Everything in the packet is padding, so the unusable type does not matter. An empty packet
    // without padding also passes, as 0 equals 0.
    if (payload_length == header.padding_length) return true;  // Keep-alive.
    RTC_LOG(LS_WARNING) << "Receiving invalid payload type.";
    return false;
  }

  RtpReceivedHeader received;
  received.header = header;
  // Reached only with an accepted payload type, so a packet refused above cannot change the
  // reported CSRCs.
  CheckCSRC(header);
  const int64_t now_ms = clock_->TimeInMilliseconds();
  bool first_packet_in_frame = false;
  {
    rtc::CritScope lock(&critical_section_rtp_receiver_);
    // Sources are recorded before parsing and whatever `in_order` says, so a late packet, or one
    // the strategy then refuses, still refreshes them.
    UpdateSources(header, now_ms);
    // A frame starts with the first packet of a stream, or with the direct successor of the last
    // packet when its timestamp differs. After 10 at 9000, packet 11 at 9000 continues the frame
    // and 12 at 12000 starts one; after a gap the start is unknown and stays false. The cast makes
    // 65535 + 1 wrap to 0.
    first_packet_in_frame =
        last_received_frame_time_ms_ == -1 ||
        (static_cast<uint16_t>(last_received_sequence_number_ + 1) == header.sequence_number &&
         last_received_timestamp_ != header.timestamp);
  }
  received.video.is_first_packet_in_frame = first_packet_in_frame;

  // Runs without the receiver lock, since the strategy calls out to the sink. A failure returns
  // before the fields below change, so the next packet is compared with the last accepted one.
  if (rtp_media_receiver_->ParseRtpPacket(&received, payload_specific, is_red, payload,
                                          payload_length, now_ms) < 0) {
    return false;
  }

  rtc::CritScope lock(&critical_section_rtp_receiver_);
  last_receive_time_ = now_ms;
  // Cannot wrap below zero, because padding longer than the payload was refused at the top.
  last_received_payload_length_ = payload_length - header.padding_length;
  // A late packet updates only the two fields above. Letting it set the sequence number or
  // timestamp would move frame detection backwards.
  if (in_order) {
    // The frame time is the arrival of the first in-order packet with a new timestamp; later
    // packets of that frame leave it alone.
    if (last_received_timestamp_ != header.timestamp) {
      last_received_timestamp_ = header.timestamp;
      last_received_frame_time_ms_ = now_ms;
    }
    last_received_sequence_number_ = header.sequence_number;
  }
  return true;
}

bool RtpReceiverImpl::Timestamp(uint32_t* timestamp) const {
  rtc::CritScope lock(&critical_section_rtp_receiver_);
  // -1 means no frame time is held, as at the start and after a new SSRC. The output is then not
  // written.
  if (last_received_frame_time_ms_ == -1) return false;
  *timestamp = last_received_timestamp_;
  return true;
}

bool RtpReceiverImpl::LastReceivedTimeMs(int64_t* receive_time_ms) const {
  rtc::CritScope lock(&critical_section_rtp_receiver_);
  if (last_received_frame_time_ms_ == -1) return false;
  *receive_time_ms = last_received_frame_time_ms_;
  return true;
}

void RtpReceiverImpl::CheckSSRCChanged(const RtpHeaderInfo& header) {
  bool new_ssrc = false;
  bool re_initialize_decoder = false;
  char payload_name[RtpPayload::kNameSize] = {};
  PayloadUnion specific;
  {
    rtc::CritScope lock(&critical_section_rtp_receiver_);
    const int8_t last_received_payload_type =
        rtp_payload_registry_->last_received_payload_type();
    // The second condition lets a first packet with SSRC 0 count as new although it equals the
    // initial ssrc_. Once a payload type is recorded, further packets with SSRC 0 match and report
    // nothing.
    if (ssrc_ != header.ssrc || (last_received_payload_type == -1 && ssrc_ == 0)) {
      new_ssrc = true;
      last_received_timestamp_ = 0;
      last_received_sequence_number_ = 0;
      // Makes the new stream's next packet count as the start of a frame, whatever its sequence
      // number.
      last_received_frame_time_ms_ = -1;
      // A new sender behind the same payload type needs a fresh decoder.
      if (ssrc_ != 0 && header.payload_type == last_received_payload_type) {
        const std::optional<RtpPayload> payload =
            rtp_payload_registry_->PayloadTypeToPayload(header.payload_type);
        if (payload) {
          re_initialize_decoder = true;
          memcpy(payload_name, payload->name, sizeof(payload_name));
          specific = payload->type_specific;
          // The frequency given to the decoder is the one in this packet's header, not the
          // registered one.
          specific.audio.frequency = header.payload_type_frequency;
        }
      }
      ssrc_ = header.ssrc;
    }
  }
  // The owner learns of the SSRC before it is asked for a decoder. A failed set-up on this path is
  // only logged, and the packet goes on.
  if (new_ssrc) cb_rtp_feedback_->OnIncomingSSRCChanged(header.ssrc);
  if (re_initialize_decoder &&
      cb_rtp_feedback_->OnInitializeDecoder(header.payload_type, payload_name,
                                            specific.audio.frequency, specific.audio.channels,
                                            specific.audio.rate) == -1) {
    RTC_LOG(LS_ERROR) << "Failed to create decoder for payload type: "
                      << static_cast<int>(header.payload_type);
  }
}

int32_t RtpReceiverImpl::CheckPayloadChanged(const RtpHeaderInfo& header,
                                             uint8_t first_payload_byte, bool* is_red,
                                             PayloadUnion* specific_payload) {
  int8_t payload_type = static_cast<int8_t>(header.payload_type);
  char payload_name[RtpPayload::kNameSize] = {};
  bool re_initialize_decoder = false;
  {
    rtc::CritScope lock(&critical_section_rtp_receiver_);
    int8_t last_received_payload_type = rtp_payload_registry_->last_received_payload_type();
    // The usual path: the type is unchanged, so the stored payload is reused. last_payload() takes
    // the strategy's lock inside the receiver's, so code holding the strategy's lock must not wait
    // for the receiver's.
    if (payload_type == last_received_payload_type) {
      *is_red = false;
      *specific_payload = rtp_media_receiver_->last_payload();
      return 0;
    }
    if (payload_type == rtp_payload_registry_->PayloadTypeForName("red")) {
      // The first block's header names the payload inside.
      payload_type = static_cast<int8_t>(first_payload_byte & 0x7F);
      *is_red = true;
      // The mask dropped the top bit, so first bytes 0x7F and 0xFF both give 127. RED inside RED
      // is refused, since only one wrapper is taken off.
      if (payload_type == rtp_payload_registry_->PayloadTypeForName("red")) return -1;
      // Comparing the inner type keeps the decoder when a sender switches between plain and RED
      // packets of the same codec.
      if (payload_type == last_received_payload_type) {
        *specific_payload = rtp_media_receiver_->last_payload();
        return 0;
      }
    }
    // The recorded type and payload stay as they are, so the next speech packet takes the first
    // branch and sets up no decoder.
    if (rtp_media_receiver_->ShouldDiscardChanges(payload_type)) {
      *is_red = false;
      return 0;
    }
    const std::optional<RtpPayload> payload =
        rtp_payload_registry_->PayloadTypeToPayload(payload_type);
    // Returns before the recorded type is written, so an unknown type leaves the current one in
    // force.
    if (!payload) return -1;
    memcpy(payload_name, payload->name, sizeof(payload_name));
    rtp_payload_registry_->set_last_received_payload_type(payload_type);
    rtp_media_receiver_->SetLastMediaSpecificPayload(payload->type_specific);
    *specific_payload = payload->type_specific;
    re_initialize_decoder = true;
    // Audio skips the registry call through the short circuit, so a changed audio type leads to a
    // set-up; for video, a true answer cancels it.
    if (!payload->audio && rtp_payload_registry_->NoteMediaPayloadType(payload_type)) {
      re_initialize_decoder = false;
    }
  }
  if (re_initialize_decoder &&
      rtp_media_receiver_->InvokeOnInitializeDecoder(cb_rtp_feedback_, payload_type, payload_name,
                                                     *specific_payload) == -1) {
    return -1;
  }
  return 0;
}

void RtpReceiverImpl::CheckCSRC(const RtpHeaderInfo& header) {
  uint8_t old_count = 0;
  uint32_t old_csrcs[kRtpCsrcSize] = {};
  uint8_t new_count = 0;
  {
    rtc::CritScope lock(&critical_section_rtp_receiver_);
    if (!rtp_media_receiver_->ShouldReportCsrcChanges(header.payload_type)) return;
    old_count = num_csrcs_;
    if (old_count > 0) memcpy(old_csrcs, current_remote_csrc_, sizeof(uint32_t) * old_count);
    new_count = header.num_csrcs;
    if (new_count > 0 && new_count <= kRtpCsrcSize) {
      memcpy(current_remote_csrc_, header.arr_of_csrcs, sizeof(uint32_t) * new_count);
    }
    if (new_count > 0 || old_count > 0) num_csrcs_ = new_count;
  }
  if (new_count == 0 && old_count == 0) return;
  // Sets drop duplicates and sort, so reports come in ascending order, additions before removals.
  // Going from {1, 2} to {2, 3} reports 3 as added, then 1 as removed.
  const std::set<uint32_t> old_set(old_csrcs, old_csrcs + old_count);
  const std::set<uint32_t> new_set(header.arr_of_csrcs,
                                   header.arr_of_csrcs + std::min<size_t>(new_count, kRtpCsrcSize));
  bool reported = false;
  for (uint32_t csrc : new_set) {
    if (csrc != 0 && !old_set.count(csrc)) {
      cb_rtp_feedback_->OnIncomingCSRCChanged(csrc, true);
      reported = true;
    }
  }
  for (uint32_t csrc : old_set) {
    if (!new_set.count(csrc)) {
      cb_rtp_feedback_->OnIncomingCSRCChanged(csrc, false);
      reported = true;
    }
  }
  // Covers changes the sets cannot show, such as a CSRC of 0 or a repeated one. From no CSRCs to
  // {0}, nothing was reported but the count rose from 0 to 1, so 0 is reported as added.
  if (!reported && new_count != old_count) {
    cb_rtp_feedback_->OnIncomingCSRCChanged(0, new_count > old_count);
  }
}

void RtpReceiverImpl::UpdateSources(const RtpHeaderInfo& header, int64_t now_ms) {
  const size_t csrc_count = std::min<size_t>(header.num_csrcs, kRtpCsrcSize);
  for (size_t i = 0; i < csrc_count; ++i) {
    const uint32_t csrc = header.arr_of_csrcs[i];
    const auto found = iterator_by_csrc_.find(csrc);
    // Moving a known CSRC to the back keeps the list ordered by time, oldest first. The stored
    // list iterators stay valid while other nodes come and go.
    if (found != iterator_by_csrc_.end()) csrc_sources_.erase(found->second);
    RtpSource source;
    source.source_id = csrc;
    source.timestamp_ms = now_ms;
    source.is_csrc = true;
    csrc_sources_.push_back(source);
    iterator_by_csrc_[csrc] = std::prev(csrc_sources_.end());
  }
  // Only the latest SSRC is refreshed in place, so senders alternating A, B, A leave three
  // records; GetSources() merges them.
  if (ssrc_sources_.empty() || ssrc_sources_.back().source_id != header.ssrc) {
    RtpSource source;
    source.source_id = header.ssrc;
    ssrc_sources_.push_back(source);
  }
  ssrc_sources_.back().timestamp_ms = now_ms;
  RemoveOutdatedSources(now_ms);
}

void RtpReceiverImpl::RemoveOutdatedSources(int64_t now_ms) {
  // Both limits can look at the front alone because the list is ordered by time. A record exactly
  // 10000 ms old stays, one of 10001 ms goes; 527 records shrink to 512.
  while (!csrc_sources_.empty() &&
         (now_ms - csrc_sources_.front().timestamp_ms > kGetSourcesTimeoutMs ||
          csrc_sources_.size() > kMaxSourceRecords)) {
    // The map entry goes first: its key is read from the node that pop_front() destroys, and it
    // would be left with a dangling iterator.
    iterator_by_csrc_.erase(csrc_sources_.front().source_id);
    csrc_sources_.pop_front();
  }
  while (!ssrc_sources_.empty() &&
         (now_ms - ssrc_sources_.front().timestamp_ms > kGetSourcesTimeoutMs ||
          ssrc_sources_.size() > kMaxSourceRecords)) {
    ssrc_sources_.pop_front();
  }
}

std::vector<RtpSource> RtpReceiverImpl::GetSources() const {
  const int64_t now_ms = clock_->TimeInMilliseconds();
  std::vector<RtpSource> sources;
  rtc::CritScope lock(&critical_section_rtp_receiver_);
  std::set<uint32_t> seen;
  for (auto it = ssrc_sources_.rbegin(); it != ssrc_sources_.rend(); ++it) {
    // Old records may still be stored, since pruning happens only when a packet arrives. Walking
    // from newest to oldest, the first outdated one ends the search.
    if (now_ms - it->timestamp_ms > kGetSourcesTimeoutMs) break;
    // The first hit for an SSRC is its newest record, so older repeats are dropped. The CSRC list
    // needs no such check, as it holds one record per CSRC.
    if (seen.insert(it->source_id).second) sources.push_back(*it);
  }
  for (auto it = csrc_sources_.rbegin(); it != csrc_sources_.rend(); ++it) {
    if (now_ms - it->timestamp_ms > kGetSourcesTimeoutMs) break;
    sources.push_back(*it);
  }
  return sources;
}

}  // namespace webrtc
