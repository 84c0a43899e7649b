#ifndef TEST_ENGINE_ENGINE_TEST_OBSERVER_H_
#define TEST_ENGINE_ENGINE_TEST_OBSERVER_H_

#include <stdio.h>
#include <sys/prctl.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "test/support/recorded_lines.h"
#include "ua/api/linux_api/linux_engine/include/kiv_rtc_engine.h"
#include "webrtc/rtc_base/crc32.h"

// A join request with every field the library requires.
inline KivRTCAuthInfo CompleteAuth() {
  KivRTCAuthInfo auth = {};
  auth.channel_id = "room1";
  auth.user_id = "alice";
  auth.user_name = "";
  auth.app_id = "app";
  auth.nonce = "nonce-value";
  auth.token = "token-value";
  auth.timestamp = 1700000000;
  return auth;
}

// Records every observer call as text ("join:0", "error:17105411",
// "online:cmd:17", ...) with the name of the thread that made it.
class EngineTestObserver : public KivRTCEngineEventHandler {
 public:
  struct Event {
    std::string text;
    std::string thread;
  };

  void OnError(int32_t code) override { Add("error:" + std::to_string(code)); }
  void OnWarning(int32_t code) override { Add("warning:" + std::to_string(code)); }
  void OnJoinChannelResult(int32_t code) override {
    Add("join:" + std::to_string(code));
    if (auto hook = Hook(on_join_)) hook(code);
  }
  void OnLeaveChannelResult(int32_t code) override { Add("leave:" + std::to_string(code)); }
  void OnRemoteUserOnLineNotify(const char* user_id) override {
    Add(std::string("online:") + user_id);
    if (auto hook = Hook(on_online_)) hook(user_id);
  }
  void OnRemoteUserOffLineNotify(const char* user_id) override {
    Add(std::string("offline:") + user_id);
  }
  void OnPublishChangeNotify(int32_t code, bool published) override {
    Add("publish:" + std::to_string(code) + ":" + (published ? "1" : "0"));
  }
  // "audio:<rate>:<channels>:<bits>:<samples>:<bytes>:<crc32 of the bytes>"
  void OnAudioDataReceived(const KivRTCAudioDataInfo* info) override {
    const KivRTCAudioFrameData& f = *info->frame;
    Add("audio:" + std::to_string(f.sample_rate) + ":" + std::to_string(f.channels) + ":" +
        std::to_string(f.bits_per_sample) + ":" + std::to_string(f.samples) + ":" +
        std::to_string(f.byte_count) + ":" + Crc(f.data, f.byte_count));
  }
  // "video:<user>:<track>:<size>:<crc32 of the bytes>"
  void OnVideoDataReceived(const char* user_id, const KivRTCVideoDataInfo* info) override {
    if (auto hook = Hook(on_video_)) hook();
    Add(std::string("video:") + user_id + ":" + std::to_string(info->track) + ":" +
        std::to_string(info->frame->size) + ":" + Crc(info->frame->data, info->frame->size));
  }
  void OnAddVideoWatermarkResult(int32_t track, int32_t code) override {
    Add("watermark-add:" + std::to_string(track) + ":" + std::to_string(code));
  }
  void OnClearVideoWatermarkResult(int32_t track, int32_t code) override {
    Add("watermark-clear:" + std::to_string(track) + ":" + std::to_string(code));
  }
  void OnAudioMixingStateChanged(int32_t state, int32_t code) override {
    Add("mixing:" + std::to_string(state) + ":" + std::to_string(code));
  }

  static std::string Crc(const uint8_t* data, int32_t size) {
    char text[16];
    snprintf(text, sizeof(text), "%08x", rtc::UpdateCrc32(0, data, size));
    return text;
  }

