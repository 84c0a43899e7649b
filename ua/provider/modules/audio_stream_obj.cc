/*
 * Turns pushed PCM into 16-bit samples of one fixed output layout and hands them to a single
 * reader frame by frame. A push first checks for room, then converts the channel layout into
 * converted_, resamples into staging_ when the rates differ, applies gain and fade, and writes the
 * ring in one call. Input short of a whole chunk waits in held_chunk_ for a later push. Room is
 * checked before any conversion, so a push refused as full leaves the resampler, the fade and the
 * held samples as they were. Until init succeeds, pushes store nothing and reads give zeros.
 */
#include "ua/provider/modules/audio_stream_obj.h"

#include <string.h>

#include <algorithm>

#include "ua/provider/modules/volume_scale_gain.h"
#include "webrtc/common_audio/format/sample_format.h"
#include "webrtc/rtc_base/checks.h"
#include "webrtc/rtc_base/logging.h"

namespace {

// Both codes report the same refusal from RoomFor; Push picks one by the road the data came in on.
constexpr int kStreamFull = 0x01070101;
constexpr int kRawStreamFull = -2;
// The held chunk holds one 10 ms input chunk of all output channels.
constexpr int64_t kMaxInputChunkProduct = 409600;

// Files of up to eight channels come in; the engine's layouts are mono
// and stereo.
constexpr int32_t kMaxInputChannels = 8;

// The lower bound matters as much as the upper: Push and ConvertToOutputLayout divide by the
// channel count.
bool IsInputChannelCount(int32_t channels) {
  return channels >= 1 && channels <= kMaxInputChannels;
}
bool IsOutputChannelCount(int32_t channels) { return channels == 1 || channels == 2; }

}  // namespace

bool IsConvertibleStreamFormat(int32_t input_rate, int32_t input_channels, int32_t output_rate,
                               int32_t output_channels) {
  // The output channel count is used for the input rate too, because samples are held after the
  // layout conversion. At the limit, 204800 Hz into stereo gives 409600, and a hundredth of that
  // is 4096 samples, exactly kHeldChunkSamples. The products are taken in 64 bits since a large
  // int32 rate times two would overflow.
  return input_rate > 0 && output_rate > 0 && IsInputChannelCount(input_channels) &&
         IsOutputChannelCount(output_channels) &&
         int64_t{input_rate} * output_channels <= kMaxInputChunkProduct &&
         int64_t{output_rate} * output_channels <= kMaxInputChunkProduct;
}

audioStreamObj::audioStreamObj(int32_t handle) : handle_(handle) {
  RTC_LOG(LS_INFO) << "audioStreamObj::ctor handle:" << handle;
}

audioStreamObj::~audioStreamObj() { RTC_LOG(LS_INFO) << "audioStreamObj::~dtor handle:" << handle_; }

int audioStreamObj::init(int32_t input_rate, int32_t input_channels, int32_t sample_type,
                         int32_t output_rate, int32_t output_channels) {
  rtc::MutexLock push(&push_mutex_);
  if (initialised_) {
    RTC_LOG(LS_ERROR) << "audioStreamObj::init buffer_ not null";
    return -1;
  }
  // A format beyond the held chunk would overflow it on the first push.
  if (!IsConvertibleStreamFormat(input_rate, input_channels, output_rate, output_channels)) {
    RTC_LOG(LS_ERROR) << "audioStreamObj::init refused format, sampleRate:" << input_rate
                      << " channel:" << input_channels << " outRate:" << output_rate
                      << " outChannel:" << output_channels;
    return -1;
  }
  // Equal rates never reach the resampler, so it is set up only when they differ. Each refusal
  // returns before a member of the format is stored, so init can be called again after a failure.
  if (input_rate != output_rate &&
      resampler_.InitializeIfNeeded(input_rate, output_rate, output_channels) != 0) {
    RTC_LOG(LS_ERROR) << "audioStreamObj::init refused format, sampleRate:" << input_rate
                      << " outRate:" << output_rate << " (no resampler)";
    return -1;
  }
  // Any sample type other than 1 is treated as 16-bit.
  const int32_t type = sample_type == 1 ? 1 : 0;
  // 240 ms of audio at the pushed sample width: 48 kHz mono 16-bit gives 11520 samples x 2 = 23040
  // bytes. Stored samples are 16-bit whatever comes in, so for float input the same formula spans
  // 480 ms.
  const size_t capacity =
      static_cast<size_t>(output_rate) * 240 / 1000 * (type == 1 ? 4 : 2) * output_channels;
  refusal_count_ = 0;
  input_rate_ = input_rate;
  input_channels_ = input_channels;
  sample_type_ = type;
  output_rate_ = output_rate;
  output_channels_ = output_channels;
  capacity_ = capacity;
  max_capacity_ = 2 * capacity;
  // Counted in half samples, as ScaleAndFade takes off 2 for each sample: 48000 / 4 = 12000 lasts
  // 6000 samples, 125 ms in mono.
  fade_total_ = fade_remaining_ = output_rate * output_channels / 4;
  // The most a stream holds, twice the nominal bytes (`capacity` samples),
  // allocated at once: a push never grows it.
  ring_ = std::make_unique<SpscSampleRing>(capacity);
  initialised_ = true;
  RTC_LOG(LS_INFO) << "audioStreamObj::init capacity:" << capacity << " sampleRate:" << input_rate
                   << " channel:" << input_channels << " sampleType:" << sample_type_;
  return 0;
}

