#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/rtc_base/refcount.h"
#include "webrtc/rtc_base/refcountedobject.h"
#include "webrtc/rtc_base/scoped_ref_ptr.h"

namespace {

class Counted : public rtc::RefCountInterface {
 public:
  explicit Counted(int* destroyed) : destroyed_(destroyed) {}
  ~Counted() override { ++*destroyed_; }

 private:
  int* destroyed_;
};

TEST(RefCount, LastReferenceDeletesOnceAcrossThreads) {
  int destroyed = 0;
  {
    rtc::scoped_refptr<Counted> shared(new rtc::RefCountedObject<Counted>(&destroyed));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
      threads.emplace_back([shared] {
        for (int i = 0; i < 10000; ++i) rtc::scoped_refptr<Counted> copy = shared;
      });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(0, destroyed);
    rtc::scoped_refptr<Counted> moved = std::move(shared);
    EXPECT_FALSE(shared);
    EXPECT_TRUE(moved);
  }
  EXPECT_EQ(1, destroyed);
}

}  // namespace
