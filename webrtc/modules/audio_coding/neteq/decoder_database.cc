/*
 * Maps RTP payload types to formats and decoders for the jitter buffer. Registering an entry
 * stores only its format and classifies it by name; the decoder is made when it is first asked
 * for, or comes from the application. Lookups go through GetDecoderInfo(), and the two active
 * types are keys into the same map, with -1 for none. Removing an entry therefore has to clear a
 * matching active type, and SetActiveDecoder() counts on that when it looks up the old entry.
 */
#include "webrtc/modules/audio_coding/neteq/decoder_database.h"

#include <strings.h>

#include "webrtc/modules/audio_coding/acm2/decoder_kind_to_format.h"
#include "webrtc/rtc_base/checks.h"
#include "webrtc/rtc_base/logging.h"

namespace webrtc {

namespace {
// SDP encoding names are case-insensitive, so "cn" and "CN" must classify alike.
bool NameIs(const std::string& name, const char* expected) {
  return strcasecmp(name.c_str(), expected) == 0;
}
}  // namespace

// Creates no decoder. For comfort noise the format's clock rate is kept as the noise rate, because
// such an entry never gets a decoder that could be asked for one.
DecoderDatabase::DecoderInfo::DecoderInfo(const AudioSdpFormat& audio_format,
                                          AudioDecoderFactory* factory,
                                          const std::string& codec_name)
    : name_(codec_name),
      audio_format_(audio_format),
      factory_(factory),
      external_decoder_(nullptr),
      subtype_(SubtypeFromFormat(audio_format)) {
  if (NameIs(audio_format.name, "CN")) cng_decoder_ = audio_format.clockrate_hz;
}

// With the subtype forced to normal, GetDecoder() returns the application's object even when the
// format is named CN.
DecoderDatabase::DecoderInfo::DecoderInfo(const AudioSdpFormat& audio_format,
                                          AudioDecoder* external_decoder,
                                          const std::string& codec_name)
    : name_(codec_name),
      audio_format_(audio_format),
      factory_(nullptr),
      external_decoder_(external_decoder),
      subtype_(Subtype::kNormal) {}

// Const but caching: the owned decoder is a mutable member filled on first use. If the factory
// returns none, nothing is remembered and the next call tries again.
AudioDecoder* DecoderDatabase::DecoderInfo::GetDecoder() const {
  if (subtype_ != Subtype::kNormal) return nullptr;
  if (external_decoder_) return external_decoder_;
  if (!decoder_ && factory_) decoder_ = factory_->MakeAudioDecoder(audio_format_);
  return decoder_.get();
}

// May create the decoder just to learn its rate. A RED entry has none and so reports its clock
// rate.
int DecoderDatabase::DecoderInfo::SampleRateHz() const {
  if (IsDtmf()) return audio_format_.clockrate_hz;
  if (cng_decoder_) return *cng_decoder_;
  const AudioDecoder* decoder = GetDecoder();
  return decoder ? decoder->SampleRateHz() : audio_format_.clockrate_hz;
}

DecoderDatabase::DecoderInfo::Subtype DecoderDatabase::DecoderInfo::SubtypeFromFormat(
    const AudioSdpFormat& format) {
  if (NameIs(format.name, "CN")) return Subtype::kComfortNoise;
  if (NameIs(format.name, "telephone-event")) return Subtype::kDtmf;
  if (NameIs(format.name, "red")) return Subtype::kRed;
  return Subtype::kNormal;
}

DecoderDatabase::DecoderDatabase(const rtc::scoped_refptr<AudioDecoderFactory>& decoder_factory)
    : decoder_factory_(decoder_factory) {}

DecoderDatabase::~DecoderDatabase() = default;

bool DecoderDatabase::Empty() const {
  return decoders_.empty();
}

int DecoderDatabase::Size() const {
  return static_cast<int>(decoders_.size());
}

// Owned decoders die with their entries, so pointers handed out earlier become invalid; decoders
// supplied by the application are not deleted.
void DecoderDatabase::Reset() {
  decoders_.clear();
  active_decoder_type_ = -1;
  active_cng_decoder_type_ = -1;
}

// Changed types are collected first and removed afterwards, since erasing inside the loop would
// invalidate its iterator. The result is in ascending order and leaves out types that are newly
// added.
std::vector<int> DecoderDatabase::SetCodecs(const std::map<int, AudioSdpFormat>& codecs) {
  std::vector<int> changed_payload_types;
  for (const auto& entry : decoders_) {
    const auto it = codecs.find(entry.first);
    if (it == codecs.end() || it->second != entry.second.GetFormat())
      changed_payload_types.push_back(entry.first);
  }
  // Going through Remove() also clears an active type whose entry is dropped, even if the same
  // number is added again below.
  for (int payload_type : changed_payload_types) Remove(static_cast<uint8_t>(payload_type));
  // A changed type is missing from the table by now, so it is added afresh with its new format; an
  // unchanged one is still present and is skipped.
  for (const auto& codec : codecs) {
    const uint8_t payload_type = static_cast<uint8_t>(codec.first);
    if (decoders_.count(payload_type) == 0)
      decoders_.emplace(payload_type,
                        DecoderInfo(codec.second, decoder_factory_.get(), codec.second.name));
  }
  return changed_payload_types;
}

// The range is checked before the codec, so a bad payload type is reported even for an unsupported
// kind.
int DecoderDatabase::RegisterPayload(uint8_t rtp_payload_type, AudioDecoderKind codec_type,
                                     const std::string& name) {
  if (rtp_payload_type > 0x7F) return kInvalidRtpPayloadType;
  if (codec_type == AudioDecoderKind::kArbitrary || !CodecSupported(codec_type))
    return kCodecNotSupported;
  const std::optional<AudioSdpFormat> format = DecoderKindToFormat(codec_type);
  if (!format) return kCodecNotSupported;
  // The map leaves an existing key alone, so the first registration wins and a duplicate only
  // returns an error.
  const auto inserted = decoders_.emplace(
      rtp_payload_type, DecoderInfo(*format, decoder_factory_.get(), name));
  return inserted.second ? kOK : kDecoderExists;
}

// Taking an int lets negative values be refused instead of wrapping into the valid range.
int DecoderDatabase::RegisterPayload(int rtp_payload_type, const AudioSdpFormat& audio_format) {
  if (rtp_payload_type < 0 || rtp_payload_type > 0x7F) return kInvalidRtpPayloadType;
  const auto inserted = decoders_.emplace(
      static_cast<uint8_t>(rtp_payload_type),
      DecoderInfo(audio_format, decoder_factory_.get(), audio_format.name));
  return inserted.second ? kOK : kDecoderExists;
}

// CodecSupported() is not consulted, so an application can supply a decoder for a kind the table
// cannot register itself. A kind without a format gets the name "arbitrary" with clock rate 0.
int DecoderDatabase::InsertExternal(uint8_t rtp_payload_type, AudioDecoderKind codec_type,
                                    const std::string& codec_name, AudioDecoder* decoder) {
  if (rtp_payload_type > 0x7F) return kInvalidRtpPayloadType;
  if (!decoder) return kInvalidPointer;
  const AudioSdpFormat format =
      DecoderKindToFormat(codec_type).value_or(AudioSdpFormat("arbitrary", 0, 0));
  const auto inserted =
      decoders_.emplace(rtp_payload_type, DecoderInfo(format, decoder, codec_name));
  return inserted.second ? kOK : kDecoderExists;
}

int DecoderDatabase::Remove(uint8_t rtp_payload_type) {
  if (decoders_.erase(rtp_payload_type) == 0) return kDecoderNotFound;
  // Without these resets an active type could name an entry that no longer exists.
  if (active_decoder_type_ == rtp_payload_type) active_decoder_type_ = -1;
  if (active_cng_decoder_type_ == rtp_payload_type) active_cng_decoder_type_ = -1;
  return kOK;
}

void DecoderDatabase::RemoveAll() {
  Reset();
}

// The pointer refers into the map and stays valid while other entries come and go, until its own
// entry is removed.
const DecoderDatabase::DecoderInfo* DecoderDatabase::GetDecoderInfo(
    uint8_t rtp_payload_type) const {
  const auto it = decoders_.find(rtp_payload_type);
  return it == decoders_.end() ? nullptr : &it->second;
}

// On an unknown type neither the active type nor the output flag is touched.
int DecoderDatabase::SetActiveDecoder(uint8_t rtp_payload_type, bool* new_decoder) {
  const DecoderInfo* info = GetDecoderInfo(rtp_payload_type);
  if (!info) return kDecoderNotFound;
  RTC_CHECK(!info->IsComfortNoise());
  RTC_DCHECK(new_decoder);
  *new_decoder = false;
  if (active_decoder_type_ < 0) {
    *new_decoder = true;
  } else if (active_decoder_type_ != rtp_payload_type) {
    // The old entry must exist, because removal clears the active type. Its owned decoder is freed
    // and will be made anew if the type returns; an external one is unaffected.
    const DecoderInfo* old_info = GetDecoderInfo(static_cast<uint8_t>(active_decoder_type_));
    RTC_DCHECK(old_info);
    old_info->DropDecoder();
    *new_decoder = true;
  }
  active_decoder_type_ = rtp_payload_type;
  return kOK;
}

// The decoder may be made here, since activating a type does not create it.
AudioDecoder* DecoderDatabase::GetActiveDecoder() const {
  if (active_decoder_type_ < 0) return nullptr;
  return GetDecoder(static_cast<uint8_t>(active_decoder_type_));
}

int DecoderDatabase::SetActiveCngDecoder(uint8_t rtp_payload_type) {
  if (!GetDecoderInfo(rtp_payload_type)) return kDecoderNotFound;
  // Changing from one active type to another discards the generator and its state; setting the
  // same type again keeps it.
  if (active_cng_decoder_type_ >= 0 && active_cng_decoder_type_ != rtp_payload_type)
    active_cng_decoder_.reset();
  active_cng_decoder_type_ = rtp_payload_type;
  return kOK;
}

ComfortNoiseDecoder* DecoderDatabase::GetActiveCngDecoder() const {
  if (active_cng_decoder_type_ < 0) return nullptr;
  // One generator serves whichever comfort-noise type is active, and is made on demand.
  if (!active_cng_decoder_) active_cng_decoder_ = std::make_unique<ComfortNoiseDecoder>();
  return active_cng_decoder_.get();
}

AudioDecoder* DecoderDatabase::GetDecoder(uint8_t rtp_payload_type) const {
  const DecoderInfo* info = GetDecoderInfo(rtp_payload_type);
  return info ? info->GetDecoder() : nullptr;
}

bool DecoderDatabase::IsComfortNoise(uint8_t rtp_payload_type) const {
  const DecoderInfo* info = GetDecoderInfo(rtp_payload_type);
  return info && info->IsComfortNoise();
}

bool DecoderDatabase::IsDtmf(uint8_t rtp_payload_type) const {
  const DecoderInfo* info = GetDecoderInfo(rtp_payload_type);
  return info && info->IsDtmf();
}

bool DecoderDatabase::IsRed(uint8_t rtp_payload_type) const {
  const DecoderInfo* info = GetDecoderInfo(rtp_payload_type);
  return info && info->IsRed();
}

// Stops at the first unknown type and logs that one alone; an empty list passes.
int DecoderDatabase::CheckPayloadTypes(const NetEqPacketList& packet_list) const {
  for (const NetEqPacket& packet : packet_list) {
    if (!GetDecoderInfo(packet.payload_type)) {
      RTC_LOG(LS_WARNING) << "CheckPayloadTypes: unknown RTP payload type "
                          << static_cast<int>(packet.payload_type);
      return kDecoderNotFound;
    }
  }
  return kOK;
}

bool DecoderDatabase::CodecSupported(AudioDecoderKind codec_type) {
  const int kind = static_cast<int>(codec_type);
  // The enum may hold a cast integer, so values outside 0 to 30 are refused before the kinds are
  // compared.
  if (kind < 0 || kind > 30) return false;
  return codec_type != AudioDecoderKind::kIsac && codec_type != AudioDecoderKind::kIsacSwb &&
         codec_type != AudioDecoderKind::kG722 && codec_type != AudioDecoderKind::kG722_2ch;
}

}  // namespace webrtc
