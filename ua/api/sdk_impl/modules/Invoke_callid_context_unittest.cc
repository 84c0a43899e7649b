/*
 * Checks the invoke id map from one thread for duplicate, unknown and removed ids, and from four
 * threads at once for lost or mixed-up pairs.
 */
#include "ua/api/sdk_impl/modules/Invoke_callid_context.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "test/support/capturing_log_sink.h"

namespace {

TEST(InvokeCallIDContextTest, FirstCallIdOfAnInvokeIdStays) {
  InvokeCallIDContext context;
  EXPECT_EQ(0, context.Add("invoke-1", "call-a"));
  EXPECT_EQ(0, context.Add("invoke-1", "call-b"));
  EXPECT_EQ("call-a", context.FindCallID("invoke-1"));
}

TEST(InvokeCallIDContextTest, UnknownInvokeIdGivesEmptyCallIdAndOneErrorLine) {
  kiv_test::CapturingLogSink log;
  InvokeCallIDContext context;
  EXPECT_EQ("", context.FindCallID("never-added"));
  EXPECT_EQ(1, log.Count("KivRTCSDKInterface::OnSubscribeResult---find invoke id fail."));
}

// Covers both ways to have no entry, never added and already removed; each gives -1, and a lookup
// after the removal finds nothing.
TEST(InvokeCallIDContextTest, RemoveOnceThenFails) {
  InvokeCallIDContext context;
  EXPECT_EQ(-1, context.Remove("invoke-1"));
  context.Add("invoke-1", "call-a");
  EXPECT_EQ(0, context.Remove("invoke-1"));
  EXPECT_EQ(-1, context.Remove("invoke-1"));
  EXPECT_EQ("", context.FindCallID("invoke-1"));
}

TEST(InvokeCallIDContextTest, ConcurrentAddFindRemoveKeepEveryPair) {
  InvokeCallIDContext context;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&context, t] {
      for (int i = 0; i < 200; ++i) {
        // The thread number in front keeps ids apart between threads: thread 2 at step 17 uses
        // "2-17" and expects "call2-17". Every find and remove must therefore succeed, whatever
        // the other threads do to the map.
        const std::string id = std::to_string(t) + "-" + std::to_string(i);
        context.Add(id, "call" + id);
        EXPECT_EQ("call" + id, context.FindCallID(id));
        EXPECT_EQ(0, context.Remove(id));
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
}

}  // namespace
