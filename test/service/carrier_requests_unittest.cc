// The service program with FakeLinuxEngine, driven over the real IPC by this
// test, its parent: every request reaches its handler on "LinuxEngineHandler"
// in arrival order, the join state gates the requests, hostile bodies are
// refused, and the engine's results and events come back as packets.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "test/service/fake_linux_engine.h"
#include "test/service/service_process.h"
#include "test/service/service_test_client.h"
#include "ua/signal/nexo_agent/nexo_agent_commands.h"

namespace {

const char kFakeService[] = KIV_FAKE_ENGINE_SERVICE_PATH;
// Linux keeps 15 characters of a thread name, so "LinuxEngineHandler" is cut to this. Trace lines
// end with it, which lets a comparison of the whole line also prove on which thread the engine was
// called.
const char kWorker[] = " @LinuxEngineHand";  // the thread name as the system keeps it
// Token and nonce are 16 characters long and share a marker word. The join test expects those
// lengths and the log test searches for that word, so a change here has to be carried into both.
const char kJoinBody[] =
    R"({"auth":{"channel":"c1","userid":"u7","username":"Ann","appid":"app",
        "token":"TOKEN-SECRET-9f2","nonce":"NONCE-SECRET-7c1","timestamp":1700000000,
        "gslb":["https://gslb.invalid"]},
        "config":{"channelProfile":1,"clientRole":2,"audioonly":false,"publishmode":1,
        "recordingmode":1,"videoformat":0,"audioformat":0}})";

// The values index the per-state columns of the gating table and its list of state names, so their
// order must match both.
enum State { kIdle, kJoining, kJoined, kLeft };

// One service with its fake engine and the client playing the library.
class Session {
 public:
  // `script` lines such as "JoinDelayMs=0" tell the fake engine how to behave. Nothing is waited
  // for here; a test has to call Start before it uses the client.
  explicit Session(const std::vector<std::string>& script = {}, bool merge_stderr = false)
      : service_(kFakeService, PortRange(), script, merge_stderr) {}

  // The lower and upper limit are the same free port, which leaves the service one port to listen
  // on.
  static std::vector<std::string> PortRange() {
    const std::string port = std::to_string(FreeLoopbackPort());
    return {"--minport=" + port, "--maxport=" + port};
  }

  // The client connects only once the service has reported ready, since the port it needs is asked
  // of the running service.
  bool Start() { return service_.WaitReady() && client_.Connect(service_.pid(), service_.port()); }

  // Joins and waits for the answer of success.
  bool Join() {
    // The answer is matched by the request's own seq and then by its exact text, so a join that
    // fails, or succeeds with other wording, returns false.
    uint32_t seq = client_.Send(AGENT_CMD_JOIN_CHANNEL, kJoinBody);
    ServiceTestClient::Packet answer;
    return client_.WaitFor(AGENT_ACK_JOIN_CHANNEL, seq, &answer) &&
           answer.text() == "{\"code\":0,\"msg\":\"success\"}\n";
  }

  // Brings the carrier into `state`; the joining state is held by a script
  // whose join result is late.
  bool Enter(State state) {
    switch (state) {
      case kIdle: return true;
      // Sync shows that the join request has been handled, not that it has its result. The state
      // lasts only while the script delays that result; with "JoinDelayMs=0" the carrier could be
      // joined by now.
      case kJoining: client_.Send(AGENT_CMD_JOIN_CHANNEL, kJoinBody); return Sync();
      case kJoined: return Join();
      // The leave's own answer is not awaited, because it comes much later than the change of
      // state. The Sync behind it is enough to know that the request was handled.
      case kLeft: return Join() && client_.Send(AGENT_CMD_LEAVE_CHANNEL, "{leave:0}") && Sync();
    }
    // Reached only for a value outside the enumeration.
    return false;
  }

  // Sends an audio profile request and waits for its answer: every request
  // sent before it has then been handled and answered.
  bool Sync() {
    // This works as a barrier because one worker thread takes the requests in order and an audio
    // profile is accepted in all four join states. A seq of 0 means that the send itself failed.
    uint32_t seq = client_.Send(AGENT_CMD_SET_AUDIO_PROFILE, R"({"audiotype":1})");
    ServiceTestClient::Packet answer;
    return seq != 0 && client_.WaitFor(AGENT_ACK_SET_AUDIO_PROFILE, seq, &answer);
  }

  // The immediate answer to the request `seq` with `cmd`, if one came before
  // the last Sync; "" when none did.
  std::string AnswerTo(uint16_t cmd, uint32_t seq) {
    // With a wait of 0 this looks only at what has already arrived. Without a Sync just before it,
    // "" could simply mean that the answer is still on its way.
    ServiceTestClient::Packet answer;
    return client_.WaitFor(cmd, seq, &answer, 0) ? answer.text() : "";
  }

  // The engine calls traced since `from` lines, without the Sync calls.
  std::vector<std::string> CallsSince(size_t from) {
    std::vector<std::string> lines = service_.TraceLines();
    std::vector<std::string> calls;
    for (size_t i = from; i < lines.size(); ++i) {
      // rfind with position 0 tests for a prefix. A test's own request for audio type 1 would be
      // dropped here as well, which is why the cases use 0 or 2.
      if (lines[i].rfind("SetAudioProfile 1 ", 0) != 0) calls.push_back(lines[i]);
    }
    return calls;
  }
  // Taken before a request and passed to CallsSince afterwards, it cuts off the calls made earlier
  // in the same session.
  size_t TraceSize() { return service_.TraceLines().size(); }

  ServiceProcess& service() { return service_; }
  ServiceTestClient& client() { return client_; }

 private:
  // Members are destroyed in reverse order, so the client goes before the process object it is
  // connected to.
  ServiceProcess service_;
  ServiceTestClient client_;
};

// Builds the full trace line for a call that must be made on the worker thread.
std::string Call(const std::string& text) { return text + kWorker; }

