/*
 * Stands in for the media provider below the SDK core and for the event listener above it, so that
 * a test can drive the core from both ends. A test puts its script into CurrentScript, the factory
 * then builds a provider bound to that script and stores the core's listener there. Requests of
 * the core end up as Call records in the script, and the immediate return value is a scripted code
 * or a fixed one. The asynchronous outcome does not come by itself: the test sends it through the
 * stored listener, using the invoke id of the recorded call. What the core then reports upward is
 * turned into text lines, which tests count, compare or wait for.
 */
#ifndef UA_API_SDK_IMPL_SDK_TEST_PEERS_H_
#define UA_API_SDK_IMPL_SDK_TEST_PEERS_H_

// Test peers of the SDK core: a scripted media provider behind
// SdkMediaProvider and a listener that records every event. Tests only.

#include <sys/prctl.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "test/support/recorded_lines.h"
#include "ua/api/sdk_impl/kiv_sdk_interface_impl.h"
#include "ua/api/sdk_impl/listener/sdk_event_listener.h"
#include "ua/api/sdk_impl/sdk_media_provider.h"
#include "ua/provider/modules/provider_event_listener.h"
#include "webrtc/rtc_base/mutex.h"

namespace sdk_test {

// The kernel limits a thread name to 16 bytes with its terminator, so the zeroed 32-byte buffer
// holds it and stays terminated even if prctl fails, which then gives an empty name.
inline std::string CurrentThreadName() {
  char name[32] = {0};
  prctl(PR_GET_NAME, name, 0, 0, 0);
  return name;
}

// What the scripted provider was asked, in order, and how it answers: each
// call records "Operation" with its arguments and returns the scripted code.
class ProviderScript {
 public:
  // One record type serves all operations, so a call fills just the fields it has and leaves the
  // others at their defaults.
  struct Call {
    std::string operation;
    std::string invoke_id;
    AuthInfo auth;
    JoinConfig join;
    JoinDirectInfo direct;
    int role = 0;
    // -1 marks a call that carried no timeout, which keeps it apart from a real timeout of 0.
    int64_t timeout_ms = -1;
    // Audio settings, media extension, bitrate caps, messages: the arguments as text.
    std::string args;
    // Stream operations: the call id they name and the record they carry.
    std::string detail;
    // Null except for Publish and Republish. Copies of a Call share the one configuration object,
    // so a test should treat it as read-only.
    std::shared_ptr<PublishConfig> publish;
    // Null except for Subscribe and Resubscribe.
    std::shared_ptr<SubscribeConfig> subscribe;
  };

  // The call is stored before the hook runs, so the hook already finds it through Last or Count.
  // Providers read the scripted code after Record returns, so a hook can still choose the answer
  // of the very call it is told about with SetCode. The script's mutex is not held here, which is
  // what lets the hook do so without deadlock.
  void Record(const Call& call) {
    calls_.Add(call);
    if (on_call) on_call(call.operation);
  }
  // An operation without a scripted code succeeds with 0, so a test names just the failures it
  // wants.
  int CodeFor(const std::string& operation) {
    rtc::MutexLock hold(&mutex_);
    auto it = codes_.find(operation);
    return it == codes_.end() ? 0 : it->second;
  }
  // The code stays in force for later calls of the operation until it is set again; reading it
  // does not use it up. It has no effect on operations that answer with a fixed value, such as
  // Gslb, StsUpdate and the leave with a timeout.
  void SetCode(const std::string& operation, int code) {
    rtc::MutexLock hold(&mutex_);
    codes_[operation] = code;
  }
  // Returns a snapshot by value, so a caller can loop over it while the core goes on recording.
  std::vector<Call> calls() { return calls_.All(); }
  int Count(const std::string& operation) {
    return static_cast<int>(calls_.CountIf(Operation(operation)));
  }
  // Waits for the `nth` (1-based) call of `operation`.
  bool WaitFor(const std::string& operation, int nth = 1, int timeout_ms = 5000) {
    return calls_.WaitForCountIf(Operation(operation), nth, std::chrono::milliseconds(timeout_ms));
  }
  // The arguments of every call of `operation`, in order.
  std::vector<std::string> ArgsOf(const std::string& operation) {
    std::vector<std::string> args;
    for (const Call& c : calls()) {
      if (c.operation == operation) args.push_back(c.args);
    }
    return args;
  }
  // Later matches overwrite earlier ones, so the newest call remains. If there was none, the
  // result is a default Call with an empty invoke id rather than an error, so check Count first
  // when that matters.
  Call Last(const std::string& operation) {
    Call found;
    for (const Call& c : calls()) {
      if (c.operation == operation) found = c;
    }
    return found;
  }

