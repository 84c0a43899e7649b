#include "test/call_acceptance/two_application_call.h"

#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>

#include "gtest/gtest.h"
#include "test/call_acceptance/audio_figures.h"
#include "test/support/audio_measure.h"
#include "test/support/child_process.h"
#include "test/support/coturn_process.h"
#include "test/support/coturn_users.h"
#include "test/support/files_below.h"
#include "test/support/poll_until.h"
#include "test/support/proc_stat.h"
#include "test/support/process_gone.h"
#include "test/support/sdp_lines.h"
#include "test/support/sox_tools.h"

namespace kiv_test {
namespace {

constexpr char kChannel[] = "acceptance";
// Fixed rather than chosen at run time, because the same number goes into coturn's command line
// and into the TURN URL given to the room server.
constexpr int kCoturnPort = 3478;
// Every wait only bounds a hang: a loaded machine may need most of it.
constexpr int kStepMs = 60000;
// How long the calls carry audio (the sources' silence) before the material
// starts: a jitter buffer first learns its link, raising its delay by
// stretching what it plays, and the figures are of a call past that (as in
// the loopback runs).
constexpr int kSettleMs = 5000;
// The digital silence each application pushes as the settle starts, so that
// its source is running when the material comes, as a capturing
// application's is: a pushed stream fades in over the first 125 ms it ever
// stores, and with nothing pushed before it that fade fell on the
// material's first burst (on the wire from 6 dB down, climbing about 1 dB
// each 10 ms to its level).
constexpr int kLeadInMs = 250;

// Counts overlapping matches too, since the search resumes one character after each hit: "aa" in
// "aaa" counts 2.
size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

using kiv_test::FileSize;

// The wall seconds and the number of an event "<prefix><seconds>:<number>".
void ParseTimed(const std::string& event, const std::string& prefix, double* seconds,
                long* number) {
  // An event no longer than its prefix, such as the empty string of a wait that ran out, leaves
  // both outputs untouched. The caller's starting values then stand, which is how PushAndRecord's
  // zero block count turns into "pushed nothing".
  if (event.size() <= prefix.size()) return;
  const std::string rest = event.substr(prefix.size());
  *seconds = atof(rest.c_str());
  // For "pushed:12.5:480" the rest is "12.5:480": atof stops at the colon and gives 12.5, and the
  // number after it is 480. Without a colon the number keeps its old value.
  const size_t colon = rest.find(':');
  if (colon != std::string::npos) *number = atol(rest.c_str() + colon + 1);
}

// The word after "typ" in a candidate line.
std::string CandidateType(const std::string& line) {
  // A line without a type gives "?" rather than an empty string, so it still shows up among the
  // types.
  const size_t at = line.find(" typ ");
  if (at == std::string::npos) return "?";
  const size_t start = at + 5;
  // The five characters of " typ " are skipped, so "... typ relay raddr ..." gives "relay". When
  // the type is the last word, find returns npos, and substr cuts the oversized length at the end
  // of the line.
  return line.substr(start, line.find(' ', start) - start);
}

}  // namespace

// No process of the call is started here. A network that could not be set up is kept in error_,
// and Start refuses to go on with it. The names are set now because Start and all later steps
// build file names, user names and messages from them.
TwoApplicationCall::TwoApplicationCall(const Options& options)
    : options_(options), dir_("kiv_call_acceptance_") {
  if (!network_.ok()) error_ = network_.error();
  sides_[kAlice].name = "alice";
  sides_[kBob].name = "bob";
}

TwoApplicationCall::~TwoApplicationCall() {
  StopAll();
  if (!::testing::Test::HasFailure()) return;
  for (const Side& side : sides_) {
    if (side.app) dir_.Write(side.name + "_output.log", side.app->Text());
  }
  dir_.Write("coturn_output.log", coturn_ ? coturn_->Text() : "");
  dir_.Write("standin_output.log", standin_ ? standin_->Text() : "");
  dir_.Keep();
  fprintf(stderr, "the run's logs are kept in %s\n", dir_.path().c_str());
}

const char* TwoApplicationCall::Channel() { return kChannel; }

// Returns false so that a step can end with "return Fail(...)" or "done || Fail(...)". A later
// reason replaces an earlier one.
bool TwoApplicationCall::Fail(const std::string& why) {
  error_ = why;
  return false;
}

// Returns the missing names separated by spaces, or an empty string when everything is there.
std::string TwoApplicationCall::MissingTools() {
  std::string missing;
  for (const char* tool : {"turnserver", "sqlite3", "openssl", "sox", "espeak-ng"}) {
    if (RunCommand({"sh", "-c", std::string("command -v ") + tool + " >/dev/null"}) != 0)
      missing += std::string(tool) + " ";
  }
  if (RunCommand({"sh", "-c", "/usr/bin/python3 -c 'import aiortc, numpy' 2>/dev/null"}) != 0)
    missing += "python3-aiortc python3-numpy";
  return missing;
}

// Returns at the first step that fails and leaves the processes already running to StopAll.
bool TwoApplicationCall::Start() {
  if (!network_.ok()) return Fail("no network: " + network_.error());
  // Connect mode 1 is the one that uses TURN. The same test further down adds the TURN URL and the
  // ice_flags setting, and in Join the hold on allocations, so these places must change together.
  if (options_.connect_mode == 1) {
    std::string output;
    std::unique_ptr<ChildProcess> coturn = StartCoturnAt(
        TwoNamespaceNetwork::kLocalIp, dir_,
        {"--listening-port", std::to_string(kCoturnPort), "--no-tls", "--no-tcp", "--verbose"},
        &output);
    if (!coturn) return Fail("coturn did not start:\n" + output);
    coturn_ = std::make_unique<OutputDrain>(std::move(coturn), output);
  }
  // At a raised priority: it forwards in real time, and a loaded machine's
  // other work starving it shows as our receivers' underruns.
  std::vector<std::string> standin_command = {
      "nice", "-n", "-10", "/usr/bin/python3", FixturePath("forwarding_standin.py"), "--listen",
      std::string(TwoNamespaceNetwork::kPeerIp) + ":0", "--log-file", dir_.File("standin.log")};
  // The percentage becomes a fraction: 5 is passed as "0.050000". Delay, jitter and seed are
  // constants, so the arguments of two lossy runs differ here only in the loss.
  if (options_.publish_loss_percent > 0) {
    const std::string loss = std::to_string(options_.publish_loss_percent / 100.0);
    standin_command.insert(standin_command.end(),
                           {"--publish-loss", loss, "--publish-delay-ms", "50",
                            "--publish-jitter-ms", "50", "--seed", "7"});
  }
  if (!options_.publish_rates.empty())
    standin_command.insert(standin_command.end(), {"--publish-rates", options_.publish_rates});
  // The flag is the reverse of the option: it is added when the server does not accept RED.
  if (!options_.server_accepts_red) standin_command.push_back("--own-formats");
  if (!options_.audio_answer.empty())
    standin_command.insert(standin_command.end(), {"--audio-answer", options_.audio_answer});
  if (options_.server_feedback != "transport-wide")
    standin_command.insert(standin_command.end(), {"--server-feedback", options_.server_feedback});
  if (!options_.standin_pcap.empty())
    standin_command.insert(standin_command.end(), {"--pcap", options_.standin_pcap});
  if (options_.hostile_video_seconds > 0)
    standin_command.insert(standin_command.end(),
                           {"--hostile-video", std::to_string(options_.hostile_video_seconds),
                            "--hostile-publisher", sides_[kAlice].name});
  auto standin = std::make_unique<ChildProcess>(network_.PeerCommand(standin_command), true);
  std::string port;
  if (!standin->WaitForLine("ready ", &port, kStepMs)) return Fail("the stand-in did not start");
  // The drain takes the process over only after the ready line has been read from it. From here on
  // its output is read through the drain's Text().
  standin_ = std::make_unique<OutputDrain>(std::move(standin));
  std::vector<std::string> arguments = {
      "--hold", "1", "--standin", std::string(TwoNamespaceNetwork::kPeerIp) + ":" + port,
      "--standin-forwards", "--log-file", dir_.File("room_server.log")};
  if (options_.connect_mode == 1) {
    arguments.insert(arguments.end(),
                     {"--turn-url", std::string("turn:") + TwoNamespaceNetwork::kLocalIp + ":" +
                                        std::to_string(kCoturnPort) + "?transport=udp"});
  }
  // Stays empty without a collector. That emptiness also decides below whether the applications
  // get the tracking environment, so that the room server and the applications agree on the
  // endpoint.
  std::string stats_endpoint;
  if (options_.stats_collector) {
    // Started here, in the namespace the applications run in.
    collector_ = std::make_unique<StatsCollectorProcess>();
    if (!collector_->started()) return Fail("the statistics collector did not start");
    stats_endpoint = collector_->endpoint();
    arguments.insert(arguments.end(), {"--vesk-endpoint", stats_endpoint});
  }
  room_ = std::make_unique<RoomServerProcess>(arguments);
  if (!room_->started()) return Fail("the room server did not start");
  // Copied because StopAll destroys room_, while Leftovers still has to ask afterwards whether
  // this process is gone.
  room_pid_ = room_->pid();
  // A standard TURN server refuses (420) the call-id attribute the client
  // adds to its TURN requests unless ice_flags bit 1 is set, as a deployment
  // with such servers sets it.
  if (options_.connect_mode == 1 &&
      !room_->Configure(R"({"adapt": {"config": {}, "user_specified": {"ice_flags": 2},
                                      "user_specifed_group": {}}})"))
    return Fail("cannot set the remote configuration");
  for (Side& side : sides_) {
    ParticipantProcess::Options app;
    app.log_path = dir_.File("logs-" + side.name);
    app.local_configuration = options_.local_configuration;
    if (!stats_endpoint.empty()) {
      app.environment = {"KIV_RTC_WEB_TRACKING_ENDPOINT=" + stats_endpoint,
                         "KIV_RTC_WEB_TRACKING_PROJECT=kivrtc",
                         "KIV_RTC_WEB_TRACKING_LOGSTORE=client"};
    }
    RunCommand({"mkdir", "-p", app.log_path});
    side.app = std::make_unique<ParticipantProcess>(app);
    if (!side.app->ready()) return Fail(side.name + "'s application did not start");
    // Profile 2 with role 1 is connect mode 2; 0 and 0 mode 1. Published on
    // joining: audio only, or audio and the pushed camera.
    const bool host = options_.connect_mode == 2;
    if (!side.app->SetJoinProfile(host ? 2 : 0, host ? 1 : 0, 0, !options_.video))
      return Fail(side.name + " refused the join profile");
    if (options_.decoded_viewers && side.app->Call("videoformat 1") != 0)
      return Fail(side.name + " refused the decoded video format");
    // Done before any join, because the tracks are published on joining and the choice of the
    // pushed camera has to be in place by then.
    if (options_.video &&
        (side.app->Call("tracks 1 0") != 0 || !side.app->SetExternalVideoSource(0, true)))
      return Fail(side.name + " refused the pushed camera");
    // A negative profile sends no command and leaves the engine's own camera profile in force.
    if (options_.video && options_.video_profile >= 0 &&
        side.app->Call("videoprofile " + std::to_string(options_.video_profile) + " 1") != 0)
      return Fail(side.name + " refused the camera profile");
    if (side.app->Call("source 48000 1") != 0) return Fail(side.name + " refused the source");
  }
  return true;
}

