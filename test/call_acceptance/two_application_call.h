#ifndef TEST_CALL_ACCEPTANCE_TWO_APPLICATION_CALL_H_
#define TEST_CALL_ACCEPTANCE_TWO_APPLICATION_CALL_H_

#include <sys/types.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <json/json.h>

#include "test/call_acceptance/video_figures.h"
#include "test/participation/participant_process.h"
#include "test/support/files_below.h"
#include "test/support/output_drain.h"
#include "test/support/room_server_process.h"
#include "test/support/scoped_temp_dir.h"
#include "test/support/stats_collector_process.h"
#include "test/support/two_namespace_network.h"

namespace kiv_test {

// Two applications of the engine library (alice and bob, one production core
// service each) in one room, their calls carried by the forwarding
// media-server stand-in, across the veth pair of two network namespaces:
//
//   applications, room server, coturn 203.0.113.1 -- 203.0.113.2 stand-in
//
// In connect mode 1 every candidate of ours is relayed by coturn; in mode 2
// the applications use host candidates across the veth. Each application
// pushes a 48 kHz WAV file through the SDK's external audio source and
// records what its observer hears of the other:
//
//   TwoApplicationCall call({1});
//   if (!call.network_ok()) GTEST_SKIP() << call.error();
//   ASSERT_TRUE(call.Start() && call.JoinAndConnect()) << call.error();
//   ASSERT_TRUE(call.PushAndRecord(speech_wav, tone_wav)) << call.error();
//   Json::Value tone = call.Figures(TwoApplicationCall::kAlice, 1000);
//   ASSERT_TRUE(call.LeaveAndRelease()) << call.error();
//   EXPECT_EQ(std::vector<std::string>(), call.Leftovers());
//
// Construct it on the main thread: the local namespace is that thread's. The
// destructor stops whatever still runs; after a failed test it keeps the
// run's directory with every log (the path goes to standard error).
class TwoApplicationCall {
 public:
  struct Options {
    int connect_mode = 1;
    // Above 0: each publish call crosses the stand-in's impairment relays
    // with this loss (percent) and 50 +- 50 ms of delay, both ways.
    int publish_loss_percent = 0;
    // Both applications' stored local configuration (ParticipantProcess).
    std::map<std::string, std::string> local_configuration = {};
    // False: the stand-in answers each publish as a standards-conformant
    // server does (aiortc's own answer: opus, PCMU, PCMA, no RED).
    bool server_accepts_red = true;
    // Not empty ("ILBC/8000"): the stand-in answers each publish with the
    // publisher's audio format of that name and clock rate alone, and
    // offers the subscriptions that one (forwarding_standin.py's
    // --audio-answer); a publish that offers none is refused.
    std::string audio_answer = {};
    // What feedback the stand-in gives each publisher, as the kinds of
    // server do (forwarding_standin.py's --server-feedback): its own
    // transport-wide feedback ("transport-wide"), its own receiver reports
    // and REMB ("remb"), or its own receiver reports alone ("reports").
    // With server_accepts_red false, "remb" is aiortc as a server.
    std::string server_feedback = "transport-wide";
    // True: the statistics go to a collector stand-in (stats_collector()):
    // the room server's log credentials name it as the log service, and the
    // applications track their log events to it.
    bool stats_collector = false;
    // Both publish their camera track (pushed I420, SetExternalVideoSource)
    // beside audio, and subscribe to each other's.
    bool video = false;
    // With video: the camera's profile (SetVideoProfile), the library's
    // default (640x480 at 15 fps) when -1.
    int video_profile = -1;
    // With video: the viewers take decoded pictures (the join's video
    // format 1), not the H.264 access units of the library's default
    // format 0, which the pass-through receiver asks a key frame for every
    // 2 s.
    bool decoded_viewers = false;
    // When set, the stand-in writes every packet it takes and sends
    // (decrypted) to this pcap file (forwarding_standin.py's --pcap).
    std::string standin_pcap = {};
    // Above 0: the subscriptions to alice's publish call get its H.264
    // video mangled for this many seconds from their first packet
    // (forwarding_standin.py's --hostile-video and --hostile-publisher).
    double hostile_video_seconds = 0;
    // Not empty: the stand-in's relays cap each publish call's link both
    // ways at these rates in turn ("500:10,250:8,0:10", kbit/s:seconds, 0
    // no cap), from the instant each viewer sees the other's pictures in
    // PushAndRecord on.
    std::string publish_rates = "";
    // With video (and no publish_rates): PushAndRecord first pushes the
    // pictures once as a lead-in, until each has seen the other's and the
    // last have arrived, so that what it measures follows the senders'
    // start. The recordings hold the lead-in (its access units make the
    // stream that follows decodable); the video figures leave it out.
    bool warm_video = false;
  };
  // The pictures both applications push as their camera (packed I420 at
  // 30 fps, numbered as frame_number_code.h stamps them).
  struct PushedVideo {
    std::string raw;
    int width = 0;
    int height = 0;
  };
  enum Name { kAlice = 0, kBob = 1 };

