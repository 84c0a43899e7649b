#ifndef UA_API_LOG_IMPL_LOG_COMPONENT_BRIX_C_SDK_BRIX_WORK_QUEUE_H_
#define UA_API_LOG_IMPL_LOG_COMPONENT_BRIX_C_SDK_BRIX_WORK_QUEUE_H_

#include <stdint.h>

// A bounded ring of pointers shared between threads; every operation takes
// the queue's lock.
struct brix_work_queue;

// Null when `capacity` is below 1 or memory is short.
brix_work_queue* brix_work_queue_create(int capacity);
void brix_work_queue_free(brix_work_queue* q);
// Items held, or BRX_ERR_BAD_OPERATION for no queue.
int64_t brix_work_queue_size(brix_work_queue* q);
int brix_work_queue_is_full(brix_work_queue* q);
int brix_work_queue_is_empty(brix_work_queue* q);
// 0, BRX_ERR_BAD_OPERATION for no queue, BRX_ERR_QUEUE_FULL (queue
// unchanged) when full.
int brix_work_queue_push(brix_work_queue* q, void* item);
// The oldest item; when empty, waits once up to `timeout_ms` for a push.
void* brix_work_queue_pop(brix_work_queue* q, int timeout_ms);
// The oldest item or null, without waiting.
void* brix_work_queue_try_pop(brix_work_queue* q);

#endif  // UA_API_LOG_IMPL_LOG_COMPONENT_BRIX_C_SDK_BRIX_WORK_QUEUE_H_
