#ifndef UA_API_LOG_IMPL_LOG_COMPONENT_BRIX_C_SDK_BRIX_RESUMABLE_H_
#define UA_API_LOG_IMPL_LOG_COMPONENT_BRIX_C_SDK_BRIX_RESUMABLE_H_

#include <stdint.h>

#include "ua/api/log_impl/log_component/brix_c_sdk/brix_config.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_buf.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_http_io.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_status.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_str.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_table.h"

// Resumable transfers: a file sent as a multipart upload, or an object
// fetched in ranged parts, on a pool of part threads, with a checkpoint
// file ("<file>.ucp" / "<file>.dcp" unless a path is given) from which a
// later call for the same file or object version sends or fetches only
// what is missing.

struct brix_resumable_params {
  int64_t part_size;
  int32_t thread_num;    // pool size, 1 to 1,024
  int32_t enable_checkpoint;
  brx_str* checkpoint_path;  // empty: next to the file
};

brix_resumable_params* brix_resumable_params_create();
void brix_resumable_params_free(brix_resumable_params* p);

// The whole file as one multipart upload; the completion's status, or the
// first failed part's (the checkpoint then stays for the next call).
brx_status* brix_resumable_upload_file(const brix_request_options* options,
                                       const char* bucket, const char* key,
                                       const char* file_path,
                                       brx_table* headers, brx_table* params,
                                       const brix_resumable_params* resumable,
                                       brx_progress_fn progress,
                                       brx_table* resp_headers,
                                       brx_list* resp_body);
// The object into `file_path` (through "<file>.tmp", renamed once whole and
// its combined CRC-64 matches); the HEAD status on success.
brx_status* brix_resumable_download_file(const brix_request_options* options,
                                         const char* bucket, const char* key,
                                         const char* file_path,
                                         brx_table* headers,
                                         const brix_resumable_params* resumable,
                                         brx_progress_fn progress,
                                         brx_table* resp_headers);

#endif  // UA_API_LOG_IMPL_LOG_COMPONENT_BRIX_C_SDK_BRIX_RESUMABLE_H_
