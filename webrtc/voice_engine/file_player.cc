/*
 * Plays an audio file or stream in blocks of 10 ms at the rate the caller asks for. A start call
 * opens the source in the media file reader and then copies the codec the reader reports into
 * codec_, whose zero frequency marks a player that is not started. Each Get10msAudioFromFile call
 * takes a block, either straight from the file as L16 samples or through the decoder, then
 * resamples and scales it. Stopping clears codec_, so audio can be fetched again only after
 * another start.
 */
#include "webrtc/voice_engine/file_player.h"

#include <string.h>
#include <strings.h>

#include <algorithm>

#include "webrtc/api/kiv_global_config.h"
#include "webrtc/rtc_base/logging.h"

namespace webrtc {

namespace {

constexpr int kStereoEngineMode = 17;
// The resampler is told out_buffer has this much room, counted over all channels, so the caller's
// buffer must hold that many samples whatever the rate.
constexpr size_t kMaxOutputSamples = 1920;
constexpr float kMaxScaling = 2.0f;

bool IsL16(const CodecInst& codec) { return strcasecmp(codec.plname, "L16") == 0; }

bool IsRawPcm(FileFormats format) {
  return format == kFileFormatPcm8kHzFile || format == kFileFormatPcm16kHzFile ||
         format == kFileFormatPcm32kHzFile || format == kFileFormatPcm48kHzFile;
}

// The codec record of a raw 16-bit PCM file.
CodecInst RawPcmCodec(FileFormats format, size_t channels) {
  // These values serve 16 kHz as they stand, through the default branch below. The rate is the
  // bits per second of one channel: 16000 samples of 16 bits give 256000.
  CodecInst codec = {93, "L16", 16000, 160, channels, 256000};
  switch (format) {
    case kFileFormatPcm8kHzFile:
      codec.plfreq = 8000, codec.pacsize = 80, codec.rate = 128000;
      break;
    case kFileFormatPcm32kHzFile:
      codec.plfreq = 32000, codec.rate = 512000;
      break;
    case kFileFormatPcm48kHzFile:
      codec.plfreq = 48000, codec.rate = 768000;
      break;
    default:
      break;
  }
  return codec;
}

// Clamps before the cast, because converting a float outside the int16_t range is undefined. A
// sample of 20000 scaled by 2.0 gives 40000 and comes out as 32767.
int16_t SaturatingScale(int16_t sample, float scaling) {
  const float scaled = sample * scaling;
  if (scaled >= 32767.f) return 32767;
  if (scaled <= -32768.f) return -32768;
  return static_cast<int16_t>(scaled);
}

}  // namespace

static bool IsPlayableFormat(FileFormats format) {
  return format == kFileFormatWavFile || format == kFileFormatCompressedFile ||
         format == kFileFormatPreencodedFile || IsRawPcm(format);
}

std::unique_ptr<FilePlayer> FilePlayer::CreateFilePlayer(uint32_t instance_id, FileFormats format) {
  // Checked before the coding module is built, so an unplayable format costs nothing; the overload
  // below checks again because it can be called directly.
  if (!IsPlayableFormat(format)) return nullptr;
  return CreateFilePlayer(instance_id, format,
                          CreateFileCodingModule(static_cast<int>(instance_id)));
}

std::unique_ptr<FilePlayer> FilePlayer::CreateFilePlayer(uint32_t instance_id, FileFormats format,
                                                         std::unique_ptr<FileCodingModule> module) {
  if (!IsPlayableFormat(format)) return nullptr;
  return std::unique_ptr<FilePlayer>(new FilePlayer(instance_id, format, std::move(module)));
}

FilePlayer::FilePlayer(uint32_t instance_id, FileFormats format,
                       std::unique_ptr<FileCodingModule> module)
    : file_format_(format),
      media_file_(static_cast<int32_t>(instance_id)),
      decoder_(instance_id, std::move(module)) {
  memset(&codec_, 0, sizeof(codec_));
}

FilePlayer::~FilePlayer() = default;

// Gives the nominal rate for files marked 11000, 22000 or 44000 Hz, and -1 while no file is
// started. Only the reported value is changed: resampling still uses the rate of the block itself.
int FilePlayer::Frequency() const {
  if (codec_.plfreq == 0) return -1;
  switch (codec_.plfreq) {
    case 11000:
      return 16000;
    case 22000:
    case 44000:
      return 32000;
    default:
      return codec_.plfreq;
  }
}

int FilePlayer::AudioCodec(CodecInst* codec_inst) const {
  *codec_inst = codec_;
  return 0;
}

// Writes one block, interleaved if the file is stereo, and sets length_in_samples to the count per
// channel. A return of 0 with a length of 0 means the L16 source gave no more bytes, so callers
// must check both.
int FilePlayer::Get10msAudioFromFile(int16_t* out_buffer, size_t* length_in_samples,
                                     int frequency_hz) {
  if (codec_.plfreq == 0) {
    RTC_LOG(LS_WARNING) << "Get10msAudioFromFile() playing not started!"
                        << " codec freq = " << codec_.plfreq << ", wanted freq = " << frequency_hz;
    return -1;
  }
  unresampled_.Reset();
  if (IsL16(codec_)) {
    unresampled_.sample_rate_hz_ = codec_.plfreq;
    // Goes in as the room in the frame and comes back as the number of bytes read.
    size_t length_in_bytes = AudioFrame::kMaxDataSizeBytes;
    if (media_file_.PlayoutData(reinterpret_cast<int8_t*>(unresampled_.mutable_data()),
                                length_in_bytes) == -1) {
      return -1;
    }
    if (length_in_bytes == 0) {
      *length_in_samples = 0;
      return 0;
    }
    // The shift divides by the two bytes of a sample and by the channel count, which holds for one
    // or two channels only: 1920 bytes of stereo give 1920 >> 2 = 480 samples per channel.
    unresampled_.samples_per_channel_ = length_in_bytes >> codec_.channels;
  } else {
    size_t length_in_bytes = 0;
    // A packet is read only on every frames_per_packet_-th call. With 20 ms packets the count is
    // 2: the first call passes no payload and just pulls 10 ms from the decoder, and the second
    // reads a packet and restarts the count.
    if (++blocks_consumed_ == frames_per_packet_) {
      blocks_consumed_ = 0;
      length_in_bytes = sizeof(encoded_);
      if (media_file_.PlayoutData(encoded_, length_in_bytes) == -1) return -1;
    }
    if (decoder_.Decode(&unresampled_, static_cast<uint32_t>(frequency_hz), encoded_,
                        length_in_bytes) == -1) {
      return -1;
    }
  }

  const size_t channels = std::max<size_t>(1, codec_.channels);
  // The resampler runs per channel: an interleaved stereo file filtered as
  // one channel would smear left into right.
  if (resampler_.ResetIfNeeded(unresampled_.sample_rate_hz_, frequency_hz, channels) == -1) {
    RTC_LOG(LS_WARNING) << "Get10msAudioFromFile() unexpected codec.";
    // A rate pair the resampler refuses yields silence and success, so playing goes on instead of
    // ending with an error.
    const size_t samples = static_cast<size_t>(frequency_hz / 100);
    memset(out_buffer, 0, std::min(samples, kMaxOutputSamples) * sizeof(int16_t));
    *length_in_samples = std::min(samples, kMaxOutputSamples);
    return 0;
  }
  size_t out_length = 0;
  // The resampler counts interleaved samples, so 480 per channel in stereo go in as 960, and
  // out_length is divided by the channels again afterwards.
  const size_t in_length =
      std::min(channels * unresampled_.samples_per_channel_, AudioFrame::kMaxDataSizeSamples);
  if (resampler_.Push(unresampled_.data(), in_length, out_buffer, kMaxOutputSamples, &out_length) ==
      -1) {
    RTC_LOG(LS_WARNING) << "Get10msAudioFromFile() resampling failed.";
    return -1;
  }
  *length_in_samples = out_length / channels;
  if (scaling_ != 1.0f) {
    // Saturated: a wrapped sample would be a loud click.
    for (size_t i = 0; i < out_length; ++i)
      out_buffer[i] = SaturatingScale(out_buffer[i], scaling_);
  }
  decoded_length_ms_ += 10;
  return 0;
}

int FilePlayer::RegisterModuleFileCallback(FileCallback* callback) {
  return media_file_.SetModuleFileCallback(callback);
}

int FilePlayer::SetAudioScaling(float scale_factor) {
  // NaN fails both comparisons and is refused too. A refused factor leaves the earlier one in
  // force, and the start calls ignore this result, so playing still starts.
  if (scale_factor >= 0 && scale_factor <= kMaxScaling) {
    scaling_ = scale_factor;
    return 0;
  }
  RTC_LOG(LS_WARNING) << "SetAudioScaling() non-allowed scale factor.";
  return -1;
}

// Gathers what the media file reader needs for each kind of format. Raw PCM has no header to
// describe it, so its codec record is made here, while WAV and compressed files pass on just the
// positions.
FilePlayer::PlayRequest FilePlayer::RequestFor(const CodecInst* codec_inst,
                                               uint32_t start_position_ms,
                                               uint32_t stop_position_ms,
                                               size_t raw_pcm_channels) const {
  PlayRequest request;
  request.start_ms = start_position_ms;
  request.stop_ms = stop_position_ms;
  if (IsRawPcm(file_format_)) {
    request.raw_pcm = true;
    request.raw_pcm_codec = RawPcmCodec(file_format_, raw_pcm_channels);
  } else if (file_format_ == kFileFormatPreencodedFile) {
    // Pre-encoded files play whole.
    request.caller_codec = codec_inst;
    request.start_ms = request.stop_ms = 0;
  }
  return request;
}

int FilePlayer::StartPlayingFile(const char* file_name, bool loop, uint32_t start_position_ms,
                                 float volume_scaling, uint32_t notification_ms,
                                 uint32_t stop_position_ms, const CodecInst* codec_inst) {
  // The engine mode decides how raw PCM opened by name is read; the stream overload below takes it
  // as mono in every mode.
  const size_t channels = KivGlobalConfig::GetEngineMode() == kStereoEngineMode ? 2 : 1;
  const PlayRequest request = RequestFor(codec_inst, start_position_ms, stop_position_ms, channels);
  if (media_file_.StartPlayingAudioFile(file_name, notification_ms, loop, file_format_,
                                        request.codec(), request.start_ms, request.stop_ms) == -1) {
    const char* kind = IsRawPcm(file_format_)                      ? "pcm file "
                       : file_format_ == kFileFormatPreencodedFile ? "pre-encoded file "
                                                                   : "file ";
    RTC_LOG(LS_WARNING) << "StartPlayingFile() failed to initialize " << kind << file_name;
    return -1;
  }
  // A file's scaling does not apply to pre-encoded frames.
  if (file_format_ != kFileFormatPreencodedFile) SetAudioScaling(volume_scaling);
  return FinishStart();
}

int FilePlayer::StartPlayingFile(InStream* source_stream, uint32_t start_position_ms,
                                 float volume_scaling, uint32_t notification_ms,
                                 uint32_t stop_position_ms, const CodecInst* codec_inst) {
  const PlayRequest request = RequestFor(codec_inst, start_position_ms, stop_position_ms, 1);
  if (media_file_.StartPlayingAudioStream(*source_stream, notification_ms, file_format_,
                                          request.codec(), request.start_ms,
                                          request.stop_ms) == -1) {
    RTC_LOG(LS_ERROR) << "StartPlayingFile() failed to initialize stream "
                      << "playout.";
    return -1;
  }
  SetAudioScaling(volume_scaling);
  return FinishStart();
}

// Last step of both start calls. The source is already open here, so a codec that cannot be played
// must close it again and clear the codec_ that SetUpAudioDecoder may have filled.
int FilePlayer::FinishStart() {
  if (SetUpAudioDecoder() == -1) {
    StopPlayingFile();
    return -1;
  }
  return 0;
}

int FilePlayer::StopPlayingFile() {
  // The zero frequency makes Get10msAudioFromFile and Frequency return -1 from now on. The scaling
  // is kept for the next start.
  memset(&codec_, 0, sizeof(codec_));
  frames_per_packet_ = 0;
  return media_file_.StopPlaying();
}

bool FilePlayer::IsPlayingFile() const { return media_file_.IsPlaying(); }

int FilePlayer::GetPlayoutPosition(uint32_t* duration_ms) {
  return media_file_.PlayoutPositionMs(*duration_ms);
}

int FilePlayer::SetUpAudioDecoder() {
  if (media_file_.codec_info(codec_) == -1) {
    RTC_LOG(LS_WARNING) << "Failed to retrieve codec info of file data.";
    return -1;
  }
  // L16 blocks bypass the decoder, so no decode codec is registered for them.
  if (!IsL16(codec_) && decoder_.SetDecodeCodec(codec_) == -1) {
    RTC_LOG(LS_WARNING) << "SetUpAudioDecoder() codec " << codec_.plname << " not supported.";
    return -1;
  }
  // A rate below 100 Hz has no 10 ms block and cannot be played.
  if (codec_.plfreq < 100) return -1;
  // Number of 10 ms blocks in a packet: 160 samples at 8000 Hz give 160 / 80 = 2. The check above
  // also keeps the inner division from yielding a zero divisor.
  frames_per_packet_ = codec_.pacsize / (codec_.plfreq / 100);
  blocks_consumed_ = 0;
  return 0;
}

}  // namespace webrtc
