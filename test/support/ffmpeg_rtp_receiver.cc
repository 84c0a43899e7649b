/*
 * Receives a test's RTP video with a separate ffmpeg process and reports a hash for each decoded
 * picture. The constructor picks a port, writes it into an SDP file and starts ffmpeg on that
 * file. A test then waits for Listening, sends its packets to port(), and calls Finish after the
 * last one.
 */
#include "test/support/ffmpeg_rtp_receiver.h"

#include <stdio.h>

#include <fstream>
#include <sstream>

#include "test/support/loopback_udp_socket.h"
#include "test/support/poll_until.h"

namespace kiv_test {

int FreeRtpPort() {
  for (int attempt = 0; attempt < 50; ++attempt) {
    LoopbackUdpSocket rtp;
    // RTP takes an even port and RTCP the next one up: 40001 is passed over, 40002 is kept if
    // 40003 can be bound too. Both sockets close on return, which leaves the ports for ffmpeg to
    // bind.
    if (!rtp.ok() || rtp.port() % 2 != 0) continue;
    LoopbackUdpSocket rtcp(rtp.port() + 1);
    if (rtcp.ok()) return rtp.port();
  }
  return 0;
}

bool UdpPortBound(int port) {
  std::ifstream table("/proc/net/udp");
  char hex[8];
  // The kernel's table shows a local address as hex IP and port, with four upper-case digits for
  // the port: 5004 is matched as ":138C".
  snprintf(hex, sizeof(hex), ":%04X", port);
  std::string line;
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, local;
    fields >> slot >> local;
    if (local.size() > 5 && local.compare(local.size() - 5, 5, hex) == 0) return true;
  }
  return false;
}

FfmpegRtpReceiver::FfmpegRtpReceiver(const ScopedTempDir& dir, const std::string& rtpmap, uint8_t payload_type,
                                     const std::string& extra_sdp, size_t receive_buffer)
    : port_(FreeRtpPort()) {
  std::ofstream sdp(dir.File("v.sdp"));
  sdp << "v=0\no=- 0 0 IN IP4 127.0.0.1\ns=payload test\nc=IN IP4 127.0.0.1\nt=0 0\n"
      << "m=video " << port_ << " RTP/AVP " << int{payload_type} << "\na=rtpmap:" << int{payload_type} << " "
      << rtpmap << "\n";
  if (rtpmap.rfind("H264", 0) == 0) sdp << "a=fmtp:" << int{payload_type} << " packetization-mode=1\n";
  sdp << extra_sdp;
  // Closing flushes the SDP to disk before ffmpeg opens it.
  sdp.close();
  ffmpeg_ = std::make_unique<ChildProcess>(std::vector<std::string>{
      "ffmpeg", "-loglevel", "error", "-threads", "1", "-protocol_whitelist", "file,udp,rtp", "-analyzeduration",
      "0", "-probesize", "32", "-buffer_size", std::to_string(receive_buffer), "-listen_timeout", "2", "-i",
      dir.File("v.sdp"), "-f", "framemd5", "-"});
}

bool FfmpegRtpReceiver::Listening() {
  // Packets sent before ffmpeg has bound its port would be lost, so a sender must wait for this.
  // Without a port it fails at once.
  return port_ != 0 && PollUntil([this] { return UdpPortBound(port_); }, 20000);
}

std::vector<std::string> FfmpegRtpReceiver::Finish() {
  std::vector<std::string> hashes;
  // Blocks until ffmpeg's output ends or 60 s pass.
  std::istringstream lines(ffmpeg_->ReadAll(60000));
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line[0] != '#') hashes.push_back(line.substr(line.rfind(',') + 1));
  }
  ffmpeg_->Wait(20000);
  return hashes;
}

}  // namespace kiv_test
