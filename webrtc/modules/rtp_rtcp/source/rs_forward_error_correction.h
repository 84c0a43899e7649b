#ifndef WEBRTC_MODULES_RTP_RTCP_SOURCE_RS_FORWARD_ERROR_CORRECTION_H_
#define WEBRTC_MODULES_RTP_RTCP_SOURCE_RS_FORWARD_ERROR_CORRECTION_H_

#include <stddef.h>
#include <stdint.h>

#include <list>
#include <map>
#include <memory>
#include <vector>

#include "webrtc/modules/rtp_rtcp/include/rtp_extension_type.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_header_parser.h"
#include "webrtc/modules/rtp_rtcp/source/recovery_info.h"
#include "webrtc/modules/rtp_rtcp/source/rs_codec.h"
#include "webrtc/modules/rtp_rtcp/source/rs_symbol_buffer.h"
#include "webrtc/modules/rtp_rtcp/source/rsfec_packet.h"
#include "webrtc/modules/rtp_rtcp/source/rsfec_packet_sink.h"
#include "webrtc/modules/rtp_rtcp/source/rsfec_received_packet.h"
#include "webrtc/rtc_base/criticalsection.h"

namespace webrtc {

// The RS-FEC coder of one video stream direction.
//
// Encoder side: ProtectPackets turns a block of up to 48 media RTP packets
// into up to 48 RS-FEC packets (RTP packets of the FEC payload type with a
// block header, the protected sequence numbers as a bit mask, the
// Reed-Solomon parity and a CRC-16 trailer).
//
// Decoder side: InsertPackets keeps the media and FEC packets of the
// streams, grouped into blocks; DecodeBlockIfNeeded rebuilds a block's lost
// media packets once enough of its packets are in; DiscardOldPackets forgets
// what is older than 2.5 s. State is kept per (SSRC, sequence number) and
// bounded per SSRC: a peer cannot make it grow without limit.
//
// No lock of its own: each side runs on one thread at a time (the caller's
// lock or thread), only the field tables are shared process-wide. The
// decoder's operations are virtual so that the RS-FEC receiver's tests can
// record what reaches them.
class RsForwardErrorCorrection {
 public:
  static constexpr int kMaxMediaPackets = 48;
  static constexpr int kMaxFecPackets = 48;
  static constexpr int kMaxSeqDistance = 384;  // 48 mask bytes
  static constexpr int kShortMaskSeqDistance = 16;
  static constexpr int kMediaSymbolHeaderSize = 32;
  static constexpr size_t kMaxPacketOverhead = 152;
  static constexpr int64_t kKeepTimeMs = 2500;
  // Bounds of the decoder state per SSRC; the oldest go first.
  static constexpr size_t kMaxBlocksPerSsrc = 256;
  static constexpr size_t kMaxMediaRecordsPerSsrc = 4096;

  RsForwardErrorCorrection();
  virtual ~RsForwardErrorCorrection();
  RsForwardErrorCorrection(const RsForwardErrorCorrection&) = delete;
  RsForwardErrorCorrection& operator=(const RsForwardErrorCorrection&) = delete;

  // Encoder: on success (0) `fec_packets` receives m finished RS-FEC packets
  // owned by the coder, valid until the next call; -1 (nothing written) when
  // the block cannot be protected. `sent` is the count of them the sender
  // will send, carried in every header.
  int ProtectPackets(const std::list<RsfecPacket*>& media_packets, int m,
                     std::list<RsfecPacket*>* fec_packets, int sent);

  void SetPayloadTypes(int red_payload_type, int fec_payload_type);
  // Forwarded to the coder's header parser; always 0.
  virtual int RegisterRtpHeaderExtension(RTPExtensionType type, uint8_t id);
  int DeregisterRtpHeaderExtension(RTPExtensionType type);
  // Bytes of RS-FEC overhead per packet the sender accounts for.
  static size_t MaxPacketOverhead() { return kMaxPacketOverhead; }

  // (last - first + 1) modulo 2^16 of the list's sequence numbers; 0 for an
  // empty list.
  static uint16_t GetSeqNumDistance(const std::list<RsfecPacket*>& packets);
  // Set mask bits at positions 0..position, minus 1: the media index of the
  // packet at `position`; -1 past the 48-byte mask.
  static int16_t MaskIndex(const uint8_t* mask, int position);
  // base + the position of the last set mask bit; base when none is set.
  static uint16_t SeqEnd(uint16_t base, const uint8_t* mask, int mask_size);

