#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "ua/signal/quorix/quorix_jq_check.h"
#include "ua/signal/quorix/quorix_message.h"

namespace {

QuorixText T(const char* text) { return std::make_shared<std::string>(text); }
QuorixFlag F(bool flag) { return std::make_shared<bool>(flag); }

struct WriteCase {
  const char* name;
  std::function<void(QuorixMessage*)> fill;
  const char* envelope;
  const char* body;
};

TEST(QuorixMessageWriterTest, WritesPresentMembersInKeyOrder) {
  const std::vector<WriteCase> cases = {
      {"nothing present", [](QuorixMessage*) {}, R"({"body":{}})", R"({})"},
      {"messagetype only",
       [](QuorixMessage* m) { m->SetMessageType(T("heartbeat")); },
       R"({"messagetype":"heartbeat","body":{}})", R"({})"},
      {"header with appid only",
       [](QuorixMessage* m) {
         m->SetMessageType(T("heartbeat"));
         auto header = std::make_shared<QuorixMessageHeader>();
         header->SetAppid(T("app"));
         m->SetHeader(header);
       },
       R"({"messagetype":"heartbeat","header":{"appid":"app"},"body":{}})", R"({})"},
      {"empty header and empty texts",
       [](QuorixMessage* m) {
         m->SetHeader(std::make_shared<QuorixMessageHeader>());
         m->SetContent(T(""));
         m->SetEvent(T(""));
       },
       R"({"header":{},"body":{"content":"","event":""}})",
       R"({"content":"","event":""})"},
      {"numbers",
       [](QuorixMessage* m) {
         m->SetCode(std::make_shared<int32_t>(-1));
         m->SetSeq(std::make_shared<uint64_t>(4294967295u));
       },
       R"({"body":{"code":-1,"seq":4294967295}})", R"({"code":-1,"seq":4294967295})"},
      {"seq above 2^32 and 2^53",
       [](QuorixMessage* m) {
         m->SetSeq(std::make_shared<uint64_t>(9007199254740993ull));
       },
       R"({"body":{"seq":9007199254740992}})", R"({"seq":9007199254740992})"},
      {"false flags",
       [](QuorixMessage* m) {
         m->SetVideo(F(false));
         m->SetAudio(F(true));
         m->SetCompleted(F(false));
       },
       R"({"body":{"video":false,"audio":true,"completed":false}})",
       R"({"video":false,"audio":true})"},
      {"status with status only",
       [](QuorixMessage* m) {
         auto status = std::make_shared<QuorixStatus>();
         status->status = T("busy");
         m->SetStatus(status);
       },
       R"({"body":{"status":{"status":"busy"}}})", R"({"status":{"status":"busy"}})"},
      {"role without its clientrole, configure with one",
       [](QuorixMessage* m) {
         m->SetRole(std::make_shared<QuorixRole>());
         auto configure = std::make_shared<QuorixConfigure>();
         configure->SetClientrole(T("live"));
         m->SetConfigure(configure);
       },
       R"({"body":{"configure":{"clientrole":"live"}}})", R"({})"},
      {"role and plain clientrole go to their own writer",
       [](QuorixMessage* m) {
         auto role = std::make_shared<QuorixRole>();
         role->clientrole = T("live");
         m->SetRole(role);
         m->SetClientrole(T("interactive"));
       },
       R"({"body":{"clientrole":"live"}})", R"({"clientrole":"interactive"})"},
      {"data with mediastatus only",
       [](QuorixMessage* m) {
         auto data = std::make_shared<QuorixMessageData>();
         data->mediastatus =
             std::make_shared<std::vector<std::shared_ptr<QuorixMediaStatus>>>();
         data->tid = T("not written");
         m->SetData(data);
       },
       R"({"body":{"data":{}}})", R"({"data":{}})"},
      {"data members each writer emits",
       [](QuorixMessage* m) {
         auto data = std::make_shared<QuorixMessageData>();
         data->event = T("e");
         data->contentType = T("ct");
         data->content = T("c");
         data->seq = std::make_shared<uint64_t>(7);
         auto slb = std::make_shared<QuorixSlbEntry>();
         slb->url = T("u");
         slb->ips = std::make_shared<std::vector<QuorixText>>();
         auto bare = std::make_shared<QuorixSlbEntry>();
         bare->ips = std::make_shared<std::vector<QuorixText>>(
             std::vector<QuorixText>{T("1.2.3.4")});
         auto no_ips = std::make_shared<QuorixSlbEntry>();
         no_ips->url = T("v");
         data->slb_ips = std::make_shared<std::vector<std::shared_ptr<QuorixSlbEntry>>>(
             std::vector<std::shared_ptr<QuorixSlbEntry>>{slb, bare, no_ips});
         m->SetData(data);
       },
       R"({"body":{"data":{"event":"e","contentType":"ct","content":"c","seq":7}}})",
       R"({"data":{"event":"e","contentType":"ct","content":"c","slb_ips":[{"url":"u","ips":[]},{"ips":["1.2.3.4"]},{"url":"v"}]}})"},
      {"both stream lists: one streams member, the subscribe array",
       [](QuorixMessage* m) {
         auto pub = std::make_shared<QuorixPublishStream>();
         pub->label = T("p");
         m->SetPublishStreams(
             std::make_shared<std::vector<std::shared_ptr<QuorixPublishStream>>>(
                 std::vector<std::shared_ptr<QuorixPublishStream>>{pub}));
         auto sub = std::make_shared<QuorixSubscribeStream>();
         sub->label = T("s");
         sub->temporalLayer = std::make_shared<int32_t>(1);
         m->SetSubscribeStreams(
             std::make_shared<std::vector<std::shared_ptr<QuorixSubscribeStream>>>(
                 std::vector<std::shared_ptr<QuorixSubscribeStream>>{sub}));
         m->SetData(std::make_shared<QuorixMessageData>());
         m->SetCompleted(F(true));
       },
       R"({"body":{"data":{},"streams":[{"label":"s","temporalLayer":1}],"completed":true}})",
       R"({"data":{},"streams":[{"label":"s","temporalLayer":1}]})"},
      {"empty publish list",
       [](QuorixMessage* m) {
         m->SetPublishStreams(
             std::make_shared<std::vector<std::shared_ptr<QuorixPublishStream>>>());
       },
       R"({"body":{"streams":[]}})", R"({"streams":[]})"},
      {"members no writer emits",
       [](QuorixMessage* m) {
         m->SetServer(std::make_shared<uint64_t>(5));
         auto candidate = std::make_shared<QuorixCandidate>();
         candidate->sdpMid = T("audio");
         m->SetCandidate(candidate);
       },
       R"({"body":{"candidate":{"sdpMid":"audio"}}})", R"({})"},
      {"text that is not UTF-8 is left out",
       [](QuorixMessage* m) {
         m->SetContent(T("\xff\xfe"));
         m->SetEvent(T("ok \"quoted\"\n\t\\"));
       },
       R"({"body":{"event":"ok \"quoted\"\n\t\\"}})",
       R"({"event":"ok \"quoted\"\n\t\\"})"},
  };
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(c.name);
    QuorixMessage message;
    c.fill(&message);
    const std::string envelope = message.ToJson(false);
    const std::string body = message.ToBodyJson(false);
    EXPECT_EQ(c.envelope, envelope);
    EXPECT_EQ(c.body, body);
    EXPECT_TRUE(JqAccepts(envelope)) << envelope;
    EXPECT_TRUE(JqAccepts(body)) << body;
  }
}