  // Runs on the calling thread after each call is recorded; set before the
  // calls begin.
  std::function<void(const std::string& operation)> on_call;
  // Filled in by the factory and null until then. It is not owned here, and a newly made provider
  // replaces it, so answers go to the core created last.
  ProviderEventListener* listener = nullptr;
  // What the factory was given for the provider.
  SdkProviderParams params;
  // Answers of the SSRC look-ups, set before the SDK core asks.
  uint32_t last_remote_audio_ssrc = 0;
  // The provider's largest number of peer-connection clients held at once.
  std::atomic<size_t> max_client_count{0};
  std::map<uint32_t, std::string> remote_call_ids;  // GetTextBySsrc
  std::map<uint32_t, std::string> local_call_ids;   // GetCallIdBySsrc

 private:
  // The lambda copies the operation name, so the matcher stays valid after the argument is gone.
  static kiv_test::Recorded<Call>::Match Operation(const std::string& operation) {
    return [operation](const Call& c) { return c.operation == operation; };
  }

  // Kept outside the mutex below, which guards the codes alone.
  kiv_test::Recorded<Call> calls_;
  rtc::Mutex mutex_;
  std::map<std::string, int> codes_ RTC_GUARDED_BY(mutex_);
};

// The provider the factory hands out, bound to the current script.
class ScriptedProvider : public SdkMediaProvider {
 public:
  // The script is borrowed, not owned, and has to outlive the provider.
  explicit ScriptedProvider(ProviderScript* script) : script_(script) {}

