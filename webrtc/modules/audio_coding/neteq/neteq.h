#ifndef WEBRTC_MODULES_AUDIO_CODING_NETEQ_NETEQ_H_
#define WEBRTC_MODULES_AUDIO_CODING_NETEQ_NETEQ_H_

#include <stddef.h>
#include <stdint.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "webrtc/api/audio/audio_frame.h"
#include "webrtc/api/audio_codecs/audio_decoder.h"
#include "webrtc/api/audio_codecs/audio_decoder_factory.h"
#include "webrtc/api/audio_codecs/audio_sdp_format.h"
#include "webrtc/modules/audio_coding/acm2/audio_decoder_kind.h"
#include "webrtc/modules/audio_coding/acm2/codec_inst.h"
#include "webrtc/modules/audio_coding/neteq/neteq_types.h"
#include "webrtc/modules/rtp_rtcp/include/rtcp_statistics.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_header_info.h"
#include "webrtc/rtc_base/scoped_ref_ptr.h"

namespace webrtc {

// The jitter buffer and playout engine of one audio receive stream: RTP
// payloads in, 10 ms of audio out. Every operation is serialised on one
// lock, so insertion and pull may come from different threads.
class NetEq {
 public:
  // A new jitter buffer; a sample rate other than 8, 16, 32 or 48 kHz is
  // logged and 8000 used.
  static std::unique_ptr<NetEq> Create(const NetEqConfig& config,
                                       const rtc::scoped_refptr<AudioDecoderFactory>& decoder_factory);

  virtual ~NetEq() = default;

  // 0 when the packet was taken (or dropped by rule), -1 on refusal.
  virtual int InsertPacket(const RtpHeaderInfo& rtp_header, const uint8_t* payload, size_t length,
                           uint32_t receive_timestamp) = 0;
  // A packet that carried no payload: only the delay manager hears of it.
  virtual void InsertEmptyPacket(const RtpHeaderInfo& rtp_header) = 0;
  // 10 ms of audio at the current output rate into `audio_frame`; 0 or -1.
  virtual int GetAudio(AudioFrame* audio_frame, bool* muted) = 0;

  // The table becomes exactly `codecs`; packets of changed types are dropped.
  virtual void SetCodecs(const std::map<int, AudioSdpFormat>& codecs) = 0;
  // 0 when the built-in decoder of `kind` is registered under the type.
  virtual int RegisterPayloadType(AudioDecoderKind kind, const std::string& name,
                                  uint8_t rtp_payload_type) = 0;
  // 0 when the caller-owned decoder is registered; -1 for a null decoder.
  virtual int RegisterExternalDecoder(AudioDecoder* decoder, AudioDecoderKind kind,
                                      const std::string& codec_name, uint8_t rtp_payload_type) = 0;
  // True when the format is registered under the type.
  virtual bool RegisterPayloadType(int rtp_payload_type, const AudioSdpFormat& audio_format) = 0;
  // 0 when the type is gone (also when it was never there), else -1.
  virtual int RemovePayloadType(uint8_t rtp_payload_type) = 0;
  virtual void RemoveAllPayloadTypes() = 0;

  // False outside 0..9999 ms.
  virtual bool SetMinimumDelay(int delay_ms) = 0;
  // Accepts every value and changes nothing.
  virtual bool SetSyncDesiredDelay(int delay_ms) = 0;
  // False outside 0..9999 ms.
  virtual bool SetMaximumDelay(int delay_ms) = 0;
  virtual int LeastRequiredDelayMs() const = 0;
  virtual int TargetDelay() = 0;
  virtual int CurrentDelayMs() const = 0;
  virtual int FilteredCurrentDelayMs() const = 0;

  // A change re-creates the decision logic.
  virtual void SetPlayoutMode(int mode) = 0;
  virtual int PlayoutMode() const = 0;

  // Always 0; the rates restart after each call.
  virtual int NetworkStatistics(NetEqNetworkStatistics* stats) = 0;
  // The receiver report of the stream; the fraction-lost baseline moves on.
  virtual void GetRtcpStatistics(RtcpStatistics* stats) = 0;
  virtual void GetRtcpStatisticsNoReset(RtcpStatistics* stats) = 0;

  virtual void EnableVad() = 0;
  virtual void DisableVad() = 0;

  // The RTP timestamp now playing; none before the first packet and during
  // comfort noise.
  virtual std::optional<uint32_t> GetPlayoutTimestamp() const = 0;
  virtual int last_output_sample_rate_hz() const = 0;

  // The record of the type's decoder; none for an unknown type.
  virtual std::optional<CodecInst> GetDecoder(int payload_type) const = 0;
  virtual std::optional<AudioSdpFormat> GetDecoderFormat(int payload_type) const = 0;

  // Empties the packet and sync buffers; the next packet starts over.
  virtual void FlushBuffers() = 0;
  virtual void PacketBufferStatistics(int* current_num_packets, int* max_num_packets) const = 0;

  // Starts (or resizes) the NACK tracker.
  virtual void EnableNack(size_t max_nack_list_size) = 0;
  virtual void DisableNack() = 0;
  // The sequence numbers worth asking for again; empty while NACK is off.
  virtual std::vector<uint16_t> GetNackList(int64_t round_trip_time_ms) const = 0;
  // Whether the NACK list holds a sequence number, as of the last packet in
  // or the last GetNackList; read without the lock, from any thread.
  virtual bool NackPending() const { return false; }

  virtual std::vector<uint32_t> LastDecodedTimestamps() const = 0;
  virtual int SyncBufferSizeMs() const = 0;

 protected:
  NetEq() = default;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_CODING_NETEQ_NETEQ_H_
