#include <stdio.h>
#include <sys/stat.h>

#include <memory>
#include <initializer_list>
#include <new>
#include <vector>

#include "ua/api/log_impl/log_component/brix_c_sdk/brix_multipart.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brix_part_pool.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brix_request.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brix_resumable.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brix_transfer_checkpoint.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brix_util.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_define.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_log.h"

namespace {

// Without a usable thread count the upload runs on five part threads.
constexpr int kDefaultUploadThreads = 5;
constexpr int kMaxUploadThreads = 1024;
constexpr int kFailedResultWaitMs = 30;
constexpr int kCompletedPollMs = 1;

void upload_part(brix_part_job* job) {
  brix_transfer_state* state = job->state;
  if (state->failed > 0 || !job->bucket || !job->key || !job->upload_id ||
      !*job->upload_id) {
    ++state->skipped;
    return;
  }
  brix_upload_file* range = brix_upload_file_create();
  brx_table* answer = brx_table_create(3);
  brx_status* s = nullptr;
  if (!range || !answer) {
    s = brix_status_error(BRX_ERR_NO_MEMORY, "UnknownError");
  } else {
    brx_str_set(range->filename, job->file_path);
    range->start = job->part->offset;
    range->end = job->part->offset + job->part->size;
    s = brix_put_part_from_file(job->options, job->bucket, job->key,
                                job->upload_id, job->part->index + 1, range,
                                nullptr, nullptr, nullptr, answer, nullptr);
  }
  job->result.status = s;
  if (brx_status_is_ok(s)) {
    const char* etag = brx_table_get(answer, "ETag");
    brx_str_set(&job->result.etag, etag ? etag : "");
    // Published before it is counted.
    brix_work_queue_push(state->completed_queue, &job->result);
    ++state->completed;
  } else {
    brix_work_queue_push(state->failed_queue, &job->result);
    ++state->failed;
  }
  brx_table_free(answer);
  brix_upload_file_free(range);
}

// The calling thread's side of one upload: the checkpoint, its file and the
// progress count.
struct Upload {
  const brix_request_options* options;
  const char* bucket;
  const char* key;
  const char* file_path;
  int64_t file_size;
  brix_checkpoint* cp;
  FILE* cp_file;  // null without checkpoint
  brx_progress_fn progress;
  int64_t done;
};

// Records one finished part; a failed persist makes it a failure.
void Record(Upload* u, brix_part_pool* pool, brix_part_result* r) {
  brix_checkpoint_mark_completed(u->cp, r->part->index, r->etag.data, 0);
  if (u->cp_file) {
    int result = brix_checkpoint_dump(u->cp_file, u->cp);
    if (result != BRX_OK) {
      brx_status_free(r->status);
      r->status = brix_status_error(result, "WriteFileFail");
      r->part->completed = 0;
      ++pool->state()->failed;
      brix_work_queue_push(pool->state()->failed_queue, r);
      return;
    }
  }
  u->done += r->part->size;
  if (u->progress) u->progress(u->done, u->file_size);
}

// Completes with every part in index order; the caller's callback headers
// travel with it.
brx_status* Complete(Upload* u, const brx_table* headers,
                     brx_table* resp_headers, brx_list* resp_body) {
  brx_list parts;
  brx_list_init(&parts);
  for (int i = 0; i < u->cp->part_num; ++i) {
    if (!brix_complete_part_append(&parts, i + 1, u->cp->parts[i].etag.data)) break;
  }
  brx_table* complete_headers = brx_table_create(2);
  for (const char* name : {"x-brix-callback", "x-brix-callback-var"}) {
    const char* value = brx_table_get(headers, name);
    if (value) brx_table_add(complete_headers, name, value);
  }
  brx_status* s = brix_complete_multipart(
      u->options, u->bucket, u->key, u->cp->upload_id.data, &parts,
      complete_headers, nullptr, resp_headers, resp_body);
  brx_table_free(complete_headers);
  brix_complete_part_list_free(&parts);
  return s;
}

// Sends the parts not completed in `u->cp` and completes. `cp_path` empty:
// no checkpoint file.
brx_status* UploadTransfer(Upload* u, const char* cp_path, int threads,
                     const brx_table* headers, brx_table* resp_headers,
                     brx_list* resp_body) {
  std::vector<int> todo(u->cp->part_num > 0 ? u->cp->part_num : 1);
  const int count = brix_checkpoint_todo_parts(u->cp, todo.data());
  for (int i = 0; i < u->cp->part_num; ++i) {
    if (u->cp->parts[i].completed) u->done += u->cp->parts[i].size;
  }
  if (count == 0) {
    if (cp_path) remove(cp_path);
    return brix_status_error(-1, "UnknownError");
  }
  auto pool = std::make_unique<brix_part_pool>();
  if (!pool->Prepare(u->options, u->bucket, u->key, u->cp->upload_id.data,
                     u->file_path, u->cp, todo.data(), count)) {
    return brix_status_error(-1, "CreateQueueFail");
  }
  brix_transfer_state* state = pool->state();
  pool->Start(threads, upload_part);
  while (pool->finished() < pool->jobs()) {
    void* r = brix_work_queue_pop(state->completed_queue, kCompletedPollMs);
    if (r) Record(u, pool.get(), static_cast<brix_part_result*>(r));
  }
  pool->Join();
  while (void* r = brix_work_queue_try_pop(state->completed_queue)) {
    Record(u, pool.get(), static_cast<brix_part_result*>(r));
  }
  if (u->progress) u->progress(u->done, u->file_size);
  if (u->cp_file) {
    fclose(u->cp_file);
    u->cp_file = nullptr;
  }
  if (state->failed > 0) {
    brix_part_result* r = static_cast<brix_part_result*>(
        brix_work_queue_pop(state->failed_queue, kFailedResultWaitMs));
    brx_status* s = r && r->status
                        ? brx_status_dup(r->status)
                        : brix_status_error(-1, "UnknownError");
    // An upload id the service forgot fails every resume: start afresh.
    if (cp_path && s->code == 404 &&
        brx_strcasecmp(brx_str_data(s->error_code), "NoSuchUpload") == 0) {
      remove(cp_path);
    }
    return s;
  }
  brx_status* s = Complete(u, headers, resp_headers, resp_body);
  if (cp_path) remove(cp_path);
  return s;
}

int64_t MtimeMicros(const struct stat& st) {
  return static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000;
}

}  // namespace

