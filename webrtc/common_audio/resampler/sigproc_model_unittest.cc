// The library against tools/sigproc_model.py, a plain-integer model written
// from the routines' definitions, on seeded vectors.

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/child_process.h"
#include "webrtc/common_audio/resampler/fixed_ratio_resamplers.h"
#include "webrtc/common_audio/resampler/resample_by_2.h"
#include "webrtc/common_audio/signal_processing_library.h"

namespace webrtc {
namespace {

// Checks the routines by sending one text command per case to a child process and comparing the
// integers it answers with the library's own results. The test framework builds a new fixture for
// each test, so each one starts its own model process and restarts the random sequence from the
// same seed; adding draws to one test leaves the vectors of the others unchanged.
class ModelTest : public ::testing::Test {
 protected:
  ModelTest()
      : model_({"/usr/bin/python3", std::string(KIV_SOURCE_DIR) + "/tools/sigproc_model.py"}) {
    SigProcInit();
  }

  // The model's answer to one command.
  std::vector<int64_t> Ask(const std::string& command) {
    // The newline ends the command, so one command yields one line of reply. These are EXPECT
    // checks because an ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(model_.Write(command + "\n"));
    std::string line;
    // Only the head of the command goes into the message, since a command can carry thousands of
    // samples.
    EXPECT_TRUE(model_.ReadLine(&line, 60000)) << command.substr(0, 60);
    std::istringstream words(line);
    std::vector<int64_t> values;
    // Extraction stops at the first word that is not an integer, so a reply of error text gives a
    // short or empty vector, which the size check in ExpectSame then reports.
    for (int64_t v; words >> v;)
      values.push_back(v);
    return values;
  }

  template <typename T>
  static std::string Join(const std::string& head, const std::vector<T>& values) {
    std::ostringstream text;
    text << head;
    for (T v : values)
      text << ' ' << static_cast<int64_t>(v);
    return text.str();
  }

  // A failing ASSERT returns from this helper only, so the calling test goes on to its next
  // comparison. The size is checked first because the loop indexes the model's values by the
  // length of ours.
  template <typename T>
  static void ExpectSame(const std::vector<int64_t>& model, const std::vector<T>& ours,
                         const std::string& what) {
    ASSERT_EQ(model.size(), ours.size()) << what;
    for (size_t i = 0; i < ours.size(); ++i)
      ASSERT_EQ(model[i], static_cast<int64_t>(ours[i])) << what << " at " << i;
  }

