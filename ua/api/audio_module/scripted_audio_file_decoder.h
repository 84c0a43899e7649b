#ifndef UA_API_AUDIO_MODULE_SCRIPTED_AUDIO_FILE_DECODER_H_
#define UA_API_AUDIO_MODULE_SCRIPTED_AUDIO_FILE_DECODER_H_

// Tests only: a decoder that plays a scripted file and records what it was
// asked, shared by the script's owner and the accompaniment's thread.

#include <string.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ua/api/audio_module/audio_file_decoder.h"
#include "webrtc/rtc_base/mutex.h"

// A state record as the recording listener writes it.
inline std::string PlayingStateEvent(int state, int sound_id) {
  return "OnAudioPlayingStateChanged " + std::to_string(state) + " " + std::to_string(sound_id);
}

struct DecoderScript {
  // Answers of Open and Start; the file's layout.
  int32_t open_result = 0;
  int32_t start_result = 0;
  AudioFileFormat info{1, 16, 16000};
  // Full pieces of the file; a read with less left answers -1 (the end).
  int pieces = 3;
  // Reads that find nothing before the first piece, like a reader behind.
  int empty_reads = 0;
  int16_t sample = 1000;
  // Called with the read count (from 1) before a read answers.
  std::function<void(int)> on_read;

  // What the decoder saw.
  std::vector<AudioFileFormat> opened_targets;
  std::vector<std::string> opened_paths;
  std::vector<size_t> read_sizes;
  int rewinds = 0, closes = 0;
  bool paused = false;

  // Held by the decoder while it records; a test reads the records once
  // the decoder is closed, or through the waits below.
  rtc::Mutex mutex;
  std::condition_variable_any changed;

  // Waits (real time, bounded) until the decoder has been read `n` times.
  bool WaitForReads(size_t n) {
    rtc::MutexLock hold(&mutex);
    return changed.wait_for(mutex, std::chrono::seconds(10), [&] { return read_sizes.size() >= n; });
  }
  bool WaitForRewinds(int n) {
    rtc::MutexLock hold(&mutex);
    return changed.wait_for(mutex, std::chrono::seconds(10), [&] { return rewinds >= n; });
  }
  size_t reads() {
    rtc::MutexLock hold(&mutex);
    return read_sizes.size();
  }
  // The first read's size, while the sending thread may still read on.
  size_t first_read_size() {
    rtc::MutexLock hold(&mutex);
    return read_sizes.empty() ? 0 : read_sizes.front();
  }
};

class ScriptedAudioFileDecoder : public AudioFileDecoder {
 public:
  explicit ScriptedAudioFileDecoder(std::shared_ptr<DecoderScript> script)
      : script_(std::move(script)) {}

  static AudioFileDecoderFactory Factory(std::shared_ptr<DecoderScript> script) {
    return [script] { return std::make_unique<ScriptedAudioFileDecoder>(script); };
  }

  int32_t Open(const std::string& path, const AudioFileFormat& target) override {
    rtc::MutexLock hold(&script_->mutex);
    script_->opened_paths.push_back(path);
    script_->opened_targets.push_back(target);
    position_ = 0;
    empty_reads_done_ = 0;
    return script_->open_result;
  }
  int32_t Start() override { return script_->start_result; }
  int32_t GetAudioInfo(AudioFileFormat* format, int32_t* codec) override {
    *format = script_->info;
    *codec = 4099;
    return 0;
  }
  int32_t Stop() override { return 0; }
  int32_t Pause() override {
    rtc::MutexLock hold(&script_->mutex);
    script_->paused = true;
    return 0;
  }
  int32_t Resume() override {
    rtc::MutexLock hold(&script_->mutex);
    script_->paused = false;
    return 0;
  }
  int64_t GetDuration() override { return 0; }
  int64_t GetCurrentPosition() override { return 0; }
  int32_t SetPosition(int64_t) override { return 0; }
  int32_t Rewind() override {
    rtc::MutexLock hold(&script_->mutex);
    position_ = 0;
    ++script_->rewinds;
    script_->changed.notify_all();
    return 0;
  }
  int32_t GetOutputData(uint8_t* buffer, size_t bytes, AudioFileFormat* format) override {
    std::function<void(int)> hook;
    int count;
    {
      rtc::MutexLock hold(&script_->mutex);
      script_->read_sizes.push_back(bytes);
      count = static_cast<int>(script_->read_sizes.size());
      hook = script_->on_read;
    }
    if (hook) hook(count);
    rtc::MutexLock hold(&script_->mutex);
    script_->changed.notify_all();
    format->channels = script_->info.channels;
    format->sample_rate = script_->info.sample_rate;
    if (script_->paused) return -1;  // as the WAV reader answers while paused
    if (empty_reads_done_ < script_->empty_reads) {
      ++empty_reads_done_;
      return 0;
    }
    if (position_ >= script_->pieces) return -1;
    ++position_;
    // The whole count, as a reader fills it: past a short buffer it overflows.
    auto* samples = reinterpret_cast<int16_t*>(buffer);
    for (size_t i = 0; i < bytes / 2; ++i) samples[i] = script_->sample;
    return static_cast<int32_t>(bytes);
  }
  int32_t Close() override {
    rtc::MutexLock hold(&script_->mutex);
    ++script_->closes;
    return 0;
  }

 private:
  std::shared_ptr<DecoderScript> script_;
  int position_ = 0;
  int empty_reads_done_ = 0;
};

#endif  // UA_API_AUDIO_MODULE_SCRIPTED_AUDIO_FILE_DECODER_H_
