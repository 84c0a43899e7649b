#include "ua/provider/test_support/provider_harness.h"

#include <chrono>

#include "gtest/gtest.h"
#include "ua/provider/modules/shared_data.h"
#include "ua/provider/test_support/fake_video_source.h"
#include "webrtc/rtc_base/event.h"
#include "webrtc/rtc_base/thread.h"

namespace {

// The camera source of the harness's publish records (never destroyed: the
// records outlive every test).
ProviderVideoSource* HarnessCamera() {
  static FakeVideoSource* camera = new FakeVideoSource();
  return camera;
}

}  // namespace

ThreadLogSink::ThreadLogSink() {
  rtc::LogMessage::AddLogSink(this, rtc::LS_VERBOSE);
}

ThreadLogSink::~ThreadLogSink() {
  rtc::LogMessage::RemoveLogSink(this);
}

void ThreadLogSink::OnLogMessage(const std::string& message) {
  rtc::Thread* current = rtc::Thread::Current();
  std::string name = current ? current->name() : std::string();
  lines_.Add({name, message});
}

bool ThreadLogSink::WaitFor(const std::string& text) {
  return lines_.WaitForMatch(
      [&](const std::pair<std::string, std::string>& line) {
        return line.second.find(text) != std::string::npos;
      },
      0, nullptr, std::chrono::seconds(5));
}

std::vector<std::string> ThreadLogSink::ThreadsOf(const std::string& text) const {
  std::vector<std::string> threads;
  for (const auto& line : lines_.All()) {
    if (line.second.find(text) != std::string::npos)
      threads.push_back(line.first);
  }
  return threads;
}

bool ThreadLogSink::Contains(const std::string& text) const {
  return lines_.CountIf([&](const std::pair<std::string, std::string>& line) {
    return line.second.find(text) != std::string::npos;
  }) > 0;
}

ProviderHarness::ProviderHarness(int signal_mode) {
  EXPECT_EQ(0, InitMediaProvider(nullptr, nullptr, nullptr));
  ClientDeviceInfo device;
  device.sdk_version = "test";
  provider_ = Create(&listener_, device, signal_mode);
  session_ = sessions_.last();
  EXPECT_NE(nullptr, provider_);
  EXPECT_NE(nullptr, session_);
}

ProviderHarness::~ProviderHarness() {
  DestroyProvider();
  UninitMediaProvider();
}

void ProviderHarness::DestroyProvider() {
  if (provider_)
    MediaProviderImpl::Destroy(provider_);
  provider_ = nullptr;
}

void ProviderHarness::FlushSignalingThread() {
  rtc::Event done(false, false);
  SharedData::Instance()->GetSignalingThread()->PostTask(
      RTC_FROM_HERE, [&done] { done.Set(); });
  EXPECT_TRUE(done.Wait(10000));
}

std::string ProviderHarness::Join(int code) {
  const size_t joins = session_->CountCalls("join");
  JoinConfig config;
  config.display_name = "tester";
  EXPECT_EQ(0, provider_->JoinChannel("sdk-join", config));
  SessionCall call;
  EXPECT_TRUE(session_->WaitForCall("join", &call, joins));
  const size_t results = listener_.Count("OnJoinRoomResult");
  session_->Answer([&](QuorixSignalSessionListener* l) {
    l->onJoinResult(code, call.invoke_id, "join-tid");
  });
  EXPECT_TRUE(listener_.WaitFor("OnJoinRoomResult", nullptr, results));
  return call.invoke_id;
}

std::string ProviderHarness::Publish(int code, const std::string& answer_sdp) {
  const size_t publishes = session_->CountCalls("publish");
  if (provider_->Publish("sdk-publish", AudioVideoPublishConfig(), {}) != 0)
    return std::string();
  SessionCall call;
  EXPECT_TRUE(session_->WaitForCall("publish", &call, publishes));
  const size_t results = listener_.Count("OnPublishResult");
  session_->Answer([&](QuorixSignalSessionListener* l) {
    l->onPublishResult(code, answer_sdp, call.invoke_id, "publish-tid");
  });
  EXPECT_TRUE(listener_.WaitFor("OnPublishResult", nullptr, results));
  return call.args.size() > 1 ? call.args[1] : std::string();
}

std::string ProviderHarness::Subscribe(const std::string& remote_pub_call_id) {
  const size_t subscribes = session_->CountCalls("subscribe");
  const size_t answers = session_->CountCalls("answer");
  EXPECT_EQ(0, provider_->Subscribe("sdk-subscribe", remote_pub_call_id,
                                    AudioVideoSubscribeConfig()));
  SessionCall call;
  EXPECT_TRUE(session_->WaitForCall("subscribe", &call, subscribes));
  const std::string local = call.args[0];
  session_->Answer([&](QuorixSignalSessionListener* l) {
    l->onSubscribeResult(0, local, call.invoke_id, "subscribe-tid");
    l->onOffer("offer-tid", local, "v=0 server offer");
  });
  SessionCall answer;
  EXPECT_TRUE(session_->WaitForCall("answer", &answer, answers));
  const size_t results = listener_.Count("OnSubscribeResult");
  session_->Answer([&](QuorixSignalSessionListener* l) {
    l->onAnswerResult(0, local, answer.invoke_id, "answer-tid");
  });
  EXPECT_TRUE(listener_.WaitFor("OnSubscribeResult", nullptr, results));
  return local;
}

void ProviderHarness::Leave(int code) {
  const size_t leaves = session_->CountCalls("leave");
  EXPECT_EQ(0, provider_->LeaveChannel("sdk-leave"));
  SessionCall call;
  EXPECT_TRUE(session_->WaitForCall("leave", &call, leaves));
  const size_t results = listener_.Count("OnLeaveChannelResult");
  session_->Answer([&](QuorixSignalSessionListener* l) {
    l->onLeaveResult(code, call.invoke_id, "leave-tid");
  });
  EXPECT_TRUE(listener_.WaitFor("OnLeaveChannelResult", nullptr, results));
}

PublishConfig ProviderHarness::AudioVideoPublishConfig() {
  PublishConfig config;
  config.stream_count = 1;
  PublishStreamEntry& stream = config.streams[0];
  stream.stream_label = "quorix_stream";
  stream.audio_track_count = 1;
  stream.audio_tracks[0] = {"quorix_audio", 1};
  stream.video_track_count = 1;
  PublishVideoTrack& video = stream.video_tracks[0];
  video.track_label = "quorix_video_camera_large";
  video.max_bitrate_bps = 1200000;
  video.width = 1280;
  video.height = 720;
  video.fps = 15;
  video.video_source = HarnessCamera();
  video.enabled = 1;
  video.temporal_layers = 3;
  video.video_profile = "HD_720P_15";
  return config;
}

SubscribeConfig ProviderHarness::AudioVideoSubscribeConfig() {
  SubscribeConfig config;
  config.stream_count = 1;
  SubscribeStreamEntry& stream = config.streams[0];
  stream.stream_label = "quorix_stream";
  stream.audio_track_count = 1;
  stream.audio_tracks[0].track_label = "quorix_audio";
  stream.video_track_count = 1;
  stream.video_tracks[0].track_label = "quorix_video_camera_large";
  return config;
}
