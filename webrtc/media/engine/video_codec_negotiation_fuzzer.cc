// Feeds remote codec lists through both change-record functions: any
// names, payload types and "apt" texts a remote description could carry.
// Checks what must hold for any list: no crash, and an accepted list maps
// every rtx to a payload type of the list.

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "test/support/fuzz_reader.h"
#include "webrtc/media/engine/video_codec_negotiation.h"
#include "webrtc/media/engine/webrtcvideoengine.h"

namespace {

// The names mix cases, an empty name and an unknown one, so name lookup also meets spellings that
// match no known codec.
const char* const kNames[] = {"H264", "h264", "VP8", "red", "RED", "ulpfec", "rsfec",
                              "flexfec-03", "rtx", "RTX", "", "x-unknown"};
// 4294967392 is 2^32 + 96, so a parser that cut the value to 32 bits would take it for payload
// type 96. " 100" and "100x" hold a number with a stray character before or after it.
const char* const kAptTexts[] = {"96", "97", "98", "127", "128", "-1", "abc", "4294967392",
                                 " 100", "100x", "", "0"};
const char* const kProfiles[] = {"42e01f", "640c1f", "4d001f", "zz", ""};

// Payload types run from 0 to 139, past the 7-bit limit of 127. Low bits of the third byte choose
// which parameters the codec gets.
cricket::VideoCodec ReadCodec(kiv_test::FuzzReader* reader) {
  const uint8_t name = reader->Byte();
  cricket::VideoCodec codec(reader->Byte() % 140, kNames[name % std::size(kNames)]);
  const uint8_t params = reader->Byte();
  if (params & 1) {
    // Either a text from the table or raw bytes, as a hostile remote writes it.
    if (params & 2) {
      codec.SetParam("apt", kAptTexts[reader->Byte() % std::size(kAptTexts)]);
    } else {
      std::string text;
      for (int i = reader->Byte() % 12; i > 0; --i) text.push_back(static_cast<char>(reader->Byte()));
      codec.SetParam("apt", text);
    }
  }
  if (params & 4) codec.SetParam("profile-level-id", kProfiles[reader->Byte() % std::size(kProfiles)]);
  // Gives -10 to 245, so zero and negative limits occur, and the minimum below can exceed this
  // maximum.
  if (params & 8) codec.SetParam("x-google-max-bitrate", static_cast<int>(reader->Byte()) - 10);
  if (params & 16) codec.SetParam("x-google-min-bitrate", static_cast<int>(reader->Byte()));
  return codec;
}

void CheckMapped(const std::vector<cricket::MappedVideoCodec>& mapped,
                 const std::vector<cricket::VideoCodec>& codecs) {
  auto listed = [&codecs](int payload_type) {
    // -1 stands for a companion the codec does not have, which is fine for any list.
    if (payload_type == -1) return true;
    for (const cricket::VideoCodec& codec : codecs) {
      if (codec.id == payload_type) return true;
    }
    return false;
  };
  for (const cricket::MappedVideoCodec& codec : mapped) {
    if (!listed(codec.rtx_payload_type) || !listed(codec.ulpfec.red_rtx_payload_type) ||
        !listed(codec.rsfec.rsfec_payload_type) || !listed(codec.flexfec_payload_type))
      abort();
  }
}

}  // namespace

// The input is consumed in order: a count, the codecs, then the bandwidth. The supported list is
// static, so it is built once and shared by all inputs.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::vector<cricket::VideoCodec> supported = cricket::GetSupportedVideoCodecs(nullptr);
  kiv_test::FuzzReader reader(data, size);
  std::vector<cricket::VideoCodec> codecs;
  // At most 39 codecs; the loop also stops when the input runs out.
  for (int count = reader.Byte() % 40; count > 0 && !reader.empty(); --count)
    codecs.push_back(ReadCodec(&reader));

  // A refused list maps to nothing and passes trivially.
  CheckMapped(cricket::MapCodecs(codecs), codecs);

  cricket::VideoSendParameters send_params;
  send_params.codecs = codecs;
  send_params.max_bandwidth_bps = static_cast<int>(reader.Value<int32_t>());
  cricket::AppliedVideoSendParameters applied_send;
  cricket::ChangedSendParameters changed_send;
  if (cricket::GetChangedSendParameters(send_params, applied_send, supported, &changed_send)) {
    // Nothing is applied yet, so accepted parameters must report a codec as changed.
    if (!changed_send.codec) abort();
    CheckMapped({*changed_send.codec}, codecs);
  }

  cricket::VideoRecvParameters recv_params;
  recv_params.codecs = codecs;
  cricket::AppliedVideoRecvParameters applied_recv;
  cricket::ChangedRecvParameters changed_recv;
  if (cricket::GetChangedRecvParameters(recv_params, applied_recv, supported, &changed_recv)) {
    // The applied receive list is empty, so an accepted list must differ from it.
    if (!changed_recv.codec_settings) abort();
    CheckMapped(*changed_recv.codec_settings, codecs);
  }
  return 0;
}
