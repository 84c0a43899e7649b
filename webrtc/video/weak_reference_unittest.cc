#include "webrtc/video/weak_reference.h"

#include <atomic>
#include <memory>
#include <thread>

#include "gtest/gtest.h"
#include "test/support/allocation_counter/allocation_counter.h"
#include "webrtc/rtc_base/event.h"
#include "webrtc/rtc_base/task_queue.h"

namespace webrtc {
namespace {

TEST(WeakReferenceTest, EmptyReferenceIsInvalid) {
  EXPECT_FALSE(WeakReference().IsValid());
}

TEST(WeakReferenceTest, InvalidateReachesEveryEarlierReference) {
  WeakReferenceOwner owner;
  WeakReference first = owner.GetRef();
  // Taken while the first lives: the same flag, so one Invalidate reaches both.
  WeakReference second = owner.GetRef();
  WeakReference copy = second;
  EXPECT_TRUE(first.IsValid());
  EXPECT_TRUE(second.IsValid());
  owner.Invalidate();
  EXPECT_FALSE(first.IsValid());
  EXPECT_FALSE(second.IsValid());
  EXPECT_FALSE(copy.IsValid());
  // The next one is valid, the earlier ones stay invalid.
  WeakReference next = owner.GetRef();
  EXPECT_TRUE(next.IsValid());
  EXPECT_FALSE(first.IsValid());
  owner.Invalidate();
  owner.Invalidate();  // nothing handed out since: nothing to do
  EXPECT_FALSE(next.IsValid());
}

// A flag is one allocation: made for the first reference, shared while any
// reference lives, made anew once all were dropped.
TEST(WeakReferenceTest, SharesTheFlagWhileAReferenceLives) {
  WeakReferenceOwner owner;
  WeakReference first = owner.GetRef();
  {
    kiv_test::ScopedAllocationCounter allocations;
    WeakReference second = owner.GetRef();
    EXPECT_EQ(0, allocations.count());
  }
  first = WeakReference();
  kiv_test::ScopedAllocationCounter allocations;
  WeakReference fresh = owner.GetRef();
  EXPECT_EQ(1, allocations.count());
}

TEST(WeakReferenceTest, ReferenceTakenAfterTheOthersWereDroppedIsInvalidatedToo) {
  WeakReferenceOwner owner;
  { WeakReference dropped = owner.GetRef(); }
  WeakReference fresh = owner.GetRef();
  EXPECT_TRUE(fresh.IsValid());
  owner.Invalidate();
  EXPECT_FALSE(fresh.IsValid());
}

TEST(WeakReferenceTest, DestroyedOwnerLeavesItsReferencesInvalid) {
  WeakReference reference;
  {
    WeakReferenceOwner owner;
    reference = owner.GetRef();
  }
  EXPECT_FALSE(reference.IsValid());
}

// Tasks holding references taken before the owner's Invalidate do nothing,
// whether they were posted before it (and ran after) or after it.
TEST(WeakReferenceTest, TaskRunAfterInvalidateDoesNothing) {
  rtc::TaskQueue queue("WeakRefTest");
  rtc::Event hold(false, false);
  rtc::Event done(false, false);
  std::atomic<int> touched{0};
  WeakReferenceOwner owner;
  auto touch = [&touched](WeakReference reference) {
    return [reference, &touched] {
      if (reference.IsValid()) ++touched;
    };
  };
  queue.PostTask(rtc::NewClosure([&hold] { hold.Wait(rtc::Event::kForever); }));
  queue.PostTask(rtc::NewClosure(touch(owner.GetRef())));
  const WeakReference kept = owner.GetRef();
  owner.Invalidate();
  queue.PostTask(rtc::NewClosure(touch(kept)));
  // A reference taken after the Invalidate still works.
  queue.PostTask(rtc::NewClosure(touch(owner.GetRef())));
  queue.PostTask(rtc::NewClosure([&done] { done.Set(); }));
  hold.Set();
  ASSERT_TRUE(done.Wait(10000));
  EXPECT_EQ(1, touched);
}

// References copied, tested and dropped on other threads while the owner
// invalidates (a race that ThreadSanitizer would report on a plain flag).
TEST(WeakReferenceTest, ReferencesTestedOnOtherThreads) {
  WeakReferenceOwner owner;
  const WeakReference reference = owner.GetRef();
  std::atomic<bool> seen_invalid[2] = {{false}, {false}};
  std::thread testers[2];
  for (int t = 0; t < 2; ++t) {
    testers[t] = std::thread([&reference, &seen_invalid, t] {
      while (true) {
        const WeakReference copy = reference;
        if (!copy.IsValid()) break;
      }
      seen_invalid[t] = true;
    });
  }
  owner.Invalidate();
  for (std::thread& tester : testers) tester.join();
  EXPECT_TRUE(seen_invalid[0] && seen_invalid[1]);
}

}  // namespace
}  // namespace webrtc