// In connect mode 1 this returns only after coturn knows the side's user and the allocation is
// released; in the other modes it returns as soon as the application accepted the join.
// JoinAndConnect waits for the join's events itself.
bool TwoApplicationCall::Join(Side* side) {
  // The client names its TURN user after its session, known once its
  // allocation request arrived: coturn learns the name then, while every
  // allocation request goes unanswered (the client sends it again every two
  // seconds); the first one after that is answered. A hold of fixed length
  // let the client's resend through before a loaded machine had added the
  // user, and coturn refused the unknown user for good.
  const size_t allocations = room_->Requests("allocate").size();
  // The requests of earlier joins stay in the room server's list, so the count is taken before
  // this join: with one already there, the wait below is for a second. The hold too must be in
  // place before the join, or the first request could be answered before coturn has the user.
  if (options_.connect_mode == 1 &&
      !room_->AddFault(R"({"type": "allocate", "action": "drop", "count": -1})"))
    return Fail("cannot hold the allocation");
  if (!side->app->Join(kChannel, side->name, room_->base_url()))
    return Fail(side->name + "'s join was refused");
  if (options_.connect_mode != 1) return true;
  const std::vector<RoomServerProcess::Request> seen =
      room_->WaitForRequests("allocate", allocations + 1, kStepMs);
  if (seen.size() <= allocations) return Fail("no allocation request of " + side->name);
  const TurnUser user = TurnUserOfAllocation(seen.back());
  turn_users_.push_back(user.name);
  std::string why;
  // The hold is lifted only once the user was added. If adding fails, the allocation stays
  // unanswered and the step reports the reason.
  if (!AddCoturnUser(dir_, user, &why)) return Fail(why);
  return room_->ClearFaults() || Fail("cannot release the allocation");
}