int audioStreamObj::pushData(const void* bytes, size_t length) {
  rtc::MutexLock push(&push_mutex_);
  return Push(bytes, length, Road::kStream);
}

int audioStreamObj::pushRawData(const void* bytes, size_t length) {
  rtc::MutexLock push(&push_mutex_);
  return PushRawData_p(bytes, length);
}

int audioStreamObj::pushRawDataWithFormat(const void* bytes, size_t length, int32_t sample_rate,
                                          int32_t channels) {
  rtc::MutexLock push(&push_mutex_);
  // Before init output_rate_ is 0, so this check also turns away a push that comes too early. A
  // refusal here or below keeps the previous input format in force.
  if (!IsConvertibleStreamFormat(sample_rate, channels, output_rate_, output_channels_)) {
    RTC_LOG(LS_ERROR) << "audioStreamObj refused format, sampleRate:" << sample_rate
                      << " channels:" << channels;
    return -1;
  }
  if (sample_rate != input_rate_ || channels != input_channels_) {
    RTC_LOG(LS_INFO) << "audioStreamObj sampleRate change" << " sampleRate:" << input_rate_
                     << "<-->" << sample_rate << " channels:" << input_channels_ << "<-->"
                     << channels;
  }
  if (sample_rate != input_rate_) {
    // A rate the resampler refuses (under 3300 Hz) would leave it converting
    // the old one, and a chunk of the wrong length stops the process.
    if (sample_rate != output_rate_ &&
        resampler_.InitializeIfNeeded(sample_rate, output_rate_, output_channels_) != 0) {
      RTC_LOG(LS_ERROR) << "audioStreamObj refused format, sampleRate:" << sample_rate
                        << " channels:" << channels << " (no resampler)";
      return -1;
    }
    // Set before the clamp below, which reads the new rate through InputChunkSamples. With 400
    // samples held at 48 kHz mono and a change to 16 kHz, the chunk is 160, so 160 stay; a larger
    // held count would make the unsigned `in_chunk - held_count_` in Resample wrap around.
    input_rate_ = sample_rate;
    // Held samples of the old rate would not fill a chunk of the new one
    // in step; they are kept, as a chunk of the new rate.
    held_count_ = std::min(held_count_, InputChunkSamples());
  }
  // Held samples are already in the output layout, so a new channel count needs no change to them.
  input_channels_ = channels;
  return PushRawData_p(bytes, length);
}

// Converts, resamples, scales, fades and appends with push_mutex_ only.
int audioStreamObj::Push(const void* bytes, size_t length, Road road) {
  if (!initialised_ || !bytes || length == 0) return 0;
  const size_t bytes_per_sample = sample_type_ == 1 ? 4 : 2;
  const size_t frames = length / (bytes_per_sample * input_channels_);
  const size_t estimate = frames * output_channels_ * 2;
  // Bytes the push may produce, rounded up, plus two output chunks of 16-bit samples as slack,
  // since held input can complete an extra chunk. 10 ms of 44.1 kHz mono into 48 kHz: 441 frames,
  // 882 bytes, scaled to 960, plus 4 x 480 makes 2880. The 64-bit product keeps long pushes from
  // overflowing where size_t is 32 bits.
  const size_t need = (static_cast<uint64_t>(output_rate_) * estimate + input_rate_ - 1) /
                          input_rate_ +
                      4 * OutputChunkSamples();
  const int64_t free_bytes = RoomFor(need, road);
  if (free_bytes < 0) {
    refused_bytes_ += static_cast<int64_t>(length);
    return road == Road::kStream ? kStreamFull : kRawStreamFull;
  }
  const size_t count = ConvertToOutputLayout(bytes, length);
  int16_t* appended = converted_.data();
  size_t produced = count;
  if (input_rate_ != output_rate_) {
    if (!Resample(converted_.data(), count, static_cast<size_t>(free_bytes) / 2, &produced)) {
      ring_->DiscardAll();
      return 0;
    }
    // Taken only after Resample, which may have reallocated staging_ while growing it.
    appended = staging_.data();
  }
  ScaleAndFade(appended, produced, road == Road::kStream);
  // The room found above is still there: only this push (push_mutex_) adds.
  const bool appended_all = ring_->Write(appended, produced);
  RTC_DCHECK(appended_all);
  return 0;
}

