/*
 * Sets up the engine, takes RTP packets in and answers the control and statistics calls of a
 * stream. A packet has its timestamp scaled, is split if it is RED, gives up its DTMF events and
 * is parsed into frames by its decoder before it reaches the packet buffer; the receiver report,
 * the NACK tracker and the delay manager are fed on the way. When a new stream or a buffer flush
 * brings another rate or channel count, SetSampleRateAndChannels rebuilds the signal-processing
 * objects together. Public methods take crit_sect_, and the private helpers rely on it being held.
 */
#include "webrtc/modules/audio_coding/neteq/neteq_impl.h"

#include <string.h>

#include <algorithm>

#include "webrtc/common_audio/sig_proc_init.h"
#include "webrtc/modules/rtp_rtcp/source/audio_chain_stats_impl.h"
#include "webrtc/rtc_base/checked_div_exact.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/trace_event.h"

namespace webrtc {
namespace {

// Each of these rates is a multiple of 8000, so fs / 8000 is exactly 1, 2, 4 or 6 and a
// millisecond is a whole number of samples. 44100 would be cut to a multiplier of 5 and give wrong
// frame sizes.
bool IsSupportedRate(int fs_hz) {
  return fs_hz == 8000 || fs_hz == 16000 || fs_hz == 32000 || fs_hz == 48000;
}

}  // namespace

std::unique_ptr<NetEq> NetEq::Create(const NetEqConfig& config,
                                     const rtc::scoped_refptr<AudioDecoderFactory>& decoder_factory) {
  return std::make_unique<NetEqImpl>(config, NetEqImpl::Dependencies(config, decoder_factory));
}

// Members are initialised in the order they are declared, whatever the order here. tick_timer has
// to be declared before the parts that take it, delay_peak_detector before delay_manager, and
// decoder_database before timestamp_scaler.
NetEqImpl::Dependencies::Dependencies(const NetEqConfig& config,
                                      const rtc::scoped_refptr<AudioDecoderFactory>& decoder_factory)
    : tick_timer(std::make_unique<TickTimer>()),
      buffer_level_filter(std::make_unique<BufferLevelFilter>()),
      decoder_database(std::make_unique<DecoderDatabase>(decoder_factory)),
      delay_peak_detector(std::make_unique<DelayPeakDetector>(tick_timer.get())),
      delay_manager(std::make_unique<DelayManager>(config.max_packets_in_buffer, delay_peak_detector.get(),
                                                   tick_timer.get())),
      dtmf_buffer(std::make_unique<DtmfBuffer>(config.sample_rate_hz)),
      dtmf_tone_generator(std::make_unique<DtmfToneGenerator>()),
      packet_buffer(std::make_unique<NetEqPacketBuffer>(config.max_packets_in_buffer, tick_timer.get())),
      red_payload_splitter(std::make_unique<RedPayloadSplitter>()),
      timestamp_scaler(std::make_unique<TimestampScaler>(*decoder_database)),
      accelerate_factory(std::make_unique<AccelerateFactory>()),
      expand_factory(std::make_unique<ExpandFactory>()),
      preemptive_expand_factory(std::make_unique<PreemptiveExpandFactory>()) {}

NetEqImpl::Dependencies::~Dependencies() = default;

// Moving a unique_ptr leaves the object where it is, so the raw pointers the dependencies were
// given to one another stay valid here.
NetEqImpl::NetEqImpl(const NetEqConfig& config, Dependencies&& deps)
    : tick_timer_(std::move(deps.tick_timer)),
      buffer_level_filter_(std::move(deps.buffer_level_filter)),
      decoder_database_(std::move(deps.decoder_database)),
      delay_manager_(std::move(deps.delay_manager)),
      delay_peak_detector_(std::move(deps.delay_peak_detector)),
      dtmf_buffer_(std::move(deps.dtmf_buffer)),
      dtmf_tone_generator_(std::move(deps.dtmf_tone_generator)),
      packet_buffer_(std::move(deps.packet_buffer)),
      red_payload_splitter_(std::move(deps.red_payload_splitter)),
      timestamp_scaler_(std::move(deps.timestamp_scaler)),
      vad_(std::make_unique<PostDecodeVad>()),
      expand_factory_(std::move(deps.expand_factory)),
      accelerate_factory_(std::move(deps.accelerate_factory)),
      preemptive_expand_factory_(std::move(deps.preemptive_expand_factory)),
      decoded_buffer_(new int16_t[kDecodedBufferSamples]),
      background_noise_mode_(config.background_noise_mode),
      playout_mode_(config.playout_mode),
      enable_fast_accelerate_(config.enable_fast_accelerate),
      enable_muted_state_(config.enable_muted_state),
      clock_(Clock::GetRealTimeClock()) {
  rtc::CritScope lock(&crit_sect_);
  random_vector_.Reset();
  random_vector_.set_seed_increment(1);
  // A provisional start: the first packet initialises the statistics again with its own sequence
  // number.
  rtcp_.Init(0);
  RTC_LOG(LS_INFO) << "NetEq config: " << config.ToString();
  int fs = config.sample_rate_hz;
  if (!IsSupportedRate(fs)) {
    RTC_LOG(LS_ERROR) << "Sample rate " << fs << " Hz not supported. " << "Changing to 8000 Hz.";
    fs = 8000;
  }
  delay_manager_->SetMaximumDelay(config.max_delay_ms);
  fs_hz_ = fs;
  fs_mult_ = fs / 8000;
  // SetSampleRateAndChannels does not touch this field, so it gets its starting value here.
  last_output_sample_rate_hz_ = fs;
  output_size_samples_ = static_cast<size_t>(80 * fs_mult_);
  decoder_frame_length_ = static_cast<size_t>(240 * fs_mult_);
  SigProcInit();
  // Starts as mono; a packet whose decoder has another channel count or rate triggers the same
  // call again.
  SetSampleRateAndChannels(fs, 1);
  if (config.enable_post_decode_vad)
    vad_->Enable();
}

NetEqImpl::~NetEqImpl() = default;

// Replaces everything whose size or state depends on the rate or channel count; audio still in the
// old sync buffer is lost. The rate must be one that IsSupportedRate accepts. At 16000 Hz,
// fs_mult_ is 2, a 10 ms output block is 160 samples and the assumed decoder frame is 480 samples,
// or 30 ms.
void NetEqImpl::SetSampleRateAndChannels(int fs_hz, size_t channels) {
  RTC_LOG(LS_VERBOSE) << "SetSampleRateAndChannels " << fs_hz << " " << channels;
  fs_hz_ = fs_hz;
  fs_mult_ = fs_hz / 8000;
  output_size_samples_ = static_cast<size_t>(80 * fs_mult_);
  decoder_frame_length_ = static_cast<size_t>(240 * fs_mult_);
  // This also ends a comfort-noise mode, which would otherwise keep GetPlayoutTimestamp from
  // answering.
  last_mode_ = kModeNormal;

  mute_factor_array_.reset(new int16_t[channels]);
  // 16384 is 1.0 in Q14, so each channel starts unmuted.
  std::fill_n(mute_factor_array_.get(), channels, static_cast<int16_t>(16384));

  if (ComfortNoiseDecoder* cng = decoder_database_->GetActiveCngDecoder())
    cng->Reset();
  vad_->Init();

  algorithm_buffer_ = std::make_unique<AudioMultiVector>(channels);
  // 8640 samples at 8 kHz are 1080 ms; the multiplier keeps that duration at every rate, for
  // example 51840 samples at 48 kHz.
  sync_buffer_ = std::make_unique<SyncBuffer>(channels, static_cast<size_t>(8640 * fs_mult_));
  background_noise_ = std::make_unique<BackgroundNoise>(channels);
  background_noise_->set_mode(static_cast<NetEqConfig::BackgroundNoiseMode>(background_noise_mode_));
  random_vector_.Reset();

  // Has to follow the new sync buffer and background noise, which Expand is built on, and come
  // before the next line, which asks Expand for its overlap.
  UpdatePlcComponents(fs_hz, channels);
  // Stepping the read index back leaves one overlap's worth of samples ahead of it in the fresh
  // buffer, ready for cross-fading with what is added next.
  sync_buffer_->set_next_index(sync_buffer_->next_index() - expand_->overlap_length());

  // These objects are handed the background noise, Expand or sync buffer made above, so they are
  // replaced in the same pass; keeping an old one would leave it tied to a destroyed object.
  normal_ = std::make_unique<Normal>(fs_hz, decoder_database_.get(), *background_noise_, expand_.get());
  accelerate_.reset(accelerate_factory_->Create(fs_hz, channels, *background_noise_));
  preemptive_expand_.reset(
      preemptive_expand_factory_->Create(fs_hz, channels, *background_noise_, expand_->overlap_length()));
  comfort_noise_ = std::make_unique<ComfortNoise>(fs_hz, decoder_database_.get(), sync_buffer_.get());

  // The buffer only grows: going from two channels back to one keeps the larger allocation.
  if (decoded_buffer_length_ < kDecodedBufferSamples * channels) {
    decoded_buffer_length_ = kDecodedBufferSamples * channels;
    decoded_buffer_.reset(new int16_t[decoded_buffer_length_]);
  }
  // The decision logic survives a change of format and is just told the new rate. The objects it
  // is given are not replaced in this method.
  if (!decision_logic_)
    CreateDecisionLogic();
  decision_logic_->SetSampleRate(fs_hz_, output_size_samples_);
}

// Expand comes first because Merge is given a raw pointer to it; the two must be replaced as a
// pair.
void NetEqImpl::UpdatePlcComponents(int fs_hz, size_t channels) {
  expand_.reset(expand_factory_->Create(background_noise_.get(), sync_buffer_.get(), &random_vector_, &stats_,
                                        fs_hz, channels));
  merge_ = std::make_unique<Merge>(fs_hz, channels, expand_.get(), sync_buffer_.get());
}

// Reads the rate, block size and playout mode from the fields, so these must be set beforehand.
// The result can be null for an unknown mode, which SetPlayoutMode checks.
void NetEqImpl::CreateDecisionLogic() {
  decision_logic_ = DecisionLogic::Create(fs_hz_, output_size_samples_, playout_mode_, decoder_database_.get(),
                                          *packet_buffer_, delay_manager_.get(), buffer_level_filter_.get(),
                                          tick_timer_.get());
}

// Fits the packet limit to whether audio is being pulled, then passes the packet on. The different
// internal error codes all become -1 for the caller.
int NetEqImpl::InsertPacket(const RtpHeaderInfo& rtp_header, const uint8_t* payload, size_t length,
                            uint32_t receive_timestamp) {
  rtc::tracing::ScopedTraceEvent trace(rtc::tracing::WebRtcTraceCategory(), "NetEqImpl::InsertPacket");
  rtc::CritScope lock(&crit_sect_);
  // While last_pull_ms_ is 0 the idle check does not apply, so packets that come before a first
  // pull are held to the normal limit.
  const int64_t now_ms = clock_->TimeInMilliseconds();
  // Nobody pulls: keep the buffer small until the pulls resume.
  if (last_pull_ms_ != 0 && now_ms - last_pull_ms_ > kNoPullMs) {
    // Zero means that the normal limit is in force. Saving just once matters: a second save during
    // the same idle spell would record kNoPullMaxPackets as the normal limit.
    if (saved_max_packets_ == 0) {
      int current = 0;
      int maximum = 0;
      packet_buffer_->BufferStat(&current, &maximum);
      saved_max_packets_ = maximum;
      packet_buffer_->SetMaxNumberOfPackets(kNoPullMaxPackets);
    }
  } else if (saved_max_packets_ != 0) {
    // The limit is restored by the first packet inserted after pulls resume, not by the pull
    // itself.
    packet_buffer_->SetMaxNumberOfPackets(static_cast<size_t>(saved_max_packets_));
    saved_max_packets_ = 0;
  }
  if (packet_tracking_)
    packet_tracking_->OnPacketReceived(rtp_header);
  return InsertPacketInternal(rtp_header, payload, length, receive_timestamp) == 0 ? 0 : -1;
}

void NetEqImpl::InsertEmptyPacket(const RtpHeaderInfo& /*rtp_header*/) {
  rtc::CritScope lock(&crit_sect_);
  delay_manager_->RegisterEmptyPacket();
}

// Returns 0 or the code of the first step that failed. Steps already done are not undone: a packet
// refused for its payload type has by then been reported to rtcp_ and to the NACK tracker.
int NetEqImpl::InsertPacketInternal(const RtpHeaderInfo& rtp_header, const uint8_t* payload, size_t length,
                                    uint32_t receive_timestamp) {
  if (!payload || length == 0) {
    RTC_LOG(LS_ERROR) << "InsertPacketInternal" << ": " << "payload is empty";
    return kInvalidPointer;
  }
  NetEqPacketList packet_list;
  {
    NetEqPacket packet;
    packet.payload_type = rtp_header.payload_type;
    packet.sequence_number = rtp_header.sequence_number;
    packet.timestamp = rtp_header.timestamp;
    packet.payload.SetData(payload, length);
    packet_list.push_back(std::move(packet));
  }

  // FlushBuffers sets first_packet_ too, so the packet after a flush restarts the stream even when
  // the SSRC is unchanged.
  bool update_sample_rate_and_channels = first_packet_ || rtp_header.ssrc != ssrc_;
  if (update_sample_rate_and_channels)
    timestamp_scaler_->Reset();

  // A RED packet is only a wrapper whose blocks may have other payload types, so its timestamps
  // are scaled after the split further down.
  if (!decoder_database_->IsRed(rtp_header.payload_type))
    timestamp_scaler_->ToInternal(&packet_list);

  // Copies, because the packets are moved out of the list or erased from it later while these
  // values are needed to the end.
  uint32_t main_timestamp = packet_list.front().timestamp;
  uint8_t main_payload_type = packet_list.front().payload_type;
  uint16_t main_sequence_number = packet_list.front().sequence_number;

  // An arrival time of 0 counts as not set, and no delay is reported for it.
  if (rtp_header.arrival_time_ms != 0) {
    const uint32_t now_ms = static_cast<uint32_t>(clock_->TimeInMilliseconds());
    AudioChainStatsImpl::Global()->AudioDownlinkDelayMS(static_cast<int32_t>(now_ms - rtp_header.arrival_time_ms),
                                                        rtp_header.ssrc);
  }

  // Packets and tones of the previous stream are dropped so that they cannot mix with the new
  // timestamps. The sync buffer's end is moved by the jump between the streams, which needs the
  // old timestamp_, so that field is assigned afterwards. The unsigned difference also works
  // backwards: from 500 to 100 it is 2^32 - 400, and adding that to 900 wraps to 500.
  if (update_sample_rate_and_channels) {
    rtcp_.Init(rtp_header.sequence_number);
    packet_buffer_->Flush();
    dtmf_buffer_->Flush();
    ssrc_ = rtp_header.ssrc;
    sync_buffer_->IncreaseEndTimestamp(main_timestamp - timestamp_);
    timestamp_ = main_timestamp;
    packet_tracking_ = std::make_shared<AudioPacketTracking>(ssrc_, clock_);
  }

  rtcp_.Update(rtp_header, receive_timestamp);

  // The reset precedes the update, or the jump to the new stream's sequence numbers would look
  // like a gap. nack_pending_ mirrors the list for NackPending, which reads it without the lock.
  // The tracker's lag goes to the delay manager as extra delay.
  if (nack_enabled_) {
    if (update_sample_rate_and_channels)
      nack_->Reset();
    nack_->UpdateLastReceivedPacket(rtp_header.sequence_number, rtp_header.timestamp);
    nack_pending_ = nack_->nack_list_size() > 0;
    delay_manager_->SetExtraDelay(nack_->target_lag());
  }

  // SplitRed puts the contained blocks in place of the wrapper, and CheckRedPayloads may remove
  // some of them. An empty list must stop here, since front() is called on it below.
  if (decoder_database_->IsRed(rtp_header.payload_type)) {
    if (!red_payload_splitter_->SplitRed(&packet_list))
      return kRedundancySplitError;
    red_payload_splitter_->CheckRedPayloads(&packet_list, *decoder_database_);
    if (packet_list.empty())
      return kRedundancySplitError;
  }

  // One unknown type refuses the whole list, before events are stored or payloads parsed.
  if (decoder_database_->CheckPayloadTypes(packet_list) == DecoderDatabase::kDecoderNotFound)
    return kUnknownRtpPayloadType;

  // From here the main values describe the first block rather than the RED wrapper, so the delay
  // manager sees the type and timestamp of the audio itself.
  if (decoder_database_->IsRed(rtp_header.payload_type)) {
    timestamp_scaler_->ToInternal(&packet_list);
    main_timestamp = packet_list.front().timestamp;
    main_payload_type = packet_list.front().payload_type;
    main_sequence_number = packet_list.front().sequence_number;
  }

  // DTMF events go to their own buffer and leave the list, so the parsing loop below does not look
  // for an audio decoder for them. erase() already returns the next element; only the other branch
  // advances the iterator.
  for (auto it = packet_list.begin(); it != packet_list.end();) {
    if (!decoder_database_->IsDtmf(it->payload_type)) {
      ++it;
      continue;
    }
    DtmfBuffer::DtmfEvent event;
    if (DtmfBuffer::ParseEvent(it->timestamp, it->payload.data(), it->payload.size(), &event) !=
        DtmfBuffer::kOK)
      return kDtmfParsingError;
    if (dtmf_buffer_->InsertEvent(event) != DtmfBuffer::kOK)
      return kDtmfInsertError;
    it = packet_list.erase(it);
  }

  // The decoder must see the raw bytes now, because ParsePayload takes the payload over by move in
  // the loop below.
  if (!packet_list.empty() && !decoder_database_->IsComfortNoise(main_payload_type)) {
    if (AudioDecoder* decoder = decoder_database_->GetDecoder(main_payload_type)) {
      const NetEqPacket& first = packet_list.front();
      decoder->IncomingPacket(first.payload.data(), first.payload.size(), first.sequence_number, first.timestamp,
                              receive_timestamp);
    }
  }

  // Turns each payload into frames ready to decode. One payload can give several frames: they
  // share its sequence number and type, while each carries its own timestamp.
  NetEqPacketList parsed_packet_list;
  while (!packet_list.empty()) {
    NetEqPacket& packet = packet_list.front();
    const DecoderDatabase::DecoderInfo* info = decoder_database_->GetDecoderInfo(packet.payload_type);
    // A type without a decoder object (a RED block that names RED itself)
    // cannot be parsed.
    if (!info || (!info->IsComfortNoise() && !info->GetDecoder())) {
      RTC_LOG(LS_WARNING) << "SplitAudio unknown payload type";
      return kUnknownRtpPayloadType;
    }
    // A rate NetEq cannot run at (L16 at 44.1 kHz from SDP) is refused here,
    // before it could reach the output path.
    if (!IsSupportedRate(info->SampleRateHz())) {
      RTC_LOG(LS_WARNING) << "InsertPacketInternal" << ": payload type " << static_cast<int>(packet.payload_type)
                          << " decodes at " << info->SampleRateHz() << " Hz, which NetEq cannot play out";
      return kUnknownRtpPayloadType;
    }
    // Comfort noise stays as raw payload. The splice takes the node off the front of packet_list,
    // so this branch makes progress without pop_front.
    if (info->IsComfortNoise()) {
      parsed_packet_list.splice(parsed_packet_list.end(), packet_list, packet_list.begin());
      continue;
    }
    // Only the payload is moved from; the other fields of the packet remain valid for the copies
    // below.
    std::vector<EncodedAudioFrameResult> results =
        info->GetDecoder()->ParsePayload(std::move(packet.payload), packet.timestamp);
    const uint16_t sequence_number = packet.sequence_number;
    const uint8_t payload_type = packet.payload_type;
    const NetEqPacket::Priority original_priority = packet.priority;
    for (EncodedAudioFrameResult& result : results) {
      NetEqPacket new_packet;
      new_packet.sequence_number = sequence_number;
      new_packet.payload_type = payload_type;
      new_packet.timestamp = result.timestamp;
      // The codec level comes from the parsed frame, while the RED level is kept from the source
      // packet so that redundant and primary copies can still be told apart.
      new_packet.priority.codec_level = result.priority;
      new_packet.priority.red_level = original_priority.red_level;
      new_packet.frame = std::move(result.frame);
      parsed_packet_list.push_back(std::move(new_packet));
    }
    packet_list.pop_front();
  }

  // Taken before insertion so that the growth of the buffer shows how many frames this packet
  // brought.
  const size_t number_of_primary_packets_before = packet_buffer_->NumPacketsInBuffer();
  const int ret = packet_buffer_->InsertPacketList(&parsed_packet_list, *decoder_database_,
                                                   &current_rtp_payload_type_, &current_cng_rtp_payload_type_);
  // The buffer was emptied during the insertion, so what it now holds may be in another format.
  // Both flags force the checks that a new stream gets.
  if (ret == NetEqPacketBuffer::kFlushed) {
    new_codec_ = true;
    update_sample_rate_and_channels = true;
  } else if (ret != NetEqPacketBuffer::kOK) {
    return kOtherError;
  }

  // Cleared only after a successful insertion: if the first packet is refused, the next one still
  // starts the stream from scratch.
  if (first_packet_) {
    first_packet_ = false;
    new_codec_ = true;
  }

  // The format is taken from the packet that will be played next, which need not be the one just
  // inserted. Comfort noise counts as one channel.
  if (update_sample_rate_and_channels && !packet_buffer_->Empty()) {
    const NetEqPacket* next_packet = packet_buffer_->PeekNextPacket();
    const DecoderDatabase::DecoderInfo* info = decoder_database_->GetDecoderInfo(next_packet->payload_type);
    if (info) {
      size_t channels = 1;
      if (!info->IsComfortNoise() && info->GetDecoder())
        channels = info->GetDecoder()->Channels();
      // The comparison matters because a rebuild throws away decoded audio; a new SSRC in the same
      // format keeps it.
      if (info->SampleRateHz() != fs_hz_ || channels != algorithm_buffer_->Channels())
        SetSampleRateAndChannels(info->SampleRateHz(), channels);
      if (nack_enabled_)
        nack_->UpdateSampleRate(fs_hz_);
    }
  }

  // Arrival times around comfort noise and DTMF say little about the network, so they are kept out
  // of the delay estimate. At -1 the marker is cleared and the inter-arrival count restarted, and
  // this packet gives no update; the next ordinary one can.
  delay_manager_->LastDecodedWasCngOrDtmf(decoder_database_->IsComfortNoise(main_payload_type) ||
                                          decoder_database_->IsDtmf(main_payload_type));
  if (delay_manager_->last_pack_cng_or_dtmf() != 0) {
    if (delay_manager_->last_pack_cng_or_dtmf() == -1) {
      delay_manager_->set_last_pack_cng_or_dtmf(0);
      delay_manager_->ResetPacketIatCount();
    }
  } else {
    // Estimates the audio in one RTP packet from the growth of the buffer. Two new frames of 160
    // samples at 8 kHz make 320 samples, or 40 ms. No growth, as after a flush or a duplicate,
    // leaves the old length in place.
    const size_t after = packet_buffer_->NumPacketsInBuffer();
    if (after > number_of_primary_packets_before) {
      const size_t packet_length_samples = (after - number_of_primary_packets_before) * decoder_frame_length_;
      if (packet_length_samples != decision_logic_->packet_length_samples()) {
        decision_logic_->set_packet_length_samples(packet_length_samples);
        delay_manager_->SetPacketAudioLength(static_cast<int>(packet_length_samples * 1000 / fs_hz_));
      }
    }
    // The signed difference copes with wraparound: 10 against 4294967290 gives 16 and passes. A
    // packet older than timestamp_ gives a negative value and is left out, as is the one that
    // starts a new codec.
    if (static_cast<int32_t>(main_timestamp - timestamp_) >= 0 && !new_codec_)
      delay_manager_->Update(main_sequence_number, main_timestamp, fs_hz_);
  }
  LogPacketsIn(main_sequence_number);
  return 0;
}

// The shifted values are in Q8, so a target level of 640, meaning 2.5 packets, is logged as 2.
void NetEqImpl::LogPacketsIn(uint16_t main_sequence_number) const {
  RTC_LOG(LS_VERBOSE) << "NetEQPackets IN buf.len=" << packet_buffer_->NumPacketsInBuffer() << ", ssrc=" << ssrc_
                      << ", new_seq=" << main_sequence_number
                      << ", targetLevel=" << (delay_manager_->TargetLevel() >> 8)
                      << ", baseLevel=" << delay_manager_->base_target_level()
                      << ", basebuf=" << (buffer_level_filter_->filtered_current_level() >> 8)
                      << ", cur_iat=" << delay_manager_->last_iat_packets()
                      << ", cumu_iat=" << (delay_manager_->iat_cumulative_sum() >> 8)
                      << ", max_cumu_iat=" << (delay_manager_->max_iat_cumulative_sum() >> 8)
                      << ", last_op=" << last_operation_ << ", expdrate=" << stats_.ExpandRatePercentSinceReport()
                      << ", expandcum=" << decision_logic_->num_consecutive_expands();
}

void NetEqImpl::SetCodecs(const std::map<int, AudioSdpFormat>& codecs) {
  rtc::CritScope lock(&crit_sect_);
  // Packets waiting under a changed type were encoded for the previous format and would otherwise
  // go to the wrong decoder.
  for (int payload_type : decoder_database_->SetCodecs(codecs))
    packet_buffer_->DiscardPacketsWithPayloadType(static_cast<uint8_t>(payload_type));
}

int NetEqImpl::RegisterPayloadType(AudioDecoderKind kind, const std::string& name, uint8_t rtp_payload_type) {
  rtc::CritScope lock(&crit_sect_);
  RTC_LOG(LS_VERBOSE) << "RegisterPayloadType " << static_cast<int>(rtp_payload_type) << " "
                      << static_cast<int>(kind);
  return decoder_database_->RegisterPayload(rtp_payload_type, kind, name) == DecoderDatabase::kOK ? 0 : -1;
}

int NetEqImpl::RegisterExternalDecoder(AudioDecoder* decoder, AudioDecoderKind kind,
                                       const std::string& codec_name, uint8_t rtp_payload_type) {
  rtc::CritScope lock(&crit_sect_);
  RTC_LOG(LS_VERBOSE) << "RegisterExternalDecoder " << static_cast<int>(rtp_payload_type) << " "
                      << static_cast<int>(kind);
  if (!decoder) {
    RTC_LOG(LS_ERROR) << "Cannot register external decoder with NULL pointer";
    return -1;
  }
  return decoder_database_->InsertExternal(rtp_payload_type, kind, codec_name, decoder) == DecoderDatabase::kOK
             ? 0
             : -1;
}

bool NetEqImpl::RegisterPayloadType(int rtp_payload_type, const AudioSdpFormat& audio_format) {
  RTC_LOG(LS_VERBOSE) << "NetEqImpl::RegisterPayloadType: payload type " << rtp_payload_type << ", codec "
                      << audio_format;
  rtc::CritScope lock(&crit_sect_);
  return decoder_database_->RegisterPayload(rtp_payload_type, audio_format) == DecoderDatabase::kOK;
}

int NetEqImpl::RemovePayloadType(uint8_t rtp_payload_type) {
  rtc::CritScope lock(&crit_sect_);
  const int ret = decoder_database_->Remove(rtp_payload_type);
  // An absent type counts as success, since the wanted state is already reached. Buffered packets
  // of the type go too, as no decoder is left for them.
  if (ret == DecoderDatabase::kOK || ret == DecoderDatabase::kDecoderNotFound) {
    packet_buffer_->DiscardPacketsWithPayloadType(rtp_payload_type);
    return 0;
  }
  return -1;
}

void NetEqImpl::RemoveAllPayloadTypes() {
  rtc::CritScope lock(&crit_sect_);
  decoder_database_->RemoveAll();
}

bool NetEqImpl::SetMinimumDelay(int delay_ms) {
  rtc::CritScope lock(&crit_sect_);
  if (delay_ms < 0 || delay_ms >= 10000)
    return false;
  // Inside the accepted range the delay manager still has the last word and may return false.
  return delay_manager_->SetMinimumDelay(delay_ms);
}

bool NetEqImpl::SetSyncDesiredDelay(int /*delay_ms*/) {
  rtc::CritScope lock(&crit_sect_);
  return true;
}

bool NetEqImpl::SetMaximumDelay(int delay_ms) {
  rtc::CritScope lock(&crit_sect_);
  if (delay_ms < 0 || delay_ms >= 10000)
    return false;
  return delay_manager_->SetMaximumDelay(delay_ms);
}

int NetEqImpl::LeastRequiredDelayMs() const {
  rtc::CritScope lock(&crit_sect_);
  return delay_manager_->least_required_delay_ms();
}

int NetEqImpl::TargetDelay() {
  rtc::CritScope lock(&crit_sect_);
  // The target level is in packets in Q8, and the product is formed before the shift. With
  // 240-sample frames and a level of 512, which is two packets, this gives 480 samples, or 60 ms
  // at 8 kHz. The 64-bit operand keeps the product from overflowing.
  const int64_t samples = static_cast<int64_t>(decoder_frame_length_) * delay_manager_->TargetLevel() >> 8;
  return static_cast<int>(samples / rtc::CheckedDivExact(fs_hz_, 1000));
}

int NetEqImpl::CurrentDelayMs() const {
  rtc::CritScope lock(&crit_sect_);
  if (fs_hz_ == 0)
    return 0;
  // Adds the audio still waiting in packets to the decoded samples not yet played.
  const size_t samples = packet_buffer_->NumSamplesInBuffer(decoder_frame_length_) + sync_buffer_->FutureLength();
  return static_cast<int>(samples / static_cast<size_t>(rtc::CheckedDivExact(fs_hz_, 1000)));
}

int NetEqImpl::FilteredCurrentDelayMs() const {
  rtc::CritScope lock(&crit_sect_);
  // Unlike CurrentDelayMs, this uses the smoothed packet level, while the decoded part is exact.
  // At 8 kHz, 80 future samples plus 240 * 384 >> 8 = 360 make 440 samples, or 55 ms.
  const int64_t samples =
      static_cast<int64_t>(sync_buffer_->FutureLength()) +
      (static_cast<int64_t>(decoder_frame_length_) * buffer_level_filter_->filtered_current_level() >> 8);
  return static_cast<int>(samples / rtc::CheckedDivExact(fs_hz_, 1000));
}

void NetEqImpl::SetPlayoutMode(int mode) {
  rtc::CritScope lock(&crit_sect_);
  // Setting the same mode again is a no-op, which keeps the state the decision logic has built up.
  if (mode != playout_mode_) {
    playout_mode_ = mode;
    CreateDecisionLogic();
    // A mode without a logic is the caller's error; the normal one keeps
    // the stream playing.
    if (!decision_logic_) {
      RTC_LOG(LS_ERROR) << "SetPlayoutMode: unknown playout mode " << mode;
      playout_mode_ = NetEqConfig::kPlayoutOn;
      CreateDecisionLogic();
    }
    // A freshly made logic is given the current rate and block size, as SetSampleRateAndChannels
    // does for the first one.
    decision_logic_->SetSampleRate(fs_hz_, output_size_samples_);
  }
}

int NetEqImpl::PlayoutMode() const {
  rtc::CritScope lock(&crit_sect_);
  return playout_mode_;
}

// stats must not be null here, unlike in the two RTCP getters. nack_ is read only while NACK is
// enabled, because DisableNack destroys the tracker. The logged expand rate is in Q14, so 16384
// prints as 1.
int NetEqImpl::NetworkStatistics(NetEqNetworkStatistics* stats) {
  rtc::CritScope lock(&crit_sect_);
  const size_t total_samples_in_buffers =
      packet_buffer_->NumSamplesInBuffer(decoder_frame_length_) + sync_buffer_->FutureLength();
  stats->ssrc = ssrc_;
  stats_.GetNetworkStatistics(fs_hz_, total_samples_in_buffers, decoder_frame_length_,
                              nack_enabled_ ? nack_->target_lag() : 0, *delay_manager_,
                              decision_logic_->packet_length_samples(), stats);
  RTC_LOG(LS_VERBOSE) << "#neteq ser " << stats->speech_expand_rate / 16384.0f << " target_ms "
                      << stats->preferred_buffer_size_ms << " current_real_ms  " << stats->current_buffer_size_ms;
  return 0;
}

void NetEqImpl::GetRtcpStatistics(RtcpStatistics* stats) {
  rtc::CritScope lock(&crit_sect_);
  if (stats)
    rtcp_.GetStatistics(false, stats);
}

// The true flag leaves the fraction-lost baseline alone, so reading here does not shorten the
// interval of the next real report.
void NetEqImpl::GetRtcpStatisticsNoReset(RtcpStatistics* stats) {
  rtc::CritScope lock(&crit_sect_);
  if (stats)
    rtcp_.GetStatistics(true, stats);
}

void NetEqImpl::EnableVad() {
  rtc::CritScope lock(&crit_sect_);
  vad_->Enable();
}

void NetEqImpl::DisableVad() {
  rtc::CritScope lock(&crit_sect_);
  vad_->Disable();
}

std::optional<uint32_t> NetEqImpl::GetPlayoutTimestamp() const {
  rtc::CritScope lock(&crit_sect_);
  if (first_packet_ || last_mode_ == kModeRfc3389Cng || last_mode_ == kModeCodecInternalCng)
    return std::nullopt;
  // playout_timestamp_ runs on the internal sample-rate scale. Converting it back matters for
  // codecs such as G.722, whose RTP clock is 8000 although the audio is 16 kHz.
  return timestamp_scaler_->ToExternal(playout_timestamp_);
}

int NetEqImpl::last_output_sample_rate_hz() const {
  rtc::CritScope lock(&crit_sect_);
  return last_output_sample_rate_hz_;
}

std::optional<CodecInst> NetEqImpl::GetDecoder(int payload_type) const {
  rtc::CritScope lock(&crit_sect_);
  // The range is checked before the cast to uint8_t; otherwise 256 would turn into 0 and find the
  // wrong decoder.
  if (payload_type < 0 || payload_type > 127)
    return std::nullopt;
  const DecoderDatabase::DecoderInfo* info = decoder_database_->GetDecoderInfo(static_cast<uint8_t>(payload_type));
  if (!info)
    return std::nullopt;
  CodecInst ci = {};
  ci.pltype = payload_type;
  // strncpy writes no terminator when the name fills the space, so the last byte is set by hand;
  // longer names are cut.
  strncpy(ci.plname, info->get_name().c_str(), sizeof(ci.plname) - 1);
  ci.plname[sizeof(ci.plname) - 1] = 0;
  // Comfort noise is not asked for an AudioDecoder, and any entry without one reports a single
  // channel. RED and DTMF take their frequency from a constant and from the SDP clock rate instead
  // of a decoder's sample rate.
  AudioDecoder* decoder = info->IsComfortNoise() ? nullptr : info->GetDecoder();
  if (info->IsRed())
    ci.plfreq = 8000;
  else if (info->IsDtmf())
    ci.plfreq = info->GetFormat().clockrate_hz;
  else
    ci.plfreq = info->SampleRateHz();
  ci.channels = decoder ? decoder->Channels() : 1;
  return ci;
}

std::optional<AudioSdpFormat> NetEqImpl::GetDecoderFormat(int payload_type) const {
  rtc::CritScope lock(&crit_sect_);
  if (payload_type < 0 || payload_type > 127)
    return std::nullopt;
  const DecoderDatabase::DecoderInfo* info = decoder_database_->GetDecoderInfo(static_cast<uint8_t>(payload_type));
  if (!info)
    return std::nullopt;
  return info->GetFormat();
}

// The read index is stepped back by the overlap, as after a rebuild. Setting first_packet_ makes
// the next packet restart the receiver statistics and timestamps as well.
void NetEqImpl::FlushBuffers() {
  rtc::CritScope lock(&crit_sect_);
  RTC_LOG(LS_VERBOSE) << "FlushBuffers";
  packet_buffer_->Flush();
  sync_buffer_->Flush();
  sync_buffer_->set_next_index(sync_buffer_->next_index() - expand_->overlap_length());
  first_packet_ = true;
}

void NetEqImpl::PacketBufferStatistics(int* current_num_packets, int* max_num_packets) const {
  rtc::CritScope lock(&crit_sect_);
  packet_buffer_->BufferStat(current_num_packets, max_num_packets);
}

void NetEqImpl::EnableNack(size_t max_nack_list_size) {
  rtc::CritScope lock(&crit_sect_);
  // Calling this again while NACK is on keeps the tracker and its history and changes only the
  // list size.
  if (!nack_enabled_) {
    nack_ = NackTracker::Create(2);
    nack_enabled_ = true;
    nack_->UpdateSampleRate(fs_hz_);
  }
  nack_->SetMaxNackListSize(max_nack_list_size);
}

void NetEqImpl::DisableNack() {
  rtc::CritScope lock(&crit_sect_);
  // The pointer and both flags change together under the lock: nack_enabled_ guards each use of
  // nack_, and nack_pending_ would otherwise go on reporting old losses.
  nack_.reset();
  nack_enabled_ = false;
  nack_pending_ = false;
}

std::vector<uint16_t> NetEqImpl::GetNackList(int64_t round_trip_time_ms) const {
  rtc::CritScope lock(&crit_sect_);
  if (!nack_enabled_)
    return {};
  std::vector<uint16_t> list = nack_->GetNackList(round_trip_time_ms);
  // Taken from the tracker's own list after the query, not from the returned one, which also
  // depends on the round-trip time.
  nack_pending_ = nack_->nack_list_size() > 0;
  return list;
}

std::vector<uint32_t> NetEqImpl::LastDecodedTimestamps() const {
  rtc::CritScope lock(&crit_sect_);
  return last_decoded_timestamps_;
}

int NetEqImpl::SyncBufferSizeMs() const {
  rtc::CritScope lock(&crit_sect_);
  // Counts decoded audio only; CurrentDelayMs adds the packets still waiting.
  return static_cast<int>(sync_buffer_->FutureLength() / static_cast<size_t>(rtc::CheckedDivExact(fs_hz_, 1000)));
}

uint64_t NetEqImpl::decoder_error_pulls() const {
  rtc::CritScope lock(&crit_sect_);
  return decoder_error_pulls_;
}

}  // namespace webrtc