  explicit TwoApplicationCall(const Options& options);
  ~TwoApplicationCall();
  TwoApplicationCall(const TwoApplicationCall&) = delete;
  TwoApplicationCall& operator=(const TwoApplicationCall&) = delete;

  bool network_ok() const { return network_.ok(); }
  // The room both join (for a test that joins one application on its own).
  static const char* Channel();
  const std::string& error() const { return error_; }
  // Empty when every program the run needs is installed, else what is missing.
  static std::string MissingTools();

  // Starts coturn (mode 1), the stand-in, the room server and both
  // applications; true once each serves.
  bool Start();
  // Joins both, each publishing audio only; true once each saw the other
  // online and both of its calls (publish, subscription) are connected.
  // Again after Leave for another round.
  bool JoinAndConnect();
  // Both push a quarter second of silence (their sources run from then on,
  // past a pushed stream's fade-in) and let the calls settle; then starts
  // both recordings and pushes |alice_wav| from alice and |bob_wav| from bob
  // at once (48 kHz mono); true once each recording holds a second past the
  // end of what the other pushed.
  // With |video| each also pushes it as its camera from the same instant
  // and records every video frame it receives, until a second past the
  // other's last frame (VideoRunOf). With Options::publish_rates the cap's
  // steps start once each has seen the other's first frame; with
  // Options::warm_video both first push the pictures once as a lead-in.
  bool PushAndRecord(const std::string& alice_wav, const std::string& bob_wav,
                     const PushedVideo* video = nullptr);
  // What one application received of the other since the last look
  // (ReceivedSince).
  struct Received {
    long audio_blocks = 0;     // 10 ms blocks its observer got
    double audio_dbfs = -200;  // their level (RMS, dBFS)
    long video_frames = 0;     // pictures of the other's camera
  };
  // For a long call: alice pushes |alice_wav| and bob |bob_wav| (48 kHz
  // mono; material that differs, or each one's echo control takes its own
  // for an echo of the other's), both with |video| as their camera, each
  // file over and over (|cycles| times, or until StopPushing), and both
  // record what they hear; true once each push and recording started.
  bool StartPushing(const std::string& alice_wav, const std::string& bob_wav,
                    const PushedVideo* video, int cycles);
  // What |listener| received of the other since StartPushing or the last
  // call.
  Received ReceivedSince(Name listener);
  // Ends both pushes and recordings (after StartPushing); true when neither
  // engine refused a pushed block.
  bool StopPushing();
  // What |listener| received of the other's pushed video (after
  // PushAndRecord with video).
  VideoRun VideoRunOf(Name listener) const;
  // The figures (call_audio_figures.py) of what |listener| heard of the
  // other's push; with |tone_hz| the tone's too. Null when they could not be
  // made (the reason in error()).
  Json::Value Figures(Name listener, double tone_hz = 0);
  // The spread of the delay over what |listener| heard of the other's push
  // (AudioDelaySpread: give the speech's listener).
  Json::Value DelaySpread(Name listener);
  // The stand-in's standard output so far.
  std::string StandinOutput() const;
  // Both leave; true once each leave ended with 0 and the stand-in saw the
  // end of every call.
  bool Leave();
  // Leave, then both release their engines; true once each application
  // ended with status 0 and each service with status 0.
  bool LeaveAndRelease();
  // Stops the room server, the stand-in and coturn (after LeaveAndRelease).
  void StopAll();
  // After StopAll: what the run left behind (each service's process, frame
  // queues and port segment, the fixtures' processes); empty when nothing.
  std::vector<std::string> Leftovers() const;

