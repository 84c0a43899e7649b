/*
 * Checks that the process-wide sink can be set, reset and swapped while another thread prints. The
 * first test expects the default sink at its start, so both tests that change the sink end by
 * putting the default back.
 */
#include "webrtc/common_audio/effect_log.h"

#include <atomic>
#include <string>
#include <thread>

#include "gtest/gtest.h"

namespace webrtc {
namespace {

// Atomic because the printer thread increments them while the main thread polls.
std::atomic<int> first_sink_calls{0};
std::atomic<int> second_sink_calls{0};

void FirstSink(const char*, int) {
  first_sink_calls.fetch_add(1);
}
void SecondSink(const char*, int) {
  second_sink_calls.fetch_add(1);
}

TEST(EffectLogTest, SetAndResetChooseTheSink) {
  EXPECT_EQ(&EffectLogDefaultCallback, EffectLogCurrentCallback());
  EXPECT_EQ(0, EffectLogSetCallback(&FirstSink));
  EXPECT_EQ(&FirstSink, EffectLogCurrentCallback());
  EXPECT_EQ(0, EffectLogSetCallback(nullptr));
  EXPECT_EQ(&EffectLogDefaultCallback, EffectLogCurrentCallback());
  EffectLogSetCallback(&SecondSink);
  EXPECT_EQ(0, EffectLogResetCallback());
  EXPECT_EQ(&EffectLogDefaultCallback, EffectLogCurrentCallback());
}

TEST(EffectLogTest, DefaultSinkWritesTheTextAsIs) {
  testing::internal::CaptureStdout();
  // The length 3 is shorter than the text, and the text holds a percent sign: the full output
  // shows that neither cuts or formats it.
  EffectLogDefaultCallback("50% done", 3);
  fflush(stdout);
  EXPECT_EQ("50% done", testing::internal::GetCapturedStdout());
}

// The sink changes while other threads print through it (run under TSan).
TEST(EffectLogTest, SinkChangesWhilePrinting) {
  first_sink_calls = 0;
  second_sink_calls = 0;
  std::atomic<bool> stop{false};
  std::thread printer([&] {
    while (!stop.load()) {
      const EffectLogCallback sink = EffectLogCurrentCallback();
      if (sink != &EffectLogDefaultCallback)
        sink("x", 1);
    }
  });
  for (int i = 0; i < 2000; ++i)
    EffectLogSetCallback(i % 2 ? &FirstSink : &SecondSink);
  // The 2000 swaps may end before the printer has called a sink. The last one, i = 1999, leaves
  // FirstSink installed, so this wait ends once the printer runs.
  while (first_sink_calls.load() == 0 && second_sink_calls.load() == 0)
    std::this_thread::yield();
  stop = true;
  printer.join();
  EffectLogResetCallback();
  EXPECT_GT(first_sink_calls.load() + second_sink_calls.load(), 0);
}

}  // namespace
}  // namespace webrtc
