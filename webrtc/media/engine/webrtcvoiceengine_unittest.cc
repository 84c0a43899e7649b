/*
 * Drives the voice engine through its public calls and reads the outcome from the scripted
 * device's call record, the audio processing module shared with the engine, captured log lines and
 * the engine's own getters. Tests of options, capabilities, trace lines and dumps use an engine
 * over the scripted device and skip Init. Tests that look at codec lists, the channel
 * configuration or a live call use the virtual device and call Init first. Part of the
 * configuration belongs to the process and outlives a test, so the fixture puts it back before
 * each one. The last two tests place a call and a voice channel on top of the engine and count the
 * core channels that send and play.
 */
#include "webrtc/media/engine/webrtcvoiceengine.h"

#include <gtest/gtest.h>

#include "test/support/capturing_log_sink.h"
#include "webrtc/api/kiv_global_config.h"
#include "webrtc/audio/audio_state.h"
#include "webrtc/call/call.h"
#include "webrtc/media/base/audiosource.h"
#include "webrtc/media/engine/scripted_adm_for_test.h"
#include "webrtc/modules/audio_coding/codecs/builtin/builtin_audio_decoder_factory.h"
#include "webrtc/modules/audio_coding/codecs/builtin/builtin_audio_encoder_factory.h"
#include "webrtc/modules/audio_device/audio_config.h"
#include "webrtc/modules/audio_mixer/audio_mixer.h"
#include "webrtc/modules/audio_processing/aec_dump.h"
#include "webrtc/modules/audio_processing/echo_cancellation.h"
#include "webrtc/modules/audio_processing/echo_control_mobile.h"
#include "webrtc/modules/audio_processing/gain_control.h"
#include "webrtc/modules/audio_processing/noise_suppression.h"
#include "webrtc/modules/rtp_rtcp/source/audio_dynamic_control/process_audio_dynamic_control.h"

namespace cricket {
namespace {

using webrtc::KivGlobalConfig;

// An encoder factory listing the specifications a test gives.
class ListedEncoderFactory : public webrtc::AudioEncoderFactory {
 public:
  explicit ListedEncoderFactory(std::vector<webrtc::AudioCodecSpec> specs) : specs_(specs) {}
  std::vector<webrtc::AudioCodecSpec> GetSupportedEncoders() override { return specs_; }
  // The first listed spec whose format equals the query answers; an unlisted format gives nullopt,
  // which reads as an unsupported codec.
  std::optional<webrtc::AudioCodecCaps> QueryAudioEncoder(
      const webrtc::AudioSdpFormat& format) override {
    for (const auto& spec : specs_)
      if (spec.format == format) return spec.info;
    return std::nullopt;
  }
  // No encoder is needed: the tests that use this factory read codec lists and the channel
  // configuration but start no stream.
  std::unique_ptr<webrtc::AudioEncoder> MakeAudioEncoder(int,
                                                         const webrtc::AudioSdpFormat&) override {
    return nullptr;
  }

 private:
  std::vector<webrtc::AudioCodecSpec> specs_;
};

// Flattens each codec to name/clockrate/id, such as "CN/16000/105", so that one vector comparison
// checks order, rates and payload types together.
std::vector<std::string> Names(const std::vector<AudioCodec>& codecs) {
  std::vector<std::string> names;
  for (const AudioCodec& c : codecs)
    names.push_back(c.name + "/" + std::to_string(c.clockrate) + "/" + std::to_string(c.id));
  return names;
}

// gtest builds a new fixture object for each test, so the device record and the processing module
// start fresh every time; only the process-wide settings need the explicit reset in the
// constructor.
class WebRtcVoiceEngineTest : public ::testing::Test {
 protected:
  WebRtcVoiceEngineTest() {
    // A record of defaults drops an earlier test's aec/ans/agc choice, which
    // the reset of a join would otherwise restore.
    GlobalConfigRecord defaults;
    KivGlobalConfig::SetConfig(&defaults);
    KivGlobalConfig::ResetStatus();
    // Tests start from software echo control. The test of built-in components sets this to false
    // before it makes its engine.
    webrtc::manual_aec_config = true;
    webrtc::use_hardware_aec = false;
  }
  // Two tests switch this flag on. Clearing it in the destructor also covers a test that an ASSERT
  // ends early, so NACK doesn't leak into the codec lists of later tests.
  ~WebRtcVoiceEngineTest() override { KivGlobalConfig::enable_audio_25k_3red_nack = false; }