  // Accepted with 0 whatever code is scripted; a failure has to be delivered through the listener.
  int Gslb(const AuthInfo& auth, const std::string& invoke_id) override {
    ProviderScript::Call call = Named("Gslb", invoke_id);
    call.auth = auth;
    script_->Record(call);
    return 0;
  }
  int StsUpdate(const AuthInfo& auth, const std::string& invoke_id,
                const StsUpdateFlags&) override {
    // The credentials are kept for the test, while the update flags are not recorded.
    ProviderScript::Call call = Named("StsUpdate", invoke_id);
    call.auth = auth;
    script_->Record(call);
    return 0;
  }
  int JoinChannel(const std::string& invoke_id, const JoinConfig& config) override {
    ProviderScript::Call call = Named("JoinChannel", invoke_id);
    call.join = config;
    script_->Record(call);
    // This is the immediate return value. A nonzero code plays a request refused on the spot,
    // whereas 0 leaves the result to be sent later through the listener.
    return script_->CodeFor("JoinChannel");
  }
  int JoinChannelDirect(const std::string& invoke_id, const JoinDirectInfo& info) override {
    ProviderScript::Call call = Named("JoinChannelDirect", invoke_id);
    call.direct = info;
    script_->Record(call);
    return script_->CodeFor("JoinChannelDirect");
  }
  int LeaveChannel(const std::string& invoke_id) override {
    script_->Record(Named("LeaveChannel", invoke_id));
    return script_->CodeFor("LeaveChannel");
  }
  int LeaveChannel(const std::string& invoke_id, int64_t timeout_ms) override {
    // Recorded under a name of its own, so Count("LeaveChannel") does not include leaves with a
    // timeout. A test that expects either kind has to look at both names.
    ProviderScript::Call call = Named("LeaveChannelTimeout", invoke_id);
    call.timeout_ms = timeout_ms;
    script_->Record(call);
    return 0;
  }
  int UpdateRole(const std::string& invoke_id, int client_role) override {
    ProviderScript::Call call = Named("UpdateRole", invoke_id);
    call.role = client_role;
    script_->Record(call);
    return script_->CodeFor("UpdateRole");
  }
  void ClearStatsList() override {}
  size_t MaxClientCount() override { return script_->max_client_count; }
  void RegisterMessageListener(std::shared_ptr<ProviderMessageListener>) override {}
  // Stream operations: recorded by name with their invoke id, answered with the scripted code.
  int Publish(const std::string& invoke_id, const PublishConfig& config,
              const std::map<std::string, uint16_t>&) override {
    ProviderScript::Call call = Named("Publish", invoke_id);
    // The configuration is copied because the reference is only sure to be valid during the call,
    // while the test reads the record afterwards.
    call.publish = std::make_shared<PublishConfig>(config);
    return Answer(call);
  }
  int Republish(const std::string& invoke_id, const PublishConfig& config) override {
    ProviderScript::Call call = Named("Republish", invoke_id);
    call.publish = std::make_shared<PublishConfig>(config);
    return Answer(call);
  }
  int Unpublish(const std::string& invoke_id) override { return Answer("Unpublish", invoke_id); }
  int Subscribe(const std::string& invoke_id, const std::string& remote_call_id,
                const SubscribeConfig& config) override {
    // The detail holds the remote call id here, but the local one for Resubscribe and Unsubscribe.
    return AnswerSubscribe("Subscribe", invoke_id, remote_call_id, config);
  }
  int Resubscribe(const std::string& invoke_id, const std::string& local_call_id,
                  const SubscribeConfig& config) override {
    return AnswerSubscribe("Resubscribe", invoke_id, local_call_id, config);
  }
  int Unsubscribe(const std::string& invoke_id, const std::string& local_call_id) override {
    ProviderScript::Call call = Named("Unsubscribe", invoke_id);
    call.detail = local_call_id;
    return Answer(call);
  }
  int StartLiveStreaming(const std::string& invoke_id, const std::string&,
                         const std::string&) override {
    // The two strings after the invoke id are not recorded.
    return Answer("StartLiveStreaming", invoke_id);
  }
  // This operation has no invoke id, so its record carries an empty one.
  int StopLiveStreaming() override { return Answer("StopLiveStreaming", std::string()); }
  // Recorded with the detail "<call id> <track label> <0|1>".
  int SetRemoteMediaEnabled(const std::string& local_sub_call_id, const std::string& track_label,
                            bool enable) override {
    ProviderScript::Call call = Named("SetRemoteMediaEnabled", std::string());
    // Disabling track "audio" of call "c1" gives the detail "c1 audio 0", and enabling it gives
    // "c1 audio 1".
    call.detail = local_sub_call_id + " " + track_label + (enable ? " 1" : " 0");
    return Answer(call);
  }
  int SetLocalMediaEnabled(const std::string& local_pub_call_id, const std::string& track_label,
                           bool enable) override {
    ProviderScript::Call call = Named("SetLocalMediaEnabled", std::string());
    call.detail = local_pub_call_id + " " + track_label + (enable ? " 1" : " 0");
    return Answer(call);
  }
  // There is no real stream provider behind the script, so a test cannot reach code that needs one
  // through this class.
  MediaProviderImpl* StreamProvider() override { return nullptr; }
  // Audio settings, SSRC look-ups, media extension, bitrate caps and messages:
  // recorded with their arguments as text.
  void SetSpeakerStatus(bool on) override { Note("SetSpeakerStatus", Text(on)); }
  void SetRecordingVolume(int volume) override { Note("SetRecordingVolume", Text(volume)); }
  void SetPlayoutVolume(int volume) override { Note("SetPlayoutVolume", Text(volume)); }
  void SetAudioProfile(int engine_mode, int scene_mode) override {
    Note("SetAudioProfile", Text(engine_mode, scene_mode));
  }
  void SetAudioEffectReverbMode(int mode) override { Note("SetAudioEffectReverbMode", Text(mode)); }
  void SetAudioEffectReverbParamType(int type, float value) override {
    Note("SetAudioEffectReverbParamType", Text(type, value));
  }
  void SetAudioEffectVoiceChangerMode(int mode) override {
    Note("SetAudioEffectVoiceChangerMode", Text(mode));
  }
  void SetPitchValue(double pitch) override { Note("SetPitchValue", Text(pitch)); }
  uint32_t GetLastRemoteAudioSsrc() override { return script_->last_remote_audio_ssrc; }
  // An unknown SSRC gives an empty text. Unlike GetCallIdBySsrc, this look-up leaves no record, so
  // tests cannot count it.
  std::string GetTextBySsrc(uint32_t ssrc) override {
    auto it = script_->remote_call_ids.find(ssrc);
    return it == script_->remote_call_ids.end() ? std::string() : it->second;
  }
  // The look-up is recorded whether or not it succeeds. For an unknown SSRC it returns -1 and
  // leaves the caller's string untouched.
  int GetCallIdBySsrc(uint32_t ssrc, std::string* call_id) override {
    Note("GetCallIdBySsrc", Text(ssrc));
    auto it = script_->local_call_ids.find(ssrc);
    if (it == script_->local_call_ids.end()) return -1;
    *call_id = it->second;
    return 0;
  }
  // As the provider: more than 8 bytes are refused, else the scripted code.
  int SendMediaExtensionMsg(const uint8_t* payload, uint32_t length, int repeat_count) override {
    // Recorded before the length check, so refused messages are visible to the test too. The
    // string is built with an explicit length, which keeps zero bytes inside the payload.
    Note("SendMediaExtensionMsg",
         std::string(reinterpret_cast<const char*>(payload), length) + " " + Text(repeat_count));
    // The length check wins over the script: 8 bytes get the scripted code, 9 bytes get -2
    // whatever was set.
    return length > 8 ? -2 : script_->CodeFor("SendMediaExtensionMsg");
  }
  bool SetMaxBitrateBpsandMaxFramerate(const std::string& stream_label,
                                       const std::string& track_label, int max_bitrate_bps,
                                       int max_framerate) override {
    Note("SetMaxBitrateBpsandMaxFramerate",
         stream_label + " " + track_label + " " + Text(max_bitrate_bps, max_framerate));
    // The answer is fixed and does not depend on the scripted codes.
    return false;
  }
  void MessageAck(const std::string& transaction_id, const std::string& content_type,
                  const std::string& content) override {
    Note("MessageAck", transaction_id + " " + content_type + " " + content);
  }
  void UplinkChannelMessage(const std::string& invoke_id, const std::string& content_type,
                            const std::string& content) override {
    // Built by hand instead of through Note, because Note would drop the invoke id that a test
    // needs to answer the message.
    ProviderScript::Call call = Named("UplinkChannelMessage", invoke_id);
    call.args = content_type + " " + content;
    script_->Record(call);
  }
  // Connection monitoring: recorded by name.
  void ClosePeerConnections() override { Answer("ClosePeerConnections", std::string()); }
  // The status itself is not recorded, just the fact of the call and its invoke id.
  int UpdateStatus(const std::string& invoke_id, const PeerStatusInfo&) override {
    return Answer("UpdateStatus", invoke_id);
  }

