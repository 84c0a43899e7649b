#ifndef CODEC_ENCODER_TASK_MANAGE_H_
#define CODEC_ENCODER_TASK_MANAGE_H_

// What the slice-threading set-up and the frame driver ask of the
// per-encoder task manager: it holds, per spatial layer, one slice task and
// one macroblock-map update task per slice, hands a layer's list to the
// process-wide thread pool and returns once every task has reported.

#include <stdint.h>

namespace wels {

struct sWelsEncCtx;

// The two task lists of a layer.
enum ETaskKind { kSliceEncodingTasks = 0, kUpdateMbMapTasks = 1 };

class IWelsTaskManage {
 public:
  virtual ~IWelsTaskManage() = default;
  // 0, else non-zero when no pool could be had or a task not listed.
  virtual int32_t Init(sWelsEncCtx* context) = 0;
  virtual void Uninit() = 0;
  // Makes `layer` the one whose lists run; with its re-balanced flag set it
  // runs the layer's macroblock-map updates.
  virtual void ExecuteTasks(int32_t /*layer*/) {}
  // Runs the list of that kind and returns after all its tasks reported: 0.
  virtual int32_t ExecuteTaskList(int32_t kind) = 0;
  // The pool's worker count, which sizes the per-thread buffers.
  virtual int32_t GetThreadPoolThreadNum() = 0;
};

// A manager with the tasks of every layer of the context's parameters, or
// null (no context, no pool, or a task that could not be listed; nothing is
// left behind).
IWelsTaskManage* CreateTaskManage(sWelsEncCtx* context);

}  // namespace wels

#endif  // CODEC_ENCODER_TASK_MANAGE_H_