  std::mt19937 random_{20261216};
  kiv_test::ChildProcess model_;
};

TEST_F(ModelTest, SquareRootAndDivision) {
  std::vector<int32_t> values = {0, 1, -1, 73632, INT32_MAX, INT32_MIN, -100, 65536};
  // The arithmetic shift by 0 to 30 spreads the values over all magnitudes: a shift of 30 leaves
  // only -2 to 1, a shift of 0 the full 32-bit range.
  for (int i = 0; i < 300; ++i)
    values.push_back(static_cast<int32_t>(random_()) >> (i % 31));
  for (int32_t v : values)
    ExpectSame(Ask("sqrt " + std::to_string(v)), std::vector<int32_t>{SigProcSqrt(v)},
               "sqrt " + std::to_string(v));
  for (int i = 0; i < 300; ++i) {
    // The denominator lies in 0x20000000 to 0x5FFFFFFF, so its high half is positive and not zero.
    // The remainder on the next line then keeps 0 <= num < den, as the division requires.
    const int32_t den = static_cast<int32_t>(random_() >> 2) + 0x20000000;
    const int32_t num = static_cast<int32_t>(random_() % static_cast<uint32_t>(den));
    const int16_t hi = static_cast<int16_t>(den >> 16);
    // Halving the remainder of 0 to 65535 makes it fit a signed 16-bit value and drops the lowest
    // bit of den. Both sides receive the same hi and low, so that loss does not show as a
    // difference.
    const int16_t low = static_cast<int16_t>((den - hi * 65536) >> 1);
    const std::string command = "div32hilow " + std::to_string(num) + " " + std::to_string(hi) +
                                " " + std::to_string(low);
    ExpectSame(Ask(command), std::vector<int32_t>{SigProcDiv32HiLow(num, hi, low)}, command);
  }
}

TEST_F(ModelTest, LevinsonDurbin) {
  for (int round = 0; round < 60; ++round) {
    // Sixty rounds cover orders 1 to 12 five times each. The louder noise of every third round
    // falls on orders 1, 4, 7 and 10.
    const size_t order = 1 + round % 12;
    // Correlations of seeded random signals, sometimes near-unstable.
    std::vector<int16_t> x(240);
    std::normal_distribution<double> value(0, round % 3 == 0 ? 30000 : 3000);
    double previous = 0;
    for (int16_t& s : x) {
      // The feedback of 0.9 makes neighbouring samples correlated. The unclipped value is carried
      // on, so saturation affects the stored sample but not the recursion.
      previous = 0.9 * previous + value(random_);
      s = SigProcSat16(static_cast<int32_t>(previous));
    }
    // An order of n needs the n + 1 correlations at lags 0 to n.
    std::vector<int32_t> r(order + 1);
    int scale;
    SigProcAutoCorrelation(x.data(), x.size(), order, r.data(), &scale);
    std::vector<int16_t> a(order + 1, 0), k(order, 0);
    const int16_t stable = SigProcLevinsonDurbin(r.data(), a.data(), k.data(), order);
    std::vector<int32_t> ours = {stable};
    // The coefficients are compared only for a stable result; otherwise the flag is followed
    // directly by the reflection coefficients.
    if (stable)
      ours.insert(ours.end(), a.begin(), a.end());
    // k is written up to the unstable stage.
    const std::vector<int64_t> model = Ask(Join("levinson " + std::to_string(order), r));
    // The number of k values is taken from the length of the model's answer. A stable order 3
    // gives 1 + 4 + 3 = 8 values, of which ours already holds 5, leaving 3. An answer shorter than
    // ours wraps to a huge unsigned number and fails the next check, which must come before k is
    // indexed.
    const size_t k_written = model.size() - ours.size();
    ASSERT_LE(k_written, order);
    ours.insert(ours.end(), k.begin(), k.begin() + static_cast<long>(k_written));
    ExpectSame(model, ours, Join("levinson", r));
  }
}

TEST_F(ModelTest, QmfAnalysisAndSynthesis) {
  const int frames = 6;
  std::vector<int16_t> x(320 * frames);
  std::uniform_int_distribution<int> sample(-32768, 32767);
  for (int16_t& s : x)
    s = static_cast<int16_t>(sample(random_));
  // The filter states live outside the loop so that each frame continues from the one before.
  // Analysis and synthesis keep separate pairs.
  int32_t sa[6] = {0}, sb[6] = {0}, sc[6] = {0}, sd[6] = {0};
  std::vector<int16_t> ours;
  for (int f = 0; f < frames; ++f) {
    int16_t low[160], high[160], out[320];
    SigProcAnalysisQmf(&x[320 * f], 320, low, high, sa, sb);
    SigProcSynthesisQmf(low, high, 160, out, sc, sd);
    // Each frame contributes 160 low, 160 high and 320 rebuilt samples in this order, and the
    // model has to answer in the same layout because the comparison goes by position.
    ours.insert(ours.end(), low, low + 160);
    ours.insert(ours.end(), high, high + 160);
    ours.insert(ours.end(), out, out + 320);
  }
  ExpectSame(Ask(Join("qmf " + std::to_string(frames), x)), ours, "qmf");
}

// The state type is deduced from the converter passed in, and it also selects the matching reset.
// One state runs through all blocks, so block boundaries are tested as well.
template <typename State>
std::vector<int16_t> RunConverter(void (*convert)(const int16_t*, int16_t*, State*, int32_t*),
                                  size_t in_size, size_t out_size, const std::vector<int16_t>& x) {
  State state;
  SigProcResampleReset(&state);
  std::vector<int32_t> scratch(496);
  // Counts whole blocks only: 880 samples at 220 in and 160 out make 4 blocks and 640 outputs.
  std::vector<int16_t> out(x.size() / in_size * out_size);
  for (size_t b = 0; b < x.size() / in_size; ++b)
    convert(&x[b * in_size], &out[b * out_size], &state, scratch.data());
  return out;
}

TEST_F(ModelTest, ResamplerStagesThroughEveryConverter) {
  const int blocks = 4;
  std::uniform_int_distribution<int> sample(-32768, 32767);
  // Random full-range samples, then a loud square whose edges reach the
  // saturating sums.
  for (int material = 0; material < 2; ++material) {
    // Sized for the largest input block, 480; the other cases use a prefix of it.
    std::vector<int16_t> x(480 * blocks);
    for (size_t i = 0; i < x.size(); ++i) {
      x[i] = material == 0 ? static_cast<int16_t>(sample(random_))
                           : static_cast<int16_t>((i / 24) % 2 ? -32768 : 32767);
    }
    struct Case {
      const char* name;
      size_t in_size;
      std::vector<int16_t> ours;
    };
    // Used both for the library's input and for the model's command, so the two see identical
    // samples.
    const auto slice = [&](size_t in_size) {
      return std::vector<int16_t>(x.begin(), x.begin() + static_cast<long>(in_size * blocks));
    };
    std::vector<int16_t> down2(80 * blocks), up2(160 * blocks);
    // The factor-of-two routines take a bare array of eight words instead of a state type, so they
    // are run here and not through RunConverter.
    int32_t down_state[8] = {0}, up_state[8] = {0};
    for (int b = 0; b < blocks; ++b) {
      SigProcDownsampleBy2(&x[160 * b], 160, &down2[80 * b], down_state);
      SigProcUpsampleBy2(&x[80 * b], 80, &up2[160 * b], up_state);
    }
    const Case cases[] = {
        {"48to16", 480, RunConverter(SigProcResample48To16, 480, 160, slice(480))},
        {"16to48", 160, RunConverter(SigProcResample16To48, 160, 480, slice(160))},
        {"48to8", 480, RunConverter(SigProcResample48To8, 480, 80, slice(480))},
        {"22to16", 220, RunConverter(SigProcResample22To16, 220, 160, slice(220))},
        {"16to22", 160, RunConverter(SigProcResample16To22, 160, 220, slice(160))},
        {"22to8", 220, RunConverter(SigProcResample22To8, 220, 80, slice(220))},
        {"8to22", 80, RunConverter(SigProcResample8To22, 80, 220, slice(80))},
        {"down2", 160, down2},
        {"up2", 80, up2},
    };
    for (const Case& c : cases) {
      const std::string head =
          std::string("resample ") + c.name + " " + std::to_string(blocks);
      ExpectSame(Ask(Join(head, slice(c.in_size))), c.ours,
                 std::string(c.name) + " material " + std::to_string(material));
    }
  }
}

}  // namespace
}  // namespace webrtc