// May be called again after Leave. Events are kept from the application's start, so joins_ tells
// which occurrence to wait for: in the second round the second "join:0", since the first would
// satisfy the wait at once.
bool TwoApplicationCall::JoinAndConnect() {
  const int round = ++joins_;
  for (Side& side : sides_) {
    if (!Join(&side)) return false;
  }
  // Each round's events come beside those of the rounds before.
  for (Side& side : sides_) {
    if (side.app->WaitForEventPrefix("join:0", round, kStepMs).empty())
      return Fail(side.name + " did not join");
    if (side.app->WaitForEventPrefix("publish:0:1", round, kStepMs).empty())
      return Fail(side.name + " did not publish");
  }
  for (Side& side : sides_) {
    const std::string other = &side == &sides_[kAlice] ? "bob" : "alice";
    if (side.app->WaitForEventPrefix("online:" + other, round, kStepMs).empty())
      return Fail(side.name + " did not see " + other);
  }
  // Both calls of each (publish, subscription) are connected.
  for (Side& side : sides_) {
    // The log files grow over all rounds, so the number wanted grows as well: two connections for
    // each side in round one, four in round two.
    if (!PollUntil(
            [&] {
              return Count(TextBelow(side.app->log_path()), "OnIceConnectionChange 2") >=
                     static_cast<size_t>(2 * round);
            },
            kStepMs))
      return Fail(side.name + "'s calls did not connect");
  }
  return true;
}