  // Waits until an event with exactly this text arrived.
  bool WaitFor(const std::string& text, int timeout_ms = 10000) {
    return WaitForCount(text, 1, timeout_ms);
  }
  // Waits until an event starting with `prefix` arrived; returns the text
  // of the latest such event.
  std::string WaitForPrefix(const std::string& prefix, int timeout_ms = 10000) {
    std::string found;
    events_.WaitUntil(
        [&](const std::vector<Event>& events) {
          for (const Event& e : events) {
            if (kiv_test::RecordedLines::StartsWith(e.text, prefix)) found = e.text;
          }
          return !found.empty();
        },
        std::chrono::milliseconds(timeout_ms));
    return found;
  }
  bool Has(const std::string& text) { return Count(text) > 0; }
  std::vector<Event> events() { return events_.All(); }

  void Clear() { events_.Clear(); }

  // Counts the events with exactly this text.
  int Count(const std::string& text) { return static_cast<int>(events_.CountIf(Text(text))); }
  // Waits until `count` events with exactly this text arrived.
  bool WaitForCount(const std::string& text, int count, int timeout_ms = 10000) {
    return events_.WaitForCountIf(Text(text), count, std::chrono::milliseconds(timeout_ms));
  }

  // The hooks may be set while the callback thread runs the calls: each call
  // takes a copy of its hook under the lock and runs it with no lock held.
  // Called for every join result, after it was recorded.
  void SetOnJoin(std::function<void(int32_t)> hook) { SetHook(&on_join_, std::move(hook)); }
  // Called for every video frame before it is recorded: a test's slow or
  // stalled application.
  void SetOnVideo(std::function<void()> hook) { SetHook(&on_video_, std::move(hook)); }
  // Called for every remote-user-online notice, after it was recorded.
  void SetOnOnline(std::function<void(const std::string&)> hook) {
    SetHook(&on_online_, std::move(hook));
  }

  void Add(const std::string& text) {
    char name[32] = {0};
    prctl(PR_GET_NAME, name);
    events_.Add({text, name});
  }

 private:
  static kiv_test::Recorded<Event>::Match Text(const std::string& text) {
    return [text](const Event& e) { return e.text == text; };
  }

  template <typename Function>
  void SetHook(Function* slot, Function hook) {
    std::lock_guard<std::mutex> lock(hooks_mutex_);
    *slot = std::move(hook);
  }
  template <typename Function>
  Function Hook(const Function& slot) {
    std::lock_guard<std::mutex> lock(hooks_mutex_);
    return slot;
  }

  kiv_test::Recorded<Event> events_;
  std::mutex hooks_mutex_;
  std::function<void(int32_t)> on_join_;
  std::function<void()> on_video_;
  std::function<void(const std::string&)> on_online_;
};

// Records a media player's observer calls as text ("state:3", "progress:1000",
// "event:300:0", "video:640x480@25").
class PlayerEvents : public KivRTCMediaPlayerEventHandler {
 public:
  void OnStateChange(KivRTCMediaPlayer*, int32_t state) override {
    Add("state:" + std::to_string(state));
  }
  void OnEventNotify(KivRTCMediaPlayer*, int32_t event, int32_t code) override {
    Add("event:" + std::to_string(event) + ":" + std::to_string(code));
  }
  void OnPlayingProgress(KivRTCMediaPlayer*, uint64_t progress) override {
    Add("progress:" + std::to_string(progress));
  }
  void OnVideoStreamChanged(KivRTCMediaPlayer*, int32_t width, int32_t height,
                            int32_t fps) override {
    Add("video:" + std::to_string(width) + "x" + std::to_string(height) + "@" +
        std::to_string(fps));
  }
  std::vector<std::string> events() { return events_.Lines(); }
  // Waits until `count` events arrived.
  bool WaitForEvents(size_t count) { return events_.WaitForSize(count, std::chrono::seconds(10)); }
  // Waits until an event with exactly this text arrived after the first
  // `from` events.
  bool WaitFor(const std::string& text, size_t from = 0) {
    return events_.WaitUntil(
        [&](const std::vector<std::string>& events) {
          return events.size() > from &&
                 std::find(events.begin() + from, events.end(), text) != events.end();
        },
        std::chrono::seconds(10));
  }

 private:
  void Add(const std::string& text) { events_.Add(text); }
  kiv_test::RecordedLines events_;
};

#endif  // TEST_ENGINE_ENGINE_TEST_OBSERVER_H_
