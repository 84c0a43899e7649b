#include "ua/provider/test_support/scripted_pc_client.h"

#include "ua/provider/modules/create_sdp_listener.h"
#include "ua/provider/modules/ice_candidate_json.h"
#include "ua/provider/modules/pc_client_manager.h"
#include "ua/provider/modules/pc_event_listener.h"
#include "ua/provider/modules/shared_data.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/rtccertificate.h"
#include "webrtc/rtc_base/thread_annotations.h"
#include "webrtc/rtc_base/thread.h"

namespace {

// What the clients noted and the TURN servers each was given, from any thread.
struct ClientNotes {
  rtc::Mutex mutex;
  std::vector<std::string> lines RTC_GUARDED_BY(mutex);
  std::map<std::string, std::shared_ptr<TurnServerInfo>> turn_records RTC_GUARDED_BY(mutex);
};

ClientNotes& Notes() {
  static ClientNotes* const notes = new ClientNotes();
  return *notes;
}

// The clients alive, by call id (SignalingThread).
std::map<std::string, ScriptedPCClient*>& LiveClients() {
  static std::map<std::string, ScriptedPCClient*> clients;
  return clients;
}

}  // namespace

bool ScriptedPCClient::RunOnClient(const std::string& call_id,
                                   std::function<void(ScriptedPCClient*)> work) {
  return SharedData::Instance()->GetSignalingThread()->Invoke<bool>(
      RTC_FROM_HERE, [&] {
        auto it = LiveClients().find(call_id);
        if (it == LiveClients().end())
          return false;
        work(it->second);
        return true;
      });
}

void ScriptedPCClient::EmitCandidate(const std::string& candidate_json) {
  event_listener()->OnIceCandidate(this, candidate_json);
}

void ScriptedPCClient::EmitGatheringComplete() {
  event_listener()->OnIceGatheringComplete(this, IceGatheringCompleteJson());
}

ScriptedPCClient::ScriptedPCClient(
    rtc::scoped_refptr<ProviderPeerConnectionFactory> factory,
    const std::string& call_id,
    rtc::scoped_refptr<PCEventListener> event_listener,
    rtc::scoped_refptr<CreateSdpListener> sdp_listener,
    std::shared_ptr<PCClientScript> script,
    bool live)
    : PCClient(std::move(factory), call_id, std::move(event_listener),
               std::move(sdp_listener)),
      script_(std::move(script)),
      live_(live) {
  LiveClients()[call_id] = this;
  Note(live ? "created live" : "created");
}

ScriptedPCClient::~ScriptedPCClient() {
  LiveClients().erase(call_id());
  Note("deleted");
}

void ScriptedPCClient::Note(const std::string& text) {
  ClientNotes& notes = Notes();
  rtc::MutexLock lock(&notes.mutex);
  notes.lines.push_back(call_id() + " " + text);
}

std::vector<std::string> ScriptedPCClient::Log() {
  ClientNotes& notes = Notes();
  rtc::MutexLock lock(&notes.mutex);
  return notes.lines;
}

void ScriptedPCClient::ClearLog() {
  ClientNotes& notes = Notes();
  rtc::MutexLock lock(&notes.mutex);
  notes.lines.clear();
  notes.turn_records.clear();
}

std::shared_ptr<TurnServerInfo> ScriptedPCClient::TurnServersOf(
    const std::string& call_id) {
  ClientNotes& notes = Notes();
  rtc::MutexLock lock(&notes.mutex);
  auto it = notes.turn_records.find(call_id);
  return it == notes.turn_records.end() ? nullptr : it->second;
}

int32_t ScriptedPCClient::Initialize(std::shared_ptr<TurnServerInfo> turn_servers,
                               rtc::scoped_refptr<rtc::RTCCertificate>) {
  {
    ClientNotes& notes = Notes();
    rtc::MutexLock lock(&notes.mutex);
    notes.turn_records[call_id()] = turn_servers;
  }
  Note("Initialize");
  return script_->init_result;
}

void ScriptedPCClient::CreateLocalOffer(const std::string& invoke_id) {
  Note("CreateLocalOffer");
  for (const std::string& candidate : script_->candidates_before_offer)
    EmitCandidate(candidate);
  rtc::scoped_refptr<CreateSdpListener> listener = sdp_listener();
  const std::string id = call_id();
  const std::string sdp = script_->offer_sdp;
  const std::optional<std::string> failure = script_->offer_failure;
  const bool live = live_;
  SharedData::Instance()->GetSignalingThread()->PostTask(
      RTC_FROM_HERE, [listener, invoke_id, id, sdp, failure, live] {
        if (live && failure)
          listener->OnCreateLiveSdpFailure(invoke_id, "offer", id, *failure);
        else if (live)
          listener->OnCreateLiveSdpSuccess(invoke_id, "offer", id, sdp);
        else if (failure)
          listener->OnCreateSdpFailure(invoke_id, "offer", id, *failure);
        else
          listener->OnCreateSdpSuccess(invoke_id, "offer", id, sdp);
      });
}

