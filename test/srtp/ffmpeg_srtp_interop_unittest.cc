// Our SRTP and ffmpeg's own SRTP implementation (not libsrtp) meet over
// loopback UDP, across the sequence-number wrap 65535 -> 0, both ways.
//
// Only suite 1 is exercised: for AES_CM_128_HMAC_SHA1_32 ffmpeg puts a
// 4-byte tag on SRTCP, where RFC 5764 (and this system) use 10 bytes.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "test/support/child_process.h"
#include "test/support/loopback_udp_socket.h"
#include "test/support/scoped_temp_dir.h"
#include "webrtc/media/base/rtputils.h"
#include "webrtc/pc/srtpfilter.h"
#include "webrtc/rtc_base/base64.h"

namespace cricket {
namespace {

// Runs the ffmpeg tool as the other end of an SRTP session, keyed by hand through SrtpFilter's
// offer and answer. One test receives ffmpeg's packets and unprotects them. The other builds RTP
// packets itself, protects them and checks with ffprobe what ffmpeg decoded. Both begin at
// sequence number 65500, so the wrap comes after 36 packets; the rollover count that enters SRTP's
// keystream and tag is not sent, so each side has to infer it there. Tests skip themselves when
// the tools are not in PATH.
const char kSuite[] = "AES_CM_128_HMAC_SHA1_80";
const uint32_t kSsrc = 0x2a2a2a2a;
const int kFirstSeq = 65500;

bool InPath(const std::string& tool) {
  const char* path = getenv("PATH");
  std::stringstream dirs(path ? path : "");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    if (access((dir + "/" + tool).c_str(), X_OK) == 0)
      return true;
  }
  return false;
}

// Gives the base64 of 30 bytes, the 16-byte master key and 14-byte salt this suite takes. Thirty
// bytes encode to 40 characters without padding. Different seeds give different keys, so mixing up
// the two directions' keys makes authentication fail.
std::string InlineKey(uint8_t seed) {
  uint8_t key[30];
  for (int i = 0; i < 30; ++i)
    key[i] = static_cast<uint8_t>(seed + i * 11);
  std::string base64;
  rtc::Base64::EncodeFromArray(key, sizeof(key), &base64);
  return base64;
}

using UdpSocket = kiv_test::LoopbackUdpSocket;

// An RTP socket with its RTCP neighbour on the next port.
struct UdpPair {
  UdpPair() {
    // The first socket's port is not chosen here, so its neighbour may be taken; then both are
    // made anew, up to 20 times. Callers check ok() afterwards, as every attempt can fail.
    for (int attempt = 0; attempt < 20 && !ok(); ++attempt) {
      rtp = std::make_unique<UdpSocket>();
      rtcp = std::make_unique<UdpSocket>(rtp->port() + 1);
    }
  }
  bool ok() const { return rtp && rtp->ok() && rtcp && rtcp->ok(); }
  std::unique_ptr<UdpSocket> rtp;
  std::unique_ptr<UdpSocket> rtcp;
};

// ffmpeg sends; we unprotect every SRTP and SRTCP packet.
TEST(FfmpegSrtpInteropTest, FfmpegSendsAndWeUnprotectAcrossTheWrap) {
  if (!InPath("ffmpeg"))
    GTEST_SKIP() << "ffmpeg is not installed";
  UdpPair sockets;
  ASSERT_TRUE(sockets.ok());
  const std::string ffmpeg_key = InlineKey(3);

  SrtpFilter filter;
  // The remote offer's key is the one we unprotect with, so it has to be the key ffmpeg is given.
  // The local answer's key is for our sending, which this test does not do, but the filter is
  // active only once both are set.
  ASSERT_TRUE(filter.SetOffer({CryptoParams(1, kSuite, "inline:" + ffmpeg_key, "")},
                              CS_REMOTE));
  ASSERT_TRUE(filter.SetAnswer({CryptoParams(1, kSuite, "inline:" + InlineKey(4), "")},
                               CS_LOCAL));

  kiv_test::ChildProcess ffmpeg(
      {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-re", "-f",
       "lavfi", "-i", "sine", "-t", "3", "-ar", "8000", "-c:a", "pcm_mulaw", "-f",
       "rtp", "-ssrc", std::to_string(kSsrc), "-seq", std::to_string(kFirstSeq),
       "-srtp_out_suite", kSuite, "-srtp_out_params", ffmpeg_key,
       "srtp://127.0.0.1:" + std::to_string(sockets.rtp->port())});
  ASSERT_TRUE(ffmpeg.started());

  std::vector<int> sequence_numbers;
  int rtcp_packets = 0;
  bool ended = false;
  int exit_status = -1;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd fds[2] = {{sockets.rtp->fd(), POLLIN, 0}, {sockets.rtcp->fd(), POLLIN, 0}};
    const int ready = poll(fds, 2, 200);
    // `ended` was set in an earlier pass, so this empty poll began after ffmpeg's exit was seen.
    // Leaving as soon as it exits would drop packets still queued in the sockets.
    if (ready == 0 && ended)
      break;  // ffmpeg is gone and nothing is left in flight
    if (!ended) {
      // Wait(0) only polls: -1 means ffmpeg is still running.
      exit_status = ffmpeg.Wait(0);
      ended = exit_status != -1;
    }
    for (int i = 0; i < 2; ++i) {
      if (!(fds[i].revents & POLLIN))
        continue;
      uint8_t buffer[2048];
      const int length = static_cast<int>(recv(fds[i].fd, buffer, sizeof(buffer), 0));
      ASSERT_GT(length, 0);
      int out = 0;
      if (i == 0) {
        ASSERT_EQ(0, filter.UnprotectRtp(buffer, length, &out))
            << "packet " << sequence_numbers.size();
        uint32_t ssrc = 0;
        int seq = -1;
        ASSERT_TRUE(GetRtpSsrc(buffer, out, &ssrc));
        ASSERT_TRUE(GetRtpSeqNum(buffer, out, &seq));
        EXPECT_EQ(kSsrc, ssrc);
        // The suite's 80-bit tag is 10 bytes, and encryption keeps the payload's size: 182 bytes
        // received would leave 172.
        EXPECT_EQ(length - 10, out);
        sequence_numbers.push_back(seq);
      } else {
        ASSERT_TRUE(filter.UnprotectRtcp(buffer, length, &out));
        int type = 0;
        ASSERT_TRUE(GetRtcpType(buffer, out, &type));
        EXPECT_EQ(200, type);  // sender report
        ++rtcp_packets;
      }
    }
  }
  ASSERT_TRUE(ended) << "ffmpeg did not finish";
  EXPECT_EQ(0, exit_status);
  EXPECT_GE(rtcp_packets, 1);
  // Three seconds of audio, every packet in order across the wrap.
  ASSERT_GT(sequence_numbers.size(), 100u);
  EXPECT_EQ(kFirstSeq, sequence_numbers.front());
  // The mask makes 0 the successor of 65535. Loss, duplicates and reordering all fail here.
  for (size_t i = 1; i < sequence_numbers.size(); ++i)
    ASSERT_EQ((sequence_numbers[i - 1] + 1) & 0xffff, sequence_numbers[i]) << i;
  // Without this, a run that stopped short of the wrap would pass the loop above.
  EXPECT_LT(sequence_numbers.back(), kFirstSeq);
}

