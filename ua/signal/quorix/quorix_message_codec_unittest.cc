/*
 * Pins the exact text that the codec's builders return for fixed inputs, so member order, left-out
 * members and escaping are all part of what is checked. One sample join and one sample request
 * feed the table test, where Build runs through the kinds on a single codec and the expected texts
 * are pieced together from raw-string macros. The other tests call builders directly to cover the
 * join's mappings, the record kept from the last BuildJoin, the trimming of candidate text and
 * empty arguments.
 */
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "ua/base/jtree.h"
#include "ua/signal/quorix/quorix_jq_check.h"
#include "ua/signal/quorix/quorix_message_codec.h"

namespace {

// What the peer-connection client writes for a local candidate.
const char kCandidateJson[] =
    "{\"candidate\":\"candidate:842163049 1 udp 1677729535 127.0.0.1 54321 typ "
    "srflx raddr 0.0.0.0 rport 0 generation 0 ufrag abcd network-cost "
    "999\",\"sdpMLineIndex\":0,\"sdpMid\":\"audio\"}\n";

// tcpTurn, enable1v1Singlestream and subSuperStreamEnable are left at their defaults, which the
// expected texts show as false. Changing a value here means changing the macros and the join row
// that spell it out.
JoinDirectInfo SampleJoin() {
  JoinDirectInfo join;
  join.room = "room1";
  join.userid = "u1";
  join.appid = "app";
  join.nonce = "N";
  join.timestamp = 1700000000;
  join.token = "T";
  join.session = "S";
  join.tokenSid = true;
  join.displayName = "Ann";
  join.downlinkSimulcastCamera = true;
  join.channelProfile = 1;
  join.clientRole = 1;
  join.enableVideoAdaptNackRS = true;
  return join;
}

// One request serves all the kinds, so it also holds values that some builders don't use: callee
// is pub9, yet the publish row expects an empty callee.
QuorixWsRequest SampleRequest() {
  QuorixWsRequest r;
  r.joinInfo = SampleJoin();
  r.event = "publishers";
  r.callId = "call1";
  r.callee = "pub9";
  r.candidate = kCandidateJson;
  r.publishStreams = {{"quorix_stream", "audio", "audio", "active", 0, 0, "", ""},
                      {"quorix_stream", "video", "video", "active", 3, 2, "hd", "x"}};
  r.subscribeStreams = {{"quorix_stream", "video", "video", 1, 0, "hd", ""}};
  r.jsepType = "offer";
  r.sdp = "v=0\r\no=- 1 2 IN IP4 127.0.0.1\r\n";
  r.contentType = "text";
  r.content = "hi";
  r.veskToken = true;
  r.status = "busy";
  r.userId = "u1";
  // This is 2 to the power 32, one past the 32-bit range; cut to 32 bits it would print as 0 in
  // the status and roleupdate rows.
  r.seq = 4294967296ull;
  r.servers = {"a.example", "b.example"};
  // Role 2 gives "live" in a role update, though the same number in a join's clientRole gives
  // "interactive".
  r.role = 2;
  return r;
}

// The text ends in a comma with the header object still open. It stops after display-name because
// callid and callee come next in the other non-empty rows, while the join row goes straight on to
// SWITCHES.
#define HEADER_FROM_JOIN                                                       \
  R"("header":{"appid":"app","userid":"u1","room":"room1","session":"S","nonce":"N","timestamp":1700000000,"display-name":"Ann",)"
#define SWITCHES R"("tokensid":true,"tcpturn":false,"token":"T",)"
// There is no trailing comma, since this pair usually ends the header; the reconnect row adds its
// own comma before servers. The stsupdate row writes the pair out because its vesktoken is true.
#define NO_CREDENTIALS R"("vesktoken":false,"brixtoken":false)"
#define PUBLISH_STREAMS                                                                                                                                                      \
  R"("streams":[{"mslabel":"quorix_stream","label":"audio","type":"audio","state":"active","temporalLayers":0,"substreams":0,"videoprofile":"","audioprofile":""},)" \
  R"({"mslabel":"quorix_stream","label":"video","type":"video","state":"active","temporalLayers":3,"substreams":2,"videoprofile":"hd","audioprofile":"x"}])"
// Subscribe streams use the singular keys temporalLayer and substream and carry no state, unlike
// the publish streams, so the two macros can't share text.
#define SUBSCRIBE_STREAMS \
  R"("streams":[{"mslabel":"quorix_stream","label":"video","type":"video","temporalLayer":1,"substream":0,"videoprofile":"hd","audioprofile":""}])"
// In a raw string the backslashes stay as written, so this matches the JSON escapes that stand for
// the CR and LF characters in the sample's sdp.
#define SDP R"("sdp":"v=0\r\no=- 1 2 IN IP4 127.0.0.1\r\n")"

TEST(QuorixMessageCodecTest, BuildsTheEnvelopeOfEveryKind) {
  struct Case {
    QuorixMessageKind kind;
    const char* golden;
  };
  // The rows run in order on one codec, so the join row must stay first: it stores the record from
  // which the later rows' headers are made.
  const Case cases[] = {
      {kQuorixMessageJoin, R"({"messagetype":"join",)" HEADER_FROM_JOIN SWITCHES
          R"("tid":"tid0"},"body":{"configure":{"DownlinkStreamMerge":true,"1v1TccForwardEnable":false,"SubSuperStreamEnable":false,"NEXOSuperClientEnable":true,"EnableVideoNackFECV1":true,"clientrole":"live","channelprofile":"interactive_live"}}})"},
      {kQuorixMessageLeave, R"({"messagetype":"leave",)" HEADER_FROM_JOIN
          R"("callid":"","callee":"",)" SWITCHES R"("tid":"tid1",)" NO_CREDENTIALS
          R"(},"body":{}})"},
      {kQuorixMessagePublish, R"({"messagetype":"publish",)" HEADER_FROM_JOIN
          R"("callid":"call1","callee":"",)" SWITCHES R"("tid":"tid2",)" NO_CREDENTIALS
          R"(},"body":{"jsep":{"type":"offer",)" SDP R"(},)" PUBLISH_STREAMS R"(}})"},
      {kQuorixMessageRepublish, R"({"messagetype":"republish",)" HEADER_FROM_JOIN
          R"("callid":"call1","callee":"",)" SWITCHES R"("tid":"tid3",)" NO_CREDENTIALS
          R"(},"body":{)" PUBLISH_STREAMS R"(}})"},
      {kQuorixMessageUnpublish, R"({"messagetype":"unpublish",)" HEADER_FROM_JOIN
          R"("callid":"call1","callee":"",)" SWITCHES R"("tid":"tid4",)" NO_CREDENTIALS
          R"(},"body":{}})"},
      {kQuorixMessageSubscribe, R"({"messagetype":"subscribe",)" HEADER_FROM_JOIN
          R"("callid":"call1","callee":"pub9",)" SWITCHES R"("tid":"tid5",)" NO_CREDENTIALS
          R"(},"body":{)" SUBSCRIBE_STREAMS R"(}})"},
      {kQuorixMessageAnswer, R"({"messagetype":"answer",)" HEADER_FROM_JOIN
          R"("callid":"call1","callee":"pub9",)" SWITCHES R"("tid":"tid6",)" NO_CREDENTIALS
          R"(},"body":{"jsep":{"type":"offer",)" SDP R"(}}})"},
      {kQuorixMessageResubscribe, R"({"messagetype":"resubscribe",)" HEADER_FROM_JOIN
          R"("callid":"call1","callee":"pub9",)" SWITCHES R"("tid":"tid7",)" NO_CREDENTIALS
          R"(},"body":{)" SUBSCRIBE_STREAMS R"(}})"},
      {kQuorixMessageUnsubscribe, R"({"messagetype":"unsubscribe",)" HEADER_FROM_JOIN
          R"("callid":"call1","callee":"pub9",)" SWITCHES R"("tid":"tid8",)" NO_CREDENTIALS
          R"(},"body":{}})"},
      {kQuorixMessageIceCandidate, R"({"messagetype":"icecandidate",)" HEADER_FROM_JOIN
          R"("callid":"call1","callee":"pub9",)" SWITCHES R"("tid":"tid9",)" NO_CREDENTIALS
          R"(},"body":{"completed":false,"candidate":{"sdpMLineIndex":0,"sdpMid":"audio","candidate":"candidate:842163049 1 udp 1677729535 127.0.0.1 54321 typ srflx raddr 0.0.0.0 rport 0 generation 0 ufrag abcd network-cost 999\",\"sdpMLineIndex\":0,\"sdpMid\":\"audio\"\n"}}})"},
      {kQuorixMessageResponse, R"({"messagetype":"response",)" HEADER_FROM_JOIN
           R"("callid":"","callee":"",)" SWITCHES R"("tid":"tid10",)" NO_CREDENTIALS
           R"(},"body":{"code":0,"data":{"event":"publishers"}}})"},
      {kQuorixMessageMessageRespond, ""},
      {kQuorixMessageUplinkMessage, ""},
      {kQuorixMessageStatus, R"({"messagetype":"status",)" HEADER_FROM_JOIN
           R"("callid":"","callee":"",)" SWITCHES R"("tid":"tid13",)" NO_CREDENTIALS
           R"(},"body":{"event":"statusreport","seq":4294967296,"status":{"userid":"u1","status":"busy"}}})"},
      {kQuorixMessageRoleUpdate, R"({"messagetype":"roleupdate",)" HEADER_FROM_JOIN
           R"("callid":"","callee":"",)" SWITCHES R"("tid":"tid14",)" NO_CREDENTIALS
           R"(},"body":{"seq":4294967296,"clientrole":"live"}})"},
      {kQuorixMessageStsUpdate, R"({"messagetype":"stsupdate",)" HEADER_FROM_JOIN
           R"("callid":"","callee":"",)" SWITCHES
           R"("tid":"tid15","vesktoken":true,"brixtoken":false},"body":{}})"},
      {kQuorixMessageHeartbeat, R"({"messagetype":"heartbeat",)" HEADER_FROM_JOIN
           R"("callid":"","callee":"",)" SWITCHES R"("tid":"tid16",)" NO_CREDENTIALS
           R"(},"body":{}})"},
      {kQuorixMessageReconnect, R"({"messagetype":"reconnect",)" HEADER_FROM_JOIN
           R"("callid":"","callee":"",)" SWITCHES R"("tid":"tid17",)" NO_CREDENTIALS
           R"(,"servers":["a.example","b.example"]},"body":{}})"},
  };
  std::shared_ptr<QuorixMessageCodec> codec = CreateQuorixMessageCodec();
  const QuorixWsRequest request = SampleRequest();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    const std::string text =
        codec->Build(c.kind, request, "tid" + std::to_string(c.kind));
    EXPECT_EQ(c.golden, text);
    if (!text.empty()) {
      EXPECT_TRUE(JqAccepts(text)) << text;
    }
  }
  EXPECT_EQ("", codec->Build(18, request, "t"));
  EXPECT_EQ("", codec->Build(-1, request, "t"));
}