int32_t ScriptedPCClient::AddLocalStreams(const PublishConfig& config) {
  Note("AddLocalStreams " + std::to_string(config.stream_count));
  return script_->add_streams_result;
}

int32_t ScriptedPCClient::SetLocalTrackEnabled(const std::string& track_label,
                                               bool enable) {
  Note("SetLocalTrackEnabled " + track_label + " " + (enable ? "1" : "0"));
  return script_->sender_exists && !track_label.empty() ? 0 : kNoSender;
}

uint32_t ScriptedPCClient::GetSsrcByTrackLabel(const std::string&,
                                               const std::string& track_label) {
  auto it = script_->ssrcs.find(call_id() + "/" + track_label);
  if (it != script_->ssrcs.end())
    return it->second;
  it = script_->ssrcs.find(track_label);
  return it == script_->ssrcs.end() ? 0 : it->second;
}

bool ScriptedPCClient::SetSenderMaxBitrate(const std::string& stream_label,
                                        const std::string& track_label,
                                        int max_bitrate_bps) {
  Note("SetMaxBitrate " + stream_label + " " + track_label + " " +
       std::to_string(max_bitrate_bps));
  return script_->sender_exists;
}

bool ScriptedPCClient::SetMaxBitrateBpsandMaxFramerate(
    const std::string& stream_label,
    const std::string& track_label,
    int max_bitrate_bps,
    int max_framerate) {
  Note("SetMaxBitrate " + stream_label + " " + track_label + " " +
       std::to_string(max_bitrate_bps) + " " + std::to_string(max_framerate));
  return script_->sender_exists;
}

int32_t ScriptedPCClient::ApplyRemoteAnswer(const std::string&,
                                               const std::string& type,
                                               const std::string& sdp,
                                               std::string* error) {
  Note("ApplyRemoteAnswer " + type + " " + sdp);
  if (sdp.find(script_->unparsable_marker) != std::string::npos) {
    *error = "SdpParseError was: bad line";
    return kSdpParseFailed;
  }
  return 0;
}

int32_t ScriptedPCClient::ApplyRemoteDescription(const std::string&,
                                                 const std::string& type,
                                                 const std::string& sdp,
                                                 std::string*) {
  Note("ApplyRemoteDescription " + type + " " + sdp);
  return 0;
}

int32_t ScriptedPCClient::ApplyRemoteOffer(const std::string& invoke_id,
                                      const std::string& type,
                                      const std::string& sdp,
                                      bool,
                                      bool,
                                      std::string*) {
  Note("ApplyRemoteOffer " + type + " " + sdp);
  rtc::scoped_refptr<CreateSdpListener> listener = sdp_listener();
  const std::string id = call_id();
  const std::string answer = script_->answer_sdp;
  const std::optional<std::string> failure = script_->answer_failure;
  SharedData::Instance()->GetSignalingThread()->PostTask(
      RTC_FROM_HERE, [listener, invoke_id, id, answer, failure] {
        if (failure)
          listener->OnCreateSdpFailure(invoke_id, "answer", id, *failure);
        else
          listener->OnCreateSdpSuccess(invoke_id, "answer", id, answer);
      });
  return 0;
}

void ScriptedPCClient::ClearPacketsBySsrc(uint32_t ssrc, int64_t ignore_ms) {
  Note("ClearPacketsBySsrc " + std::to_string(ssrc) + " " +
       std::to_string(ignore_ms));
}

void ScriptedPCClient::CollectStats() {
  Note("CollectStats");
  if (script_->while_collecting_stats)
    script_->while_collecting_stats(call_id());
}

ScopedScriptedPCClients::ScopedScriptedPCClients()
    : script_(std::make_shared<PCClientScript>()) {
  ScriptedPCClient::ClearLog();
  std::shared_ptr<PCClientScript> script = script_;
  PCClientManager::SetClientCreatorForTesting(
      [script](rtc::scoped_refptr<ProviderPeerConnectionFactory>
                   factory,
               const std::string& call_id,
               rtc::scoped_refptr<PCEventListener> event_listener,
               rtc::scoped_refptr<CreateSdpListener> sdp_listener, bool live) {
        return std::unique_ptr<PCClient>(new ScriptedPCClient(
            std::move(factory), call_id, std::move(event_listener),
            std::move(sdp_listener), script, live));
      });
}

ScopedScriptedPCClients::~ScopedScriptedPCClients() {
  PCClientManager::SetClientCreatorForTesting(nullptr);
}
