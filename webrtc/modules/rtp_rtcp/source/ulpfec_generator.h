#ifndef WEBRTC_MODULES_RTP_RTCP_SOURCE_ULPFEC_GENERATOR_H_
#define WEBRTC_MODULES_RTP_RTCP_SOURCE_ULPFEC_GENERATOR_H_

#include <stddef.h>
#include <stdint.h>

#include <list>
#include <memory>
#include <vector>

#include "webrtc/modules/rtp_rtcp/include/fec_protection_params.h"
#include "webrtc/modules/rtp_rtcp/source/fec_red_packet.h"
#include "webrtc/modules/rtp_rtcp/source/forward_error_correction.h"

namespace webrtc {

// Collects the media packets of one or more frames (at most 48 per block)
// and runs the XOR encoder over them at a frame's last packet once the
// block is worth it; the FEC packets wait until the sender takes them.
// New parameters take effect when the next block starts. No lock: the
// video sender serialises the calls.
class UlpfecGenerator {
 public:
  // ULPFEC with SSRC 0.
  UlpfecGenerator();
  // Over `fec` (FlexFEC for the FlexFEC sender).
  explicit UlpfecGenerator(std::unique_ptr<ForwardErrorCorrection> fec);
  virtual ~UlpfecGenerator();
  UlpfecGenerator(const UlpfecGenerator&) = delete;
  UlpfecGenerator& operator=(const UlpfecGenerator&) = delete;

  void SetFecParameters(const FecProtectionParams& params);
  // Adds one media packet (header and payload); 0, or the encoder's -1.
  virtual int AddRtpPacketAndGenerateFec(const uint8_t* data_buffer, size_t payload_length,
                                         size_t rtp_header_length);
  bool FecAvailable() const { return !generated_fec_packets_.empty(); }
  size_t NumAvailableFecPackets() const { return generated_fec_packets_.size(); }
  // 18 for ULPFEC, 32 for FlexFEC.
  size_t MaxPacketOverhead() const;
  // One RED packet per generated FEC packet under the last media packet's
  // first `rtp_header_length` bytes, numbered from `first_seq_num` on,
  // marker cleared; then the block is reset. Without a media packet that
  // long nothing is wrapped (the block is reset all the same).
  std::vector<std::unique_ptr<FecRedPacket>> GetUlpfecPacketsAsRed(int red_payload_type,
                                                                   int ulpfec_payload_type,
                                                                   uint16_t first_seq_num,
                                                                   size_t rtp_header_length);
  // The generated FEC packets, valid until the next reset or encode.
  const std::list<ForwardErrorCorrection::Packet*>& generated_fec_packets() const {
    return generated_fec_packets_;
  }
  // Forgets the block's media and FEC packets.
  void ResetState();

 private:
  static constexpr int kHighProtectionThreshold = 80;
  static constexpr int kMinMediaPacketsAtHighRate = 4;
  static constexpr int kMaxExcessOverhead = 50;  // Q8.

  bool ExcessOverheadBelowMax() const;
  bool MinimumMediaPacketsReached() const;

  const std::unique_ptr<ForwardErrorCorrection> fec_;
  ForwardErrorCorrection::PacketList media_packets_;
  std::list<ForwardErrorCorrection::Packet*> generated_fec_packets_;
  int num_protected_frames_ = 0;
  int min_num_media_packets_ = 1;
  FecProtectionParams params_;
  FecProtectionParams new_params_;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_SOURCE_ULPFEC_GENERATOR_H_