// A join header leaves out userid, room, session, nonce, display-name, token and tid when they are
// empty, but keeps a timestamp of 0 and switches that are false. Headers of the later kinds keep
// their empty texts, as the next test shows.
TEST(QuorixMessageCodecTest, JoinLeavesOutEmptyTextsAndMapsTheSwitches) {
  struct Case {
    int32_t channel_profile;
    int32_t client_role;
    const char* profile_text;
    const char* role_text;
  };
  // Among these values role 1 alone gives live, and profiles 1 and 2 have texts of their own; 0
  // and 7 both fall to communication.
  const Case cases[] = {{2, 1, "cdn_live", "live"},
                        {1, 0, "interactive_live", "interactive"},
                        {0, 2, "communication", "interactive"},
                        {7, -1, "communication", "interactive"}};
  for (const Case& c : cases) {
    JoinDirectInfo join;
    join.appid = "app";
    join.enable1v1Singlestream = true;
    join.subSuperStreamEnable = true;
    join.tcpTurn = true;
    join.channelProfile = c.channel_profile;
    join.clientRole = c.client_role;
    const std::string text = CreateQuorixMessageCodec()->BuildJoin(join, "");
    EXPECT_EQ(std::string(R"({"messagetype":"join","header":{"appid":"app","timestamp":0,"tokensid":false,"tcpturn":true},"body":{"configure":{"DownlinkStreamMerge":false,"1v1TccForwardEnable":true,"SubSuperStreamEnable":true,"NEXOSuperClientEnable":true,"EnableVideoNackFECV1":false,"clientrole":")") +
                  c.role_text + R"(","channelprofile":")" + c.profile_text + R"("}}})",
              text);
  }
}

