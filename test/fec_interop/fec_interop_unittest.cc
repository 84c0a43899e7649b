/*
 * Exchanges RED and ULPFEC packets between this tree's WebRTC code and two outside readers,
 * GStreamer and tshark, and checks that both sides read the bytes alike. The GStreamer tests run
 * in both directions: packets it protected come in over a loopback socket and go through our
 * decoder, and packets from our generator go out to its receive chain. Every tenth media packet is
 * withheld on purpose, so each test first proves that the loopback dropped nothing and then counts
 * what was rebuilt. Audio RED travels to a Python fixture as lines of hex, and tshark reads a
 * capture file written here. Tests whose outside tool is not installed skip themselves.
 */
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/child_process.h"
#include "test/support/free_port.h"
#include "test/support/gst_ulpfec_receiver.h"
#include "test/support/pcap_writer.h"
#include "test/support/scoped_temp_dir.h"
#include "test/support/tshark_capture.h"
#include "test/support/tshark_reader.h"
#include "webrtc/modules/rtp_rtcp/source/audio_red_receiver.h"
#include "webrtc/modules/rtp_rtcp/source/forward_error_correction.h"
#include "webrtc/modules/rtp_rtcp/source/orvane_audio_red_impl.h"
#include "webrtc/modules/rtp_rtcp/source/ulpfec_generator.h"
#include "webrtc/rtc_base/byte_io.h"
#include "webrtc/rtc_base/random.h"
#include "webrtc/system_wrappers/include/simulated_clock.h"

namespace webrtc {
namespace {

using Bytes = std::vector<uint8_t>;
using Fec = ForwardErrorCorrection;

// The type that media has inside RED: it stands in the block header on the wire and in the second
// byte of the plain packet.
constexpr int kMediaPayloadType = 96;
// The fixture's sending payload types.
constexpr int kGstFecPayloadType = 100;
constexpr int kGstRedPayloadType = 101;
constexpr int kOurFecPayloadType = 117;
// The outer type of every RED packet we send. Media and FEC share it, so a receiver tells them
// apart by the block header, which holds 96 or 117.
constexpr int kOurRedPayloadType = 116;
constexpr uint32_t kOurSsrc = 0x5EED5EED;

// A UDP socket on 127.0.0.1.
class LoopbackSocket {
 public:
  LoopbackSocket() : fd_(socket(AF_INET, SOCK_DGRAM, 0)) {
    // The port stays zero in the bind, so the kernel picks a free one and port() reads it back
    // afterwards.
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    // Asks for 4 MiB of receive buffer, because the first test starts reading only after the
    // fixture has sent its whole stream: until then the packets wait in the kernel, and a small
    // buffer would drop some.
    int size = 4 << 20;
    setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &size, sizeof(size));
  }
  ~LoopbackSocket() { close(fd_); }
  int port() const {
    sockaddr_in address = {};
    socklen_t length = sizeof(address);
    getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
  }
  bool SendTo(int port, const uint8_t* data, size_t size) {
    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(static_cast<uint16_t>(port));
    // True means that the kernel took the whole datagram, not that it arrived; arrival is checked
    // by the counts at the end of a test.
    return sendto(fd_, data, size, 0, reinterpret_cast<sockaddr*>(&to), sizeof(to)) ==
           static_cast<ssize_t>(size);
  }
  // Every datagram until none comes for `quiet_ms`.
  std::vector<Bytes> Drain(int quiet_ms) {
    std::vector<Bytes> packets;
    pollfd p = {fd_, POLLIN, 0};
    // The quiet time starts anew with each datagram, so it bounds the gap between packets and not
    // the whole call. A time-out, a poll error or an empty datagram ends the loop with what has
    // been read so far.
    while (poll(&p, 1, quiet_ms) == 1) {
      uint8_t buffer[2048];
      const ssize_t n = recv(fd_, buffer, sizeof(buffer), 0);
      if (n <= 0) break;
      packets.emplace_back(buffer, buffer + n);
    }
    return packets;
  }

