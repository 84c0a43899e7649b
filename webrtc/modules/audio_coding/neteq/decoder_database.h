#ifndef WEBRTC_MODULES_AUDIO_CODING_NETEQ_DECODER_DATABASE_H_
#define WEBRTC_MODULES_AUDIO_CODING_NETEQ_DECODER_DATABASE_H_

#include <stdint.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "webrtc/api/audio_codecs/audio_decoder.h"
#include "webrtc/api/audio_codecs/audio_decoder_factory.h"
#include "webrtc/api/audio_codecs/audio_sdp_format.h"
#include "webrtc/modules/audio_coding/acm2/audio_decoder_kind.h"
#include "webrtc/modules/audio_coding/codecs/cng/comfort_noise_decoder.h"
#include "webrtc/modules/audio_coding/neteq/packet.h"
#include "webrtc/rtc_base/scoped_ref_ptr.h"

namespace webrtc {

// The jitter buffer's table of RTP payload types (0..127): each one's
// format, its kind (audio, comfort noise, DTMF, RED) and its decoder, made
// on first use from the factory or supplied by the application. It also
// tracks the active decoder and comfort-noise payload types and owns the one
// comfort-noise generator.
class DecoderDatabase {
 public:
  enum DatabaseReturnCodes {
    kOK = 0,
    kInvalidRtpPayloadType = -1,
    kCodecNotSupported = -2,
    kDecoderExists = -4,
    kDecoderNotFound = -5,
    kInvalidPointer = -6,
  };

  class DecoderInfo {
   public:
    enum class Subtype : uint8_t { kNormal = 0, kComfortNoise = 1, kDtmf = 2, kRed = 3 };

    DecoderInfo(const AudioSdpFormat& audio_format, AudioDecoderFactory* factory,
                const std::string& codec_name);
    // An application's decoder: subtype normal whatever the format.
    DecoderInfo(const AudioSdpFormat& audio_format, AudioDecoder* external_decoder,
                const std::string& codec_name);
    DecoderInfo(DecoderInfo&&) = default;
    DecoderInfo(const DecoderInfo&) = delete;
    DecoderInfo& operator=(const DecoderInfo&) = delete;

    // The decoder, made on first request for a normal entry; none otherwise.
    AudioDecoder* GetDecoder() const;
    // Deletes the owned decoder; the next request makes a new one.
    void DropDecoder() const { decoder_.reset(); }
    // Clock rate for DTMF, the comfort-noise rate, else the decoder's rate
    // (the format's clock rate when no decoder can be made).
    int SampleRateHz() const;
    const AudioSdpFormat& GetFormat() const { return audio_format_; }
    const std::string& get_name() const { return name_; }
    bool IsComfortNoise() const { return subtype_ == Subtype::kComfortNoise; }
    bool IsDtmf() const { return subtype_ == Subtype::kDtmf; }
    bool IsRed() const { return subtype_ == Subtype::kRed; }
    Subtype subtype() const { return subtype_; }
    std::optional<int> cng_sample_rate_hz() const { return cng_decoder_; }

   private:
    static Subtype SubtypeFromFormat(const AudioSdpFormat& format);

    std::string name_;
    AudioSdpFormat audio_format_;
    AudioDecoderFactory* factory_;
    mutable std::unique_ptr<AudioDecoder> decoder_;
    AudioDecoder* external_decoder_;
    std::optional<int> cng_decoder_;
    Subtype subtype_;
  };

  // Takes a reference on `decoder_factory`.
  explicit DecoderDatabase(const rtc::scoped_refptr<AudioDecoderFactory>& decoder_factory);
  DecoderDatabase(const DecoderDatabase&) = delete;
  DecoderDatabase& operator=(const DecoderDatabase&) = delete;
  virtual ~DecoderDatabase();

  virtual bool Empty() const;
  virtual int Size() const;
  // Removes every entry; the comfort-noise generator stays.
  virtual void Reset();
  // Makes the table hold exactly `codecs`, keeping unchanged entries (and
  // their decoders); returns the payload types removed or changed.
  virtual std::vector<int> SetCodecs(const std::map<int, AudioSdpFormat>& codecs);
  virtual int RegisterPayload(uint8_t rtp_payload_type, AudioDecoderKind codec_type,
                              const std::string& name);
  virtual int RegisterPayload(int rtp_payload_type, const AudioSdpFormat& audio_format);
  // `decoder` stays the caller's.
  virtual int InsertExternal(uint8_t rtp_payload_type, AudioDecoderKind codec_type,
                             const std::string& codec_name, AudioDecoder* decoder);
  virtual int Remove(uint8_t rtp_payload_type);
  virtual void RemoveAll();
  virtual const DecoderInfo* GetDecoderInfo(uint8_t rtp_payload_type) const;
  // Makes the type active; `new_decoder` tells whether the decoder changed.
  // A comfort-noise type is a caller's fault and ends the process.
  virtual int SetActiveDecoder(uint8_t rtp_payload_type, bool* new_decoder);
  virtual AudioDecoder* GetActiveDecoder() const;
  virtual int SetActiveCngDecoder(uint8_t rtp_payload_type);
  virtual ComfortNoiseDecoder* GetActiveCngDecoder() const;

  // None unless the entry is normal audio.
  AudioDecoder* GetDecoder(uint8_t rtp_payload_type) const;
  bool IsComfortNoise(uint8_t rtp_payload_type) const;
  bool IsDtmf(uint8_t rtp_payload_type) const;
  bool IsRed(uint8_t rtp_payload_type) const;
  // kOK when every packet's payload type is known, else kDecoderNotFound.
  int CheckPayloadTypes(const NetEqPacketList& packet_list) const;

  // Kinds this table can register (not iSAC, not G.722).
  static bool CodecSupported(AudioDecoderKind codec_type);

 private:
  std::map<uint8_t, DecoderInfo> decoders_;
  int active_decoder_type_ = -1;
  int active_cng_decoder_type_ = -1;
  mutable std::unique_ptr<ComfortNoiseDecoder> active_cng_decoder_;
  const rtc::scoped_refptr<AudioDecoderFactory> decoder_factory_;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_CODING_NETEQ_DECODER_DATABASE_H_