TEST(QuorixMessageCodecTest, HeadersComeFromTheLastJoin) {
  std::shared_ptr<QuorixMessageCodec> codec = CreateQuorixMessageCodec();
  // Before any join the join members are present and empty.
  EXPECT_EQ(
      R"({"messagetype":"heartbeat","header":{"appid":"","userid":"","room":"","session":"","nonce":"","timestamp":0,"display-name":"","callid":"","callee":"","tokensid":false,"tcpturn":false,"token":"","tid":"h0","vesktoken":false,"brixtoken":false},"body":{}})",
      codec->BuildHeartbeat("h0"));

  JoinDirectInfo first = SampleJoin();
  codec->BuildJoin(first, "j1");
  // Unlike a join, a leave keeps an empty tid as a present member. The text is held on to so that
  // it can be looked at again after the second join.
  const std::string leave = codec->BuildLeave("");
  EXPECT_NE(std::string::npos, leave.find(R"("appid":"app")"));
  EXPECT_NE(std::string::npos, leave.find(R"("tid":"")"));

  // The second join replaces the record as a whole rather than filling gaps from the first: its
  // empty displayName turns "Ann" into an empty display-name instead of leaving the old value.
  JoinDirectInfo second = SampleJoin();
  second.appid = "app2";
  second.session = "S2";
  second.displayName = "";
  codec->BuildJoin(second, "j2");
  EXPECT_EQ(
      R"({"messagetype":"heartbeat","header":{"appid":"app2","userid":"u1","room":"room1","session":"S2","nonce":"N","timestamp":1700000000,"display-name":"","callid":"","callee":"","tokensid":true,"tcpturn":false,"token":"T","tid":"h1","vesktoken":false,"brixtoken":false},"body":{}})",
      codec->BuildHeartbeat("h1"));
  // A request built before keeps what it had.
  EXPECT_NE(std::string::npos, leave.find(R"("session":"S")"));
}

