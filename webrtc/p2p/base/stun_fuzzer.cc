// Arbitrary bytes through the STUN codec: reading in each message kind,
// writing back what was read, both raw-byte validators, and a port's check of
// a packet from an unknown address. With the low bit of the first byte set
// the rest is first given a true length field, MESSAGE-INTEGRITY keyed with
// the port's password and FINGERPRINT, so that the port's checks past the
// fingerprint are reached too.

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <string>

#include "webrtc/p2p/base/stun.h"
#include "webrtc/p2p/base/test_port.h"
#include "webrtc/rtc_base/crc32.h"
#include "webrtc/rtc_base/messagedigest.h"
#include "webrtc/rtc_base/network.h"
#include "webrtc/rtc_base/thread.h"

namespace {

const char kPassword[] = "fuzzfuzzfuzzfuzzfuzzfuzz";

cricket::TestPort* FuzzPort() {
  static rtc::Network* network =
      new rtc::Network("lo", "Fuzz", rtc::IPAddress(INADDR_LOOPBACK), 8,
                       rtc::ADAPTER_TYPE_LOOPBACK);
  static cricket::TestPort* port = new cricket::TestPort(
      rtc::Thread::Current(), network, rtc::IPAddress(INADDR_LOOPBACK), "fuzz", kPassword);
  return port;
}

void PutBigEndian16(std::string* bytes, size_t offset, size_t value) {
  (*bytes)[offset] = static_cast<char>((value >> 8) & 0xFF);
  (*bytes)[offset + 1] = static_cast<char>(value & 0xFF);
}

void AppendBigEndian32(std::string* bytes, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8)
    bytes->push_back(static_cast<char>((value >> shift) & 0xFF));
}

// The bytes as a signed, fingerprinted message: header, attributes cut to
// whole words, MESSAGE-INTEGRITY and FINGERPRINT.
std::string Signed(const std::string& input) {
  if (input.size() < cricket::kStunHeaderSize)
    return input;
  std::string bytes = input.substr(0, input.size() & ~size_t{3});
  bytes.resize(std::min<size_t>(bytes.size(), 60000));
  PutBigEndian16(&bytes, 2, bytes.size() - cricket::kStunHeaderSize + 24);
  AppendBigEndian32(&bytes, (cricket::STUN_ATTR_MESSAGE_INTEGRITY << 16) | 20);
  char hmac[20];
  rtc::ComputeHmac(rtc::DIGEST_SHA_1, kPassword, sizeof(kPassword) - 1, bytes.data(),
                   bytes.size() - 4, hmac, sizeof(hmac));
  bytes.append(hmac, sizeof(hmac));
  PutBigEndian16(&bytes, 2, bytes.size() - cricket::kStunHeaderSize + 8);
  AppendBigEndian32(&bytes, (cricket::STUN_ATTR_FINGERPRINT << 16) | 4);
  AppendBigEndian32(&bytes, rtc::UpdateCrc32(0, bytes.data(), bytes.size() - 4) ^
                                cricket::kStunFingerprintXorValue);
  return bytes;
}

void ReadAndRewrite(std::unique_ptr<cricket::StunMessage> msg, const std::string& bytes) {
  rtc::ByteBufferReader reader(bytes.data(), bytes.size());
  if (!msg->Read(&reader))
    return;
  rtc::ByteBufferWriter writer;
  msg->Write(&writer);
  for (const auto& attr : msg->attributes())
    msg->GetAttribute(attr->type());
  msg->GetErrorCodeValue();
  msg->GetAddress(cricket::STUN_ATTR_MAPPED_ADDRESS);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0)
    return 0;
  std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] & 1)
    bytes = Signed(bytes);

  ReadAndRewrite(std::make_unique<cricket::StunMessage>(), bytes);
  ReadAndRewrite(std::make_unique<cricket::IceMessage>(), bytes);
  ReadAndRewrite(std::make_unique<cricket::TurnMessage>(), bytes);
  ReadAndRewrite(std::make_unique<cricket::RelayMessage>(), bytes);
  cricket::StunMessage::ValidateMessageIntegrity(bytes.data(), bytes.size(), kPassword);
  cricket::StunMessage::ValidateFingerprint(bytes.data(), bytes.size());

  cricket::TestPort* port = FuzzPort();
  std::unique_ptr<cricket::IceMessage> msg;
  std::string remote_ufrag;
  port->GetStunMessage(bytes.data(), bytes.size(), rtc::SocketAddress(INADDR_LOOPBACK, 9), &msg,
                       &remote_ufrag);
  port->OnReadPacket(bytes.data(), bytes.size(), rtc::SocketAddress(INADDR_LOOPBACK, 9),
                     cricket::PROTO_UDP);
  port->sent().clear();
  return 0;
}
