#ifndef UA_API_LOG_IMPL_LOG_COMPONENT_BRIX_C_SDK_BRIX_PART_POOL_H_
#define UA_API_LOG_IMPL_LOG_COMPONENT_BRIX_C_SDK_BRIX_PART_POOL_H_

#include <stdint.h>

#include <atomic>
#include <thread>
#include <vector>

#include "ua/api/log_impl/log_component/brix_c_sdk/brix_config.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brix_work_queue.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brix_xml.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_status.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_str.h"

// The part threads of a resumable transfer. The calling thread owns the
// checkpoint; part threads share only the counters and the result queues,
// and each job has its own configuration copy and controller.

struct brix_part_result {
  brix_checkpoint_part* part;
  brx_status* status;  // null: the part was skipped
  brx_str etag;
  uint64_t crc64;
};

struct brix_transfer_state {
  std::atomic<int64_t> skipped{0};
  std::atomic<int64_t> failed{0};
  std::atomic<int64_t> completed{0};
  brix_work_queue* failed_queue = nullptr;
  brix_work_queue* completed_queue = nullptr;
};

struct brix_part_job {
  brix_request_options* options;
  const char* bucket;
  const char* key;
  const char* upload_id;
  const char* file_path;
  brix_checkpoint_part* part;
  brix_part_result result;
  brix_transfer_state* state;
};

using brix_part_fn = void (*)(brix_part_job* job);

// The jobs of one transfer, its queues and the pool that works them off.
class brix_part_pool {
 public:
  brix_part_pool() = default;
  ~brix_part_pool();
  brix_part_pool(const brix_part_pool&) = delete;
  brix_part_pool& operator=(const brix_part_pool&) = delete;

  // One job per listed part, each with a copy of `options`; the result
  // queues hold one entry per job. False when memory or a queue is short.
  bool Prepare(const brix_request_options* options, const char* bucket,
               const char* key, const char* upload_id, const char* file_path,
               brix_checkpoint* cp, const int* indexes, int count);
  // Starts `threads` threads (at most one per job) running `work` on the
  // jobs in order.
  void Start(int threads, brix_part_fn work);
  // Waits for every thread to end.
  void Join();

  int64_t jobs() const { return static_cast<int64_t>(jobs_.size()); }
  int64_t finished() const {
    return state_.skipped + state_.failed + state_.completed;
  }
  brix_transfer_state* state() { return &state_; }

 private:
  std::vector<brix_part_job> jobs_;
  brix_transfer_state state_;
  brix_work_queue* tasks_ = nullptr;
  std::vector<std::thread> threads_;
};

#endif  // UA_API_LOG_IMPL_LOG_COMPONENT_BRIX_C_SDK_BRIX_PART_POOL_H_