  // Over the scripted module: options and helpers only, no Init (the
  // scripted module has no device behind it).
  std::unique_ptr<WebRtcVoiceEngine> MakeEngine(
      rtc::scoped_refptr<webrtc::AudioEncoderFactory> encoders = webrtc::CreateAudioEncoderFactory()) {
    // The engine gets the same apm_ the fixture holds, which is how a test sees what ApplyOptions
    // did to the module. The nullptr stands in the mixer's place.
    return std::unique_ptr<WebRtcVoiceEngine>(new WebRtcVoiceEngine(
        adm_, encoders, webrtc::CreateAudioDecoderFactory(), nullptr, apm_));
  }
  // Over the virtual device, ready for Init.
  std::unique_ptr<WebRtcVoiceEngine> MakeDeviceEngine(
      rtc::scoped_refptr<webrtc::AudioEncoderFactory> encoders) {
    // The scripted adm_ takes no part in these engines, so its enables record says nothing about
    // them.
    return std::unique_ptr<WebRtcVoiceEngine>(new WebRtcVoiceEngine(
        webrtc::AudioDeviceModuleImpl::Create(0, webrtc::AudioDeviceModuleImpl::kVirtualAudioLayer),
        encoders, webrtc::CreateAudioDecoderFactory(), nullptr, apm_));
  }

