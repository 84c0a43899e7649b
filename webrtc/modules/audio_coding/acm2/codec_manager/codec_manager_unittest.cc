/*
 * Exercises CodecManager and the RentACodec builders behind it with real encoders. FakeModule
 * stands in for the audio coding module, so a test can change a switch, call MakeEncoder and
 * inspect the resulting stack. Layers shows how the encoders are nested, while EncodeNoise drives
 * them block by block and reports what came out. Refusals are checked by return value and, in many
 * cases, by the text caught in a CapturingLogSink, which has to exist before the call it observes.
 */
#include "webrtc/modules/audio_coding/acm2/codec_manager/codec_manager.h"

#include <math.h>
#include <string.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"

namespace webrtc {
namespace {

class FakeModule : public EncoderStackOwner {
 public:
  // The editor gets the address of the member itself, so it can move the encoder out, wrap it and
  // put the result back in one call.
  void EditEncoderStack(const Editor& editor) override { editor(&stack); }
  std::unique_ptr<AudioEncoder> stack;
};

CodecInst Inst(int pltype, const char* name, int freq, int pacsize, size_t channels, int rate) {
  CodecInst ci;
  ci.pltype = pltype;
  strncpy(ci.plname, name, sizeof(ci.plname));
  ci.plfreq = freq;
  ci.pacsize = pacsize;
  ci.channels = channels;
  ci.rate = rate;
  return ci;
}

const CodecInst kPcmu = Inst(0, "PCMU", 8000, 160, 1, 64000);
const CodecInst kOpus = Inst(121, "opus", 48000, 960, 2, 64000);

// The encoders from the outermost wrapper inwards.
std::vector<AudioEncoder*> Layers(AudioEncoder* stack) {
  // The pointers are borrowed from the stack. They are read with get(), so nothing is moved and
  // the stack can still encode afterwards.
  std::vector<AudioEncoder*> layers;
  while (stack) {
    layers.push_back(stack);
    auto inner = stack->ReclaimContainedEncoders();
    stack = inner.empty() ? nullptr : inner[0]->get();
  }
  return layers;
}

AudioEncodedInfo EncodeNoise(AudioEncoder* encoder, uint32_t timestamp, int amplitude) {
  // 80 samples per channel is 10 ms at 8000 Hz, so successive calls must advance the timestamp by
  // 80. An amplitude of 0 gives pure silence, and the fixed formula makes each run identical.
  std::vector<int16_t> block(80 * encoder->NumChannels());
  for (size_t i = 0; i < block.size(); ++i)
    block[i] = static_cast<int16_t>(amplitude * sin(i * 0.7) * cos(i * 0.13));
  rtc::Buffer out;
  return encoder->Encode(timestamp, block.data(), block.size(), &out);
}

TEST(CodecManagerTest, RegistrationRefusalsAndTheirTexts) {
  const struct {
    CodecInst inst;
    bool ok;
    const char* text;
  } cases[] = {
      {Inst(0, "PCMU", 8000, 160, 3, 64000), false,
       "Wrong number of channels (3), only mono and stereo are supported)"},
      {Inst(0, "PCMU", 8000, 170, 1, 64000), false, "Invalid codec setting for the send codec."},
      {Inst(127, "red", 16000, 0, 1, 0), false, "Invalid codec setting for the send codec."},
      {Inst(100, "CN", 48000, 1440, 1, 0), false, "Invalid codec setting for the send codec."},
      {Inst(106, "telephone-event", 8000, 240, 1, 0), false, "telephone-event cannot be a send codec"},
      {Inst(102, "ILBC", 8000, 240, 2, 13300), false, "Invalid codec setting for the send codec."},
  };
  // Each case gets a fresh sink and manager, so a count of 1 belongs to that registration alone.
  // The 170-sample case, for instance, is not a whole number of 80-sample blocks.
  for (const auto& c : cases) {
    kiv_test::CapturingLogSink log;
    CodecManager manager;
    EXPECT_EQ(c.ok, manager.RegisterSendCodec(c.inst)) << c.text;
    EXPECT_EQ(1, log.Count(c.text)) << c.text;
    EXPECT_FALSE(manager.GetCodecInst());
  }
  CodecManager manager;
  // RED and CN registrations succeed but only record a payload type under their clock rate. They
  // never become the send codec, hence the empty GetCodecInst at the end.
  EXPECT_TRUE(manager.RegisterSendCodec(Inst(100, "red", 8000, 0, 1, 0)));
  EXPECT_EQ(100, manager.GetStackParams()->red_payload_types[8000]);
  EXPECT_TRUE(manager.RegisterSendCodec(Inst(105, "CN", 16000, 480, 1, 0)));
  EXPECT_EQ(105, manager.GetStackParams()->cng_payload_types[16000]);
  EXPECT_FALSE(manager.GetCodecInst());
}

TEST(CodecManagerTest, VadOnOpusStaysOffAndStereoSpeechRefusesIt) {
  CodecManager manager;
  ASSERT_TRUE(manager.RegisterSendCodec(kOpus));
  // SetVad accepts the request for Opus yet leaves use_cng off, so its return value alone does not
  // tell whether comfort noise will be used.
  EXPECT_TRUE(manager.SetVad(true, 0));
  EXPECT_FALSE(manager.GetStackParams()->use_cng);
  CodecManager stereo;
  // The encoder is placed straight into the stack parameters without RegisterSendCodec, so the
  // refusal comes from the encoder's two channels.
  stereo.GetStackParams()->speech_encoder = RentACodec::CreateEncoder(Inst(110, "PCMU", 8000, 160, 2, 64000));
  kiv_test::CapturingLogSink log;
  EXPECT_FALSE(stereo.SetVad(true, 0));
  EXPECT_TRUE(log.Contains("VAD/DTX not supported for stereo sending"));
}

TEST(CodecManagerTest, ComfortNoiseAroundRedAroundPcmu) {
  CodecManager manager;
  RentACodec rac;
  FakeModule module;
  ASSERT_TRUE(manager.RegisterSendCodec(kPcmu));
  ASSERT_TRUE(manager.SetCopyRed(true));
  ASSERT_TRUE(manager.MakeEncoder(&rac, &module));
  ASSERT_EQ(2u, Layers(module.stack.get()).size());
  // Kept for identity checks after later rebuilds; the stack still owns the object.
  AudioEncoder* pcmu = Layers(module.stack.get())[1];
  EncodeNoise(module.stack.get(), 0, 8000);
  // A 160-sample packet needs two 80-sample blocks. The call at 0 fills half, and this one at 80
  // completes it, so the RED payload type appears here.
  AudioEncodedInfo info = EncodeNoise(module.stack.get(), 80, 8000);
  EXPECT_EQ(127, info.payload_type);

  // A half-filled PCMU packet: the rebuild resets it before wrapping it.
  EncodeNoise(module.stack.get(), 160, 8000);
  ASSERT_TRUE(manager.SetVad(true, 1));
  ASSERT_TRUE(manager.MakeEncoder(&rac, &module));
  const auto layers = Layers(module.stack.get());
  ASSERT_EQ(3u, layers.size());
  EXPECT_EQ(pcmu, layers[2]);  // the same speech encoder object
  // Without the reset, the block from 160 plus this one would complete a packet. Zero bytes show
  // that the old half was dropped and this block starts a new packet.
  EXPECT_EQ(0u, EncodeNoise(module.stack.get(), 240, 8000).encoded_bytes);
  // Silence: comfort noise with its payload type.
  std::vector<int> types;
  // Forty blocks make 400 ms of silence. Early packets may still be coded as speech, so only the
  // last type collected is compared.
  for (uint32_t t = 320; t < 320 + 80 * 40; t += 80) {
    info = EncodeNoise(module.stack.get(), t, 0);
    if (info.encoded_bytes > 0)
      types.push_back(info.payload_type);
  }
  ASSERT_FALSE(types.empty());
  EXPECT_EQ(13, types.back());

  // Turning FEC on keeps the speech encoder as well.
  ASSERT_TRUE(manager.SetCopyRed(false));
  // RED had to be switched off first because the two are mutually exclusive. The switch is
  // accepted even for PCMU; the build then finds SetFec refused and clears use_codec_fec.
  ASSERT_TRUE(manager.SetCodecFec(true));
  ASSERT_TRUE(manager.MakeEncoder(&rac, &module));
  EXPECT_EQ(pcmu, Layers(module.stack.get()).back());
  EXPECT_FALSE(manager.GetStackParams()->use_codec_fec);  // PCMU has none
}

TEST(CodecManagerTest, RedAndFecSwitches) {
  CodecManager manager;
  ASSERT_TRUE(manager.RegisterSendCodec(kOpus));
  kiv_test::CapturingLogSink log;
  // Opus runs at 48000 Hz, for which the default map holds no RED payload type.
  EXPECT_FALSE(manager.SetCopyRed(true));
  EXPECT_EQ(1, log.Count("Cannot enable RED at 48000 Hz."));
  CodecManager pcmu;
  ASSERT_TRUE(pcmu.RegisterSendCodec(kPcmu));
  ASSERT_TRUE(pcmu.SetCopyRed(true));
  EXPECT_FALSE(pcmu.SetCodecFec(true));
  ASSERT_TRUE(pcmu.SetCopyRed(false));
  ASSERT_TRUE(pcmu.SetCodecFec(true));
  EXPECT_FALSE(pcmu.SetCopyRed(true));
  // One sink spans both refusals: FEC while RED was on, then RED while FEC was on.
  EXPECT_EQ(2, log.Count("Codec internal FEC and RED cannot be co-enabled."));
  // Turning RED off is accepted even with FEC on, since only enabling can conflict.
  EXPECT_TRUE(pcmu.SetCopyRed(false));
}

TEST(CodecManagerTest, EveryTableCodecReplacesTheStack) {
  CodecManager manager;
  RentACodec rac;
  FakeModule module;
  ASSERT_TRUE(manager.RegisterSendCodec(kOpus));
  ASSERT_TRUE(manager.MakeEncoder(&rac, &module));
  // Used only until the next MakeEncoder, which puts a different speech encoder in the stack.
  AudioEncoder* opus = module.stack.get();
  ASSERT_TRUE(opus);
  EXPECT_EQ(48000, opus->SampleRateHz());
  ASSERT_TRUE(manager.RegisterSendCodec(Inst(102, "ILBC", 8000, 240, 1, 13300)));
  EXPECT_TRUE(manager.MakeEncoder(&rac, &module));
  ASSERT_TRUE(module.stack);
  EXPECT_EQ(8000, module.stack->SampleRateHz());
  // 240 samples at 8000 Hz last 30 ms, which is three 10 ms blocks.
  EXPECT_EQ(3u, module.stack->Num10MsFramesInNextPacket());
  // No send codec: nothing to build, nothing wrong.
  CodecManager empty;
  FakeModule none;
  EXPECT_TRUE(empty.MakeEncoder(&rac, &none));
  EXPECT_FALSE(none.stack);
}

TEST(CodecManagerTest, UnknownNamesAndForgedRecords) {
  kiv_test::CapturingLogSink log;
  // G722 is not among the names CreateEncoder matches, so it logs the name and returns null.
  EXPECT_EQ(nullptr, RentACodec::CreateEncoder(Inst(9, "G722", 8000, 160, 1, 64000)));
  EXPECT_EQ(1, log.Count("CreateEncoder: Could not create encoder of type G722"));
  CodecInst opus = kOpus;
  // Differs from the usual 960 so the forged record must take its size from the encoder: 2880
  // samples at 48000 Hz are 60 ms.
  opus.pacsize = 2880;
  const auto encoder = RentACodec::CreateEncoder(opus);
  const CodecInst forged = CodecManager::ForgeCodecInst(encoder.get());
  EXPECT_STREQ("external", forged.plname);
  EXPECT_EQ(-1, forged.pltype);
  EXPECT_EQ(48000, forged.plfreq);
  EXPECT_EQ(2880, forged.pacsize);
  EXPECT_EQ(2u, forged.channels);
  EXPECT_EQ(-1, forged.rate);
  CodecManagerStackParameters empty;
  // Default parameters carry payload maps but no speech encoder, so there is nothing to wrap.
  EXPECT_EQ(nullptr, RentACodec::BuildEncoderStack(&empty));
}

}  // namespace
}  // namespace webrtc