brix_resumable_params* brix_resumable_params_create() {
  brix_resumable_params* p = new (std::nothrow) brix_resumable_params{
      0, 0, 0, brx_str_create()};
  if (p && !p->checkpoint_path) {
    delete p;
    return nullptr;
  }
  return p;
}

void brix_resumable_params_free(brix_resumable_params* p) {
  if (!p) return;
  brx_str_free(p->checkpoint_path);
  delete p;
}

brx_status* brix_resumable_upload_file(const brix_request_options* options,
                                       const char* bucket, const char* key,
                                       const char* file_path,
                                       brx_table* headers, brx_table*,
                                       const brix_resumable_params* resumable,
                                       brx_progress_fn progress,
                                       brx_table* resp_headers,
                                       brx_list* resp_body) {
  // Opened for reading only: a missing file must not be created.
  FILE* probe = file_path && *file_path ? fopen(file_path, "rb") : nullptr;
  if (!probe) return brix_status_error(BRX_ERR_FILE_OPEN, "OpenFileFail");
  fclose(probe);
  struct stat st;
  if (stat(file_path, &st) != 0) {
    return brix_status_error(BRX_ERR_FILE_INFO, "OpenFileFail");
  }
  const int64_t size = st.st_size;
  int64_t part_size = resumable->part_size > 0 ? resumable->part_size : 1;
  brix_fit_part_size(size, &part_size);
  const int threads = resumable->thread_num >= 1 &&
                              resumable->thread_num <= kMaxUploadThreads
                          ? resumable->thread_num
                          : kDefaultUploadThreads;

  brix_checkpoint* cp = brix_checkpoint_create();
  if (!cp) return brix_status_error(-1, "UnknownError");
  Upload u = {options, bucket, key, file_path, size, cp, nullptr, progress, 0};
  brx_str cp_path = {0, nullptr};
  brx_status* s = nullptr;
  if (resumable->enable_checkpoint) {
    brix_checkpoint_path(brx_str_data(resumable->checkpoint_path), file_path,
                         BRIX_CP_UPLOAD, &cp_path);
  }
  const bool resumed =
      cp_path.data && brix_checkpoint_load(cp_path.data, cp) == BRX_OK &&
      brix_checkpoint_valid_for_upload(cp, size, MtimeMicros(st));
  if (!resumed) {
    if (cp_path.data) remove(cp_path.data);
    brix_checkpoint_free(cp);
    cp = u.cp = brix_checkpoint_create();
    brx_str upload_id = {0, nullptr};
    brx_table* init_headers = brix_ensure_table(headers, 1);
    s = cp ? brix_init_multipart(options, bucket, key, &upload_id,
                                 init_headers, nullptr)
           : brix_status_error(-1, "UnknownError");
    if (init_headers != headers) brx_table_free(init_headers);
    if (brx_status_is_ok(s)) {
      brix_checkpoint_init_upload(cp, file_path, size, MtimeMicros(st),
                                  upload_id.data, part_size);
      brx_status_free(s);
      s = nullptr;
    }
    brx_str_clear(&upload_id);
  }
  if (!s && cp_path.data) {
    u.cp_file = fopen(cp_path.data, "w+");
    int result = u.cp_file ? brix_checkpoint_dump(u.cp_file, cp) : BRX_ERR_FILE_OPEN;
    if (result != BRX_OK) s = brix_status_error(result, "WriteFileFail");
  }
  if (!s) {
    s = UploadTransfer(&u, cp_path.data, threads, headers, resp_headers, resp_body);
  }
  if (u.cp_file) fclose(u.cp_file);
  brx_str_clear(&cp_path);
  brix_checkpoint_free(cp);
  return s;
}