// The room server's requests tie a user to an offer in two steps: the join with this userid gives
// the session, and the publish with that session carries the offer. The first match is taken in
// both, so after a second round this is still the first round's offer. Needs a running room
// server; the result is empty if the side has not joined or published.
std::string TwoApplicationCall::PublishOffer(Name name) const {
  auto param = [](const RoomServerProcess::Request& request, const char* key) {
    const auto found = request.params.find(key);
    return found == request.params.end() ? std::string() : found->second;
  };
  std::string session;
  for (const RoomServerProcess::Request& join : room_->Requests("join")) {
    if (param(join, "userid") == sides_[name].name) {
      session = param(join, "session");
      break;
    }
  }
  for (const RoomServerProcess::Request& publish : room_->Requests("publish")) {
    // A missing parameter reads as an empty string, so without the first check an unknown session
    // would match a publish request that names none.
    if (!session.empty() && param(publish, "session") == session)
      return JsepSdp(ParseJson(publish.body));
  }
  return "";
}

// Returns once both recordings reach past the end of the other side's material. The order matters:
// lead-in and settling first, then the warming pictures, then the audio recordings, and the
// material last.
bool TwoApplicationCall::PushAndRecord(const std::string& alice_wav, const std::string& bob_wav,
                                       const PushedVideo* video) {
  if (video) video_ = *video;
  sides_[kAlice].sent_wav = alice_wav;
  sides_[kBob].sent_wav = bob_wav;
  // The deadline is set before the lead-in is pushed, so pushing it counts towards the five
  // seconds. If that took longer, the sleep below returns at once.
  const auto settled = std::chrono::steady_clock::now() + std::chrono::milliseconds(kSettleMs);
  // 16-bit samples at the sources' 48 kHz mono.
  const std::string lead_in = dir_.Write("lead_in.raw", std::string(48 * 2 * kLeadInMs, '\0'));
  // The lead-in is 48 samples a millisecond of 2 bytes over 250 ms, 24000 bytes. Each push is
  // counted, so that the wait for the material's "pushed:" event asks for the second one and is
  // not satisfied by the lead-in's.
  for (Side& side : sides_) {
    if (side.app->Call("push " + lead_in) != 0) return Fail(side.name + " cannot push");
    ++side.pushes;
  }
  for (Side& side : sides_) {
    if (side.app->WaitForEventPrefix("pushed:", side.pushes, kStepMs).empty())
      return Fail(side.name + " did not push its lead-in");
  }
  std::this_thread::sleep_until(settled);
  // Picture recording opens before WarmVideo, which watches the index files grow. A warmed run's
  // files therefore hold the lead-in's pictures too, and VideoRunOf marks such a run with lead_in.
  for (Side& side : sides_) {
    if (!video) break;
    side.received_video = dir_.File(side.name + ".received.yuv");
    side.received_index = dir_.File(side.name + ".received.txt");
    side.push_times = dir_.File(side.name + ".pushed.txt");
    if (side.app->Call("recordvideo " + side.received_video + " " + side.received_index) != 0)
      return Fail(side.name + " cannot record video");
  }
  if (video && options_.warm_video && !WarmVideo()) return false;
  for (Side& side : sides_) {
    side.heard_raw = dir_.File(side.name + ".heard.raw");
    if (side.app->Call("record " + side.heard_raw) != 0)
      return Fail(side.name + " cannot record");
  }
  // Both files are converted before either is pushed, so that sox's running time does not come
  // between the two pushes.
  std::vector<std::string> raws;
  for (Side& side : sides_) {
    raws.push_back(dir_.File(side.name + ".push.raw"));
    RunCommand("sox -V1 " + Quoted(side.sent_wav) + " -r 48000 -t raw -e signed -b 16 -c 1 " +
               Quoted(raws.back()));
  }
  // raws was filled in the order of sides_, so one index serves both. The pictures are streamed
  // right after the same side's audio.
  for (int i = 0; i < 2; ++i) {
    if (sides_[i].app->Call("push " + raws[i]) != 0) return Fail(sides_[i].name + " cannot push");
    ++sides_[i].pushes;
    if (video && !StreamVideo(sides_[i], sides_[i].push_times)) return false;
  }
  if (video && !options_.publish_rates.empty()) {
    // The steps measure each sender under a cap: they start once both send
    // pictures. Under load one sender's first frames reach its encoder
    // seconds after the other's, and its first step would hold none.
    for (Side& side : sides_) {
      const std::string other = &side == &sides_[kAlice] ? "bob" : "alice";
      if (side.app->WaitForEventPrefix("video:" + other + ":", 1, kStepMs).empty())
        return Fail(side.name + " saw no video of " + other);
    }
    if (!StartRateSteps()) return false;
  }
  for (Side& side : sides_) {
    long blocks = 0;
    ParseTimed(side.app->WaitForEventPrefix("pushed:", side.pushes, kStepMs), "pushed:",
               &side.pushed_t0, &blocks);
    if (blocks <= 0) return Fail(side.name + " pushed nothing");
    // A wait of 0 ms only looks at what has already come, which is enough here because the push
    // has ended.
    if (!side.app->WaitForEventPrefix("push-refused:", 1, 0).empty())
      return Fail(side.name + "'s engine refused pushed blocks");
    ParseTimed(side.app->WaitForEventPrefix("heard-start:", 1, kStepMs), "heard-start:",
               &side.heard_t0, &side.heard_rate);
    if (side.heard_rate <= 0) return Fail(side.name + " heard nothing");
  }
  for (Side& side : sides_) {
    const Side& other = &side == &sides_[kAlice] ? sides_[kBob] : sides_[kAlice];
    // The recording has to last until one second after the other side's material ended, counted
    // from its own start. With a push at 100.0 s, 12 s of material and a recording begun at 98.5
    // s, that is 14.5 s, or 1392000 bytes at 48 kHz.
    const double material_s = SoxStats(other.sent_wav)["Length s"];
    const double wanted_s = other.pushed_t0 + material_s + 1.0 - side.heard_t0;
    if (!PollUntil([&] { return FileSize(side.heard_raw) >= wanted_s * side.heard_rate * 2; },
                   kStepMs))
      return Fail(side.name + "'s recording stopped short");
    // StopRecording gets heard_t0 to set again, so Figures and DelaySpread use the value it
    // leaves, while the one from "heard-start:" serves the wait above.
    if (side.app->StopRecording(&side.heard_t0) <= 0) return Fail(side.name + " recorded nothing");
  }
  if (!video) return true;
  for (Side& side : sides_) {
    // WarmVideo's stream has already raised one such event, so a warmed run waits for the second,
    // the measured push's.
    if (side.app->WaitForEventPrefix("video-pushed:", options_.warm_video ? 2 : 1, kStepMs).empty())
      return Fail(side.name + " did not push all its video");
  }
  // The last frames pushed are on their way.
  std::this_thread::sleep_for(std::chrono::seconds(1));
  for (Side& side : sides_) {
    if (side.app->Call("stoprecordvideo") < 0) return Fail(side.name + " recorded no video");
  }
  return true;
}