TEST(CarrierRequestsTest, EveryCommandReachesItsHandlerInArrivalOrder) {
  Session session({"JoinDelayMs=0"});
  ASSERT_TRUE(session.Start());
  ASSERT_TRUE(session.Join());
  struct Case {
    uint16_t cmd;
    const char* body;
    std::vector<std::string> calls;
    uint16_t answer_cmd;  // 0: no immediate answer
    const char* answer;
  };
  // The rows form one sequence on one joined session, so order matters. Leaving has to stay last:
  // many of the other requests are refused after it, and the code below takes the last seq to be
  // the leave's. Booleans are traced as 0 or 1, a publish makes two engine calls with its
  // configuration first, and a seek without a position passes 18446744073709551615, the largest
  // 64-bit unsigned value.
  const std::vector<Case> kCases = {
      {AGENT_CMD_PUBLISH, R"({"cameraprofile":2,"pubaudio":true,"dualstream":false})",
       {"SetPublishConfig 2 0 1 0 1 0", "Publish"}, 0, ""},
      {AGENT_CMD_START_RECORD, "{start:0}", {"StartRecording"}, AGENT_ACK_START_RECORD,
       "{\"code\":0,\"msg\":\"success\"}\n"},
      {AGENT_CMD_STOP_RECORD, "{stop:0}", {"StopRecording"}, AGENT_ACK_STOP_RECORD,
       "{\"code\":0,\"msg\":\"success\"}\n"},
      {AGENT_CMD_SET_EXTERNAL_VIDEO_SOURCE, R"({"sourcetype":0,"enable":true,"rendermode":1})",
       {"SetExternalVideoSource 1 0 0 1"}, 0, ""},
      {AGENT_CMD_SET_EXTERNAL_AUDIO_SOURCE, R"({"enable":true,"sampleRate":48000,"channels":2})",
       {"SetExternalAudioSource 1 48000 2"}, 0, ""},
      {AGENT_CMD_SET_EXTERNAL_AUDIO_VOLUME, R"({"volume":30})", {"SetExternalAudioVolume 30"},
       0, ""},
      {AGENT_CMD_PUSH_VIDEO_FRAME, R"({"sourcetype":1})", {"ConsumeExternalVideoFrame 1"}, 0,
       ""},
      {AGENT_CMD_PUSH_AUDIO_FRAME, "{pubExternalAudio:0}", {"ConsumeExternalAudioFrame"}, 0,
       ""},
      {AGENT_CMD_SET_SUB_AUDIO_USERIDS, R"({"userids":["a","b"]})",
       {"SetSubscribeAudioUids 2 a,b"}, 0, ""},
      {AGENT_CMD_SET_SUB_VIDEO_USERIDS, R"({"userids":["c"]})", {"SetSubscribeVideoUids 1 c"},
       0, ""},
      {AGENT_CMD_ADD_WATERMARK,
       R"({"sourceType":1,"imageUrl":"/w.png","options":{"l.x":0.5,"alpha":0.25}})",
       {"AddVideoWatermark url 1 /w.png 0.5 0 0 0 0.25 0"}, AGENT_ACK_ADD_WATERMARK,
       "{\"code\":0,\"messge\":\"\",\"track\":1}\n"},
      {AGENT_CMD_ADD_WATERMARK, R"({"sourceType":0,"imageData":140000000000,"imageLength":9})",
       {"AddVideoWatermark data 0 140000000000 9 0 1"}, AGENT_ACK_ADD_WATERMARK,
       "{\"code\":0,\"messge\":\"\",\"track\":0}\n"},
      {AGENT_CMD_CLEAR_WATERMARK, R"({"sourceType":1})", {"ClearVideoWatermark 1"},
       AGENT_ACK_CLEAR_WATERMARK, "{\"code\":0,\"messge\":\"\",\"track\":1}\n"},
      {AGENT_CMD_MEDIA_PLAYER_CREATE, R"({"mediaPlayerCreate":0})", {"MediaPlayerCreate 0"}, 0,
       ""},
      {AGENT_CMD_MEDIA_PLAYER_LOAD_RES, R"({"mediaPlayerLoadRes":"/m.mp4","index":0})",
       {"MediaPlayerLoadResource 0 /m.mp4"}, 0, ""},
      {AGENT_CMD_MEDIA_PLAYER_START, R"({"mediaPlayerStart":0,"index":0})",
       {"MediaPlayerStart 0"}, 0, ""},
      {AGENT_CMD_MEDIA_PLAYER_PAUSE, R"({"mediaPlayerPause":0,"index":0})",
       {"MediaPlayerPause 0"}, 0, ""},
      {AGENT_CMD_MEDIA_PLAYER_RESUME, R"({"mediaPlayerResume":0,"index":0})",
       {"MediaPlayerResume 0"}, 0, ""},
      {AGENT_CMD_MEDIA_PLAYER_SEEK, R"({"mediaPlayerSeek":0,"index":0,"position":1500})",
       {"MediaPlayerSeek 0 1500"}, 0, ""},
      {AGENT_CMD_MEDIA_PLAYER_SEEK, R"({"index":1})", {"MediaPlayerSeek 1 18446744073709551615"},
       0, ""},
      {AGENT_CMD_MEDIA_PLAYER_STOP, R"({"mediaPlayerStop":0,"index":0})",
       {"MediaPlayerStop 0"}, 0, ""},
      {AGENT_CMD_MEDIA_PLAYER_SET_VIDEO_SOURCE,
       R"({"index":0,"mediaPlayerEnableVideoSource":true,"mediaPlayerVideoSourceType":1,
           "mediaPlayerRenderMode":0})",
       {"MediaPlayerSetVideoSource 0 1 1 0"}, 0, ""},
      {AGENT_CMD_MEDIA_PLAYER_ENABLE_AUDIO_SOURCE,
       R"({"index":0,"mediaPlayerEnableAudioSource":true})", {"MediaPlayerEnableAudioSource 0 1"},
       0, ""},
      {AGENT_CMD_MEDIA_PLAYER_SET_VOLUME, R"({"index":0,"mediaPlayerSetVolume":60})",
       {"MediaPlayerSetVolume 0 60"}, 0, ""},
      {AGENT_CMD_MEDIA_PLAYER_DESTROY, R"({"mediaPlayerDestroy":0})", {"MediaPlayerDestroy 0"},
       0, ""},
      {AGENT_CMD_SET_AUDIO_PROFILE, R"({"audiotype":2})", {"SetAudioProfile 2"},
       AGENT_ACK_SET_AUDIO_PROFILE, "{\"code\":0,\"msg\":\"\"}\n"},
      {AGENT_CMD_START_AUDIO_MIXING,
       R"({"filepath":"/t.wav","localplay":false,"replacemic":true,"cycles":-1})",
       {"StartAudioMixing /t.wav 0 1 -1"}, AGENT_ACK_AUDIO_MIXING,
       "{\"code\":0,\"msg\":\"StartAudioMixing\"}\n"},
      {AGENT_CMD_PLAY_AUDIO_EFFECT,
       R"({"soundid":7,"filepath":"/e.wav","cycles":2,"publish":false})",
       {"PlayAudioEffect 7 /e.wav 2 0"}, AGENT_ACK_AUDIO_MIXING,
       "{\"code\":0,\"msg\":\"PlayAudioEffect\"}\n"},
      {AGENT_CMD_STOP_AUDIO_EFFECT, R"({"soundid":7})", {"StopAudioEffect 7"},
       AGENT_ACK_AUDIO_MIXING, "{\"code\":0,\"msg\":\"StopAudioEffect\"}\n"},
      {AGENT_CMD_STOP_AUDIO_MIXING, R"({"soundid":-1})", {"StopAudioMixing"},
       AGENT_ACK_AUDIO_MIXING, "{\"code\":0,\"msg\":\"StopAudioMixing\"}\n"},
      {AGENT_CMD_UNPUBLISH, R"({"unpublish":0})", {"Unpublish"}, 0, ""},
      {AGENT_CMD_LEAVE_CHANNEL, "{leave:0}", {"LeaveChannel"}, 0, ""},
  };
  // The calls made by the join are already in the trace and must not count towards the expected
  // ones.
  const size_t from = session.TraceSize();
  // All at once: the network thread posts them, the worker takes them in order.
  std::vector<uint32_t> seqs;
  // The seqs are kept in step with kCases, so seqs[i] belongs to row i when the answers are looked
  // up.
  for (const Case& c : kCases) {
    seqs.push_back(session.client().Send(c.cmd, c.body));
    ASSERT_NE(0u, seqs.back());
  }
  // Sent last, so its answer proves that the whole batch before it has been handled.
  ASSERT_TRUE(session.Sync());

  std::vector<std::string> expected;
  // The calls of all rows are joined into one list and compared as a whole, so a lost, extra,
  // altered or reordered call fails the test.
  for (const Case& c : kCases) {
    for (const std::string& call : c.calls) expected.push_back(Call(call));
  }
  EXPECT_EQ(expected, session.CallsSince(from));
  for (size_t i = 0; i < kCases.size(); ++i) {
    if (!kCases[i].answer_cmd) continue;
    SCOPED_TRACE(kCases[i].body);
    // The seq is needed here as well as the command: the four mixing and effect requests share one
    // answer command and differ only by seq and message.
    EXPECT_EQ(kCases[i].answer, session.AnswerTo(kCases[i].answer_cmd, seqs[i]));
  }
  // The leave answer follows the engine's result under the leave's seq, late.
  ServiceTestClient::Packet leave_answer;
  // The Sync above does not cover this answer, so it gets a real wait and not the instant look of
  // AnswerTo.
  ASSERT_TRUE(session.client().WaitFor(AGENT_ACK_LEAVE_CHANNEL, seqs.back(), &leave_answer));
  EXPECT_EQ("{\"code\":0,\"msg\":\"success\"}\n", leave_answer.text());
}

