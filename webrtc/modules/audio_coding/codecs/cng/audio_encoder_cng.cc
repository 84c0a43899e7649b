/*
 * Wraps a mono speech encoder and replaces its output with comfort noise packets while nobody
 * speaks. Audio arrives in 10 ms blocks and is buffered until the speech encoder's next packet is
 * full. The voice detector then judges the whole packet, and either EncodeActive or EncodePassive
 * encodes it. Samples and timestamps are buffered side by side and must be added and removed
 * together. Whether the last packet was active carries over, because the first passive packet
 * after speech must describe the noise at once.
 */
#include "webrtc/modules/audio_coding/codecs/cng/audio_encoder_cng.h"

#include <algorithm>

#include "webrtc/rtc_base/checks.h"

namespace webrtc {
namespace {

// Two detector calls of at most 30 ms each cover no more than this.
constexpr int kMaxFrameSizeMs = 60;

// The speech encoder of a configuration that must be OK.
std::unique_ptr<AudioEncoder> CheckedSpeechEncoder(AudioEncoderCng::Config& config) {
  RTC_CHECK(config.IsOk()) << "Invalid configuration.";
  return std::move(config.speech_encoder);
}

}  // namespace

AudioEncoderCng::Config::Config() = default;
AudioEncoderCng::Config::Config(Config&&) = default;
AudioEncoderCng::Config::~Config() = default;

bool AudioEncoderCng::Config::IsOk() const {
  if (num_channels != 1 || !speech_encoder || speech_encoder->NumChannels() != 1)
    return false;
  // A passive packet may hold only one noise description, so the interval must be no shorter than
  // the longest packet: with up to 6 blocks it must be at least 60 ms.
  if (static_cast<size_t>(sid_frame_interval_ms) < speech_encoder->Max10MsFramesInAPacket() * 10)
    return false;
  return num_cng_coefficients > 0 && num_cng_coefficients <= WEBRTC_CNG_MAX_LPC_ORDER;
}

AudioEncoderCng::AudioEncoderCng(Config&& config)
    : ForwardingAudioEncoder(CheckedSpeechEncoder(config)),
      cng_payload_type_(config.payload_type),
      num_cng_coefficients_(config.num_cng_coefficients),
      sid_frame_interval_ms_(config.sid_frame_interval_ms) {
  // The base class has already checked the configuration and taken its speech encoder; the other
  // fields are still usable. A detector supplied by the caller takes precedence over vad_mode.
  vad_ = config.vad ? std::move(config.vad) : CreateVad(config.vad_mode);
  cng_encoder_ = std::make_unique<ComfortNoiseEncoder>(
      SampleRateHz(), sid_frame_interval_ms_, num_cng_coefficients_);
}

AudioEncoderCng::~AudioEncoderCng() = default;

size_t AudioEncoderCng::NumChannels() const { return 1; }

void AudioEncoderCng::Reset() {
  speech_encoder()->Reset();
  speech_buffer_.clear();
  rtp_timestamps_.clear();
  // Counts as active, so that the first passive packet after a reset forces a noise description.
  last_frame_active_ = true;
  vad_->Reset();
  cng_encoder_ = std::make_unique<ComfortNoiseEncoder>(
      SampleRateHz(), sid_frame_interval_ms_, num_cng_coefficients_);
}

size_t AudioEncoderCng::SamplesPer10msFrame() const {
  return static_cast<size_t>(SampleRateHz() / 100);
}

AudioEncodedInfo AudioEncoderCng::EncodeImpl(uint32_t rtp_timestamp, const int16_t* audio,
                                             size_t audio_samples, rtc::Buffer* encoded) {
  const size_t samples_per_10ms_frame = SamplesPer10msFrame();
  // One timestamp is held per 10 ms block, so both buffers must agree before a new block is added.
  RTC_CHECK_EQ(speech_buffer_.size(), rtp_timestamps_.size() * samples_per_10ms_frame);
  rtp_timestamps_.push_back(rtp_timestamp);
  speech_buffer_.insert(speech_buffer_.end(), audio, audio + audio_samples);
  const size_t frames_to_encode = speech_encoder()->Num10MsFramesInNextPacket();
  // An empty result tells the caller that the packet is still being filled.
  if (rtp_timestamps_.size() < frames_to_encode)
    return AudioEncodedInfo();
  RTC_CHECK_LE(frames_to_encode * 10, kMaxFrameSizeMs)
      << "Frame size cannot be larger than " << kMaxFrameSizeMs << " ms when using VAD/CNG.";

  // The detector takes at most 30 ms at once: a 40 ms packet is judged as
  // 20 + 20 ms, the others as up to 30 ms and the rest.
  const size_t blocks_in_first_vad_call =
      frames_to_encode == 4 ? 2 : std::min<size_t>(frames_to_encode, 3);
  // For 6 blocks this is 3, for 5 it is 2, for 4 it is 2, and up to 3 blocks leave none.
  const size_t blocks_in_second_vad_call = frames_to_encode - blocks_in_first_vad_call;
  Vad::Activity activity = vad_->VoiceActivity(
      speech_buffer_.data(), samples_per_10ms_frame * blocks_in_first_vad_call, SampleRateHz());
  // The rest is judged only if the first part was passive, as speech in either part makes the
  // whole packet active.
  if (activity == Vad::kPassive && blocks_in_second_vad_call > 0) {
    activity = vad_->VoiceActivity(
        &speech_buffer_[samples_per_10ms_frame * blocks_in_first_vad_call],
        samples_per_10ms_frame * blocks_in_second_vad_call, SampleRateHz());
  }

  AudioEncodedInfo info;
  switch (activity) {
    case Vad::kPassive:
      info = EncodePassive(frames_to_encode, encoded);
      last_frame_active_ = false;
      break;
    case Vad::kActive:
      info = EncodeActive(frames_to_encode, encoded);
      last_frame_active_ = true;
      break;
    case Vad::kError:
      RTC_FATAL() << "Voice activity detection failed.";
  }

  // Removes only the encoded blocks, and the same number from both buffers, which keeps the check
  // at the top true on the next call.
  speech_buffer_.erase(speech_buffer_.begin(),
                       speech_buffer_.begin() + frames_to_encode * samples_per_10ms_frame);
  rtp_timestamps_.erase(rtp_timestamps_.begin(), rtp_timestamps_.begin() + frames_to_encode);
  return info;
}

AudioEncodedInfo AudioEncoderCng::EncodePassive(size_t frames_to_encode, rtc::Buffer* encoded) {
  // EncodeImpl updates this flag only after the call, so here it still describes the packet
  // before.
  bool force_sid = last_frame_active_;
  bool output_produced = false;
  const size_t samples_per_10ms_frame = SamplesPer10msFrame();
  AudioEncodedInfo info;
  for (size_t i = 0; i < frames_to_encode; ++i) {
    const size_t bytes = cng_encoder_->Encode(&speech_buffer_[i * samples_per_10ms_frame],
                                              samples_per_10ms_frame, force_sid, encoded);
    if (bytes > 0) {
      // A second description in the same packet would overwrite the size of the first.
      RTC_CHECK(!output_produced);
      info.encoded_bytes = bytes;
      output_produced = true;
      // Once a description is out, the remaining blocks must not force another.
      force_sid = false;
    }
  }
  info.encoded_timestamp = rtp_timestamps_.front();
  info.payload_type = cng_payload_type_;
  // Most passive blocks may yield no bytes, so the packet is marked to go out even when empty.
  info.send_even_if_empty = true;
  info.speech = false;
  return info;
}

AudioEncodedInfo AudioEncoderCng::EncodeActive(size_t frames_to_encode, rtc::Buffer* encoded) {
  const size_t samples_per_10ms_frame = SamplesPer10msFrame();
  AudioEncodedInfo info;
  for (size_t i = 0; i < frames_to_encode; ++i) {
    // Every block is passed with the packet's first timestamp, and the result of the last call is
    // the one returned.
    info = speech_encoder()->Encode(rtp_timestamps_.front(),
                                   &speech_buffer_[i * samples_per_10ms_frame],
                                   samples_per_10ms_frame, encoded);
    if (i + 1 == frames_to_encode) {
      RTC_CHECK_GT(info.encoded_bytes, 0u) << "Encoder didn't deliver data.";
    } else {
      // Output before the last block would be lost, because the next round replaces `info`.
      RTC_CHECK_EQ(info.encoded_bytes, 0u) << "Encoder delivered data too early.";
    }
  }
  return info;
}

}  // namespace webrtc
