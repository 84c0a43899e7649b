/*
 * Encodes captured 10 ms frames on the send side and hands received payloads to the AcmReceiver,
 * which also produces playout. A frame is checked, mixed and resampled to the encoder's format,
 * stamped on the encoder's own clock, encoded, and passed to the callbacks once a packet is ready.
 * The encoder stack comes either from the codec manager in encoder_factory_ or from
 * EditEncoderStack, which drops that factory for good; a null factory therefore makes the
 * registration setters refuse. The acm lock guards the encoder state, and a second lock guards the
 * two callback pointers.
 */
#include "webrtc/modules/audio_coding/acm2/module/audio_coding_module_impl.h"

#include <string.h>
#include <strings.h>

#include <algorithm>

#include "webrtc/modules/audio_coding/acm2/module/external_encoder_wrapper.h"
#include "webrtc/modules/audio_coding/codecs/builtin/builtin_audio_decoder_factory.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_fragmentation_header.h"
#include "webrtc/modules/rtp_rtcp/source/audio_chain_stats_impl.h"
#include "webrtc/rtc_base/checks.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/system_wrappers/include/metrics.h"

namespace webrtc {
namespace {

// The RTP payload type is a 7-bit field, so 127 is its largest value.
constexpr int kMaxPayloadType = 127;

// (left + right) >> 1 for each pair; `out` may be the frame's own buffer.
void DownMix(const int16_t* in, size_t samples_per_channel, int16_t* out) {
  // Ascending order lets the mix run in place, since the write position n never passes the read
  // position 2n. The sum is taken in 32 bits: 30000 + 30000 would overflow int16_t before the
  // shift brings it back to 30000.
  for (size_t n = 0; n < samples_per_channel; ++n)
    out[n] = static_cast<int16_t>((static_cast<int32_t>(in[2 * n]) + in[2 * n + 1]) >> 1);
}

void UpMix(const int16_t* in, size_t samples_per_channel, int16_t* out) {
  // Descending order keeps an in-place expansion from overwriting samples not yet read: with three
  // samples, in[2] goes to positions 5 and 4 before in[1] goes to 3 and 2.
  for (size_t n = samples_per_channel; n > 0; --n) {
    out[2 * n - 1] = in[n - 1];
    out[2 * n - 2] = in[n - 1];
  }
}

void LogNoSendCodec(const char* operation) {
  RTC_LOG(LS_ERROR) << operation << " failed: No send codec is registered.";
}

}  // namespace

// The caller's config is const, so a missing decoder factory is filled in on a copy.
std::unique_ptr<AudioCodingModule> AudioCodingModule::Create(const AcmConfig& config) {
  if (config.decoder_factory)
    return std::make_unique<AudioCodingModuleImpl>(config);
  AcmConfig with_factory = config;
  with_factory.decoder_factory = CreateAudioDecoderFactory();
  return std::make_unique<AudioCodingModuleImpl>(with_factory);
}

AudioCodingModuleImpl::AudioCodingModuleImpl(const AcmConfig& config)
    : AudioCodingModuleImpl(config.id, std::make_unique<AcmReceiver>(config)) {}

// A non-null encoder_factory_ marks the module as configured through codec registrations; it stays
// so until EditEncoderStack resets it.
AudioCodingModuleImpl::AudioCodingModuleImpl(int32_t id, std::unique_ptr<AcmReceiver> receiver)
    : id_(id), receiver_(std::move(receiver)), encoder_factory_(std::make_unique<EncoderFactory>()) {
  rtc::CritScope lock(&acm_crit_sect_);
  preprocess_frame_.Reset();
  InitializeReceiverSafe();
  RTC_LOG(LS_INFO) << "Created";
}

AudioCodingModuleImpl::~AudioCodingModuleImpl() = default;

// Fills the speech encoder slot in the stack parameters: an encoder already there wins, then the
// registered codec, then the external encoder. Only a registered codec that cannot be created
// gives false. True can still leave the slot empty when nothing was registered, so callers that
// need an encoder must look at the slot itself.
bool AudioCodingModuleImpl::CreateSpeechEncoderIfNecessary() const {
  CodecManagerStackParameters* sp = encoder_factory_->codec_manager.GetStackParams();
  if (sp->speech_encoder)
    return true;
  if (const std::optional<CodecInst>& codec = encoder_factory_->codec_manager.GetCodecInst()) {
    sp->speech_encoder = RentACodec::CreateEncoder(*codec);
    return sp->speech_encoder != nullptr;
  }
  if (encoder_factory_->external_speech_encoder)
    sp->speech_encoder = std::make_unique<ExternalEncoderWrapper>(encoder_factory_->external_speech_encoder);
  return true;
}

// With an empty slot the present stack is left alone, so changing a setting before any codec is
// registered builds nothing.
void AudioCodingModuleImpl::RebuildStackIfSpeechEncoder() {
  CodecManagerStackParameters* sp = encoder_factory_->codec_manager.GetStackParams();
  if (sp->speech_encoder)
    encoder_stack_ = RentACodec::BuildEncoderStack(sp);
}

int AudioCodingModuleImpl::RegisterSendCodec(const CodecInst& send_codec) {
  rtc::CritScope lock(&acm_crit_sect_);
  // After EditEncoderStack the registrations have nothing to work on.
  if (!encoder_factory_)
    return -1;
  if (!encoder_factory_->codec_manager.RegisterSendCodec(send_codec))
    return -1;
  // A registered speech codec replaces the external encoder. CN and RED records alone leave the
  // manager without a codec, and then the external encoder stays in use.
  if (encoder_factory_->codec_manager.GetCodecInst())
    encoder_factory_->external_speech_encoder = nullptr;
  if (!CreateSpeechEncoderIfNecessary())
    return -1;
  RebuildStackIfSpeechEncoder();
  return 0;
}

void AudioCodingModuleImpl::SetExternalEncoder(AudioEncoder* external_speech_encoder) {
  rtc::CritScope lock(&acm_crit_sect_);
  if (!encoder_factory_)
    return;
  // The registered codec has to go first, because CreateSpeechEncoderIfNecessary prefers it to the
  // external encoder.
  encoder_factory_->codec_manager.UnsetCodecInst();
  encoder_factory_->external_speech_encoder = external_speech_encoder;
  RTC_CHECK(CreateSpeechEncoderIfNecessary());
  CodecManagerStackParameters* sp = encoder_factory_->codec_manager.GetStackParams();
  // The call above also succeeds with nothing to create, so a null external encoder and an empty
  // slot are caught only here, fatally.
  RTC_CHECK(sp->speech_encoder);
  encoder_stack_ = RentACodec::BuildEncoderStack(sp);
}

void AudioCodingModuleImpl::EditEncoderStack(
    const std::function<void(std::unique_ptr<AudioEncoder>*)>& editor) {
  rtc::CritScope lock(&acm_crit_sect_);
  // The first edit gives up the factory, and from then on the registration setters answer -1 or do
  // nothing. A stack already built by registration makes this check fatal, so the two ways of
  // configuring cannot mix.
  if (encoder_factory_) {
    encoder_factory_.reset();
    RTC_CHECK(!encoder_stack_);
  }
  // The editor gets the address of the member itself and runs under the lock. Using that pointer
  // after the editor returns would bypass the lock.
  editor(&encoder_stack_);
}

void AudioCodingModuleImpl::InspectEncoderStack(const std::function<void(const AudioEncoder*)>& reader) {
  rtc::CritScope lock(&acm_crit_sect_);
  // The reader must accept null, which is what it gets before any stack exists.
  reader(encoder_stack_.get());
}

// Prefers the record that was registered. Without one, a record is made up from the external
// speech encoder, or from the whole stack once EditEncoderStack has taken over.
std::optional<CodecInst> AudioCodingModuleImpl::CurrentSendCodec() const {
  rtc::CritScope lock(&acm_crit_sect_);
  if (encoder_factory_) {
    if (const std::optional<CodecInst>& codec = encoder_factory_->codec_manager.GetCodecInst())
      return codec;
    // No codec is registered at this point, so this can only wrap the external encoder, and only
    // if the slot is empty.
    CreateSpeechEncoderIfNecessary();
    const AudioEncoder* speech = encoder_factory_->codec_manager.GetStackParams()->speech_encoder.get();
    if (speech)
      return CodecManager::ForgeCodecInst(speech);
    return std::nullopt;
  }
  if (encoder_stack_)
    return CodecManager::ForgeCodecInst(encoder_stack_.get());
  return std::nullopt;
}

int AudioCodingModuleImpl::SendFrequency() const {
  RTC_LOG(LS_VERBOSE) << "SendFrequency()";
  rtc::CritScope lock(&acm_crit_sect_);
  if (!encoder_stack_) {
    RTC_LOG(LS_VERBOSE) << "SendFrequency Failed, no codec is registered";
    return -1;
  }
  return encoder_stack_->SampleRateHz();
}

// The bitrate is passed on and not stored, so a call made before there is a stack has no effect on
// a later one.
void AudioCodingModuleImpl::SetSendBitrate(int bitrate_bps) {
  rtc::CritScope lock(&acm_crit_sect_);
  if (encoder_stack_)
    encoder_stack_->OnReceivedUplinkBandwidth(bitrate_bps, std::nullopt);
}

int AudioCodingModuleImpl::SetPacketizationCallback(PacketizationCallback* callback) {
  // Encode calls the callbacks under this same lock. Replacing one therefore waits for a call in
  // progress on another thread, and the old callback is not used after this returns.
  rtc::CritScope lock(&callback_crit_sect_);
  packetization_callback_ = callback;
  return 0;
}

int AudioCodingModuleImpl::RegisterVADCallback(AcmVadCallback* callback) {
  RTC_LOG(LS_VERBOSE) << "RegisterVADCallback()";
  rtc::CritScope lock(&callback_crit_sect_);
  vad_callback_ = callback;
  return 0;
}

// One lock covers both steps because input_data_ may point straight into the caller's frame or
// into preprocess_frame_; the samples must be encoded before either can change.
int AudioCodingModuleImpl::Add10MsData(const AudioFrame& audio_frame) {
  rtc::CritScope lock(&acm_crit_sect_);
  const int r = Add10MsDataInternal(audio_frame, &input_data_);
  return r < 0 ? r : Encode(input_data_);
}

int AudioCodingModuleImpl::Add10MsDataInternal(const AudioFrame& audio_frame, InputData* input_data) {
  if (audio_frame.samples_per_channel_ == 0) {
    RTC_LOG(LS_ERROR) << "Cannot Add 10 ms audio, payload length is zero";
    return -1;
  }
  if (audio_frame.sample_rate_hz_ > 48000) {
    RTC_LOG(LS_ERROR) << "Cannot Add 10 ms audio, input frequency not valid";
    return -1;
  }
  // A 48000 Hz frame must hold 480 samples per channel. The sign is tested before the cast, which
  // would turn a negative count into a huge one. As empty frames were refused above, a rate that
  // passes is at least 100, and later divisions by it never meet zero.
  if (audio_frame.sample_rate_hz_ / 100 < 0 ||
      audio_frame.samples_per_channel_ != static_cast<size_t>(audio_frame.sample_rate_hz_ / 100)) {
    RTC_LOG(LS_ERROR) << "Cannot Add 10 ms audio, input frequency and length doesn't match";
    return -1;
  }
  if (audio_frame.num_channels_ != 1 && audio_frame.num_channels_ != 2) {
    RTC_LOG(LS_ERROR) << "Cannot Add 10 ms audio, invalid number of channels.";
    return -1;
  }
  if (!HaveValidEncoder("Add10MsData"))
    return -1;

  const AudioFrame* ptr_frame = nullptr;
  if (PreprocessToAddData(audio_frame, &ptr_frame) < 0)
    return -1;

  const size_t current_num_channels = encoder_stack_->NumChannels();
  const bool same_num_channels = ptr_frame->num_channels_ == current_num_channels;
  // Stereo for a mono encoder was already mixed in PreprocessToAddData. Mono for a stereo encoder
  // is expanded here, after resampling, so 480 samples become 960 interleaved ones.
  if (!same_num_channels) {
    if (ptr_frame->num_channels_ == 1) {
      if (ptr_frame->muted())
        memset(input_data->buffer, 0, 2 * ptr_frame->samples_per_channel_ * sizeof(int16_t));
      else
        UpMix(ptr_frame->data(), ptr_frame->samples_per_channel_, input_data->buffer);
    } else {
      if (ptr_frame->muted())
        memset(input_data->buffer, 0, ptr_frame->samples_per_channel_ * sizeof(int16_t));
      else
        DownMix(ptr_frame->data(), ptr_frame->samples_per_channel_, input_data->buffer);
    }
  }
  input_data->input_timestamp = ptr_frame->timestamp_;
  // This is a borrowed pointer: with matching channels it refers to the frame's own samples, and
  // nothing is copied.
  input_data->audio = same_num_channels ? ptr_frame->data() : input_data->buffer;
  input_data->length_per_channel = ptr_frame->samples_per_channel_;
  input_data->audio_channel = current_num_channels;
  // The capture time is read from the caller's frame, because the mixing and resampling path does
  // not set it in preprocess_frame_.
  input_data->capture_time_ms = audio_frame.capture_time_ms_;
  return 0;
}

// Brings a frame to the encoder's rate, mixing stereo to mono where needed, and points ptr_out at
// the result: the caller's frame if nothing had to change, else preprocess_frame_. Two clocks run
// side by side: expected_in_ts_ counts input samples and expected_codec_ts_ counts encoder
// samples. Needs a valid encoder stack and the acm lock.
int AudioCodingModuleImpl::PreprocessToAddData(const AudioFrame& in_frame, const AudioFrame** ptr_out) {
  const int encoder_rate = encoder_stack_->SampleRateHz();
  const bool resample = in_frame.sample_rate_hz_ != encoder_rate;
  const bool down_mix = in_frame.num_channels_ == 2 && encoder_stack_->NumChannels() == 1;

  // Both clocks start from the first frame's timestamp and drift apart only when the rates differ.
  if (!first_10ms_data_) {
    expected_in_ts_ = in_frame.timestamp_;
    expected_codec_ts_ = in_frame.timestamp_;
    first_10ms_data_ = true;
  } else if (in_frame.timestamp_ != expected_in_ts_) {
    RTC_LOG(LS_WARNING) << "Unexpected input timestamp: " << in_frame.timestamp_
                        << ", expected: " << expected_in_ts_;
    // The gap in encoder samples, in 64 bits: truncating the ratio first
    // would make a 48 kHz capture into a 16 kHz encoder never move.
    const int64_t gap = static_cast<int32_t>(in_frame.timestamp_ - expected_in_ts_);
    // A jump of 960 samples at 48 kHz moves a 16 kHz encoder's clock by 960 * 16000 / 48000 = 320.
    // A step back of 480 gives -160, and the unsigned addition wraps so that it subtracts.
    expected_codec_ts_ += static_cast<uint32_t>(gap * encoder_rate / in_frame.sample_rate_hz_);
    expected_in_ts_ = in_frame.timestamp_;
  }

  if (!down_mix && !resample) {
    // The clocks can differ even with equal rates now, for instance after an earlier encoder ran
    // at another rate. The caller's frame is const, so it is copied to carry the encoder's
    // timestamp.
    if (expected_codec_ts_ == in_frame.timestamp_) {
      *ptr_out = &in_frame;
    } else {
      preprocess_frame_.CopyFrom(in_frame);
      preprocess_frame_.timestamp_ = expected_codec_ts_;
      *ptr_out = &preprocess_frame_;
    }
    expected_in_ts_ += static_cast<uint32_t>(in_frame.samples_per_channel_);
    expected_codec_ts_ += static_cast<uint32_t>(in_frame.samples_per_channel_);
    return 0;
  }

  *ptr_out = &preprocess_frame_;
  preprocess_frame_.num_channels_ = in_frame.num_channels_;
  int16_t audio[AudioFrame::kMaxDataSizeSamples];
  const int16_t* src = in_frame.data();
  if (down_mix) {
    // When resampling follows, the mono mix goes to the local buffer, because the resampler writes
    // its output into preprocess_frame_. Otherwise the mix is already the final result.
    int16_t* dest = resample ? audio : preprocess_frame_.mutable_data();
    if (in_frame.muted())
      memset(dest, 0, in_frame.samples_per_channel_ * sizeof(int16_t));
    else
      DownMix(src, in_frame.samples_per_channel_, dest);
    // This must be set before the resampler call below, which takes its channel count from here.
    preprocess_frame_.num_channels_ = 1;
    src = dest;
  }
  preprocess_frame_.timestamp_ = expected_codec_ts_;
  preprocess_frame_.samples_per_channel_ = in_frame.samples_per_channel_;
  preprocess_frame_.sample_rate_hz_ = in_frame.sample_rate_hz_;
  if (resample) {
    int16_t* dest = preprocess_frame_.mutable_data();
    const int samples_per_channel =
        resampler_.Resample10Ms(src, in_frame.sample_rate_hz_, encoder_rate, preprocess_frame_.num_channels_,
                                AudioFrame::kMaxDataSizeSamples, dest);
    // A failure leaves both clocks where they were. The next frame then shows up as a timestamp
    // gap, and the gap branch above moves the encoder clock over the lost block.
    if (samples_per_channel < 0) {
      RTC_LOG(LS_ERROR) << "Cannot add 10 ms audio, resampling failed";
      return -1;
    }
    preprocess_frame_.samples_per_channel_ = static_cast<size_t>(samples_per_channel);
    preprocess_frame_.sample_rate_hz_ = encoder_rate;
  }
  // Each clock advances in its own unit: a 44100 Hz block for a 16 kHz encoder adds 160 here and
  // 441 below.
  expected_codec_ts_ += static_cast<uint32_t>(preprocess_frame_.samples_per_channel_);
  expected_in_ts_ += static_cast<uint32_t>(in_frame.samples_per_channel_);
  return 0;
}

// Encodes one prepared block and delivers a packet if the encoder completed one. Returns the
// encoded byte count, or 0 while the encoder is still collecting audio. The caller holds the acm
// lock and has checked that a stack exists.
int AudioCodingModuleImpl::Encode(const InputData& input_data) {
  const int rtp_rate = encoder_stack_->RtpTimestampRateHz();
  const int ratio = rtp_rate > 0 ? encoder_stack_->SampleRateHz() / rtp_rate : 0;
  // The RTP clock may run slower than the sample rate: at 16000 Hz with an 8000 Hz RTP clock the
  // ratio is 2, and 160 samples advance it by 80. The first block takes the input timestamp as it
  // is. The unsigned difference stays right when the input timestamp wraps past zero.
  const uint32_t rtp_timestamp =
      first_frame_ || ratio <= 0
          ? input_data.input_timestamp
          : last_rtp_timestamp_ + (input_data.input_timestamp - last_timestamp_) / static_cast<uint32_t>(ratio);
  last_timestamp_ = input_data.input_timestamp;
  last_rtp_timestamp_ = rtp_timestamp;
  first_frame_ = false;

  // Clearing first makes the buffer size below count only what this call produced.
  encode_buffer_.Clear();
  const size_t samples = input_data.audio_channel * input_data.length_per_channel;
  AudioEncodedInfo encoded_info = encoder_stack_->Encode(
      rtp_timestamp, samples == 0 ? nullptr : input_data.audio, samples, &encode_buffer_);

  // Recorded before the early return, so a bitrate change is seen even when this block completes
  // no packet.
  LogTargetBitrate(encoder_stack_->GetTargetBitrate() / 1000);
  // An encoder with 20 ms packets yields nothing for the first of its two blocks. An empty result
  // goes further only if the encoder asks for it to be sent.
  if (encode_buffer_.size() == 0 && !encoded_info.send_even_if_empty)
    return 0;
  CountCodecType(encoded_info);

  RTPFragmentationHeader fragmentation;
  const bool fragmented = !encoded_info.redundant.empty();
  if (fragmented) {
    const size_t count = encoded_info.redundant.size();
    fragmentation.VerifyAndAllocateFragmentationHeader(count);
    fragmentation.fragmentation_count = static_cast<uint16_t>(count);
    size_t offset = 0;
    // The blocks lie back to back in the buffer: lengths of 50 and 40 bytes get offsets 0 and 50.
    // The time difference is how much older a block is than the packet's timestamp, so 960 means
    // 20 ms at 48 kHz.
    for (size_t i = 0; i < count; ++i) {
      const AudioEncodedInfoLeaf& block = encoded_info.redundant[i];
      fragmentation.fragmentation_offset[i] = offset;
      offset += block.encoded_bytes;
      fragmentation.fragmentation_length[i] = block.encoded_bytes;
      fragmentation.fragmentation_time_diff[i] =
          static_cast<uint16_t>(encoded_info.encoded_timestamp - block.encoded_timestamp);
      fragmentation.fragmentation_pl_type[i] = static_cast<uint8_t>(block.payload_type);
    }
  }

  AudioPacketFrameType frame_type;
  if (encode_buffer_.size() == 0) {
    frame_type = kAudioFrameEmpty;
    // An empty packet repeats the payload type of the last one delivered.
    encoded_info.payload_type = previous_pltype_;
  } else {
    frame_type = encoded_info.speech ? kAudioFrameSpeech : kAudioFrameCN;
  }

  // The packet carries the RTP time of its first sample: it goes out with
  // that sample's capture time (the sender reports map the one to the
  // other), not with the block's that completed it, 10 ms later in a 20 ms
  // packet.
  int64_t packet_capture_time_ms = input_data.capture_time_ms;
  // In a 20 ms packet at 48 kHz the second block starts 480 samples after the packet's timestamp,
  // so 10 ms are taken off. A negative capture time is left alone, and so is a difference of one
  // second or more, which includes the huge value that results if the encoder's timestamp is the
  // later one. The 1000 Hz floor keeps the divisor above zero.
  const uint32_t samples_before = rtp_timestamp - encoded_info.encoded_timestamp;
  if (packet_capture_time_ms >= 0 && rtp_rate >= 1000 &&
      samples_before < static_cast<uint32_t>(rtp_rate)) {
    packet_capture_time_ms -= samples_before / static_cast<uint32_t>(rtp_rate / 1000);
  }
  {
    // Taken while the acm lock is held, so the order is acm lock first, then this one. A callback
    // must not wait for another thread that is inside a send-side call, or both would block.
    rtc::CritScope lock(&callback_crit_sect_);
    if (packetization_callback_) {
      if (encode_buffer_.size() > 0)
        AudioChainStatsImpl::Global()->RecordEncodedFrame(encoded_info.encoded_timestamp,
                                                          static_cast<uint32_t>(input_data.capture_time_ms));
      else
        AudioChainStatsImpl::Global()->CountEmptyFrame();
      // The payload and the fragmentation header are valid only during this call: the header is a
      // local, and the next block clears the buffer.
      packetization_callback_->SendData(frame_type, static_cast<uint8_t>(encoded_info.payload_type),
                                        encoded_info.encoded_timestamp, packet_capture_time_ms,
                                        encode_buffer_.data(), encoded_info.pitch_activity,
                                        encode_buffer_.size(), fragmented ? &fragmentation : nullptr);
    }
    // Told of the frame type even when no packetization callback is set, but not for blocks that
    // returned early above.
    if (vad_callback_)
      vad_callback_->OnEncodedFrameType(frame_type);
  }
  previous_pltype_ = static_cast<uint8_t>(encoded_info.payload_type);
  return static_cast<int>(encode_buffer_.size());
}

void AudioCodingModuleImpl::LogTargetBitrate(int bitrate_kbps) {
  // Only changes are recorded. The flag makes the first value count even if it equals the initial
  // one.
  if (first_target_bitrate_ || bitrate_kbps != last_target_bitrate_kbps_) {
    first_target_bitrate_ = false;
    last_target_bitrate_kbps_ = bitrate_kbps;
    RTC_HISTOGRAM_COUNTS_100("WebRTC.Audio.TargetBitrateInKbps", bitrate_kbps);
  }
}

// Empty packets are held back and credited to the codec of the next packet with data: three empty
// ones followed by a full one add 4 to that codec's bin.
void AudioCodingModuleImpl::CountCodecType(const AudioEncodedInfo& info) {
  if (info.encoded_bytes == 0) {
    ++number_of_consecutive_empty_packets_;
    return;
  }
  // An encoder type outside the known range is counted in the nearest end bin, which keeps the
  // index valid.
  const int kind = std::clamp(info.encoder_type, 0, kEncoderKinds - 1);
  codec_histogram_bins_log_[kind] += number_of_consecutive_empty_packets_ + 1;
  number_of_consecutive_empty_packets_ = 0;
  if (codec_histogram_bins_log_[kind] >= kCodecTypeSamplePackets) {
    // Subtracting instead of zeroing carries any excess over to the next sample.
    codec_histogram_bins_log_[kind] -= kCodecTypeSamplePackets;
    RTC_HISTOGRAM_ENUMERATION("WebRTC.Audio.Encoder.CodecType", kind, kEncoderKinds);
  }
}

// Reads encoder_stack_ without locking, so the caller must already hold the acm lock.
bool AudioCodingModuleImpl::HaveValidEncoder(const char* operation) const {
  if (encoder_stack_)
    return true;
  LogNoSendCodec(operation);
  return false;
}

int AudioCodingModuleImpl::SetRedEnabled(bool enable) {
  rtc::CritScope lock(&acm_crit_sect_);
  if (!encoder_factory_)
    return -1;
  // The setters for RED, FEC and DTX share this sequence: make sure the slot is filled, let the
  // codec manager accept or refuse the setting, then rebuild the stack so that it takes effect.
  CreateSpeechEncoderIfNecessary();
  if (!encoder_factory_->codec_manager.SetCopyRed(enable))
    return -1;
  RebuildStackIfSpeechEncoder();
  return 0;
}

bool AudioCodingModuleImpl::RedEnabled() const {
  rtc::CritScope lock(&acm_crit_sect_);
  return encoder_factory_ && encoder_factory_->codec_manager.GetStackParams()->use_red;
}

int AudioCodingModuleImpl::SetCodecInternalFec(bool enable) {
  rtc::CritScope lock(&acm_crit_sect_);
  if (!encoder_factory_)
    return -1;
  CreateSpeechEncoderIfNecessary();
  if (!encoder_factory_->codec_manager.SetCodecFec(enable))
    return -1;
  RebuildStackIfSpeechEncoder();
  // The manager can accept the call and still leave FEC off, so enabling is judged by the
  // resulting flag. The stack has been rebuilt in either case.
  if (enable)
    return encoder_factory_->codec_manager.GetStackParams()->use_codec_fec ? 0 : -1;
  return 0;
}

bool AudioCodingModuleImpl::CodecInternalFecEnabled() const {
  rtc::CritScope lock(&acm_crit_sect_);
  return encoder_factory_ && encoder_factory_->codec_manager.GetStackParams()->use_codec_fec;
}

int AudioCodingModuleImpl::SetPacketLossRate(int percent) {
  rtc::CritScope lock(&acm_crit_sect_);
  // 25 percent is passed on as 0.25. Without a stack an error is logged and the value is dropped.
  if (HaveValidEncoder("SetPacketLossRate"))
    encoder_stack_->OnReceivedUplinkPacketLossFraction(percent / 100.0f);
  return 0;
}

int AudioCodingModuleImpl::SetVadDtx(bool enable_dtx, bool /*enable_vad*/, int vad_mode) {
  rtc::CritScope lock(&acm_crit_sect_);
  if (!encoder_factory_)
    return -1;
  CreateSpeechEncoderIfNecessary();
  // DTX alone decides here, and the separate VAD argument has no influence. VadDtxStatus likewise
  // reports one flag for both.
  if (!encoder_factory_->codec_manager.SetVad(enable_dtx, vad_mode))
    return -1;
  RebuildStackIfSpeechEncoder();
  return 0;
}

int AudioCodingModuleImpl::VadDtxStatus(bool* dtx_enabled, bool* vad_enabled, int* vad_mode) const {
  rtc::CritScope lock(&acm_crit_sect_);
  // On this -1 the three outputs are not written.
  if (!encoder_factory_)
    return -1;
  const CodecManagerStackParameters* sp = encoder_factory_->codec_manager.GetStackParams();
  *dtx_enabled = *vad_enabled = sp->use_cng;
  *vad_mode = sp->vad_mode;
  return 0;
}

int AudioCodingModuleImpl::SetOpusApplication(int mode) {
  rtc::CritScope lock(&acm_crit_sect_);
  if (!HaveValidEncoder("SetOpusApplication"))
    return -1;
  // Only the two modes the encoder knows; anything else is refused.
  if (mode != 0 && mode != 1)
    return -1;
  // The answer is -1 when the encoder declines the mode. The module keeps no copy of the Opus
  // settings, so a stack built later is not given them again from here.
  return encoder_stack_->SetApplication(static_cast<AudioEncoder::Application>(mode)) ? 0 : -1;
}

int AudioCodingModuleImpl::SetOpusMaxPlaybackRate(int frequency_hz) {
  rtc::CritScope lock(&acm_crit_sect_);
  if (!HaveValidEncoder("SetOpusMaxPlaybackRate"))
    return -1;
  // The 0 below says only that there was an encoder to tell, not that it uses the rate.
  encoder_stack_->SetMaxPlaybackRate(frequency_hz);
  return 0;
}

int AudioCodingModuleImpl::EnableOpusDtx() {
  rtc::CritScope lock(&acm_crit_sect_);
  if (!HaveValidEncoder("EnableOpusDtx"))
    return -1;
  // The same -1 stands for a missing encoder and for one that declines DTX.
  return encoder_stack_->SetDtx(true) ? 0 : -1;
}

int AudioCodingModuleImpl::DisableOpusDtx() {
  rtc::CritScope lock(&acm_crit_sect_);
  if (!HaveValidEncoder("DisableOpusDtx"))
    return -1;
  return encoder_stack_->SetDtx(false) ? 0 : -1;
}

// Receive side.

int AudioCodingModuleImpl::InitializeReceiverSafe() {
  // The constructor's run skips this step, since a new receiver has no registrations to remove.
  // Both callers hold the acm lock.
  if (receiver_initialized_)
    receiver_->RemoveAllCodecs();
  receiver_->ResetInitialDelay();
  receiver_->SetMinimumDelay(0);
  receiver_->SetSyncDesiredDelay(0);
  receiver_->SetMaximumDelay(0);
  receiver_->FlushBuffers();
  receiver_initialized_ = true;
  return 0;
}

int AudioCodingModuleImpl::ResetReceiver() {
  rtc::CritScope lock(&acm_crit_sect_);
  return InitializeReceiverSafe();
}

int AudioCodingModuleImpl::ReceiveSampleRate() const {
  // Until a packet has arrived there is no packet rate, and the output rate stands in.
  return receiver_->LastPacketSampleRate().value_or(receiver_->LastOutputSampleRate());
}

int AudioCodingModuleImpl::PlayoutFrequency() const {
  RTC_LOG(LS_VERBOSE) << "PlayoutFrequency()";
  return receiver_->LastOutputSampleRate();
}

void AudioCodingModuleImpl::SetReceiveFormats(const std::map<int, AudioSdpFormat>& formats) {
  rtc::CritScope lock(&acm_crit_sect_);
  receiver_->SetCodecs(formats);
}

bool AudioCodingModuleImpl::RegisterReceiveCodec(int payload_type, const AudioSdpFormat& format) {
  rtc::CritScope lock(&acm_crit_sect_);
  if (payload_type < 0 || payload_type > kMaxPayloadType) {
    RTC_LOG(LS_ERROR) << "RegisterReceiveCodec" << ": " << "Invalid payload-type " << payload_type
                      << " for decoder.";
    return false;
  }
  return receiver_->AddCodec(payload_type, format);
}

int AudioCodingModuleImpl::RegisterReceiveCodec(const CodecInst& codec) {
  // The null becomes an empty std::function. The lock is left to the other overload, which does
  // all the checks.
  return RegisterReceiveCodec(codec, nullptr);
}

int AudioCodingModuleImpl::RegisterReceiveCodec(
    const CodecInst& codec, const std::function<std::unique_ptr<AudioDecoder>()>& /*isac_maker*/) {
  rtc::CritScope lock(&acm_crit_sect_);
  if (codec.channels > 2) {
    RTC_LOG(LS_ERROR) << "RegisterReceiveCodecUnlocked" << ": " << "Unsupported number of channels: "
                      << codec.channels;
    return -1;
  }
  // Name, rate and channel count must all match a table row; the index found tells the receiver
  // which codec is meant.
  const std::optional<int> index = RentACodec::FindCodecIndex(codec.plname, codec.plfreq, codec.channels);
  if (!index) {
    RTC_LOG(LS_ERROR) << "RegisterReceiveCodecUnlocked" << ": "
                      << "Wrong codec params to be registered as receive codec";
    return -1;
  }
  if (!RentACodec::IsValidPayloadType(codec.pltype)) {
    RTC_LOG(LS_ERROR) << "RegisterReceiveCodecUnlocked" << ": " << "Invalid payload type " << codec.pltype
                      << " for " << codec.plname;
    return -1;
  }
  // Built-in codecs pass a table index and no decoder; RegisterExternalReceiveCodec does the
  // reverse, with index -1 and the caller's decoder.
  return receiver_->AddCodec(*index, static_cast<uint8_t>(codec.pltype), codec.channels, codec.plfreq, nullptr,
                             codec.plname);
}

int AudioCodingModuleImpl::RegisterExternalReceiveCodec(int payload_type, AudioDecoder* decoder,
                                                        int sample_rate_hz, int channels,
                                                        const std::string& name) {
  rtc::CritScope lock(&acm_crit_sect_);
  if (channels < 0 || channels > 2) {
    RTC_LOG(LS_ERROR) << "RegisterExternalReceiveCodec" << ": " << "Unsupported number of channels: "
                      << channels;
    return -1;
  }
  // The range is checked on the int, before the cast to uint8_t, which would turn -1 into 255 and
  // 256 into 0.
  if (payload_type < 0 || payload_type > kMaxPayloadType) {
    RTC_LOG(LS_ERROR) << "RegisterExternalReceiveCodec" << ": " << "Invalid payload-type " << payload_type
                      << " for external decoder.";
    return -1;
  }
  return receiver_->AddCodec(-1, static_cast<uint8_t>(payload_type), static_cast<size_t>(channels),
                             sample_rate_hz, decoder, name);
}

int AudioCodingModuleImpl::RemoveReceiveCodec(uint8_t payload_type) {
  return receiver_->RemoveCodec(payload_type);
}

int AudioCodingModuleImpl::LastReceiveCodec(CodecInst* codec) const {
  rtc::CritScope lock(&acm_crit_sect_);
  return receiver_->LastAudioCodec(codec);
}

std::optional<AudioSdpFormat> AudioCodingModuleImpl::LastReceiveFormat() const {
  rtc::CritScope lock(&acm_crit_sect_);
  return receiver_->LastAudioFormat();
}

int AudioCodingModuleImpl::InsertReceivedPacket(const uint8_t* payload, size_t length,
                                                const RtpHeaderInfo& rtp_header) {
  // An empty packet always reaches the receiver with a null payload, whatever pointer came in.
  return receiver_->InsertPacket(rtp_header, length == 0 ? nullptr : payload, length);
}

int AudioCodingModuleImpl::InsertReceivedPayload(const uint8_t* payload, size_t length, uint8_t payload_type,
                                                 uint32_t timestamp) {
  // The made-up header is created once and kept, so successive payloads get consecutive sequence
  // numbers from 0x1234 (4660) on.
  if (!aux_rtp_header_) {
    aux_rtp_header_ = std::make_unique<RtpHeaderInfo>();
    aux_rtp_header_->ssrc = 0;
    aux_rtp_header_->marker = false;
    aux_rtp_header_->sequence_number = 0x1234;
  }
  aux_rtp_header_->payload_type = payload_type;
  aux_rtp_header_->timestamp = timestamp;
  receiver_->InsertPacket(*aux_rtp_header_, payload, length);
  // The number advances even if the receiver refused the payload, because its result is not looked
  // at.
  ++aux_rtp_header_->sequence_number;
  return 0;
}

int AudioCodingModuleImpl::SetMinimumDelay(int delay_ms) {
  // Both 0 and 10000 pass this check, as in the two setters below; the receiver then gives the
  // final answer.
  if (delay_ms < 0 || delay_ms > 10000) {
    RTC_LOG(LS_ERROR) << "Delay must be in the range of 0-10000 milliseconds.";
    return -1;
  }
  return receiver_->SetMinimumDelay(delay_ms);
}

int AudioCodingModuleImpl::SetSyncDesiredDelay(int delay_ms) {
  if (delay_ms < 0 || delay_ms > 10000) {
    RTC_LOG(LS_ERROR) << "Delay must be in the range of 0-10000 milliseconds.";
    return -1;
  }
  return receiver_->SetSyncDesiredDelay(delay_ms);
}

int AudioCodingModuleImpl::SetMaximumDelay(int delay_ms) {
  if (delay_ms < 0 || delay_ms > 10000) {
    RTC_LOG(LS_ERROR) << "Delay must be in the range of 0-10000 milliseconds.";
    return -1;
  }
  return receiver_->SetMaximumDelay(delay_ms);
}

int AudioCodingModuleImpl::LeastRequiredDelay() const {
  return receiver_->LeastRequiredDelayMs();
}

int AudioCodingModuleImpl::PlayoutTimestamp(uint32_t* timestamp) {
  // The optional keeps a timestamp of 0 apart from having none; in the latter case the output is
  // not written.
  const std::optional<uint32_t> ts = PlayoutTimestamp();
  if (!ts)
    return -1;
  *timestamp = *ts;
  return 0;
}

std::optional<uint32_t> AudioCodingModuleImpl::PlayoutTimestamp() {
  return receiver_->GetPlayoutTimestamp();
}

int AudioCodingModuleImpl::FilteredCurrentDelay() const {
  return receiver_->FilteredCurrentDelay();
}

int AudioCodingModuleImpl::PlayoutData10Ms(int desired_freq_hz, AudioFrame* audio_frame, bool* muted) {
  if (receiver_->GetAudio(desired_freq_hz, audio_frame, muted) != 0) {
    RTC_LOG(LS_ERROR) << "PlayoutData failed, RecOut Failed";
    return -1;
  }
  // The module's id is stamped only on a frame that was filled successfully.
  audio_frame->id_ = id_;
  return 0;
}

int AudioCodingModuleImpl::PlayoutData10Ms(int desired_freq_hz, AudioFrame* audio_frame) {
  // The receiver's muted flag is dropped here; a caller that needs it uses the three-argument
  // form.
  bool muted = false;
  return PlayoutData10Ms(desired_freq_hz, audio_frame, &muted);
}

int AudioCodingModuleImpl::ReceiveNetworkStatistics(VoiceNetworkStatistics* statistics) {
  receiver_->GetNetworkStatistics(statistics);
  return 0;
}

int AudioCodingModuleImpl::EnableNack(size_t max_nack_list_size) {
  // The size is the application's: refused here, before the tracker's
  // fatal check could see it.
  if (max_nack_list_size == 0 || max_nack_list_size > 500) {
    RTC_LOG(LS_ERROR) << "EnableNack: the NACK list size must be 1..500, not " << max_nack_list_size;
    return -1;
  }
  return receiver_->EnableNack(max_nack_list_size);
}

void AudioCodingModuleImpl::DisableNack() {
  receiver_->DisableNack();
}

std::vector<uint16_t> AudioCodingModuleImpl::GetNackList(int64_t round_trip_time_ms) const {
  return receiver_->GetNackList(round_trip_time_ms);
}

// Replaces the base class's constant false. Without the acm lock, a poll does not wait for an
// encode in progress.
bool AudioCodingModuleImpl::NackPending() const { return receiver_->NackPending(); }

void AudioCodingModuleImpl::DecodingCallStatistics(AudioDecodingCallStats* stats) const {
  receiver_->GetDecodingCallStatistics(stats);
}

}  // namespace webrtc