// The join state × command table: what each request does in each state.
TEST(CarrierRequestsTest, JoinStateGatesEveryRequestByTable) {
  const char* kRefused = "{\"code\":-1,\"msg\":\"failed\"}\n";
  const char* kSuccess = "{\"code\":0,\"msg\":\"success\"}\n";
  const char* kNone = "";
  struct Case {
    uint16_t cmd;
    const char* body;
    // Compared as a prefix of the trace line, so "AddVideoWatermark" matches whatever arguments
    // follow.
    const char* call;  // the engine call it makes where it makes one
    uint16_t answer_cmd;
    // Both arrays are indexed by State: {false, true, true, false} means the engine is called
    // while joining and joined, but not while idle or after leaving.
    bool called[4];        // by State
    const char* answer[4];  // by State; "" for none
  };
  // The two publish cases show that the state is checked before the body: the unreadable body "x"
  // gets -1 while idle or left, as a good one does, and -2 only while joining or joined. Refused
  // player requests answer with the index as their code, so index 0 gives 0 and index 2 gives 2
  // beside "failed". None of these requests changes the join state, so one session can serve all
  // the rows.
  const Case kCases[] = {
      {AGENT_CMD_START_RECORD, "{start:0}", "StartRecording", AGENT_ACK_START_RECORD,
       {false, true, true, false}, {kRefused, kSuccess, kSuccess, kRefused}},
      {AGENT_CMD_STOP_RECORD, "{stop:0}", "StopRecording", AGENT_ACK_STOP_RECORD,
       {false, true, true, false}, {kRefused, kSuccess, kSuccess, kRefused}},
      {AGENT_CMD_PUBLISH, R"({"pubaudio":true})", "Publish", AGENT_ACK_PUBLISH,
       {false, true, true, false},
       {"{\"code\":-1,\"published\":0}\n", kNone, kNone, "{\"code\":-1,\"published\":0}\n"}},
      {AGENT_CMD_PUBLISH, "x", "Publish", AGENT_ACK_PUBLISH, {false, false, false, false},
       {"{\"code\":-1,\"published\":0}\n", "{\"code\":-2,\"published\":0}\n",
        "{\"code\":-2,\"published\":0}\n", "{\"code\":-1,\"published\":0}\n"}},
      {AGENT_CMD_UNPUBLISH, R"({"unpublish":0})", "Unpublish", AGENT_ACK_PUBLISH,
       {true, true, true, true}, {kNone, kNone, kNone, kNone}},
      {AGENT_CMD_SET_EXTERNAL_VIDEO_SOURCE, R"({"sourcetype":0,"enable":true})",
       "SetExternalVideoSource 1 0 0 2", AGENT_ACK_SET_EXTERNAL_VIDEO_SOURCE,
       {true, true, true, false}, {kNone, kNone, kNone, kRefused}},
      {AGENT_CMD_SET_EXTERNAL_AUDIO_SOURCE, R"({"enable":true})",
       "SetExternalAudioSource 1 0 0", AGENT_ACK_SET_EXTERNAL_AUDIO_SOURCE,
       {true, true, true, false}, {kNone, kNone, kNone, kRefused}},
      {AGENT_CMD_SET_EXTERNAL_AUDIO_VOLUME, R"({"volume":40})", "SetExternalAudioVolume 40",
       AGENT_ACK_SET_EXTERNAL_AUDIO_VOLUME, {true, true, true, false},
       {kNone, kNone, kNone, kRefused}},
      {AGENT_CMD_PUSH_VIDEO_FRAME, R"({"sourcetype":0})", "ConsumeExternalVideoFrame 0", 0,
       {false, true, true, false}, {kNone, kNone, kNone, kNone}},
      {AGENT_CMD_PUSH_AUDIO_FRAME, "{pubExternalAudio:0}", "ConsumeExternalAudioFrame", 0,
       {false, true, true, false}, {kNone, kNone, kNone, kNone}},
      {AGENT_CMD_SET_SUB_AUDIO_USERIDS, R"({"userids":["a"]})", "SetSubscribeAudioUids 1 a", 0,
       {false, true, true, false}, {kNone, kNone, kNone, kNone}},
      {AGENT_CMD_SET_SUB_VIDEO_USERIDS, R"({"userids":["a"]})", "SetSubscribeVideoUids 1 a", 0,
       {false, true, true, false}, {kNone, kNone, kNone, kNone}},
      {AGENT_CMD_ADD_WATERMARK, R"({"sourceType":1,"imageUrl":"/w.png"})", "AddVideoWatermark",
       AGENT_ACK_ADD_WATERMARK, {true, true, true, false},
       {"{\"code\":0,\"messge\":\"\",\"track\":1}\n", "{\"code\":0,\"messge\":\"\",\"track\":1}\n",
        "{\"code\":0,\"messge\":\"\",\"track\":1}\n",
        "{\"code\":-1,\"messge\":\"\",\"track\":1}\n"}},
      {AGENT_CMD_CLEAR_WATERMARK, R"({"sourceType":0})", "ClearVideoWatermark 0",
       AGENT_ACK_CLEAR_WATERMARK, {true, true, true, false},
       {"{\"code\":0,\"messge\":\"\",\"track\":0}\n", "{\"code\":0,\"messge\":\"\",\"track\":0}\n",
        "{\"code\":0,\"messge\":\"\",\"track\":0}\n",
        "{\"code\":-1,\"messge\":\"\",\"track\":0}\n"}},
      {AGENT_CMD_MEDIA_PLAYER_SET_VIDEO_SOURCE,
       R"({"index":0,"mediaPlayerVideoSourceType":1,"mediaPlayerRenderMode":0})",
       "MediaPlayerSetVideoSource 0 0 1 0", AGENT_ACK_MEDIA_PLAYER_SET_VIDEO_SOURCE,
       {true, true, true, false}, {kNone, kNone, kNone, "{\"code\":0,\"msg\":\"failed\"}\n"}},
      {AGENT_CMD_MEDIA_PLAYER_ENABLE_AUDIO_SOURCE, R"({"index":2})",
       "MediaPlayerEnableAudioSource 2 0", AGENT_ACK_MEDIA_PLAYER_ENABLE_AUDIO_SOURCE,
       {true, true, true, false}, {kNone, kNone, kNone, "{\"code\":2,\"msg\":\"failed\"}\n"}},
      {AGENT_CMD_MEDIA_PLAYER_START, R"({"index":0})", "MediaPlayerStart 0",
       AGENT_ACK_MEDIA_PLAYER_START, {true, true, true, true}, {kNone, kNone, kNone, kNone}},
      {AGENT_CMD_SET_AUDIO_PROFILE, R"({"audiotype":0})", "SetAudioProfile 0",
       AGENT_ACK_SET_AUDIO_PROFILE, {true, true, true, true},
       {"{\"code\":0,\"msg\":\"\"}\n", "{\"code\":0,\"msg\":\"\"}\n", "{\"code\":0,\"msg\":\"\"}\n",
        "{\"code\":0,\"msg\":\"\"}\n"}},
  };
  const char* kStateNames[] = {"idle", "joining", "joined", "left"};
  // Each state gets its own service process, so nothing set up in one state can leak into the
  // next.
  for (State state : {kIdle, kJoining, kJoined, kLeft}) {
    SCOPED_TRACE(kStateNames[state]);
    // A join result that waits longer than this test holds the joining state.
    Session session({state == kJoining ? "JoinDelayMs=20000" : "JoinDelayMs=0"});
    ASSERT_TRUE(session.Start());
    ASSERT_TRUE(session.Enter(state));
    for (const Case& c : kCases) {
      SCOPED_TRACE(c.body);
      const size_t from = session.TraceSize();
      uint32_t seq = session.client().Send(c.cmd, c.body);
      // After this, a missing call or answer means that there was none, not that it is late.
      ASSERT_TRUE(session.Sync());
      std::vector<std::string> calls = session.CallsSince(from);
      // One matching line is enough, because a request may make other calls too: a publish also
      // traces its configuration. The thread name must be on the same line.
      bool called = std::any_of(calls.begin(), calls.end(), [&](const std::string& line) {
        return line.rfind(c.call, 0) == 0 && line.find(kWorker) != std::string::npos;
      });
      EXPECT_EQ(c.called[state], called);
      if (c.answer_cmd) {
        // For a cell without an answer the table holds "", which is also what AnswerTo returns
        // when nothing came.
        EXPECT_EQ(c.answer[state], session.AnswerTo(c.answer_cmd, seq));
      }
    }
  }
}

