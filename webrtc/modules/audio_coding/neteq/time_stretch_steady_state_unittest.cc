// Accelerate and pre-emptive expansion allocate nothing once warm: counted
// with the allocation counter's operator new.

#include <vector>

#include "gtest/gtest.h"
#include "test/support/allocation_counter/allocation_counter.h"
#include "test/support/audio_material.h"
#include "webrtc/modules/audio_coding/neteq/accelerate.h"
#include "webrtc/modules/audio_coding/neteq/background_noise.h"
#include "webrtc/modules/audio_coding/neteq/preemptive_expand.h"

namespace webrtc {
namespace {

// Runs normal acceleration, fast acceleration and expansion on the same 30 ms tone at two rates,
// in mono and stereo. The first round may grow buffers; the later rounds must manage with what it
// left behind.
TEST(TimeStretchSteadyStateTest, StretchingAllocatesNothingOnceWarm) {
  for (int rate : {16000, 48000}) {
    for (size_t channels : {size_t{1}, size_t{2}}) {
      // Encodes both loop variables in one number: 160002 means 16 kHz with two channels.
      SCOPED_TRACE(rate * 10 + static_cast<int>(channels));
      const std::vector<int16_t> mono = kiv_test::SoxSine(rate, 200, 12000, 0.03);
      ASSERT_EQ(static_cast<size_t>(rate * 3 / 100), mono.size());
      std::vector<int16_t> input(mono.size() * channels);
      for (size_t i = 0; i < mono.size(); ++i)
        for (size_t c = 0; c < channels; ++c)
          input[i * channels + c] = mono[i];
      BackgroundNoise noise(channels);
      Accelerate accelerate(rate, channels, noise);
      PreemptiveExpand preemptive(rate, channels, noise, 5 * static_cast<size_t>(rate / 8000));
      // Four times the input length leaves room for the lengthened signal, so the output vector
      // need not grow during the counted rounds.
      AudioMultiVector out(channels, 4 * mono.size());
      size_t change = 0;
      auto run = [&] {
        out.Clear();
        EXPECT_NE(TimeStretch::kError, accelerate.Process(input.data(), input.size(), false, &out, &change));
        // A call that declined to stretch would skip the cross-fade and prove little about
        // allocation, so a real change is required.
        EXPECT_GT(change, 0u);
        out.Clear();
        EXPECT_NE(TimeStretch::kError, accelerate.Process(input.data(), input.size(), true, &out, &change));
        out.Clear();
        EXPECT_NE(TimeStretch::kError, preemptive.Process(input.data(), input.size(), 0, &out, &change));
        EXPECT_GT(change, 0u);
      };
      run();  // Warm.
      // Created after the warm-up so that first-use growth is not counted.
      kiv_test::ScopedAllocationCounter counter;
      for (int i = 0; i < 50; ++i)
        run();
      // Read before the assertion, so that nothing the assertion itself allocates can enter the
      // count.
      const long allocations = counter.count();
      EXPECT_EQ(0, allocations);
    }
  }
}

}  // namespace
}  // namespace webrtc