int64_t audioStreamObj::RoomFor(size_t need, Road road) {
  // Held as the producer counts it: discarded samples not yet skipped by the
  // consumer still take their slots.
  const size_t held = 2 * (ring_->capacity() - ring_->Free());
  // An exact fit is accepted. For 16 kHz mono 16-bit the maximum is 15360 bytes, so a need of 960
  // passes with 14400 held and fails with 14720. The whole free space is returned, not just
  // `need`, for Resample to check its chunks against.
  if (held + need <= max_capacity_) return static_cast<int64_t>(max_capacity_ - held);
  // Accepted pushes do not reset the count, so refusals spread over a long time still add up to a
  // line.
  if (refusal_count_ >= kRefusalsPerLine - 1) {
    refusal_count_ = 0;
    RTC_LOG(LS_ERROR) << (road == Road::kStream ? "audioStreamObj::pushData size full size:"
                                                : "audioStreamObj::pushRawData size full size:")
                      << need << " oldsize:" << held;
  } else {
    ++refusal_count_;
  }
  return -1;
}

size_t audioStreamObj::ConvertToOutputLayout(const void* bytes, size_t length) {
  const size_t bytes_per_sample = sample_type_ == 1 ? 4 : 2;
  // Integer division drops a trailing partial frame: 10 bytes of 16-bit stereo are 2 frames, and
  // the last 2 bytes are ignored.
  const size_t frames = length / (bytes_per_sample * input_channels_);
  const size_t input_samples = frames * input_channels_;
  const size_t output_samples = frames * output_channels_;
  // Input and output layouts share this buffer, so it must fit the wider of the two.
  const size_t room = std::max(input_samples, output_samples);
  if (converted_.size() < room) converted_.resize(room);
  int16_t* out = converted_.data();
  if (sample_type_ == 1) {
    // Copied in blocks: the caller's floats need not be aligned.
    float block[256];
    for (size_t done = 0; done < input_samples;) {
      const size_t n = std::min(input_samples - done, sizeof(block) / sizeof(block[0]));
      memcpy(block, static_cast<const uint8_t*>(bytes) + done * 4, n * 4);
      webrtc::FloatToS16Samples(block, n, out + done);
      done += n;
    }
  } else {
    memcpy(out, bytes, input_samples * 2);
  }
  if (input_channels_ == 2 && output_channels_ == 1) {
    // Going forward is correct in place because the write index i never passes the read index 2i.
    // The shift rounds down: -3 and -4 sum to -7 and give -4.
    for (size_t i = 0; i < frames; ++i) out[i] = static_cast<int16_t>((out[2 * i] + out[2 * i + 1]) >> 1);
  } else if (input_channels_ == 1 && output_channels_ == 2) {
    // Runs from the last frame back, since a forward pass would overwrite mono samples not yet
    // read.
    for (size_t i = frames; i-- > 0;) out[2 * i] = out[2 * i + 1] = out[i];
  } else if (input_channels_ > 2) {
    // The mean of all channels, on each output channel; written in place
    // behind the reading position (output frames are never wider).
    const size_t in_channels = static_cast<size_t>(input_channels_);
    const size_t out_channels = static_cast<size_t>(output_channels_);
    for (size_t i = 0; i < frames; ++i) {
      int32_t sum = 0;
      for (size_t c = 0; c < in_channels; ++c) sum += out[i * in_channels + c];
      // Divides by the signed member, not by in_channels: a size_t divisor would turn a negative
      // sum into a huge unsigned value. The division truncates toward zero, unlike the stereo
      // shift above.
      const auto mean = static_cast<int16_t>(sum / input_channels_);
      for (size_t c = 0; c < out_channels; ++c) out[i * out_channels + c] = mean;
    }
  }
  return output_samples;
}

