#include "webrtc/modules/video_coding/codecs/h264/encoder_quality_stats.h"

#include "webrtc/rtc_base/logging.h"

namespace webrtc {
namespace {

// A zero count divides as 1, so an empty class averages to 0.
double Average(double sum, int64_t count) { return sum / (count ? count : 1); }

}  // namespace

EncoderQualityStats& EncoderQualityStats::Get() {
  static EncoderQualityStats stats;
  return stats;
}

EncoderQualityStats::Sample EncoderQualityStats::SampleOf(const wels::SWelsFrameBsInfo& info) {
  Sample sample;
  for (int layer = 0; layer < info.iLayerNum; ++layer) {
    const wels::SLayerBsInfo& bs = info.sLayerInfo[layer];
    for (int nal = 0; nal < bs.iNalCount; ++nal) sample.bytes += bs.pNalLengthInByte[nal];
  }
  if (info.iLayerNum > 0) {
    for (int plane = 0; plane < 3; ++plane) {
      sample.psnr[plane] = info.sLayerInfo[info.iLayerNum - 1].rPsnr[plane];
    }
  }
  return sample;
}

void EncoderQualityStats::Add(const Sample& sample, Totals* totals) {
  ++totals->count;
  totals->bytes += sample.bytes;
  for (int plane = 0; plane < 3; ++plane) totals->psnr[plane] += sample.psnr[plane];
}

void EncoderQualityStats::AddFrame(const Sample& sample) {
  rtc::MutexLock lock(&mutex_);
  Add(sample, &all_);
}

void EncoderQualityStats::AddIFrame(const Sample& sample) {
  rtc::MutexLock lock(&mutex_);
  Add(sample, &i_frames_);
}

void EncoderQualityStats::AddLtrRecoveryFrame(const Sample& sample) {
  rtc::MutexLock lock(&mutex_);
  Add(sample, &ltr_recovery_);
}

EncoderQualityStats::Totals EncoderQualityStats::all_frames() const {
  rtc::MutexLock lock(&mutex_);
  return all_;
}

void EncoderQualityStats::MaybeLog(int64_t now_ms) {
  rtc::MutexLock lock(&mutex_);
  if (now_ms - last_log_ms_ < kLogIntervalMs) return;
  last_log_ms_ = now_ms;
  const Totals* classes[3] = {&i_frames_, &ltr_recovery_, &all_};
  RTC_LOG(LS_INFO) << "I frame cnt: " << i_frames_.count
                   << "; LTR-Rec frame cnt: " << ltr_recovery_.count
                   << "; All frame cnt: " << all_.count;
  double size[3];
  double psnr[3][3];
  for (int c = 0; c < 3; ++c) {
    size[c] = Average(static_cast<double>(classes[c]->bytes), classes[c]->count);
    for (int plane = 0; plane < 3; ++plane) {
      psnr[c][plane] = Average(classes[c]->psnr[plane], classes[c]->count);
    }
  }
  RTC_LOG(LS_INFO) << "avg I frame size: " << size[0] << "; avg LTR-Rec frame size: " << size[1]
                   << "; avg all-frame size: " << size[2];
  RTC_LOG(LS_INFO) << "avg I frame psnr(Y,U,V): (" << psnr[0][0] << ", " << psnr[0][1] << ", "
                   << psnr[0][2] << "); avg LTR-Rec frame psnr(Y,U,V): (" << psnr[1][0] << ", "
                   << psnr[1][1] << ", " << psnr[1][2] << "); avg all-frame psnr(Y,U,V): ("
                   << psnr[2][0] << ", " << psnr[2][1] << ", " << psnr[2][2] << ")";
}

}  // namespace webrtc