TEST(CarrierRequestsTest, JoinAndPreInitAreAnsweredUnderTheirSeqWithTheExactBody) {
  // Pre-init is handled as a join: it makes the same engine calls and is answered with the join's
  // answer command.
  for (uint16_t cmd : {AGENT_CMD_JOIN_CHANNEL, AGENT_CMD_PRE_INIT}) {
    SCOPED_TRACE(cmd);
    Session session;
    ASSERT_TRUE(session.Start());
    uint32_t seq = session.client().Send(cmd, kJoinBody);
    ServiceTestClient::Packet answer;
    // The wait is given 0 in place of the request's seq, and the seq that came is then compared on
    // its own.
    ASSERT_TRUE(session.client().WaitFor(AGENT_ACK_JOIN_CHANNEL, 0, &answer));
    EXPECT_EQ(seq, answer.header.seq);
    EXPECT_EQ(kAgentServerMark, answer.header.mark);
    // The text is 27 characters including its newline, and a closing NUL travels with it, so the
    // payload is 28 bytes.
    EXPECT_EQ(std::string("{\"code\":0,\"msg\":\"success\"}\n", 27) + '\0', answer.payload);
    // The packet size covers more than the payload: 28 of the 60 bytes are the body, the other 32
    // come before it.
    EXPECT_EQ(60u, answer.header.packet_size);
    // The join body reached the engine as read, its configuration first.
    std::vector<std::string> calls = session.CallsSince(0);
    // Guards the indexing below, which counts on the configuration and the join being the second
    // and third engine calls.
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ("ApplyJoinConfig audioformat=0 videoformat=0 audioonly=0 channelProfile=1 "
              "clientRole=2 publishmode=1 recordingmode=1" + std::string(kWorker),
              calls[1]);
    // The trace gives only the lengths of token and nonce, 16 each for kJoinBody.
    EXPECT_EQ("JoinChannel channel=c1 user=u7 name=Ann token_length=16 nonce_length=16 "
              "timestamp=1700000000 gslb=1" + std::string(kWorker),
              calls[2]);
  }
}

TEST(CarrierRequestsTest, SecondJoinWhileJoiningIsDroppedAndTheFirstIsAnswered) {
  // The join result has to stay away long enough for the second request to be handled while the
  // first is still pending.
  Session session({"JoinDelayMs=300"});
  ASSERT_TRUE(session.Start());
  uint32_t first = session.client().Send(AGENT_CMD_JOIN_CHANNEL, kJoinBody);
  // A pre-init serves as the second request, which shows that both commands share one joining
  // state.
  uint32_t second = session.client().Send(AGENT_CMD_PRE_INIT, kJoinBody);
  ASSERT_TRUE(session.Sync());
  ServiceTestClient::Packet answer;
  ASSERT_TRUE(session.client().WaitFor(AGENT_ACK_JOIN_CHANNEL, 0, &answer, 3000));
  EXPECT_EQ(first, answer.header.seq);
  EXPECT_EQ("{\"code\":0,\"msg\":\"success\"}\n", answer.text());
  // An answer to the dropped request would have come before this one, so the empty result on the
  // next line is final.
  EXPECT_TRUE(session.Sync());
  EXPECT_EQ("", session.AnswerTo(AGENT_ACK_JOIN_CHANNEL, second));
  std::vector<std::string> calls = session.CallsSince(0);
  // The blank after the name ends the prefix, so only the JoinChannel call itself is counted.
  EXPECT_EQ(1, std::count_if(calls.begin(), calls.end(), [](const std::string& line) {
              return line.rfind("JoinChannel ", 0) == 0;
            }));
}

