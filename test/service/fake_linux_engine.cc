/*
 * Answers engine calls from a script instead of doing media work, and records them in a trace
 * file. A plain operation goes through Call, which writes the trace line and then looks up the
 * operation's name in the script map. Join, leave and publish can also post a task to the looper
 * thread, which reports to the completion or the listener later. The map is filled before that
 * thread starts and not changed afterwards, so it is read without a lock, while a mutex guards the
 * trace file. Destruction stops the looper first, and may leave an event log to be written to at
 * process exit.
 */
#include "test/service/fake_linux_engine.h"

#include <dirent.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "test/support/live_threads.h"
#include "ua/api/log_impl/log_component/log_manager.h"
#include "ua/api/log_impl/log_component/log_util.h"
#include "ua/api/linux_api/linux_client_api/linux_engine_event_listener.h"
#include "webrtc/rtc_base/flags.h"
#include "webrtc/rtc_base/thread.h"

namespace {

// The kernel keeps at most 15 characters and a terminator for a thread name, hence the 16 bytes.
// "KivRTCSDKLooper" has exactly 15, so it is traced whole.
std::string CurrentThreadName() {
  char name[16] = {0};
  prctl(PR_GET_NAME, name, 0, 0, 0);
  return name;
}

// How many sockets this process holds open.
int OpenSockets() {
  // The descriptor opened here appears in the listing too, but it links to a directory and so is
  // not counted.
  DIR* fds = opendir("/proc/self/fd");
  if (!fds) return -1;
  int sockets = 0;
  while (dirent* entry = readdir(fds)) {
    // readlink adds no terminator; the zeroed buffer and the size less one supply it. A target cut
    // short still counts correctly, since just its beginning is compared. The "." and ".." entries
    // are not links, so readlink fails on them and they are skipped.
    char target[64] = {0};
    std::string link = std::string("/proc/self/fd/") + entry->d_name;
    if (readlink(link.c_str(), target, sizeof(target) - 1) > 0 &&
        std::string(target).rfind("socket:", 0) == 0)
      ++sockets;
  }
  closedir(fds);
  return sockets;
}

// Joins the values with single spaces: the separator is empty before the first value and becomes a
// space after it. Booleans print as digits, so Args(true, false, 3) gives "1 0 3".
template <typename... Values>
std::string Args(const Values&... values) {
  std::ostringstream text;
  const char* separator = "";
  ((text << separator << values, separator = " "), ...);
  return text.str();
}

// The event log the destroyed engine left alive and the trace file: the
// event goes on the log at exit, just before the log component's exit
// handler (registered first, so run after) ends the log.
LogManagerImp* g_left_event_log = nullptr;
std::string g_left_trace_path;

// The engine has closed its trace by now, so the file is opened again for appending. The path is a
// global constructed before this handler was registered, so it is destroyed after the handler has
// run.
void QueueEventAtExit() {
  const int added = g_left_event_log->addLevel1Log("engine destroyed");
  if (FILE* trace = fopen(g_left_trace_path.c_str(), "a")) {
    fprintf(trace, "EventLog add=%d @exit\n", added);
    fclose(trace);
  }
}

// Two ids "u1" and "u2" give "u1,u2". A count of zero gives an empty string and leaves the pointer
// unread.
std::string Join(const char* const* ids, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += (i ? "," : "") + std::string(ids[i]);
  return text;
}

}  // namespace

constexpr int FakeLinuxEngine::kDestroyedCode;
constexpr char FakeLinuxEngine::kTraceFile[];
constexpr char FakeLinuxEngine::kScriptFile[];

FakeLinuxEngine::FakeLinuxEngine(LinuxEngineEventListener* listener, const std::string& dir)
    : listener_(listener), looper_(rtc::Thread::Create()) {
  // With no script file the loop does not run and the map stays empty, so lookups give their
  // fallbacks.
  std::ifstream script(dir + "/" + kScriptFile);
  std::string line;
  while (std::getline(script, line)) {
    // The first "=" splits the line, so "JoinDelayMs=50" stores 50 under "JoinDelayMs". Lines
    // without one are skipped and a repeated key keeps its last value. The value must start with
    // an integer that fits an int, because std::stoi throws otherwise.
    size_t equals = line.find('=');
    if (equals != std::string::npos)
      script_[line.substr(0, equals)] = std::stoi(line.substr(equals + 1));
  }
  trace_path_ = dir + "/" + kTraceFile;
  trace_ = fopen(trace_path_.c_str(), "a");
  // A missing key and a port of 0 both leave the event log null, which also turns off the exit
  // step in the destructor.
  if (const int port = Script("EventLogPort")) {
    event_log_ = createLogManager("fake-key-id", "fake-key-secret", "",
                                  ("http://localhost:" + std::to_string(port)).c_str());
    if (event_log_) event_log_->setProjectAndLogstore("fake-project", "fake-events");
  }
  // The name is set before the start so that tasks are traced under it from the first one on.
  looper_->SetName("KivRTCSDKLooper", nullptr);
  looper_->Start();
  Trace("Created");
}

