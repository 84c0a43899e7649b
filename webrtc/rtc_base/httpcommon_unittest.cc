/*
 * Checks how HTTP authentication challenges are split into attributes and how they are answered.
 * The parser tests compare whole attribute lists, while the answer tests go through Authenticate
 * and look at the result code, the response text and the context. The context carries state from
 * one call to the next, so reusing it means a repeated attempt and a null one means a first
 * attempt.
 */
#include "webrtc/rtc_base/httpcommon.h"

#include <string.h>

#include <regex>

#include "gtest/gtest.h"

namespace rtc {
namespace {

// A word without '=' becomes a name with an empty value, which is how the scheme itself shows up:
// Basic realm="kiv" gives Basic with no value, then realm with kiv. Commas and escaped quotes
// inside a quoted value belong to it, and an unclosed quote runs to the end of the text.
TEST(HttpParseAttributesTest, SplitsChallengesIntoNamesAndValues) {
  struct Case {
    const char* text;
    HttpAttributeList expected;
  };
  const Case cases[] = {
      {"Basic realm=\"kiv\"", {{"Basic", ""}, {"realm", "kiv"}}},
      {"Digest realm=\"a b\", nonce=\"x\\\"y\", qop=\"auth,auth-int\"",
       {{"Digest", ""}, {"realm", "a b"}, {"nonce", "x\"y"},
        {"qop", "auth,auth-int"}}},
      // Base64 padding stays in the token.
      {"Negotiate abc==", {{"Negotiate", ""}, {"abc==", ""}}},
      {"a=b,c=d", {{"a", "b"}, {"c", "d"}}},
      {"  k=v , m=n  ", {{"k", "v"}, {"m", "n"}}},
      {"x=\"unterminated", {{"x", "unterminated"}}},
      {"trailing\\", {{"trailing\\", ""}}},
      {"", {}},
  };
  for (const Case& c : cases) {
    HttpAttributeList parsed;
    HttpParseAttributes(c.text, strlen(c.text), &parsed);
    EXPECT_EQ(c.expected, parsed) << c.text;
  }
}

TEST(HttpParseAttributesTest, QuoteEscapesQuotesAndBackslashes) {
  // Without the C++ escaping, a"b\c turns into "a\"b\\c".
  EXPECT_EQ("\"a\\\"b\\\\c\"", quote("a\"b\\c"));
  EXPECT_EQ("\"\"", quote(""));
}

// Fixes the request and the password, so that tests vary the challenge, the user and the context
// they own.
HttpAuthResult Authenticate(const std::string& challenge,
                            const std::string& user,
                            std::unique_ptr<HttpAuthContext>* context,
                            std::string* response,
                            std::string* method) {
  return HttpAuthenticate(challenge.data(), challenge.size(), SocketAddress(),
                          "CONNECT", "/", user,
                          CryptString(InsecureCryptStringImpl("pw")), context,
                          response, method);
}

TEST(HttpAuthenticateTest, BasicAnswersOnceWithTheServersSpelling) {
  std::unique_ptr<HttpAuthContext> context;
  std::string response, method;
  EXPECT_EQ(HAR_RESPONSE,
            Authenticate(" BASIC realm=\"r\"", "alice", &context, &response,
                         &method));
  EXPECT_EQ("BASIC", method);
  EXPECT_EQ("BASIC YWxpY2U6cHc=", response);  // alice:pw
  // Fatal on purpose, as the next line dereferences the context.
  ASSERT_NE(nullptr, context);
  EXPECT_EQ("BASIC", context->auth_method);
  // The same method again: the answer was refused.
  EXPECT_EQ(HAR_CREDENTIALS, Authenticate(" BASIC realm=\"r\"", "alice",
                                          &context, &response, &method));
  // Another method while one is being tried is not usable.
  EXPECT_EQ(HAR_IGNORE, Authenticate(" Digest realm=\"r\"", "alice", &context,
                                     &response, &method));
}

TEST(HttpAuthenticateTest, DigestAnswerCarriesEveryField) {
  std::unique_ptr<HttpAuthContext> context;
  std::string response, method;
  ASSERT_EQ(HAR_RESPONSE,
            Authenticate(" Digest realm=\"r\", nonce=\"n\\\"1\", "
                         "qop=\"auth-int\", opaque=\"o\"",
                         "al\"ice", &context, &response, &method));
  // The client nonce and the hash are matched by shape, 32 lowercase hex digits. The user name
  // must come back escaped, as al\"ice.
  const std::regex expected(
      "Digest username=\"al\\\\\"ice\", realm=\"r\", nonce=\"n\\\\\"1\", "
      "uri=\"/\", qop=auth, nc=00000001, cnonce=\"[0-9a-f]{32}\", "
      "response=\"[0-9a-f]{32}\", opaque=\"o\"");
  EXPECT_TRUE(std::regex_match(response, expected)) << response;

  // Makes the next challenge a first attempt again.
  context.reset();
  ASSERT_EQ(HAR_RESPONSE, Authenticate(" digest realm=\"r\", nonce=\"n\"",
                                       "alice", &context, &response, &method));
  // A challenge without qop and opaque gets an answer without qop, nc, cnonce and opaque.
  const std::regex without_qop(
      "digest username=\"alice\", realm=\"r\", nonce=\"n\", uri=\"/\", "
      "response=\"[0-9a-f]{32}\"");
  EXPECT_TRUE(std::regex_match(response, without_qop)) << response;
}

TEST(HttpAuthenticateTest, MissingUserOrUnknownMethod) {
  struct Case {
    const char* challenge;
    const char* user;
    HttpAuthResult expected;
  };
  const Case cases[] = {
      {" Basic realm=\"r\"", "", HAR_CREDENTIALS},
      {" Digest realm=\"r\"", "", HAR_CREDENTIALS},
      {" NTLM", "alice", HAR_IGNORE},
      {"", "alice", HAR_IGNORE},
  };
  for (const Case& c : cases) {
    std::unique_ptr<HttpAuthContext> context;
    std::string response, method;
    EXPECT_EQ(c.expected,
              Authenticate(c.challenge, c.user, &context, &response, &method))
        << c.challenge;
    // No answer was made, so no context may be left that would turn a later challenge into a
    // repeated attempt.
    EXPECT_EQ(nullptr, context);
  }
}

}  // namespace
}  // namespace rtc
