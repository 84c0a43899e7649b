// Pushes arbitrary PCM into an external PCM stream the way the stream
// managers do (any rate, channels, length and sample type), drained by the
// pump after each push.

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <vector>

#include "ua/provider/modules/audio_output_stream_impl.h"
#include "ua/provider/test_support/test_shared_voice_engine.h"

namespace {

struct Harness {
  Harness() : access(false), engine(&access) { engine.init(48000, 1, true); }
  TestSharedVoiceEngine access;
  audioOutputStreamImpl engine;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Harness* harness = new Harness();
  if (size < 10) return 0;
  // Head: rate (4 bytes), channels, sample type, stream rate (2 bytes), push count.
  int32_t rate;
  memcpy(&rate, data, 4);
  const int32_t channels = data[4] % 4;
  const int32_t sample_type = data[5] & 1;
  const int32_t stream_rate = 8000 * (1 + data[6] % 12);
  const int pushes = 1 + data[7] % 4;
  const int handle = harness->engine.createStream(stream_rate, 1 + (data[8] & 1), sample_type);
  const std::vector<uint8_t> payload(data + 10, data + size);
  std::vector<int16_t> frame(2048);
  for (int i = 0; i < pushes; ++i) {
    // Copied each time: the caller's bytes must not change.
    std::vector<uint8_t> bytes = payload;
    if (data[9] & 1) {
      harness->engine.PushStreamData(handle, bytes.data(), bytes.size());
    } else {
      harness->engine.pushRawStreamData(handle, bytes.data(), bytes.size(), rate, channels);
    }
    if (bytes != payload) __builtin_trap();
    harness->engine.Read(frame.data(), 960 + (data[9] & 2) * 600);
  }
  harness->engine.freeStream(handle);
  return 0;
}