// Returns while the pushes are still running. There is no lead-in or settling here, so the first
// looks of ReceivedSince include the call's start. The number of cycles goes to the sound and the
// pictures alike.
bool TwoApplicationCall::StartPushing(const std::string& alice_wav, const std::string& bob_wav,
                                      const PushedVideo* video, int cycles) {
  if (video) video_ = *video;
  sides_[kAlice].sent_wav = alice_wav;
  sides_[kBob].sent_wav = bob_wav;
  for (Side& side : sides_) {
    const std::string raw = dir_.File(side.name + ".push.raw");
    RunCommand("sox -V1 " + Quoted(side.sent_wav) + " -r 48000 -t raw -e signed -b 16 -c 1 " +
               Quoted(raw));
    side.heard_raw = dir_.File(side.name + ".heard.raw");
    side.video_seen = 0;
    if (side.app->Call("record " + side.heard_raw) != 0)
      return Fail(side.name + " cannot record");
    if (side.app->Call("push " + raw + " " + std::to_string(cycles)) != 0)
      return Fail(side.name + " cannot push");
    if (video && !StreamVideo(side, dir_.File(side.name + ".pushed.txt"), cycles)) return false;
  }
  return true;
}

// Gives what came since the previous look, or since StartPushing for the first audio. Pictures are
// the difference of two event counts: 240 at the last look and 300 now make 60.
TwoApplicationCall::Received TwoApplicationCall::ReceivedSince(Name listener) {
  Side& side = sides_[listener];
  const std::string other = listener == kAlice ? "bob" : "alice";
  Received received;
  const size_t frames = side.app->CountEvents("video:" + other + ":");
  received.video_frames = static_cast<long>(frames - side.video_seen);
  side.video_seen = frames;
  // Each look closes the recording and opens it anew: the file holds one
  // interval, however long the call.
  received.audio_blocks = std::max(0, side.app->Call("stoprecord"));
  const std::string pcm = ScopedTempDir::ReadFile(side.heard_raw);
  // With less than one whole 16-bit sample there is no level to compute, and audio_dbfs keeps its
  // initial value.
  if (pcm.size() >= 2)
    received.audio_dbfs = RmsDbfs(reinterpret_cast<const int16_t*>(pcm.data()), pcm.size() / 2);
  // A recording that cannot be reopened shows only in error_, as the figures of the interval just
  // ended are still returned.
  if (side.app->Call("record " + side.heard_raw) != 0) Fail(side.name + " cannot record");
  return received;
}