  rtc::scoped_refptr<ScriptedAdm> adm_ = ScriptedAdm::Create();
  rtc::scoped_refptr<webrtc::AudioProcessing> apm_ = webrtc::AudioProcessing::Create();
};

TEST_F(WebRtcVoiceEngineTest, OpusWithAdaptionGetsTransportCcAndNackThenOneTelephoneEvent) {
  // Must be set before Init, because the codec lists are built from the process settings of that
  // moment.
  KivGlobalConfig::enable_audio_25k_3red_nack = true;
  webrtc::AudioCodecCaps info(48000, 2, 32000, 6000, 510000);
  // Keeps a CN entry out of the list, which is why exactly two codecs are expected below: Opus and
  // one telephone event at its rate of 48000.
  info.allow_comfort_noise = false;
  info.supports_network_adaption = true;
  auto engine = MakeDeviceEngine(new rtc::RefCountedObject<ListedEncoderFactory>(
      std::vector<webrtc::AudioCodecSpec>{{{"opus", 48000, 2}, info}}));
  ASSERT_TRUE(engine->Init());
  ASSERT_EQ(2u, engine->send_codecs().size());
  const AudioCodec opus = engine->send_codecs()[0];
  EXPECT_EQ("opus", opus.name);
  EXPECT_TRUE(HasTransportCc(opus));
  EXPECT_TRUE(HasNack(opus));
  EXPECT_EQ("telephone-event/48000/110", Names(engine->send_codecs())[1]);
}

// PCMU keeps its static payload type 0, while G722 at 16000 takes 96, the first number of the
// dynamic range. The CN and telephone-event entries follow, one per distinct clock rate, with
// 16000 ahead of 8000 although PCMU was listed first.
TEST_F(WebRtcVoiceEngineTest, ComfortNoiseAndEventsFollowTheProperCodecsHighestRateFirst) {
  webrtc::AudioCodecCaps narrow(8000, 1, 64000);
  webrtc::AudioCodecCaps wide(16000, 1, 64000);
  auto engine = MakeDeviceEngine(new rtc::RefCountedObject<ListedEncoderFactory>(
      std::vector<webrtc::AudioCodecSpec>{{{"PCMU", 8000, 1}, narrow}, {{"G722", 16000, 1}, wide}}));
  ASSERT_TRUE(engine->Init());
  EXPECT_EQ((std::vector<std::string>{"PCMU/8000/0", "G722/16000/96", "CN/16000/105",
                                      "CN/8000/13", "telephone-event/16000/113",
                                      "telephone-event/8000/126"}),
            Names(engine->send_codecs()));
  EXPECT_FALSE(HasNack(engine->send_codecs()[0]));
  EXPECT_TRUE(engine->channel_config().enable_voice_pacing);
}

// Voice channels take their RED level from the audio dynamic control the
// engine was given; without one (before: always) every frame went alone.
TEST_F(WebRtcVoiceEngineTest, ChannelsReadTheRedLevelOfTheAudioDynamicControl) {
  auto engine = MakeDeviceEngine(webrtc::CreateAudioEncoderFactory());
  // Handed over before Init; the channel configuration read afterwards has to point at this very
  // control.
  engine->SetAudioDynamicControl(webrtc::ProcessAudioDynamicControl());
  ASSERT_TRUE(engine->Init());
  // The cast gives both sides the same base pointer type, so the check is one of identity: the
  // same object, not merely an equal level.
  EXPECT_EQ(static_cast<const webrtc::RedLevelSource*>(webrtc::ProcessAudioDynamicControl()),
            engine->channel_config().red_level);
}

TEST_F(WebRtcVoiceEngineTest, CapabilitiesAddTransportCcOnlyWithBandwidthAdaptation) {
  auto engine = MakeEngine();
  std::vector<int> ids;
  for (const auto& e : engine->GetCapabilities().header_extensions) ids.push_back(e.id);
  // The comparison is on order as well: the ids come as they were added, so the extra 5 lands
  // behind 12 in the second check.
  EXPECT_EQ((std::vector<int>{1, 12}), ids);
  std::atomic<int> adaptation{1};
  webrtc::CallSwitches switches;
  // The switches carry a pointer to the atomic rather than its value; here 1 means adaptation is
  // on.
  switches.enable_audio_bw_adpt = &adaptation;
  engine->SetSwitches(switches);
  ids.clear();
  for (const auto& e : engine->GetCapabilities().header_extensions) ids.push_back(e.id);
  EXPECT_EQ((std::vector<int>{1, 12, 5}), ids);
  // Ties the added entry, index 2, to its URI, since the ids alone would not show which extension
  // 5 stands for.
  EXPECT_EQ(webrtc::RtpExtension::kTransportSequenceNumberUri,
            engine->GetCapabilities().header_extensions[2].uri);
}

// Walks the three steps in order: the defaults are made, Apply3AStates may change them, and
// ApplyOptions writes them into the processing module. The log sink has to exist before
// ApplyOptions, whose lines are checked at the end.
TEST_F(WebRtcVoiceEngineTest, DefaultOptionsEndInMobileEchoControlAnalogAgcAndExtendedNs) {
  auto engine = MakeEngine();
  kiv_test::CapturingLogSink log;
  AudioOptions defaults = engine->DefaultOptions();
  engine->Apply3AStates(&defaults);
  ASSERT_TRUE(engine->ApplyOptions(defaults));
  EXPECT_TRUE(apm_->echo_control_mobile()->is_enabled());
  // Comfort noise of the mobile echo control has to be off even though the control itself is on.
  EXPECT_FALSE(apm_->echo_control_mobile()->IsComfortNoiseEnabled());
  EXPECT_FALSE(apm_->echo_cancellation()->is_enabled());
  EXPECT_TRUE(apm_->gain_control()->enabled());
  EXPECT_EQ(webrtc::GainControl::kAnalogAdaptive, apm_->gain_control()->mode());
  EXPECT_TRUE(apm_->noise_suppression()->is_enabled());
  EXPECT_EQ(2, apm_->noise_suppression()->Level());
  EXPECT_TRUE(apm_->GetConfig().high_pass_filter.enabled);
  EXPECT_TRUE(apm_->GetConfig().residual_echo_detector.enabled);
  EXPECT_EQ(50u, engine->channel_config().acm_config.neteq_config.max_packets_in_buffer);
  EXPECT_TRUE(engine->channel_config().acm_config.neteq_config.enable_fast_accelerate);
  EXPECT_TRUE(log.Contains("NS set to 1, enable_extended = 1, level = 2"));
  // The profile's start values: software echo control, no device call.
  EXPECT_TRUE(log.Contains("[audio]:Disabling built-in EC since EC will be used instead"));
  // Entries look like "aec:1" or "aec:0", so comparing the first three characters rules out an
  // echo control call with either value.
  for (const std::string& call : adm_->enables) EXPECT_NE("aec", call.substr(0, 3)) << call;
}

// Covers no choice, a manual choice alone, and a manual choice with software 3A forced. Only in
// the last row do the record's values reach the options.
TEST_F(WebRtcVoiceEngineTest, Apply3AStatesNeedsBothConditions) {
  auto engine = MakeEngine();
  struct Case {
    bool manual;
    bool forced;
    // Whether the record's choices are expected to replace the defaults.
    bool changed;
  } cases[] = {{false, false, false}, {true, false, false}, {true, true, true}};
  for (const Case& c : cases) {
    GlobalConfigRecord record;
    // Suppression and gain control are set against their defaults so that a takeover shows. Echo
    // cancellation is on in both, so it has to stay true in every row.
    record.ans = false;
    record.aec = true;
    record.agc = false;
    KivGlobalConfig::SetConfig(&record);
    // Set by hand without the configuration, which would force software 3A
    // along with the choice.
    KivGlobalConfig::SetEnabledSw3AManually(c.manual);
    // Forcing lasts beyond the row that does it, so the forced row has to come last in the table.
    if (c.forced) KivGlobalConfig::SetSoftware3AState(true);
    AudioOptions options = engine->DefaultOptions();
    engine->Apply3AStates(&options);
    // With changed false the default true is expected; with changed true the record's false is.
    // The streamed flags name the failing row.
    EXPECT_EQ(!c.changed, *options.noise_suppression) << c.manual << c.forced;
    EXPECT_TRUE(*options.echo_cancellation);
    EXPECT_EQ(!c.changed, *options.auto_gain_control);
  }
}

TEST_F(WebRtcVoiceEngineTest, OptionRows) {
  auto engine = MakeEngine();
  struct Case {
    const char* name;
    AudioOptions options;
    std::function<void()> check;
  };
  AudioOptions small_buffer;
  // Below the floor: 5 packets are raised to 20, while the 21 that follows is already above it and
  // is kept as given.
  small_buffer.audio_jitter_buffer_max_packets = 5;
  AudioOptions buffer21;
  buffer21.audio_jitter_buffer_max_packets = 21;
  AudioOptions enhancer;
  enhancer.intelligibility_enhancer = true;
  AudioOptions delta;
  // The log shows the adjustment of the default, 3 - 3 = 0, printed as -0dB. The module's own
  // target reads 3 after the call, the value given here.
  delta.tx_agc_target_dbov = 3;
  delta.adjust_agc_delta = 3;
  kiv_test::CapturingLogSink log;
  engine->ApplyOptions(small_buffer);
  EXPECT_EQ(20u, engine->channel_config().acm_config.neteq_config.max_packets_in_buffer);
  engine->ApplyOptions(buffer21);
  EXPECT_EQ(21u, engine->channel_config().acm_config.neteq_config.max_packets_in_buffer);
  engine->ApplyOptions(enhancer);
  // The enhancer was asked for, yet the line reports 0: the request is turned down before it takes
  // effect.
  EXPECT_TRUE(log.Contains("[audio]:Intelligibility Enhancer is enabled? 0"));
  engine->ApplyOptions(delta);
  EXPECT_TRUE(log.Contains("[audio]:Adjusting AGC level from default -3dB to -0dB"));
  EXPECT_EQ(3, apm_->gain_control()->target_level_dbfs());
}

// With manual echo control off and a device that offers both components, ApplyOptions enables the
// device's echo control and suppressor and logs that the software ones give way.
TEST_F(WebRtcVoiceEngineTest, BuiltInComponentsReplaceSoftwareOnesWhenTheProfileAllows) {
  webrtc::manual_aec_config = false;
  adm_->has_aec = true;
  adm_->has_ns = true;
  auto engine = MakeEngine();
  AudioOptions options;
  options.echo_cancellation = true;
  options.noise_suppression = true;
  options.ans_level = 2;
  kiv_test::CapturingLogSink log;
  engine->ApplyOptions(options);
  // The record also fixes the order: echo control is switched before noise suppression.
  EXPECT_EQ((std::vector<std::string>{"aec:1", "ns:1"}), adm_->enables);
  EXPECT_TRUE(log.Contains("[audio]:Disabling EC since built-in EC will be used instead"));
  EXPECT_TRUE(log.Contains("[audio]:Disabling NS since built-in NS will be used instead"));
  // Software 3A once in force (an earlier test of this process may have
  // forced it; it lasts) turns the software suppressor back on.
  EXPECT_EQ(KivGlobalConfig::IsSoftware3AForced(), apm_->noise_suppression()->is_enabled());

  // Delay-agnostic echo control keeps the software canceller.
  adm_->enables.clear();
  // The other options stay as they were, so the change from "aec:1" to "aec:0" comes from this
  // field alone. The record was cleared so that index 0 is the first call of the second
  // ApplyOptions.
  options.delay_agnostic_aec = true;
  engine->ApplyOptions(options);
  EXPECT_EQ("aec:0", adm_->enables[0]);
}

TEST_F(WebRtcVoiceEngineTest, TraceLinesLoseTheirHeader) {
  auto engine = MakeEngine();
  kiv_test::CapturingLogSink log;
  // Exactly as long as the header that Print strips, so the message begins at the next character.
  const std::string header(webrtc::Trace::kBoilerplateLength, 'h');
  const std::string line = header + "the message\n";
  // The length passed counts the terminating null, hence the + 1.
  engine->Print(webrtc::kTraceWarning, line.c_str(), static_cast<int>(line.size() + 1));
  EXPECT_TRUE(log.Contains("webrtc: the message"));
  // A line that is all header has no message left to print and is reported as malformed instead.
  engine->Print(webrtc::kTraceError, header.c_str(), static_cast<int>(header.size() + 1));
  EXPECT_TRUE(log.Contains("Malformed webrtc log message: "));
  // An invalid file handle makes the start of a dump fail with false.
  EXPECT_FALSE(engine->StartAecDump(rtc::kInvalidPlatformFileValue, 0));
}

// A dump writer that only notes its own destruction.
class DestructionNotingAecDump : public webrtc::AecDump {
 public:
  // The flag belongs to the test and is written from the destructor, so it must still exist when
  // the writer is destroyed.
  explicit DestructionNotingAecDump(bool* destroyed) : destroyed_(destroyed) {}
  ~DestructionNotingAecDump() override { *destroyed_ = true; }
  // This and the overrides below are empty because the test watches the writer's lifetime, not
  // what is written.
  void WriteSettings(const webrtc::ApmConfigRecord&) override {}
  void WriteFormats(const Formats&) override {}
  void AddCaptureInput(const webrtc::AudioFrame&) override {}
  void AddCaptureInput(const float* const*, size_t, size_t) override {}
  void AddCaptureState(const CaptureState&) override {}
  void AddCaptureOutput(const webrtc::AudioFrame&) override {}
  void AddCaptureOutput(const float* const*, size_t, size_t) override {}
  void WriteCaptureMessage() override {}
  void WriteRenderFrame(const webrtc::AudioFrame&) override {}
  void WriteRenderFrame(const float* const*, size_t, size_t) override {}

