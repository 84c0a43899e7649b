#include "ua/recorder/audio_file_recorder.h"

#include <chrono>

#include "ua/provider/modules/audio_device_ctl_access.h"
#include "ua/recorder/aac_settings.h"
#include "ua/recorder/audio_encoder_factory.h"
#include "ua/recorder/chunk_mix.h"
#include "ua/recorder/recorder_log.h"
#include "webrtc/common_audio/format/wav_header.h"
#include "webrtc/rtc_base/timeutils.h"

namespace {

// The most data a WAV header can describe, in whole 16-bit samples.
constexpr uint64_t kMaxWavDataBytes = (uint64_t{0xFFFFFFFF} - (webrtc::kWavHeaderSize - 8)) & ~1ull;
// The rings' start-up threshold.
constexpr uint32_t kRingDelayBytes = 2048;
constexpr uint64_t kFlushEveryWrites = 100;

}  // namespace

AudioFileRecorder::AudioFileRecorder(int32_t codec_type, int32_t sample_rate, int32_t quality,
                                     bool capture_flag, bool /*render_flag*/,
                                     AudioDeviceCtl* device)
    : codec_type_(codec_type),
      sample_rate_(sample_rate),
      chunk_size_(2 * sample_rate / 100),
      capture_chunk_(new uint8_t[kBufferBytes]()),
      render_chunk_(new uint8_t[kBufferBytes]()),
      mix_(new uint8_t[kBufferBytes]()) {
  RECORDER_LOG(LS_INFO, "AudioFileRecorder")
      << "AudioFileRecorder streamType =" << codec_type << " , sampleRate = " << sample_rate
      << " , quality = " << quality;
  if (!device) device = GetAudioDeviceCtl();
  capture_tap_.reset(new AudioTapRecorder(256, "AudioCaptureRecorder", device, capture_flag));
  render_tap_.reset(new AudioTapRecorder(257, "AudioRenderRecorder", device, false));
  if (codec_type_ == kAudioCodecAac) {
    encoder_factory_.reset(new AudioEncoderFactory());
    encoder_ = encoder_factory_->CreateAudioEncoder(1);
  }
  // A rate the taps refuse leaves them at their old rate: such a recording
  // would hold samples of another rate under this one's header.
  const int capture_config = capture_tap_->Configure(sample_rate);
  const int render_config = render_tap_->Configure(sample_rate);
  rate_accepted_ = capture_config == 0 && render_config == 0;
  if (codec_type_ == kAudioCodecAac) {
    chunk_size_ = 2048;
    bitrate_ = AacBitrate(sample_rate, quality);
    quality_level_ = AacQualityLevel(quality);
    AudioEncoderConfig config;
    config.input_codec = kAudioCodecPcm;
    config.codec = kAudioCodecAac;
    config.channels = 1;
    config.bits_per_sample = 16;
    config.sample_rate = sample_rate;
    config.quality_level = quality_level_;
    config.bitrate = bitrate_;
    RECORDER_LOG(LS_INFO, "AudioFileRecorder")
        << "AudioFileRecorder streamType is AAC, bitrate : " << bitrate_;
    encoder_->Init(config);
  }
}

AudioFileRecorder::~AudioFileRecorder() {
  RECORDER_LOG(LS_INFO, "AudioFileRecorder") << "~AudioFileRecorder";
  bool recording;
  {
    rtc::MutexLock hold(&mutex_);
    recording = recording_;
  }
  if (recording) StopAudioRecording();
  // The encoder is called without the recorder mutex: it calls back into it.
  if (encoder_) {
    encoder_->DeregisterEncodedCallback();
    encoder_->Uninit();
    encoder_factory_->DestroyAudioEncoder(encoder_);
  }
}

int32_t AudioFileRecorder::StartAudioRecording(const char* path) {
  {
    rtc::MutexLock hold(&mutex_);
    if (!path || recording_ || file_thread_.joinable()) return -1;
    if (!rate_accepted_ || chunk_size_ <= 0 || chunk_size_ > static_cast<int32_t>(kBufferBytes)) {
      RECORDER_LOG(LS_ERROR, "AudioFileRecorder")
          << "StartAudioRecording: sample rate " << sample_rate_ << " is not supported";
      return -1;
    }
    file_ = fopen(path, "wb");
    if (!file_) return -1;
    RECORDER_LOG(LS_INFO, "AudioFileRecorder") << "StartAudioRecording: filepath is " << path;
    recording_ = true;
    frequency_index_ = -1;
    header_written_ = false;
  }
  render_tap_->UpdateRecordingStatus(true);
  capture_tap_->UpdateRecordingStatus(true);
  // Without the recorder mutex: the encoder's mutex comes first.
  if (encoder_) encoder_->RegisterEncodedCallback(this);
  file_thread_ = std::thread([this] { FileThreadMain(); });
  return 0;
}

