#ifndef WEBRTC_MODULES_AUDIO_CODING_NETEQ_DTMF_BUFFER_H_
#define WEBRTC_MODULES_AUDIO_CODING_NETEQ_DTMF_BUFFER_H_

#include <stddef.h>
#include <stdint.h>

#include <list>

namespace webrtc {

// The received telephone events in timestamp order. The repeated packets of
// one event merge into one entry; events are dropped once played or expired.
class DtmfBuffer {
 public:
  // One received telephone event (RFC 4733). Nested: the RTP sender's
  // queued event is webrtc::DtmfEvent, a different record.
  struct DtmfEvent {
    uint32_t timestamp = 0;
    int event_no = 0;   // 0..15: digits, *, #, A-D.
    int volume = 0;     // Attenuation 0..63 dB.
    int duration = 0;   // Timestamp units, 1..65535.
    bool end_bit = false;
  };

  enum BufferReturnCodes {
    kOK = 0,
    kPayloadTooShort = 2,
    kInvalidEventParameters = 3,
    kInvalidSampleRate = 4,
  };
  // Events kept at most; a peer sending more distinct events than this
  // before they play has the oldest dropped.
  static constexpr size_t kMaxEvents = 64;

  // An unsupported rate leaves both lengths 0.
  explicit DtmfBuffer(int fs_hz);
  DtmfBuffer(const DtmfBuffer&) = delete;
  DtmfBuffer& operator=(const DtmfBuffer&) = delete;
  virtual ~DtmfBuffer() = default;

  virtual void Flush();
  // Parses an RFC 4733 payload; no range check.
  static int ParseEvent(uint32_t rtp_timestamp, const uint8_t* payload, size_t payload_length_bytes,
                        DtmfEvent* event);
  virtual int InsertEvent(const DtmfEvent& event);
  // Whether an event plays at `current_timestamp`; copies it to `event` if given.
  virtual bool GetEvent(uint32_t current_timestamp, DtmfEvent* event);
  virtual size_t Length() const { return buffer_.size(); }
  virtual bool Empty() const { return buffer_.empty(); }
  // 8000, 16000, 32000 or 48000 Hz; kInvalidSampleRate otherwise.
  virtual int SetSampleRate(int fs_hz);

 private:
  static bool SameEvent(const DtmfEvent& a, const DtmfEvent& b);
  bool MergeEvents(std::list<DtmfEvent>::iterator it, const DtmfEvent& event);
  static bool CompareEvents(const DtmfEvent& a, const DtmfEvent& b);

  int max_extrapolation_samples_ = 0;
  int frame_len_samples_ = 0;
  std::list<DtmfEvent> buffer_;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_CODING_NETEQ_DTMF_BUFFER_H_
