// Starts an accompaniment over a decoder that answers from the input (the
// file's layout, open and start results, then the size or result of every
// read) and lets the sending thread run the reads out, the stream drained
// by the pump meanwhile; then stops it.

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <memory>
#include <vector>

#include "ua/api/audio_module/audio_accompaniment.h"
#include "ua/provider/modules/audio_output_stream_impl.h"
#include "ua/provider/test_support/test_shared_voice_engine.h"
#include "webrtc/rtc_base/mutex.h"

namespace {

struct Script {
  rtc::Mutex mutex;
  std::vector<int32_t> reads;
  size_t next RTC_GUARDED_BY(mutex) = 0;
  bool done() {
    rtc::MutexLock hold(&mutex);
    return next >= reads.size();
  }
};

class FuzzedDecoder : public AudioFileDecoder {
 public:
  FuzzedDecoder(std::shared_ptr<Script> script, AudioFileFormat info, int32_t open, int32_t start)
      : script_(std::move(script)), info_(info), open_(open), start_(start) {}
  int32_t Open(const std::string&, const AudioFileFormat&) override { return open_; }
  int32_t Start() override { return start_; }
  int32_t GetAudioInfo(AudioFileFormat* format, int32_t* codec) override {
    *format = info_;
    *codec = 4099;
    return 0;
  }
  int32_t Stop() override { return 0; }
  int32_t Pause() override { return 0; }
  int32_t Resume() override { return 0; }
  int64_t GetDuration() override { return 0; }
  int64_t GetCurrentPosition() override { return 0; }
  int32_t SetPosition(int64_t) override { return 0; }
  int32_t Rewind() override { return 0; }
  // A hostile reader: any answer, and the buffer filled for the whole count
  // it was given.
  int32_t GetOutputData(uint8_t* buffer, size_t bytes, AudioFileFormat* format) override {
    memset(buffer, 0x5a, bytes);
    format->channels = info_.channels;
    format->sample_rate = info_.sample_rate;
    rtc::MutexLock hold(&script_->mutex);
    if (script_->next >= script_->reads.size()) return 0;
    return script_->reads[script_->next++];
  }
  int32_t Close() override { return 0; }

 private:
  std::shared_ptr<Script> script_;
  const AudioFileFormat info_;
  const int32_t open_, start_;
};

struct Harness {
  Harness() : access(false), streams(&access) { streams.init(16000, 1, true); }
  TestSharedVoiceEngine access;
  audioOutputStreamImpl streams;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Harness* harness = new Harness();
  // Head: channels, bits (2 bytes each), rate (4), open, start, cycles (1 each).
  if (size < 11) return 0;
  AudioFileFormat info;
  memcpy(&info.channels, data, 2);
  memcpy(&info.bits_per_sample, data + 2, 2);
  memcpy(&info.sample_rate, data + 4, 4);
  const int32_t open = data[8] % 2;
  const int32_t start = static_cast<int8_t>(data[9]) < -100 ? -1 : 0;
  const int32_t cycles = static_cast<int8_t>(data[10]) % 4;
  auto script = std::make_shared<Script>();
  for (size_t at = 11; at + 4 <= size && script->reads.size() < 64; at += 4) {
    int32_t read;
    memcpy(&read, data + at, 4);
    script->reads.push_back(read);
  }
  {
    Accompaniment accompaniment(
        &harness->streams, nullptr, nullptr, 1, false,
        [&] { return std::make_unique<FuzzedDecoder>(script, info, open, start); });
    if (accompaniment.StartAudioMixingInternal("fuzz.wav", false, false, cycles) >= 0) {
      // Bounded: the thread ends at the cycles or idles once the reads ran out.
      std::vector<int16_t> frame(160);
      for (int pumped = 0; pumped < 20000 && !script->done(); ++pumped) {
        harness->streams.Read(frame.data(), frame.size() * 2);
      }
    }
  }
  return 0;
}
