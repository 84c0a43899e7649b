#ifndef TEST_MEDIA_TRANSPORT_MEDIA_TRANSPORT_RIG_H_
#define TEST_MEDIA_TRANSPORT_MEDIA_TRANSPORT_RIG_H_

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <json/json.h>

#include "test/support/output_drain.h"
#include "test/participation/participant_process.h"
#include "test/scripted_media/scripted_media_format.h"
#include "test/support/files_below.h"
#include "test/support/room_server_process.h"
#include "test/support/scoped_temp_dir.h"
#include "test/support/tshark_capture.h"
#include "test/support/two_namespace_network.h"

namespace kiv_test {

// One media transport run across real processes: our application with its
// scripted-media service, the room server in stand-in mode and coturn on the
// local side of a veth pair, the media server's stand-in (aiortc or
// webrtcbin) on the peer side, and tshark on the veth:
//
//   MediaTransportRig::Options options;
//   options.connect_mode = 1;
//   MediaTransportRig rig(options);
//   if (!rig.network_ok()) GTEST_SKIP() << rig.error();
//   ASSERT_TRUE(rig.Start()) << rig.error();
//   ASSERT_TRUE(rig.JoinAndPublish()) << rig.error();
//   ASSERT_TRUE(rig.WaitForStandinState(rig.publish_call(), "connected"));
//   ...
//   ASSERT_TRUE(rig.Leave());
//   rig.StopAll();
//   EXPECT_EQ(std::vector<std::string>(), rig.Leftovers());
//
// Every wait is bounded (the limit only bounds a hang: a loaded machine may
// need most of it). Construct it on the main thread: the local namespace is
// that thread's, and every process the rig starts inherits it.
class MediaTransportRig {
 public:
  enum class StandIn { kAiortc, kWebrtcbin };

  struct Options {
    // The SDK's connect mode: 1 relays through TURN only, 2 uses host
    // candidates across the veth and no TURN.
    int connect_mode = 1;
    StandIn stand_in = StandIn::kAiortc;
    // Added to coturn's command line (e.g. "--max-bps").
    std::vector<std::string> coturn_options;
    // Capture the veth with tshark from Start until StopCapture.
    bool capture = true;
    // What our scripted channel sends once it may.
    ScriptedMediaScript script = {50, 1500, 111};
    // The plain KivRtcCoreService (production media: the voice engine on
    // the virtual device) instead of the scripted-media build; the readings
    // of our scripted channel are then empty.
    bool production_media = false;
    // With production_media: the service build with the test-audio hook,
    // which plays this WAV file as our microphone and writes what our
    // device plays to test_audio_tap().
    std::string test_audio_microphone;
    // With production_media: the test-audio build, whose audio encoders
    // record their input (LastEncoderInput) and the processing module's
    // switches (ProcessingSwitches).
    bool record_encoder_input = false;
    // With production_media: the test-audio build, whose audio decoders
    // record what they write (DecoderOutputs).
    bool record_decoder_output = false;
    // With production_media: the test-audio build with the audio dump switch
    // on, dumping into a /tmp of its own (dump_dir()).
    bool dump_audio = false;
    // Our SDK's stored local configuration ("user_specified_engine_mode":
    // "ENGINE_DEFAULT_MODE" ...); the SDK's defaults when empty.
    std::map<std::string, std::string> local_configuration;
    // A 48 kHz mono WAV file the aiortc stand-in plays, from its start, in
    // each call it offers (silence when empty).
    std::string standin_audio;
    // The aiortc stand-in decodes what each publish call hears, for
    // StandinHeard.
    bool standin_records = false;
    // The webrtcbin stand-in answers a publish with the formats it takes
    // (Opus, H.264 with NACK) and decodes the video, counted in its stats'
    // "video" and "video_ssrcs" (aiortc's always decodes).
    bool standin_decodes_video = false;
    // The stand-in runs at a raised priority (nice -10): where it measures
    // audio in real time, a loaded machine's other work must not starve it
    // (seen on two shared cores: its frames late both ways at once).
    bool standin_raised_priority = false;
    // Our engine is made web-compatible (H5 mode): its audio goes out plain,
    // not wrapped in RED.
    bool h5_mode = false;
    // The join publishes audio only (camera and screen tracks off), as the
    // scripted engine needs: it has no video source.
    bool audio_only = true;
  };

  explicit MediaTransportRig(const Options& options);
  // Stops whatever still runs and removes the namespaces; after a failed
  // test it keeps the run's directory with every log (the path goes to
  // standard error).
  ~MediaTransportRig();
  MediaTransportRig(const MediaTransportRig&) = delete;
  MediaTransportRig& operator=(const MediaTransportRig&) = delete;

  // False when the namespaces could not be made (a reason to skip).
  bool network_ok() const { return network_.ok(); }
  // Why the last step failed (or why the network is missing).
  const std::string& error() const { return error_; }
  // Empty when every program the run needs is installed, else what is
  // missing (a reason to skip).
  std::string MissingTools() const;

