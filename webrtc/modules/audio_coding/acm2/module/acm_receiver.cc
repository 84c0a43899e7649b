/*
 * Connects received RTP payloads to NetEq and turns its output into 10 ms frames at the caller's
 * rate. InsertPacket resolves the payload type to a decoder, derives a receive timestamp from that
 * decoder's clock rate and remembers the decoder of the last packet that was not comfort noise.
 * GetAudio pulls a frame, resamples it if needed and counts how it was produced. crit_sect_ guards
 * the remembered decoder, the resampler state and the counters, while many of the delay, NACK and
 * statistics calls go directly to NetEq.
 */
#include "webrtc/modules/audio_coding/acm2/module/acm_receiver.h"

#include <string.h>
#include <strings.h>

#include "webrtc/modules/audio_coding/acm2/decoder_kind_to_format.h"
#include "webrtc/modules/audio_coding/acm2/rent_a_codec.h"
#include "webrtc/rtc_base/logging.h"

namespace webrtc {
namespace {

bool NameIs(const CodecInst& codec, const char* name) {
  return strcasecmp(codec.plname, name) == 0;
}

// The primary block's payload type of an RFC 2198 payload: the one in the
// final header (F bit clear); the earlier headers are older redundancy.
std::optional<uint8_t> RedPrimaryPayloadType(const uint8_t* payload, size_t length) {
  // Each header with the F bit set is 4 bytes long, the final one a single byte. With first byte
  // 0xE3 the offset moves to 4, and a 0x00 there gives payload type 0.
  size_t offset = 0;
  while (offset < length && (payload[offset] & 0x80) != 0)
    offset += 4;
  // The headers ran past the end of the payload, so no primary block can be named.
  if (offset >= length)
    return std::nullopt;
  return payload[offset] & 0x7F;
}

}  // namespace

AcmReceiver::AcmReceiver(const AcmConfig& config)
    : AcmReceiver(NetEq::Create(config.neteq_config, config.decoder_factory), config.clock) {}

// The playout buffer is zero-filled and sized for the largest AudioFrame. The clock is borrowed
// and must outlive the receiver.
AcmReceiver::AcmReceiver(std::unique_ptr<NetEq> neteq, Clock* clock)
    : last_audio_buffer_(new int16_t[AudioFrame::kMaxDataSizeSamples]()),
      neteq_(std::move(neteq)),
      clock_(clock) {}

AcmReceiver::~AcmReceiver() = default;

int AcmReceiver::InsertPacket(const RtpHeaderInfo& rtp_header, const uint8_t* payload, size_t length) {
  // An empty payload needs no decoder, so this path skips the registration check and reports
  // success.
  if (length == 0) {
    neteq_->InsertEmptyPacket(rtp_header);
    return 0;
  }
  uint32_t receive_timestamp = 0;
  {
    // The lock covers the lookup and the remembered decoder, and is released before the packet is
    // handed to NetEq.
    rtc::CritScope lock(&crit_sect_);
    std::optional<CodecInst> decoder = neteq_->GetDecoder(rtp_header.payload_type);
    // For RED the decoder of the primary block is used instead, so the clock rate and the
    // remembered codec describe the audio carried inside. A malformed payload yields no decoder
    // and is refused below.
    if (decoder && NameIs(*decoder, "red")) {
      const std::optional<uint8_t> primary = RedPrimaryPayloadType(payload, length);
      decoder = primary ? neteq_->GetDecoder(*primary) : std::nullopt;
    }
    if (!decoder) {
      RTC_LOG(LS_ERROR) << "InsertPacket" << ": " << "Payload-type " << static_cast<int>(rtp_header.payload_type)
                        << " is not registered.";
      return -1;
    }
    // Taken mod 2^32 as RTP timestamps are: masking the clock first would
    // make the interarrival jitter jump every 18.6 hours.
    receive_timestamp = static_cast<uint32_t>(static_cast<uint64_t>(clock_->TimeInMilliseconds()) *
                                              static_cast<uint64_t>(decoder->plfreq / 1000));
    // Comfort noise never replaces the remembered decoder. If that decoder is stereo the packet is
    // dropped before NetEq sees it; if none is remembered yet, the packet goes through.
    if (NameIs(*decoder, "cn")) {
      if (last_audio_decoder_ && last_audio_decoder_->channels > 1)
        return 0;
    } else {
      // These three fields describe the same packet and are set and cleared together. For RED,
      // pltype is that of the primary block, so the format is too.
      last_audio_decoder_ = decoder;
      last_audio_format_ = neteq_->GetDecoderFormat(decoder->pltype);
      last_packet_sample_rate_hz_ = decoder->plfreq;
    }
  }
  if (neteq_->InsertPacket(rtp_header, payload, length, receive_timestamp) < 0) {
    RTC_LOG(LS_ERROR) << "AcmReceiver::InsertPacket " << static_cast<int>(rtp_header.payload_type)
                      << " Failed to insert packet";
    return -1;
  }
  return 0;
}

int AcmReceiver::GetAudio(int desired_freq_hz, AudioFrame* audio_frame, bool* muted) {
  rtc::CritScope lock(&crit_sect_);
  // NetEq is called with the lock held, so the frame, the resampler state and the counters stay in
  // step between concurrent callers.
  if (neteq_->GetAudio(audio_frame, muted) != 0) {
    RTC_LOG(LS_ERROR) << "AcmReceiver::GetAudio - NetEq Failed.";
    return -1;
  }
  const int current_sample_rate_hz = neteq_->last_output_sample_rate_hz();
  // A desired rate of -1 accepts whatever rate NetEq produced.
  const bool need_resampling = desired_freq_hz != -1 && current_sample_rate_hz != desired_freq_hz;

  // Resampling starts after a frame that was passed through unchanged. Running that previous frame
  // through first gives the filter real history, avoiding a jump at the switch; its output in
  // temp_output is discarded.
  if (need_resampling && !resampled_last_output_frame_) {
    int16_t temp_output[AudioFrame::kMaxDataSizeSamples];
    if (resampler_.Resample10Ms(last_audio_buffer_.get(), current_sample_rate_hz, desired_freq_hz,
                                audio_frame->num_channels_, AudioFrame::kMaxDataSizeSamples, temp_output) < 0) {
      RTC_LOG(LS_ERROR) << "AcmReceiver::GetAudio - Resampling last_audio_buffer_ failed.";
      return -1;
    }
  }

  if (need_resampling) {
    // mutable_data() turns a muted frame into zeros, which are resampled.
    int16_t* data = audio_frame->mutable_data();
    // The samples are copied aside because the result is written back into the frame's own
    // storage. Going from 16000 to 48000 Hz, 160 samples per channel become 480.
    int16_t input[AudioFrame::kMaxDataSizeSamples];
    memcpy(input, data, audio_frame->samples_per_channel_ * audio_frame->num_channels_ * sizeof(int16_t));
    const int samples_per_channel = resampler_.Resample10Ms(
        input, current_sample_rate_hz, desired_freq_hz, audio_frame->num_channels_,
        AudioFrame::kMaxDataSizeSamples, data);
    if (samples_per_channel < 0) {
      RTC_LOG(LS_ERROR) << "AcmReceiver::GetAudio - Resampling audio_buffer_ failed.";
      return -1;
    }
    // Length and rate must both follow the resampled data, since the copy below and the caller
    // size their reads by them.
    audio_frame->samples_per_channel_ = static_cast<size_t>(samples_per_channel);
    audio_frame->sample_rate_hz_ = desired_freq_hz;
  }
  resampled_last_output_frame_ = need_resampling;

  // Saved on each successful call, even when not resampling, because the next call may be the one
  // that starts it.
  memcpy(last_audio_buffer_.get(), audio_frame->data(),
         sizeof(int16_t) * audio_frame->samples_per_channel_ * audio_frame->num_channels_);

  // Frames that failed above have already returned, so the counters cover delivered frames only. A
  // muted frame is counted both as muted and under its speech type.
  ++call_stats_.calls_to_neteq;
  if (*muted)
    ++call_stats_.decoded_muted_output;
  switch (audio_frame->speech_type_) {
    case AudioFrame::kNormalSpeech:
      ++call_stats_.decoded_normal;
      break;
    case AudioFrame::kPLC:
      ++call_stats_.decoded_plc;
      break;
    case AudioFrame::kCNG:
      ++call_stats_.decoded_cng;
      break;
    case AudioFrame::kPLCCNG:
      ++call_stats_.decoded_plc_cng;
      break;
    // Other speech types show up only in the total number of calls.
    default:
      break;
  }
  return 0;
}

int AcmReceiver::AddCodec(int acm_codec_id, uint8_t payload_type, size_t channels, int /*sample_rate_hz*/,
                          AudioDecoder* audio_decoder, const std::string& name) {
  // Row -1 keeps the arbitrary kind. For a table row the channel count helps choose the kind, and
  // a combination without one is refused before NetEq is touched.
  std::optional<AudioDecoderKind> kind = AudioDecoderKind::kArbitrary;
  if (acm_codec_id != -1) {
    kind = RentACodec::DecoderKindOf(acm_codec_id, channels);
    if (!kind) {
      RTC_LOG(LS_ERROR) << "AcmReceiver::AddCodec " << acm_codec_id << static_cast<int>(payload_type)
                        << " channels: " << channels;
      return -1;
    }
  }
  rtc::CritScope lock(&crit_sect_);
  const std::optional<AudioSdpFormat> registered = neteq_->GetDecoderFormat(payload_type);
  // An external decoder has no format here, so it never takes this shortcut and is registered anew
  // each time.
  if (registered && registered == DecoderKindToFormat(*kind))
    return 0;
  // The old entry goes first so the payload type is free for the new decoder. If registration then
  // fails, the type is left without one.
  if (neteq_->RemovePayloadType(payload_type) != 0) {
    RTC_LOG(LS_ERROR) << "Cannot remove payload " << static_cast<int>(payload_type);
    return -1;
  }
  const int status = audio_decoder ? neteq_->RegisterExternalDecoder(audio_decoder, *kind, name, payload_type)
                                   : neteq_->RegisterPayloadType(*kind, name, payload_type);
  if (status != 0) {
    RTC_LOG(LS_ERROR) << "AcmReceiver::AddCodec " << acm_codec_id << static_cast<int>(payload_type)
                      << " channels: " << channels;
    return -1;
  }
  return 0;
}

bool AcmReceiver::AddCodec(int rtp_payload_type, const AudioSdpFormat& audio_format) {
  const std::optional<AudioSdpFormat> registered = neteq_->GetDecoderFormat(rtp_payload_type);
  // The caller's format is compared directly, parameters included, with no table row involved. An
  // equal format leaves the existing decoder in place.
  if (registered && *registered == audio_format)
    return true;
  if (neteq_->RemovePayloadType(static_cast<uint8_t>(rtp_payload_type)) != 0) {
    RTC_LOG(LS_ERROR) << "AcmReceiver::AddCodec: Could not remove existing decoder for payload type "
                      << rtp_payload_type;
    return false;
  }
  if (!neteq_->RegisterPayloadType(rtp_payload_type, audio_format)) {
    RTC_LOG(LS_ERROR) << "AcmReceiver::AddCodec failed for payload type " << rtp_payload_type
                      << ", decoder format " << audio_format;
    return false;
  }
  return true;
}

void AcmReceiver::SetCodecs(const std::map<int, AudioSdpFormat>& codecs) {
  // Hands over the whole payload type map at once, instead of one type at a time as AddCodec does.
  neteq_->SetCodecs(codecs);
}

int AcmReceiver::RemoveCodec(uint8_t payload_type) {
  rtc::CritScope lock(&crit_sect_);
  if (neteq_->RemovePayloadType(payload_type) != 0) {
    RTC_LOG(LS_ERROR) << "AcmReceiver::RemoveCodec " << static_cast<int>(payload_type);
    return -1;
  }
  // The remembered decoder is forgotten only if it used this payload type; removing type 0 while
  // the last packet used 111 keeps it. Once cleared, the stereo comfort noise rule stays inactive
  // until another non-comfort-noise packet arrives.
  if (last_audio_decoder_ && last_audio_decoder_->pltype == payload_type) {
    last_audio_decoder_.reset();
    last_audio_format_.reset();
    last_packet_sample_rate_hz_.reset();
  }
  return 0;
}

void AcmReceiver::RemoveAllCodecs() {
  rtc::CritScope lock(&crit_sect_);
  neteq_->RemoveAllPayloadTypes();
  // With no types registered, no remembered decoder can still be valid, so no comparison is
  // needed.
  last_audio_decoder_.reset();
  last_audio_format_.reset();
  last_packet_sample_rate_hz_.reset();
}

int AcmReceiver::SetMinimumDelay(int delay_ms) {
  // NetEq answers with a bool; the delay setters turn it into 0 or -1 and log the rejected value.
  if (neteq_->SetMinimumDelay(delay_ms))
    return 0;
  RTC_LOG(LS_ERROR) << "AcmReceiver::SetMinimumDelay " << delay_ms;
  return -1;
}

int AcmReceiver::SetSyncDesiredDelay(int delay_ms) {
  if (neteq_->SetSyncDesiredDelay(delay_ms))
    return 0;
  RTC_LOG(LS_ERROR) << "AcmReceiver::SetSyncDesiredDelay " << delay_ms;
  return -1;
}

int AcmReceiver::SetMaximumDelay(int delay_ms) {
  if (neteq_->SetMaximumDelay(delay_ms))
    return 0;
  RTC_LOG(LS_ERROR) << "AcmReceiver::SetMaximumDelay " << delay_ms;
  return -1;
}

void AcmReceiver::ResetInitialDelay() {
  // The maximum delay is left as it was, and the results of both calls are ignored.
  neteq_->SetMinimumDelay(0);
  neteq_->SetSyncDesiredDelay(0);
}

int AcmReceiver::LeastRequiredDelayMs() const {
  return neteq_->LeastRequiredDelayMs();
}

int AcmReceiver::FilteredCurrentDelay() const {
  return neteq_->FilteredCurrentDelayMs();
}

std::optional<uint32_t> AcmReceiver::GetPlayoutTimestamp() {
  return neteq_->GetPlayoutTimestamp();
}

void AcmReceiver::FlushBuffers() {
  neteq_->FlushBuffers();
}

int AcmReceiver::LastAudioCodec(CodecInst* codec) const {
  rtc::CritScope lock(&crit_sect_);
  // On -1 the caller's record is left untouched, so it must not be read without checking the
  // result.
  if (!last_audio_decoder_)
    return -1;
  *codec = *last_audio_decoder_;
  return 0;
}

std::optional<AudioSdpFormat> AcmReceiver::LastAudioFormat() const {
  rtc::CritScope lock(&crit_sect_);
  // Returned by value, so the caller's copy stays unchanged when a later packet replaces the
  // stored format.
  return last_audio_format_;
}

std::optional<int> AcmReceiver::LastPacketSampleRate() const {
  rtc::CritScope lock(&crit_sect_);
  return last_packet_sample_rate_hz_;
}

int AcmReceiver::LastOutputSampleRate() const {
  // This is NetEq's own rate, before GetAudio resamples, so it can differ from the rate of the
  // frame the caller received.
  return neteq_->last_output_sample_rate_hz();
}

void AcmReceiver::GetNetworkStatistics(VoiceNetworkStatistics* acm_stat) {
  NetEqNetworkStatistics neteq_stat;
  neteq_->NetworkStatistics(&neteq_stat);
  acm_stat->current_buffer_size_ms = neteq_stat.current_buffer_size_ms;
  acm_stat->preferred_buffer_size_ms = neteq_stat.preferred_buffer_size_ms;
  // NetEq reports a number here, and any nonzero value becomes true.
  acm_stat->jitter_peaks_found = neteq_stat.jitter_peaks_found != 0;
  acm_stat->packet_loss_rate = neteq_stat.packet_loss_rate;
  acm_stat->packet_discard_rate = neteq_stat.packet_discard_rate;
  acm_stat->expand_rate = neteq_stat.expand_rate;
  acm_stat->speech_expand_rate = neteq_stat.speech_expand_rate;
  acm_stat->max_consecutive_expands = neteq_stat.max_consecutive_expands;
  acm_stat->outage_total_ms = neteq_stat.outage_total_ms;
  acm_stat->outage_count = neteq_stat.outage_count;
  acm_stat->preemptive_rate = neteq_stat.preemptive_rate;
  acm_stat->accelerate_rate = neteq_stat.accelerate_rate;
  acm_stat->secondary_decoded_rate = neteq_stat.secondary_decoded_rate;
  acm_stat->clockdrift_ppm = neteq_stat.clockdrift_ppm;
  acm_stat->mean_waiting_time_ms = neteq_stat.mean_waiting_time_ms;
  acm_stat->median_waiting_time_ms = neteq_stat.median_waiting_time_ms;
  acm_stat->min_waiting_time_ms = neteq_stat.min_waiting_time_ms;
  acm_stat->max_waiting_time_ms = neteq_stat.max_waiting_time_ms;
  acm_stat->added_zero_samples = neteq_stat.added_zero_samples;
}

void AcmReceiver::GetDecodingCallStatistics(AudioDecodingCallStats* stats) const {
  // The lock keeps GetAudio from updating the counters halfway through the copy.
  rtc::CritScope lock(&crit_sect_);
  *stats = call_stats_;
}

int AcmReceiver::EnableNack(size_t max_nack_list_size) {
  neteq_->EnableNack(max_nack_list_size);
  // The result is 0 in every case, so it tells the caller nothing about the list size.
  return 0;
}

void AcmReceiver::DisableNack() {
  neteq_->DisableNack();
}

std::vector<uint16_t> AcmReceiver::GetNackList(int64_t round_trip_time_ms) const {
  return neteq_->GetNackList(round_trip_time_ms);
}

bool AcmReceiver::NackPending() const { return neteq_->NackPending(); }

}  // namespace webrtc