bool audioStreamObj::Resample(const int16_t* input, size_t count, size_t free_samples,
                              size_t* produced_out) {
  const size_t in_chunk = InputChunkSamples();
  const size_t out_chunk = OutputChunkSamples();
  // Output for the whole chunks that held and new samples make together. At 16 kHz mono into 48
  // kHz, 250 new samples with none held make one chunk of 160, so room is 480 and 90 samples are
  // left to hold.
  const size_t room = (held_count_ + count) / in_chunk * out_chunk;
  if (staging_.size() < room) staging_.resize(room);
  int16_t* out = staging_.data();
  size_t produced = 0;
  size_t position = 0;
  *produced_out = 0;
  if (held_count_ > 0) {
    // Can be 0 after a rate change has clamped the held samples to one full chunk; that chunk is
    // then converted without new input.
    const size_t missing = in_chunk - held_count_;
    if (count < missing) {
      memcpy(held_chunk_ + held_count_, input, count * 2);
      held_count_ += count;
      return true;
    }
    memcpy(held_chunk_ + held_count_, input, missing * 2);
    position = missing;
    if (free_samples < out_chunk) {
      RTC_LOG(LS_ERROR) << "audioStreamObj::pushData size full  size:" << length()
                        << " 1 push size:" << count * 2;
      held_count_ = 0;
      return false;
    }
    const int written = resampler_.Resample(held_chunk_, in_chunk, out, out_chunk);
    // A resampler error adds nothing to the count, yet the chunk counts as consumed.
    produced += written > 0 ? written : 0;
    held_count_ = 0;
  }
  while (count - position >= in_chunk) {
    if (free_samples - produced < out_chunk) {
      RTC_LOG(LS_ERROR) << "audioStreamObj::pushData size full  size:" << length()
                        << " 2 push size:" << count - position;
      return false;
    }
    const int written = resampler_.Resample(input + position, in_chunk, out + produced, out_chunk);
    produced += written > 0 ? written : 0;
    position += in_chunk;
  }
  // The loop leaves less than one chunk, so the remainder fits held_chunk_ and the next `missing`
  // is above zero.
  held_count_ = count - position;
  memcpy(held_chunk_, input + position, held_count_ * 2);
  *produced_out = produced;
  return true;
}

void audioStreamObj::ScaleAndFade(int16_t* new_samples, size_t count, bool overall) {
  // Read once, so a change by the owner during the push cannot split the block between two gains.
  const int32_t scale = overall_scale;
  if (overall && scale != 100) {
    for (size_t i = 0; i < count; ++i) new_samples[i] = ScaleByVolume(new_samples[i], scale);
  }
  for (size_t i = 0; i < count && fade_remaining_ > 0; ++i) {
    // Climbs from 0 to 99 as the fade runs: with a total of 12000, sample 3000 has 6000 remaining
    // and gets index 50. The position carries over between pushes and moves only with samples that
    // are stored, on both roads.
    const int index = static_cast<int>(int64_t{fade_total_ - fade_remaining_} * 100 / fade_total_);
    new_samples[i] = ScaleByVolume(new_samples[i], index);
    fade_remaining_ -= 2;
  }
}

void audioStreamObj::ReadFrame(int16_t* frame, size_t frame_bytes) {
  const size_t samples = frame_bytes / 2;
  const size_t copied = ring_ ? ring_->Read(frame, samples) : 0;
  if (copied < samples) memset(frame + copied, 0, (samples - copied) * 2);
}

void audioStreamObj::ReadPumpFrame(int16_t* frame, size_t frame_bytes) {
  if (prebuffering_) {
    // Strictly more than an eighth is needed: for 48 kHz mono 16-bit that is 2880 bytes, so three
    // 10 ms pushes still play as silence and the fourth starts the stream. Nothing here sets
    // prebuffering_ again, so a later shortage is padded by ReadFrame instead.
    if (length() <= capacity_ / 8) {
      memset(frame, 0, frame_bytes);
      return;
    }
    prebuffering_ = false;
  }
  ReadFrame(frame, frame_bytes);
}

int audioStreamObj::HeldMs() const {
  const int64_t per_second = static_cast<int64_t>(output_rate_) * output_channels_;
  if (!ring_ || per_second <= 0) return 0;
  // The ring counts interleaved samples, hence the channel factor in per_second. The result rounds
  // down: 500 samples at 48 kHz mono give 10 ms.
  return static_cast<int>(1000 * static_cast<int64_t>(ring_->Size()) / per_second);
}

void audioStreamObj::Clear() {
  // Only the ring is emptied. A partial chunk in held_chunk_, the fade position and prebuffering_
  // stay, so the next push continues from them.
  if (ring_) ring_->DiscardAll();
}
