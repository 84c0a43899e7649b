#include "test/media_transport/media_transport_rig.h"

#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <functional>
#include <map>
#include <sstream>

#include "gtest/gtest.h"
#include "test/scripted_media/scripted_media_engine.h"
#include "test/service/test_audio_variables.h"
#include "test/support/coturn_process.h"
#include "test/support/coturn_users.h"
#include "test/support/poll_until.h"
#include "test/support/process_gone.h"
#include "test/support/sdp_lines.h"
#include "test/support/test_ca.h"
#include "test/support/wav_file.h"

namespace kiv_test {
namespace {

constexpr char kChannel[] = "media-transport";
constexpr char kUser[] = "e2e-user";
// The join's publish mode that leaves publishing to the Publish call.
constexpr int kManualPublish = 1;
// How long a step may take on a loaded machine before the run is a failure.
constexpr int kStepMs = 60000;

// The search moves on by one character, so overlapping matches count too: "aa" occurs twice in
// "aaa".
size_t Occurrences(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

}  // namespace

// media_dir_ is built from dir_, so dir_ has to stay declared before it in the class. A network
// failure is only noted here; Start refuses to run with it.
MediaTransportRig::MediaTransportRig(const Options& options)
    : options_(options), dir_("kiv_media_transport_"), media_dir_(dir_.File("media")) {
  if (!network_.ok()) error_ = network_.error();
  RunCommand({"mkdir", "-p", media_dir_, dir_.File("logs")});
}

// Everything is stopped before the logs are kept, so that the output written while the processes
// shut down is included.
MediaTransportRig::~MediaTransportRig() {
  StopAll();
  if (::testing::Test::HasFailure()) KeepRunLogs();
}

void MediaTransportRig::KeepRunLogs() {
  // The outputs held only in memory join the files already in the directory.
  dir_.Write("participant_output.log", participant_ ? participant_->Text() : "");
  dir_.Write("coturn_output.log", CoturnOutput());
  dir_.Write("standin_output.log", StandinOutput());
  dir_.Keep();
  fprintf(stderr, "the run's logs are kept in %s\n", dir_.path().c_str());
}

// Returns false so that a step can note its reason and fail in one statement. A later failure
// replaces the earlier reason.
bool MediaTransportRig::Fail(const std::string& why) {
  error_ = why;
  return false;
}

// Gives the names of the absent tools, each followed by a blank, such as "tshark sqlite3 "; an
// empty string means that nothing needed is missing.
std::string MediaTransportRig::MissingTools() const {
  std::string missing;
  // Each entry pairs a name for the message with a shell command that exits with 0 when the tool
  // is there. The avdec_h264 check becomes "true", which succeeds, when no video is to be decoded.
  const std::vector<std::pair<std::string, std::string>> needed = {
      {"tshark", "command -v tshark"},
      {"coturn (turnserver)", "command -v turnserver"},
      {"sqlite3", "command -v sqlite3"},
      {"openssl", "command -v openssl"},
      {"python3-aiortc", "/usr/bin/python3 -c 'import aiortc'"},
      {"GStreamer webrtcbin (python3-gi, gir1.2-gst-plugins-bad-1.0)",
       "/usr/bin/python3 -c \"import gi; gi.require_version('GstWebRTC', '1.0'); "
       "from gi.repository import Gst; Gst.init(None); "
       "assert Gst.ElementFactory.find('webrtcbin')\""},
      {"GStreamer avdec_h264 (gstreamer1.0-libav)",
       options_.standin_decodes_video
           ? "/usr/bin/python3 -c \"import gi; from gi.repository import Gst; Gst.init(None); "
             "assert Gst.ElementFactory.find('avdec_h264')\""
           : "true"},
  };
  for (const auto& [name, check] : needed) {
    if (name.compare(0, 9, "GStreamer") == 0 && options_.stand_in != StandIn::kWebrtcbin) continue;
    // The checks need a shell: "command -v" is a shell builtin, and the redirection keeps their
    // output out of the test's own.
    if (RunCommand({"sh", "-c", check + " >/dev/null 2>&1"}) != 0) missing += name + " ";
  }
  return missing;
}

bool MediaTransportRig::Start() {
  if (!network_.ok()) return Fail("no network: " + network_.error());
  // The capture starts before the processes whose traffic it records, so the first TURN and DTLS
  // packets are in the file as well.
  if (options_.capture) {
    capture_ = std::make_unique<TsharkCapture>(network_.local_veth(), dir_.File("veth.pcapng"),
                                              TwoNamespaceNetwork::kPeerIp);
    if (!capture_->started()) return Fail(capture_->error());
  }
  if (!WriteScriptedMediaScript(media_dir_, options_.script))
    return Fail("cannot write the scripted media script");
  if (!StartCoturn() || !StartStandin() || !StartRoomServer()) return false;
  ParticipantProcess::Options participant;
  participant.log_path = dir_.File("logs");
  participant.local_configuration = options_.local_configuration;
  // Picks one of three services. Any test audio option selects the test audio build, even when
  // production_media is set; without one the scripted media build is used, unless production_media
  // leaves service_dir at its default.
  if (!options_.test_audio_microphone.empty() || options_.record_encoder_input ||
      options_.record_decoder_output || options_.dump_audio) {
    participant.service_dir = KIV_TEST_AUDIO_SERVICE_DIR;
    participant.environment = {std::string(kTestAudioTapVariable) + "=" + test_audio_tap()};
    if (!options_.test_audio_microphone.empty())
      participant.environment.push_back(std::string(kTestAudioMicrophoneVariable) + "=" +
                                        options_.test_audio_microphone);
    if (options_.record_encoder_input) {
      participant.environment.push_back(std::string(kTestAudioEncoderInputVariable) + "=" +
                                        dir_.File("encoder_input.raw"));
      participant.environment.push_back(std::string(kTestAudioProcessingSwitchesVariable) + "=" +
                                        dir_.File("processing_switches.txt"));
    }
    if (options_.record_decoder_output)
      participant.environment.push_back(std::string(kTestAudioDecoderOutputVariable) + "=" +
                                        dir_.File("decoder_output.raw"));
    if (options_.dump_audio) {
      RunCommand({"mkdir", "-p", dump_dir()});
      participant.environment.push_back(std::string(kTestAudioDumpTmpVariable) + "=" + dump_dir());
    }
  } else if (!options_.production_media) {
    participant.service_dir = KIV_SCRIPTED_MEDIA_SERVICE_DIR;
    // The route probe lets the service find its host address on the veth
    // (the default route towards the stand-in).
    participant.environment = {std::string(kScriptedMediaDirVariable) + "=" + media_dir_,
                               std::string(kScriptedMediaRouteProbeVariable) + "=" +
                                   TwoNamespaceNetwork::kPeerIp};
  }
  participant.h5_mode = options_.h5_mode;
  participant_ = std::make_unique<ParticipantProcess>(participant);
  if (!participant_->ready()) return Fail("the participant application did not start");
  return true;
}

bool MediaTransportRig::StartCoturn() {
  // Without TCP and TLS listeners clients reach coturn over UDP, as the "?transport=udp" of the
  // TURN URL asks. The test's own options are appended behind these.
  std::vector<std::string> options = {"--listening-port", std::to_string(coturn_port_),
                                      "--no-tls", "--no-tcp", "--verbose"};
  options.insert(options.end(), options_.coturn_options.begin(), options_.coturn_options.end());
  std::string output;
  std::unique_ptr<ChildProcess> coturn =
      StartCoturnAt(TwoNamespaceNetwork::kLocalIp, dir_, options, &output);
  if (!coturn) return Fail("coturn did not start:\n" + output);
  // What was read while waiting for the start goes along to the drain, since it cannot be read
  // from the child a second time.
  coturn_ = std::make_unique<OutputDrain>(std::move(coturn), output);
  return true;
}

bool MediaTransportRig::StartStandin() {
  const char* script =
      options_.stand_in == StandIn::kAiortc ? "aiortc_standin.py" : "webrtcbin_standin.py";
  std::vector<std::string> command = {"/usr/bin/python3", FixturePath(script), "--listen",
                                      std::string(TwoNamespaceNetwork::kPeerIp) + ":0"};
  // "nice" goes in front of the interpreter so that the whole command runs under it. A negative
  // value raises the priority, which takes the privilege to do so.
  if (options_.standin_raised_priority) command.insert(command.begin(), {"nice", "-n", "-10"});
  if (!options_.standin_audio.empty()) command.insert(command.end(), {"--play", options_.standin_audio});
  if (options_.standin_decodes_video && options_.stand_in == StandIn::kWebrtcbin)
    command.push_back("--decode-video");
  if (options_.standin_records) {
    RunCommand({"mkdir", "-p", dir_.File("heard")});
    command.insert(command.end(), {"--record-dir", dir_.File("heard")});
  }
  auto standin = std::make_unique<ChildProcess>(network_.PeerCommand(command), true);
  std::string port;
  if (!standin->WaitForLine("ready ", &port, kStepMs)) return Fail("the stand-in did not start");
  standin_port_ = atoi(port.c_str());
  // The drain takes over after the ready line has been read: two readers of one output would take
  // lines from each other.
  standin_ = std::make_unique<OutputDrain>(std::move(standin));
  return true;
}

// Needs standin_port_, so StartStandin must have succeeded. It runs a second time when
// UseTurnAddress changes the TURN address after Start.
bool MediaTransportRig::StartRoomServer() {
  std::vector<std::string> arguments = {
      "--standin", std::string(TwoNamespaceNetwork::kPeerIp) + ":" + std::to_string(standin_port_)};
  // The TURN URL is handed out in connect mode 1 alone. turn_host_ and turn_port_ may name
  // something in front of coturn, such as a relay, instead of coturn itself.
  if (options_.connect_mode == 1) {
    arguments.insert(arguments.end(),
                     {"--turn-url", "turn:" + turn_host_ + ":" + std::to_string(turn_port_) +
                                        "?transport=udp"});
  }
  arguments.insert(arguments.end(), {"--log-file", dir_.File("room_server.log")});
  room_ = std::make_unique<RoomServerProcess>(arguments);
  if (!room_->started()) return Fail("the room server did not start in stand-in mode");
  // A standard TURN server refuses (420) the call-id attribute that the
  // client adds to its TURN requests unless ice_flags bit 1 is set; the
  // remote configuration sets it, as a deployment with such servers does.
  if (options_.connect_mode == 1 &&
      !room_->Configure(R"({"adapt": {"config": {}, "user_specified": {"ice_flags": 2},
                                      "user_specifed_group": {}}})"))
    return Fail("cannot set the remote configuration");
  return true;
}

// Before Start this just stores the address for StartRoomServer to use. After Start it replaces
// the room server, so it belongs before Join, which takes its base URL and its request counts from
// the current server.
bool MediaTransportRig::UseTurnAddress(const std::string& host, int port) {
  turn_host_ = host;
  turn_port_ = port;
  if (!room_) return true;
  // The allocation is taken from the command line: a new server.
  room_.reset();
  // The old server has ended by now, so the two never run side by side with the same
  // room_server.log.
  return StartRoomServer();
}

// Joins without publishing. In connect mode 1 the order is strict: hold the allocation answer, ask
// the application to join, register the TURN user with coturn, and only then wait for the outcome.
bool MediaTransportRig::Join() {
  if (!participant_) return Fail("not started");
  if (!participant_->SetJoinProfile(options_.connect_mode == 2 ? 2 : 0,
                                    options_.connect_mode == 2 ? 1 : 0, kManualPublish,
                                    options_.audio_only))
    return Fail("the application refused the join profile");
  // The client makes its TURN user name from its session, known only once
  // its allocation request arrived: coturn learns it then, while the
  // allocation answer waits.
  const size_t allocations = room_->Requests("allocate").size();
  // The delay has to be in place before the application joins. Otherwise the answer could reach
  // the client ahead of AddTurnUser, and its TURN requests would name a user coturn does not know
  // yet.
  if (options_.connect_mode == 1 &&
      !room_->AddFault(R"({"type": "allocate", "action": "delay", "delay": 3})"))
    return Fail("cannot hold the allocation");
  // Counted before the action, so that the wait below is for a new event and not one left from an
  // earlier join: after two joins it waits for the third.
  const size_t joins = CountEventsWithPrefix("join:");
  if (!participant_->Join(kChannel, kUser, room_->base_url())) return Fail("join was refused");
  if (options_.connect_mode == 1 && !AddTurnUser(allocations)) return false;
  const std::string outcome = participant_->WaitForEventPrefix("join:", joins + 1, kStepMs);
  if (outcome != "join:0") return Fail("the join did not succeed: " + outcome);
  return true;
}

// Call it after a successful Join. Both counts are taken before the application is asked, so an
// earlier publish is not mistaken for this one.
bool MediaTransportRig::Publish() {
  const size_t publishes = room_->Requests("publish").size();
  const size_t outcomes = CountEventsWithPrefix("publish:");
  if (!participant_->Publish()) return Fail("publish was refused");
  const std::string outcome = participant_->WaitForEventPrefix("publish:", outcomes + 1, kStepMs);
  // The whole event has to match; another result code or an event that does not come in time ends
  // here.
  if (outcome != "publish:0:1") return Fail("the publish did not succeed: " + outcome);
  const std::vector<RoomServerProcess::Request> requests =
      room_->WaitForRequests("publish", publishes + 1, kStepMs);
  // The wait may end with fewer requests than asked for, so the size is checked before the newest
  // one is read for its call id.
  if (requests.size() <= publishes) return Fail("no publish request recorded");
  publish_call_ = requests.back().params.at("callid");
  return true;
}

bool MediaTransportRig::JoinAndPublish() { return Join() && Publish(); }

// Compares at the start of the event only, so "join:" matches "join:0" but not "rejoin:0".
size_t MediaTransportRig::CountEventsWithPrefix(const std::string& prefix) const {
  size_t count = 0;
  for (const std::string& event : participant_->events())
    count += event.compare(0, prefix.size(), prefix) == 0 ? 1 : 0;
  return count;
}

// |earlier_allocations| is the number of requests seen before the join, so the newest one beyond
// it belongs to this join and yields its TURN user.
bool MediaTransportRig::AddTurnUser(size_t earlier_allocations) {
  const std::vector<RoomServerProcess::Request> allocations =
      room_->WaitForRequests("allocate", earlier_allocations + 1, kStepMs);
  if (allocations.size() <= earlier_allocations) return Fail("no allocation request");
  const TurnUser user = TurnUserOfAllocation(allocations.back());
  // Name and password are noted before coturn is told, so Secrets lists them even if adding the
  // user fails.
  turn_users_.push_back(user.name);
  turn_passwords_.push_back(user.password);
  std::string why;
  if (!AddCoturnUser(dir_, user, &why)) return Fail(why);
  return true;
}

std::vector<Json::Value> MediaTransportRig::RequestBodies(const std::string& type) const {
  std::vector<Json::Value> bodies;
  for (const RoomServerProcess::Request& request : room_->Requests(type))
    bodies.push_back(ParseJson(request.body));
  return bodies;
}

// Each call waits for an answer beyond those already seen: with answers_seen_ at 1 it waits for
// the second. If several arrived in the meantime, all of them count as seen and the last one names
// the call.
bool MediaTransportRig::WaitForSubscribe(int timeout_ms) {
  const std::vector<RoomServerProcess::Request> answers =
      room_->WaitForRequests("answer", answers_seen_ + 1, timeout_ms);
  if (answers.size() <= answers_seen_) return Fail("we did not answer the stand-in's offer");
  answers_seen_ = answers.size();
  subscribe_call_ = answers.back().params.at("callid");
  return true;
}

// Takes the newest publish request, so after another round this is the latest offer. It is empty
// before the first one.
std::string MediaTransportRig::PublishOffer() const {
  const std::vector<Json::Value> bodies = RequestBodies("publish");
  return bodies.empty() ? std::string() : JsepSdp(bodies.back());
}

std::string MediaTransportRig::SubscribeAnswer() const {
  const std::vector<Json::Value> bodies = RequestBodies("answer");
  return bodies.empty() ? std::string() : JsepSdp(bodies.back());
}

std::string MediaTransportRig::StandinDescription(const std::string& type,
                                                  const std::string& call) const {
  const Json::Value listed = ParseJson(room_->Control("GET", "standin_descriptions?id=" + call));
  std::string sdp;
  // The loop runs to the end on purpose of order: a later description of the same type replaces an
  // earlier one, so the last one listed is returned.
  for (const Json::Value& entry : listed["descriptions"]) {
    if (entry["type"].asString() == type) sdp = entry["sdp"].asString();
  }
  return sdp;
}

std::string MediaTransportRig::PublishAnswer() const {
  return StandinDescription("answer", publish_call_);
}

std::string MediaTransportRig::SubscribeOffer() const {
  return StandinDescription("offer", subscribe_call_);
}

std::vector<std::string> MediaTransportRig::OurCandidates() const {
  std::vector<std::string> lines;
  for (const Json::Value& body : RequestBodies("icecandidate")) {
    // A body without a candidate object adds no line, so the result can be shorter than the number
    // of requests.
    const Json::Value* candidate = FindJsonMember(body, "candidate");
    if (candidate && candidate->isObject()) lines.push_back((*candidate)["candidate"].asString());
  }
  return lines;
}

// Nothing is cached here: each call collects the text again, which lets the polling functions
// notice new lines.
std::string MediaTransportRig::ServiceLogText() const {
  return participant_ ? TextBelow(participant_->log_path()) : std::string();
}

std::vector<std::string> MediaTransportRig::ServiceLogLines(const std::string& text) const {
  std::vector<std::string> lines;
  std::istringstream log(ServiceLogText());
  for (std::string line; std::getline(log, line);) {
    if (line.find(text) != std::string::npos) lines.push_back(line);
  }
  return lines;
}

// The states of all the service's peer connections end up in one list, as the call is not read
// from the line.
std::vector<std::string> MediaTransportRig::OurIceStates() const {
  // The peer connection's states by number, as the service logs them.
  static const char* const kNames[] = {"new",    "checking",     "connected", "completed",
                                       "failed", "disconnected", "closed"};
  static const std::string kLine = "OnIceConnectionChange ";
  std::vector<std::string> states;
  std::istringstream log(ServiceLogText());
  for (std::string line; std::getline(log, line);) {
    const size_t at = line.find(kLine);
    if (at == std::string::npos) continue;
    // The number follows kLine directly and serves as the index into kNames:
    // "OnIceConnectionChange 2" gives "connected". Numbers outside 0 to 6 become "unknown" and
    // never reach the table.
    const int state = atoi(line.c_str() + at + kLine.size());
    states.push_back(state >= 0 && state < 7 ? kNames[state] : "unknown");
  }
  return states;
}

// |count| is the total over the whole log, not the number since this call. To wait for one more
// occurrence, pass the earlier number plus one.
bool MediaTransportRig::WaitForServiceLog(const std::string& text, size_t count,
                                          int timeout_ms) {
  return PollUntil([&] { return Occurrences(ServiceLogText(), text) >= count; }, timeout_ms);
}

// Looks through the whole history, so a state that was reached and left again also satisfies the
// wait.
bool MediaTransportRig::WaitForOurIceState(const std::string& state, int timeout_ms) {
  return PollUntil(
      [&] {
        const std::vector<std::string> states = OurIceStates();
        return std::find(states.begin(), states.end(), state) != states.end();
      },
      timeout_ms);
}

std::vector<ScriptedMediaRecord> MediaTransportRig::OurMediaRecords() const {
  return ReadScriptedMediaRecords(media_dir_);
}

// The records carry a running total, so the largest value is taken and not the sum: records of 10,
// 20 and 20 mean 20 packets.
uint64_t MediaTransportRig::OurPacketsSent() const {
  uint64_t sent = 0;
  for (const ScriptedMediaRecord& record : OurMediaRecords()) {
    if (record.event == "rtp_sent" || record.event == "send_done")
      sent = std::max<uint64_t>(sent, record.packets_sent);
  }
  return sent;
}

// The first "sending" record decides; 0 means that sending has not begun.
uint32_t MediaTransportRig::OurSendSsrc() const {
  for (const ScriptedMediaRecord& record : OurMediaRecords()) {
    if (record.event == "sending") return record.ssrc;
  }
  return 0;
}

// One rtp_received record stands for one packet. The map adds them up per SSRC, which also sorts
// the result by SSRC.
std::vector<std::pair<uint32_t, uint64_t>> MediaTransportRig::OurReceivedSsrcs() const {
  std::map<uint32_t, uint64_t> counts;
  for (const ScriptedMediaRecord& record : OurMediaRecords()) {
    if (record.event == "rtp_received") ++counts[record.ssrc];
  }
  return {counts.begin(), counts.end()};
}

bool MediaTransportRig::WaitForOurSent(uint64_t count, int timeout_ms) {
  return PollUntil([&] { return OurPacketsSent() >= count; }, timeout_ms);
}

// The SSRC has to show up among the received ones, so even a |count| of 0 waits for its first
// packet.
bool MediaTransportRig::WaitForOurReceived(uint32_t ssrc, uint64_t count, int timeout_ms) {
  return PollUntil(
      [&] {
        for (const auto& [received_ssrc, received] : OurReceivedSsrcs()) {
          if (received_ssrc == ssrc && received >= count) return true;
        }
        return false;
      },
      timeout_ms);
}

// A reply of another kind, such as an error, becomes a null value. Callers have to check for that
// before they read counters from it.
Json::Value MediaTransportRig::StandinStats(const std::string& call) const {
  Json::Value request;
  request["op"] = "stats";
  request["id"] = call;
  const Json::Value reply =
      ParseJson(room_->Control("POST", "standin", Json::FastWriter().write(request)));
  return reply.isObject() && reply["op"].asString() == "stats" ? reply : Json::Value();
}

std::string MediaTransportRig::WaitForStandinHeard(const std::string& call, double seconds,
                                                   double* heard_t0, int timeout_ms) const {
  Json::Value request;
  request["op"] = "heard";
  request["id"] = call;
  const std::string text = Json::FastWriter().write(request);
  std::string path;
  const bool heard = PollUntil(
      [&] {
        const Json::Value reply = ParseJson(room_->Control("POST", "standin", text));
        if (!reply.isObject() || reply["op"].asString() != "heard") return false;
        WavAudio audio;
        // The file may still be growing, so an unreadable or short one means another try. For 2
        // seconds at 48000 Hz there must be 96000 samples.
        if (!ReadWavFile(reply["path"].asString(), &audio) || audio.sample_rate <= 0 ||
            audio.samples.size() < seconds * audio.sample_rate)
          return false;
        path = reply["path"].asString();
        *heard_t0 = reply["heard_t0"].asDouble();
        return true;
      },
      timeout_ms);
  return heard ? path : std::string();
}

// Searches the events recorded so far, so the state need not be the current one.
bool MediaTransportRig::WaitForStandinState(const std::string& call, const std::string& state,
                                            int timeout_ms) {
  return PollUntil(
      [&] {
        const Json::Value events = ParseJson(room_->Control("GET", "standin_events?id=" + call));
        for (const Json::Value& event : events["events"]) {
          if (event["op"].asString() == "state" && event["connection"].asString() == state)
            return true;
        }
        return false;
      },
      timeout_ms);
}

bool MediaTransportRig::StandinEnded(const std::string& call) const {
  // The qualifier picks the free function; without it the member of the same name would hide it.
  return kiv_test::StandinEnded(*room_, call);
}

bool MediaTransportRig::WaitForStandinReceived(const std::string& call, uint32_t ssrc,
                                               uint64_t count, int timeout_ms) {
  return PollUntil(
      [&] {
        const Json::Value stats = StandinStats(call);
        return stats.isObject() &&
               stats["received"][std::to_string(ssrc)].asUInt64() >= count;
      },
      timeout_ms);
}

bool MediaTransportRig::WaitForStandinSent(const std::string& call, uint64_t count,
                                           int timeout_ms) {
  return PollUntil(
      [&] {
        const Json::Value stats = StandinStats(call);
        return stats.isObject() && stats["packets_sent"].asUInt64() >= count;
      },
      timeout_ms);
}

std::vector<int16_t> MediaTransportRig::TestAudioTapSamples(int* sample_rate) const {
  *sample_rate = 0;
  // If the rate file is not there yet, the extraction leaves the 0 in place, which
  // WaitForTestAudioTone takes as a reason to keep waiting.
  std::ifstream rate(test_audio_tap() + ".rate");
  rate >> *sample_rate;
  return RawSamples(ScopedTempDir::ReadFile(test_audio_tap()));
}

std::vector<MediaTransportRig::CoderAudio> MediaTransportRig::Recordings(const std::string& name) const {
  std::vector<CoderAudio> recordings;
  // Recordings are numbered from 0 without gaps: name.0 with name.0.format, then name.1 and so on.
  // The first missing format file ends the list.
  for (int k = 0;; ++k) {
    const std::string path = dir_.File(name + "." + std::to_string(k));
    std::ifstream format(path + ".format");
    if (!format) break;
    CoderAudio audio;
    format >> audio.sample_rate >> audio.channels;
    audio.samples = RawSamples(ScopedTempDir::ReadFile(path));
    recordings.push_back(std::move(audio));
  }
  return recordings;
}

MediaTransportRig::CoderAudio MediaTransportRig::LastEncoderInput() const {
  std::vector<CoderAudio> recordings = Recordings("encoder_input.raw");
  return recordings.empty() ? CoderAudio() : std::move(recordings.back());
}

// Returns the last line that is not empty, without its line break. For "a\nbc\n" |end| is 3 and
// |start| is 1, so two characters from position 2 are taken: "bc". A single line has no break
// before it and is taken from 0.
std::string MediaTransportRig::ProcessingSwitches() const {
  const std::string lines = dir_.Read("processing_switches.txt");
  const size_t end = lines.find_last_not_of('\n');
  if (end == std::string::npos) return "";
  const size_t start = lines.rfind('\n', end);
  return lines.substr(start == std::string::npos ? 0 : start + 1, end + 1 - (start == std::string::npos ? 0 : start + 1));
}

std::vector<MediaTransportRig::CoderAudio> MediaTransportRig::DecoderOutputs() const {
  return Recordings("decoder_output.raw");
}

bool MediaTransportRig::WaitForTestAudioTone(int16_t threshold, double seconds,
                                             int timeout_ms) const {
  return PollUntil(
      [&] {
        int rate = 0;
        const std::vector<int16_t> samples = TestAudioTapSamples(&rate);
        // Finds the first sample louder than |threshold|. What follows is only counted, not
        // checked for loudness; with no loud sample the count is 0.
        const auto onset = std::find_if(samples.begin(), samples.end(),
                                        [&](int16_t s) { return abs(s) > threshold; });
        // For 1.5 seconds at 16000 Hz, 24000 samples have to follow from the onset on.
        return rate > 0 && samples.end() - onset >= static_cast<long>(seconds * rate);
      },
      timeout_ms);
}

bool MediaTransportRig::OurPeerConnectionsClosed() const {
  // Each peer connection client logs its making and its end.
  const std::string log = ServiceLogText();
  const size_t made = Occurrences(log, "PCClient::ctor");
  // Without the test for |made|, a log with no peer connection in it would pass as closed, since 0
  // equals 0.
  return made > 0 && Occurrences(log, "PCClient::~dtor") == made;
}

bool MediaTransportRig::Leave() {
  const size_t leaves = CountEventsWithPrefix("leave:");
  if (!participant_->Leave()) return Fail("leave was refused");
  const std::string outcome = participant_->WaitForEventPrefix("leave:", leaves + 1, kStepMs);
  if (outcome != "leave:0") return Fail("the leave did not end: " + outcome);
  if (!PollUntil([this] { return OurPeerConnectionsClosed(); }, kStepMs))
    return Fail("our peer connections did not close");
  // A call that never came about has an empty id and is skipped.
  for (const std::string& call : {publish_call_, subscribe_call_}) {
    if (!call.empty() && !PollUntil([&] { return StandinEnded(call); }, kStepMs))
      return Fail("the stand-in did not see the end of call " + call);
  }
  return true;
}

// False also when the options asked for no capture. The other processes keep running.
bool MediaTransportRig::StopCapture() { return capture_ && capture_->Stop(); }

// The application goes first, while the servers it talks to are still up. Apart from the room
// server the objects stay, so that their output and process ids can be read afterwards.
void MediaTransportRig::StopAll() {
  // A test may call this itself; the destructor's call then does nothing.
  if (stopped_) return;
  stopped_ = true;
  if (participant_) participant_->Release();
  if (room_) {
    // Leftovers needs the process id after the object is gone, so it is saved before the reset.
    room_pid_ = room_->pid();
    room_.reset();
  }
  if (standin_) standin_->Stop();
  if (coturn_) coturn_->Stop();
  if (capture_) capture_->Stop();
}

// Meant for after StopAll, which sets room_pid_; a process id that is not positive is skipped.
std::vector<std::string> MediaTransportRig::Leftovers() const {
  std::vector<std::string> left;
  if (participant_) {
    for (const std::string& item : participant_->ServiceLeftovers())
      left.push_back("service: " + item);
  }
  for (const auto& [name, pid] : {std::make_pair("stand-in", standin_pid()),
                                  std::make_pair("coturn", coturn_pid()),
                                  std::make_pair("room server", room_pid_)}) {
    if (pid > 0 && !ProcessGone(pid, 0)) left.push_back(std::string(name) + " still runs");
  }
  return left;
}

// Also works after StopAll: the room server's log is read from its file, and the other outputs
// come from objects that are kept.
std::vector<FileText> MediaTransportRig::RunLogs() const {
  std::vector<FileText> logs = participant_ ? FilesBelow(participant_->log_path())
                                            : std::vector<FileText>();
  if (participant_) logs.push_back({"participant output", participant_->Text()});
  logs.push_back({"room server log", ScopedTempDir::ReadFile(dir_.File("room_server.log"))});
  logs.push_back({"coturn output", CoturnOutput()});
  logs.push_back({"stand-in output", StandinOutput()});
  return logs;
}

std::vector<std::string> MediaTransportRig::Secrets() const {
  std::vector<std::string> secrets = turn_passwords_;
  secrets.insert(secrets.end(), turn_users_.begin(), turn_users_.end());
  // The descriptions and handed-out secrets come from the room server, so after StopAll the list
  // ends with the TURN passwords and user names.
  if (!room_) return secrets;
  // Every description of the run, both sides, all rounds.
  std::vector<std::string> descriptions;
  for (const char* type : {"publish", "answer"}) {
    for (const Json::Value& body : RequestBodies(type)) descriptions.push_back(JsepSdp(body));
  }
  const Json::Value theirs = ParseJson(room_->Control("GET", "standin_descriptions"));
  for (const Json::Value& entry : theirs["descriptions"]) descriptions.push_back(entry["sdp"].asString());
  for (const std::string& sdp : descriptions) {
    for (const std::string& pwd : SdpAttributeValues(sdp, "ice-pwd")) secrets.push_back(pwd);
  }
  if (capture_) {
    for (const std::string& row : capture_->Fields("stun.att.nonce", {"stun.att.nonce"})) {
      // tshark joins several values of one field with commas, so a row can hold more than one
      // nonce.
      std::istringstream values(row);
      for (std::string nonce; std::getline(values, nonce, ',');) {
        if (!nonce.empty()) secrets.push_back(nonce);
      }
    }
  }
  const Json::Value handed_out = ParseJson(room_->Control("GET", "secrets"));
  for (const Json::Value& secret : handed_out["secrets"]) {
    if (secret.isString()) secrets.push_back(secret.asString());
  }
  return secrets;
}

std::string MediaTransportRig::Diagnosis() const {
  std::string text = "events:";
  if (participant_) {
    for (const std::string& event : participant_->events()) text += " " + event;
  }
  text += "\nrequests:";
  if (room_) {
    for (const RoomServerProcess::Request& request : room_->Requests()) text += " " + request.type;
  }
  // The service's warnings and errors, the newest last.
  std::vector<std::string> complaints;
  std::istringstream log(ServiceLogText());
  for (std::string line; std::getline(log, line);) {
    if (line.find("[WARNING]") != std::string::npos || line.find("[ERROR]") != std::string::npos)
      complaints.push_back(line.substr(0, 400));
  }
  constexpr size_t kShown = 60;
  text += "\nservice warnings and errors (last " + std::to_string(kShown) + "):\n";
  // Starts so that at most kShown lines remain: 75 complaints start at index 15. The comparison
  // keeps the unsigned subtraction from wrapping when there are fewer.
  for (size_t i = complaints.size() > kShown ? complaints.size() - kShown : 0; i < complaints.size();
       ++i)
    text += complaints[i] + "\n";
  return text;
}

// Empty before coturn has started.
std::string MediaTransportRig::CoturnOutput() const { return coturn_ ? coturn_->Text() : ""; }

std::string MediaTransportRig::StandinOutput() const { return standin_ ? standin_->Text() : ""; }

}  // namespace kiv_test
