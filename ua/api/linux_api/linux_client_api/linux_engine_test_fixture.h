/*
 * Runs an engine inside the test process and turns its callbacks into text that a test can
 * compare. The engine calls a listener method, the method formats its arguments into one line, and
 * `Add` stores it in `lines_`, where the test waits for it or looks it up. Set-up builds the SDK
 * core before the engine and tear-down goes the other way, since the engine stands on that core
 * and reports to `carrier_`.
 */
#ifndef UA_API_LINUX_API_LINUX_CLIENT_API_LINUX_ENGINE_TEST_FIXTURE_H_
#define UA_API_LINUX_API_LINUX_CLIENT_API_LINUX_ENGINE_TEST_FIXTURE_H_

// The fixture of the service engine's tests: a `KivRtcLinuxEngineImpl` on
// the SDK core over the scripted provider, with a carrier that records every
// report as one line. Tests only.

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/recorded_lines.h"
#include "ua/api/linux_api/linux_client_api/kiv_rtc_linux_engine_impl.h"
#include "ua/api/linux_api/linux_client_api/linux_engine_event_listener.h"
#include "ua/api/sdk_impl/kiv_sdk_test_fixture.h"
#include "ua/nexo_shm/mapped_shm_queue.h"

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
  void OnEngineWarning(int code) override { Add("warning " + std::to_string(code)); }
  // The frame's bytes are dropped and only their count is kept, so a test can check that a frame
  // came and how long it was, not what was in it.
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
  void OnAudioMixingStateChanged(int state, int code) override {
    Add("mixing " + std::to_string(state) + " " + std::to_string(code));
  }
  // Index 0 with 640, 480 and 30 gives "videoinfo 0 640x480@30"; a test must use this exact
  // spelling.
  void OnMediaPlayerVideoInfoChanged(int index, int width, int height, int fps) override {
    Add("videoinfo " + std::to_string(index) + " " + std::to_string(width) + "x" +
        std::to_string(height) + "@" + std::to_string(fps));
  }

  bool WaitFor(const std::string& line, int timeout_ms = 5000) {
    return lines_.WaitFor(line, 1, std::chrono::milliseconds(timeout_ms));
  }
  // Waits until these lines arrived, in this order (others may come between).
  bool WaitForSequence(const std::vector<std::string>& wanted, int timeout_ms = 5000) {
    return lines_.WaitForSequence(wanted, std::chrono::milliseconds(timeout_ms));
  }
  std::vector<std::string> Lines() { return lines_.Lines(); }
  // Looks by prefix and takes no timeout, so `Has("error")` suits a test that cares about the kind
  // of report and not its numbers.
  bool Has(const std::string& prefix) { return lines_.HasPrefix(prefix); }

 private:
  // Reports arrive on the engine's threads while the test thread waits, so `lines_` is the state
  // both sides share.
  void Add(const std::string& line) { lines_.Add(line); }
  kiv_test::RecordedLines lines_;
};

class LinuxEngineTest : public sdk_test::SdkCoreTest {
 protected:
  void SetUp() override {
    SdkCoreTest::SetUp();
    engine_.reset(new KivRtcLinuxEngineImpl(&carrier_, "{}"));
    // A failure here makes gtest skip the test body, but `TearDown` still runs.
    ASSERT_NE(nullptr, engine_->sdk_for_testing());
  }
  void TearDown() override {
    // The engine goes first, while the SDK core below it still stands; its queues, found by this
    // process's id, are removed once it is gone.
    engine_.reset();
    RemoveShmQueues(getpid());
    SdkCoreTest::TearDown();
  }

  // Declared before `engine_` and so destroyed after it: the pointer given to the engine stays
  // valid for the engine's whole life.
  RecordingCarrier carrier_;
  std::unique_ptr<KivRtcLinuxEngineImpl> engine_;
};

}  // namespace linux_engine_test

#endif  // UA_API_LINUX_API_LINUX_CLIENT_API_LINUX_ENGINE_TEST_FIXTURE_H_