  // Decoder: records the packet (an FEC packet carries its block's last
  // sequence number and the absolute base) and appends each block it
  // belongs to that may now be decodable.
  virtual void InsertPackets(const RtpHeaderInfo& rtp_header,
                             const RtpUtility::RsfecHeader& fec_header, const uint8_t* packet,
                             size_t length, int fec_payload_type,
                             std::vector<RecoveryInfo*>* blocks);
  // 1 when the block is done (now or before), 0 when it cannot be decoded
  // yet. Rebuilt packets go as new RsfecPacket copies (count 1) to
  // `recovered` under `lock`, or to the sink when no list is given.
  virtual int DecodeBlockIfNeeded(RsfecPacketSink* sink, rtc::CriticalSection* lock,
                                  std::list<RsfecPacket*>* recovered, RecoveryInfo* block);
  // Ages out blocks and media records; works on one call in 16.
  virtual void DiscardOldPackets();
  // Forgets the SSRC and ignores its packets for `ignore_ms`.
  virtual void DiscardOldPacketsBySSRC(uint32_t ssrc, int64_t ignore_ms);

  bool IsRecorded(uint32_t ssrc, uint16_t sequence_number) const;
  RsfecReceivedPacket* FindRecord(uint32_t ssrc, uint16_t sequence_number) const;
  void EraseRecord(uint32_t ssrc, uint16_t sequence_number);

  // Blocks and media records currently kept (for the owner's statistics).
  size_t BlockCount() const { return recovery_info_list_.size(); }
  size_t MediaRecordCount() const { return received_packet_list_.size(); }

 private:
  using RecordKey = uint64_t;  // SSRC << 16 | sequence number
  static RecordKey KeyOf(uint32_t ssrc, uint16_t sequence_number) {
    return (static_cast<uint64_t>(ssrc) << 16) | sequence_number;
  }
  struct Counters {
    int rcv_mpkts[4] = {};
    int rcv_fpkts[4] = {};
    int recovered_mpkts[4] = {};
    int skipped_fpkts[4] = {};
  };
  struct ParsedMedia;

  // Encoder steps.
  bool ParseBlock(const std::list<RsfecPacket*>& media_packets, std::vector<ParsedMedia>* parsed);
  void BuildBlock(const std::vector<ParsedMedia>& parsed, int m, int sent);
  void FillMediaSymbol(RsSymbolBuffer* symbol, const uint8_t* packet, size_t length,
                       const RtpHeaderInfo& header, uint16_t seq_end) const;

  // Decoder steps.
  bool Blocked(uint32_t ssrc);
  int RecordPacket(RecoveryInfo* block, std::unique_ptr<RsfecReceivedPacket>* record);
  void RecordMedia(std::unique_ptr<RsfecReceivedPacket> record);
  int DecodeBlock(RsfecPacketSink* sink, rtc::CriticalSection* lock,
                  std::list<RsfecPacket*>* recovered, RecoveryInfo* block);
  void DeliverRebuilt(const RsSymbolBuffer& symbol, int slot, int recovered_index,
                      RecoveryInfo* block, RsfecPacketSink* sink, rtc::CriticalSection* lock,
                      std::list<RsfecPacket*>* recovered);
  void LogLimitReached(uint32_t ssrc);
  void LimitBlocks(uint32_t ssrc);
  void LimitMediaRecords(uint32_t ssrc);
  void EraseMediaRecord(std::list<std::unique_ptr<RsfecReceivedPacket>>::iterator it);
  void CountIn(int* counters, const RtpHeaderInfo& header);
  std::string CounterText() const;

  std::vector<std::unique_ptr<RsfecPacket>> fec_pool_;
  std::vector<std::unique_ptr<RsSymbolBuffer>> media_symbols_;
  std::vector<std::unique_ptr<RsSymbolBuffer>> decoder_symbols_;
  int fec_payload_type_ = 0;
  int red_payload_type_ = 0;
  std::unique_ptr<RtpHeaderParser> parser_;
  int64_t last_encode_log_s_ = 0;
  int64_t last_decode_log_s_ = 0;
  std::vector<uint16_t> generator_;

  std::list<std::unique_ptr<RsfecReceivedPacket>> received_packet_list_;
  std::map<RecordKey, std::list<std::unique_ptr<RsfecReceivedPacket>>::iterator> received_map_;
  std::list<std::unique_ptr<RecoveryInfo>> recovery_info_list_;
  std::map<uint32_t, int64_t> blocked_ssrcs_;  // SSRC -> ignored until (ms)
  std::map<uint32_t, size_t> blocks_per_ssrc_;
  std::map<uint32_t, size_t> records_per_ssrc_;
  bool limit_logged_ = false;
  Counters counters_;
  int discard_calls_ = 0;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_SOURCE_RS_FORWARD_ERROR_CORRECTION_H_