TEST(CarrierRequestsTest, JoinWhileJoinedIsAnsweredAtOnceAndTheJoinStands) {
  Session session({"JoinDelayMs=0"});
  ASSERT_TRUE(session.Start());
  ASSERT_TRUE(session.Join());
  uint32_t again = session.client().Send(AGENT_CMD_JOIN_CHANNEL, kJoinBody);
  ServiceTestClient::Packet answer;
  // The refusal comes under the new request's own seq, so it cannot be taken for the answer to the
  // first join.
  ASSERT_TRUE(session.client().WaitFor(AGENT_ACK_JOIN_CHANNEL, again, &answer));
  EXPECT_EQ("{\"code\":16843521,\"msg\":\"failed\"}\n", answer.text());
  // Still joined: recording is accepted, and the engine saw one join only.
  uint32_t record = session.client().Send(AGENT_CMD_START_RECORD, "{start:0}");
  // Recording serves as a probe of the state: it would be answered with -1 if the second join had
  // thrown the carrier back to idle.
  ASSERT_TRUE(session.client().WaitFor(AGENT_ACK_START_RECORD, record, &answer));
  EXPECT_EQ("{\"code\":0,\"msg\":\"success\"}\n", answer.text());
  std::vector<std::string> calls = session.CallsSince(0);
  EXPECT_EQ(1, std::count_if(calls.begin(), calls.end(), [](const std::string& line) {
              return line.rfind("JoinChannel ", 0) == 0;
            }));
}

TEST(CarrierRequestsTest, FailedJoinsReturnToIdleSoALaterJoinIsTaken) {
  struct Case {
    const char* script;
    const char* answer;
  };
  const Case kCases[] = {
      {"JoinRefuse=16974081", "{\"code\":16974081,\"msg\":\"failed\"}\n"},  // at once
      {"JoinResult=-9", "{\"code\":-9,\"msg\":\"failed\"}\n"},              // later
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.script);
    Session session({c.script});
    ASSERT_TRUE(session.Start());
    // The second round is the real check. Had the first failure left the carrier joining, this
    // join would be dropped without an answer and the wait below would fail.
    for (int attempt = 0; attempt < 2; ++attempt) {
      uint32_t seq = session.client().Send(AGENT_CMD_JOIN_CHANNEL, kJoinBody);
      ServiceTestClient::Packet answer;
      ASSERT_TRUE(session.client().WaitFor(AGENT_ACK_JOIN_CHANNEL, seq, &answer));
      EXPECT_EQ(c.answer, answer.text());
      uint32_t record = session.client().Send(AGENT_CMD_START_RECORD, "{start:0}");
      ASSERT_TRUE(session.client().WaitFor(AGENT_ACK_START_RECORD, record, &answer));
      // The -1 is the carrier's own refusal for a state that does not allow recording. While
      // joining, the request would have been answered with success.
      EXPECT_EQ("{\"code\":-1,\"msg\":\"failed\"}\n", answer.text());
    }
    std::vector<std::string> calls = session.CallsSince(0);
    // Two joins were sent and both reached the engine, the one it refuses at once included.
    EXPECT_EQ(2, std::count_if(calls.begin(), calls.end(), [](const std::string& line) {
                return line.rfind("JoinChannel ", 0) == 0;
              }));
  }
}

