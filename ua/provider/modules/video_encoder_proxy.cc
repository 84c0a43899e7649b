/*
 * Carries the engine's encode calls to an application encoder and its H.264 output back to the
 * engine. Encode lends the picture's I420 planes to the application in a record; the coded bytes
 * return through the sink, which locates the NAL units, copies the bytes into a reused image and
 * calls the engine's callback. A callback has to be registered before output can be delivered.
 * Nonzero results from the application are logged and replaced by the engine's own error codes.
 * The factory wraps encoders from the application's source and matches requests against the codec
 * list as it was last built.
 */
#include "ua/provider/modules/video_encoder_proxy.h"

#include <string.h>

#include <utility>

#include "ua/provider/modules/external_codec_settings.h"
#include "webrtc/api/video/video_frame.h"
#include "webrtc/modules/rtp_rtcp/include/video_bitrate_allocation.h"
#include "webrtc/modules/rtp_rtcp/include/video_codec_settings.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/timeutils.h"
#include "webrtc/system_wrappers/include/field_trial.h"

namespace {

// The elapsed time must exceed this: a request exactly 1000 ms after the last forced key frame is
// not forced.
constexpr int64_t kMinForcedKeyFrameIntervalMs = 1000;
constexpr uint16_t kPictureIdMask = 0x7fff;
constexpr uint8_t kNoTemporalId = 255;
constexpr uint8_t kNoReferencePictureDelta = 255;

// The profile-level-id is three hex bytes: profile, constraint flags and level. In "42e01f" the
// last byte 0x1f is 31, which stands for level 3.1. The payload type stays 0 here.
cricket::VideoCodec H264Codec(const char* profile_level_id) {
  cricket::VideoCodec codec(0, "H264");
  codec.SetParam("profile-level-id", profile_level_id);
  codec.SetParam("level-asymmetry-allowed", "1");
  codec.SetParam("packetization-mode", "1");
  return codec;
}

}  // namespace

VideoEncoderSinkImpl::VideoEncoderSinkImpl() {
  RTC_LOG(LS_INFO) << "VideoEncoderSinkImpl:VideoEncoderSinkImpl()";
  // Set once for the life of the sink: OnEncoded refills the other fields it needs for each frame
  // but leaves this one alone.
  image_.complete = true;
}

VideoEncoderSinkImpl::~VideoEncoderSinkImpl() {
  RTC_LOG(LS_INFO) << "VideoEncoderSinkImpl:~VideoEncoderSinkImpl()";
}

void VideoEncoderSinkImpl::SetEncodedCallBack(webrtc::EncodeCompleteCallback* callback) {
  if (!callback)
    RTC_LOG(LS_ERROR) << "VideoEncoderProxy::SetEncodedCallBack:";
  else
    RTC_LOG(LS_INFO) << "VideoEncoderSinkImpl:SetEncodedCallBack callback" << callback;
  // Null is stored as well; OnEncoded then returns an error before it looks at the frame.
  callback_ = callback;
}