  // Every log the run wrote: each service's and library's logs, each
  // application's output, the room server's log, the stand-in's and
  // coturn's output.
  std::vector<FileText> RunLogs() const;
  // The type ("host", "relay" ...) of every candidate of ours, offered or
  // trickled, as the room server saw them.
  std::vector<std::string> OurCandidateTypes() const;
  // The secrets of the run no log may hold: each application's token (its
  // TURN password), every ice-pwd of both sides' descriptions, the SRTP
  // master keys and salts of every call (as the stand-in's end derived
  // them) and what the room server handed out. Before StopAll.
  std::vector<std::string> Secrets() const;
  // The TURN user names coturn was given (coturn logs its users' names).
  const std::vector<std::string>& turn_users() const { return turn_users_; }

  // The user and system time of |name|'s service so far (/proc/<pid>/stat),
  // in seconds; -1 when it cannot be read.
  double ServiceCpuSeconds(Name name) const;

  // The offer of |name|'s first publish as the room server saw it, found by
  // the session of its first join (the two join at once, so their publishes
  // come in either order); empty when there is none.
  std::string PublishOffer(Name name) const;

  ParticipantProcess* app(Name name) { return sides_[name].app.get(); }
  RoomServerProcess* room() { return room_.get(); }
  // After Start with Options::stats_collector; null otherwise.
  const StatsCollectorProcess* stats_collector() const { return collector_.get(); }
  const TwoNamespaceNetwork& network() const { return network_; }
  pid_t standin_pid() const { return standin_ ? standin_->child()->pid() : 0; }
  const ScopedTempDir& dir() const { return dir_; }
  // Wall seconds (the applications' clock) of the first pushed sample.
  double pushed_t0(Name name) const { return sides_[name].pushed_t0; }

 private:
  struct Side {
    std::string name;
    std::unique_ptr<ParticipantProcess> app;
    std::string sent_wav;   // what it pushed, 48 kHz
    std::string heard_raw;  // what it heard of the other, 16-bit mono
    std::string push_times;      // when it pushed each video frame
    std::string received_video;  // the video frames it received, and their index
    std::string received_index;
    double pushed_t0 = 0;
    int pushes = 0;  // push commands given, the lead-ins' too
    double heard_t0 = 0;
    long heard_rate = 0;
    size_t video_seen = 0;  // the other's pictures counted by ReceivedSince
  };

  bool Fail(const std::string& why);
  bool Join(Side* side);
  // Starts the stand-in's rate steps (Options::publish_rates); true once it
  // has.
  bool StartRateSteps();
  // Starts |side|'s push of the pictures as its camera, |cycles| times over,
  // the push times to |times|.
  bool StreamVideo(const Side& side, const std::string& times, int cycles = 1);
  // Both push the pictures once as a lead-in (Options::warm_video); true
  // once each saw the other's and, after the last push, both recordings
  // stayed still for a second.
  bool WarmVideo();
  // What |listener| recorded, as a WAV file.
  std::string HeardWav(Name listener);
  std::string Quoted(const std::string& text) const { return "'" + text + "'"; }

  const Options options_;
  PushedVideo video_;
  TwoNamespaceNetwork network_;
  ScopedTempDir dir_;
  std::unique_ptr<OutputDrain> coturn_;
  std::unique_ptr<OutputDrain> standin_;
  std::unique_ptr<StatsCollectorProcess> collector_;
  std::unique_ptr<RoomServerProcess> room_;
  pid_t room_pid_ = 0;
  Side sides_[2];
  // How many times both joined (JoinAndConnect) and left (Leave).
  int joins_ = 0;
  int leaves_ = 0;
  std::vector<std::string> turn_users_;
  bool stopped_ = false;
  std::string error_;
};

}  // namespace kiv_test

#endif  // TEST_CALL_ACCEPTANCE_TWO_APPLICATION_CALL_H_
