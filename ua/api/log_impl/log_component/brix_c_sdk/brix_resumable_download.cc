/*
 * Fetches an object in ranged parts on a thread pool and puts the file in place only when all of
 * them are in. A HEAD request supplies the size, ETag and modification time, against which a saved
 * checkpoint is accepted or replaced by a new one. Each part thread opens the temporary file for
 * itself, writes its own window and pushes one result to the completed queue. The calling thread
 * alone collects these results, updates the checkpoint and counters and reports progress. Once it
 * has counted a failure, jobs that have not started skip their request.
 */
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <vector>

#include "ua/api/log_impl/log_component/brix_c_sdk/brix_object.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brix_part_pool.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brix_request.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brix_resumable.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brix_transfer_checkpoint.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brix_util.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_crc64.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_define.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_file.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_log.h"

namespace {

constexpr int kMaxDownloadThreads = 1024;
// Limits one wait for a result, not the transfer: after a timeout the collecting loop simply waits
// again.
constexpr int kResultWaitMs = 100;

// Writes a part's answer into its window of the temporary file, from the
// write position up to the part's end. The bytes after the window belong to
// the next part, which may already be recorded complete with its own CRC-64:
// an answer longer than its part is counted, the offending bytes are not
// written, and the transfer stops.
int64_t WritePartBody(brx_http_response* resp, const char* bytes,
                      int64_t length) {
  brx_file_buf* fb = resp->file_buf;
  // file_last is one past the part's end. For a part at 100000 of 100000 bytes with 60000 written,
  // 40000 remain, so a chunk of 50000 is refused whole and not cut to fit.
  if (length > fb->file_last - fb->file_pos) {
    // Counted although not written, so that FetchPart sees a body longer than the part and can
    // tell this from other write errors.
    resp->body_len += length;
    return BRX_ERR_TOO_LARGE;
  }
  if (brx_file_write(fb->file, bytes, length) != BRX_OK) {
    return BRX_ERR_FILE_WRITE;
  }
  fb->file_pos += length;
  resp->body_len += length;
  return length;
}

// One ranged GET into the part's place of the temporary file.
brx_status* FetchPart(brix_part_job* job) {
  brx_file_buf* fb = brx_file_buf_create();
  // "rb+" needs an existing file and keeps its content, so PrepareTempFile must have run first. A
  // mode that truncates would wipe the parts other threads have written. A stream per job also
  // gives each thread its own file position.
  FILE* file = fb ? fopen(job->file_path, "rb+") : nullptr;
  if (!file) {
    BRX_LOG(BRX_LOG_ERROR, "Open write file fail, filename:%s\n", job->file_path);
    brx_file_buf_free(fb);
    return brix_status_error(BRX_ERR_FILE_OPEN, "OpenFileFail");
  }
  fb->file = file;
  fb->owner = kBrxFileOwner;
  fb->file_pos = job->part->offset;
  fb->file_last = job->part->offset + job->part->size;
  // WritePartBody never seeks, so this sets where the first byte lands and must agree with
  // file_pos.
  fseeko(file, job->part->offset, SEEK_SET);
  brx_table* headers = brx_table_create(1);
  brix_set_range_header(headers, job->part->offset, job->part->size);
  brx_http_request* req = nullptr;
  brx_http_response* resp = nullptr;
  brx_status* s = nullptr;
  if (brix_init_object_request(job->options, job->bucket, job->key,
                               BRX_HTTP_GET, &req, nullptr, headers, nullptr, 0,
                               &resp) != BRX_OK) {
    // The buffer is not yet attached to a response on this path, so it is freed here. The other
    // branch hands it to resp and has no separate free.
    brx_file_buf_free(fb);
    s = brix_status_error(BRX_ERR_NO_MEMORY, "UnknownError");
  } else {
    brix_init_read_response_body_to_file_buf(fb, job->file_path, resp);
    // Assigned after the init call above, so this writer is the one in force when the request
    // runs.
    resp->write_body = WritePartBody;
    s = brix_process_request(job->options, req, resp);
    // A service that ignores the range answers another length; a longer
    // answer was stopped at the part's end.
    const bool answered = resp->status >= 200 && resp->status <= 299;
    // A refused chunk ends the request with an error, so a too long body is tested apart from the
    // status. A short body counts only when the status is good, which lets a dropped connection
    // keep its own code. Requiring a 2xx answer keeps a long error body from being taken for part
    // data.
    const bool too_long = answered && resp->body_len > job->part->size;
    if (too_long ||
        (brx_status_is_ok(s) && resp->body_len != job->part->size)) {
      s->code = BRX_ERR_INTERNAL;
      brx_str_set(s->error_code, "ServerError");
      brx_str_set(s->error_msg, "Unexpected part length");
    }
    if (brx_status_is_ok(s)) {
      // The collector compares this with the ETag from the HEAD. A missing header becomes an empty
      // string, which does not match, so the part counts as failed.
      const char* etag = brx_table_get(resp->headers, "ETag");
      brx_str_set(&job->result.etag, etag ? etag : "");
      job->result.crc64 = resp->crc64;
    }
  }
  brx_http_request_free(req);
  brx_http_response_free(resp);
  brx_table_free(headers);
  return s;
}

// Runs on a pool thread. The collector waits for one result per job, so a path that did not push
// would leave it waiting forever. The queue gets a pointer into the job, which must live until the
// result has been read.
void download_part(brix_part_job* job) {
  brix_transfer_state* state = job->state;
  if (state->failed == 0) job->result.status = FetchPart(job);
  // Every job reports, a skipped one without status.
  brix_work_queue_push(state->completed_queue, &job->result);
}

// Creates the temporary file when missing, without truncating it, and sets
// its length to the object size.
int PrepareTempFile(const char* path, int64_t size) {
  int fd = open(path, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    BRX_LOG(BRX_LOG_ERROR, "Open write file fail, filename:%s\n", path);
    return BRX_ERR_FILE_OPEN;
  }
  // Setting the full length first lets parts be written in any order. It also means that the
  // length says nothing about which parts are filled; only the checkpoint records that.
  int result = ftruncate(fd, static_cast<off_t>(size)) == 0 ? BRX_OK
                                                             : BRX_ERR_FILE_WRITE;
  close(fd);
  return result;
}

// False for a missing file too. Without this test a checkpoint could vouch for parts whose
// temporary file is gone, and they would end up as zeros.
bool FileHasSize(const char* path, int64_t size) {
  struct stat st;
  return stat(path, &st) == 0 && st.st_size == size;
}

// A null path means that no checkpoint is in use. A failed removal is logged and does not change
// the transfer's result.
void RemoveCheckpoint(const char* path) {
  if (path && remove(path) != 0) {
    BRX_LOG(BRX_LOG_WARN, "Failed to remove checkpoint file %s\n", path);
  }
}

// Borrowed pointers for one transfer. They belong to the calling function, which frees them after
// DownloadTransfer returns.
struct Download {
  const brix_request_options* options;
  const char* bucket;
  const char* key;
  const char* file_path;
  const char* temp_path;
  const char* cp_path;  // null without checkpoint
  brix_checkpoint* cp;
  brx_status* head;  // the HEAD answer's status
  const brx_table* head_headers;
  int threads;
  brx_progress_fn progress;
};

// Returns a status the caller must free. On success it is a copy of the HEAD status, because the
// caller frees the original itself.
brx_status* DownloadTransfer(Download* d) {
  brix_checkpoint* cp = d->cp;
  const int64_t size = cp->object_size;
  // Empties an earlier checkpoint file, whose content is already in cp and is written back below.
  // If the file cannot be opened, the transfer runs on without recording.
  FILE* cp_file = d->cp_path ? fopen(d->cp_path, "w+") : nullptr;
  int result = PrepareTempFile(d->temp_path, size);
  if (result != BRX_OK) {
    if (cp_file) fclose(cp_file);
    return brix_status_error(result, "OpenFileFail");
  }
  if (cp_file) brix_checkpoint_dump(cp_file, cp);
  // Holds at least one element, so data() is a real pointer even for an empty object without
  // parts.
  std::vector<int> todo(cp->part_num > 0 ? cp->part_num : 1);
  const int count = brix_checkpoint_todo_parts(cp, todo.data());
  BRX_LOG(BRX_LOG_DEBUG,
          "object_size: %lld, total parts: %d, parts to download: %d\n",
          static_cast<long long>(size), cp->part_num, count);
  // Parts from earlier runs count from the start: with two parts of 100000 recorded, the first new
  // one of that size reports 300000.
  int64_t done = 0;
  for (int i = 0; i < cp->part_num; ++i) {
    if (cp->parts[i].completed) done += cp->parts[i].size;
  }
  auto pool = std::make_unique<brix_part_pool>();
  // With nothing left to fetch the queue is not prepared and the collecting loop does not run, so
  // control goes straight to the CRC check and the rename.
  if (count > 0 && !pool->Prepare(d->options, d->bucket, d->key, nullptr,
                                  d->temp_path, cp, todo.data(), count)) {
    if (cp_file) fclose(cp_file);
    return brix_status_error(-1, "CreateQueueFail");
  }
  brix_transfer_state* state = pool->state();
  pool->Start(d->threads, download_part);
  const char* object_etag = cp->object_etag.data;
  brx_status* first_failure = nullptr;
  for (int collected = 0; collected < count;) {
    brix_part_result* r = static_cast<brix_part_result*>(
        brix_work_queue_pop(state->completed_queue, kResultWaitMs));
    if (!r) continue;
    ++collected;
    if (!r->status) {
      ++state->skipped;
      continue;
    }
    // A different ETag means that the object changed during the transfer. Its bytes must not be
    // mixed with those of the old version, so the part is treated as failed.
    if (!brx_status_is_ok(r->status) ||
        brx_strcasecmp(brx_str_data(&r->etag), object_etag) != 0) {
      // download_part reads this counter before it starts a request, so raising it stops the jobs
      // still queued. Those already running finish and are collected as usual.
      ++state->failed;
      if (!first_failure) first_failure = brx_status_dup(r->status);
      continue;
    }
    ++state->completed;
    brix_checkpoint_mark_completed(cp, r->part->index, r->etag.data, r->crc64);
    if (cp_file) {
      result = brix_checkpoint_dump(cp_file, cp);
      if (result != BRX_OK) {
        BRX_LOG(BRX_LOG_ERROR, "failed to persist checkpoint file %s: %d\n",
                d->cp_path, result);
      }
    }
    done += r->part->size;
    if (d->progress) d->progress(done, size);
  }
  // No part thread may still be writing when the file is renamed or removed below.
  pool->Join();
  if (cp_file) fclose(cp_file);
  BRX_LOG(BRX_LOG_DEBUG, "completed: %u, failed: %u, skipped: %u\n",
          static_cast<unsigned>(state->completed.load()),
          static_cast<unsigned>(state->failed.load()),
          static_cast<unsigned>(state->skipped.load()));
  // The temporary file and the checkpoint both stay on disk here, which is what a later call
  // resumes from.
  if (first_failure) {
    // An ETag other than the object's passes as a 2xx status: name it.
    if (brx_status_is_ok(first_failure)) {
      first_failure->code = BRX_ERR_INTERNAL;
      brx_str_set(first_failure->error_code, "InconsistentError");
    }
    return first_failure;
  }
  if (brix_crc_enabled(d->options) &&
      brx_table_get(d->head_headers, "x-brix-hash-crc64ecma")) {
    uint64_t crc = 0;
    for (int i = 0; i < cp->part_num; ++i) {
      // Combining follows file order and needs the length of the part being appended. Parts
      // recorded by earlier runs take part with their stored CRC-64, so the file is not read
      // again.
      crc = brx_crc64_combine(crc, cp->parts[i].crc64, cp->parts[i].size);
    }
    brx_status* s = brx_status_dup(d->head);
    if (brix_check_crc64(crc, d->head_headers, s) != BRX_OK) {
      // The combined value does not tell which part is wrong, so both files go. Resuming from them
      // would end in the same mismatch.
      RemoveCheckpoint(d->cp_path);
      remove(d->temp_path);
      return s;
    }
    brx_status_free(s);
  }
  if (rename(d->temp_path, d->file_path) != 0) {
    return brix_status_error(0, "RenameFileFail");
  }
  // Removed after the rename: if the process dies between the two, the leftover checkpoint is
  // rejected next time because its temporary file is gone.
  RemoveCheckpoint(d->cp_path);
  return brx_status_dup(d->head);
}

// s stays null as long as nothing has failed, and each later step runs only then. All paths meet
// at the cleanup at the end.
brx_status* brix_resumable_download_file_internal(
    const brix_request_options* options, const char* bucket, const char* key,
    const char* file_path, brx_table* headers, int64_t part_size, int threads,
    const char* cp_path, brx_progress_fn progress, brx_table* resp_headers) {
  brx_str temp = {0, nullptr};
  brix_temp_file_name(file_path, &temp);
  brx_table* head_headers = brx_table_create(8);
  brx_status* head = brix_head_object(options, bucket, key, headers, head_headers);
  if (resp_headers) brx_table_copy(resp_headers, head_headers);
  brx_status* s = nullptr;
  const char* last_modified = brx_table_get(head_headers, "Last-Modified");
  const char* etag = brx_table_get(head_headers, "ETag");
  const char* length = brx_table_get(head_headers, "Content-Length");
  if (!brx_status_is_ok(head)) {
    // The HEAD status becomes the result, and head is cleared so that the cleanup does not free
    // what is returned.
    s = head;
    head = nullptr;
  } else if (!last_modified || !etag || !length) {
    s = brix_status_error(BRX_ERR_INTERNAL, "ServerError");
    brx_str_set(s->error_msg, "Unexpected response header");
  }
  brix_checkpoint* cp = s ? nullptr : brix_checkpoint_create();
  if (!s && !cp) s = brix_status_error(-1, "UnknownError");
  if (!s) {
    const int64_t size = brx_parse_int64(length);
    if (part_size < 1) part_size = 1;
    if (part_size * kBrixMaxParts < size) {
      // Rounds up, since rounding down could leave one part more than the limit.
      part_size = (size + kBrixMaxParts - 1) / kBrixMaxParts;
      BRX_LOG(BRX_LOG_WARN,
              "Part number larger than max limit, part size Changed to:%lld\n",
              static_cast<long long>(part_size));
    }
    // The order matters, as the later tests read what the load filled in. An accepted checkpoint
    // keeps its own part layout, and the part size worked out above then has no effect.
    const bool valid = cp_path && brix_checkpoint_load(cp_path, cp) == BRX_OK &&
                       brix_checkpoint_valid_for_download(cp, size,
                                                          last_modified, etag) &&
                       FileHasSize(temp.data, size);
    if (!valid) {
      BRX_LOG(BRX_LOG_DEBUG, "need init download\n");
      // A new object is made so that nothing from a rejected checkpoint carries over.
      brix_checkpoint_free(cp);
      cp = brix_checkpoint_create();
      if (cp) {
        brix_checkpoint_init_download(cp, file_path, key, size, last_modified,
                                      etag, part_size);
      }
    }
    if (!cp) {
      s = brix_status_error(-1, "UnknownError");
    } else {
      Download d = {options, bucket, key, file_path, temp.data, cp_path, cp,
                    head, head_headers, threads, progress};
      s = DownloadTransfer(&d);
    }
  }
  brix_checkpoint_free(cp);
  brx_status_free(head);
  brx_table_free(head_headers);
  brx_str_clear(&temp);
  return s;
}

}  // namespace

brx_status* brix_resumable_download_file(const brix_request_options* options,
                                         const char* bucket, const char* key,
                                         const char* file_path,
                                         brx_table* headers,
                                         const brix_resumable_params* resumable,
                                         brx_progress_fn progress,
                                         brx_table* resp_headers) {
  // A count outside the range becomes 1 and not the nearest bound: 0 and 2000 both give a single
  // thread.
  const int threads = resumable->thread_num >= 1 &&
                              resumable->thread_num <= kMaxDownloadThreads
                          ? resumable->thread_num
                          : 1;
  // Stays null when checkpoints are off, which is how the functions above know not to load, write
  // or remove one.
  brx_str cp_path = {0, nullptr};
  if (resumable->enable_checkpoint) {
    brix_checkpoint_path(brx_str_data(resumable->checkpoint_path), file_path,
                         BRIX_CP_DOWNLOAD, &cp_path);
  }
  brx_status* s = brix_resumable_download_file_internal(
      options, bucket, key, file_path ? file_path : "", headers,
      resumable->part_size, threads, cp_path.data, progress, resp_headers);
  brx_str_clear(&cp_path);
  return s;
}
