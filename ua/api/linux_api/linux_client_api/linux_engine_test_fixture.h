#ifndef UA_API_LINUX_API_LINUX_CLIENT_API_LINUX_ENGINE_TEST_FIXTURE_H_
#define UA_API_LINUX_API_LINUX_CLIENT_API_LINUX_ENGINE_TEST_FIXTURE_H_

// The fixture of the service engine's tests: a `KivRtcLinuxEngineImpl` on
// the SDK core over the scripted provider, with a carrier that records every
// report as one line. Tests only.

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "ua/api/linux_api/linux_client_api/kiv_rtc_linux_engine_impl.h"
#include "ua/api/linux_api/linux_client_api/linux_engine_event_listener.h"
#include "ua/api/sdk_impl/kiv_sdk_test_fixture.h"
#include "webrtc/modules/video_coding/codecs/fakeh264/shm/mapped_shm_queue.h"

namespace linux_engine_test {

// The carrier's side: every report as one line ("publish 0 true",
// "state 5 3").
class RecordingCarrier : public LinuxEngineEventListener {
 public:
  void OnLeaveChannelResult(int result) override { Add("leave " + std::to_string(result)); }
  void OnRemoteUserOnLineNotify(const std::string& user) override { Add("online " + user); }
  void OnRemoteUserOffLineNotify(const std::string& user) override { Add("offline " + user); }
  void OnPublishChangeNotify(int code, bool published) override {
    Add("publish " + std::to_string(code) + (published ? " true" : " false"));
  }
  void OnBye(int code) override { Add("bye " + std::to_string(code)); }
  void OnEngineError(int code) override { Add("error " + std::to_string(code)); }
  void OnVideoDataReceived(const std::string& user, int tag, const void*, int length) override {
    Add("video " + user + " " + std::to_string(tag) + " " + std::to_string(length));
  }
  void OnAudioDataReceived(const void*, int samples, int bytes, int channels, int rate) override {
    Add("audio " + std::to_string(samples) + " " + std::to_string(bytes) + " " +
        std::to_string(channels) + " " + std::to_string(rate));
  }
  void OnMediaPlayerStateChanged(int index, int state) override {
    Add("state " + std::to_string(index) + " " + std::to_string(state));
  }
  void OnMediaPlayerEvent(int index, int event, int code) override {
    Add("event " + std::to_string(index) + " " + std::to_string(event) + " " +
        std::to_string(code));
  }
  void OnMediaPlayerPlayingProgress(int index, uint64_t progress) override {
    Add("progress " + std::to_string(index) + " " + std::to_string(progress));
  }
  void OnMediaPlayerDurationReceived(int index, uint64_t duration) override {
    Add("duration " + std::to_string(index) + " " + std::to_string(duration));
  }
  void OnMediaPlayerVideoInfoChanged(int index, int width, int height, int fps) override {
    Add("videoinfo " + std::to_string(index) + " " + std::to_string(width) + "x" +
        std::to_string(height) + "@" + std::to_string(fps));
  }

  bool WaitFor(const std::string& line, int timeout_ms = 5000) {
    return WaitForSequence({line}, timeout_ms);
  }
  // Waits until these lines arrived, in this order (others may come between).
  bool WaitForSequence(const std::vector<std::string>& wanted, int timeout_ms = 5000) {
    std::unique_lock<std::mutex> hold(mutex_);
    return changed_.wait_for(hold, std::chrono::milliseconds(timeout_ms), [&] {
      size_t next = 0;
      for (const std::string& line : lines_) {
        if (next < wanted.size() && line == wanted[next]) ++next;
      }
      return next == wanted.size();
    });
  }
  std::vector<std::string> Lines() {
    std::lock_guard<std::mutex> hold(mutex_);
    return lines_;
  }
  bool Has(const std::string& prefix) {
    for (const std::string& line : Lines()) {
      if (line.compare(0, prefix.size(), prefix) == 0) return true;
    }
    return false;
  }

 private:
  void Add(const std::string& line) {
    std::lock_guard<std::mutex> hold(mutex_);
    lines_.push_back(line);
    changed_.notify_all();
  }
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> lines_;
};

class LinuxEngineTest : public sdk_test::SdkCoreTest {
 protected:
  void SetUp() override {
    SdkCoreTest::SetUp();
    engine_.reset(new KivRtcLinuxEngineImpl(&carrier_, "{}"));
    ASSERT_NE(nullptr, engine_->sdk_for_testing());
  }
  void TearDown() override {
    engine_.reset();
    RemoveShmQueues(getpid());
    SdkCoreTest::TearDown();
  }

  RecordingCarrier carrier_;
  std::unique_ptr<KivRtcLinuxEngineImpl> engine_;
};

}  // namespace linux_engine_test

#endif  // UA_API_LINUX_API_LINUX_CLIENT_API_LINUX_ENGINE_TEST_FIXTURE_H_