 private:
  bool* const destroyed_;
};

TEST_F(WebRtcVoiceEngineTest, StopAecDumpDetachesTheModulesDumpWriter) {
  auto engine = MakeEngine();
  bool destroyed = false;
  // Ownership moves into the module, so the flag turns true only once the module lets the writer
  // go. Attaching straight to apm_ rather than through StartAecDump shows that StopAecDump acts on
  // the module itself.
  apm_->AttachAecDump(std::unique_ptr<webrtc::AecDump>(new DestructionNotingAecDump(&destroyed)));
  engine->StopAecDump();
  EXPECT_TRUE(destroyed);
  // Nothing attached: harmless.
  engine->StopAecDump();
}

// Gives a send stream a source that is not null but hands it no samples.
class SilentSource : public AudioSource {
 public:
  void SetSink(Sink*) override {}
};

// How many of the core's first channels send and play.
StreamParams Stream(uint32_t ssrc) {
  // One SSRC only: AddRecvStream refuses parameters with none or with several.
  StreamParams stream;
  stream.ssrcs.push_back(ssrc);
  stream.cname = "cname";
  return stream;
}

// Asks about channels 0 to 7 whether or not they exist. The tests expect (0, 0) after the voice
// channel is gone, so an id without a channel counts as neither sending nor playing.
std::pair<int, int> SendingAndPlaying(webrtc::VoEBase* voe) {
  std::pair<int, int> counts;
  for (int channel = 0; channel < 8; ++channel) {
    counts.first += voe->IsSending(channel) ? 1 : 0;
    counts.second += voe->IsPlaying(channel) ? 1 : 0;
  }
  return counts;
}

// A production call over the engine, given its audio state or not, whose
// voice channel sends SSRC 11 in Opus and plays SSRC 22; `started` when the
// channel took all of it.
struct VoiceCall {
  VoiceCall(WebRtcVoiceEngine* engine, bool with_state) {
    webrtc::Call::Config config;
    // Left unset in the other case, which is how a call without real audio streams is made.
    if (with_state) config.audio_state = engine->GetAudioState();
    call = webrtc::CreateCallFactory(webrtc::CallFactoryServices())->CreateCall(config);
    channel = engine->CreateChannel(call.get(), MediaConfig(), AudioOptions());
    if (!channel) return;
    AudioSendParameters parameters;
    // The bit rate of 0 means none is prescribed, since SetSendCodecs takes over only rates above
    // 0.
    parameters.codecs.push_back(AudioCodec(111, "opus", 48000, 0, 2));
    if (!channel->SetSendParameters(parameters) || !channel->AddSendStream(Stream(11)) ||
        !channel->AddRecvStream(Stream(22)))
      return;
    channel->SetSend(true);
    // SetAudioSend is the last step that reports failure, so its result stands for the whole
    // setup; every earlier failure returns with started still false.
    started = channel->SetAudioSend(11, true, nullptr, &source);
    channel->SetPlayout(true);
  }