// Both refusals come before any change to the image, the fragments or the picture id, so a dropped
// frame leaves no gap in the ids.
int32_t VideoEncoderSinkImpl::OnEncoded(const ExternalEncodedFrame* frame) {
  if (!callback_) {
    RTC_LOG(LS_ERROR) << "VideoEncoderSinkImpl::OnEncoded no encoded image callback";
    return webrtc::kVideoCodecError;
  }
  // The frame's bytes are the low 32 bits of its size field.
  const size_t bytes = frame && frame->data ? static_cast<uint32_t>(frame->size) : 0;
  // The application's frame type is compared as a number with kKey; any other value is treated as
  // a delta frame.
  const bool key_frame = frame && frame->frame_type == static_cast<int>(webrtc::VideoFrameType::kKey);
  std::vector<webrtc::H264NaluIndex> found =
      bytes ? webrtc::H264FindNaluIndices(frame->data, bytes) : std::vector<webrtc::H264NaluIndex>();
  // Covers a null frame, null data, a size of zero and bytes without a start code. Past this point
  // `frame` and its data are known to be non-null, which the code below relies on.
  if (found.empty()) {
    RTC_LOG(LS_ERROR) << (key_frame ? "VideoEncoderSinkImpl::OnEncodednalu_idxs_info is empty."
                                    : "nalu_idxs is empty.");
    return webrtc::kVideoCodecErrParameter;
  }
  // Each fragment starts where the search found the unit's payload, behind
  // a start code of three or four bytes (counting four for every unit would
  // misplace each unit after a three-byte start code).
  if (key_frame) key_frame_nalus_ = found;
  // Makes room in the fragment arrays before the loop writes to them.
  fragmentation_.VerifyAndAllocateFragmentationHeader(found.size());
  fragmentation_.fragmentation_count = static_cast<uint16_t>(found.size());
  // Offsets count from the start of the whole buffer, start codes included. Payloads of 10 and 4
  // bytes, each behind a four-byte start code, give offsets 4 and 18; with a three-byte second
  // start code the second offset is 17.
  for (size_t i = 0; i < found.size(); ++i) {
    fragmentation_.fragmentation_offset[i] = found[i].payload_start_offset;
    fragmentation_.fragmentation_length[i] = found[i].payload_size;
    fragmentation_.fragmentation_time_diff[i] = 0;
    fragmentation_.fragmentation_pl_type[i] = 0;
  }

  // The buffer only grows. After a frame of 5000 bytes, one of 800 reuses the same memory with
  // `length` 800 and `capacity` 5000. Old contents need not be kept, since the copy below
  // overwrites what is used.
  if (image_.capacity < bytes) {
    image_.buffer.reset(new uint8_t[bytes]);
    image_.capacity = bytes;
  }
  // The start codes are copied too, because the fragment offsets were measured with them in place.
  memcpy(image_.buffer.get(), frame->data, bytes);
  image_.length = bytes;
  image_.encoded_width = frame->width;
  image_.encoded_height = frame->height;
  image_.timestamp = frame->rtp_timestamp;
  image_.ntp_time_ms = 0;
  image_.capture_time_ms = frame->capture_time_ms;
  image_.frame_type = key_frame ? webrtc::VideoFrameType::kKey : webrtc::VideoFrameType::kDelta;
  image_.rotation = frame->rotation;
  image_.content_type = 0;

  webrtc::CodecSpecificFrameInfo info;
  info.codec_type = webrtc::kVideoCodecH264;
  info.h264.packetization_mode = 0;
  info.h264.tid = kNoTemporalId;
  // Raised before use, so the first frame gets 1; after 32767 the mask brings the id back to 0.
  picture_id_ = static_cast<uint16_t>((picture_id_ + 1) & kPictureIdMask);
  info.h264.picture_id = picture_id_;
  info.h264.rpicdelta = kNoReferencePictureDelta;

  // `info` is a local, and the next frame overwrites the image and the fragments, so these
  // pointers describe this frame only while the call lasts.
  const webrtc::EncodeCompleteCallback::Result result =
      callback_->Encoded(image_, &info, &fragmentation_);
  // The picture id is already spent here: a frame the engine refuses still uses one up.
  if (result.error != webrtc::EncodeCompleteCallback::Result::kOk) {
    RTC_LOG(LS_ERROR) << "Encode callback failed: " << result.error;
    return webrtc::kVideoCodecError;
  }
  return webrtc::kVideoCodecOk;
}

VideoEncoderProxy::VideoEncoderProxy(ExternalVideoEncoder* encoder)
    : sink_(std::make_unique<VideoEncoderSinkImpl>()), encoder_(encoder) {
  RTC_LOG(LS_INFO) << "VideoEncoderProxy:VideoEncoderProxy()";
}

VideoEncoderProxy::~VideoEncoderProxy() {
  sink_->SetEncodedCallBack(nullptr);
  sink_.reset();
  RTC_LOG(LS_INFO) << "VideoEncoderProxy:~VideoEncoderProxy()";
}

// Settings are checked before they are converted, so refused ones leave `settings_` as it was. The
// application receives a pointer to that member, whose contents the next accepted call replaces.
int32_t VideoEncoderProxy::InitEncode(const webrtc::VideoCodecSettings* settings,
                                      int32_t number_of_cores, size_t max_payload_size) {
  if (!encoder_ || !settings || settings->codec_type != webrtc::kVideoCodecH264 ||
      settings->max_framerate == 0 || settings->width == 0 || settings->height == 0)
    return webrtc::kVideoCodecErrParameter;
  FillExternalCodecSettings(*settings, &settings_);
  const int32_t result = encoder_->Init(&settings_, number_of_cores, max_payload_size);
  if (result != 0) {
    RTC_LOG(LS_ERROR) << "VideoEncoderProxy::InitEncode failed: " << result;
    return webrtc::kVideoCodecErrParameter;
  }
  return webrtc::kVideoCodecOk;
}