FakeLinuxEngine::~FakeLinuxEngine() {
  // Posted tasks capture this object, so the looper has to be stopped and joined before any member
  // they use goes away.
  looper_->Stop();
  looper_.reset();
  Trace("Destroyed", std::string("worker_alive=") + (kiv_test::LiveThreadsNamed("LinuxEngineHandler") > 0 ? "1" : "0") +
                        " sockets=" + std::to_string(OpenSockets()));
  // This runs on the destroying thread, after the trace line, so whoever hears the code can
  // already find "Destroyed" in the trace.
  if (listener_) listener_->OnEngineError(kDestroyedCode);
  // The event is queued at exit, where the process is gone moments later:
  // only the log component's exit handler, ending the log, sends it.
  if (event_log_ && !g_left_event_log) {
    // The globals are set once per process: a later engine with an event log finds the pointer
    // taken, so the exit handler is not registered twice.
    g_left_event_log = event_log_;
    g_left_trace_path = trace_path_;
    atexit(&QueueEventAtExit);
  }
  if (trace_) fclose(trace_);
}

// The lock keeps lines from the caller's thread and the looper from mixing. If the file could not
// be opened, tracing does nothing. The flush lets another process read the line while the engine
// still runs.
void FakeLinuxEngine::Trace(const std::string& operation, const std::string& args) {
  std::lock_guard<std::mutex> lock(trace_mutex_);
  if (!trace_) return;
  fprintf(trace_, "%s%s%s @%s\n", operation.c_str(), args.empty() ? "" : " ", args.c_str(),
          CurrentThreadName().c_str());
  fflush(trace_);
}

// The fallback applies to an absent key, not to a zero: "JoinDelayMs=0" gives 0, and without that
// line the join waits 20.
int FakeLinuxEngine::Script(const std::string& key, int fallback) const {
  auto found = script_.find(key);
  return found == script_.end() ? fallback : found->second;
}

// The operation name serves as both trace text and script key: with "StartRecording=5" in the
// script, StartRecording traces its line and returns 5; without it, 0.
int FakeLinuxEngine::Call(const std::string& operation, const std::string& args) {
  Trace(operation, args);
  return Script(operation);
}

int FakeLinuxEngine::SetPublishAndRecordingMode(bool auto_publish, bool recording) {
  return Call("SetPublishAndRecordingMode", Args(auto_publish, recording));
}

int FakeLinuxEngine::SetAudioOnly(bool audio_only) {
  return Call("SetAudioOnly", Args(audio_only));
}

int FakeLinuxEngine::SetChannelProfile(int profile) {
  return Call("SetChannelProfile", Args(profile));
}

int FakeLinuxEngine::SetClientRole(int role) { return Call("SetClientRole", Args(role)); }

void FakeLinuxEngine::JoinChannel(const LinuxAuthInfo& auth, const std::string& display_name,
                                  LinuxEngineCompletion completion, void* user) {
  // The secrets are traced by their length only.
  Trace("JoinChannel",
        Args("channel=" + auth.channel, "user=" + auth.user_id, "name=" + display_name,
             "token_length=" + std::to_string(auth.token.size()),
             "nonce_length=" + std::to_string(auth.nonce.size()),
             "timestamp=" + std::to_string(auth.timestamp),
             "gslb=" + std::to_string(auth.gslb.size())));
  // A refusal runs the completion on the caller's thread before JoinChannel returns and posts
  // nothing, so a join completes once on either path.
  if (int refusal = Script("JoinRefuse")) {
    completion(user, refusal);
    return;
  }
  // The auth data and display name are not captured, so they need not outlive the call; whatever
  // `user` points to must last until the completion has run.
  looper_->PostTask(RTC_FROM_HERE, [this, completion, user] {
    // The sleep holds up the looper itself, so a leave or publish posted meanwhile is reported
    // after the join result.
    std::this_thread::sleep_for(std::chrono::milliseconds(Script("JoinDelayMs", 20)));
    int result = Script("JoinResult");
    // The completion comes before any event, and a non-zero result ends the task there. A bye
    // follows the join events when both are scripted.
    completion(user, result);
    if (result != 0) return;
    if (Script("JoinEvents")) ReportJoinEvents();
    if (int bye = Script("ByeAfterJoin")) listener_->OnBye(bye);
  });
}