  // Starts tshark, coturn, the stand-in, the room server in stand-in mode and
  // the participant application; true once each of them serves.
  bool Start();

  // Points the allocation's TURN address at |host|:|port| instead of coturn
  // (a relay in front of it). Between Start and Join.
  bool UseTurnAddress(const std::string& host, int port);

  // Joins the room (publishing is left to Publish); true once joined. Again
  // after Leave for a new round in the same rig.
  bool Join();
  // Publishes; true once the publish succeeded (the stand-in answered it).
  bool Publish();
  bool JoinAndPublish();
  // Waits until the stand-in offered its audio and we answered it (the next
  // answer after the ones seen before).
  bool WaitForSubscribe(int timeout_ms = 30000);

  // The stand-in's call ids for our latest publish and subscription.
  const std::string& publish_call() const { return publish_call_; }
  const std::string& subscribe_call() const { return subscribe_call_; }

  // --- Descriptions and candidates as they crossed the room server.
  std::string PublishOffer() const;    // ours
  std::string PublishAnswer() const;   // the stand-in's
  std::string SubscribeOffer() const;  // the stand-in's
  std::string SubscribeAnswer() const; // ours
  // Our trickled candidate lines ("candidate:..."), from the recorded
  // "icecandidate" bodies.
  std::vector<std::string> OurCandidates() const;

  // --- Our side, read from the service's logs and the scripted channel.
  // Every ICE connection state our peer connections went through, in order
  // ("checking", "connected", "disconnected", "failed", "closed" ...), from
  // the service's "OnIceConnectionChange <n>" log lines.
  std::vector<std::string> OurIceStates() const;
  // Waits until one of our peer connections reached ICE state |state|.
  bool WaitForOurIceState(const std::string& state, int timeout_ms = 30000);
  // Whether the service's logs hold |text|.
  bool ServiceLogHas(const std::string& text) const {
    return ServiceLogText().find(text) != std::string::npos;
  }
  // The lines of the service's logs that hold |text|, in the order written.
  std::vector<std::string> ServiceLogLines(const std::string& text) const;
  // Waits until the service's logs hold |text| |count| times (they are
  // written behind the events that cause them).
  bool WaitForServiceLog(const std::string& text, size_t count = 1, int timeout_ms = 30000);
  // Whether every peer connection client of ours that was made has ended.
  bool OurPeerConnectionsClosed() const;
  // RTP packets our scripted channel sent, and with which SSRC.
  uint64_t OurPacketsSent() const;
  uint32_t OurSendSsrc() const;
  // SSRCs of the RTP packets our channel's packet path received, with counts.
  std::vector<std::pair<uint32_t, uint64_t>> OurReceivedSsrcs() const;
  // Waits until our channel sent |count| packets.
  bool WaitForOurSent(uint64_t count, int timeout_ms = 30000);
  // Waits until our channel received |count| packets with |ssrc|.
  bool WaitForOurReceived(uint32_t ssrc, uint64_t count, int timeout_ms = 30000);

  // --- The stand-in's side (through the room server's bridge).
  // Its {"op":"stats"} answer for |call|; null when it did not answer.
  Json::Value StandinStats(const std::string& call) const;
  // Waits until the stand-in told of connection state |state| for |call|.
  bool WaitForStandinState(const std::string& call, const std::string& state,
                           int timeout_ms = 30000);
  // Whether the stand-in saw the end of |call| (closed it, or forgot it).
  bool StandinEnded(const std::string& call) const;
  // Waits until the stand-in counted |count| packets of |ssrc| on |call|.
  bool WaitForStandinReceived(const std::string& call, uint32_t ssrc, uint64_t count,
                              int timeout_ms = 30000);
  // With standin_records: waits until the stand-in heard |seconds| of audio
  // on publish call |call|; then the WAV file (mono) of what it heard,
  // placed by RTP time, and in |heard_t0| the wall time of its first sample.
  // Empty when it did not hear that much.
  std::string WaitForStandinHeard(const std::string& call, double seconds, double* heard_t0,
                                  int timeout_ms = 30000) const;
  // Waits until the stand-in sent |count| RTP packets on |call|.
  bool WaitForStandinSent(const std::string& call, uint64_t count, int timeout_ms = 30000);

  // --- Leave and what is left.
  // Leaves the room; true once our peer connections closed and the stand-in
  // saw the end of each call.
  bool Leave();
  // Ends tshark (the capture is complete afterwards).
  bool StopCapture();
  // Releases the participant and stops the room server, the stand-in and
  // coturn. Once; the destructor does it too.
  void StopAll();
  // After StopAll: what the run left behind (processes, the peer namespace,
  // the service's leftovers); empty when nothing.
  std::vector<std::string> Leftovers() const;

