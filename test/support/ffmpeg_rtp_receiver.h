#ifndef TEST_SUPPORT_FFMPEG_RTP_RECEIVER_H_
#define TEST_SUPPORT_FFMPEG_RTP_RECEIVER_H_

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "test/support/child_process.h"
#include "test/support/scoped_temp_dir.h"

namespace kiv_test {

// An even loopback UDP port that was free a moment ago, with its RTCP
// neighbour; 0 when none was found.
int FreeRtpPort();

// Whether some socket of this machine is bound to UDP `port`.
bool UdpPortBound(int port);

// ffmpeg decoding one RTP video stream that an SDP in `dir` describes
// (`rtpmap` such as "H264/90000", `extra_sdp` lines after it); the hash of
// each decoded picture as `-f framemd5` prints it. Its socket buffer is
// `receive_buffer` bytes.
class FfmpegRtpReceiver {
 public:
  static constexpr size_t kDefaultReceiveBuffer = 425984;

  FfmpegRtpReceiver(const ScopedTempDir& dir, const std::string& rtpmap, uint8_t payload_type,
                    const std::string& extra_sdp = "", size_t receive_buffer = kDefaultReceiveBuffer);

  int port() const { return port_; }
  bool Listening();
  // Every picture ffmpeg decoded once the stream went quiet (ffmpeg's
  // receive time-out ends it, 2 s without a packet).
  std::vector<std::string> Finish();

 private:
  const int port_;
  std::unique_ptr<ChildProcess> ffmpeg_;
};

}  // namespace kiv_test

#endif  // TEST_SUPPORT_FFMPEG_RTP_RECEIVER_H_