uint8_t LinearToMulaw(int16_t sample) {
  const int kBias = 0x84;
  // Widened to int first, so that negating -32768 does not overflow.
  int value = sample;
  const int sign = value < 0 ? 0x80 : 0;
  if (value < 0)
    value = -value;
  // 32635 plus the bias of 132 is 32767, the largest value whose top bit is still 0x4000.
  if (value > 32635)
    value = 32635;
  value += kBias;
  int exponent = 7;
  // Finds the highest set bit; the bias guarantees one at 0x80 or above. For sample 1000 the value
  // is 1132, whose top bit 0x400 gives exponent 3; the mantissa is (1132 >> 6) & 15 = 1, and the
  // inverted byte is 0xCE.
  for (int mask = 0x4000; (value & mask) == 0 && exponent > 0; mask >>= 1)
    --exponent;
  const int mantissa = (value >> (exponent + 3)) & 0x0f;
  return static_cast<uint8_t>(~(sign | (exponent << 4) | mantissa));
}

// Whether something has bound the UDP port (ffmpeg is listening).
bool UdpPortBound(int port) {
  std::ifstream udp("/proc/net/udp");
  std::string line;
  char hex[8];
  // The kernel's table prints ports as four uppercase hex digits: 8000 becomes ":1F40 ".
  snprintf(hex, sizeof(hex), ":%04X ", port);
  while (std::getline(udp, line)) {
    if (line.find(hex) != std::string::npos && line.find(hex) < 30)
      return true;
  }
  return false;
}

