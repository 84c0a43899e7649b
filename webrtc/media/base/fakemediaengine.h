/*
 * Gives tests a media engine and a data engine whose answers come from public fields that the test
 * fills in. A create call makes a fake channel, passes ownership to the caller and keeps a raw
 * pointer, which the test may use only while the owner keeps the channel alive. With fail_create
 * set, the call returns null and adds nothing to the lists. The recorded fields are plain members,
 * so a test reading them from another thread must first wait for the recording call to finish.
 */
#ifndef WEBRTC_MEDIA_BASE_FAKEMEDIAENGINE_H_
#define WEBRTC_MEDIA_BASE_FAKEMEDIAENGINE_H_

#include <atomic>
#include <memory>
#include <vector>

#include "webrtc/media/base/fakemediachannel.h"
#include "webrtc/media/base/mediaengine.h"
#include "webrtc/rtc_base/thread.h"

namespace cricket {

// The media engine of tests: codec and extension lists as the test sets
// them, scripted media channels, and the threads its steps ran on. The
// channels it made are listed (not owned) for the test to script.
class FakeMediaEngine : public MediaEngineInterface {
 public:
  ~FakeMediaEngine() override {
    // The pointed-to variable has to outlive the engine, since the destructor writes through it;
    // without ReportDestructionTo the pointer stays null and nothing is stored.
    if (destroyed_on_)
      *destroyed_on_ = rtc::Thread::Current();
  }

  bool Init() override {
    init_thread = rtc::Thread::Current();
    ++init_calls;
    return init_result;
  }
  webrtc::AudioState* GetAudioState() override { return nullptr; }
  std::unique_ptr<VoiceMediaChannel> CreateChannel(
      webrtc::Call*, const MediaConfig&, const AudioOptions&) override {
    if (fail_create)
      return nullptr;
    auto channel = std::make_unique<FakeVoiceMediaChannel>();
    // Taken before the return, which moves the channel into the base-class pointer and leaves this
    // one empty.
    voice_channels.push_back(channel.get());
    return channel;
  }
  std::unique_ptr<VideoMediaChannel> CreateVideoChannel(
      webrtc::Call*, const MediaConfig& config, const VideoOptions&) override {
    if (fail_create)
      return nullptr;
    // Added after the fail_create check and together with the channel, so video_channel_configs[i]
    // belongs to video_channels[i].
    video_channel_configs.push_back(config);
    auto channel = std::make_unique<FakeVideoMediaChannel>();
    video_channels.push_back(channel.get());
    return channel;
  }
  std::vector<AudioCodec> audio_send_codecs() override {
    return audio_send_codecs_list;
  }
  std::vector<AudioCodec> audio_recv_codecs() override {
    return audio_recv_codecs_list;
  }
  RtpCapabilities GetAudioCapabilities() override { return audio_capabilities; }
  std::vector<VideoCodec> video_codecs() override { return video_codecs_list; }
  RtpCapabilities GetVideoCapabilities() override { return video_capabilities; }
  bool StartAecDump(rtc::PlatformFile file, int64_t max_size_bytes) override {
    // Stored even when the handle is invalid, the case that answers false; the file is neither
    // written nor closed here.
    aec_dump_file = file;
    aec_dump_max_size = max_size_bytes;
    aec_thread = rtc::Thread::Current();
    return file != rtc::kInvalidPlatformFileValue;
  }
  void StopAecDump() override {
    aec_dump_file = rtc::kInvalidPlatformFileValue;
    aec_thread = rtc::Thread::Current();
  }
  void ResetRoutingMode() override {
    ++routing_mode_resets;
    aec_thread = rtc::Thread::Current();
  }

  // Where the engine's destructor stores the thread it ran on.
  void ReportDestructionTo(rtc::Thread** thread) { destroyed_on_ = thread; }

  bool init_result = true;
  bool fail_create = false;
  int init_calls = 0;
  rtc::Thread* init_thread = nullptr;
  // Shared by the dump start, the dump stop and the routing reset, so it names the thread of
  // whichever ran last.
  rtc::Thread* aec_thread = nullptr;
  rtc::PlatformFile aec_dump_file = rtc::kInvalidPlatformFileValue;
  int64_t aec_dump_max_size = 0;
  int routing_mode_resets = 0;
  std::vector<AudioCodec> audio_send_codecs_list;
  std::vector<AudioCodec> audio_recv_codecs_list;
  std::vector<VideoCodec> video_codecs_list;
  RtpCapabilities audio_capabilities;
  RtpCapabilities video_capabilities;
  std::vector<FakeVoiceMediaChannel*> voice_channels;
  std::vector<FakeVideoMediaChannel*> video_channels;
  // The media configuration each video channel was made with.
  std::vector<MediaConfig> video_channel_configs;

 private:
  rtc::Thread** destroyed_on_ = nullptr;
};

class FakeDataEngine : public DataEngineInterface {
 public:
  std::unique_ptr<DataMediaChannel> CreateChannel(const MediaConfig&) override {
    if (fail_create)
      return nullptr;
    auto channel = std::make_unique<FakeDataMediaChannel>();
    channels.push_back(channel.get());
    return channel;
  }
  // The reference is to the member, so later changes to codecs show through it, and it ends with
  // the engine.
  const std::vector<DataCodec>& data_codecs() override { return codecs; }

  bool fail_create = false;
  std::vector<DataCodec> codecs;
  std::vector<FakeDataMediaChannel*> channels;
};

}  // namespace cricket

#endif  // WEBRTC_MEDIA_BASE_FAKEMEDIAENGINE_H_
