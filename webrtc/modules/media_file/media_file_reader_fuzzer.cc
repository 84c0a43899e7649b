// Reads arbitrary bytes as a WAV, raw PCM or pre-encoded file, in every read
// form, for a few dozen 10 ms blocks: nothing may crash or read past a
// buffer, and every read stays within the block it asked for.

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <string>

#include "webrtc/modules/media_file/media_file_test_streams.h"
#include "webrtc/modules/media_file/media_file_utility.h"
#include "webrtc/system_wrappers/include/trace.h"

namespace {

constexpr int kBlocks = 40;
constexpr size_t kOutSize = 3840;

// A negative result is an ordinary refusal and passes. The cast matters: compared as size_t, -1
// would become a huge value and abort.
void Check(int32_t result, size_t limit) {
  if (result > static_cast<int32_t>(limit)) abort();
}

}  // namespace

// The first two bytes steer the run and the rest is the file. Bit 7 of the first byte makes the
// stream refuse to rewind, which reaches the end-of-data paths as well as the looping ones.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint8_t mode = data[0];
  const uint8_t positions = data[1];
  const std::string file(reinterpret_cast<const char*>(data + 2), size - 2);
  webrtc::test::MemoryInStream in(file, (mode & 0x80) == 0);
  webrtc::ModuleFileUtility utility(0);
  int8_t out[kOutSize];
  int8_t right[kOutSize];
  // Starts from 0 to 150 ms and stops from 0 to 300 ms, including stops before the start.
  const uint32_t start = (positions & 0x0f) * 10;
  const uint32_t stop = (positions >> 4) * 20;
  switch (mode % 6) {
    case 0:
    case 1:
    case 2:
      if (utility.InitWavReading(in, start, stop) != 0) return 0;
      for (int i = 0; i < kBlocks; ++i) {
        // The smaller room makes large blocks, such as 1920 bytes of 48 kHz stereo, take the
        // too-short path.
        const size_t room = (mode >> 3) & 1 ? kOutSize : 960;
        if (mode % 6 == 0) Check(utility.ReadWavDataAsMono(in, out, room), room);
        if (mode % 6 == 1) Check(utility.ReadWavDataAsStereo(in, out, room), room);
        if (mode % 6 == 2) Check(utility.ReadWavDataAsStereo(in, out, right, room / 2), room / 2);
      }
      break;
    case 3:
    case 4: {
      // The last two rates are refused by InitPCMReading.
      static const uint32_t kRates[] = {8000, 16000, 32000, 48000, 44100, 0};
      if (utility.InitPCMReading(in, start, stop, kRates[(mode >> 3) % 6]) != 0) return 0;
      // 1920 bytes hold the largest PCM block: 48000 / 50 * 2 channels.
      for (int i = 0; i < kBlocks; ++i) Check(utility.ReadPCMData(in, out, 1920), 1920);
      break;
    }
    case 5: {
      const webrtc::CodecInst pcmu = {0, "PCMU", 8000, 160, 1, 64000};
      if (utility.InitPreEncodedReading(in, pcmu) != 0) return 0;
      // With 100 bytes, longer frames must be refused.
      const size_t room = (mode >> 3) & 1 ? kOutSize : 100;
      for (int i = 0; i < kBlocks; ++i) Check(utility.ReadPreEncodedData(in, out, room), room);
      break;
    }
  }
  return 0;
}