 private:
  const int fd_;
};

Bytes Hex(const std::string& hex) {
  Bytes bytes;
  // Takes two digits at a time, so "6f78" gives 0x6f and 0x78. A last digit without a partner is
  // left out, and the i + 1 form keeps an empty string from wrapping the bound. std::stoi throws
  // where a pair does not start with a hex digit.
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return bytes;
}

// A one-block RED packet taken apart: the plain packet it stands for (for
// FEC the ULPFEC payload alone).
struct Unwrapped {
  bool is_fec;
  // Taken from the outer RTP header, for FEC as well: media and FEC are numbered in one run, and
  // the decoder gets this number beside the payload.
  uint16_t seq;
  uint32_t ssrc;
  Bytes packet;
};

Unwrapped Unwrap(const Bytes& red, int fec_payload_type) {
  // Twelve fixed bytes and four for each CSRC; a header extension is not counted. Without CSRCs
  // the block header is byte 12 and the block itself starts at byte 13.
  const size_t header = 12 + 4u * (red[0] & 0x0f);
  const int block_type = red[header] & 0x7f;
  Unwrapped u;
  u.is_fec = block_type == fec_payload_type;
  u.seq = ByteReader<uint16_t>::ReadBigEndian(&red[2]);
  u.ssrc = ByteReader<uint32_t>::ReadBigEndian(&red[8]);
  if (u.is_fec) {
    u.packet.assign(red.begin() + header + 1, red.end());
  } else {
    u.packet.assign(red.begin(), red.begin() + header);
    // Puts the media type back in place of the RED type and keeps the marker: 0xE5 (marker and
    // 101) with block type 96 becomes 0xE0. The FEC was computed over the packet before RED, so a
    // rebuilt packet can match byte for byte only if this header is restored.
    u.packet[1] = static_cast<uint8_t>((u.packet[1] & 0x80) | block_type);
    u.packet.insert(u.packet.end(), red.begin() + header + 1, red.end());
  }
  return u;
}

// Wraps the unwrapped packet in the form that DecodeFec takes. The bytes are copied, so the result
// does not depend on the life of `u`.
std::unique_ptr<Fec::ReceivedPacket> Received(const Unwrapped& u) {
  std::unique_ptr<Fec::ReceivedPacket> received(new Fec::ReceivedPacket());
  received->ssrc = u.ssrc;
  received->seq_num = u.seq;
  received->is_fec = u.is_fec;
  received->pkt = new Fec::Packet();
  received->pkt->length = u.packet.size();
  memcpy(received->pkt->data, u.packet.data(), u.packet.size());
  return received;
}

class GstUlpfecTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The probe runs in a child process, so a missing Python module ends the child and not the
    // test. No line within 30 s counts like a "NO", and a skip in SetUp keeps the test body from
    // running.
    kiv_test::ChildProcess probe({"/usr/bin/python3", "-c",
                                  "import gi; gi.require_version('Gst', '1.0'); "
                                  "from gi.repository import Gst; Gst.init(None); "
                                  "print('OK' if Gst.ElementFactory.find('rtpulpfecdec') else 'NO')"});
    std::string line;
    if (!probe.ReadLine(&line, 30000) || line != "OK")
      GTEST_SKIP() << "GStreamer's RTP FEC elements are not installed";
  }
};

