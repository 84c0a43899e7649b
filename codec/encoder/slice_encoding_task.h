#ifndef CODEC_ENCODER_SLICE_ENCODING_TASK_H_
#define CODEC_ENCODER_SLICE_ENCODING_TASK_H_

// The tasks the thread pool runs for an encoder: a slice task claims one of
// the four thread slots, codes its slice (prefix unit first when the layer
// has them) into the slot's buffer, writes the slice's units out, deblocks
// it when the function table asks, frees the slot and ORs its result into
// the context. The load-balancing form also times its slice for the next
// picture's re-balancing; the size-limited form codes a whole partition as
// a run of size-limited slices. The map task renews a slice's macroblock map.

#include <stdint.h>

#include "codec/common/worker_thread.h"
#include "codec/encoder/encoder_context.h"

namespace wels {

struct SSlice;
struct SWelsSliceBs;

class CWelsBaseTask : public IWelsTask {
 public:
  using IWelsTask::IWelsTask;
  virtual int32_t GetTaskKind() const = 0;
};

class CWelsSliceEncodingTask : public CWelsBaseTask {
 public:
  CWelsSliceEncodingTask(IWelsTaskSink* sink, sWelsEncCtx* context, int32_t slice_index);
  int32_t Execute() override;
  int32_t GetTaskKind() const override { return 0; }

  int32_t Result() const { return m_iResult; }
  int32_t ThreadIdx() const { return m_iThreadIdx; }

 protected:
  virtual int32_t InitTask();
  virtual int32_t ExecuteTask();
  virtual void FinishTask();
  // The prefix unit (when the layer has them), the slice's unit coded into
  // m_pSliceBs, written out into m_iSliceSize: 0 or the failure's code.
  int32_t CodeSliceUnits(int32_t slice_index, SSlice* slice);
  // The slice line at detail level.
  void LogSlice(int32_t slice_index) const;
  void ReleaseSlot();

  int32_t m_iResult = 0;
  sWelsEncCtx* m_pEncCtx;
  int32_t m_iNalType = 0;
  int32_t m_iNalRefIdc = 0;
  bool m_bPrefixNal = false;
  SSlice* m_pSlice = nullptr;
  SWelsSliceBs* m_pSliceBs = nullptr;
  int32_t m_iSliceIdx;
  int32_t m_iSliceSize = 0;
  int32_t m_iThreadIdx = -1;
};

class CWelsLoadBalancingSlicingEncodingTask : public CWelsSliceEncodingTask {
 public:
  using CWelsSliceEncodingTask::CWelsSliceEncodingTask;

 protected:
  int32_t InitTask() override;
  void FinishTask() override;

  int64_t m_iStartTimeUs = 0;  // monotonic
};

class CWelsConstrainedSizeSlicingEncodingTask : public CWelsLoadBalancingSlicingEncodingTask {
 public:
  using CWelsLoadBalancingSlicingEncodingTask::CWelsLoadBalancingSlicingEncodingTask;

 protected:
  int32_t ExecuteTask() override;
};

class CWelsUpdateMbMapTask : public CWelsBaseTask {
 public:
  CWelsUpdateMbMapTask(IWelsTaskSink* sink, sWelsEncCtx* context, int32_t slice_index)
      : CWelsBaseTask(sink), m_pEncCtx(context), m_iSliceIdx(slice_index) {}
  int32_t Execute() override;
  int32_t GetTaskKind() const override { return 1; }

 private:
  sWelsEncCtx* m_pEncCtx;
  int32_t m_iSliceIdx;
};

}  // namespace wels

#endif  // CODEC_ENCODER_SLICE_ENCODING_TASK_H_