TEST(QuorixMessageCodecTest, IceCandidateBodies) {
  std::shared_ptr<QuorixMessageCodec> codec = CreateQuorixMessageCodec();
  // The leading brace closes the header, so what follows is the body's value plus the brace that
  // closes the message; that accounts for the last brace in the expected texts below.
  const char* const kTail = R"(},"body":)";
  auto body_of = [&](const std::string& text) {
    return text.substr(text.find(kTail) + strlen(kTail));
  };
  EXPECT_EQ(R"({"completed":true}})",
            body_of(codec->BuildIceCandidate("t", true, kCandidateJson, "c", "")));
  // Empty candidate text drops only the inner candidate member. Index 0 and mid "audio" are still
  // written, so they don't come from the argument.
  EXPECT_EQ(R"({"completed":false,"candidate":{"sdpMLineIndex":0,"sdpMid":"audio"}}})",
            body_of(codec->BuildIceCandidate("t", false, "", "c", "")));
  // Without the prefix or the brace only what is found goes.
  EXPECT_EQ(R"({"completed":false,"candidate":{"sdpMLineIndex":0,"sdpMid":"audio","candidate":"candidate:1 x"}}})",
            body_of(codec->BuildIceCandidate("t", false, "candidate:1} x", "c", "")));
  const std::string real =
      codec->BuildIceCandidate("t", false, kCandidateJson, "c", "e");
  EXPECT_TRUE(JqAccepts(real));
  // The candidate line leads the text that is sent; the rest of the client's
  // JSON follows without its closing brace.
  JTreeValue* tree = jtree_parse(real.c_str());
  // Parsing undoes the JSON escapes, so the expected text below has a plain quote and newline
  // where the table's golden has backslash sequences.
  const char* sent =
      jtree_path_string(jtree_value_object(tree), "body.candidate.candidate");
  ASSERT_TRUE(sent);
  EXPECT_EQ(std::string("candidate:842163049 1 udp 1677729535 127.0.0.1 54321 typ "
                        "srflx raddr 0.0.0.0 rport 0 generation 0 ufrag abcd "
                        "network-cost 999\",\"sdpMLineIndex\":0,\"sdpMid\":\"audio\"\n"),
            sent);
  jtree_free(tree);
}

TEST(QuorixMessageCodecTest, BuildersWithEmptyArguments) {
  std::shared_ptr<QuorixMessageCodec> codec = CreateQuorixMessageCodec();
  codec->BuildJoin(SampleJoin(), "");
  const std::string publish = codec->BuildPublish("", {}, "", "", "");
  EXPECT_NE(std::string::npos,
            publish.find(R"("body":{"jsep":{"type":"","sdp":""},"streams":[]}})"));
  EXPECT_NE(std::string::npos, publish.find(R"("callid":"","callee":"")"));
  // An empty server list leaves the member out altogether, whereas the empty stream list above is
  // written as an empty array.
  EXPECT_EQ(std::string::npos, codec->BuildReconnect("r", {}).find("servers"));
  EXPECT_NE(std::string::npos,
            codec->BuildResponse("t", -3, "").find(R"("body":{"code":-3,"data":{"event":""}})"));
  EXPECT_NE(std::string::npos,
            codec->BuildRoleUpdate("t", 1, 0).find(R"("clientrole":"interactive")"));
  EXPECT_NE(std::string::npos, codec->BuildRoleUpdate("t", 1, -4).find(R"("clientrole":"live")"));
  // These two give no text even when called directly with non-empty arguments, so the empty
  // results in the table don't depend on the sample request.
  EXPECT_EQ("", codec->BuildUplinkMessage("t", 0, "e", "text", "c"));
  EXPECT_EQ("", codec->BuildMessageRespond("t", "text", "c"));
  // A fresh message writes no messagetype or header, but body appears as an empty object even
  // though nothing was set.
  std::shared_ptr<QuorixMessage> message = codec->CreateMessage();
  EXPECT_EQ(R"({"body":{}})", message->ToJson(false));
}

}  // namespace
