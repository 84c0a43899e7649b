/*
 * Checks which factories a codec mode yields for the sources present, and that wrapping a source
 * empties its slot in the record. One table drives the test: each row fills a fresh config with
 * stub sources, runs TakeExternalVideoFactories and compares the outcome with the row.
 */
#include "ua/provider/modules/external_video_factories.h"

#include "gtest/gtest.h"
#include "ua/provider/modules/video_decoder_proxy.h"
#include "ua/provider/modules/video_encoder_proxy.h"

namespace {

// Answering null is enough, because the test follows who holds the source and never asks for an
// encoder.
class NoEncoders : public ExternalVideoEncoderSource {
 public:
  ExternalVideoEncoder* CreateEncoder() override { return nullptr; }
};

class NoDecoders : public ExternalVideoDecoderSource {
 public:
  ExternalVideoDecoder* CreateDecoder() override { return nullptr; }
};

TEST(ExternalVideoFactoriesTest, CodecModeChoosesTheFactories) {
  // A row gives the mode, the sources put in and the factories expected. {5, false, true, true,
  // true} expects both factories without an encoder source, since mode 5 looks at the decoder
  // source alone; {5, true, false, false, false} expects neither.
  struct Case {
    int32_t mode;
    bool encoder_source;
    bool decoder_source;
    bool encoder_factory;
    bool decoder_factory;
  } const kCases[] = {{4, true, true, true, false},   {4, false, true, false, false},
                      {5, true, true, true, true},    {5, false, true, true, true},
                      {5, true, false, false, false}, {6, true, true, false, true},
                      {6, true, false, false, false}, {0, true, true, false, false},
                      {3, true, true, false, false}};
  for (const Case& c : kCases) {
    ExternalCodecConfig config;
    config.codec_mode = c.mode;
    if (c.encoder_source) config.encoder_factory = std::make_unique<NoEncoders>();
    if (c.decoder_source) config.decoder_factory = std::make_unique<NoDecoders>();
    ExternalVideoFactories factories = TakeExternalVideoFactories(&config);
    EXPECT_EQ(c.encoder_factory, factories.encoder != nullptr) << c.mode;
    EXPECT_EQ(c.decoder_factory, factories.decoder != nullptr) << c.mode;
    if (factories.encoder)
      EXPECT_NE(nullptr, dynamic_cast<VideoEncoderFactory*>(factories.encoder.get()));
    if (factories.decoder)
      EXPECT_NE(nullptr, dynamic_cast<VideoDecoderFactory*>(factories.decoder.get()));
    // What was wrapped left the record; the rest stays.
    EXPECT_EQ(c.encoder_source && !factories.encoder, config.encoder_factory != nullptr) << c.mode;
    EXPECT_EQ(c.decoder_source && !factories.decoder, config.decoder_factory != nullptr) << c.mode;
  }
  EXPECT_EQ(nullptr, TakeExternalVideoFactories(nullptr).encoder);
}

}  // namespace
