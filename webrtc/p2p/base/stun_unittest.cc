/*
 * Checks the STUN codec and its raw-byte validators against the RFC 5769 samples, vectors computed
 * by a separate script, and short hand-made messages. Hex text becomes bytes through Bytes,
 * ReadMessage parses them and WriteMessage serializes a message, so that a test can compare single
 * fields or the exact output. The validators run on the bytes themselves and not on the parsed
 * message. Later tests cover header and id forms, error codes, XOR addresses, typed lookups and
 * response types.
 */
#include "webrtc/p2p/base/stun.h"

#include <map>
#include <sstream>
#include <string>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "test/support/child_process.h"
#include "webrtc/rtc_base/stringencode.h"

namespace cricket {
namespace {

// RFC 5769 as published (2.1 to 2.3 pad their strings with blanks).
const char kRfc5769SampleRequest[] =
    "000100582112a442b7e7a701bc34d686fa87dfae"
    "802200105354554e207465737420636c69656e74"
    "002400046e0001ff"
    "80290008932ff9b151263b36"
    "000600096576746a3a68367659202020"
    "000800149aeaa70cbfd8cb56781ef2b5b2d3f249c1b571a2"
    "80280004e57a3bcf";
// The XOR-MAPPED-ADDRESS value carries port and address under the magic cookie: a147 ^ 2112 =
// 8055, which is 32853, and e112a643 ^ 2112a442 = c0000201, which is 192.0.2.1.
const char kRfc5769SampleIPv4Response[] =
    "0101003c2112a442b7e7a701bc34d686fa87dfae"
    "8022000b7465737420766563746f7220"
    "002000080001a147e112a643"
    "000800142b91f599fd9e90c38c7489f92af9ba53f06be7d7"
    "80280004c07d4c96";
// An IPv6 address is XORed with the cookie and the transaction id together, so its last twelve
// bytes depend on the id in the header.
const char kRfc5769SampleIPv6Response[] =
    "010100482112a442b7e7a701bc34d686fa87dfae"
    "8022000b7465737420766563746f7220"
    "002000140002a1470113a9faa5d3f179bc25f4b5bed2b9d9"
    "00080014a382954e4be67bf11784c97c8292c275bfe3ed41"
    "80280004c8fb0b4c";
// Padded with zeros and without FINGERPRINT: the 18 bytes of user name get two, the 11 of realm
// get one. The length 0x60 is 24 + 32 + 16 + 24 = 96.
const char kRfc5769SampleRequestLongTermAuth[] =
    "000100602112a44278ad3433c6ad72c029da412e"
    "00060012e3839ee38388e383aae38383e382afe382b90000"
    "0015001c662f2f3439396b39353464364f4c33346f4c39465354767936347341"
    "0014000b6578616d706c652e6f726700"
    "00080014f67024656dd64a3e02b8e0712e85c9a28ca89666";

const char kRfc5769Password[] = "VOgYmcXo6WrTqBz/QlBxDz";
const char kRfc5769TransactionId[] = "\xb7\xe7\xa7\x01\xbc\x34\xd6\x86\xfa\x87\xdf\xae";
const char kRfc5769LongTermUser[] = "\xe3\x83\x9e\xe3\x83\x88\xe3\x83\xaa\xe3\x83\x83\xe3\x82\xaf\xe3\x82\xb9";

// Each pair of hex digits gives one byte, so "2112" becomes 0x21 0x12. A lone last digit is
// dropped, and std::stoi throws on a pair that holds no number.
std::string Bytes(const std::string& hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

// Null means that Read refused the bytes, which lets a test check for refusal by comparing with
// nullptr.
template <class Message = StunMessage>
std::unique_ptr<Message> ReadMessage(const std::string& bytes) {
  auto msg = std::make_unique<Message>();
  rtc::ByteBufferReader reader(bytes.data(), bytes.size());
  if (!msg->Read(&reader))
    return nullptr;
  return msg;
}

// The string is built with an explicit length because the output holds zero bytes. A failed write
// marks the test as failed but does not stop it.
std::string WriteMessage(const StunMessage& msg) {
  rtc::ByteBufferWriter writer;
  EXPECT_TRUE(msg.Write(&writer));
  return std::string(writer.Data(), writer.Length());
}

rtc::SocketAddress Address(const std::string& ip, int port) {
  rtc::IPAddress addr;
  EXPECT_TRUE(rtc::IPFromString(ip, &addr));
  return rtc::SocketAddress(addr, port);
}

// The zero-padded vectors as tools/stun-test-vectors.py computes them with
// Python's hmac and zlib.
std::map<std::string, std::string> ZeroPaddedVectors() {
  // Needs python3 at this path and the script in the source tree. Its output is read as pairs of
  // name and hex digits, split by white space.
  kiv_test::ChildProcess script(
      {"/usr/bin/python3", std::string(KIV_SOURCE_DIR) + "/tools/stun-test-vectors.py"});
  std::istringstream lines(script.ReadAll());
  // A nonzero exit fails the calling test even if vectors were printed.
  EXPECT_EQ(0, script.Wait());
  std::map<std::string, std::string> vectors;
  std::string name, hex;
  while (lines >> name >> hex)
    vectors[name] = Bytes(hex);
  return vectors;
}

TEST(StunTest, ReadsTheRfc5769SampleRequest) {
  const std::string bytes = Bytes(kRfc5769SampleRequest);
  auto msg = ReadMessage<IceMessage>(bytes);
  ASSERT_TRUE(msg);
  EXPECT_EQ(STUN_BINDING_REQUEST, msg->type());
  EXPECT_EQ(std::string(kRfc5769TransactionId, 12), msg->transaction_id());
  EXPECT_EQ("STUN test client", msg->GetByteString(STUN_ATTR_SOFTWARE)->GetString());
  EXPECT_EQ(0x6e0001ffu, msg->GetUInt32(STUN_ATTR_PRIORITY)->value());
  EXPECT_EQ(0x932ff9b151263b36u, msg->GetUInt64(STUN_ATTR_ICE_CONTROLLED)->value());
  EXPECT_EQ("evtj:h6vY", msg->GetByteString(STUN_ATTR_USERNAME)->GetString());
  EXPECT_EQ(20u, msg->GetByteString(STUN_ATTR_MESSAGE_INTEGRITY)->length());
  EXPECT_EQ(0xe57a3bcfu, msg->GetUInt32(STUN_ATTR_FINGERPRINT)->value());
  // The HMAC and the CRC cover the datagram as sent, blanks in the padding included, so the
  // original bytes are passed and not a rewritten message.
  EXPECT_TRUE(StunMessage::ValidateMessageIntegrity(bytes.data(), bytes.size(), kRfc5769Password));
  EXPECT_TRUE(StunMessage::ValidateFingerprint(bytes.data(), bytes.size()));
  EXPECT_FALSE(StunMessage::ValidateMessageIntegrity(bytes.data(), bytes.size(), "wrong"));
}

TEST(StunTest, ReadsTheRfc5769SampleResponses) {
  struct Case {
    const char* hex;
    const char* address;
  } cases[] = {
      {kRfc5769SampleIPv4Response, "192.0.2.1"},
      {kRfc5769SampleIPv6Response, "2001:db8:1234:5678:11:2233:4455:6677"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    const std::string bytes = Bytes(c.hex);
    auto msg = ReadMessage(bytes);
    ASSERT_TRUE(msg);
    EXPECT_EQ(STUN_BINDING_RESPONSE, msg->type());
    EXPECT_EQ("test vector", msg->GetByteString(STUN_ATTR_SOFTWARE)->GetString());
    // MAPPED-ADDRESS falls back to the XOR form.
    const StunAddressAttribute* mapped = msg->GetAddress(STUN_ATTR_MAPPED_ADDRESS);
    ASSERT_TRUE(mapped);
    // The message has no MAPPED-ADDRESS, so the value type shows which attribute was found.
    // GetAddress gives the plain address, with the XOR already undone.
    EXPECT_EQ(STUN_VALUE_XOR_ADDRESS, mapped->value_type());
    EXPECT_EQ(Address(c.address, 32853), mapped->GetAddress());
    EXPECT_TRUE(StunMessage::ValidateMessageIntegrity(bytes.data(), bytes.size(), kRfc5769Password));
    EXPECT_TRUE(StunMessage::ValidateFingerprint(bytes.data(), bytes.size()));
  }
}

TEST(StunTest, ReadsAndRewritesTheRfc5769LongTermRequestByteExact) {
  std::string key;
  // Long-term credentials key the HMAC with the MD5 of "user:realm:password": 16 raw bytes,
  // compared here as 32 hex digits.
  ASSERT_TRUE(ComputeStunCredentialHash(kRfc5769LongTermUser, "example.org", "TheMatrIX", &key));
  EXPECT_EQ("e8ca7ad59d5eb0518e312911d2dab2a9", rtc::hex_encode(key));

  const std::string bytes = Bytes(kRfc5769SampleRequestLongTermAuth);
  auto msg = ReadMessage<TurnMessage>(bytes);
  ASSERT_TRUE(msg);
  EXPECT_EQ(kRfc5769LongTermUser, msg->GetByteString(STUN_ATTR_USERNAME)->GetString());
  EXPECT_EQ("f//499k954d6OL34oL9FSTvy64sA", msg->GetByteString(STUN_ATTR_NONCE)->GetString());
  EXPECT_EQ("example.org", msg->GetByteString(STUN_ATTR_REALM)->GetString());
  EXPECT_TRUE(StunMessage::ValidateMessageIntegrity(bytes.data(), bytes.size(), key));
  // Equality to the byte is possible because this sample pads with zeros, as Write does. The
  // samples padded with blanks would come out different.
  EXPECT_EQ(bytes, WriteMessage(*msg));

  // Built anew, the message integrity comes out as published.
  TurnMessage built;
  built.SetType(STUN_BINDING_REQUEST);
  ASSERT_TRUE(built.SetTransactionID(msg->transaction_id()));
  // The attributes follow the order of the sample, since both the bytes and the HMAC depend on it.
  built.AddAttribute(std::make_unique<StunByteStringAttribute>(
      STUN_ATTR_USERNAME, std::string(kRfc5769LongTermUser)));
  built.AddAttribute(std::make_unique<StunByteStringAttribute>(
      STUN_ATTR_NONCE, std::string("f//499k954d6OL34oL9FSTvy64sA")));
  built.AddAttribute(
      std::make_unique<StunByteStringAttribute>(STUN_ATTR_REALM, std::string("example.org")));
  // Comes after the other attributes because the HMAC covers what stands before it, with a header
  // length that already counts the 24 bytes of the integrity attribute.
  ASSERT_TRUE(built.AddMessageIntegrity(key));
  EXPECT_EQ(bytes, WriteMessage(built));
}

TEST(StunTest, WritesTheRfc5769VectorsZeroPaddedAsAnIndependentComputation) {
  std::map<std::string, std::string> expected = ZeroPaddedVectors();
  // Checked before the lookups below, where operator[] would insert an empty string for a missing
  // name. Only 2.1 to 2.3 are compared in this test.
  ASSERT_EQ(4u, expected.size());

  IceMessage request;
  request.SetType(STUN_BINDING_REQUEST);
  ASSERT_TRUE(request.SetTransactionID(std::string(kRfc5769TransactionId, 12)));
  request.AddAttribute(
      std::make_unique<StunByteStringAttribute>(STUN_ATTR_SOFTWARE, std::string("STUN test client")));
  request.AddAttribute(std::make_unique<StunUInt32Attribute>(STUN_ATTR_PRIORITY, 0x6e0001ff));
  request.AddAttribute(
      std::make_unique<StunUInt64Attribute>(STUN_ATTR_ICE_CONTROLLED, 0x932ff9b151263b36));
  request.AddAttribute(
      std::make_unique<StunByteStringAttribute>(STUN_ATTR_USERNAME, std::string("evtj:h6vY")));
  // Integrity goes in before the fingerprint: the CRC covers it too, and FINGERPRINT has to be the
  // last attribute.
  ASSERT_TRUE(request.AddMessageIntegrity(kRfc5769Password));
  ASSERT_TRUE(request.AddFingerprint());
  EXPECT_EQ(rtc::hex_encode(expected["2.1"]), rtc::hex_encode(WriteMessage(request)));

  struct Case {
    const char* name;
    const char* address;
  } responses[] = {{"2.2", "192.0.2.1"}, {"2.3", "2001:db8:1234:5678:11:2233:4455:6677"}};
  for (const Case& c : responses) {
    SCOPED_TRACE(c.name);
    StunMessage response;
    response.SetType(STUN_BINDING_RESPONSE);
    ASSERT_TRUE(response.SetTransactionID(std::string(kRfc5769TransactionId, 12)));
    response.AddAttribute(
        std::make_unique<StunByteStringAttribute>(STUN_ATTR_SOFTWARE, std::string("test vector")));
    response.AddAttribute(std::make_unique<StunXorAddressAttribute>(
        STUN_ATTR_XOR_MAPPED_ADDRESS, Address(c.address, 32853)));
    ASSERT_TRUE(response.AddMessageIntegrity(kRfc5769Password));
    ASSERT_TRUE(response.AddFingerprint());
    const std::string written = WriteMessage(response);
    EXPECT_EQ(rtc::hex_encode(expected[c.name]), rtc::hex_encode(written));
    // The output must also pass the validators, which shows that writing and checking agree on the
    // length field and on the bytes covered.
    EXPECT_TRUE(StunMessage::ValidateMessageIntegrity(written.data(), written.size(),
                                                      kRfc5769Password));
    EXPECT_TRUE(StunMessage::ValidateFingerprint(written.data(), written.size()));
  }
}

// Selects the entry point for a case: parsing with Read, or one of the two raw-byte validators.
enum class Check { kRead, kIntegrity, kFingerprint };

TEST(StunTest, RefusesMalformedBytesAndAcceptsTheLegalEdges) {
  // Cookie and 12-byte id. The cases put type and length in front of it, which makes a header of 2
  // + 2 + 4 + 12 = 20 bytes, and attributes follow.
  const std::string header = "2112a442" "0102030405060708090a0b0c";
  // The length field counts the bytes after the header, so 8 with 4 bytes following and 4 with 8
  // following are both refused. A 5-byte value without its three bytes of padding makes 4 + 5 = 9
  // bytes: refused in the unknown attribute 0x7777, accepted in a final USERNAME.
  struct Case {
    const char* name;
    std::string hex;
    Check check;
    bool accepted;
  } cases[] = {
      {"top bit set", "8001" "0000" + header, Check::kRead, false},
      {"one trailing byte", "0001" "0000" + header + "00", Check::kRead, false},
      {"length field above the bytes left", "0001" "0008" + header + "80220000", Check::kRead,
       false},
      {"length field below the bytes left", "0001" "0004" + header + "8022000461626364",
       Check::kRead, false},
      {"unknown attribute with cut padding", "0001" "0009" + header + "7777000561626364" "65",
       Check::kRead, false},
      {"32-bit attribute of length 8", "0001" "000c" + header + "802800080000000000000000",
       Check::kRead, false},
      {"address family 3", "0101" "000c" + header + "000100080003a147e112a643", Check::kRead,
       false},
      {"IPv4 address of length 20", "0101" "0018" + header + "00010014" "0001a147" +
       std::string(32, '0'), Check::kRead, false},
      {"ERROR-CODE under 4 bytes", "0111" "0008" + header + "000900020004" "0000", Check::kRead,
       false},
      {"odd 16-bit list", "0111" "0008" + header + "000a0003" "00010200", Check::kRead, false},
      {"attribute header cut", "0001" "0002" + header + "0006", Check::kRead, false},
      {"MESSAGE-INTEGRITY of 16 bytes", "0001" "0014" + header + "00080010" + std::string(32, '0'),
       Check::kIntegrity, false},
      {"no MESSAGE-INTEGRITY", "0001" "0008" + header + "0006000461626364", Check::kIntegrity,
       false},
      {"MESSAGE-INTEGRITY past the end", "0001" "0004" + header + "00080014", Check::kIntegrity,
       false},
      {"FINGERPRINT not last", "0001" "0010" + header + "8028000400000000" "8022000461626364",
       Check::kFingerprint, false},
      {"FINGERPRINT on a 24-byte message", "0001" "0004" + header + "80280000",
       Check::kFingerprint, false},
      {"final byte string without padding", "0001" "0009" + header + "000600056162636465",
       Check::kRead, true},
      {"16-byte legacy id", "0001" "0000" "0102030405060708090a0b0c0d0e0f10", Check::kRead, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string bytes = Bytes(c.hex);
    switch (c.check) {
      case Check::kRead:
        EXPECT_EQ(c.accepted, ReadMessage<IceMessage>(bytes) != nullptr);
        break;
      case Check::kIntegrity:
        // None of the integrity cases holds a whole 20-byte HMAC, so the refusal does not depend
        // on the key.
        EXPECT_EQ(c.accepted,
                  StunMessage::ValidateMessageIntegrity(bytes.data(), bytes.size(), "password"));
        break;
      case Check::kFingerprint:
        EXPECT_EQ(c.accepted, StunMessage::ValidateFingerprint(bytes.data(), bytes.size()));
        break;
    }
  }

  // Being accepted is not enough: the value must be exactly the five bytes present.
  auto unpadded = ReadMessage(Bytes("0001" "0009" + header + "000600056162636465"));
  ASSERT_TRUE(unpadded);
  EXPECT_EQ("abcde", unpadded->GetByteString(STUN_ATTR_USERNAME)->GetString());
  // Without the cookie after the length field, those four bytes belong to the id, which is then 16
  // bytes long. Writing must give the same bytes back, with no cookie added.
  auto legacy = ReadMessage(Bytes("0001" "0000" "0102030405060708090a0b0c0d0e0f10"));
  ASSERT_TRUE(legacy);
  EXPECT_EQ(Bytes("0102030405060708090a0b0c0d0e0f10"), legacy->transaction_id());
  EXPECT_EQ(Bytes("0001" "0000" "0102030405060708090a0b0c0d0e0f10"), WriteMessage(*legacy));
}

TEST(StunTest, NewMessageHeaderAndTransactionIds) {
  StunMessage msg;
  // Type and length are zero, and the default id is sixteen '0' characters, not zero bytes. It
  // fills the place of cookie and id, so the header is still 4 + 16 = 20 bytes.
  EXPECT_EQ(std::string(4, '\0') + "0000000000000000", WriteMessage(msg));
  // A refused id leaves the earlier one in place, as the check after these two shows.
  EXPECT_FALSE(msg.SetTransactionID(std::string(11, 'a')));
  EXPECT_FALSE(msg.SetTransactionID(std::string(13, 'a')));
  EXPECT_EQ("0000000000000000", msg.transaction_id());
  ASSERT_TRUE(msg.SetTransactionID(std::string(12, 'a')));
  // With a 12-byte id the cookie is written in front of it.
  EXPECT_EQ(Bytes("000000002112a442") + std::string(12, 'a'), WriteMessage(msg));
}

TEST(StunTest, ErrorCodeWordsAndUnknownClassBits) {
  StunMessage msg;
  msg.SetType(STUN_BINDING_ERROR_RESPONSE);
  msg.SetTransactionID(std::string(12, 'x'));
  msg.AddAttribute(std::make_unique<StunErrorCodeAttribute>(STUN_ATTR_ERROR_CODE, 487,
                                                            STUN_ERROR_REASON_ROLE_CONFLICT));
  const std::string written = WriteMessage(msg);
  // 487 is split into class 4 and number 87, which is 0x57, hence 00000457. The length 0x11 is 4 +
  // 13 characters of reason and leaves out the three bytes of padding.
  EXPECT_EQ(Bytes("0009001100000457") + "Role Conflict" + std::string(3, '\0'),
            written.substr(20));
  EXPECT_EQ(487, ReadMessage(written)->GetErrorCodeValue());

  kiv_test::CapturingLogSink log;
  // The class is the low three bits of its byte, so 0x08 reads as class 0 with a stray bit set.
  // The message is still read, and the stray bit is logged once.
  auto odd = ReadMessage(Bytes("0111" "0008" "2112a442" + std::string(24, '1') + "0009000400000801"));
  ASSERT_TRUE(odd);
  EXPECT_EQ(0, odd->GetErrorCode()->eclass());
  EXPECT_EQ(1, odd->GetErrorCode()->number());
  EXPECT_EQ(1, log.CountExact("error-code bits not zero"));
  // A message without ERROR-CODE reports 600.
  EXPECT_EQ(600, StunMessage().GetErrorCodeValue());
}

TEST(StunTest, XorAddressesNeedAFamilyAndA12ByteIdForIPv6) {
  kiv_test::CapturingLogSink log;
  StunMessage legacy;
  // An IPv6 address is masked with 16 bytes, the cookie plus a 12-byte id. A 16-byte legacy id
  // does not fit that scheme, so the write fails, and does so without a log line.
  ASSERT_TRUE(legacy.SetTransactionID(std::string(16, 'l')));
  legacy.AddAttribute(std::make_unique<StunXorAddressAttribute>(
      STUN_ATTR_XOR_MAPPED_ADDRESS, Address("2001:db8::1", 1)));
  rtc::ByteBufferWriter writer;
  EXPECT_FALSE(legacy.Write(&writer));
  // Checked before the next write, whose log line goes to the same sink.
  EXPECT_TRUE(log.lines().empty());

  StunMessage unspecified;
  unspecified.AddAttribute(std::make_unique<StunXorAddressAttribute>(STUN_ATTR_XOR_MAPPED_ADDRESS,
                                                                     rtc::SocketAddress()));
  EXPECT_FALSE(unspecified.Write(&writer));
  EXPECT_EQ(1, log.CountExact("Error writing xor-address attribute: unknown family."));
}

TEST(StunTest, TypedLookupsNeverCastAnotherClass) {
  // A USERNAME the sender wrote as a 32-bit value reads as a byte string, and
  // a PRIORITY added as a byte string is no 32-bit attribute.
  IceMessage msg;
  msg.AddAttribute(std::make_unique<StunByteStringAttribute>(STUN_ATTR_PRIORITY, std::string("ab")));
  // The type number stands for a 32-bit attribute, but the stored object is a byte string. Typed
  // getters return null for it, while GetAttribute finds it by number alone.
  EXPECT_EQ(nullptr, msg.GetUInt32(STUN_ATTR_PRIORITY));
  EXPECT_NE(nullptr, msg.GetAttribute(STUN_ATTR_PRIORITY));
  EXPECT_EQ(nullptr, msg.GetAddress(STUN_ATTR_PRIORITY));
}

TEST(StunTest, ResponseTypes) {
  struct Case {
    // A success response adds 0x0100 to the request type and an error response 0x0110, so 0x0003
    // gives 0x0103 and 0x0113. 0x0101 is itself a response and 0x0011 an indication, so both give
    // -1.
    int request;
    int success;
    int error;
  } cases[] = {{0x0001, 0x0101, 0x0111}, {0x0003, 0x0103, 0x0113}, {0x0101, -1, -1},
               {0x0011, -1, -1}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.success, GetStunSuccessResponseType(c.request)) << c.request;
    EXPECT_EQ(c.error, GetStunErrorResponseType(c.request)) << c.request;
  }
  EXPECT_TRUE(IsStunSuccessResponseType(0x0101));
  EXPECT_FALSE(IsStunSuccessResponseType(0x0111));
}

}  // namespace
}  // namespace cricket
