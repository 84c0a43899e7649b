/*
 * Implements the receiving half of a voice channel, from network packet to played frame. RTP
 * packets enter through ReceivedRTPPacket or OnRtpPacket and meet in DispatchReceivedPacket, which
 * unpacks RED and passes each packet to ReceivePacket for counting, RTX restoring and delivery to
 * the RTP receiver. OnReceivedPayloadData puts payloads into audio_coding_, and
 * GetAudioFrameWithMuted draws 10 ms of audio out of it for the mixer. Process requests missing
 * packets in between, woken by a gap when it was idle. Network, process and playout work share
 * small pieces of state, guarded by separate locks that are held briefly.
 */
#include <string.h>

#include <algorithm>
#include <utility>

#include "webrtc/audio/utility/audio_frame_operations.h"
#include "webrtc/modules/audio_coding/acm2/module/audio_coding_module.h"
#include "webrtc/modules/audio_coding/codecs/format_conversion/audio_format_conversion.h"
#include "webrtc/modules/audio_device/audio_device_impl.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/system_wrappers/include/clock.h"
#include "webrtc/voice_engine/channel.h"
#include "webrtc/voice_engine/output_mixer.h"

namespace webrtc {
namespace voe {
namespace {

// HandleRtxPacket drops longer RTX packets before it restores them into the channel's single
// buffer.
constexpr size_t kMaxRtxPacketSize = 1500;
constexpr int64_t kNackProcessIntervalMs = 20;
// The process thread's longest wait: a channel without NACK is woken when
// it is turned on.
constexpr int64_t kNackOffWaitMs = 60000;
// Upper limit of both delay setters below; ChannelProxy clamps to the same 10000 before it calls
// them.
constexpr int kMaxPlayoutDelayMs = 10000;

}  // namespace

// Packet intake.

int32_t Channel::ReceivedRTPPacket(const uint8_t* received_packet, size_t length,
                                   const rtc::PacketTime& /*packet_time*/) {
  Trace::Add(kTraceStream, kTraceVoice, TraceId(), "Channel::ReceivedRTPPacket()");
  RtpHeaderInfo header;
  if (!rtp_header_parser_->Parse(received_packet, length, &header)) {
    Trace::Add(kTraceDebug, kTraceVoice, channel_id_, "Incoming packet: invalid RTP header");
    return -1;
  }
  // The road tells DispatchReceivedPacket how to treat a refused packet and whether to keep the
  // packet tracker informed.
  return DispatchReceivedPacket(received_packet, length, header, IntakeRoad::kNetworkInterface);
}

// The packet arrives with its header parsed. Only this road feeds received_packet_tracker_: the
// packet itself counts as arrived, and what RED restores from it counts as recovered. The result
// of the dispatch is dropped.
void Channel::OnRtpPacket(const rtp::Packet& packet) {
  Trace::Add(kTraceStream, kTraceVoice, TraceId(), "Channel::ReceivedRTPPacket()");
  RtpHeaderInfo header;
  packet.GetHeader(&header);
  received_packet_tracker_->RecordPacket(header.sequence_number, ReceivedPacketTracker::kArrived);
  DispatchReceivedPacket(packet.Data(), packet.Size(), header, IntakeRoad::kReceiveStream);
}

// Takes the header by value because it completes fields in it. The two roads differ on refusal:
// with two contained packets of which the first is refused, kNetworkInterface stops there with -1,
// while kReceiveStream goes on and returns the outcome of the last, here 0 if that one is
// accepted.
int32_t Channel::DispatchReceivedPacket(const uint8_t* packet, size_t length,
                                        RtpHeaderInfo header, IntakeRoad road) {
  if (AudioRedReceiver::IsPlainPacket(packet)) {
    // The receive stream's header map knows no media extension: the
    // channel's parser reads it, as it does for the packets a RED packet
    // carries, so that a plain packet's message is not lost.
    RtpHeaderInfo parsed;
    if (!header.has_media_extension_data && rtp_header_parser_->Parse(packet, length, &parsed) &&
        parsed.has_media_extension_data) {
      header.has_media_extension_data = true;
      memcpy(header.media_extension_data, parsed.media_extension_data,
             sizeof(header.media_extension_data));
    }
    if (header.has_audio_ranking_level) header.audio_ranking_flag = true;
    // The carrier is the packet that crossed the network. A plain packet is its own carrier; a
    // packet out of RED gets the number of the RED packet below.
    header.carrier_sequence_number = header.sequence_number;
    return ReceivePacket(packet, length, header, false) ? 0 : -1;
  }
  std::vector<std::vector<uint8_t>> packets;
  if (audio_red_receiver_->TakeRedPacket(packet, length, &packets) != 0) return -1;
  // Starts as true, so a RED packet that yields no contained packets counts as accepted.
  bool accepted = true;
  for (const std::vector<uint8_t>& contained : packets) {
    RtpHeaderInfo contained_header;
    if (!rtp_header_parser_->Parse(contained.data(), contained.size(), &contained_header)) {
      // The blocks before it were delivered; the rest of the list is dropped.
      Trace::Add(kTraceDebug, kTraceVoice, channel_id_, "Incoming packet: invalid RTP header");
      return -1;
    }
    contained_header.carrier_sequence_number = header.sequence_number;
    // The contained packet with the RED packet's own number is the current one; others are repeats
    // of earlier audio. If RED packet 105 holds 103, 104 and 105, the first two are recovered and
    // 105 is not.
    const bool recovered = contained_header.sequence_number != header.sequence_number;
    if (recovered && road == IntakeRoad::kReceiveStream) {
      received_packet_tracker_->RecordPacket(contained_header.sequence_number,
                                             ReceivedPacketTracker::kRecovered);
    }
    accepted = ReceivePacket(contained.data(), contained.size(), contained_header, recovered);
    if (!accepted && road == IntakeRoad::kNetworkInterface) return -1;
  }
  return accepted ? 0 : -1;
}

// Returns false when the packet is dropped: unknown payload type, bad length, failed RTX restore
// or refusal by the receiver. The steps depend on their order, since the statistics are read
// before this packet is added to them and RTX is unwrapped only after it was counted.
bool Channel::ReceivePacket(const uint8_t* packet, size_t packet_length,
                            const RtpHeaderInfo& received_header, bool is_recovered) {
  RtpHeaderInfo header = received_header;
  UpdatePlayoutTimestamp(false);
  header.payload_type_frequency = rtp_payload_registry_->GetPayloadTypeFrequency(header.payload_type);
  // A negative frequency means that the payload type is not registered. Such a packet is dropped
  // before it reaches the statistics.
  if (header.payload_type_frequency < 0) return false;
  StreamStatistician* statistician = rtp_receive_statistics_->GetStatistician(header.ssrc);
  // Must be asked before IncomingPacket records this packet. An SSRC with no statistician yet
  // gives false, so its first packet is not reported as in order.
  const bool in_order = statistician && statistician->IsPacketInOrder(header.sequence_number);
  // A recovered packet did not cross the network by itself, so it is left out of the receive
  // statistics; the RED packet's current block is counted there.
  if (!is_recovered) {
    bool retransmitted = false;
    // With RTX, retransmissions come as RTX packets and need no guess. Without it, a packet out of
    // order is judged by its lateness against the smallest round-trip time, which stays 0 when
    // unknown.
    if (!rtp_payload_registry_->RtxEnabled() && statistician && !in_order) {
      int64_t min_rtt = 0;
      rtp_rtcp_module_->RTT(rtp_receiver_->SSRC(), nullptr, nullptr, &min_rtt, nullptr);
      retransmitted = statistician->IsRetransmitOfOldPacket(header, min_rtt);
    }
    rtp_receive_statistics_->IncomingPacket(header, packet_length, retransmitted);
  }
  rtp_payload_registry_->NoteIncomingPayloadType(header);
  if (rtp_payload_registry_->IsRtx(header)) return HandleRtxPacket(packet, packet_length, header);
  // Without this test the payload length below, an unsigned difference, would wrap to a huge value
  // and the pointer would pass the end of the packet.
  if (header.header_length > packet_length) return false;
  PayloadUnion payload_specific;
  if (!rtp_payload_registry_->PayloadDetails(header.payload_type, &payload_specific)) return false;
  return rtp_receiver_->IncomingRtpPacket(header, packet + header.header_length,
                                          packet_length - header.header_length, payload_specific,
                                          in_order);
}

// Rebuilds the original packet from an RTX packet and sends it on through OnRecoveredPacket, which
// may call back here if the result is again RTX. The flag restored_packet_in_use_ ends that
// recursion.
bool Channel::HandleRtxPacket(const uint8_t* packet, size_t packet_length,
                              const RtpHeaderInfo& header) {
  if (!rtp_payload_registry_->IsRtx(header)) return false;
  if (packet_length > kMaxRtxPacketSize || packet_length < header.header_length) return false;
  // There is one restore buffer. In a nested call `packet` points into it, and restoring again
  // would overwrite the bytes being read.
  if (restored_packet_in_use_) {
    Trace::Add(kTraceDebug, kTraceVoice, channel_id_, "Multiple RTX headers detected, dropping packet");
    return false;
  }
  // Goes in as the length of the RTX packet and is used afterwards as the length of the restored
  // one.
  size_t restored_length = packet_length;
  if (!rtp_payload_registry_->RestoreRtxPacket(restored_packet_, sizeof(restored_packet_), packet,
                                               &restored_length, rtp_receiver_->SSRC(), header)) {
    Trace::Add(kTraceDebug, kTraceVoice, channel_id_, "Incoming RTX packet: invalid RTP header");
    return false;
  }
  restored_packet_in_use_ = true;
  const bool result = OnRecoveredPacket(restored_packet_, restored_length);
  restored_packet_in_use_ = false;
  return result;
}

// Parses the restored packet afresh, as its header differs from that of the RTX packet. It skips
// the statistics, because ReceivePacket has already counted the carrier, and always tells the
// receiver that the packet is not in order.
bool Channel::OnRecoveredPacket(const uint8_t* packet, size_t packet_length) {
  RtpHeaderInfo header;
  if (!rtp_header_parser_->Parse(packet, packet_length, &header)) {
    Trace::Add(kTraceDebug, kTraceVoice, channel_id_, "IncomingPacket invalid RTP header");
    return false;
  }
  header.payload_type_frequency = rtp_payload_registry_->GetPayloadTypeFrequency(header.payload_type);
  if (header.payload_type_frequency < 0) return false;
  if (rtp_payload_registry_->IsRtx(header)) return HandleRtxPacket(packet, packet_length, header);
  if (header.header_length > packet_length) return false;
  PayloadUnion payload_specific;
  if (!rtp_payload_registry_->PayloadDetails(header.payload_type, &payload_specific)) return false;
  return rtp_receiver_->IncomingRtpPacket(header, packet + header.header_length,
                                          packet_length - header.header_length, payload_specific,
                                          false);
}

// Feeds an RTCP packet to the module and spreads the round-trip time that results: to the
// retransmission limiter, to the encoder and, with the sender's clock, to the NTP estimator. Every
// path returns 0; an invalid packet shows only in the last error.
int32_t Channel::ReceivedRTCPPacket(const uint8_t* data, size_t length) {
  Trace::Add(kTraceStream, kTraceVoice, TraceId(), "Channel::ReceivedRTCPPacket()");
  // The argument true refreshes the device delay but leaves the RTP playout timestamp alone, which
  // only RTP packets move.
  UpdatePlayoutTimestamp(true);
  if (rtp_rtcp_module_->IncomingRtcpPacket(data, length) == -1) {
    uint64_t passed_over = 0;
    // Due decides whether this packet gets the full report. Otherwise just the code is stored, so
    // the last error is still right during a run of invalid packets.
    if (invalid_rtcp_.Due(&passed_over))
      SetLastError(10034, kTraceWarning, "Channel::IncomingRTPPacket() RTCP packet is invalid");
    else if (engine_statistics_)
      engine_statistics_->SetLastError(10034);
  }
  const int64_t rtt = GetRTT(true);
  // 0 means that no round-trip time is known, and nothing below can work without one.
  if (rtt == 0) return 0;
  // The window follows the round-trip time within 30..1000 ms: 5 becomes 30, 200 stays and 2500
  // becomes 1000.
  retransmission_rate_limiter_->SetWindowSize(std::min<int64_t>(std::max<int64_t>(rtt, 30), 1000));
  audio_coding_->ModifyEncoder([rtt](std::unique_ptr<AudioEncoder>* encoder) {
    // The encoder slot can be empty, for instance on a channel that only receives.
    if (*encoder) (*encoder)->OnReceivedRtt(static_cast<int>(rtt));
  });
  uint32_t ntp_secs = 0;
  uint32_t ntp_frac = 0;
  uint32_t rtp_timestamp = 0;
  if (rtp_rtcp_module_->RemoteNTP(&ntp_secs, &ntp_frac, nullptr, nullptr, &rtp_timestamp) != 0) {
    return 0;
  }
  rtc::CritScope lock(&ts_stats_lock_);
  ntp_estimator_.UpdateRtcpTimestamp(rtt, ntp_secs, ntp_frac, rtp_timestamp);
  return 0;
}

// Returns 0 when RTCP is off or no round-trip time is known. A channel without report blocks of
// its own asks the associated send channel, passing false so that the search ends after one hop
// even if two channels refer to each other.
int64_t Channel::GetRTT(bool allow_associate_channel) const {
  if (rtp_rtcp_module_->RTCP() == RtcpMode::kOff) return 0;
  std::vector<RTCPReportBlock> report_blocks;
  rtp_rtcp_module_->RemoteRTCPStat(&report_blocks);
  if (report_blocks.empty()) {
    if (!allow_associate_channel) return 0;
    rtc::CritScope lock(&assoc_send_channel_lock_);
    Channel* channel = associate_send_channel_.channel();
    return channel ? channel->GetRTT(false) : 0;
  }
  const uint32_t remote_ssrc = rtp_receiver_->SSRC();
  // The first block's sender serves as a fallback; a block from the SSRC being received is
  // preferred wherever it stands in the list.
  uint32_t report_ssrc = report_blocks.front().sender_ssrc;
  for (const RTCPReportBlock& block : report_blocks) {
    if (block.sender_ssrc == remote_ssrc) {
      report_ssrc = remote_ssrc;
      break;
    }
  }
  int64_t rtt = 0;
  int64_t avg_rtt = 0;
  int64_t max_rtt = 0;
  int64_t min_rtt = 0;
  if (rtp_rtcp_module_->RTT(report_ssrc, &rtt, &avg_rtt, &min_rtt, &max_rtt) != 0) return 0;
  return rtt;
}

// Payload and decoder callbacks.

int32_t Channel::OnReceivedPayloadData(const uint8_t* payload_data, size_t payload_size,
                                       const RtpReceivedHeader& rtp_header) {
  Trace::Add(kTraceStream, kTraceVoice, TraceId(),
             "Channel::OnReceivedPayloadData(payloadSize=%zu, payloadType=%u, audioChannel=%zu)",
             payload_size, rtp_header.header.payload_type, rtp_header.audio.channel);
  // Dropping a packet while stopped is no error, so the receiver gets 0. It also keeps old audio
  // from piling up in the coding module before playout starts.
  if (!Playing()) {
    Trace::Add(kTraceStream, kTraceVoice, TraceId(),
               "received packet is discarded since playing is not activated");
    return 0;
  }
  if (audio_coding_->IncomingPacket(payload_data, payload_size, rtp_header) != 0) {
    SetLastError(10027, kTraceWarning,
                 "Channel::OnReceivedPayloadData() unable to push data to the ACM");
    return -1;
  }
  int64_t rtt = 0;
  rtp_rtcp_module_->RTT(rtp_receiver_->SSRC(), &rtt, nullptr, nullptr, nullptr);
  // Stored for Process, which hands it to GetNackList when it asks for the missing packets.
  nack_rtt_ms_ = rtt;
  // A gap this packet left wakes the idle NACK pass, once, onto its grid.
  if (nack_enabled_ && audio_coding_->NackPending() && nack_idle_.exchange(false) &&
      module_process_thread_ != nullptr) {
    // Set before the wake-up, so that the Process call it causes already finds the flag.
    nack_woken_ = true;
    module_process_thread_->WakeUp(this);
  }
  return 0;
}

int32_t Channel::OnInitializeDecoder(int8_t payload_type, const char* payload_name, int frequency,
                                     size_t channels, int rate) {
  Trace::Add(kTraceInfo, kTraceVoice, TraceId(),
             "Channel::OnInitializeDecoder(payloadType=%d, payloadName=%s, frequency=%u, "
             "channels=%zu, rate=%u)",
             payload_type, payload_name, frequency, channels, rate);
  // The zeroed record and the copy limit of one byte less than the field keep plname terminated,
  // however long the payload name is.
  CodecInst receive_codec = {};
  receive_codec.pltype = payload_type;
  strncpy(receive_codec.plname, payload_name, sizeof(receive_codec.plname) - 1);
  receive_codec.plfreq = frequency;
  receive_codec.channels = channels;
  receive_codec.rate = rate;
  CodecInst dummy_codec;
  // The lookup serves only to fill in the packet size. A codec missing from the table keeps 0 and
  // is still offered for registration.
  if (AudioCodingModule::CodecByName(payload_name, &dummy_codec, frequency, channels) == 0) {
    receive_codec.pacsize = dummy_codec.pacsize;
  }
  if (!audio_coding_->RegisterReceiveCodec(payload_type,
                                           CodecInstToAudioSdpFormat(receive_codec))) {
    Trace::Add(kTraceWarning, kTraceVoice, TraceId(),
               "Channel::OnInitializeDecoder() invalid codec (pt=%d, name=%s) received - 1",
               payload_type, payload_name);
    if (engine_statistics_) engine_statistics_->SetLastError(10027);
    return -1;
  }
  return 0;
}

// The NACK pass.

int64_t Channel::TimeUntilNextProcess() {
  // A negative next_nack_process_ms_ marks a channel that has had no pass, and it gets one at once
  // even with NACK off. After that, a channel that is idle or has NACK off takes the long wait
  // until it is woken.
  if ((!nack_enabled_ || nack_idle_) && next_nack_process_ms_ >= 0) return kNackOffWaitMs;
  const int64_t now = Clock::GetRealTimeClock()->TimeInMilliseconds();
  return std::max<int64_t>(0, next_nack_process_ms_ - now);
}

// Requests missing packets and schedules the next pass on multiples of 20 ms: at 1007 the next
// point is 1007 - 7 + 20 = 1020, and at exactly 1020 it is 1040. A pass caused by a wake-up only
// sets that time; the request itself goes out in the following pass.
void Channel::Process() {
  const int64_t now = Clock::GetRealTimeClock()->TimeInMilliseconds();
  if (nack_woken_.exchange(false)) {
    // Woken by a gap: the list is asked for at the grid's next point, as a
    // pass that had not waited would have asked for it.
    next_nack_process_ms_ = now - now % kNackProcessIntervalMs + kNackProcessIntervalMs;
    return;
  }
  const std::vector<uint16_t> nack_list = audio_coding_->GetNackList(nack_rtt_ms_);
  if (!nack_list.empty()) {
    rtp_rtcp_module_->SendNACK(nack_list.data(), static_cast<uint16_t>(nack_list.size()));
  }
  // The clock's 20 ms grid, which the RTP modules' passes share: the
  // voice process thread wakes once for every channel's passes.
  next_nack_process_ms_ = now - now % kNackProcessIntervalMs + kNackProcessIntervalMs;
  // Nothing missing: no pass until a received packet leaves a gap. Idle is
  // set before the list is looked at again, and a packet's gap is set before
  // its receiver looks at idle, so one of the two sees the other.
  nack_idle_ = true;
  if (audio_coding_->NackPending()) nack_idle_ = false;
}

// Playout.

bool Channel::Playing() const {
  rtc::CritScope lock(&state_lock_);
  return state_.playing;
}

// Joins the mixer before the playing flag is set, so a refusal leaves the channel stopped.
// Starting a playing channel does nothing and returns 0.
int32_t Channel::StartPlayout() {
  Trace::Add(kTraceInfo, kTraceVoice, TraceId(), "Channel::StartPlayout()");
  if (Playing()) return 0;
  if (output_mixer_->SetMixabilityStatus(this, true) != 0) {
    SetLastError(10035, kTraceError, "StartPlayout() failed to add participant to mixer");
    return -1;
  }
  {
    rtc::CritScope lock(&state_lock_);
    state_.playing = true;
  }
  return AddFileToMixer() != 0 ? -1 : 0;
}

int32_t Channel::StopPlayout() {
  Trace::Add(kTraceInfo, kTraceVoice, TraceId(), "Channel::StopPlayout()");
  if (!Playing()) return 0;
  // The mixer lets go first; if it refuses, the flag stays set and the channel goes on playing.
  if (output_mixer_->SetMixabilityStatus(this, false) != 0) {
    SetLastError(10035, kTraceError, "StopPlayout() failed to remove participant from mixer");
    return -1;
  }
  {
    rtc::CritScope lock(&state_lock_);
    state_.playing = false;
  }
  // Without this a stopped channel would keep reporting the speech level of its last frame.
  output_audio_level_.Clear();
  return 0;
}

// Produces one 10 ms frame for the mixer. The caller must have set sample_rate_hz_ in the frame,
// which is the rate requested from the coding module. The order matters: the sink hears the
// decoded audio before gain and file mixing, while the recorder and the level meter get the frame
// after both.
MixerParticipant::AudioFrameInfo Channel::GetAudioFrameWithMuted(int32_t id,
                                                                  AudioFrame* audio_frame) {
  event_log_proxy_->LogAudioPlayout(rtp_receiver_->SSRC());
  bool muted = false;
  if (audio_coding_->PlayoutData10Ms(audio_frame->sample_rate_hz_, audio_frame, &muted) == -1) {
    Trace::Add(kTraceError, kTraceVoice, TraceId(),
               "Channel::GetAudioFrame() PlayoutData10Ms() failed!");
    return kError;
  }
  if (muted) AudioFrameOps::MuteFrame(audio_frame);
  // Keeps the low 16 bits: the -1 that GetAudioFrameWithInfo passes becomes 65535.
  audio_frame->id_ = id & 0xFFFF;
  output_speech_type_ = audio_frame->speech_type_;

  {
    // Held during OnData, so SetSink cannot destroy the sink while it is being fed.
    rtc::CritScope lock(&callback_lock_);
    if (audio_sink_) {
      audio_sink_->OnData(audio_frame->data(), audio_frame->samples_per_channel_,
                          audio_frame->sample_rate_hz_, audio_frame->num_channels_,
                          audio_frame->timestamp_);
    }
  }
  float output_gain;
  {
    rtc::CritScope lock(&volume_lock_);
    output_gain = output_gain_;
  }
  // A gain within one percent of 1 is treated as 1, which spares the pass over the samples.
  if (output_gain < 0.99f || output_gain > 1.01f) {
    AudioFrameOps::ScaleFrameWithSaturation(output_gain, audio_frame);
  }
  bool output_file_playing;
  {
    rtc::CritScope lock(&state_lock_);
    output_file_playing = state_.output_file_playing;
  }
  if (output_file_playing) {
    MixAudioWithFile(*audio_frame, audio_frame->sample_rate_hz_);
    // The frame now carries the file's sound, so it must not be reported as muted even if the
    // decoder had nothing.
    muted = false;
  }
  {
    rtc::CritScope lock(&file_lock_);
    if (output_file_recording_ && output_file_recorder_) {
      output_file_recorder_->RecordAudioToFile(*audio_frame);
    }
  }
  output_audio_level_.ComputeLevel(*audio_frame);

  if (capture_start_rtp_time_stamp_ < 0) {
    // A negative start means that no timestamp has been taken yet. A timestamp of 0 is read as no
    // audio decoded so far, and the frame is returned without elapsed or NTP time.
    if (audio_frame->timestamp_ == 0) return muted ? kMuted : kNormal;
    capture_start_rtp_time_stamp_ = audio_frame->timestamp_;
  }
  std::optional<AudioSdpFormat> format = audio_coding_->ReceiveFormat();
  // Timestamps advance at the RTP clock rate, which can differ from the sampling rate: G.722
  // samples at 16000 Hz but has an RTP clock of 8000. The playout frequency is the fallback when
  // no format is known.
  int rate_hz = format && format->clockrate_hz > 0 ? format->clockrate_hz
                                                    : audio_coding_->PlayoutFrequency();
  // Below 1000 the integer division rate_hz / 1000 would give 0 and the next division would fail.
  if (rate_hz >= 1000) {
    // Unwrapping carries the 32-bit timestamp into 64 bits, so elapsed time keeps growing past a
    // wrap. At 48000 Hz, 96000 ticks after the start are 96000 / 48 = 2000 ms.
    const int64_t unwrapped = rtp_ts_wraparound_handler_.Unwrap(audio_frame->timestamp_);
    const int64_t elapsed_ms = (unwrapped - capture_start_rtp_time_stamp_) / (rate_hz / 1000);
    audio_frame->elapsed_time_ms_ = elapsed_ms;
    rtc::CritScope lock(&ts_stats_lock_);
    audio_frame->ntp_time_ms_ = ntp_estimator_.Estimate(audio_frame->timestamp_);
    // Without a usable estimate the previous capture start is kept.
    if (audio_frame->ntp_time_ms_ > 0) {
      capture_start_ntp_time_ms_ = audio_frame->ntp_time_ms_ - elapsed_ms;
    }
  }
  return muted ? kMuted : kNormal;
}

MixerParticipant::AudioFrameInfo Channel::GetAudioFrameWithInfo(int sample_rate_hz,
                                                                 AudioFrame* audio_frame) {
  audio_frame->sample_rate_hz_ = sample_rate_hz;
  const AudioFrameInfo info = GetAudioFrameWithMuted(-1, audio_frame);
  // The base call may answer with other values of the enum; this caller is promised just the
  // three.
  return info == kNormal || info == kMuted ? info : kError;
}

// Returns the highest rate among receiving, playout and a playing file, so that none has to be
// downsampled: 16000, 48000 and a file at 32000 give 48000.
int32_t Channel::NeededFrequency(int32_t id) const {
  Trace::Add(kTraceStream, kTraceVoice, TraceId(), "Channel::NeededFrequency(id=%d)", id);
  int highest = std::max(audio_coding_->ReceiveFrequency(), audio_coding_->PlayoutFrequency());
  bool output_file_playing;
  {
    rtc::CritScope lock(&state_lock_);
    output_file_playing = state_.output_file_playing;
  }
  if (output_file_playing) {
    rtc::CritScope lock(&file_lock_);
    if (output_file_player_) highest = std::max(highest, output_file_player_->Frequency());
  }
  return highest;
}

// Synchronisation and delay.

void Channel::UpdatePlayoutTimestamp(bool rtcp) {
  // Works out which RTP timestamp is being heard now: the coding module's position less what still
  // waits in the device. With timestamp 960000, a 50 ms delay and a 48000 Hz clock that is 960000
  // - 50 * 48 = 957600. The unsigned subtraction wraps just as RTP timestamps do.
  std::optional<uint32_t> jitter_buffer_playout_timestamp = audio_coding_->PlayoutTimestamp();
  {
    rtc::CritScope lock(&video_sync_lock_);
    jitter_buffer_playout_timestamp_ = jitter_buffer_playout_timestamp;
  }
  // Without a position there is nothing to compute, and the earlier timestamp and delay stay in
  // force.
  if (!jitter_buffer_playout_timestamp) return;
  uint16_t delay_ms = 0;
  if (audio_device_module_->PlayoutDelay(&delay_ms) == -1) {
    Trace::Add(kTraceWarning, kTraceVoice, TraceId(),
               "Channel::UpdatePlayoutTimestamp() failed to read playout delay from the ADM");
    SetLastError(9033, kTraceError, "UpdatePlayoutTimestamp() failed to retrieve playout delay");
    return;
  }
  std::optional<AudioSdpFormat> format = audio_coding_->ReceiveFormat();
  const int rate_hz = format && format->clockrate_hz > 0 ? format->clockrate_hz
                                                          : audio_coding_->PlayoutFrequency();
  const uint32_t playout_timestamp =
      *jitter_buffer_playout_timestamp - static_cast<uint32_t>(delay_ms) * (rate_hz / 1000);
  Trace::Add(kTraceStream, kTraceVoice, TraceId(),
             "Channel::UpdatePlayoutTimestamp() => playoutTimestamp = %lu",
             static_cast<unsigned long>(playout_timestamp));
  rtc::CritScope lock(&video_sync_lock_);
  // RTCP arrivals update the delay only, so GetPlayoutTimestamp keeps the value of the last RTP
  // packet.
  if (!rtcp) playout_timestamp_rtp_ = playout_timestamp;
  playout_delay_ms_ = delay_ms;
}

uint32_t Channel::GetPlayoutTimestamp() {
  rtc::CritScope lock(&video_sync_lock_);
  return playout_timestamp_rtp_;
}

// Adds the coding module's filtered delay and the device delay last read by
// UpdatePlayoutTimestamp, both in milliseconds.
uint32_t Channel::GetDelayEstimate() const {
  rtc::CritScope lock(&video_sync_lock_);
  return static_cast<uint32_t>(audio_coding_->FilteredCurrentDelayMs()) + playout_delay_ms_;
}

int32_t Channel::SetMinimumPlayoutDelay(int delay_ms) {
  Trace::Add(kTraceInfo, kTraceVoice, TraceId(), "Channel::SetMinimumPlayoutDelay()");
  // The cast covers both ends in one test: -1 becomes 4294967295 and is refused like 10001, while
  // 0 and 10000 pass.
  if (static_cast<unsigned int>(delay_ms) > kMaxPlayoutDelayMs) {
    SetLastError(8005, kTraceError, "SetMinimumPlayoutDelay() invalid min delay");
    return -1;
  }
  if (audio_coding_->SetMinimumPlayoutDelay(delay_ms) != 0) {
    SetLastError(10027, kTraceError, "SetMinimumPlayoutDelay() failed to set min playout delay");
    return -1;
  }
  return 0;
}

int32_t Channel::SetSyncDesiredDelay(int delay_ms) {
  Trace::Add(kTraceInfo, kTraceVoice, TraceId(), "Channel::SetSyncDesiredDelay()");
  if (static_cast<unsigned int>(delay_ms) > kMaxPlayoutDelayMs) {
    SetLastError(8005, kTraceError, "SetSyncDesiredDelay() invalid desired delay");
    return -1;
  }
  // Sets the base minimum, which the coding module takes separately from the minimum set by
  // SetMinimumPlayoutDelay.
  if (audio_coding_->SetBaseMinimumPlayoutDelay(delay_ms) != 0) {
    SetLastError(10027, kTraceError, "SetSyncDesiredDelay() failed to set desired delay");
    return -1;
  }
  return 0;
}

void Channel::SetChannelPlayoutGain(float gain) {
  rtc::CritScope lock(&volume_lock_);
  output_gain_ = gain;
}

// Receive codecs.

void Channel::SetReceiveCodecs(const std::map<int, AudioSdpFormat>& codecs) {
  // The registry and the coding module must know the same codecs: ReceivePacket drops payload
  // types that the registry lacks, and the coding module decodes the rest.
  rtp_payload_registry_->SetAudioReceivePayloads(codecs);
  audio_coding_->SetReceiveCodecs(codecs);
}

int32_t Channel::SetRecPayloadType(const CodecInst& codec) {
  return SetRecPayloadType(codec.pltype, CodecInstToAudioSdpFormat(codec));
}

// Adds a mapping, or removes one when payload_type is -1, in the RTP receiver first and then in
// the coding module. It is refused during playout.
int32_t Channel::SetRecPayloadType(int payload_type, const AudioSdpFormat& format) {
  Trace::Add(kTraceInfo, kTraceVoice, TraceId(), "Channel::SetRecPayloadType()");
  if (Playing()) {
    SetLastError(8020, kTraceError, "SetRecPayloadType() unable to set PT while playing");
    return -1;
  }
  const CodecInst codec = AudioSdpFormatToCodecInst(payload_type, format);
  if (payload_type == -1) {
    // Removal goes by codec: the registry finds the number under which the codec is registered. If
    // it finds none, the receiver is asked to remove -1 and the coding module 255.
    int8_t registered = -1;
    if (rtp_payload_registry_->FindReceivePayloadType(codec, &registered) == -1) registered = -1;
    const uint8_t pltype = static_cast<uint8_t>(registered);  // 255 when none.
    if (rtp_receiver_->RemoveReceivePayload(static_cast<int8_t>(pltype)) != 0) {
      SetLastError(10026, kTraceError, "SetRecPayloadType() RTP/RTCP-module deregistration failed");
      return -1;
    }
    if (audio_coding_->UnregisterReceiveCodec(pltype) != 0) {
      SetLastError(10027, kTraceError, "SetRecPayloadType() ACM deregistration failed - 1");
      return -1;
    }
    return 0;
  }
  if (rtp_receiver_->RegisterReceivePayload(codec) != 0) {
    // A refusal may come from an older mapping of this number, so that one is removed and the
    // registration tried once more. The coding module gets the same second chance below.
    rtp_receiver_->RemoveReceivePayload(static_cast<int8_t>(payload_type));
    if (rtp_receiver_->RegisterReceivePayload(codec) != 0) {
      SetLastError(10026, kTraceError, "SetRecPayloadType() RTP/RTCP-module registration failed");
      return -1;
    }
  }
  if (!audio_coding_->RegisterReceiveCodec(payload_type, format)) {
    audio_coding_->UnregisterReceiveCodec(static_cast<uint8_t>(payload_type));
    if (!audio_coding_->RegisterReceiveCodec(payload_type, format)) {
      SetLastError(10027, kTraceError, "SetRecPayloadType() ACM registration failed - 1");
      return -1;
    }
  }
  return 0;
}

// Looks up the number for the codec described in `codec` and writes it to pltype; on failure the
// record is left unchanged.
int32_t Channel::GetRecPayloadType(CodecInst& codec) {
  int8_t payload_type = -1;
  if (rtp_payload_registry_->FindReceivePayloadType(codec, &payload_type) != 0) {
    SetLastError(10026, kTraceWarning, "GetRecPayloadType() failed to retrieve RX payload type");
    return -1;
  }
  codec.pltype = payload_type;
  return 0;
}

int32_t Channel::GetRecCodec(CodecInst& codec) { return audio_coding_->ReceiveCodec(&codec); }

// Statistics.

int Channel::GetRTPStatistics(CallStatistics& stats) {
  // Starts from a fresh record, so the receive fields keep their defaults when nothing has come
  // from the remote SSRC yet.
  stats = CallStatistics();
  StreamStatistician* statistician = rtp_receive_statistics_->GetStatistician(rtp_receiver_->SSRC());
  if (statistician) {
    RtcpStatistics statistics;
    statistician->GetStatistics(&statistics, rtp_rtcp_module_->RTCP() == RtcpMode::kOff);
    stats.fractionLost = statistics.fraction_lost;
    stats.cumulativeLost = statistics.cumulative_lost;
    stats.extendedMax = statistics.extended_highest_sequence_number;
    stats.jitterSamples = statistics.jitter;
    size_t bytes_received = 0;
    uint32_t packets_received = 0;
    statistician->GetDataCounters(&bytes_received, &packets_received);
    stats.bytesReceived = bytes_received;
    stats.packetsReceived = static_cast<int>(packets_received);
  }
  stats.rttMs = GetRTT(true);
  StreamDataCounters rtp_counters;
  StreamDataCounters rtx_counters;
  rtp_rtcp_module_->GetSendStreamDataCounters(&rtp_counters, &rtx_counters);
  // Counts everything sent as RTP, including headers, padding and RTX, so it exceeds the media
  // bytes of ChannelProxy::GetSendByteCounts.
  stats.bytesSent = rtp_counters.transmitted.payload_bytes + rtp_counters.transmitted.header_bytes +
                    rtp_counters.transmitted.padding_bytes + rtx_counters.transmitted.payload_bytes +
                    rtx_counters.transmitted.header_bytes + rtx_counters.transmitted.padding_bytes;
  stats.packetsSent =
      static_cast<int>(rtp_counters.transmitted.packets + rtx_counters.transmitted.packets);
  // Taken only for the last field, which GetAudioFrameWithMuted writes under the same lock on the
  // playout side.
  rtc::CritScope lock(&ts_stats_lock_);
  stats.capture_start_ntp_time_ms_ = capture_start_ntp_time_ms_;
  return 0;
}

int Channel::GetRemoteRTCPReportBlocks(std::vector<ReportBlock>* report_blocks) {
  if (report_blocks == nullptr) {
    SetLastError(8005, kTraceError, "GetRemoteRTCPReportBlock()s invalid report_blocks.");
    return -1;
  }
  std::vector<RTCPReportBlock> rtcp_report_blocks;
  if (rtp_rtcp_module_->RemoteRTCPStat(&rtcp_report_blocks) != 0) return -1;
  for (const RTCPReportBlock& block : rtcp_report_blocks) {
    ReportBlock report;
    report.sender_SSRC = block.sender_ssrc;
    report.source_SSRC = block.source_ssrc;
    report.fraction_lost = block.fraction_lost;
    report.cumulative_num_packets_lost = block.packets_lost;
    report.extended_highest_sequence_number = block.extended_highest_sequence_number;
    report.interarrival_jitter = block.jitter;
    report.last_SR_timestamp = block.last_sender_report_timestamp;
    report.delay_since_last_SR = block.delay_since_last_sender_report;
    // Blocks are appended and the vector is not cleared, so a caller wanting only the current ones
    // passes an empty vector.
    report_blocks->push_back(report);
  }
  return 0;
}

int Channel::GetNetworkStatistics(VoiceNetworkStatistics& stats) {
  return audio_coding_->GetNetworkStatistics(&stats);
}

void Channel::GetDecodingCallStatistics(AudioDecodingCallStats* stats) const {
  audio_coding_->GetDecodingCallStatistics(stats);
}

int8_t Channel::PlayoutSpeechLevel() const { return output_audio_level_.Level(); }

int16_t Channel::PlayoutSpeechLevelFullScale() const { return output_audio_level_.LevelFullRange(); }

bool Channel::GetReceivedPacketStats(PacketTrackerSummary* summary) {
  // The tracker reports success as 0, which becomes true here.
  return received_packet_tracker_->Summarize(summary) == 0;
}

bool Channel::GetAudioRedReceiveSummary(AudioRedReceiveSummary* summary, int id) {
  return audio_red_receiver_->GetReceiveSummary(summary, id);
}

void Channel::SetSink(std::unique_ptr<AudioSinkInterface> sink) {
  // The former sink is destroyed under the lock that covers its OnData calls, so none can still be
  // running on it.
  rtc::CritScope lock(&callback_lock_);
  audio_sink_ = std::move(sink);
}

}  // namespace voe
}  // namespace webrtc