  // Members are destroyed in reverse order: the channel first, as it uses the call, then the call,
  // and the source last, as a send stream points to it.
  SilentSource source;
  std::unique_ptr<webrtc::Call> call;
  std::unique_ptr<VoiceMediaChannel> channel;
  bool started = false;
};

// Init makes the audio state over the engine's own core, mixer and
// processing module; a production call given it builds real audio streams
// for the engine's voice channels, which drive the core's channels.
TEST_F(WebRtcVoiceEngineTest, InitMakesTheAudioStateThatGivesCallsRealAudioStreams) {
  // Made here rather than inside the engine so that the state's mixer can be compared with it.
  rtc::scoped_refptr<webrtc::AudioMixer> mixer = webrtc::AudioMixer::Create();
  WebRtcVoiceEngine engine(
      webrtc::AudioDeviceModuleImpl::Create(0, webrtc::AudioDeviceModuleImpl::kVirtualAudioLayer),
      webrtc::CreateAudioEncoderFactory(), webrtc::CreateAudioDecoderFactory(), mixer, apm_);
  EXPECT_EQ(nullptr, engine.GetAudioState());
  ASSERT_TRUE(engine.Init());
  // The interface doesn't offer the accessors checked below, so the test casts to the concrete
  // class; a null result would mean another implementation.
  auto* state = dynamic_cast<webrtc::internal::AudioState*>(engine.GetAudioState().get());
  ASSERT_NE(nullptr, state);
  EXPECT_EQ(engine.voice_engine(), state->voice_engine());
  EXPECT_EQ(mixer, state->GetMixer());
  EXPECT_EQ(apm_.get(), state->audio_processing());

  // Without the state the channel still accepts codecs, streams and source, so started is true in
  // both passes, but no core channel sends or plays.
  for (const bool with_state : {false, true}) {
    SCOPED_TRACE(with_state ? "a call with the audio state" : "a call without");
    VoiceCall voice_call(&engine, with_state);
    ASSERT_TRUE(voice_call.started);
    EXPECT_EQ(with_state ? std::make_pair(1, 1) : std::make_pair(0, 0),
              SendingAndPlaying(engine.voe()));
    // Only the channel goes while the call lives on, which shows that removing the streams is
    // enough to stop the core channels.
    voice_call.channel.reset();
    EXPECT_EQ(std::make_pair(0, 0), SendingAndPlaying(engine.voe()));
  }
}

// A new profile while a call sends and plays: the codec lists come from
// the process's settings of the moment, the default options are in force
// again, and the core keeps its sending and playing channel.
TEST_F(WebRtcVoiceEngineTest, ReinitializeDuringACallRebuildsCodecsAndOptionsAndKeepsTheCall) {
  auto engine = MakeDeviceEngine(webrtc::CreateAudioEncoderFactory());
  EXPECT_FALSE(engine->Reinitialize()) << "never initialised";
  ASSERT_TRUE(engine->Init());
  auto has_nack = [](const std::vector<AudioCodec>& codecs) {
    for (const AudioCodec& codec : codecs)
      if (codec.HasFeedbackParam(FeedbackParam("nack", ""))) return true;
    return false;
  };
  // The baseline with the flag off, so that NACK found after Reinitialize can only come from the
  // flag set in between.
  EXPECT_FALSE(has_nack(engine->send_codecs()));
  VoiceCall voice_call(engine.get(), true);
  ASSERT_TRUE(voice_call.started);
  ASSERT_EQ(std::make_pair(1, 1), SendingAndPlaying(engine->voe()));

  KivGlobalConfig::enable_audio_25k_3red_nack = true;
  // Switched off behind the engine's back; finding it enabled later proves that Reinitialize
  // applied the default options again.
  apm_->echo_control_mobile()->Enable(false);
  kiv_test::CapturingLogSink log;
  EXPECT_TRUE(engine->Reinitialize());
  EXPECT_TRUE(has_nack(engine->send_codecs()));
  EXPECT_TRUE(has_nack(engine->recv_codecs()));
  EXPECT_TRUE(apm_->echo_control_mobile()->is_enabled());
  EXPECT_EQ(1, log.Count("WebRtcVoiceEngine::Reinitialize"));
  EXPECT_EQ(0, log.Count("voice channels are refused"));
  // The same counts as before the call to Reinitialize, so neither direction was stopped by it.
  EXPECT_EQ(std::make_pair(1, 1), SendingAndPlaying(engine->voe()));
  voice_call.channel.reset();
  EXPECT_EQ(std::make_pair(0, 0), SendingAndPlaying(engine->voe()));
}

}  // namespace
}  // namespace cricket
