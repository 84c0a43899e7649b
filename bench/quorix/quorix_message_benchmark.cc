// Messages per second through the signalling reader and writers: a join
// answer, a publish request and answer with a 4 KB SDP, and a long-poll
// answer carrying several pushes.

#include <string>
#include <vector>

#include "benchmark/benchmark.h"
#include "ua/signal/quorix/quorix_http_body_codec.h"
#include "ua/signal/quorix/quorix_message.h"
#include "ua/signal/quorix/quorix_message_codec.h"

namespace {

// About 4 KB of SDP, as an offer with audio and simulcast video carries.
std::string MakeSdp() {
  std::string sdp = "v=0\r\no=- 4611731400430051336 2 IN IP4 127.0.0.1\r\ns=-\r\nt=0 0\r\n";
  sdp += "a=group:BUNDLE audio video\r\nm=audio 9 UDP/TLS/RTP/SAVPF 127 111 103\r\n";
  // The size is tested between whole groups of three lines, so no payload type is cut short and
  // the text ends at or slightly past 4096 bytes.
  for (int pt = 96; sdp.size() < 4096; ++pt) {
    sdp += "a=rtpmap:" + std::to_string(pt) + " H264/90000\r\n";
    sdp += "a=rtcp-fb:" + std::to_string(pt) + " nack pli\r\n";
    sdp += "a=fmtp:" + std::to_string(pt) +
           " level-asymmetry-allowed=1;packetization-mode=1;profile-level-id=42e01f\r\n";
  }
  return sdp;
}

// The SDP as a JSON string literal body.
std::string Escaped(const std::string& text) {
  // Escapes CR and LF alone, which suffices for MakeSdp's text; input with quotes, backslashes or
  // other control characters would give invalid JSON. The caller adds the surrounding quotes.
  std::string out;
  for (char c : text) {
    if (c == '\r')
      out += "\\r";
    else if (c == '\n')
      out += "\\n";
    else
      out += c;
  }
  return out;
}

std::string JoinAnswer() {
  // Adjacent raw literals join into one string, so the source line breaks do not enter the JSON.
  return R"({"code":0,"server":1,"data":{"userid":"u1","session":"s-8f2a","tid":"Qx8f2Lk9aZ01",)"
         R"("routers":["turn:127.0.0.1:3478","turn:127.0.0.2:3478"],"servers":["127.0.0.1"],)"
         R"("agentuid":"agent-1","peers":[{"userid":"u2","displayname":"Bob","session":"s2"},)"
         R"({"userid":"u3","displayname":"Eve","session":"s3"}],"sessions":3}})";
}

std::string PublishAnswer() {
  // The SDP goes through Escaped because a JSON string may not hold raw line breaks.
  return R"({"code":0,"data":{"callid":"pub-1","tid":"Qx8f2Lk9aZ02","jsep":{"type":"answer","sdp":")" +
         Escaped(MakeSdp()) + R"("}}})";
}

