#ifndef CODEC_TEST_SUPPORT_GATE_H_
#define CODEC_TEST_SUPPORT_GATE_H_

// A gate that threads wait at until the test opens it.

#include <condition_variable>
#include <mutex>

namespace wels_test {

class Gate {
 public:
  void Open() {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  void Close() {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = false;
  }
  void Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return open_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
};

}  // namespace wels_test

#endif  // CODEC_TEST_SUPPORT_GATE_H_