TEST(QuorixMessageWriterTest, FullHeaderKeepsItsWireOrder) {
  JoinDirectInfo join;
  join.appid = "a";
  join.userid = "u";
  join.room = "r";
  join.session = "s";
  join.nonce = "n";
  join.timestamp = 4294967296u;
  join.displayName = "d";
  join.token = "t";
  join.tokenSid = true;
  auto header = std::make_shared<QuorixMessageHeader>(join);
  header->SetServers(std::make_shared<std::vector<QuorixText>>(
      std::vector<QuorixText>{T("s1"), T("\xc3\x28"), T("s2")}));
  QuorixMessage message;
  message.SetHeader(header);
  const std::string text = message.ToJson(false);
  EXPECT_EQ(
      R"({"header":{"appid":"a","userid":"u","room":"r","session":"s","nonce":"n","timestamp":4294967296,"display-name":"d","callid":"","callee":"","tokensid":true,"tcpturn":false,"token":"t","tid":"","vesktoken":false,"brixtoken":false,"servers":["s1","s2"]},"body":{}})",
      text);
  EXPECT_TRUE(JqAccepts(text));

  // A present empty server list still gives the key.
  header->SetServers(std::make_shared<std::vector<QuorixText>>());
  header->SetTokensid(nullptr);
  EXPECT_NE(std::string::npos, message.ToJson(false).find(R"("brixtoken":false,"servers":[]})"));
  EXPECT_EQ(std::string::npos, message.ToJson(false).find("tokensid"));
}