  // --- Readings for the checks.
  // Every log of the run: the service's logs below the participant's log
  // path, the room server's, the stand-in's and coturn's output.
  std::vector<FileText> RunLogs() const;
  // The secrets of the run that no log may hold: the TURN user names and
  // passwords, the nonces coturn handed out (from the capture), both sides'
  // ice-pwd values and what the room server handed out. After StopCapture,
  // before StopAll.
  std::vector<std::string> Secrets() const;
  // What happened so far, for a failure message: the participant's events,
  // the requests the room server saw and the end of the service's log.
  std::string Diagnosis() const;
  // The TURN user names coturn was given (part of Secrets).
  const std::vector<std::string>& turn_users() const { return turn_users_; }
  // Coturn's and the stand-in's output so far.
  std::string CoturnOutput() const;
  std::string StandinOutput() const;
  // Every record of our scripted channels so far.
  std::vector<ScriptedMediaRecord> OurMediaRecords() const;

  const TwoNamespaceNetwork& network() const { return network_; }
  TsharkCapture* capture() { return capture_.get(); }
  RoomServerProcess* room() { return room_.get(); }
  ParticipantProcess* participant() { return participant_.get(); }
  pid_t standin_pid() const { return standin_ ? standin_->child()->pid() : 0; }
  pid_t coturn_pid() const { return coturn_ ? coturn_->child()->pid() : 0; }
  // Coturn's listening address on the local side.
  const char* coturn_ip() const { return TwoNamespaceNetwork::kLocalIp; }
  int coturn_port() const { return coturn_port_; }
  // The run's scratch directory (logs, capture, scripted media).
  const ScopedTempDir& dir() const { return dir_; }
  const std::string& media_dir() const { return media_dir_; }
  // Where the test-audio service writes its subscribe tap (raw 16-bit mono;
  // the rate in the file of this name with ".rate" added).
  std::string test_audio_tap() const { return dir_.File("tap.raw"); }
  // The tap's samples so far and their rate (0 before the first block).
  std::vector<int16_t> TestAudioTapSamples(int* sample_rate) const;
  // Waits until the tap holds |seconds| of audio after its first sample
  // above |threshold| in magnitude.
  bool WaitForTestAudioTone(int16_t threshold, double seconds, int timeout_ms = 30000) const;
  // What a recording encoder or decoder of the test-audio build saw so far
  // (16-bit interleaved), its rate and channels.
  struct CoderAudio {
    int sample_rate = 0;
    int channels = 0;
    std::vector<int16_t> samples;
  };
  // With record_encoder_input: the last encoder made (rate 0 before one was),
  // and how many were made.
  CoderAudio LastEncoderInput() const;
  size_t EncodersMade() const { return Recordings("encoder_input.raw").size(); }
  // With record_encoder_input: the switches of the service's audio processing
  // module as the encoders last saw them ("ec=0 aecm=1 agc=1 ns=1 hpf=1"),
  // empty before any audio was encoded.
  std::string ProcessingSwitches() const;
  // With record_decoder_output: every decoder made, in making order.
  std::vector<CoderAudio> DecoderOutputs() const;
  // With dump_audio: the directory that is the service's /tmp.
  std::string dump_dir() const { return dir_.File("dump_tmp"); }

 private:
  // The recordings "<name>.<k>" in the run's directory, from k = 0 on.
  std::vector<CoderAudio> Recordings(const std::string& name) const;
  bool Fail(const std::string& why);
  void KeepRunLogs();
  bool StartCoturn();
  bool StartStandin();
  bool StartRoomServer();
  // Gives coturn the TURN user the client builds for this join, known once
  // its allocation request (after |earlier_allocations|) arrived.
  bool AddTurnUser(size_t earlier_allocations);
  // How many events starting with |prefix| the participant told so far.
  size_t CountEventsWithPrefix(const std::string& prefix) const;
  // The text of our service's logs.
  std::string ServiceLogText() const;
  // The recorded bodies of our requests of |type|, parsed.
  std::vector<Json::Value> RequestBodies(const std::string& type) const;
  // The stand-in's latest description of |type| ("answer", "offer") in
  // |call|, as the client got it.
  std::string StandinDescription(const std::string& type, const std::string& call) const;

  const Options options_;
  TwoNamespaceNetwork network_;
  ScopedTempDir dir_;
  const std::string media_dir_;
  std::unique_ptr<TsharkCapture> capture_;
  std::unique_ptr<OutputDrain> coturn_;
  int coturn_port_ = 3478;
  std::unique_ptr<OutputDrain> standin_;
  int standin_port_ = 0;
  std::unique_ptr<RoomServerProcess> room_;
  std::unique_ptr<ParticipantProcess> participant_;
  std::string turn_host_ = TwoNamespaceNetwork::kLocalIp;
  int turn_port_ = 3478;
  std::vector<std::string> turn_users_;
  std::vector<std::string> turn_passwords_;
  std::string publish_call_;
  std::string subscribe_call_;
  size_t answers_seen_ = 0;
  pid_t room_pid_ = 0;
  bool stopped_ = false;
  std::string error_;
};

}  // namespace kiv_test

#endif  // TEST_MEDIA_TRANSPORT_MEDIA_TRANSPORT_RIG_H_
