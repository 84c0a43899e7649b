/*
 * Wraps an external decoder and switches to a software decoder from the internal factory when the
 * external one asks for it or delivers pictures without pixels. Pictures from the external decoder
 * go through a checking callback that can withhold them, while the fallback delivers straight to
 * the registered callback. After a plain request for fallback, each key frame gives the external
 * decoder another try; after bad output the fallback stays until InitDecode or Release clears the
 * failure. The settings from InitDecode are kept so that either decoder can be initialized later,
 * from within Decode.
 */
#include "webrtc/media/engine/videodecodersoftwarefallbackwrapper.h"

#include <string>

#include "webrtc/media/engine/internaldecoderfactory.h"
#include "webrtc/rtc_base/checks.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/trace_event.h"

namespace cricket {

VideoDecoderSoftwareFallbackWrapper::VideoDecoderSoftwareFallbackWrapper(
    webrtc::VideoCodecType codec_type, webrtc::VideoDecoder* decoder)
    : VideoDecoderSoftwareFallbackWrapper(codec_type, decoder,
                                          std::make_unique<InternalDecoderFactory>()) {}

// Takes ownership of the factory but not of the decoder, which must outlive this object.
VideoDecoderSoftwareFallbackWrapper::VideoDecoderSoftwareFallbackWrapper(
    webrtc::VideoCodecType codec_type, webrtc::VideoDecoder* decoder,
    std::unique_ptr<WebRtcVideoDecoderFactory> internal_factory)
    : codec_type_(codec_type), decoder_(decoder), internal_factory_(std::move(internal_factory)) {}

VideoDecoderSoftwareFallbackWrapper::~VideoDecoderSoftwareFallbackWrapper() {
  // The external decoder outlives the wrapper: it must not hand on to the
  // checker after it.
  if (callback_) decoder_->RegisterDecodeCompleteCallback(nullptr);
}

// Null means the external decoder's output is to be dropped: it has failed, it has just delivered
// a bad picture, or nobody is registered.
webrtc::DecodeCompleteCallback* VideoDecoderSoftwareFallbackWrapper::CheckedOutput::Passing() const {
  if (wrapper_->failed_ || wrapper_->bad_output_) return nullptr;
  return wrapper_->callback_;
}

webrtc::DecodeCompleteCallback* VideoDecoderSoftwareFallbackWrapper::CheckedOutput::Accept(
    const webrtc::VideoFrame& decoded_image) {
  webrtc::DecodeCompleteCallback* callback = Passing();
  if (!callback) return nullptr;
  if (!decoded_image.video_frame_buffer() || decoded_image.width() <= 0 ||
      decoded_image.height() <= 0) {
    // Calls made after the flag is set are already turned away by Passing. The exchange covers two
    // calls that got past it together: one of them logs.
    if (!wrapper_->bad_output_.exchange(true)) {
      RTC_LOG(LS_WARNING) << "External decoder handed on a picture without pixels; the system's "
                          << "decoder takes over.";
    }
    return nullptr;
  }
  return callback;
}

int32_t VideoDecoderSoftwareFallbackWrapper::CheckedOutput::Decoded(
    webrtc::VideoFrame& decoded_image) {
  webrtc::DecodeCompleteCallback* callback = Accept(decoded_image);
  // A withheld picture is answered with an error, so the external decoder learns that it was not
  // delivered.
  return callback ? callback->Decoded(decoded_image) : webrtc::kVideoCodecError;
}

int32_t VideoDecoderSoftwareFallbackWrapper::CheckedOutput::Decoded(
    webrtc::VideoFrame& decoded_image, int64_t decode_time_ms) {
  webrtc::DecodeCompleteCallback* callback = Accept(decoded_image);
  return callback ? callback->Decoded(decoded_image, decode_time_ms) : webrtc::kVideoCodecError;
}

void VideoDecoderSoftwareFallbackWrapper::CheckedOutput::Decoded(
    webrtc::VideoFrame& decoded_image, std::optional<int32_t> decode_time_ms,
    std::optional<uint8_t> qp) {
  if (webrtc::DecodeCompleteCallback* callback = Accept(decoded_image))
    callback->Decoded(decoded_image, decode_time_ms, qp);
}

int32_t VideoDecoderSoftwareFallbackWrapper::CheckedOutput::OnDecodedReferenceFrame(
    uint64_t picture_id) {
  webrtc::DecodeCompleteCallback* callback = Passing();
  // Dropped notifications are answered with 0, unlike dropped pictures, which return an error.
  return callback ? callback->OnDecodedReferenceFrame(picture_id) : 0;
}

int32_t VideoDecoderSoftwareFallbackWrapper::CheckedOutput::OnDecodedPictureId(
    uint64_t picture_id) {
  webrtc::DecodeCompleteCallback* callback = Passing();
  return callback ? callback->OnDecodedPictureId(picture_id) : 0;
}

// Builds the fallback in a local and stores it once it is initialized, so a decoder that failed to
// initialize is never kept. On failure a previous fallback is dropped too. The argument decides
// just whether the warning is logged; TakeOver passes false because the bad picture was already
// reported.
bool VideoDecoderSoftwareFallbackWrapper::InitFallbackDecoder(bool asked_for) {
  if (asked_for) RTC_LOG(LS_WARNING) << "Decoder falling back to software decoding.";
  // Receive codecs are among the ones offered and the application's
  // decoder factory makes H.264 decoders alone: a wrapper of no codec type
  // is a caller's mistake.
  RTC_CHECK(codec_type_ != webrtc::kVideoCodecUnknown)
      << "Decoder requesting fallback to codec not supported in software.";
  std::unique_ptr<webrtc::VideoDecoder> fallback(internal_factory_->CreateVideoDecoder(codec_type_));
  // Null settings are passed on as null if InitDecode got none, so the fallback sees what the
  // external decoder saw.
  if (!fallback || fallback->InitDecode(have_settings_ ? &codec_settings_ : nullptr, number_of_cores_) !=
      webrtc::kVideoCodecOk) {
    RTC_LOG(LS_ERROR) << "Failed to initialize software-decoder fallback.";
    fallback_decoder_.reset();
    return false;
  }
  // Registered directly and not through the checker, which would drop the fallback's pictures
  // while failed_ is set.
  if (callback_) fallback->RegisterDecodeCompleteCallback(callback_);
  // Kept in a member because ImplementationName hands out a pointer into this string.
  fallback_implementation_name_ = std::string(fallback->ImplementationName()) +
                                  " (fallback from: " + decoder_->ImplementationName() + ")";
  fallback_decoder_ = std::move(fallback);
  return true;
}

void VideoDecoderSoftwareFallbackWrapper::DropFallbackDecoder() {
  if (!fallback_decoder_) return;
  fallback_decoder_->Release();
  fallback_decoder_.reset();
}

// Makes the fallback permanent after bad output. If it cannot be set up, the refusal is remembered
// so that it is not tried again for every frame. bad_output_ stays set in that case, so Decode
// keeps returning an error until InitDecode or Release.
bool VideoDecoderSoftwareFallbackWrapper::TakeOver() {
  // Set before the fallback is initialized so that late pictures from the external decoder are
  // withheld from here on.
  failed_ = true;
  if (fallback_decoder_) return true;
  if (!takeover_refused_ && InitFallbackDecoder(false)) return true;
  takeover_refused_ = true;
  failed_ = false;
  return false;
}

// Gives the external decoder a fresh start; InitDecode and Release both call it.
void VideoDecoderSoftwareFallbackWrapper::ForgetFailure() {
  failed_ = false;
  bad_output_ = false;
  takeover_refused_ = false;
}

int32_t VideoDecoderSoftwareFallbackWrapper::InitDecode(const webrtc::VideoCodecSettings* settings,
                                                        int32_t number_of_cores) {
  // Stored before the external decoder is tried, because InitFallbackDecoder below and later calls
  // of Decode read these members.
  have_settings_ = settings != nullptr;
  if (settings) codec_settings_ = *settings;
  number_of_cores_ = number_of_cores;
  ForgetFailure();
  int32_t result = decoder_->InitDecode(settings, number_of_cores);
  // Just this answer brings in the fallback, and success is then reported as the fallback's. Other
  // errors go back to the caller, and Decode will try to initialize the external decoder again.
  if (result == webrtc::kVideoCodecFallbackSoftware) {
    decoder_initialized_ = false;
    return InitFallbackDecoder(true) ? webrtc::kVideoCodecOk : webrtc::kVideoCodecFallbackSoftware;
  }
  decoder_initialized_ = result == webrtc::kVideoCodecOk;
  return result;
}

int32_t VideoDecoderSoftwareFallbackWrapper::Decode(
    const webrtc::EncodedVideoImage& input_image, bool missing_frames,
    const webrtc::RTPFragmentationHeader* fragmentation,
    const webrtc::CodecSpecificFrameInfo* codec_specific_info, int64_t render_time_ms) {
  rtc::tracing::ScopedTraceEvent trace(rtc::tracing::WebRtcTraceCategory(),
                                       "VideoDecoderSoftwareFallbackWrapper::Decode");
  // Frames between key frames depend on pictures the fallback has decoded, so they stay with it. A
  // key frame depends on no earlier one and can go to the external decoder, unless that has
  // failed.
  if (fallback_decoder_ && (failed_ || input_image.frame_type != webrtc::VideoFrameType::kKey)) {
    return DecodeOnFallback(input_image, missing_frames, fragmentation, codec_specific_info,
                            render_time_ms);
  }
  // Holds when the external decoder is left out or cannot be initialized, so both cases reach the
  // fallback at the end.
  int32_t result = webrtc::kVideoCodecFallbackSoftware;
  // Pictures without pixels since the last frame leave the external
  // decoder out.
  if (!bad_output_) {
    // True after Release or a failed InitDecode; the kept settings are used again.
    if (!decoder_initialized_) {
      decoder_initialized_ =
          decoder_->InitDecode(have_settings_ ? &codec_settings_ : nullptr, number_of_cores_) ==
          webrtc::kVideoCodecOk;
    }
    if (decoder_initialized_) {
      result = decoder_->Decode(input_image, missing_frames, fragmentation, codec_specific_info,
                                render_time_ms);
    }
  }
  // A picture of this frame without pixels: the stand-in decodes the frame
  // again.
  if (bad_output_) {
    // Checked before the result, since the external decoder may answer OK for a frame whose
    // picture was withheld.
    if (!TakeOver()) return webrtc::kVideoCodecError;
    return DecodeOnFallback(input_image, missing_frames, fragmentation, codec_specific_info,
                            render_time_ms);
  }
  if (result == webrtc::kVideoCodecOk) {
    // With a fallback present, this point is reached by a key frame alone, so the external decoder
    // can carry on from it and the fallback is no longer needed.
    if (fallback_decoder_) {
      RTC_LOG(LS_INFO) << "Decode OK, no longer using the software fallback decoder.";
      DropFallbackDecoder();
    }
    return webrtc::kVideoCodecOk;
  }
  // Any other answer, an error included, is the external decoder's own:
  // a stand-in it has stays for the frames up to the next key frame.
  if (result != webrtc::kVideoCodecFallbackSoftware) return result;
  // A fallback that already exists is reused, keeping its state; a new one is created just when
  // there is none.
  if (!fallback_decoder_ && !InitFallbackDecoder(true))
    return webrtc::kVideoCodecFallbackSoftware;
  return DecodeOnFallback(input_image, missing_frames, fragmentation, codec_specific_info,
                          render_time_ms);
}

// The external decoder gets the checker, or null when the callback is cleared, so it stops
// delivering. With a fallback present, its result is the one returned.
int32_t VideoDecoderSoftwareFallbackWrapper::RegisterDecodeCompleteCallback(
    webrtc::DecodeCompleteCallback* callback) {
  callback_ = callback;
  int32_t result = decoder_->RegisterDecodeCompleteCallback(callback ? &checked_output_ : nullptr);
  if (fallback_decoder_) return fallback_decoder_->RegisterDecodeCompleteCallback(callback);
  return result;
}

int32_t VideoDecoderSoftwareFallbackWrapper::Release() {
  if (fallback_decoder_) {
    RTC_LOG(LS_INFO) << "Releasing software fallback decoder.";
    DropFallbackDecoder();
  }
  // The next Decode initializes the external decoder again with the kept settings, so a caller may
  // go on without calling InitDecode.
  decoder_initialized_ = false;
  ForgetFailure();
  return decoder_->Release();
}

bool VideoDecoderSoftwareFallbackWrapper::PrefersLateDecoding() const {
  return active_decoder()->PrefersLateDecoding();
}

// The fallback's name also tells which decoder it replaced. That pointer is valid until another
// fallback is set up or this object is destroyed.
const char* VideoDecoderSoftwareFallbackWrapper::ImplementationName() const {
  return fallback_decoder_ ? fallback_implementation_name_.c_str() : decoder_->ImplementationName();
}

// This and the three getters below ask neither decoder: they log and return zero or false.
uint32_t VideoDecoderSoftwareFallbackWrapper::GetIdrNr() {
  RTC_LOG(LS_VERBOSE) << "cannot get value!";
  return 0;
}

int32_t VideoDecoderSoftwareFallbackWrapper::GetFrameNum() {
  RTC_LOG(LS_VERBOSE) << "cannot get value!";
  return 0;
}

uint64_t VideoDecoderSoftwareFallbackWrapper::GetRpsiNatStr() {
  RTC_LOG(LS_VERBOSE) << "cannot get value!";
  return 0;
}

bool VideoDecoderSoftwareFallbackWrapper::NeedtoSendRpsi() {
  RTC_LOG(LS_VERBOSE) << "cannot get value!";
  return false;
}

}  // namespace cricket
