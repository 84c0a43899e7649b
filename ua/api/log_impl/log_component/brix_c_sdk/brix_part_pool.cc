/*
 * Runs the part requests of one transfer on several threads. Prepare builds a job per part and
 * queues pointers to them, Start lets the threads pull jobs until the queue is empty, and Join
 * waits for them. Prepare has to succeed before Start, and the job vector must not grow
 * afterwards, since the queued pointers refer to its elements.
 */
#include "ua/api/log_impl/log_component/brix_c_sdk/brix_part_pool.h"

#include <new>

#include "ua/api/log_impl/log_component/brix_c_sdk/brx_http_io.h"

namespace {

// A configuration copy and a new controller with the caller's transfer
// settings, so that part requests never share a transfer handle.
brix_request_options* CopyOptions(const brix_request_options* from) {
  brix_request_options* o = brix_request_options_create();
  if (!o) return nullptr;
  o->config = brix_config_create();
  o->ctl = brx_http_controller_create();
  if (!o->config || !o->ctl) {
    brix_request_options_free(o);
    return nullptr;
  }
  brix_config_copy(o->config, from->config);
  const brx_http_request_options* src = from->ctl->options;
  brx_http_request_options* dst = o->ctl->options;
  // Only the settings listed here carry over; a new transfer option has to be added by hand.
  dst->dns_cache_timeout = src->dns_cache_timeout;
  dst->connect_timeout = src->connect_timeout;
  dst->request_timeout = src->request_timeout;
  dst->max_memory_size = src->max_memory_size;
  dst->enable_crc = src->enable_crc;
  brx_str_copy(dst->proxy_host, src->proxy_host);
  brx_str_copy(dst->proxy_auth, src->proxy_auth);
  return o;
}

}  // namespace

brix_part_pool::~brix_part_pool() {
  // Joining comes first, because running threads still use the jobs and queues freed below. The
  // parts are left alone, as they belong to the checkpoint.
  Join();
  for (brix_part_job& job : jobs_) {
    brix_request_options_free(job.options);
    brx_status_free(job.result.status);
    brx_str_clear(&job.result.etag);
  }
  brix_work_queue_free(tasks_);
  brix_work_queue_free(state_.failed_queue);
  brix_work_queue_free(state_.completed_queue);
}

bool brix_part_pool::Prepare(const brix_request_options* options,
                             const char* bucket, const char* key,
                             const char* upload_id, const char* file_path,
                             brix_checkpoint* cp, const int* indexes,
                             int count) {
  try {
    jobs_.resize(count);
  } catch (const std::bad_alloc&) {
    return false;
  }
  tasks_ = brix_work_queue_create(count);
  state_.failed_queue = brix_work_queue_create(count);
  state_.completed_queue = brix_work_queue_create(count);
  if (!tasks_ || !state_.failed_queue || !state_.completed_queue) return false;
  for (int i = 0; i < count; ++i) {
    brix_part_job& job = jobs_[i];
    // `indexes` selects the parts: with {0, 3}, job 1 works on parts[3]. The strings are borrowed
    // and must outlive the threads.
    job = brix_part_job{CopyOptions(options), bucket, key, upload_id, file_path,
                        &cp->parts[indexes[i]], {}, &state_};
    job.result.part = job.part;
    if (!job.options) return false;
    brix_work_queue_push(tasks_, &job);
  }
  return true;
}

void brix_part_pool::Start(int threads, brix_part_fn work) {
  if (threads > static_cast<int>(jobs_.size())) {
    threads = static_cast<int>(jobs_.size());
  }
  for (int i = 0; i < threads; ++i) {
    threads_.emplace_back([this, work] {
      // A null pop ends the thread, so the jobs must be queued before Start.
      while (void* job = brix_work_queue_try_pop(tasks_)) {
        work(static_cast<brix_part_job*>(job));
      }
    });
  }
}

void brix_part_pool::Join() {
  for (std::thread& t : threads_) {
    if (t.joinable()) t.join();
  }
  // Lets the destructor call Join again without effect.
  threads_.clear();
}