// GStreamer protects its stream; every tenth media packet is lost on the
// way; our decoder rebuilds each lost one as GStreamer sent it.
TEST_F(GstUlpfecTest, OurDecoderRebuildsGStreamersLosses) {
  struct Case {
    int percentage;
    int mtu;  // 400: 13 packets a frame; 300: 17.
    // At 20 percent there are fewer FEC packets than media packets, so some losses may stay open;
    // there the test asks for progress and not for completeness.
    bool all_rebuilt;
  };
  const Case cases[] = {{100, 400, true}, {100, 300, true}, {20, 400, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE("percentage " + std::to_string(c.percentage) + " mtu " + std::to_string(c.mtu));
    // Opened before the fixture starts, since the fixture is told the port and sends to it at
    // once.
    LoopbackSocket socket;
    kiv_test::ChildProcess fixture({"/usr/bin/python3", kiv_test::FixturePath("gst_ulpfec.py"),
                                    "send", std::to_string(socket.port()),
                                    std::to_string(c.percentage), std::to_string(c.mtu), "8"});
    std::string sent;
    ASSERT_TRUE(fixture.WaitForLine("SENT ", &sent, 60000));
    const std::vector<Bytes> wire = socket.Drain(300);
    // Every packet must have arrived before any is dropped on purpose, otherwise a loss on the
    // loopback would look like a fault of the decoder.
    ASSERT_EQ(static_cast<size_t>(std::stoi(sent)), wire.size()) << "loopback lost nothing";

    auto decoder = Fec::CreateUlpfec(ByteReader<uint32_t>::ReadBigEndian(&wire[0][8]));
    // Kept for the whole stream: the decoder adds to this list on each call and needs the earlier
    // packets in it to rebuild later ones.
    Fec::RecoveredPacketList recovered;
    std::map<uint16_t, Bytes> dropped;
    int media = 0;
    int fec = 0;
    for (const Bytes& red : wire) {
      ASSERT_EQ(kGstRedPayloadType, red[1] & 0x7f);
      const Unwrapped u = Unwrap(red, kGstFecPayloadType);
      fec += u.is_fec;
      // The count moves for media alone, since the test for FEC comes first. Media packets 10, 20,
      // 30 and so on are remembered under their sequence number and never shown to the decoder.
      if (!u.is_fec && ++media % 10 == 0) {
        dropped[u.seq] = u.packet;
        continue;
      }
      Fec::ReceivedPacketList received;
      received.push_back(Received(u));
      decoder->DecodeFec(&received, &recovered);
      for (auto& r : recovered) {
        // The list also holds packets that simply arrived, and packets rebuilt by earlier calls.
        // Marking a rebuilt one as returned makes sure that it is compared once.
        if (!r->was_recovered || r->returned) continue;
        r->returned = true;
        // Asks with count() before the lookup below, because operator[] would add an empty entry
        // for an unknown number and hide a packet that was rebuilt by mistake.
        ASSERT_EQ(1u, dropped.count(r->seq_num)) << "rebuilt a packet that was not lost";
        EXPECT_EQ(dropped[r->seq_num], Bytes(r->pkt->data, r->pkt->data + r->pkt->length))
            << "sequence number " << r->seq_num;
        // What remains in the map after the loop is exactly what was not rebuilt.
        dropped.erase(r->seq_num);
      }
    }
    ASSERT_GT(fec, 0);
    // With 50 media packets at least five were dropped, so the checks below cannot pass for want
    // of losses.
    ASSERT_GE(media, 50);
    if (c.all_rebuilt) {
      EXPECT_TRUE(dropped.empty()) << dropped.size() << " not rebuilt";
    } else {
      // media / 10 is the number dropped. With 104 media packets ten were dropped and at most nine
      // may remain, so at least one was rebuilt.
      EXPECT_LT(dropped.size(), static_cast<size_t>(media / 10)) << "some rebuilt";
    }
  }
}

// Our media in RED with our generator's FEC, every tenth media packet
// lost: GStreamer's receive chain gives the whole stream back, in order
// and byte for byte (its decoder renumbers the packets it outputs, so the
// sequence numbers are not compared).
TEST_F(GstUlpfecTest, GStreamerRebuildsOurLosses) {
  struct Case {
    // On a scale up to 255: 51 asks for about one FEC packet to five media packets, 255 for about
    // one to one.
    int fec_rate;
    FecMaskType mask_type;
    int packets_per_frame;
  };
  const Case cases[] = {{51, kFecMaskRandom, 10},
                        {255, kFecMaskRandom, 10},
                        {255, kFecMaskBursty, 8},
                        {255, kFecMaskRandom, 17}};
  for (const Case& c : cases) {
    SCOPED_TRACE("rate " + std::to_string(c.fec_rate) + " mask " + std::to_string(c.mask_type) +
                 " packets " + std::to_string(c.packets_per_frame));
    kiv_test::GstUlpfecReceiver gst(kOurRedPayloadType, kOurFecPayloadType, kOurSsrc, kMediaPayloadType);
    ASSERT_TRUE(gst.Ready());
    const int port = gst.port();

    LoopbackSocket socket;
    UlpfecGenerator generator;
    // The 1 lets FEC cover a single frame, so the generator has packets ready after each marker
    // bit, which the check behind the inner loop relies on.
    generator.SetFecParameters({c.fec_rate, 1, c.mask_type});
    // A fixed seed for each case, 5110 for the first, so that a failing run can be repeated with
    // the same sizes and bytes.
    Random random(c.fec_rate * 100 + c.packets_per_frame);
    uint16_t seq = 65000;  // Across the wrap.
    std::vector<Bytes> media;
    int sent_media = 0;
    int sent_datagrams = 0;
    for (int frame = 0; frame < 12; ++frame) {
      for (int i = 0; i < c.packets_per_frame; ++i) {
        // Rand includes its upper bound, so the payload has 100 to 700 bytes.
        Bytes packet(12 + 100 + random.Rand(600));
        packet[0] = 0x80;
        packet[1] = static_cast<uint8_t>((i == c.packets_per_frame - 1 ? 0x80 : 0) | kMediaPayloadType);
        ByteWriter<uint16_t>::WriteBigEndian(&packet[2], seq++);
        ByteWriter<uint32_t>::WriteBigEndian(&packet[4], 3000u * frame);
        ByteWriter<uint32_t>::WriteBigEndian(&packet[8], kOurSsrc);
        for (size_t b = 12; b < packet.size(); ++b) packet[b] = static_cast<uint8_t>(random.Rand(255));
        media.push_back(packet);
        // The generator sees every packet, also those withheld below: FEC can only bring back what
        // it was computed over.
        ASSERT_EQ(0, generator.AddRtpPacketAndGenerateFec(packet.data(), packet.size() - 12, 12));
        // One byte longer than the plain packet, for the RED block header between the RTP header
        // and the payload.
        FecRedPacket red(packet.size() + 1);
        red.CreateHeader(packet.data(), 12, kOurRedPayloadType, kMediaPayloadType);
        red.AssignPayload(packet.data() + 12, packet.size() - 12);
        // Counts the withheld packet too. With ten packets a frame the loss always falls on the
        // last one, which carries the marker; with 8 or 17 it moves through the frame.
        if (++sent_media % 10 != 0) {
          ASSERT_TRUE(socket.SendTo(port, red.data(), red.length()));
          ++sent_datagrams;
        }
      }
      ASSERT_TRUE(generator.FecAvailable());
      const auto fec = generator.GetUlpfecPacketsAsRed(kOurRedPayloadType, kOurFecPayloadType, seq, 12);
      // FEC packets take numbers from the same run as media. Ten of them after media 65000 to
      // 65009 use 65010 to 65019, and the next frame starts at 65020; reused numbers would look
      // like duplicates to the receiver.
      seq = static_cast<uint16_t>(seq + fec.size());
      for (const auto& red : fec) {
        ASSERT_TRUE(socket.SendTo(port, red->data(), red->length()));
        ++sent_datagrams;
      }
    }
    const kiv_test::GstUlpfecReceiver::Result result = gst.Finish();
    ASSERT_TRUE(result.done);
    EXPECT_EQ(sent_datagrams, result.received) << "loopback lost nothing";
    // The division rounds down just as the dropping does: 12 frames of 17 packets are 204, of
    // which 20 were withheld.
    EXPECT_EQ(sent_media / 10, result.recovered);
    EXPECT_TRUE(kiv_test::GstUlpfecReceiver::SameButNumbers(media, result.media));
  }
}

// At level 0 our audio RED is plain RFC 2198: GStreamer's RED decoder
// gives back each audio packet as it was before RED.
TEST_F(GstUlpfecTest, RtpreddecReadsLevelZeroAudioRed) {
  OrvaneAudioRedImpl red(false, false, nullptr, nullptr);
  Random random(5);
  std::vector<Bytes> plain;
  std::string input;
  // Twelve packets, 65530 to 65535 and then 0 to 5, so the sequence number wraps in the middle.
  // The loop ends on inequality because a less-than test would fail at once.
  for (uint16_t seq = 65530; seq != 6; ++seq) {
    std::unique_ptr<rtp::PacketToSend> audio(new rtp::PacketToSend(nullptr));
    audio->SetPayloadType(111);
    audio->SetSequenceNumber(seq);
    audio->SetTimestamp(960u * seq);
    audio->SetSsrc(0xA0D10);
    audio->SetMarker(seq == 65530);
    const size_t size = 20 + random.Rand(200);
    uint8_t* payload = audio->AllocatePayload(size);
    for (size_t i = 0; i < size; ++i) payload[i] = static_cast<uint8_t>(random.Rand(255));
    // Copied before SendAudioRed, which turns the packet into RED in place; the hex below is taken
    // from the changed packet.
    plain.emplace_back(audio->Data(), audio->Data() + audio->Size());
    ASSERT_TRUE(red.SendAudioRed(audio.get()));
    ASSERT_EQ(0, audio->redundancy_count());
    static const char kDigits[] = "0123456789abcdef";
    for (size_t i = 0; i < audio->Size(); ++i) {
      input += kDigits[audio->Data()[i] >> 4];
      input += kDigits[audio->Data()[i] & 15];
    }
    input += "\n";
  }
  kiv_test::ChildProcess fixture(
      {"/usr/bin/python3", kiv_test::FixturePath("gst_ulpfec.py"), "reddec", "127"});
  ASSERT_TRUE(fixture.Write(input));
  // Ends the fixture's input, so that it need not wait for more packets.
  fixture.CloseStdin();
  std::vector<Bytes> out;
  std::string line;
  // The loop also ends when no line comes in time; the check for "DONE" behind it tells a finished
  // run from one that broke off.
  while (fixture.ReadLine(&line, 60000) && line != "DONE") {
    ASSERT_NE("FAILED", line);
    if (line.rfind("PACKET ", 0) == 0) out.push_back(Hex(line.substr(7)));
  }
  ASSERT_EQ("DONE", line);
  // Compares headers, payloads, order and count at once.
  EXPECT_EQ(plain, out);
}

TEST(FecTsharkTest, TsharkReadsOurRedAsRfc2198) {
  if (!kiv_test::TsharkCapture::Available()) GTEST_SKIP() << "tshark is not installed";
  kiv_test::ScopedTempDir dir;
  const std::string file = dir.File("red.pcap");
  SimulatedClock clock(1000000);
  // ULPFEC in RED from the generator, then audio RED at level 0.
  UlpfecGenerator generator;
  generator.SetFecParameters({255, 1, kFecMaskRandom});
  std::vector<Bytes> ulpfec;
  // Packets 10, 11 and 12 make one frame: the marker on the last one closes it, and FEC packets
  // are then numbered from 13.
  for (uint16_t s = 10; s < 13; ++s) {
    Bytes packet(12 + 80, static_cast<uint8_t>(s));
    packet[0] = 0x80;
    packet[1] = static_cast<uint8_t>((s == 12 ? 0x80 : 0) | kMediaPayloadType);
    ByteWriter<uint16_t>::WriteBigEndian(&packet[2], s);
    generator.AddRtpPacketAndGenerateFec(packet.data(), 80, 12);
  }
  for (const auto& red : generator.GetUlpfecPacketsAsRed(kOurRedPayloadType, kOurFecPayloadType, 13, 12))
    ulpfec.emplace_back(red->data(), red->data() + red->length());
  // At rate 255 three media packets give three FEC packets, and the table read by tshark below
  // must have as many rows.
  ASSERT_EQ(3u, ulpfec.size());
  OrvaneAudioRedImpl audio_red(false, false, nullptr, &clock);
  const Bytes opus_payload = {0x78, 0x01, 0x02, 0x03, 0x04};
  std::unique_ptr<rtp::PacketToSend> audio(new rtp::PacketToSend(nullptr));
  audio->SetPayloadType(111);
  audio->SetSequenceNumber(500);
  audio->SetTimestamp(48000);
  audio->SetSsrc(0xA0D10);
  memcpy(audio->AllocatePayload(opus_payload.size()), opus_payload.data(), opus_payload.size());
  ASSERT_TRUE(audio_red.SendAudioRed(audio.get()));
  {
    // The writer lives in its own block and is closed there, so the file is complete before tshark
    // opens it.
    kiv_test::PcapWriter pcap(file, &clock);
    ASSERT_TRUE(pcap.ok());
    for (const Bytes& p : ulpfec) {
      ASSERT_TRUE(pcap.WriteUdp({"127.0.0.1", 40000}, {"127.0.0.1", 5004}, p.data(), p.size()));
      clock.AdvanceTimeMilliseconds(2);
    }
    ASSERT_TRUE(pcap.WriteUdp({"127.0.0.1", 40002}, {"127.0.0.1", 5006}, audio->Data(), audio->Size()));
    ASSERT_TRUE(pcap.Close());
  }
  // tshark cannot know dynamic payload types or these ports by itself: the first two rules make
  // the ports RTP, the others make types 116 and 127 RED.
  const std::vector<std::string> decode = {
      "udp.port==5004,rtp", "udp.port==5006,rtp",
      "rtp.pt==" + std::to_string(kOurRedPayloadType) + ",rtp_rfc2198",
      "rtp.pt==127,rtp_rfc2198"};
  const auto video = kiv_test::TsharkFieldTable(file, "udp.port==5004", {"rtp.p_type", "rtp.follow"}, decode);
  ASSERT_EQ(3u, video.size());
  for (const auto& row : video) {
    // The field occurs twice in a RED packet, in the RTP header and in the block header, and both
    // values come joined by a comma: "116,117".
    EXPECT_EQ(std::to_string(kOurRedPayloadType) + "," + std::to_string(kOurFecPayloadType), row[0]);
    // A clear follow bit says that this block is the last one, so each packet holds one block.
    EXPECT_EQ("0", row[1]);
  }
  const auto voice = kiv_test::TsharkFieldTable(file, "udp.port==5006",
                                                {"rtp.p_type", "rtp.follow", "rtp.payload"}, decode);
  ASSERT_EQ(1u, voice.size());
  EXPECT_EQ("127,111", voice[0][0]);
  EXPECT_EQ("0", voice[0][1]);
  // The RED payload (one header byte: F clear, the Opus type), then the
  // block: the payload unchanged.
  EXPECT_EQ("6f7801020304,7801020304", voice[0][2]);
  // Reads the file once more for tshark's expert summary, under the same decode rules, to catch
  // malformed packets that the field tables would not show.
  std::vector<std::string> args = {"-q", "-z", "expert"};
  for (const std::string& rule : decode) {
    args.push_back("-d");
    args.push_back(rule);
  }
  const std::string expert = kiv_test::TsharkRead(file, args);
  EXPECT_EQ(std::string::npos, expert.find("Malformed")) << expert;
  EXPECT_EQ(std::string::npos, expert.find("Error")) << expert;
}

}  // namespace
}  // namespace webrtc
