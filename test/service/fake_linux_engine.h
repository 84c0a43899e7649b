#ifndef TEST_SERVICE_FAKE_LINUX_ENGINE_H_
#define TEST_SERVICE_FAKE_LINUX_ENGINE_H_

#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "ua/api/linux_api/linux_client_api/kiv_rtc_linux_engine.h"

class LinuxEngineEventListener;
class LogManagerImp;
namespace rtc {
class Thread;
}

// A service-side engine for tests of the IPC front. Every call is appended as
// one line to `<dir>/fake_engine_trace`: the operation, its arguments and the
// name of the calling thread after " @". Its answers come from the script
// `<dir>/fake_engine_script` ("key=value" lines), <dir> being the directory
// given to the constructor (the service's --logpath in the fake-engine
// service program). Results and events are reported from a thread named
// "KivRTCSDKLooper", as the real engine does.
//
// Script keys (default 0 unless said):
//   JoinRefuse=<code>      join refused at once with <code> when not 0
//   JoinResult=<code>      the join result reported later
//   JoinDelayMs=<ms>       how long the join result waits (default 20)
//   JoinEvents=1           after a successful join, report every event kind
//   ByeAfterJoin=<code>    after a successful join, the room says bye
//   LeaveChannel=<code>    what LeaveChannel returns (0: result follows)
//   LeaveResult=<code>     the leave result reported later
//   PublishResult=<code>   reported as a publish change when set
//   EventLogPort=<port>    at creation, makes a log manager of the log
//                          service at localhost:<port>; at destruction,
//                          adds one record "engine destroyed" to it and
//                          leaves the manager to the log component, as the
//                          log uploader leaves its own
//   <Operation>=<code>     what any other operation returns
// When destroyed it traces "Destroyed" with whether the thread
// "LinuxEngineHandler" still runs and how many sockets the process holds,
// then reports OnEngineError(kDestroyedCode).
class FakeLinuxEngine : public KivRtcLinuxEngine {
 public:
  static constexpr int kDestroyedCode = 777;
  static constexpr char kTraceFile[] = "fake_engine_trace";
  static constexpr char kScriptFile[] = "fake_engine_script";

  FakeLinuxEngine(LinuxEngineEventListener* listener, const std::string& dir);
  ~FakeLinuxEngine() override;

  int SetPublishAndRecordingMode(bool auto_publish, bool recording) override;
  int SetAudioOnly(bool audio_only) override;
  int SetChannelProfile(int profile) override;
  int SetClientRole(int role) override;
  void JoinChannel(const LinuxAuthInfo& auth, const std::string& display_name,
                   LinuxEngineCompletion completion, void* user) override;
  int LeaveChannel() override;
  int StartRecording() override;
  int StopRecording() override;
  int ApplyJoinConfig(const LinuxJoinConfig& config) override;
  void SetPublishConfig(const LinuxPublishConfig& config) override;
  void Publish(LinuxEngineCompletion completion, void* user) override;
  void Unpublish() override;
  int SetExternalVideoSource(bool enable, bool use_texture, int source_type,
                             int render_mode) override;
  int PushExternalVideoFrame(KivRTCVideoFrame* frame, int source_type) override;
  int SetExternalAudioSource(bool enable, unsigned sample_rate, unsigned channels) override;
  int PushExternalAudioFrame(const void* data, unsigned length, uint64_t stamp) override;
  int SetExternalAudioVolume(int volume) override;
  int GetExternalAudioVolume() override;
  int ConsumeExternalVideoFrame(int source_type) override;
  int ConsumeExternalAudioFrame() override;
  int SetSubscribeVideoUids(const char* const* user_ids, int count) override;
  int SetSubscribeAudioUids(const char* const* user_ids, int count) override;
  int AddVideoWatermark(int source_type, const std::string& image_url,
                        const LinuxWatermarkOptions& options) override;
  int AddVideoWatermark(int source_type, int64_t image_data, int image_length,
                        const LinuxWatermarkOptions& options) override;
  int ClearVideoWatermark(int source_type) override;
  int StartAudioMixing(const std::string& path, bool local_play, bool replace_microphone,
                       int cycles) override;
  int StopAudioMixing() override;
  int PlayAudioEffect(int sound_id, const std::string& path, int cycles, bool publish) override;
  int StopAudioEffect(int sound_id) override;
  int MediaPlayerCreate(int index) override;
  int MediaPlayerDestroy(int index) override;
  int MediaPlayerLoadResource(int index, const std::string& url) override;
  int MediaPlayerStart(int index) override;
  int MediaPlayerStop(int index) override;
  int MediaPlayerPause(int index) override;
  int MediaPlayerResume(int index) override;
  int MediaPlayerSeek(int index, uint64_t position_ms) override;
  int MediaPlayerSetVideoSource(int index, bool enable, int source_type,
                                int render_mode) override;
  int MediaPlayerEnableAudioSource(int index, bool enable) override;
  int MediaPlayerSetVolume(int index, int volume) override;
  int SetAudioProfile(int audio_type) override;

 private:
  // Appends "<operation> <args> @<thread>" to the trace.
  void Trace(const std::string& operation, const std::string& args = "");
  // The script's value of `key`, or `fallback`.
  int Script(const std::string& key, int fallback = 0) const;
  // Traces the call and returns the script's result for it.
  int Call(const std::string& operation, const std::string& args = "");
  void ReportJoinEvents();

  LinuxEngineEventListener* const listener_;
  std::map<std::string, int> script_;
  LogManagerImp* event_log_ = nullptr;  // the log component's
  std::mutex trace_mutex_;
  std::string trace_path_;
  FILE* trace_ = nullptr;
  std::unique_ptr<rtc::Thread> looper_;
};

// The factory the fake-engine service program installs: the directory is the
// service's --logpath.
KivRtcLinuxEngine* CreateFakeLinuxEngine(LinuxEngineEventListener* listener,
                                         const std::string& global_config);

#endif  // TEST_SERVICE_FAKE_LINUX_ENGINE_H_