// Ends what StartPushing began. It waits for the first "pushed:" event of each application, so it
// fits a call on which nothing was pushed before StartPushing.
bool TwoApplicationCall::StopPushing() {
  for (Side& side : sides_) {
    if (side.app->Call("stoppush") != 0) return Fail(side.name + " cannot stop its pushes");
    side.app->Call("stoprecord");
    if (side.app->WaitForEventPrefix("pushed:", 1, kStepMs).empty())
      return Fail(side.name + "'s push did not end");
    const std::string refused = side.app->WaitForEventPrefix("push-refused:", 1, 0);
    if (!refused.empty()) return Fail(side.name + "'s engine refused pushed blocks: " + refused);
  }
  return true;
}

// Streams the pictures described by video_, which PushAndRecord or StartPushing must have set
// before. The arguments go as one line separated by spaces, so neither path may contain one.
bool TwoApplicationCall::StreamVideo(const Side& side, const std::string& times, int cycles) {
  if (side.app->Call("streamvideo " + video_.raw + " 1 " + std::to_string(video_.width) + " " +
                     std::to_string(video_.height) + " 0 " + times + " " +
                     std::to_string(cycles)) != 0)
    return Fail(side.name + " cannot push video");
  return true;
}

// Sends the pictures once ahead of the measured push and returns when each side has seen the
// other's video and no more arrives. The push times go to a file of their own, so the measured
// push's times stay unmixed.
bool TwoApplicationCall::WarmVideo() {
  for (Side& side : sides_) {
    if (!StreamVideo(side, dir_.File(side.name + ".lead_in.txt"))) return false;
  }
  for (Side& side : sides_) {
    const std::string other = &side == &sides_[kAlice] ? "bob" : "alice";
    if (side.app->WaitForEventPrefix("video:" + other + ":", 1, kStepMs).empty())
      return Fail(side.name + " saw no video of " + other);
  }
  for (Side& side : sides_) {
    if (side.app->WaitForEventPrefix("video-pushed:", 1, kStepMs).empty())
      return Fail(side.name + " did not push its first pictures");
  }
  // Their last frames arrive before the measured push starts: both
  // recordings stay still for a second. Through loss under ThreadSanitizer
  // the lead-in's last pictures, queued and repaired, still came seconds
  // after its last push, and were taken for the measured push's.
  long sizes[2] = {-1, -1};
  // The sizes start at -1, which no first look finds unless a file's size is unknown, so that look
  // normally restarts the clock. Growth on either side restarts it for both: a picture arriving
  // after 0.9 s of stillness means a full second more.
  auto last_change = std::chrono::steady_clock::now();
  if (!PollUntil(
          [&] {
            const auto now = std::chrono::steady_clock::now();
            for (int i = 0; i < 2; ++i) {
              const long size = FileSize(sides_[i].received_index);
              if (size != sizes[i]) last_change = now;
              sizes[i] = size;
            }
            return now - last_change >= std::chrono::seconds(1);
          },
          kStepMs))
    return Fail("the lead-in's pictures kept arriving");
  return true;
}

// Pairs the sender's push times with the listener's received files; the run bears the listener's
// name. The paths are those PushAndRecord set when it was given a video.
VideoRun TwoApplicationCall::VideoRunOf(Name listener) const {
  const Side& sender = sides_[listener == kAlice ? kBob : kAlice];
  const Side& receiver = sides_[listener];
  VideoRun run;
  run.name = receiver.name;
  run.pushed_raw = video_.raw;
  run.width = video_.width;
  run.height = video_.height;
  run.push_times = sender.push_times;
  run.received_raw = receiver.received_video;
  run.received_index = receiver.received_index;
  run.lead_in = options_.warm_video;
  return run;
}

