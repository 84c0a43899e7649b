#ifndef CODEC_PROCESSING_VP_FRAMEWORK_H_
#define CODEC_PROCESSING_VP_FRAMEWORK_H_

// The framework object: one method object per id 2..17, built once from
// the CPU feature word, every call of a method made under one plain
// (non-recursive) mutex. A method must not call back into its framework.

#include <stdint.h>

#include <atomic>
#include <memory>
#include <thread>

#include "codec/common/thread_lib.h"
#include "codec/processing/strategy.h"

namespace WelsVP {

class CVpFrameWork : public IWelsVP {
 public:
  // *result becomes 0: a default POSIX mutex needs no resources to fail on.
  CVpFrameWork(int32_t threads, int32_t* result);
  ~CVpFrameWork() override;
  CVpFrameWork(const CVpFrameWork&) = delete;
  CVpFrameWork& operator=(const CVpFrameWork&) = delete;

  int32_t Init(int32_t method, void* config) override;
  int32_t Uninit(int32_t method) override;
  int32_t Flush(int32_t method) override;
  int32_t Process(int32_t method, VpPicture* src, VpPicture* dst) override;
  int32_t Get(int32_t method, void* param) override;
  int32_t Set(int32_t method, void* param) override;
  int32_t SpecialFeature(int32_t method, void* in, void* out) override;

  // The object of a method id (2..17) for the CPU feature word; null for
  // other ids.
  static std::unique_ptr<IStrategy> CreateStrategy(int32_t method, uint32_t cpu_features);
  // The picture rules every Process checks before its method runs.
  static bool CheckValid(int32_t method, const VpPicture& src, const VpPicture& dst);
  // The id a caller's method word stands for: its low byte, 0 as 1, above
  // 16 as 17.
  static int32_t DecodeMethod(int32_t method);

 private:
  class Locked;
  IStrategy* Slot(int32_t method) const { return strategies_[DecodeMethod(method) - 1].get(); }

  std::unique_ptr<IStrategy> strategies_[kVpMethodCount];
  wels::WELS_MUTEX mutex_;
  // The thread inside a method, for the debug check against a call back in.
  std::atomic<std::thread::id> holder_{};
};

}  // namespace WelsVP

#endif  // CODEC_PROCESSING_VP_FRAMEWORK_H_