 private:
  // Formats as a default stream does: true becomes "1", 0.5 becomes "0.5" and 1.0 becomes "1".
  // Expected texts in tests have to be written in that form.
  template <typename T>
  static std::string Text(T value) {
    std::ostringstream out;
    out << value;
    return out.str();
  }
  // Joins two values with one space, so modes 1 and 2 become "1 2".
  template <typename T, typename U>
  static std::string Text(T first, U second) {
    return Text(first) + " " + Text(second);
  }
  // For calls without an invoke id. It reads no scripted code, so callers that return a value
  // choose it themselves.
  void Note(const char* operation, const std::string& args) {
    ProviderScript::Call call = Named(operation, std::string());
    call.args = args;
    script_->Record(call);
  }
  int Answer(const char* operation, const std::string& invoke_id) {
    return Answer(Named(operation, invoke_id));
  }
  // Records first and reads the code second; Record's hook depends on this order to be able to
  // change the answer.
  int Answer(const ProviderScript::Call& call) {
    script_->Record(call);
    return script_->CodeFor(call.operation);
  }
  int AnswerSubscribe(const char* operation, const std::string& invoke_id,
                      const std::string& call_id, const SubscribeConfig& config) {
    ProviderScript::Call call = Named(operation, invoke_id);
    call.detail = call_id;
    call.subscribe = std::make_shared<SubscribeConfig>(config);
    return Answer(call);
  }
  static ProviderScript::Call Named(const char* operation, const std::string& invoke_id) {
    ProviderScript::Call call;
    call.operation = operation;
    call.invoke_id = invoke_id;
    return call;
  }