// We protect a PCMU tone from sequence 65500; ffmpeg decodes it from an
// SDP carrying our a=crypto line, and ffprobe finds the whole duration
// with no gap at the wrap.
TEST(FfmpegSrtpInteropTest, WeSendAndFfmpegDecodesAcrossTheWrap) {
  if (!InPath("ffmpeg") || !InPath("ffprobe"))
    GTEST_SKIP() << "ffmpeg or ffprobe is not installed";
  kiv_test::ScopedTempDir dir("srtp_interop_");
  ASSERT_FALSE(dir.path().empty());
  int port = 0;
  {
    // A free even port pair for ffmpeg, released just before it binds.
    UdpPair probe;
    ASSERT_TRUE(probe.ok());
    port = probe.rtp->port();
  }
  const std::string our_key = InlineKey(5);
  SrtpFilter filter;
  ASSERT_TRUE(filter.SetOffer({CryptoParams(1, kSuite, "inline:" + InlineKey(6), "")},
                              CS_REMOTE));
  // Here the roles are turned round: the local answer's key protects what we send, and the SDP
  // below hands the same key to ffmpeg.
  ASSERT_TRUE(filter.SetAnswer({CryptoParams(1, kSuite, "inline:" + our_key, "")},
                               CS_LOCAL));
  const std::string sdp = dir.Write(
      "tone.sdp",
      "v=0\r\no=- 0 0 IN IP4 127.0.0.1\r\ns=tone\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n"
      "m=audio " + std::to_string(port) + " RTP/SAVP 0\r\n"
      "a=rtpmap:0 PCMU/8000\r\n"
      "a=crypto:1 " + std::string(kSuite) + " inline:" + our_key + "\r\n");
  const std::string output = dir.File("tone.mka");
  kiv_test::ChildProcess ffmpeg(
      {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin",
       "-protocol_whitelist", "file,udp,rtp,srtp", "-i", sdp, "-t", "3", "-c:a",
       "pcm_s16le", "-y", output});
  ASSERT_TRUE(ffmpeg.started());
  const auto listen_deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // UDP packets sent before ffmpeg binds the port would be lost, so sending waits for the bind.
  while (!UdpPortBound(port)) {
    ASSERT_LT(std::chrono::steady_clock::now(), listen_deadline) << "ffmpeg never listened";
    ASSERT_EQ(-1, ffmpeg.Wait(0)) << "ffmpeg ended early";
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }

  UdpSocket sender;
  ASSERT_TRUE(sender.ok());
  const int kSamples = 160;  // 20 ms at 8 kHz
  const int kPackets = 170;  // 3.4 s: more than ffmpeg keeps
  double phase = 0;
  for (int n = 0; n < kPackets; ++n) {
    // Version 2 without padding, extension or CSRCs, then payload type 0, PCMU as in the SDP. The
    // 16 spare bytes leave room for the 10-byte tag.
    uint8_t packet[12 + kSamples + 16] = {0x80, 0x00};
    // The cast does the wrap: n = 35 gives 65535 and n = 36 gives 0. The timestamp runs on
    // unbroken, 160 a packet.
    const uint16_t seq = static_cast<uint16_t>(kFirstSeq + n);
    const uint32_t timestamp = 1000 + n * kSamples;
    packet[2] = seq >> 8;
    packet[3] = seq & 0xff;
    for (int i = 0; i < 4; ++i) {
      packet[4 + i] = static_cast<uint8_t>(timestamp >> (24 - 8 * i));
      packet[8 + i] = static_cast<uint8_t>(kSsrc >> (24 - 8 * i));
    }
    for (int i = 0; i < kSamples; ++i) {
      packet[12 + i] = LinearToMulaw(static_cast<int16_t>(8000 * std::sin(phase)));
      // The phase carries over between packets, so the tone has no jumps at their edges.
      phase += 2 * M_PI * 440 / 8000;
    }
    int length = 0;
    // Encrypts in place and appends the tag, so `length` is larger than the 172 bytes passed in.
    ASSERT_TRUE(filter.ProtectRtp(packet, 12 + kSamples, sizeof(packet), &length));
    sender.SendTo(packet, static_cast<size_t>(length), port);
    // Paced, so that a loaded machine's socket buffer is not overrun.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // ffmpeg ends by itself once it has written the 3 s that "-t" allows.
  ASSERT_EQ(0, ffmpeg.Wait(30000)) << "ffmpeg did not decode 3 s";

  kiv_test::ChildProcess ffprobe(
      {"ffprobe", "-v", "error", "-show_entries", "packet=pts_time,duration_time",
       "-of", "csv=p=0", output});
  std::stringstream lines(ffprobe.ReadAll(20000));
  ASSERT_EQ(0, ffprobe.Wait(10000));
  double expected_pts = -1;
  double end = 0;
  int packets = 0;
  std::string line;
  while (std::getline(lines, line)) {
    double pts = 0;
    double duration = 0;
    ASSERT_EQ(2, sscanf(line.c_str(), "%lf,%lf", &pts, &duration)) << line;
    // The first packet has no predecessor, which -1 marks. A lost 20 ms packet would exceed the 2
    // ms tolerance tenfold.
    if (expected_pts >= 0)
      ASSERT_NEAR(expected_pts, pts, 0.002) << "gap before packet " << packets;
    expected_pts = pts + duration;
    end = expected_pts;
    ++packets;
  }
  // Empty ffprobe output would skip the loop and its checks altogether.
  EXPECT_GT(packets, 0);
  EXPECT_NEAR(3.0, end, 0.03);
}

}  // namespace
}  // namespace cricket
