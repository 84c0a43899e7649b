/*
 * Runs one tone through the wrapping encoder factory, then through a wrapped and a plain decoder
 * side by side, to show that wrapping alters no sample and hides none. Two small factories do the
 * observing: one counts the blocks entering its encoders, the other gathers the samples its
 * decoders report. The plain decoder's output is the reference. Decoders carry state from packet
 * to packet, so both must get the same packets in the same order.
 */
#include <math.h>

#include <vector>

#include "gtest/gtest.h"
#include "test/support/audio_codec_wrappers/wrapping_audio_decoder_factory.h"
#include "test/support/audio_codec_wrappers/wrapping_audio_encoder_factory.h"
#include "webrtc/api/audio_codecs/encoded_audio_frame.h"
#include "webrtc/modules/audio_coding/codecs/builtin/builtin_audio_decoder_factory.h"
#include "webrtc/rtc_base/refcountedobject.h"

namespace kiv_test {
namespace {

// Its wrappers write through a pointer into the factory, so the factory must outlive the encoders
// it made; in the test the reference to it is declared first and so released last.
class CountingEncoderFactory : public WrappingAudioEncoderFactory {
 public:
  int encoded_blocks = 0;

 protected:
  std::unique_ptr<webrtc::AudioEncoder> Wrap(std::unique_ptr<webrtc::AudioEncoder> encoder) override {
    class Counting : public WrappedSpeechEncoder {
     public:
      Counting(std::unique_ptr<webrtc::AudioEncoder> encoder, int* blocks)
          : WrappedSpeechEncoder(std::move(encoder)), blocks_(blocks) {}

     protected:
      webrtc::AudioEncodedInfo EncodeImpl(uint32_t rtp_timestamp, const int16_t* audio, size_t samples,
                                          rtc::Buffer* encoded) override {
        // Counted before forwarding, so a block that the encoder only buffers, returning no packet
        // yet, counts as well.
        ++*blocks_;
        return WrappedSpeechEncoder::EncodeImpl(rtp_timestamp, audio, samples, encoded);
      }

     private:
      int* const blocks_;
    };
    return std::make_unique<Counting>(std::move(encoder), &encoded_blocks);
  }
};

class KeepingDecoderFactory : public WrappingAudioDecoderFactory {
 public:
  // Shared by all decoders of this factory: samples are appended in decoding order, with no lock.
  std::vector<int16_t> seen;

