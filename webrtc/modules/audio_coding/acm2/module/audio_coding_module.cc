/*
 * Answers codec queries from the built-in table without a module object: RentACodec finds or
 * validates a row, and these static methods turn its result into 0, -1 or a bool.
 */
#include "webrtc/modules/audio_coding/acm2/module/audio_coding_module.h"

#include "webrtc/modules/audio_coding/acm2/builtin_audio_codec_table.h"
#include "webrtc/modules/audio_coding/acm2/rent_a_codec.h"
#include "webrtc/rtc_base/logging.h"

namespace webrtc {

int AudioCodingModule::NumberOfCodecs() {
  return kBuiltinAudioCodecCount;
}

int AudioCodingModule::Codec(int list_id, CodecInst* codec) {
  const std::optional<CodecInst> row = RentACodec::CodecAt(list_id);
  if (!row)
    return -1;
  *codec = *row;
  return 0;
}

int AudioCodingModule::CodecByName(const char* payload_name, CodecInst* codec,
                                   int sampling_freq_hz, size_t channels) {
  const std::optional<int> index =
      RentACodec::FindCodecIndex(payload_name, sampling_freq_hz, channels);
  // A miss overwrites the name, payload type, sizes and rates, so stale settings do not survive
  // the -1; the channel count is left as it was.
  if (!index) {
    codec->plname[0] = '\0';
    codec->pltype = -1;
    codec->pacsize = 0;
    codec->rate = 0;
    codec->plfreq = 0;
    return -1;
  }
  *codec = kBuiltinAudioCodecTable[*index].inst;
  // The caller's channel count replaces the one in the table row.
  codec->channels = channels;
  return 0;
}

bool AudioCodingModule::CheckCodec(const CodecInst& codec) {
  if (RentACodec::ValidateCodec(codec) >= 0)
    return true;
  RTC_LOG(LS_ERROR) << "Invalid codec setting";
  return false;
}

}  // namespace webrtc