  ProviderScript* const script_;
};

// The script every SDK core made by ScriptedProviderFactory talks to.
inline ProviderScript*& CurrentScript() {
  // As a static of an inline function, the pointer is one and the same for all source files of the
  // test program. It is returned by reference so that a test can assign it.
  static ProviderScript* script = nullptr;
  return script;
}

// The current script must be set before a core is created, since it is used here without a null
// check. Making another core replaces the listener and parameters but keeps the calls and codes
// gathered so far.
inline std::unique_ptr<SdkMediaProvider> ScriptedProviderFactory(
    ProviderEventListener* listener, const SdkProviderParams& params) {
  CurrentScript()->listener = listener;
  CurrentScript()->params = params;
  return std::unique_ptr<SdkMediaProvider>(new ScriptedProvider(CurrentScript()));
}

// Records every event as text ("OnJoinChannelResult 0") with the thread it
// arrived on, and answers the queries with fixed texts.
class RecordingListener : public SDKEventListener {
 public:
  std::vector<std::string> events() { return events_.Lines(); }
  std::vector<std::string> threads() { return threads_.Lines(); }
  // Compares the whole line, arguments included: "OnPublishResult 0 c1" is found,
  // "OnPublishResult" alone is not.
  bool WaitFor(const std::string& event, int timeout_ms = 5000) {
    return events_.WaitFor(event, 1, std::chrono::milliseconds(timeout_ms));
  }
  int Count(const std::string& event) { return static_cast<int>(events_.Count(event)); }
  // For events whose arguments are not known beforehand. A prefix can match more than meant:
  // "OnSubscribeResult" also fits "OnSubscribeResult2 ...", so end it with a space to tell them
  // apart.
  bool WaitForPrefix(const std::string& prefix, int timeout_ms = 5000) {
    return events_.WaitForPrefix(prefix, 1, std::chrono::milliseconds(timeout_ms));
  }
  // The count is a total and not a number of new events. To wait for a fresh one, read Count
  // before triggering it and wait for that number plus one: with 2 already there, wait for 3.
  bool WaitForCount(const std::string& event, int count, int timeout_ms = 5000) {
    return events_.WaitFor(event, count, std::chrono::milliseconds(timeout_ms));
  }
  // Empties both records together, so that their entries keep matching. Counts taken before this
  // no longer serve as a base for WaitForCount.
  void Clear() {
    events_.Clear();
    threads_.Clear();
  }

  std::string platform_profile = R"({"os_name":"Linux","os_version":"6.1","udid":"test-udid"})";
  // Optional hook that runs on the thread delivering OnSDKDestroyed, after the event has been
  // recorded.
  std::function<void()> on_destroyed;
  // The answer to HasAudioRecordPermission.
  std::atomic<bool> audio_record_permission{false};