int32_t VideoEncoderProxy::RegisterEncodeCompleteCallback(
    webrtc::EncodeCompleteCallback* callback) {
  RTC_LOG(LS_INFO) << "VideoEncoderProxy:RegisterEncodeCompleteCallback callback:" << callback;
  // The callback goes into the sink before the encoder learns of the sink, so output delivered
  // from inside RegisterSink already finds it. With a null encoder the callback is stored all the
  // same, but the result is an error.
  sink_->SetEncodedCallBack(callback);
  if (!encoder_) return webrtc::kVideoCodecError;
  const int32_t result = encoder_->RegisterSink(sink_.get());
  if (result != 0) {
    RTC_LOG(LS_ERROR) << "VideoEncoderProxy::RegisterEncodeCompleteCallback failed: " << result;
    return webrtc::kVideoCodecError;
  }
  return webrtc::kVideoCodecOk;
}

int32_t VideoEncoderProxy::Release() {
  RTC_LOG(LS_INFO) << "VideoEncoderProxy::Release()";
  if (!encoder_) return webrtc::kVideoCodecError;
  // The application's own code appears only in the log; the engine gets a plain kVideoCodecError.
  const int32_t result = encoder_->Release();
  if (result != 0) {
    RTC_LOG(LS_ERROR) << "VideoEncoderProxy::Release failed: " << result;
    return webrtc::kVideoCodecError;
  }
  return webrtc::kVideoCodecOk;
}

int32_t VideoEncoderProxy::Encode(const webrtc::VideoFrame& frame,
                                  const webrtc::CodecSpecificFrameInfo* /*codec_specific_info*/,
                                  const std::vector<webrtc::VideoFrameType>* frame_types) {
  if (!sink_) {
    RTC_LOG(LS_INFO) << " no encoder_sink_";
    return webrtc::kVideoCodecUninitialized;
  }
  const int64_t now_ms = rtc::TimeMillis();
  bool key_frame = false;
  // Only the first entry counts. A null or empty list means an ordinary frame with no key request.
  if (frame_types && !frame_types->empty()) {
    const webrtc::VideoFrameType type = frame_types->front();
    if (type == webrtc::VideoFrameType::kEmpty) return webrtc::kVideoCodecOk;
    // With a key frame forced at 10000 ms, requests at 10500 and 11000 are still encoded, but
    // without the key flag; one at 11001 is forced again. A request that comes too early is not
    // remembered for later frames.
    if (type == webrtc::VideoFrameType::kKey &&
        now_ms - last_forced_key_frame_ms_ > kMinForcedKeyFrameIntervalMs) {
      key_frame = true;
      last_forced_key_frame_ms_ = rtc::TimeMillis();
    }
  }
  if (!encoder_) return webrtc::kVideoCodecError;
  // A frame without pixels (an access unit passed through) has nothing
  // the application encoder could take.
  rtc::scoped_refptr<webrtc::VideoFrameBuffer> buffer = frame.video_frame_buffer();
  rtc::scoped_refptr<webrtc::VideoFrameBuffer> i420 = buffer ? buffer->ToI420() : nullptr;
  if (!i420) {
    RTC_LOG(LS_ERROR) << "VideoEncoderProxy::Encode got a frame without an I420 picture";
    return webrtc::kVideoCodecErrParameter;
  }
  ExternalVideoFrame record;
  // The planes point into `i420`, whose local reference keeps them alive until this method
  // returns. An encoder that needs the pixels for longer has to copy them.
  record.planes[0] = i420->DataY();
  record.planes[1] = i420->DataU();
  record.planes[2] = i420->DataV();
  record.strides[0] = i420->StrideY();
  record.strides[1] = i420->StrideU();
  record.strides[2] = i420->StrideV();
  record.width = i420->width();
  record.height = i420->height();
  // The render time in milliseconds, not the RTP timestamp: a frame with RTP timestamp 3000 and
  // render time 1234 goes out with 1234.
  record.timestamp = frame.render_time_ms();
  record.rotation = static_cast<int32_t>(frame.rotation());
  const int32_t result = encoder_->Encode(&record, key_frame);
  if (result != 0) {
    RTC_LOG(LS_ERROR) << "VideoEncoderProxy::Encode failed: " << result;
    return webrtc::kVideoCodecError;
  }
  return webrtc::kVideoCodecOk;
}

