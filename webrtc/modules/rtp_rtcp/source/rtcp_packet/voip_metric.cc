/*
 * Converts one VoIP metrics extended-report block between its 36-byte wire layout and the fields
 * of voip_metric_ and ssrc_. Parse and Create walk the same fixed offsets in opposite directions,
 * so a change to one needs the same change in the other. Neither takes a length: the caller must
 * supply a buffer that covers the whole block.
 */
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/voip_metric.h"

#include "webrtc/rtc_base/byte_io.h"

namespace webrtc {
namespace rtcp {

// Out-of-class definitions give the constants storage, which before C++17 they need when bound to
// a reference.
constexpr uint8_t VoipMetric::kBlockType;
constexpr uint16_t VoipMetric::kBlockLengthInWords;
constexpr size_t VoipMetric::kLength;

//  0 |     BT=7      |   reserved    |       block length = 8        |
//  4 |                        SSRC of source                         |
//  8 |   loss rate   | discard rate  | burst density |  gap density  |
// 12 |       burst duration          |         gap duration          |
// 16 |     round trip delay          |       end system delay        |
// 20 | signal level  |  noise level  |     RERL      |     Gmin      |
// 24 |   R factor    | ext. R factor |    MOS-LQ     |    MOS-CQ     |
// 28 |   RX config   |   reserved    |          JB nominal           |
// 32 |          JB maximum           |          JB abs max           |
void VoipMetric::Parse(const uint8_t* buffer) {
  // Reading starts after the four header bytes: type and length are not checked here, so the
  // caller must have matched them already.
  ssrc_ = ByteReader<uint32_t>::ReadBigEndian(&buffer[4]);
  voip_metric_.lossRate = buffer[8];
  voip_metric_.discardRate = buffer[9];
  voip_metric_.burstDensity = buffer[10];
  voip_metric_.gapDensity = buffer[11];
  // Two-byte fields come most significant byte first: 0x01 0x2C reads as 300 whatever the host's
  // byte order.
  voip_metric_.burstDuration = ByteReader<uint16_t>::ReadBigEndian(&buffer[12]);
  voip_metric_.gapDuration = ByteReader<uint16_t>::ReadBigEndian(&buffer[14]);
  voip_metric_.roundTripDelay = ByteReader<uint16_t>::ReadBigEndian(&buffer[16]);
  voip_metric_.endSystemDelay = ByteReader<uint16_t>::ReadBigEndian(&buffer[18]);
  voip_metric_.signalLevel = buffer[20];
  voip_metric_.noiseLevel = buffer[21];
  voip_metric_.RERL = buffer[22];
  voip_metric_.Gmin = buffer[23];
  voip_metric_.Rfactor = buffer[24];
  voip_metric_.extRfactor = buffer[25];
  voip_metric_.MOSLQ = buffer[26];
  voip_metric_.MOSCQ = buffer[27];
  voip_metric_.RXconfig = buffer[28];
  // Offset 29 is reserved and its value is dropped.
  voip_metric_.JBnominal = ByteReader<uint16_t>::ReadBigEndian(&buffer[30]);
  voip_metric_.JBmax = ByteReader<uint16_t>::ReadBigEndian(&buffer[32]);
  voip_metric_.JBabsMax = ByteReader<uint16_t>::ReadBigEndian(&buffer[34]);
}

void VoipMetric::Create(uint8_t* buffer) const {
  buffer[0] = kBlockType;
  buffer[1] = 0;
  // The length counts 32-bit words after the first: 8 stands for 9 words, 36 bytes, which is where
  // the last field, at 34, ends.
  ByteWriter<uint16_t>::WriteBigEndian(&buffer[2], kBlockLengthInWords);
  ByteWriter<uint32_t>::WriteBigEndian(&buffer[4], ssrc_);
  buffer[8] = voip_metric_.lossRate;
  buffer[9] = voip_metric_.discardRate;
  buffer[10] = voip_metric_.burstDensity;
  buffer[11] = voip_metric_.gapDensity;
  ByteWriter<uint16_t>::WriteBigEndian(&buffer[12], voip_metric_.burstDuration);
  ByteWriter<uint16_t>::WriteBigEndian(&buffer[14], voip_metric_.gapDuration);
  ByteWriter<uint16_t>::WriteBigEndian(&buffer[16], voip_metric_.roundTripDelay);
  ByteWriter<uint16_t>::WriteBigEndian(&buffer[18], voip_metric_.endSystemDelay);
  buffer[20] = voip_metric_.signalLevel;
  buffer[21] = voip_metric_.noiseLevel;
  buffer[22] = voip_metric_.RERL;
  buffer[23] = voip_metric_.Gmin;
  buffer[24] = voip_metric_.Rfactor;
  buffer[25] = voip_metric_.extRfactor;
  buffer[26] = voip_metric_.MOSLQ;
  buffer[27] = voip_metric_.MOSCQ;
  buffer[28] = voip_metric_.RXconfig;
  // The reserved byte written below is zero, so that no leftover buffer content goes on the wire;
  // a nonzero value received there does not come back out.
  buffer[29] = 0;
  ByteWriter<uint16_t>::WriteBigEndian(&buffer[30], voip_metric_.JBnominal);
  ByteWriter<uint16_t>::WriteBigEndian(&buffer[32], voip_metric_.JBmax);
  ByteWriter<uint16_t>::WriteBigEndian(&buffer[34], voip_metric_.JBabsMax);
}

}  // namespace rtcp
}  // namespace webrtc
