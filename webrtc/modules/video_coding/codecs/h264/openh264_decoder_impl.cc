/*
 * Adapts an OpenH264 decoder, reached through a table of entry points, to the WebRTC decoder
 * interface. InitDecode creates and configures the codec; Decode then feeds it one access unit,
 * refreshes the long-term reference feedback, copies the picture out of the codec's memory and
 * passes it to the registered callback before returning. Feedback is kept in members and
 * recomputed on every decode that reaches the codec, whether or not it succeeds. The count of
 * decoded frames is shared by all instances in the process.
 */
#include "webrtc/modules/video_coding/codecs/h264/openh264_decoder_impl.h"

#include <string.h>

#include <libyuv/planar_functions.h>

#include "webrtc/api/kiv_global_config.h"
#include "webrtc/api/video/i420_buffer.h"
#include "webrtc/api/video/video_frame.h"
#include "webrtc/modules/rtp_rtcp/include/video_codec_settings.h"
#include "webrtc/modules/video_coding/codecs/fakeh264/h264_decode_steps.h"
#include "webrtc/modules/video_coding/codecs/h264/include/h264_codec_switches.h"
#include "webrtc/rtc_base/logging.h"

namespace webrtc {
namespace {

constexpr int kPsnrLogPeriodFrames = 50;

// Relaxed ordering is enough because the value is a plain tally and no other data is published
// through it.
std::atomic<uint64_t> correctly_decoded_frames{0};

// The result of GetOption is ignored: if the codec leaves the value untouched, the caller gets its
// preset back.
int GetIntOption(wels::ISVCDecoder* decoder, wels::EWelsDecoderOption option, int preset) {
  int value = preset;
  decoder->GetOption(option, &value);
  return value;
}

// The feedback word: type in bits 0-15, IDR picture id in 16-31, frame
// number in 32-46. The fields are masked so that an IDR id of -1 or a
// large frame number never sets bit 47, which would turn the marking
// feedback into a recovery request.
uint64_t MarkingFeedbackWord(uint32_t type, uint32_t idr_pic_id, uint32_t frame_num) {
  // Type 1, IDR id 2 and frame number 5 give 0x0000000500020001. Each field is widened to 64 bits
  // before its shift, since shifting a 32-bit value by 32 is undefined.
  return (static_cast<uint64_t>(type) & 0xFFFFu) |
         ((static_cast<uint64_t>(idr_pic_id) & 0xFFFFu) << 16) |
         ((static_cast<uint64_t>(frame_num) & 0x7FFFu) << 32);
}

}  // namespace

Openh264DecoderImpl::Openh264DecoderImpl(const CodecDecoderEntryPoints& entry_points)
    : entry_points_(entry_points), events_("WebRTC.Video.H264DecoderImpl.Event") {}

Openh264DecoderImpl::~Openh264DecoderImpl() { Release(); }

uint64_t Openh264DecoderImpl::CorrectlyDecodedFrames() {
  return correctly_decoded_frames.load(std::memory_order_relaxed);
}

// Null settings are accepted and skip the codec type check. The registered callback survives a
// repeated call, because Release leaves it alone.
int32_t Openh264DecoderImpl::InitDecode(const VideoCodecSettings* settings, int32_t) {
  events_.ReportInit();
  if (settings && settings->codec_type != kVideoCodecH264) {
    events_.ReportError();
    return kVideoCodecErrParameter;
  }
  // A second InitDecode without Release would leak the first decoder.
  Release();
  // Both the return code and the pointer are checked. Clearing the pointer on failure keeps
  // Release from destroying a decoder that was not properly created.
  if (entry_points_.create(&decoder_) != 0 || !decoder_) {
    decoder_ = nullptr;
    events_.ReportError();
    return kVideoCodecError;
  }
  wels::SDecodingParam param;
  // Every field not assigned below stays zero.
  memset(&param, 0, sizeof(param));
  param.pFileNameRestructed = nullptr;
  param.uiCpuLoad = 0;
  param.uiTargetDqLayer = 255;
  // Lost slices are concealed by copying from an earlier picture.
  param.eErrorConMethod = wels::ERROR_CON_SLICE_COPY;
  param.bParseOnly = false;
  param.sVideoProperty.size = sizeof(param.sVideoProperty);
  param.sVideoProperty.eVideoBsType = wels::VIDEO_BITSTREAM_AVC;
  param.bScreenContentMode = false;
  param.bResolutionChangeMode = false;
  if (decoder_->Initialize(&param) != 0) {
    events_.ReportError();
    return kVideoCodecError;
  }
  return kVideoCodecOk;
}

int32_t Openh264DecoderImpl::Decode(const EncodedVideoImage& input_image, bool,
                                    const RTPFragmentationHeader*,
                                    const CodecSpecificFrameInfo* codec_specific_info, int64_t) {
  // Runs before the codec is touched, so a refused call leaves the feedback state and the frame
  // count as they were.
  const int32_t refused = CheckH264DecodeCall(decoder_ != nullptr, callback_, input_image,
                                              codec_specific_info, &events_);
  if (refused != kVideoCodecOk) return refused;

  uint8_t* planes[3] = {nullptr, nullptr, nullptr};
  wels::SWelsDecBufferInfo info;
  memset(&info, 0, sizeof(info));
  // The returned planes point into memory the codec owns and will reuse, which is why the picture
  // is copied before it is handed on.
  const wels::DECODING_STATE state = decoder_->DecodeFrameNoDelay(
      input_image.buffer.get(), static_cast<int>(input_image.length), planes, &info);
  // Comes before the error return so that a failed decode also clears the pending feedback of the
  // previous frame.
  UpdateLongTermFeedback(state, info);

  if (state == wels::DecodeStatusSuccess && KivGlobalConfig::GetPsnrOutputMode() != 0) {
    // fetch_add returns the old value, so adding 1 gives this frame its own number. With several
    // decoders running, only one of them sees 50, 100 and so on. Successful calls count even when
    // no picture comes out, but only while the PSNR output mode is on.
    const uint64_t count = correctly_decoded_frames.fetch_add(1, std::memory_order_relaxed) + 1;
    if (count % kPsnrLogPeriodFrames == 0) {
      RTC_LOG(LS_INFO) << "correct-decoded frame number=" << count;
    }
  }
  if (state != wels::DecodeStatusSuccess) {
    RTC_LOG(LS_ERROR) << " enumDecodeState " << static_cast<int>(state);
    return kVideoCodecError;
  }
  // Success without a picture is not an error, for instance when the input holds only parameter
  // sets; the callback is then not called.
  if (info.iBufferStatus != 1) return kVideoCodecOk;
  // A picture claimed without planes is the codec's fault; copying it
  // would read through null.
  if (!planes[0] || !planes[1] || !planes[2] || info.iWidth <= 0 || info.iHeight <= 0) {
    RTC_LOG(LS_ERROR) << "Decoder output a picture without planes, size " << info.iWidth << "x"
                      << info.iHeight;
    return kVideoCodecError;
  }

  rtc::scoped_refptr<I420Buffer> buffer = CopyPicture(planes, info);
  if (!buffer) return kVideoCodecMemory;
  VideoFrame frame(buffer, kVideoRotation_0, 0);
  // The frame takes its timestamp from the input image, so the receiver of the callback can match
  // the picture to what it submitted.
  frame.set_timestamp(input_image.timestamp);
  frame.set_receive_finish_time_ms(input_image.receive_finish_time_ms);

  // The QP is parsed from the input bitstream, not asked of the codec.
  callback_->Decoded(frame, std::nullopt,
                     LastSliceQp(&parser_, input_image.buffer.get(), input_image.length));
  return kVideoCodecOk;
}

void Openh264DecoderImpl::UpdateLongTermFeedback(wels::DECODING_STATE state,
                                                 const wels::SWelsDecBufferInfo& info) {
  // The preset of -1 becomes 0xFFFFFFFF here, which no 16-bit IDR picture id can equal.
  const uint32_t idr = static_cast<uint32_t>(GetIntOption(decoder_, wels::DECODER_OPTION_IDR_PIC_ID, -1));
  const uint32_t frame_num =
      static_cast<uint32_t>(GetIntOption(decoder_, wels::DECODER_OPTION_FRAME_NUM, 0));
  RTC_LOG(LS_VERBOSE) << " iIDRID " << idr << "  iFrameNum" << frame_num << " poc=" << info.iPoc;

  const uint32_t result_type = state == wels::DecodeStatusSuccess ? wels::LTR_MARKING_SUCCESS : wels::LTR_MARKING_FAILED;
  bool marked = GetIntOption(decoder_, wels::DECODER_OPTION_LTR_MARKING_FLAG, 0) != 0;
  uint32_t ltr_frame_num = 0;
  if (marked) {
    ltr_frame_num =
        static_cast<uint32_t>(GetIntOption(decoder_, wels::DECODER_OPTION_LTR_MARKED_FRAME_NUM, 0));
    RTC_LOG(LS_VERBOSE) << " bLTR_marking_flag,  LTR_Marking_Feedback->iLTRFrameNum= "
                        << ltr_frame_num;
  } else if (info.iPoc == 0 && idr != last_idr_pic_id_) {
    last_idr_pic_id_ = idr;
    marked = true;
    RTC_LOG(LS_INFO) << "decoder received idr picture, idr=" << idr;
  }

  const H264CodecSwitches& switches = GetH264CodecSwitches();
  // Cleared on every call, so a request never outlives the frame that raised it. The switches are
  // read per frame too, and a change takes effect at the next decode.
  need_to_send_rpsi_ = false;
  if (state == wels::DecodeStatusSuccess && marked &&
      switches.remote_nack_rpsi.load(std::memory_order_relaxed) &&
      switches.openh264_ltr.load(std::memory_order_relaxed) == 1) {
    need_to_send_rpsi_ = true;
    last_frame_num_ = frame_num;
    last_idr_pic_id_ = idr;
    rpsi_nat_str_ = MarkingFeedbackWord(result_type, idr, ltr_frame_num);
  }
}

rtc::scoped_refptr<I420Buffer> Openh264DecoderImpl::CopyPicture(
    uint8_t* const planes[3], const wels::SWelsDecBufferInfo& info) {
  rtc::scoped_refptr<I420Buffer> buffer = buffer_pool_.CreateBuffer(info.iWidth, info.iHeight);
  if (!buffer) {
    // When the pool has no buffer to give, a separately allocated copy is used so that the picture
    // is not dropped.
    return I420Buffer::Copy(info.iWidth, info.iHeight, planes[0], info.iStride[0], planes[1],
                            info.iStride[1], planes[2], info.iStride[1]);
  }
  // Source and destination each have their own strides, so rows are copied by width and any
  // padding stays behind. Both chroma planes share iStride[1].
  libyuv::I420Copy(planes[0], info.iStride[0], planes[1], info.iStride[1], planes[2],
                   info.iStride[1], buffer->MutableDataY(), buffer->StrideY(),
                   buffer->MutableDataU(), buffer->StrideU(), buffer->MutableDataV(),
                   buffer->StrideV(), info.iWidth, info.iHeight);
  return buffer;
}

int32_t Openh264DecoderImpl::RegisterDecodeCompleteCallback(DecodeCompleteCallback* callback) {
  // Only the pointer is stored, so the callback object must stay alive for as long as Decode may
  // be called.
  callback_ = callback;
  return kVideoCodecOk;
}

int32_t Openh264DecoderImpl::Release() {
  // The decoder goes back through the same entry points that created it. Clearing the pointer
  // makes a second Release, such as the destructor's, do nothing.
  if (decoder_) entry_points_.destroy(decoder_);
  decoder_ = nullptr;
  return kVideoCodecOk;
}

}  // namespace webrtc