int32_t VideoEncoderProxy::SetChannelParameters(uint32_t packet_loss, int64_t rtt_ms) {
  if (!encoder_) return webrtc::kVideoCodecError;
  const int32_t result = encoder_->SetChannelParameters(packet_loss, rtt_ms);
  if (result != 0) {
    RTC_LOG(LS_ERROR) << "VideoEncoderProxy::SetChannelParameters failed: " << result;
    return webrtc::kVideoCodecError;
  }
  return webrtc::kVideoCodecOk;
}

int32_t VideoEncoderProxy::SetRates(uint32_t bitrate_kbps, uint32_t framerate) {
  RTC_LOG(LS_VERBOSE) << "VideoEncoderProxy:SetRates:" << bitrate_kbps << "frame_rate:" << framerate;
  if (!encoder_) return webrtc::kVideoCodecError;
  const int32_t result = encoder_->SetRates(bitrate_kbps, framerate);
  if (result != 0) {
    RTC_LOG(LS_ERROR) << "VideoEncoderProxy::SetRates failed: " << result;
    return webrtc::kVideoCodecError;
  }
  return webrtc::kVideoCodecOk;
}

int32_t VideoEncoderProxy::SetRateAllocation(const webrtc::VideoBitrateAllocation& allocation,
                                             uint32_t framerate) {
  // Adding 500 before the division rounds to the nearest kbit/s: 1499 bit/s gives 1, 1500 gives 2.
  // The sum is widened to 64 bits first so that the addition cannot wrap.
  return SetRates(static_cast<uint32_t>((uint64_t{allocation.get_sum_bps()} + 500) / 1000),
                  framerate);
}

VideoEncoderFactory::VideoEncoderFactory(std::unique_ptr<ExternalVideoEncoderSource> source)
    : source_(std::move(source)) {
  // A starting entry without parameters, so that CreateVideoEncoder has something to match before
  // supported_codecs is first called; that call replaces it.
  cricket::VideoCodec h264(0, "H264");
  h264.params.clear();
  supported_.push_back(h264);
  RTC_LOG(LS_INFO) << "VideoEncoderFactory:: new VideoEncoderFactory encoder:" << source_.get();
}

VideoEncoderFactory::~VideoEncoderFactory() {
  RTC_LOG(LS_INFO) << "VideoEncoderFactory::~VideoEncoderFactory";
}

const std::vector<cricket::VideoCodec>& VideoEncoderFactory::supported_codecs() const {
  // The returned reference is to this same list, so a caller that wants to keep an earlier answer
  // must copy it. The trial is read afresh each time.
  supported_.clear();
  if (webrtc::field_trial::IsEnabled("WebRTC-H264HighProfile"))
    supported_.push_back(H264Codec("640c1f"));  // Constrained High, level 3.1
  supported_.push_back(H264Codec("42e01f"));    // Constrained Baseline, level 3.1
  return supported_;
}

webrtc::VideoEncoder* VideoEncoderFactory::CreateVideoEncoder(const cricket::VideoCodec& codec) {
  // The list is used as the last supported_codecs call left it, not rebuilt here, so a change of
  // the trial since then has no effect on the match.
  if (!cricket::FindMatchingCodec(supported_, codec)) {
    RTC_LOG(LS_ERROR) << "no encoder find ";
    return nullptr;
  }
  RTC_LOG(LS_INFO) << "VideoEncoderFactory::FindMatchingCodec:" << codec.name;
  // A missing source still yields a proxy, one without an encoder behind it. The caller holds the
  // raw pointer until it passes it to DestroyVideoEncoder.
  return new VideoEncoderProxy(source_ ? source_->CreateEncoder() : nullptr);
}

void VideoEncoderFactory::DestroyVideoEncoder(webrtc::VideoEncoder* encoder) {
  RTC_LOG(LS_INFO) << "DestroyVideoEncoder::DestroyVideoEncoder";
  // Null is accepted, as `delete` ignores it.
  delete encoder;
}