int32_t AudioFileRecorder::StopAudioRecording() {
  RECORDER_LOG(LS_INFO, "AudioFileRecorder") << "StopAudioRecording!";
  {
    rtc::MutexLock hold(&mutex_);
    if (!recording_) return -1;
    recording_ = false;
  }
  wakeup_.notify_all();
  if (file_thread_.joinable()) {
    file_thread_.join();
    RECORDER_LOG(LS_INFO, "AudioFileRecorder") << "file thread joined";
  }
  capture_tap_->UpdateRecordingStatus(false);
  render_tap_->UpdateRecordingStatus(false);
  if (encoder_) encoder_->DeregisterEncodedCallback();
  rtc::MutexLock hold(&mutex_);
  if (file_) {
    if (codec_type_ != kAudioCodecAac && bytes_written_ > 0) {
      fseek(file_, 0, SEEK_SET);
      WriteWavHeaderLocked(bytes_written_);
    }
    fclose(file_);
    file_ = nullptr;
  }
  write_count_ = 0;
  frequency_index_ = -1;
  return 0;
}

void AudioFileRecorder::StartByteCountAtForTesting(uint64_t bytes) {
  rtc::MutexLock hold(&mutex_);
  bytes_written_ = bytes;
}

void AudioFileRecorder::FileThreadMain() {
  const int32_t threshold =
      codec_type_ == kAudioCodecAac && sample_rate_ == 8000 ? chunk_size_ : 3 * chunk_size_;
  for (;;) {
    const bool took = TakeChunk(threshold);
    if (took && codec_type_ == kAudioCodecAac) {
      // Without the recorder mutex: the encoder calls OnEncodedAudio.
      const AudioPcmFormat format{1, 16, sample_rate_};
      encoder_->Encode(mix_.get(), static_cast<size_t>(chunk_size_), format, rtc::TimeMillis());
    } else if (took) {
      WriteWavChunk();
    }
    rtc::MutexLock hold(&mutex_);
    if (!recording_) return;
    wakeup_.wait_for(mutex_, std::chrono::milliseconds(took ? 4 : 40));
    if (!recording_) return;
  }
}

bool AudioFileRecorder::TakeChunk(int32_t threshold) {
  const int32_t capture = capture_tap_->ring().Length();
  const int32_t render = render_tap_->ring().Length();
  const auto short_of = [threshold](int32_t held) { return held > 0 && held < threshold; };
  if ((capture == 0 && render == 0) || short_of(capture) || short_of(render)) return false;
  // An empty ring reads as silence.
  capture_tap_->ring().ReadBufferWithDelay(capture_chunk_.get(), chunk_size_, kRingDelayBytes);
  render_tap_->ring().ReadBufferWithDelay(render_chunk_.get(), chunk_size_, kRingDelayBytes);
  MixChunk(capture_chunk_.get(), render_chunk_.get(), static_cast<size_t>(chunk_size_), mix_.get());
  return true;
}

void AudioFileRecorder::WriteWavChunk() {
  rtc::MutexLock hold(&mutex_);
  if (!file_ || limit_reached_) return;
  const auto chunk = static_cast<uint64_t>(chunk_size_);
  if (bytes_written_ + chunk > kMaxWavDataBytes) {
    // The header cannot describe more: the file ends here, still valid.
    RECORDER_LOG(LS_ERROR, "AudioFileRecorder")
        << "WAV recording reached the largest size a WAV header describes, " << bytes_written_
        << " bytes; the rest is not written";
    limit_reached_ = true;
    return;
  }
  if (!header_written_) {
    WriteWavHeaderLocked(bytes_written_);
    header_written_ = true;
  }
  WriteLocked(mix_.get(), chunk);
  bytes_written_ += chunk;
}

void AudioFileRecorder::WriteLocked(const void* data, size_t length) {
  fwrite(data, 1, length, file_);
  if (++write_count_ % kFlushEveryWrites == 0) fflush(file_);
}

void AudioFileRecorder::WriteWavHeaderLocked(uint64_t data_bytes) {
  uint8_t header[webrtc::kWavHeaderSize];
  webrtc::WriteWavHeader(header, 1, sample_rate_, webrtc::kWavFormatPcm, 2,
                         static_cast<size_t>(data_bytes / 2));
  fwrite(header, 1, sizeof(header), file_);
}

int AudioFileRecorder::OnEncodedAudio(const uint8_t* data, size_t length, int64_t /*pts*/) {
  rtc::MutexLock hold(&mutex_);
  if (!recording_ || !file_ || codec_type_ != kAudioCodecAac || !data) return 0;
  if (length + kAdtsHeaderSize > kMaxAdtsFrameSize) {
    RECORDER_LOG(LS_ERROR, "AudioFileRecorder") << "AAC frame of " << length << " bytes dropped";
    return 0;
  }
  if (frequency_index_ == -1) frequency_index_ = AdtsFrequencyIndex(sample_rate_);
  uint8_t header[kAdtsHeaderSize];
  WriteAdtsHeader(frequency_index_, length + kAdtsHeaderSize, header);
  fwrite(header, 1, sizeof(header), file_);
  WriteLocked(data, length);
  bytes_written_ += length;
  return 0;
}