// Runs within the join task on the looper. The values are fixed so that a receiver can compare
// them exactly.
void FakeLinuxEngine::ReportJoinEvents() {
  listener_->OnRemoteUserOnLineNotify("u1");
  listener_->OnRemoteUserOffLineNotify("u1");
  listener_->OnPublishChangeNotify(0, true);
  listener_->OnEngineError(42);
  listener_->OnEngineWarning(260);
  listener_->OnMediaPlayerStateChanged(0, 3);
  listener_->OnMediaPlayerEvent(0, 2, 5);
  listener_->OnMediaPlayerPlayingProgress(0, 1234);
  // This is above 4294967295, the largest 32-bit unsigned value, so a duration narrowed on its way
  // would arrive changed.
  listener_->OnMediaPlayerDurationReceived(0, 5000000000ULL);
  listener_->OnMediaPlayerVideoInfoChanged(0, 640, 480, 25);
  std::vector<int16_t> samples(160);
  // Samples run 0, 3, 6 up to 477, so a lost or shifted sample shows. Both buffers are local: the
  // listener may use the pointers during the call only.
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>(i * 3);
  listener_->OnAudioDataReceived(samples.data(), 160, 2, 1, 16000);
  std::vector<uint8_t> frame(100);
  for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<uint8_t>(i);
  listener_->OnVideoDataReceived("u1", 3, frame.data(), static_cast<int>(frame.size()));
}

// Two keys take part: "LeaveChannel" is the immediate answer and "LeaveResult" the later one. With
// "LeaveResult=7" alone, this returns 0 and the looper then reports 7; a non-zero "LeaveChannel"
// posts no report.
int FakeLinuxEngine::LeaveChannel() {
  int result = Call("LeaveChannel");
  if (result == 0) {
    looper_->PostTask(RTC_FROM_HERE,
                      [this] { listener_->OnLeaveChannelResult(Script("LeaveResult")); });
  }
  return result;
}

int FakeLinuxEngine::StartRecording() { return Call("StartRecording"); }

int FakeLinuxEngine::StopRecording() { return Call("StopRecording"); }

int FakeLinuxEngine::ApplyJoinConfig(const LinuxJoinConfig& config) {
  return Call("ApplyJoinConfig",
              Args("audioformat=" + std::to_string(config.audio_format),
                   "videoformat=" + std::to_string(config.video_format),
                   "audioonly=" + std::to_string(config.audio_only),
                   "channelProfile=" + std::to_string(config.channel_profile),
                   "clientRole=" + std::to_string(config.client_role),
                   "publishmode=" + std::to_string(config.publish_mode),
                   "recordingmode=" + std::to_string(config.recording_mode)));
}

void FakeLinuxEngine::SetPublishConfig(const LinuxPublishConfig& config) {
  Trace("SetPublishConfig", Args(config.camera_profile, config.screen_profile,
                                 config.pub_camera_track, config.pub_screen_track,
                                 config.pub_audio, config.dual_stream));
}

void FakeLinuxEngine::Publish(LinuxEngineCompletion completion, void* user) {
  Trace("Publish", completion ? "with_completion" : "");
  // The key's presence counts, not its value: "PublishResult=0" reports success (0, true),
  // "PublishResult=5" reports (5, false), and without the key neither the completion nor the
  // listener hears anything.
  if (!script_.count("PublishResult")) return;
  looper_->PostTask(RTC_FROM_HERE, [this, completion, user] {
    int result = Script("PublishResult");
    if (completion) completion(user, result);
    listener_->OnPublishChangeNotify(result, result == 0);
  });
}

void FakeLinuxEngine::Unpublish() { Trace("Unpublish"); }

int FakeLinuxEngine::SetExternalVideoSource(bool enable, bool use_texture, int source_type,
                                            int render_mode) {
  return Call("SetExternalVideoSource", Args(enable, use_texture, source_type, render_mode));
}

// The frame is neither read nor traced, so its content has no effect on the answer.
int FakeLinuxEngine::PushExternalVideoFrame(KivRTCVideoFrame*, int source_type) {
  return Call("PushExternalVideoFrame", Args(source_type));
}

int FakeLinuxEngine::SetExternalAudioSource(bool enable, unsigned sample_rate,
                                            unsigned channels) {
  return Call("SetExternalAudioSource", Args(enable, sample_rate, channels));
}

int FakeLinuxEngine::PushExternalAudioFrame(const void*, unsigned length, uint64_t stamp) {
  return Call("PushExternalAudioFrame", Args(length, stamp));
}

int FakeLinuxEngine::SetExternalAudioVolume(int volume) {
  return Call("SetExternalAudioVolume", Args(volume));
}

// Nothing links this to the setter: after a volume of 50 is set, it still returns the scripted
// number, or 0.
int FakeLinuxEngine::GetExternalAudioVolume() { return Call("GetExternalAudioVolume"); }

