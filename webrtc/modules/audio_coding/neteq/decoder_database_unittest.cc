/*
 * Tests the payload type table with both the built-in decoder factory and one that counts the
 * decoders it makes and destroys. Registration, classification, activation and replacement are
 * checked through return codes, decoder pointers and those counts, which show when a decoder is
 * created, kept or dropped. The last test drives the timestamp scaler from the same table, because
 * scaling depends on each entry's clock rate and decoder rate. Within a test the steps share one
 * database, so their order matters.
 */
#include "webrtc/modules/audio_coding/neteq/decoder_database.h"

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "webrtc/modules/audio_coding/codecs/builtin/builtin_audio_decoder_factory.h"
#include "webrtc/modules/audio_coding/neteq/test/fake_audio_decoder.h"
#include "webrtc/modules/audio_coding/neteq/timestamp_scaler.h"
#include "webrtc/rtc_base/refcountedobject.h"

namespace webrtc {
namespace {

using test::CountingDecoderFactory;
using test::FakeAudioDecoder;

// Returns the concrete type, so tests can read its counters and ask whether anyone else still
// holds a reference.
rtc::scoped_refptr<rtc::RefCountedObject<CountingDecoderFactory>> MakeCountingFactory() {
  return new rtc::RefCountedObject<CountingDecoderFactory>();
}

TEST(DecoderDatabaseTest, RegistrationCodes) {
  DecoderDatabase db(CreateAudioDecoderFactory());
  struct Case {
    int payload_type;
    AudioDecoderKind kind;
    int expected;
  };
  // The rows run in order on one database: payload type 0 must fail in every unsupported way
  // first, then succeed, so that the next row finds it taken.
  const Case cases[] = {
      {128, AudioDecoderKind::kPcmU, DecoderDatabase::kInvalidRtpPayloadType},
      {0, AudioDecoderKind::kIsac, DecoderDatabase::kCodecNotSupported},
      {0, AudioDecoderKind::kIsacSwb, DecoderDatabase::kCodecNotSupported},
      {0, AudioDecoderKind::kG722, DecoderDatabase::kCodecNotSupported},
      {0, AudioDecoderKind::kArbitrary, DecoderDatabase::kCodecNotSupported},
      {0, static_cast<AudioDecoderKind>(31), DecoderDatabase::kCodecNotSupported},
      {0, AudioDecoderKind::kPcmU, DecoderDatabase::kOK},
      {0, AudioDecoderKind::kPcmA, DecoderDatabase::kDecoderExists},  // The first stays.
      {111, AudioDecoderKind::kOpus, DecoderDatabase::kOK},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.expected,
              db.RegisterPayload(static_cast<uint8_t>(c.payload_type), c.kind, "name"))
        << c.payload_type << "/" << static_cast<int>(c.kind);
  // PCMU is still there, so the refused PCMA registration did not overwrite it.
  EXPECT_STRCASEEQ("PCMU", db.GetDecoderInfo(0)->GetFormat().name.c_str());
  EXPECT_EQ(2, db.Size());

  // Passing -1 is meaningful only for the overload that takes an int.
  EXPECT_EQ(DecoderDatabase::kInvalidRtpPayloadType,
            db.RegisterPayload(-1, AudioSdpFormat("opus", 48000, 2)));
  EXPECT_EQ(DecoderDatabase::kInvalidRtpPayloadType,
            db.RegisterPayload(128, AudioSdpFormat("opus", 48000, 2)));
  // The type is taken, so it is refused even though the format differs from the registered one.
  EXPECT_EQ(DecoderDatabase::kDecoderExists,
            db.RegisterPayload(111, AudioSdpFormat("PCMA", 8000, 1)));

  // Runs one step past both ends of the valid range. The four numbers left out are the kinds
  // CodecSupported() refuses.
  for (int kind = -1; kind <= 31; ++kind) {
    const bool expected = kind >= 0 && kind <= 30 && kind != 5 && kind != 6 && kind != 16 &&
                          kind != 17;
    EXPECT_EQ(expected, DecoderDatabase::CodecSupported(static_cast<AudioDecoderKind>(kind)))
        << kind;
  }
}

TEST(DecoderDatabaseTest, SubtypesAndDecodersFollowTheFormatName) {
  DecoderDatabase db(CreateAudioDecoderFactory());
  // The odd letter cases are deliberate, as classification has to ignore case.
  ASSERT_EQ(0, db.RegisterPayload(13, AudioSdpFormat("cn", 16000, 1)));
  ASSERT_EQ(0, db.RegisterPayload(101, AudioSdpFormat("Telephone-Event", 8000, 1)));
  ASSERT_EQ(0, db.RegisterPayload(127, AudioSdpFormat("RED", 8000, 1)));
  ASSERT_EQ(0, db.RegisterPayload(111, AudioSdpFormat("opus", 48000, 2)));

  const DecoderDatabase::DecoderInfo* cn = db.GetDecoderInfo(13);
  ASSERT_TRUE(cn);
  EXPECT_TRUE(cn->IsComfortNoise());
  EXPECT_EQ(16000, cn->cng_sample_rate_hz().value_or(0));
  // Special payloads have entries but no decoder, so a null result here does not mean the type is
  // unknown.
  EXPECT_EQ(nullptr, db.GetDecoder(13));
  EXPECT_TRUE(db.IsComfortNoise(13));
  EXPECT_TRUE(db.IsDtmf(101));
  EXPECT_TRUE(db.IsRed(127));
  EXPECT_EQ(nullptr, db.GetDecoder(101));
  EXPECT_EQ(nullptr, db.GetDecoder(127));
  EXPECT_FALSE(db.IsDtmf(111));
  // Payload type 5 was never registered; the query answers false rather than failing.
  EXPECT_FALSE(db.IsRed(5));

  AudioDecoder* opus = db.GetDecoder(111);
  ASSERT_TRUE(opus);
  EXPECT_EQ(48000, opus->SampleRateHz());
  EXPECT_EQ(opus, db.GetDecoder(111));  // Made once.
  EXPECT_EQ(48000, db.GetDecoderInfo(111)->SampleRateHz());
  // The rate is the format's clock rate, as a DTMF entry has no decoder to ask.
  EXPECT_EQ(8000, db.GetDecoderInfo(101)->SampleRateHz());
}

TEST(DecoderDatabaseTest, ActiveDecoderChangesDropTheOldDecoder) {
  auto factory = MakeCountingFactory();
  {
    DecoderDatabase db(factory);
    // The database holds its own reference besides the test's, which is why the inner scope ends
    // before the last check.
    EXPECT_FALSE(factory->HasOneRef());
    ASSERT_EQ(0, db.RegisterPayload(0, AudioDecoderKind::kPcmU, "pcmu"));
    ASSERT_EQ(0, db.RegisterPayload(8, AudioDecoderKind::kPcmA, "pcma"));
    bool new_decoder = false;
    // A failed activation must leave no type active.
    EXPECT_EQ(DecoderDatabase::kDecoderNotFound, db.SetActiveDecoder(9, &new_decoder));
    EXPECT_EQ(nullptr, db.GetActiveDecoder());

    EXPECT_EQ(0, db.SetActiveDecoder(0, &new_decoder));
    EXPECT_TRUE(new_decoder);
    ASSERT_TRUE(db.GetActiveDecoder());
    // One decoder exists only because GetActiveDecoder() asked for it; SetActiveDecoder() alone
    // makes none.
    EXPECT_EQ(1, factory->made);
    EXPECT_EQ(0, db.SetActiveDecoder(0, &new_decoder));
    // Activating the same type again is not a change, so the caller has no reason to start over.
    EXPECT_FALSE(new_decoder);
    EXPECT_EQ(0, db.SetActiveDecoder(8, &new_decoder));
    EXPECT_TRUE(new_decoder);
    EXPECT_EQ(1, factory->destroyed);  // PCMU's decoder went.
    ASSERT_TRUE(db.GetActiveDecoder());
    // PCMA's decoder is the second one made, again on the first request for it.
    EXPECT_EQ(2, factory->made);

    EXPECT_EQ(0, db.Remove(8));
    // Removing the active entry leaves no active type, and its decoder is destroyed with it.
    EXPECT_EQ(nullptr, db.GetActiveDecoder());
    EXPECT_EQ(2, factory->destroyed);
    EXPECT_EQ(DecoderDatabase::kDecoderNotFound, db.Remove(8));
  }
  EXPECT_TRUE(factory->HasOneRef());  // The database let its reference go.
}

TEST(DecoderDatabaseTest, ComfortNoiseGenerator) {
  DecoderDatabase db(CreateAudioDecoderFactory());
  ASSERT_EQ(0, db.RegisterPayload(13, AudioSdpFormat("CN", 8000, 1)));
  ASSERT_EQ(0, db.RegisterPayload(98, AudioSdpFormat("CN", 16000, 1)));
  // Registering comfort noise is not enough: a generator is available only once a type has been
  // made active.
  EXPECT_EQ(nullptr, db.GetActiveCngDecoder());
  EXPECT_EQ(DecoderDatabase::kDecoderNotFound, db.SetActiveCngDecoder(14));
  EXPECT_EQ(nullptr, db.GetActiveCngDecoder());
  EXPECT_EQ(0, db.SetActiveCngDecoder(13));
  EXPECT_TRUE(db.GetActiveCngDecoder());
  // Moving from 13 to 98 drops the old generator, and the next request makes another.
  EXPECT_EQ(0, db.SetActiveCngDecoder(98));
  EXPECT_TRUE(db.GetActiveCngDecoder());
  db.Remove(98);
  // The result is null because removal cleared the active type.
  EXPECT_EQ(nullptr, db.GetActiveCngDecoder());
}

TEST(DecoderDatabaseDeathTest, ComfortNoiseCannotBeTheActiveDecoder) {
  DecoderDatabase db(CreateAudioDecoderFactory());
  ASSERT_EQ(0, db.RegisterPayload(13, AudioSdpFormat("CN", 8000, 1)));
  // Left unset on purpose: the check ends the process before anything is written to it.
  bool new_decoder;
  EXPECT_DEATH(db.SetActiveDecoder(13, &new_decoder), "Check failed: !info->IsComfortNoise\\(\\)");
}

TEST(DecoderDatabaseTest, SetCodecsReplacesOnlyWhatChanged) {
  auto factory = MakeCountingFactory();
  DecoderDatabase db(factory);
  ASSERT_EQ(0, db.RegisterPayload(0, AudioSdpFormat("PCMU", 8000, 1)));
  ASSERT_EQ(0, db.RegisterPayload(111, AudioSdpFormat("opus", 48000, 2)));
  ASSERT_EQ(0, db.RegisterPayload(9, AudioSdpFormat("PCMA", 8000, 1)));
  bool new_decoder;
  ASSERT_EQ(0, db.SetActiveDecoder(111, &new_decoder));
  // Asking now makes the PCMU decoder, so its address can show later whether the entry was kept.
  AudioDecoder* pcmu = db.GetDecoder(0);
  ASSERT_TRUE(pcmu);

  const std::map<int, AudioSdpFormat> codecs = {
      {0, AudioSdpFormat("pcmu", 8000, 1)},  // Same ignoring case.
      {111, AudioSdpFormat("opus", 48000, 2, {{"stereo", "1"}})},
      {120, AudioSdpFormat("L16", 16000, 1)},
  };
  // Type 9 is gone and 111 has a new parameter, so both are reported in ascending order. Type 120
  // is new and is not listed.
  EXPECT_EQ((std::vector<int>{9, 111}), db.SetCodecs(codecs));
  EXPECT_EQ(3, db.Size());
  EXPECT_EQ(pcmu, db.GetDecoder(0));  // Kept, not re-made.
  // Type 111 is in the table again, but its old entry was removed on the way and the caller has to
  // activate it anew.
  EXPECT_EQ(nullptr, db.GetActiveDecoder());  // The active one changed.
  EXPECT_EQ("1", db.GetDecoderInfo(111)->GetFormat().parameters.at("stereo"));
  EXPECT_TRUE(db.GetDecoderInfo(120));
  EXPECT_FALSE(db.GetDecoderInfo(9));
}

TEST(DecoderDatabaseTest, ExternalDecodersStayTheCallers) {
  DecoderDatabase db(CreateAudioDecoderFactory());
  // Counts destructions of the external decoder, so the final check can show that emptying the
  // table did not delete it.
  std::atomic<int> destroyed{0};
  FakeAudioDecoder external(16000, &destroyed);
  EXPECT_EQ(DecoderDatabase::kInvalidPointer,
            db.InsertExternal(5, AudioDecoderKind::kArbitrary, "x", nullptr));
  EXPECT_EQ(DecoderDatabase::kInvalidRtpPayloadType,
            db.InsertExternal(200, AudioDecoderKind::kArbitrary, "x", &external));
  // The arbitrary kind has no format of its own, so the placeholder name and a zero clock rate are
  // expected below.
  EXPECT_EQ(0, db.InsertExternal(5, AudioDecoderKind::kArbitrary, "mine", &external));
  EXPECT_EQ(DecoderDatabase::kDecoderExists,
            db.InsertExternal(5, AudioDecoderKind::kPcmU, "again", &external));
  const DecoderDatabase::DecoderInfo* info = db.GetDecoderInfo(5);
  EXPECT_EQ("arbitrary", info->GetFormat().name);
  EXPECT_EQ(0, info->GetFormat().clockrate_hz);
  EXPECT_EQ("mine", info->get_name());
  EXPECT_EQ(&external, db.GetDecoder(5));
  // A "CN" kind given from outside is still a normal decoder.
  EXPECT_EQ(0, db.InsertExternal(13, AudioDecoderKind::kCngNb, "cn", &external));
  EXPECT_FALSE(db.IsComfortNoise(13));
  db.RemoveAll();
  EXPECT_TRUE(db.Empty());
  EXPECT_EQ(0, destroyed);
}

TEST(DecoderDatabaseTest, CheckPayloadTypesNamesTheFirstUnknownType) {
  DecoderDatabase db(CreateAudioDecoderFactory());
  ASSERT_EQ(0, db.RegisterPayload(0, AudioDecoderKind::kPcmU, "pcmu"));
  NetEqPacketList list;
  // With no packets there is nothing unknown, so the check succeeds.
  EXPECT_EQ(DecoderDatabase::kOK, db.CheckPayloadTypes(list));
  list.emplace_back();
  list.back().payload_type = 0;
  list.emplace_back();
  list.back().payload_type = 77;
  kiv_test::CapturingLogSink log;
  EXPECT_EQ(DecoderDatabase::kDecoderNotFound, db.CheckPayloadTypes(list));
  // The exact count shows that one warning is logged, naming the type in decimal.
  EXPECT_EQ(1, log.CountExact("CheckPayloadTypes: unknown RTP payload type 77"));
}

TEST(TimestampScalerTest, ScalesCodecsWhoseClockDiffersFromTheirRate) {
  DecoderDatabase db(CreateAudioDecoderFactory());
  FakeAudioDecoder g722_like(16000);  // G.722: RTP clock 8000, samples at 16000.
  // G.722 cannot be registered by kind, but an external decoder for it is accepted. That gives an
  // entry with clock rate 8000 and decoder rate 16000, so a factor of 2.
  ASSERT_EQ(0, db.InsertExternal(9, AudioDecoderKind::kG722, "g722", &g722_like));
  ASSERT_EQ(0, db.RegisterPayload(13, AudioSdpFormat("CN", 8000, 1)));
  ASSERT_EQ(0, db.RegisterPayload(0, AudioDecoderKind::kPcmU, "pcmu"));
  TimestampScaler scaler(db);

  EXPECT_EQ(1000u, scaler.ToInternal(1000, 0));  // Equal rates: unchanged.
  EXPECT_EQ(5000u, scaler.ToInternal(5000, 77));  // Unknown: unchanged.
  EXPECT_EQ(1000u, scaler.ToExternal(1000));  // No scaled packet yet.

  const uint32_t start = 100000;
  // The first scaled packet sets the reference for both timelines, so later values are offsets
  // from it.
  EXPECT_EQ(start, scaler.ToInternal(start, 9));  // First maps to itself.
  // A step of 160 clock ticks becomes 320 samples.
  EXPECT_EQ(start + 320, scaler.ToInternal(start + 160, 9));
  EXPECT_EQ(start + 640, scaler.ToInternal(start + 320, 13));  // CN keeps G.722's factor.
  // The way back halves the distance from the reference: 640 samples become 320 ticks.
  EXPECT_EQ(start + 320, scaler.ToExternal(start + 640));
  EXPECT_EQ(start + 400, scaler.ToExternal(start + 800));
  // A reordered (earlier) packet moves the reference back.
  EXPECT_EQ(start + 480, scaler.ToInternal(start + 240, 9));

  NetEqPacketList list;
  list.emplace_back();
  list.back().timestamp = start + 400;
  list.back().payload_type = 9;
  // The list form rewrites the timestamps in place: 400 ticks past the start become 800.
  scaler.ToInternal(&list);
  EXPECT_EQ(start + 800, list.front().timestamp);

  scaler.Reset();
  // After a reset the next scaled packet maps to itself again, whatever the earlier offset was.
  EXPECT_EQ(7000u, scaler.ToInternal(7000, 9));  // New references.
}

}  // namespace
}  // namespace webrtc
