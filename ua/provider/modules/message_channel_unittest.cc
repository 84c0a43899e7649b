/*
 * Checks that both message requests have reached the session when the call returns, and that they
 * were logged from the SignalingThread.
 */
#include "ua/provider/modules/message_channel.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "ua/provider/test_support/provider_harness.h"

namespace {

TEST(MessageChannelTest, BothRequestsRunOnTheSignalingThreadBeforeTheyReturn) {
  ThreadLogSink log;
  ProviderHarness harness;
  // Joining first gives the harness a session whose calls can be counted.
  harness.Join();
  MessageChannel* channel = harness.provider()->GetMessageChannel().get();
  channel->UplinkChannelMessage("up-1", "text", "hello");
  // Handed to the session by the time the call returns: no wait.
  EXPECT_EQ(1u, harness.session()->CountCalls("uplinkChannelMessage"));
  channel->MessageAck("tid-1", "", "");
  EXPECT_EQ(1u, harness.session()->CountCalls("messageRespond"));
  // The whole list is compared, so a line logged from another thread would fail the test too.
  EXPECT_EQ(std::vector<std::string>{"SignalingThread"},
            log.ThreadsOf("UplinkChannelMessage, invoke_id:up-1"));
  EXPECT_EQ(std::vector<std::string>{"SignalingThread"}, log.ThreadsOf("MessageAck, tid:tid-1"));
}

}  // namespace