int FakeLinuxEngine::ConsumeExternalVideoFrame(int source_type) {
  return Call("ConsumeExternalVideoFrame", Args(source_type));
}

int FakeLinuxEngine::ConsumeExternalAudioFrame() { return Call("ConsumeExternalAudioFrame"); }

// The count is traced before the ids, so two users give "2 u1,u2" and an empty list gives "0" with
// nothing after the space.
int FakeLinuxEngine::SetSubscribeVideoUids(const char* const* user_ids, int count) {
  return Call("SetSubscribeVideoUids", Args(count, Join(user_ids, count)));
}

int FakeLinuxEngine::SetSubscribeAudioUids(const char* const* user_ids, int count) {
  return Call("SetSubscribeAudioUids", Args(count, Join(user_ids, count)));
}

// Both overloads answer from the same script key; the leading "url" or "data" in the trace tells
// which one was called.
int FakeLinuxEngine::AddVideoWatermark(int source_type, const std::string& image_url,
                                       const LinuxWatermarkOptions& options) {
  Trace("AddVideoWatermark", Args("url", source_type, image_url, options.x, options.y,
                                  options.width, options.height, options.alpha,
                                  options.normalized));
  return Script("AddVideoWatermark");
}

// The image address is traced as a number and not followed. Of the options, just x and alpha are
// traced here.
int FakeLinuxEngine::AddVideoWatermark(int source_type, int64_t image_data, int image_length,
                                       const LinuxWatermarkOptions& options) {
  Trace("AddVideoWatermark", Args("data", source_type, image_data, image_length, options.x,
                                  options.alpha));
  return Script("AddVideoWatermark");
}

int FakeLinuxEngine::ClearVideoWatermark(int source_type) {
  return Call("ClearVideoWatermark", Args(source_type));
}

int FakeLinuxEngine::StartAudioMixing(const std::string& path, bool local_play,
                                      bool replace_microphone, int cycles) {
  return Call("StartAudioMixing", Args(path, local_play, replace_microphone, cycles));
}

int FakeLinuxEngine::StopAudioMixing() { return Call("StopAudioMixing"); }

int FakeLinuxEngine::PlayAudioEffect(int sound_id, const std::string& path, int cycles,
                                     bool publish) {
  return Call("PlayAudioEffect", Args(sound_id, path, cycles, publish));
}

int FakeLinuxEngine::StopAudioEffect(int sound_id) {
  return Call("StopAudioEffect", Args(sound_id));
}

// No player state is kept, so the player calls below answer from the script in whatever order they
// come.
int FakeLinuxEngine::MediaPlayerCreate(int index) {
  return Call("MediaPlayerCreate", Args(index));
}

int FakeLinuxEngine::MediaPlayerDestroy(int index) {
  return Call("MediaPlayerDestroy", Args(index));
}

int FakeLinuxEngine::MediaPlayerLoadResource(int index, const std::string& url) {
  return Call("MediaPlayerLoadResource", Args(index, url));
}

int FakeLinuxEngine::MediaPlayerStart(int index) { return Call("MediaPlayerStart", Args(index)); }

int FakeLinuxEngine::MediaPlayerStop(int index) { return Call("MediaPlayerStop", Args(index)); }

int FakeLinuxEngine::MediaPlayerPause(int index) { return Call("MediaPlayerPause", Args(index)); }

int FakeLinuxEngine::MediaPlayerResume(int index) {
  return Call("MediaPlayerResume", Args(index));
}

int FakeLinuxEngine::MediaPlayerSeek(int index, uint64_t position_ms) {
  return Call("MediaPlayerSeek", Args(index, position_ms));
}

int FakeLinuxEngine::MediaPlayerSetVideoSource(int index, bool enable, int source_type,
                                               int render_mode) {
  return Call("MediaPlayerSetVideoSource", Args(index, enable, source_type, render_mode));
}

int FakeLinuxEngine::MediaPlayerEnableAudioSource(int index, bool enable) {
  return Call("MediaPlayerEnableAudioSource", Args(index, enable));
}

int FakeLinuxEngine::MediaPlayerSetVolume(int index, int volume) {
  return Call("MediaPlayerSetVolume", Args(index, volume));
}

int FakeLinuxEngine::SetAudioProfile(int audio_type) {
  return Call("SetAudioProfile", Args(audio_type));
}

// The directory is read from the flag at creation, so flags must be parsed before then. An
// unregistered flag gives the current directory. The caller gets a new engine and no other pointer
// to it is kept here.
KivRtcLinuxEngine* CreateFakeLinuxEngine(LinuxEngineEventListener* listener,
                                         const std::string& /*global_config*/) {
  rtc::Flag* log_path = rtc::FlagList::Lookup("logpath");
  std::string dir = log_path ? *log_path->string_variable() : ".";
  return new FakeLinuxEngine(listener, dir);
}
