/*
 * Runs each produced frame through check, conversion, aspect adaptation, observers, effects and
 * sinks in one call, under the source mutex. The stages keep their state and buffers in members
 * reused by the next frame, so they rely on that mutex too. Effects draw in place, which fixes the
 * order: observers and the preview copy must take the frame before the published one is processed.
 * Refused frames are counted as a burst that the next good frame closes.
 */
#include "ua/device_manager/video_source/sdk_video_source_dispense.h"

#include <string.h>

#include <algorithm>

#include "ua/base/device_monitor.h"
#include "webrtc/rtc_base/logging.h"

#define DISPENSE_LOG(sev) RTC_LOG_TAG(sev, "PAAS_DM", "SDKVideoSourceDispense")

namespace {

// The frame record of a copy of `frame`'s buffer at `copy`.
RawVideoFrame CopiedFrame(const RawVideoFrame& frame, uint8_t* copy) {
  RawVideoFrame copied = frame;
  copied.data = copy;
  // Each plane keeps its offset from the buffer's start: a plane at data + 2304 becomes copy +
  // 2304. A null plane stays null.
  for (int i = 0; i < 3; ++i)
    copied.planes[i] = frame.planes[i] ? copy + (frame.planes[i] - frame.data) : nullptr;
  return copied;
}

// Whether the frame's planes all lie in its buffer, so that copying the
// buffer copies them.
bool PlanesInBuffer(const RawVideoFrame& frame) {
  for (const uint8_t* plane : frame.planes)
    if (plane && (plane < frame.data || plane >= frame.data + frame.data_length)) return false;
  return true;
}

}  // namespace

SDKVideoSourceDispense::SDKVideoSourceDispense() : kind_(kNoKind) {}

SDKVideoSourceDispense::SDKVideoSourceDispense(int kind) : kind_(kind) {}

SDKVideoSourceDispense::~SDKVideoSourceDispense() = default;

int32_t SDKVideoSourceDispense::AdaptModeLocked() {
  // adapt_mode_ has no effect until SetExternalInputSource turns external_source_ on; then it wins
  // whatever kind_ is.
  if (external_source_) return adapt_mode_;
  return kind_ == kScreenKind ? kAdaptPad : kAdaptCrop;
}

void SDKVideoSourceDispense::Drop(const ProducedFrame& produced, const char* problem) {
  if (!misfit_frames_.Drop()) return;
  DISPENSE_LOG(LS_ERROR) << "DeliverFrame dropped a frame: " << problem << " (type "
                         << produced.type << ", " << produced.width << "x" << produced.height
                         << ", strides " << produced.strides[0] << "/" << produced.strides[1]
                         << "/" << produced.strides[2] << ", " << produced.length
                         << " bytes); " << misfit_frames_.count() << " in this burst";
}

int SDKVideoSourceDispense::DeliverFrame(const ProducedFrame& produced) {
  rtc::MutexLock lock(&mutex_);
  // The monitor is told before the check, so frames that are then dropped count as arrived.
  if (device_monitor_) {
    device_monitor_->SetFrameSize(static_cast<uint32_t>(produced.width),
                                  static_cast<uint32_t>(produced.height));
    device_monitor_->OnFrame();
  }
  RawVideoFrame raw;
  const char* problem = nullptr;
  if (!MakeRawVideoFrame(produced, &raw, &problem)) {
    Drop(produced, problem);
    return 0;
  }
  // Placed after the check, so it gets only frames whose planes fit, and before the conversion,
  // which reads the same bytes through raw.
  debug_input_.Apply(produced.data, produced.length, produced.width, produced.height,
                     produced.strides[0]);
  RawVideoFrame converted;
  if (!converter_.Convert(raw, &converted)) {
    Drop(produced, "no buffer for its conversion");
    return 0;
  }
  // The burst ends only once the conversion has succeeded, because a failed conversion counts as a
  // drop as well.
  if (const uint32_t dropped = misfit_frames_.End()) {
    DISPENSE_LOG(LS_WARNING) << "DeliverFrame dropped " << dropped << " frames before this one";
  }
  const RawVideoFrame frame =
      adapter_.Adapt(converted, target_width_, target_height_, AdaptModeLocked());
  ShowToObservers(frame);
  WatermarkState watermark;
  if (effect_) {
    // The watermark's scale follows the frame's shorter side over the target's.
    float ratio = 0;
    // A 720x1280 frame with a 360x640 target gives 720 / 360 = 2. Without a target,
    // FollowWatermark gets a null pointer instead of a ratio.
    if (target_width_ != 0)
      ratio = static_cast<float>(std::min(frame.width, frame.height)) /
              static_cast<float>(std::min(target_width_, target_height_));
    watermark = effect_->FollowWatermark(target_width_ != 0 ? &ratio : nullptr);
  }
  // Must come before the ProcessFrame below: that call draws the watermark into frame, and a copy
  // taken afterwards could no longer hide or mirror it.
  const std::shared_ptr<VideoSinkAdapter> served = SendPreviewCopy(frame, watermark);
  if (effect_) effect_->ProcessFrame(frame, /*draw_watermark=*/true, /*preview=*/false);
  ForwardToSinks(frame, served.get());
  return 0;
}

std::shared_ptr<VideoSinkAdapter> SDKVideoSourceDispense::SendPreviewCopy(
    const RawVideoFrame& frame, const WatermarkState& watermark) {
  // Without an effect no sink is the preview.
  if (!effect_) return nullptr;
  std::shared_ptr<VideoSinkAdapter> preview = FirstRendererAdapter();
  // The preview shares the published frame unless the watermark must be
  // hidden from it or drawn mirrored.
  const bool differs = watermark.present && !(watermark.visible_in_preview && !watermark.flipped);
  // A visible, unflipped watermark or none at all shares the frame. A hidden one gets a copy with
  // no watermark, and a visible flipped one gets a copy with it drawn for the preview.
  if (!preview || !differs) return nullptr;
  // Without room for a copy the preview shares the frame, watermark and all.
  if (!PlanesInBuffer(frame) || !preview_copy_.Reserve(frame.data_length)) return nullptr;
  memcpy(preview_copy_.data(), frame.data, frame.data_length);
  const RawVideoFrame copy = CopiedFrame(frame, preview_copy_.data());
  effect_->ProcessFrame(copy, /*draw_watermark=*/watermark.visible_in_preview && watermark.flipped,
                        /*preview=*/true);
  // The copy's bytes hold only until the next preview copy overwrites the buffer.
  ForwardToSink(preview.get(), copy);
  return preview;
}

void SDKVideoSourceDispense::SetExternalInputSource(bool external_source, int32_t adapt_mode) {
  DISPENSE_LOG(LS_INFO) << "SetExternalInputSource external_source = " << external_source
                        << " adapt_mode = " << adapt_mode;
  // Under the source mutex: frames read both while they flow.
  rtc::MutexLock lock(&mutex_);
  external_source_ = external_source;
  adapt_mode_ = adapt_mode;
}

bool SDKVideoSourceDispense::external_source() {
  rtc::MutexLock lock(&mutex_);
  return external_source_;
}

int32_t SDKVideoSourceDispense::adapt_mode() {
  rtc::MutexLock lock(&mutex_);
  return adapt_mode_;
}
