// The STUN codec's cost on the check path, each beside its reference measured
// in the same run:
// - a binding request with MESSAGE-INTEGRITY and FINGERPRINT, encoded as a
//   connectivity check builds it and decoded as a port checks it, against
//   the plain HMAC-SHA1 and CRC-32 work over the same bytes (two of each:
//   one to sign, one to verify); the "ratio" counter is codec / reference;
// - a 1200-byte RTP packet refused by the FINGERPRINT check, against one
//   CRC-32 over the packet.

#include <chrono>
#include <string>

#include "benchmark/benchmark.h"
#include "webrtc/p2p/base/stun.h"
#include "webrtc/rtc_base/crc32.h"
#include "webrtc/rtc_base/messagedigest.h"

namespace {

const char kPassword[] = "remote-password-01234567";

std::string EncodeCheck() {
  cricket::IceMessage msg;
  msg.SetType(cricket::STUN_BINDING_REQUEST);
  msg.SetTransactionID("0123456789ab");
  msg.AddAttribute(std::make_unique<cricket::StunByteStringAttribute>(
      cricket::STUN_ATTR_USERNAME, std::string("remt:locl")));
  msg.AddAttribute(
      std::make_unique<cricket::StunUInt32Attribute>(cricket::STUN_ATTR_NETWORK_INFO, 0x30000));
  msg.AddAttribute(std::make_unique<cricket::StunUInt64Attribute>(
      cricket::STUN_ATTR_ICE_CONTROLLING, 0x1122334455667788));
  msg.AddAttribute(std::make_unique<cricket::StunByteStringAttribute>(
      cricket::STUN_ATTR_USE_CANDIDATE));
  msg.AddAttribute(
      std::make_unique<cricket::StunUInt32Attribute>(cricket::STUN_ATTR_PRIORITY, 0x6e7f1eff));
  msg.AddMessageIntegrity(kPassword);
  msg.AddFingerprint();
  rtc::ByteBufferWriter buf;
  msg.Write(&buf);
  return std::string(buf.Data(), buf.Length());
}

bool DecodeCheck(const std::string& bytes) {
  if (!cricket::StunMessage::ValidateFingerprint(bytes.data(), bytes.size()))
    return false;
  cricket::IceMessage msg;
  rtc::ByteBufferReader reader(bytes.data(), bytes.size());
  return msg.Read(&reader) && msg.GetByteString(cricket::STUN_ATTR_USERNAME) &&
         cricket::StunMessage::ValidateMessageIntegrity(bytes.data(), bytes.size(), kPassword);
}

// Sign and verify by hand: the digests alone.
uint32_t Reference(const std::string& bytes) {
  char hmac[20];
  uint32_t sum = 0;
  for (int i = 0; i < 2; ++i) {
    rtc::ComputeHmac(rtc::DIGEST_SHA_1, kPassword, sizeof(kPassword) - 1, bytes.data(),
                     bytes.size() - 32, hmac, sizeof(hmac));
    sum += static_cast<uint8_t>(hmac[0]) + rtc::UpdateCrc32(0, bytes.data(), bytes.size() - 8);
  }
  return sum;
}

template <class F>
double Nanos(F&& f) {
  const auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start)
      .count();
}

void BM_BindingRequestEncodeDecode(benchmark::State& state) {
  const std::string sample = EncodeCheck();
  double codec_ns = 0;
  double reference_ns = 0;
  for (auto _ : state) {
    codec_ns += Nanos([] {
      const std::string bytes = EncodeCheck();
      benchmark::DoNotOptimize(DecodeCheck(bytes));
    });
    reference_ns += Nanos([&sample] { benchmark::DoNotOptimize(Reference(sample)); });
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["codec_ns"] = codec_ns / n;
  state.counters["reference_ns"] = reference_ns / n;
  state.counters["ratio"] = codec_ns / reference_ns;
  state.counters["bytes"] = static_cast<double>(sample.size());
}
BENCHMARK(BM_BindingRequestEncodeDecode);

void BM_FingerprintRejectsRtp(benchmark::State& state) {
  std::string rtp(1200, '\x5a');
  rtp[0] = '\x80';  // RTP version 2.
  rtp[1] = '\x6f';
  double reject_ns = 0;
  double crc_ns = 0;
  for (auto _ : state) {
    reject_ns += Nanos([&rtp] {
      benchmark::DoNotOptimize(cricket::StunMessage::ValidateFingerprint(rtp.data(), rtp.size()));
    });
    crc_ns += Nanos([&rtp] { benchmark::DoNotOptimize(rtc::UpdateCrc32(0, rtp.data(), rtp.size())); });
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["reject_ns"] = reject_ns / n;
  state.counters["crc32_ns"] = crc_ns / n;
}
BENCHMARK(BM_FingerprintRejectsRtp);

}  // namespace
