// Two applications, each on its production service, join, carry a pushed
// tone over the stand-in's lossy, jittery publish links and leave at once,
// while repairs are still in flight; fifty times over. Every leave is
// answered, and after the release each service ends with status 0.
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/call_acceptance/two_application_call.h"
#include "test/support/test_ca.h"

namespace kiv_test {
namespace {

// Fewer under a sanitizer, whose services start and end many times slower.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int kRounds = 10;
#else
constexpr int kRounds = 50;
#endif
constexpr int kLossPercent = 20;

TEST(LeaveAfterLossyCallsTest, EveryLeaveIsAnsweredAndEachServiceEndsWithStatusZero) {
  const std::string missing = TwoApplicationCall::MissingTools();
  if (!missing.empty()) GTEST_SKIP() << "not installed: " << missing;
  // Host candidates: no TURN allocation to wait for in each round.
  TwoApplicationCall call({2, kLossPercent});
  if (!call.network_ok()) GTEST_SKIP() << "no namespaces here: " << call.error();
  const std::string tone = call.dir().File("tone.raw");
  ASSERT_EQ(0, RunCommand({"sox", "-V1", "-n", "-r", "48000", "-b", "16", "-c", "1", "-e",
                           "signed", tone, "synth", "1", "sine", "1000", "vol", "0.1"}));
  ASSERT_TRUE(call.Start()) << call.error();
  for (int round = 1; round <= kRounds; ++round) {
    ASSERT_TRUE(call.JoinAndConnect()) << "round " << round << ": " << call.error();
    // A leave unmaps the frame queues: the source is enabled again.
    for (auto name : {TwoApplicationCall::kAlice, TwoApplicationCall::kBob}) {
      if (round > 1) ASSERT_EQ(0, call.app(name)->Call("source 48000 1")) << "round " << round;
      ASSERT_EQ(0, call.app(name)->Call("push " + tone)) << "round " << round;
    }
    // The leave comes as the last pushed block goes.
    for (auto name : {TwoApplicationCall::kAlice, TwoApplicationCall::kBob}) {
      ASSERT_FALSE(call.app(name)->WaitForEventPrefix("pushed:", round, 60000).empty())
          << "round " << round;
      EXPECT_EQ("", call.app(name)->WaitForEventPrefix("push-refused:", 1, 0)) << "round " << round;
    }
    if (round < kRounds) {
      ASSERT_TRUE(call.Leave()) << "round " << round << ": " << call.error();
    }
  }
  ASSERT_TRUE(call.LeaveAndRelease()) << call.error();
  call.StopAll();
  EXPECT_EQ(std::vector<std::string>(), call.Leftovers());
}

}  // namespace
}  // namespace kiv_test