// Wraps six complete messages, each with its own code and data, in one datalist. Each push
// describes an audio and a video stream, so a pass reads twelve streams.
std::string LongPollAnswer() {
  std::string text = R"({"code":0,"data":{"datalist":[)";
  for (int i = 0; i < 6; ++i) {
    // The comma goes before each entry but the first, since JSON allows none after the last.
    if (i)
      text += ",";
    // The key is "Tid" here but "tid" in the direct answers, and "displayName" here but
    // "displayname" in the join answer.
    text += R"({"code":0,"data":{"event":"publishers","Tid":"push-)" + std::to_string(i) +
            R"(","publishers":[{"userid":"u)" + std::to_string(i) +
            R"(","session":"s","callid":"c","displayName":"D","streams":[)"
            R"({"mslabel":"quorix_stream","label":"audio","type":"audio","state":"active","temporalLayers":0,"substreams":0,"videoprofile":"","audioprofile":"music"},)"
            R"({"mslabel":"quorix_stream","label":"video","type":"video","state":"active","temporalLayers":3,"substreams":3,"videoprofile":"720p","audioprofile":""}]}]}})";
  }
  return text + "]}}";
}

void BM_ReadJoinAnswer(benchmark::State& state) {
  const std::string text = JoinAnswer();
  for (auto _ : state) {
    // A new message per pass keeps fields of an earlier parse out of the next one; its
    // construction and destruction are part of the time.
    QuorixMessage message;
    benchmark::DoNotOptimize(message.Parse(text));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReadJoinAnswer);

void BM_ReadPublishAnswer(benchmark::State& state) {
  const std::string text = PublishAnswer();
  for (auto _ : state) {
    QuorixMessage message;
    benchmark::DoNotOptimize(message.Parse(text));
  }
  state.SetItemsProcessed(state.iterations());
  // Counts the escaped JSON text, which is longer than the SDP inside: each line ending takes four
  // bytes instead of two.
  state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_ReadPublishAnswer);

// Split and read every push, as a session does with a long-poll answer.
void BM_ReadLongPollAnswer(benchmark::State& state) {
  const std::string text = LongPollAnswer();
  // Counts the parts actually returned by the split, so the rate is per push and not per long-poll
  // answer.
  int64_t messages = 0;
  for (auto _ : state) {
    for (const std::string& part : ParseLongPollDataList(text)) {
      QuorixMessage message;
      benchmark::DoNotOptimize(message.Parse(part));
      ++messages;
    }
  }
  state.SetItemsProcessed(messages);
}
BENCHMARK(BM_ReadLongPollAnswer);

JoinDirectInfo SampleJoin() {
  JoinDirectInfo join;
  join.room = "room-1";
  join.userid = "u1";
  join.appid = "app";
  join.nonce = "nonce";
  // A constant instead of the clock, so each run writes the same bytes.
  join.timestamp = 1700000000;
  join.token = "token";
  join.session = "s-8f2a";
  join.displayName = "Ann";
  return join;
}

// Shared by the envelope and body writers. The values are matched to the fields by position, so
// they depend on the member order of PublishStreamInfo.
const std::vector<PublishStreamInfo> kStreams = {
    {"quorix_stream", "audio", "audio", "active", 0, 0, "", "music"},
    {"quorix_stream", "video", "video", "active", 3, 3, "720p", ""}};

void BM_WriteJoin(benchmark::State& state) {
  auto codec = CreateQuorixMessageCodec();
  const JoinDirectInfo join = SampleJoin();
  for (auto _ : state)
    benchmark::DoNotOptimize(codec->BuildJoin(join, "Qx8f2Lk9aZ01"));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WriteJoin);

void BM_WritePublishEnvelope(benchmark::State& state) {
  auto codec = CreateQuorixMessageCodec();
  // Runs once before the loop with its result dropped. BuildPublish is passed no room, user or
  // session, so the join is the only call here that gives the codec those values.
  codec->BuildJoin(SampleJoin(), "Qx8f2Lk9aZ01");
  const std::string sdp = MakeSdp();
  for (auto _ : state)
    benchmark::DoNotOptimize(
        codec->BuildPublish("Qx8f2Lk9aZ02", kStreams, "pub-1", "offer", sdp));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WritePublishEnvelope);

// Needs no preceding join, and passes neither a tid nor a call id, unlike the envelope benchmark.
void BM_WritePublishBody(benchmark::State& state) {
  auto codec = CreateQuorixHttpBodyCodec();
  const std::string sdp = MakeSdp();
  for (auto _ : state)
    benchmark::DoNotOptimize(codec->BuildPublishBody(kStreams, "offer", sdp));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WritePublishBody);

// The input is tiny and constant, so this shows the fixed cost of writing a body.
void BM_WritePushResponseBody(benchmark::State& state) {
  auto codec = CreateQuorixHttpBodyCodec();
  for (auto _ : state)
    benchmark::DoNotOptimize(codec->BuildPushResponseBody(0, "publishers"));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WritePushResponseBody);

}  // namespace