 protected:
  std::unique_ptr<webrtc::AudioDecoder> Wrap(std::unique_ptr<webrtc::AudioDecoder> decoder) override {
    class Keeping : public ObservedAudioDecoder {
     public:
      Keeping(std::unique_ptr<webrtc::AudioDecoder> decoder, std::vector<int16_t>* seen)
          : ObservedAudioDecoder(std::move(decoder)), seen_(seen) {}

     protected:
      void OnDecoded(const int16_t* decoded, size_t samples) override {
        seen_->insert(seen_->end(), decoded, decoded + samples);
      }

     private:
      std::vector<int16_t>* const seen_;
    };
    return std::make_unique<Keeping>(std::move(decoder), &seen);
  }
};

// Opus packets of a tone from a wrapped encoder, decoded by a wrapped and a
// plain decoder both through Decode and through the frames the payload
// parser finds (which a forwarding parser would bind to the inner decoder,
// out of the observer's sight): the same samples, every one shown.
TEST(AudioCodecWrappersTest, WrappedCodersCodeAsTheBuiltInOnesAndShowEverySample) {
  const webrtc::AudioSdpFormat opus("opus", 48000, 2, {{"stereo", "1"}});
  rtc::scoped_refptr<CountingEncoderFactory> encoders = new rtc::RefCountedObject<CountingEncoderFactory>();
  EXPECT_FALSE(encoders->GetSupportedEncoders().empty());
  EXPECT_TRUE(encoders->QueryAudioEncoder(opus));
  EXPECT_EQ(nullptr, encoders->MakeAudioEncoder(9, {"G722", 8000, 1}));
  std::unique_ptr<webrtc::AudioEncoder> encoder = encoders->MakeAudioEncoder(111, opus);
  ASSERT_NE(nullptr, encoder);
  const size_t channels = encoder->NumChannels();
  std::vector<rtc::Buffer> packets;
  // 10 ms at 48 kHz, interleaved: 480 samples per channel, 960 in all for two channels.
  std::vector<int16_t> block(480 * channels);
  rtc::Buffer packet;
  for (int b = 0; b < 50; ++b) {
    // The integer division gives all channels of one instant the same value, and b * 480 carries
    // the phase across blocks: with two channels, b = 1 and i = 3 give instant 481.
    for (size_t i = 0; i < block.size(); ++i)
      block[i] = static_cast<int16_t>(8000 * sin(2 * M_PI * 440 * (b * 480 + i / channels) / 48000));
    const webrtc::AudioEncodedInfo info = encoder->Encode(b * 480, block.data(), block.size(), &packet);
    // Encode returns zero bytes while it is still gathering a packet. It appends to the buffer, so
    // the buffer is emptied after each copy or the next packet would start with the old one.
    if (info.encoded_bytes > 0) {
      packets.emplace_back(packet.data(), packet.size());
      packet.Clear();
    }
  }
  EXPECT_EQ(50, encoders->encoded_blocks);
  ASSERT_GE(packets.size(), 20u);

  rtc::scoped_refptr<KeepingDecoderFactory> decoders = new rtc::RefCountedObject<KeepingDecoderFactory>();
  EXPECT_TRUE(decoders->IsSupportedDecoder(opus));
  EXPECT_EQ(nullptr, decoders->MakeAudioDecoder({"G722", 8000, 1}));
  std::unique_ptr<webrtc::AudioDecoder> wrapped = decoders->MakeAudioDecoder(opus);
  std::unique_ptr<webrtc::AudioDecoder> plain = webrtc::CreateAudioDecoderFactory()->MakeAudioDecoder(opus);
  ASSERT_NE(nullptr, wrapped);
  EXPECT_EQ(plain->SampleRateHz(), wrapped->SampleRateHz());
  EXPECT_EQ(plain->Channels(), wrapped->Channels());
  std::vector<int16_t> expected;
  std::vector<int16_t> out(5760 * 2);
  webrtc::AudioDecoder::SpeechType type;
  for (size_t p = 0; p < packets.size(); ++p) {
    const rtc::Buffer& encoded = packets[p];
    if (p % 2 == 0) {
      // Decode takes the room in bytes: 11520 samples of two bytes make 23040.
      const size_t room = out.size() * 2;
      const int plain_samples = plain->Decode(encoded.data(), encoded.size(), 48000, room, out.data(), &type);
      ASSERT_GT(plain_samples, 0);
      expected.insert(expected.end(), out.begin(), out.begin() + plain_samples);
      EXPECT_EQ(plain_samples, wrapped->Decode(encoded.data(), encoded.size(), 48000, room, out.data(), &type));
      // Ten bytes hold five samples, so the call is refused before the inner decoder runs: its
      // state does not move and nothing reaches seen, which the final comparison relies on.
      EXPECT_EQ(-1, wrapped->Decode(encoded.data(), encoded.size(), 48000, 10, out.data(), &type))
          << "too little room is refused";
    } else {
      for (webrtc::AudioDecoder* decoder : {plain.get(), wrapped.get()}) {
        // ParsePayload consumes its buffer, so each decoder gets its own copy.
        std::vector<webrtc::EncodedAudioFrameResult> frames =
            decoder->ParsePayload(rtc::Buffer(encoded.data(), encoded.size()), 0);
        ASSERT_EQ(1u, frames.size());
        const auto result = frames[0].frame->Decode(out.data());
        ASSERT_TRUE(result);
        if (decoder == plain.get())
          expected.insert(expected.end(), out.begin(), out.begin() + result->num_decoded_samples);
      }
    }
  }
  EXPECT_EQ(expected, decoders->seen);
}

}  // namespace
}  // namespace kiv_test