// Wraps the raw recording as WAV at the rate the application named in "heard-start:", so
// PushAndRecord must have run. The file is written anew on each call under the same name.
std::string TwoApplicationCall::HeardWav(Name listener) {
  const Side& heard = sides_[listener];
  const std::string wav = dir_.File(heard.name + ".heard.wav");
  RunCommand("sox -V1 -t raw -r " + std::to_string(heard.heard_rate) + " -e signed -b 16 -c 1 " +
             Quoted(heard.heard_raw) + " " + Quoted(wav));
  return wav;
}

// Hands over both sound files with the time each one began, the speaker's push and the listener's
// recording, so that they can be placed on one time line. A null result means failure, with the
// reason in error_.
Json::Value TwoApplicationCall::Figures(Name listener, double tone_hz) {
  const Side& speaker = sides_[listener == kAlice ? kBob : kAlice];
  std::string why;
  const Json::Value figures = AudioFigures(speaker.sent_wav, speaker.pushed_t0, HeardWav(listener),
                                           sides_[listener].heard_t0, tone_hz, dir_, &why);
  if (figures.isNull()) Fail(why);
  return figures;
}

Json::Value TwoApplicationCall::DelaySpread(Name listener) {
  const Side& speaker = sides_[listener == kAlice ? kBob : kAlice];
  std::string why;
  const Json::Value spread = AudioDelaySpread(speaker.sent_wav, speaker.pushed_t0,
                                              HeardWav(listener), sides_[listener].heard_t0, dir_,
                                              &why);
  if (spread.isNull()) Fail(why);
  return spread;
}

// Both leaves are requested before either is awaited, and leaves_ picks this round's events just
// as joins_ does for joining.
bool TwoApplicationCall::Leave() {
  const int round = ++leaves_;
  for (Side& side : sides_) {
    if (!side.app->Leave()) return Fail(side.name + "'s leave was refused");
  }
  for (Side& side : sides_) {
    if (side.app->WaitForEventPrefix("leave:0", round, kStepMs).empty())
      return Fail(side.name + " did not leave");
  }
  // Every call of both (their publish calls, the subscriptions they
  // answered) ended at the stand-in.
  for (const char* type : {"publish", "answer"}) {
    // The list holds the calls of earlier rounds too; those have ended already and pass at once. A
    // request without a call id counts as a failure, since its end could not be checked.
    for (const RoomServerProcess::Request& request : room_->Requests(type)) {
      const std::string call = request.params.count("callid") ? request.params.at("callid") : "";
      if (call.empty() || !PollUntil([&] { return StandinEnded(*room_, call); }, kStepMs))
        return Fail("the stand-in did not see the end of call " + call);
    }
  }
  return true;
}

bool TwoApplicationCall::LeaveAndRelease() {
  if (!Leave()) return false;
  for (Side& side : sides_) {
    if (!side.app->Release()) return Fail(side.name + "'s release did not end");
    const std::optional<int> status = side.app->ServiceExitStatus();
    // An unknown status fails as well: an empty optional is not equal to 0.
    if (status != 0)
      return Fail(side.name + "'s service ended with status " +
                  (status ? std::to_string(*status) : "unknown"));
  }
  return true;
}

// Runs once; further calls return at once, so a test may call it before the destructor does. The
// applications are released while the servers they talk to still run. The drains are stopped but
// kept, so their output and process ids remain readable, whereas room_ is gone and
// OurCandidateTypes and Secrets then return empty lists.
void TwoApplicationCall::StopAll() {
  if (stopped_) return;
  stopped_ = true;
  for (Side& side : sides_) {
    if (side.app) side.app->Release();
  }
  room_.reset();
  if (standin_) standin_->Stop();
  if (coturn_) coturn_->Stop();
}

// Fields 14 and 15 of the stat file are the user and system time in clock ticks: 250 together at
// 100 ticks a second are 2.5 s. The sum runs from the service's start, so an interval needs two
// readings. The result is -1 when there is no process to read.
double TwoApplicationCall::ServiceCpuSeconds(Name name) const {
  const pid_t pid = sides_[name].app ? sides_[name].app->service_pid() : 0;
  if (pid <= 0) return -1;
  const std::string stat = "/proc/" + std::to_string(pid) + "/stat";
  const std::optional<long long> user = ProcStatField(stat, 14);
  const std::optional<long long> system = ProcStatField(stat, 15);
  if (!user || !system) return -1;
  return static_cast<double>(*user + *system) / sysconf(_SC_CLK_TCK);
}