  void OnGslbResult(int r) override { Add("OnGslbResult " + std::to_string(r)); }
  void OnJoinChannelResult(int r) override { Add("OnJoinChannelResult " + std::to_string(r)); }
  void OnLeaveChannelResult(int r) override { Add("OnLeaveChannelResult " + std::to_string(r)); }
  void OnPublishResult(int r, const char* id) override { Add("OnPublishResult " + Two(r, id)); }
  void OnRepublishResult(int r, const char* id) override { Add("OnRepublishResult " + Two(r, id)); }
  void OnUnpublishResult(int r, const char* id) override { Add("OnUnpublishResult " + Two(r, id)); }
  void OnSubscribeResult(int r, const char* id) override { Add("OnSubscribeResult " + Two(r, id)); }
  void OnSubscribeResult2(int r, const std::string& id, const SdkSubscribeConfig& requested,
                          const SdkSubscribeConfig& applied) override {
    // Both configurations go into the line, so a test can see where they differ. With labels
    // "stream", "audio" and "large" and the other two empty, each is written as
    // "[stream|audio|large||]".
    Add("OnSubscribeResult2 " + Two(r, id.c_str()) + " " + Labels(requested) + " " +
        Labels(applied));
  }
  void OnResubscribeResult(int r, const char* id) override {
    Add("OnResubscribeResult " + Two(r, id));
  }
  void OnResubscribeResult2(int r, const std::string& id, const SdkSubscribeConfig& requested,
                            const SdkSubscribeConfig& applied) override {
    Add("OnResubscribeResult2 " + Two(r, id.c_str()) + " " + Labels(requested) + " " +
        Labels(applied));
  }
  void OnUnsubscribeResult(int r, const char* id) override {
    Add("OnUnsubscribeResult " + Two(r, id));
  }
  void onUpdateRoleNotify(int o, int n) override {
    Add("onUpdateRoleNotify " + std::to_string(o) + " " + std::to_string(n));
  }
  void OnStreamReady(const std::string& id, int kind) override {
    Add("OnStreamReady " + id + " " + std::to_string(kind));
  }
  void OnParticipantJoinNotify(const FeedInfo* f, int n) override { Feeds("Join", f, n); }
  void OnParticipantLeaveNotify(const FeedInfo* f, int n) override { Feeds("Leave", f, n); }
  void OnParticipantPublishNotify(const PublishFeedInfo* f, int n) override {
    std::string text = "OnParticipantPublishNotify " + std::to_string(n);
    // A null list is skipped but the count is still written. Two entries give
    // "OnParticipantPublishNotify 2 u1 u2".
    for (int i = 0; f && i < n; ++i) text += " " + f[i].user_id;
    Add(text);
  }
  void OnParticipantUnpublishNotify(const FeedInfo* f, int n) override { Feeds("Unpublish", f, n); }
  void OnParticipantSubscribeNotify(const FeedInfo* f, int n) override { Feeds("Subscribe", f, n); }
  void OnParticipantUnsubscribeNotify(const FeedInfo* f, int n) override {
    Feeds("Unsubscribe", f, n);
  }
  // "OnParticipantStatusNotify <n> <user>:<flags 0 to 5 as 0/1>...".
  void OnParticipantStatusNotify(const ParticipantStatus* s, int n) override {
    std::string text = "OnParticipantStatusNotify " + std::to_string(n);
    for (int i = 0; s && i < n; ++i) {
      text += " " + s[i].user_id + ":";
      // A participant "u1" with just its first flag set is written as "u1:100000".
      for (bool flag : s[i].flags) text += flag ? "1" : "0";
    }
    Add(text);
  }
  void OnConnectionChange(int s) override { Add("OnConnectionChange " + std::to_string(s)); }
  void OnConnStatusChange(int s, int r) override {
    Add("OnConnStatusChange " + std::to_string(s) + " " + std::to_string(r));
  }
  void OnCollectStats(const char* key, const CollectedStats& stats) override {
    // Writes the key and the number of entries, not their values.
    Add(std::string("OnCollectStats ") + key + " " + std::to_string(stats.size()));
  }
  void OnFirstFrameReceived(const std::string& c, const std::string& s, const std::string& t,
                            int v) override {
    Add("OnFirstFrameReceived " + c + " " + s + " " + t + " " + std::to_string(v));
  }
  void OnFirstPacketSent(const std::string& c, const std::string& s, const std::string& t,
                         int v) override {
    Add("OnFirstPacketSent " + c + " " + s + " " + t + " " + std::to_string(v));
  }
  void OnFirstPacketReceived(const std::string& c, const std::string& s, const std::string& t,
                             int v) override {
    Add("OnFirstPacketReceived " + c + " " + s + " " + t + " " + std::to_string(v));
  }
  void OnResolutionChange(const std::string& c, const std::string& s, const std::string& t,
                          int w, int h) override {
    // The size is written as width, "x" and height, for example "640x360".
    Add("OnResolutionChange " + c + " " + s + " " + t + " " + std::to_string(w) + "x" +
        std::to_string(h));
  }
  // The temporary string lives until the end of the full expression, so its c_str() is still valid
  // inside Two.
  void OnWarning(int c, int64_t v) override { Add("OnWarning " + Two(c, std::to_string(v).c_str())); }
  void OnError(int c, int64_t v) override { Add("OnError " + Two(c, std::to_string(v).c_str())); }
  void OnTransportStatusChange(const char* id, int t, int s) override {
    Add(std::string("OnTransportStatusChange ") + id + " " + std::to_string(t) + " " +
        std::to_string(s));
  }
  // The second value is left out of the text, so a test cannot check it here.
  void OnReservedEvent(int c, int64_t) override { Add("OnReservedEvent " + std::to_string(c)); }
  void OnMessage(const std::string& t, const std::string& c, const std::string& m) override {
    // Parts are separated by "|" because the content may hold spaces itself.
    Add("OnMessage " + t + "|" + c + "|" + m);
  }
  void OnBye(int c) override { Add("OnBye " + std::to_string(c)); }
  void OnUplinkChannelMessage(int r, const std::string& c, const std::string& m) override {
    Add("OnUplinkChannelMessage " + std::to_string(r) + "|" + c + "|" + m);
  }
  // Queries such as this one are answered without being recorded, so they do not show up in
  // events().
  std::string OnCollectPlatformProfile() override { return platform_profile; }
  std::string GetLoadReport() override { return "{\"load\":1}"; }
  bool HasAudioRecordPermission() override { return audio_record_permission; }
  // "OnKivRTCStats" with sent_kbitrate, rcvd_kbitrate, sent_bytes, rcvd_bytes,
  // video_sent_kbitrate, video_rcvd_kbitrate and call_duration.
  void OnKivRTCStats(const KivRtcStats& s) override {
    Add("OnKivRTCStats " + std::to_string(s.sent_kbitrate) + " " + std::to_string(s.rcvd_kbitrate) +
        " " + std::to_string(s.sent_bytes) + " " + std::to_string(s.rcvd_bytes) + " " +
        std::to_string(s.video_sent_kbitrate) + " " + std::to_string(s.video_rcvd_kbitrate) +
        " " + std::to_string(s.call_duration));
  }
  void OnKivRTCLocalVideoStats(const LocalVideoState& s) override {
    Add("OnKivRTCLocalVideoStats " + s.call_id + " " + s.track_label);
  }
  void OnKivRTCRemoteVideoStats(const RemoteVideoStats& s) override {
    Add("OnKivRTCRemoteVideoStats " + s.call_id + " " + s.track_label);
  }
  void OnKivRTCRemoteAudioStats(const RemoteAudioStats& s) override {
    Add("OnKivRTCRemoteAudioStats " + s.call_id + " " + s.track_label);
  }
  void onNetworkQualityChanged(const std::vector<NetworkQualityInfo>& q) override {
    Add("onNetworkQualityChanged " + std::to_string(q.size()));
  }
  void OnSDKDestroyed() override {
    Add("OnSDKDestroyed");
    // Called after Add, so whoever the hook wakes already finds the event in the record.
    if (on_destroyed) on_destroyed();
  }
  void OnLiveStreamingSignalingResult(int r) override {
    Add("OnLiveStreamingSignalingResult " + std::to_string(r));
  }
  void OnLiveStreamingTrackAdded(const std::string& c, const std::string&,
                                 const std::string&) override {
    Add("OnLiveStreamingTrackAdded " + c);
  }
  void onLastmileDetectResultWithQuality(int q) override {
    Add("onLastmileDetectResultWithQuality " + std::to_string(q));
  }
  void OnAudioPlayingStateChanged(const AudioPlayingState& s) override {
    Add("OnAudioPlayingStateChanged " + std::to_string(s.state) + " " + std::to_string(s.sound_id));
  }
  void OnMediaRecordEvent(int e, int64_t v) override {
    Add("OnMediaRecordEvent " + std::to_string(e) + " " + std::to_string(v));
  }
  bool HasFileWritePermission() override { return false; }
  void OnMediaExtensionMsgReceived(const std::string& u, const uint8_t* d, int64_t n) override {
    // The length is given explicitly because the payload is raw bytes without a terminator and may
    // contain zeros.
    Add("OnMediaExtensionMsgReceived " + u + " " + std::string(reinterpret_cast<const char*>(d), n));
  }

