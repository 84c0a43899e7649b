/*
 * Turns the application codec sources held in a config record into the engine's encoder and
 * decoder factories. The codec mode picks which sources move into the VideoEncoderFactory and
 * VideoDecoderFactory wrappers; a source that is not wrapped stays in the record.
 */
#include "ua/provider/modules/external_video_factories.h"

#include <utility>

#include "ua/provider/modules/video_decoder_proxy.h"
#include "ua/provider/modules/video_encoder_proxy.h"

namespace {

constexpr int32_t kExternalEncoderMode = 4;
constexpr int32_t kExternalEncoderAndDecoderMode = 5;
constexpr int32_t kExternalDecoderMode = 6;

}  // namespace

ExternalVideoFactories TakeExternalVideoFactories(ExternalCodecConfig* config) {
  ExternalVideoFactories factories;
  if (!config) return factories;
  switch (config->codec_mode) {
    case kExternalEncoderMode:
      if (config->encoder_factory)
        factories.encoder = std::make_unique<VideoEncoderFactory>(std::move(config->encoder_factory));
      break;
    case kExternalEncoderAndDecoderMode:
      // The application supplies both in this mode; the decoder source
      // decides.
      if (config->decoder_factory) {
        // The encoder source is not tested here: with a decoder source alone, an encoder factory
        // is still built, around a null source.
        factories.encoder = std::make_unique<VideoEncoderFactory>(std::move(config->encoder_factory));
        factories.decoder = std::make_unique<VideoDecoderFactory>(std::move(config->decoder_factory));
      }
      break;
    case kExternalDecoderMode:
      if (config->decoder_factory)
        factories.decoder = std::make_unique<VideoDecoderFactory>(std::move(config->decoder_factory));
      break;
    default:
      break;
  }
  return factories;
}