// Meant for after StopAll, since a fixture that is still running counts as left over.
std::vector<std::string> TwoApplicationCall::Leftovers() const {
  std::vector<std::string> left;
  for (const Side& side : sides_) {
    if (!side.app) continue;
    for (const std::string& item : side.app->ServiceLeftovers())
      left.push_back(side.name + "'s service: " + item);
  }
  const std::pair<const char*, pid_t> fixtures[] = {
      {"stand-in", standin_pid()},
      {"coturn", coturn_ ? coturn_->child()->pid() : 0},
      {"room server", room_pid_}};
  for (const auto& [name, pid] : fixtures) {
    // A process id of 0 means the fixture was not started. The check does not wait, so a process
    // still ending is reported.
    if (pid > 0 && !ProcessGone(pid, 0)) left.push_back(std::string(name) + " still runs");
  }
  return left;
}

bool TwoApplicationCall::StartRateSteps() {
  const Json::Value reply =
      ParseJson(room_->Control("POST", "standin", R"({"op": "step_rates"})"));
  if (!reply["started"].asBool()) return Fail("the stand-in did not start its rate steps");
  return true;
}

std::string TwoApplicationCall::StandinOutput() const { return standin_ ? standin_->Text() : ""; }

// Can be called after StopAll as well: the room server's log is read from its file and the other
// outputs from objects that outlive their processes. A fixture that did not run still has its
// entry, with empty text.
std::vector<FileText> TwoApplicationCall::RunLogs() const {
  std::vector<FileText> logs;
  for (const Side& side : sides_) {
    if (!side.app) continue;
    for (FileText& file : FilesBelow(side.app->log_path())) logs.push_back(std::move(file));
    logs.push_back({side.name + "'s output", side.app->Text()});
  }
  logs.push_back({"room server log", ScopedTempDir::ReadFile(dir_.File("room_server.log"))});
  logs.push_back({"stand-in output", standin_ ? standin_->Text() : ""});
  logs.push_back({"coturn output", coturn_ ? coturn_->Text() : ""});
  return logs;
}

// Gathers the candidates of both applications, those inside their offers and answers and those
// sent separately. There is one entry for each candidate, so types repeat, and the list does not
// tell the sides apart.
std::vector<std::string> TwoApplicationCall::OurCandidateTypes() const {
  std::vector<std::string> types;
  if (!room_) return types;
  for (const char* type : {"publish", "answer"}) {
    for (const RoomServerProcess::Request& request : room_->Requests(type)) {
      const std::string sdp = JsepSdp(ParseJson(request.body));
      for (const std::string& line : SdpAttributeValues(sdp, "candidate"))
        types.push_back(CandidateType(line));
    }
  }
  for (const RoomServerProcess::Request& request : room_->Requests("icecandidate")) {
    const Json::Value body = ParseJson(request.body);
    const Json::Value* candidate = FindJsonMember(body, "candidate");
    // A body whose candidate is missing or is not an object names no type and is passed over.
    if (candidate && candidate->isObject())
      types.push_back(CandidateType((*candidate)["candidate"].asString()));
  }
  return types;
}

std::vector<std::string> TwoApplicationCall::Secrets() const {
  std::vector<std::string> secrets;
  if (!room_) return secrets;
  // Each application's token, its TURN password too.
  for (const RoomServerProcess::Request& allocation : room_->Requests("allocate"))
    secrets.push_back(TurnUserOfAllocation(allocation).password);
  std::vector<std::string> descriptions;
  for (const char* type : {"publish", "answer"}) {
    for (const RoomServerProcess::Request& request : room_->Requests(type))
      descriptions.push_back(JsepSdp(ParseJson(request.body)));
  }
  const Json::Value theirs = ParseJson(room_->Control("GET", "standin_descriptions"));
  for (const Json::Value& entry : theirs["descriptions"])
    descriptions.push_back(entry["sdp"].asString());
  for (const std::string& sdp : descriptions) {
    for (const std::string& pwd : SdpAttributeValues(sdp, "ice-pwd")) secrets.push_back(pwd);
  }
  const Json::Value keys = ParseJson(room_->Control("POST", "standin", R"({"op": "srtp_keys"})"));
  for (const Json::Value& text : keys["texts"]) secrets.push_back(text.asString());
  const Json::Value handed_out = ParseJson(room_->Control("GET", "secrets"));
  for (const Json::Value& secret : handed_out["secrets"]) {
    if (secret.isString()) secrets.push_back(secret.asString());
  }
  return secrets;
}

}  // namespace kiv_test