TEST(QuorixMessageWriterTest, PrettyFormIndentsByFourSpaces) {
  QuorixMessage message;
  message.SetMessageType(T("leave"));
  message.SetCode(std::make_shared<int32_t>(0));
  EXPECT_EQ("{\n    \"messagetype\": \"leave\",\n    \"body\": {\n        \"code\": 0\n    }\n}",
            message.ToJson(true));
  EXPECT_EQ("{\n    \"code\": 0\n}", message.ToBodyJson(true));
  EXPECT_EQ(R"({"messagetype":"leave","body":{"code":0}})", message.ToJson(false));
}

TEST(QuorixMessageWriterTest, ReaderReadsWhatTheBodyWriterWrote) {
  QuorixMessage message;
  message.SetCode(std::make_shared<int32_t>(-7));
  auto jsep = std::make_shared<QuorixJsep>();
  jsep->type = T("answer");
  jsep->sdp = T("v=0\r\na=x:\"y\"\r\n");
  message.SetJsep(jsep);
  message.SetVideo(F(true));
  QuorixMessage read;
  ASSERT_TRUE(read.Parse(message.ToBodyJson(false)));
  EXPECT_EQ(-7, *read.GetCode());
  EXPECT_EQ(*jsep->sdp, *read.GetJsep()->sdp);
  EXPECT_TRUE(*read.GetVideo());
}

TEST(QuorixMessageHeaderTest, JoinHeaderHasEverythingButServers) {
  JoinDirectInfo join;
  join.appid = "a";
  join.tcpTurn = true;
  join.timestamp = 5;
  QuorixMessageHeader header(join);
  EXPECT_EQ("a", *header.GetAppid());
  EXPECT_EQ("", *header.GetUserid());
  EXPECT_EQ("", *header.GetCallid());
  EXPECT_EQ("", *header.GetCallee());
  EXPECT_EQ("", *header.GetTid());
  EXPECT_FALSE(*header.GetVesktoken());
  EXPECT_FALSE(*header.GetBrixtoken());
  EXPECT_FALSE(*header.GetTokensid());
  EXPECT_TRUE(*header.GetTcpturn());
  EXPECT_EQ(5u, *header.GetTimestamp());
  EXPECT_FALSE(header.GetServers());
  QuorixMessageHeader empty;
  EXPECT_FALSE(empty.GetAppid());
  EXPECT_FALSE(empty.GetTimestamp());
}

}  // namespace

namespace {

// The independent check above must be able to say no.
TEST(QuorixJqCheckTest, RefusesWhatIsNotJson) {
  EXPECT_TRUE(JqAccepts(R"({"a":[1,"x"]})"));
  EXPECT_FALSE(JqAccepts(R"({"a":)"));
  EXPECT_FALSE(JqAccepts(R"({"a":1}})"));
}

}  // namespace