 private:
  // The text must not be null, as it is appended to a string.
  static std::string Two(int r, const char* text) { return std::to_string(r) + " " + text; }
  // A subscribe configuration as "[stream|audio|large|small|screen]".
  static std::string Labels(const SdkSubscribeConfig& c) {
    // Empty labels keep their place between the bars, so the position tells which label is set.
    return "[" + c.stream_label + "|" + c.audio_label + "|" + c.camera_large_label + "|" +
           c.camera_small_label + "|" + c.screen_share_label + "]";
  }
  // Null and empty lists stay distinguishable: a null list with count 0 ends in "0 null", an empty
  // one in "0". One entry looks like "OnParticipantJoinNotify 1 [a,b,c]".
  void Feeds(const char* kind, const FeedInfo* f, int n) {
    std::string text = std::string("OnParticipant") + kind + "Notify " + std::to_string(n);
    if (!f) text += " null";
    for (int i = 0; f && i < n; ++i)
      text += " [" + f[i].first + "," + f[i].second + "," + f[i].third + "]";
    Add(text);
  }
  // The thread first: once a wait sees the event, its thread is there too.
  void Add(const std::string& event) {
    threads_.Add(CurrentThreadName());
    events_.Add(event);
  }

  // Entry i here belongs to entry i of the thread names as long as events arrive one at a time.
  kiv_test::RecordedLines events_;
  kiv_test::RecordedLines threads_;
};

}  // namespace sdk_test

#endif  // UA_API_SDK_IMPL_SDK_TEST_PEERS_H_