TEST(CarrierRequestsTest, AnswersCarryTheEngineResults) {
  // Each entry names an engine call or result and the value it is to give. The values differ from
  // one another, so an answer that carried the wrong call's result would show.
  Session session({"JoinDelayMs=0", "StartRecording=-7", "StopRecording=-8",
                   "SetAudioProfile=-3", "AddVideoWatermark=-6", "ClearVideoWatermark=5",
                   "LeaveResult=-5"});
  ASSERT_TRUE(session.Start());
  ASSERT_TRUE(session.Join());
  struct Case {
    uint16_t cmd;
    const char* body;
    uint16_t answer_cmd;
    const char* answer;
  };
  // The engine's value goes out unchanged as the code, a positive one too, as with 5. Watermark
  // answers have no failure text; their track repeats the sourceType of the request, 1 and 2 here.
  const Case kCases[] = {
      {AGENT_CMD_START_RECORD, "{start:0}", AGENT_ACK_START_RECORD,
       "{\"code\":-7,\"msg\":\"failed\"}\n"},
      {AGENT_CMD_STOP_RECORD, "{stop:0}", AGENT_ACK_STOP_RECORD,
       "{\"code\":-8,\"msg\":\"failed\"}\n"},
      {AGENT_CMD_SET_AUDIO_PROFILE, R"({"audiotype":2})", AGENT_ACK_SET_AUDIO_PROFILE,
       "{\"code\":-3,\"msg\":\"failed\"}\n"},
      {AGENT_CMD_ADD_WATERMARK, R"({"sourceType":1,"imageUrl":"/w.png"})",
       AGENT_ACK_ADD_WATERMARK, "{\"code\":-6,\"messge\":\"\",\"track\":1}\n"},
      {AGENT_CMD_CLEAR_WATERMARK, R"({"sourceType":2})", AGENT_ACK_CLEAR_WATERMARK,
       "{\"code\":5,\"messge\":\"\",\"track\":2}\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.body);
    uint32_t seq = session.client().Send(c.cmd, c.body);
    ServiceTestClient::Packet answer;
    ASSERT_TRUE(session.client().WaitFor(c.answer_cmd, seq, &answer));
    EXPECT_EQ(c.answer, answer.text());
  }
  // The time is taken before the leave is sent, so the measured span includes the whole delay on
  // the service's side.
  auto sent = std::chrono::steady_clock::now();
  uint32_t leave = session.client().Send(AGENT_CMD_LEAVE_CHANNEL, "{leave:0}");
  ServiceTestClient::Packet answer;
  // The longer wait leaves room for the second that the service holds this answer back.
  ASSERT_TRUE(session.client().WaitFor(AGENT_ACK_LEAVE_CHANNEL, leave, &answer, 3000));
  EXPECT_EQ("{\"code\":-5,\"msg\":\"failed\"}\n", answer.text());
  // The limit is 900 ms and not 1000, which leaves a margin for timing. The steady clock is used
  // because it cannot be set back during the test.
  EXPECT_GE(std::chrono::steady_clock::now() - sent, std::chrono::milliseconds(900))
      << "the leave answer is sent a second after the result";
}

TEST(CarrierRequestsTest, LeaveRefusedAtOnceIsStillAnswered) {
  // Here the call itself fails, unlike "LeaveResult", where the call is accepted and the failure
  // comes as its later result.
  Session session({"LeaveChannel=-4"});
  ASSERT_TRUE(session.Start());
  // Accepted in the idle state too; the state is then "left".
  uint32_t leave = session.client().Send(AGENT_CMD_LEAVE_CHANNEL, "{leave:0}");
  ServiceTestClient::Packet answer;
  ASSERT_TRUE(session.client().WaitFor(AGENT_ACK_LEAVE_CHANNEL, leave, &answer, 3000));
  EXPECT_EQ("{\"code\":-4,\"msg\":\"failed\"}\n", answer.text());
  // The engine's refusal does not undo the leave: recording is still turned down by the state.
  uint32_t record = session.client().Send(AGENT_CMD_START_RECORD, "{start:0}");
  ASSERT_TRUE(session.client().WaitFor(AGENT_ACK_START_RECORD, record, &answer));
  EXPECT_EQ("{\"code\":-1,\"msg\":\"failed\"}\n", answer.text());
}

TEST(CarrierRequestsTest, JoinAfterLeaveIsTakenAgain) {
  Session session({"JoinDelayMs=0"});
  ASSERT_TRUE(session.Start());
  // Only the leave request is known to be handled at this point. The new join goes out without
  // waiting for the leave's answer, so it must not depend on it.
  ASSERT_TRUE(session.Enter(kLeft));
  ASSERT_TRUE(session.Join());
  // Recording is refused after a leave, so its success shows that the second join really changed
  // the state.
  uint32_t record = session.client().Send(AGENT_CMD_START_RECORD, "{start:0}");
  ServiceTestClient::Packet answer;
  ASSERT_TRUE(session.client().WaitFor(AGENT_ACK_START_RECORD, record, &answer));
  EXPECT_EQ("{\"code\":0,\"msg\":\"success\"}\n", answer.text());
}

// Bodies come from another process. None of these may throw, crash or
// overflow; each gets the answer its command gives a refusal, or none.
TEST(CarrierRequestsTest, HostileBodiesAreRefusedWithTheDocumentedAnswer) {
  // All the bodies go to the same process, so one that damaged it would also break the rows that
  // follow.
  Session session({"JoinDelayMs=0"});
  ASSERT_TRUE(session.Start());
  ASSERT_TRUE(session.Join());
  // The brackets balance, so the text is well formed and it is the depth of 5000 arrays that must
  // be refused.
  const std::string deep = "{\"a\":" + std::string(5000, '[') + std::string(5000, ']') + "}";
  std::string many_ids = "{\"userids\":[";
  // Builds "u0","u1" and so on up to "u29", with a comma before all but the first. Of these thirty
  // the engine is to be given ten.
  for (int i = 0; i < 30; ++i) many_ids += (i ? ",\"u" : "\"u") + std::to_string(i) + "\"";
  many_ids += "]}";
  // A million bytes, sent below without a closing NUL, so reading has to stop at the length the
  // packet gives.
  std::string garbage(1000000, 'g');
  struct Case {
    uint16_t cmd;
    std::string body;
    // Chooses the way of sending: true goes through Send, false hands the exact bytes and their
    // count to SendRaw.
    bool with_nul;
    uint16_t answer_cmd;  // 0: no answer expected of any kind
    std::string answer;   // "" with answer_cmd: that answer must not come
    std::string call;     // an engine call that must come, "" for none
  };
  // What a refusal looks like depends on the command. Player requests answer with the index they
  // could read, so -3 gives -3 and 1 gives 1, and with -1 when the index is absent or of the wrong
  // type. A user list that is a plain string still calls the engine, with 0 ids and nothing after
  // the blank. The effect with only a soundid shows the defaults: an empty path, hence two blanks,
  // then 1 cycle and publish on.
  const std::vector<Case> kCases = {
      {AGENT_CMD_PUBLISH, R"({"pubaudio":"yes"})", true, AGENT_ACK_PUBLISH,
       "{\"code\":-2,\"published\":0}\n", ""},
      {AGENT_CMD_PUBLISH, deep, true, AGENT_ACK_PUBLISH, "{\"code\":-2,\"published\":0}\n", ""},
      {AGENT_CMD_PUBLISH, garbage, false, AGENT_ACK_PUBLISH, "{\"code\":-2,\"published\":0}\n",
       ""},
      {AGENT_CMD_SET_EXTERNAL_VIDEO_SOURCE, R"({"sourcetype":"0"})", true,
       AGENT_ACK_SET_EXTERNAL_VIDEO_SOURCE, "{\"code\":-1,\"msg\":\"failed\"}\n", ""},
      {AGENT_CMD_SET_EXTERNAL_AUDIO_SOURCE, R"({"enable":true,"sampleRate":-1})", true,
       AGENT_ACK_SET_EXTERNAL_AUDIO_SOURCE, "{\"code\":-1,\"msg\":\"failed\"}\n", ""},
      {AGENT_CMD_SET_EXTERNAL_AUDIO_VOLUME, "not json", true,
       AGENT_ACK_SET_EXTERNAL_AUDIO_VOLUME, "{\"code\":-1,\"msg\":\"failed\"}\n", ""},
      {AGENT_CMD_SET_SUB_AUDIO_USERIDS, many_ids, true, 0, "",
       "SetSubscribeAudioUids 10 u0,u1,u2,u3,u4,u5,u6,u7,u8,u9"},
      {AGENT_CMD_SET_SUB_VIDEO_USERIDS, R"({"userids":"u1"})", true, 0, "",
       "SetSubscribeVideoUids 0 "},
      {AGENT_CMD_ADD_WATERMARK, R"({"sourceType":[1]})", true, AGENT_ACK_ADD_WATERMARK, "", ""},
      {AGENT_CMD_ADD_WATERMARK, R"({"sourceType":1,"options":"x"})", true,
       AGENT_ACK_ADD_WATERMARK, "", ""},
      {AGENT_CMD_ADD_WATERMARK, R"({"imageUrl":"/w.png"})", true, AGENT_ACK_ADD_WATERMARK, "",
       ""},
      {AGENT_CMD_CLEAR_WATERMARK, R"({"sourceType":{}})", true, AGENT_ACK_CLEAR_WATERMARK, "",
       ""},
      {AGENT_CMD_MEDIA_PLAYER_START, R"({"index":"0"})", true, AGENT_ACK_MEDIA_PLAYER_START,
       "{\"code\":-1,\"msg\":\"failed\"}\n", ""},
      {AGENT_CMD_MEDIA_PLAYER_START, R"({"index":-3})", true, AGENT_ACK_MEDIA_PLAYER_START,
       "{\"code\":-3,\"msg\":\"failed\"}\n", ""},
      {AGENT_CMD_MEDIA_PLAYER_START, "{}", true, AGENT_ACK_MEDIA_PLAYER_START,
       "{\"code\":-1,\"msg\":\"failed\"}\n", ""},
      {AGENT_CMD_MEDIA_PLAYER_START, "[0]", true, AGENT_ACK_MEDIA_PLAYER_START, "", ""},
      {AGENT_CMD_MEDIA_PLAYER_SEEK, R"({"index":1,"position":"end"})", true,
       AGENT_ACK_MEDIA_PLAYER_CONTROL, "{\"code\":1,\"msg\":\"failed\"}\n", ""},
      {AGENT_CMD_MEDIA_PLAYER_SET_VOLUME, R"({"index":1,"mediaPlayerSetVolume":1e30})", true,
       AGENT_ACK_MEDIA_PLAYER_SET_VOLUME, "{\"code\":1,\"msg\":\"failed\"}\n", ""},
      {AGENT_CMD_MEDIA_PLAYER_LOAD_RES, R"({"index":0,"mediaPlayerLoadRes":["/m.mp4"]})", true,
       AGENT_ACK_MEDIA_PLAYER_LOAD_RES, "{\"code\":0,\"msg\":\"failed\"}\n", ""},
      {AGENT_CMD_SET_AUDIO_PROFILE, "not json", true, AGENT_ACK_SET_AUDIO_PROFILE, "", ""},
      {AGENT_CMD_SET_AUDIO_PROFILE, R"({"audiotype":"loud"})", true,
       AGENT_ACK_SET_AUDIO_PROFILE, "{\"code\":-1,\"msg\":\"failed\"}\n", ""},
      {AGENT_CMD_SET_AUDIO_PROFILE, "{}", true, AGENT_ACK_SET_AUDIO_PROFILE,
       "{\"code\":-1,\"msg\":\"failed\"}\n", ""},
      // Without its NUL the body is still read, and never read past its end.
      {AGENT_CMD_SET_AUDIO_PROFILE, R"({"audiotype":2})", false, AGENT_ACK_SET_AUDIO_PROFILE,
       "{\"code\":0,\"msg\":\"\"}\n", "SetAudioProfile 2"},
      // No payload at all: "no data", no answer.
      {AGENT_CMD_SET_AUDIO_PROFILE, "", false, AGENT_ACK_SET_AUDIO_PROFILE, "", ""},
      {AGENT_CMD_PUSH_VIDEO_FRAME, "", false, 0, "", ""},
      {AGENT_CMD_PUSH_VIDEO_FRAME, R"({"sourcetype":[]})", true, 0, "", ""},
      // Ids nobody handles.
      {0x14, "{}", true, 0, "", ""},
      {0x1C, "{}", true, 0, "", ""},
      {0x40, "{}", true, 0, "", ""},
      // A member of the wrong type calls nothing; absent ones keep their defaults.
      {AGENT_CMD_START_AUDIO_MIXING, R"({"filepath":"/t.wav","cycles":"many"})", true,
       AGENT_ACK_AUDIO_MIXING, "{\"code\":-1,\"msg\":\"\"}\n", ""},
      {AGENT_CMD_PLAY_AUDIO_EFFECT, R"({"soundid":3})", true, AGENT_ACK_AUDIO_MIXING,
       "{\"code\":0,\"msg\":\"PlayAudioEffect\"}\n", "PlayAudioEffect 3  1 1"},
  };
  for (const Case& c : kCases) {
    // Cut to 60 characters so that a failure does not print the million-byte body.
    SCOPED_TRACE(c.body.substr(0, 60));
    const size_t from = session.TraceSize();
    uint32_t seq = c.with_nul ? session.client().Send(c.cmd, c.body)
                              : session.client().SendRaw(c.cmd, c.body.data(),
                                                         static_cast<uint32_t>(c.body.size()));
    ASSERT_NE(0u, seq);
    // Serves twice: it proves that the process survived this body, and it makes sure that an
    // answer or call not seen below did not happen.
    ASSERT_TRUE(session.Sync()) << "the service no longer answers";
    if (c.answer_cmd) {
      EXPECT_EQ(c.answer, session.AnswerTo(c.answer_cmd, seq));
    }
    std::vector<std::string> calls = session.CallsSince(from);
    if (c.call.empty()) {
      // The streamed part is evaluated only when the check fails, so front() is not called on an
      // empty list.
      EXPECT_TRUE(calls.empty()) << calls.front();
    } else {
      // Exactly one call with exactly these arguments; an extra call fails as well.
      EXPECT_EQ(std::vector<std::string>{Call(c.call)}, calls);
    }
  }
  // Answers that were looked for have been taken out by now. What is left would be one that no row
  // foresaw, such as a reply to an unknown command id.
  EXPECT_TRUE(session.client().Empty()) << "an answer nobody expected";
}

TEST(CarrierRequestsTest, JoinBodiesOfTheWrongShapeStillJoinWithDefaults) {
  Session session({"JoinDelayMs=0"});
  ASSERT_TRUE(session.Start());
  // Only the channel has the wrong type, yet the user id, a proper string, is dropped with it: one
  // bad member sends the whole auth part back to its defaults.
  uint32_t seq = session.client().Send(AGENT_CMD_JOIN_CHANNEL,
                                       R"({"auth":{"channel":["c"],"userid":"u"}})");
  ServiceTestClient::Packet answer;
  ASSERT_TRUE(session.client().WaitFor(AGENT_ACK_JOIN_CHANNEL, seq, &answer));
  std::vector<std::string> calls = session.CallsSince(0);
  ASSERT_GE(calls.size(), 3u);
  // Finding the text at position 0 makes this a prefix check, so the rest of the line, from the
  // nonce length on, is left open.
  EXPECT_EQ(0u, calls[2].find("JoinChannel channel= user= name= token_length=0")) << calls[2];
}

TEST(CarrierRequestsTest, TokenAndNonceAppearInNoLogLine) {
  // Points into the session created in the block below, so it is valid only until that block ends.
  ServiceProcess* service;
  {
    Session session({"JoinDelayMs=0"}, /*merge_stderr=*/true);
    service = &session.service();
    ASSERT_TRUE(session.Start());
    ASSERT_TRUE(session.Join());
    // A pre-init that is no JSON object, and one nested too deep to read.
    session.client().Send(AGENT_CMD_PRE_INIT, "{\"auth\":{\"token\":\"TOKEN-SECRET-9f2\",");
    // Here the marker text stands under a top-level "token", in front of 3000 nested arrays. It
    // must be kept out of the log even though the body cannot be read as a whole.
    session.client().Send(AGENT_CMD_PRE_INIT, "{\"token\":\"NONCE-SECRET-7c1\",\"a\":" +
                                                  std::string(3000, '[') +
                                                  std::string(3000, ']') + "}");
    // Both pre-init requests have been handled, and so logged, before the connection is closed.
    ASSERT_TRUE(session.Sync());
    // Closing the connection makes the service end. Only after its exit can the output be read to
    // the end, so that no late line escapes the search.
    session.client().Close();
    EXPECT_EQ(0, service->WaitExit());
    service->ReadToEnd();
    const std::string log = service->LogText();
    // These checks come first for a reason: they prove that the bodies were logged at all. Without
    // them, a service that logged nothing would pass the search for the marker word.
    EXPECT_NE(std::string::npos, log.find("receive join request data ")) << log;
    EXPECT_NE(std::string::npos, log.find("HandleJoinChannelRequest data: ")) << log;
    EXPECT_NE(std::string::npos, log.find("\"token\":\"******\"")) << log;
    EXPECT_NE(std::string::npos, log.find("pre init request data ")) << log;
    EXPECT_EQ(std::string::npos, log.find("SECRET")) << log;
    // The log text and the captured output lines are held apart, so both are searched.
    for (const std::string& line : service->lines())
      EXPECT_EQ(std::string::npos, line.find("SECRET")) << line;
  }
}

TEST(CarrierRequestsTest, EngineEventsReachTheLibraryAsTheirPackets) {
  // "JoinEvents=1" makes the fake engine report its fixed series of events after the join.
  Session session({"JoinDelayMs=0", "JoinEvents=1"});
  ASSERT_TRUE(session.Start());
  ASSERT_TRUE(session.Join());
  struct Expected {
    uint16_t cmd;
    const char* body;
  };
  // The order is part of the expectation, since Next takes the packets as they arrive. Bodies are
  // compared as exact text, so the order of the keys counts too. The duration of 5000000000 does
  // not fit in 32 bits and so shows that it is not cut short.
  const Expected kNotifications[] = {
      {AGENT_NOTIFY_REMOTE_USER_ONLINE, "{\"userid\":\"u1\"}\n"},
      {AGENT_NOTIFY_REMOTE_USER_OFFLINE, "{\"userid\":\"u1\"}\n"},
      {AGENT_ACK_PUBLISH, "{\"code\":0,\"published\":1}\n"},
      {AGENT_NOTIFY_BYE, "{\"code\":42,\"msg\":\"failed\"}\n"},
      {AGENT_NOTIFY_WARNING, "{\"code\":260,\"msg\":\"warning\"}\n"},
      {AGENT_NOTIFY_MEDIA_PLAYER_STATE, "{\"index\":0,\"state\":3}\n"},
      {AGENT_NOTIFY_MEDIA_PLAYER_EVENT, "{\"code\":5,\"event\":2,\"index\":0}\n"},
      {AGENT_NOTIFY_MEDIA_PLAYER_PROGRESS, "{\"index\":0,\"progress\":1234}\n"},
      {AGENT_NOTIFY_MEDIA_PLAYER_DURATION, "{\"duration\":5000000000,\"index\":0}\n"},
      {AGENT_NOTIFY_MEDIA_PLAYER_VIDEO_INFO, "{\"fps\":25,\"height\":480,\"index\":0,\"width\":640}\n"},
  };
  uint32_t last_seq = 0;
  for (const Expected& e : kNotifications) {
    ServiceTestClient::Packet packet;
    ASSERT_TRUE(session.client().Next(&packet));
    EXPECT_EQ(e.cmd, packet.header.cmd);
    EXPECT_EQ(e.body, packet.text());
    // Starting from 0, this asks for seqs that are not zero and keep rising; they need not be
    // consecutive.
    EXPECT_GT(packet.header.seq, last_seq) << "a fresh seq per notification";
    last_seq = packet.header.seq;
  }
  ServiceTestClient::Packet audio;
  ASSERT_TRUE(session.client().Next(&audio));
  EXPECT_EQ(AGENT_MEDIA_AUDIO_FRAME, audio.header.cmd);
  // Media frames carry seq 0, unlike the notifications above.
  EXPECT_EQ(0u, audio.header.seq);
  EXPECT_EQ(16000u, audio.header.param1);
  EXPECT_EQ(1u, audio.header.param2 & 0xFFFF);
  // 160 samples of two bytes each; the assertion also keeps the copying below inside the payload.
  ASSERT_EQ(320u, audio.payload.size());
  for (int i = 0; i < 160; ++i) {
    int16_t sample;
    // The sample is copied out because the payload's bytes need not be aligned for a 16-bit read.
    // Sample i must be 3 * i, so the last one is 477.
    memcpy(&sample, audio.payload.data() + 2 * i, 2);
    ASSERT_EQ(i * 3, sample);
  }
  ServiceTestClient::Packet video;
  ASSERT_TRUE(session.client().Next(&video));
  EXPECT_EQ(AGENT_MEDIA_DATA_FRAME, video.header.cmd);
  EXPECT_EQ(0u, video.header.seq);
  EXPECT_EQ(3u, video.header.param2);
  // Seven bytes stand in front of the 100 bytes of the frame.
  ASSERT_EQ(107u, video.payload.size());
  // The length is given because the text contains NULs, at which a plain literal would be cut off.
  // The first four bytes hold 3, lowest byte first, which is the size of "u1" with its NUL; the id
  // itself follows.
  EXPECT_EQ(std::string("\x03\x00\x00\x00u1\x00", 7), video.payload.substr(0, 7));
  for (int i = 0; i < 100; ++i) ASSERT_EQ(i, static_cast<uint8_t>(video.payload[7 + i]));
}

// The value of `key=<n>` in the fake engine's trace line that starts with
// `start`; -1 when there is none.
int TraceValue(const ServiceProcess& service, const std::string& start, const std::string& key) {
  for (const std::string& line : service.TraceLines()) {
    if (line.rfind(start, 0) != 0) continue;
    size_t at = line.find(key + "=");
    // Skips the key and its "=", and atoi then stops at the first character that is no digit. A
    // line with the right start but without the key is passed over, and the search goes on.
    if (at != std::string::npos) return atoi(line.c_str() + at + key.size() + 1);
  }
  // The callers expect 0 or at least 1, so a trace line that was never written fails their checks
  // and does not pass as a zero.
  return -1;
}

// The room's bye ends the service: the bye goes out first, then the teardown
// stops the worker thread, destroys the engine while the server (its
// listening and its connected socket) still exists, and only then closes it.
TEST(CarrierRequestsTest, ByeEndsTheServiceInTeardownOrder) {
  // The fake engine is told to report a bye with code 31 once the join is done.
  Session session({"JoinDelayMs=0", "ByeAfterJoin=31"});
  ASSERT_TRUE(session.Start());
  ASSERT_TRUE(session.Join());
  ServiceTestClient::Packet packet;
  ASSERT_TRUE(session.client().Next(&packet));
  EXPECT_EQ(AGENT_NOTIFY_BYE, packet.header.cmd);
  EXPECT_EQ("{\"code\":31,\"msg\":\"failed\"}\n", packet.text());
  // What the engine reports while it is destroyed still reaches the library.
  ASSERT_TRUE(session.client().Next(&packet, 3000));
  EXPECT_EQ(AGENT_NOTIFY_BYE, packet.header.cmd);
  // The engine reports this code while it is being destroyed. That the packet arrives shows that
  // the connection was still open then.
  EXPECT_EQ("{\"code\":" + std::to_string(FakeLinuxEngine::kDestroyedCode) +
                ",\"msg\":\"failed\"}\n",
            packet.text());
  // The connection may close only after both byes have been delivered, which the two reads above
  // have established.
  EXPECT_TRUE(session.client().WaitDisconnected(3000));
  EXPECT_EQ(0, session.service().WaitExit(3000));
  // The worker thread must have ended before the engine is destroyed; otherwise a queued request
  // could still call into it.
  EXPECT_EQ(0, TraceValue(session.service(), "Destroyed", "worker_alive"));
  // Both the listening and the connected socket must still be open when the engine goes, hence at
  // least two.
  EXPECT_GE(TraceValue(session.service(), "Destroyed", "sockets"), 2);
  session.service().ReadToEnd();
  const std::vector<std::string>& lines = session.service().lines();
  // The whole line must match, with the blank at its end.
  auto release = std::find(lines.begin(), lines.end(), "leave room and release, result -1 ");
  ASSERT_NE(lines.end(), release);
  // There must be at least two more lines: the one compared next and a later one to close the log.
  ASSERT_LT(release + 2, lines.end());
  EXPECT_EQ("release carrier", *(release + 1));
  EXPECT_EQ("vyracarrier release complete ", lines.back());
}

TEST(CarrierRequestsTest, DisconnectEndsTheServiceAfterTheWorkerStopped) {
  Session session({"JoinDelayMs=0"});
  ASSERT_TRUE(session.Start());
  ASSERT_TRUE(session.Join());
  // No bye and no leave this time: losing the client alone must bring the service to an orderly
  // end with exit code 0.
  session.client().Close();
  EXPECT_EQ(0, session.service().WaitExit(3000));
  EXPECT_EQ(0, TraceValue(session.service(), "Destroyed", "worker_alive"));
  // One socket is enough here, not two as after a bye, because the client has already closed its
  // connection.
  EXPECT_GE(TraceValue(session.service(), "Destroyed", "sockets"), 1);
}

}  // namespace
