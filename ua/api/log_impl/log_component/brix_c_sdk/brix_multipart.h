#ifndef UA_API_LOG_IMPL_LOG_COMPONENT_BRIX_C_SDK_BRIX_MULTIPART_H_
#define UA_API_LOG_IMPL_LOG_COMPONENT_BRIX_C_SDK_BRIX_MULTIPART_H_

#include <stdint.h>

#include "ua/api/log_impl/log_component/brix_c_sdk/brix_config.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brix_request.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_buf.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_status.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_str.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_table.h"

// Multipart uploads: initiate (the service names an upload id), upload parts
// by number, complete with the (number, ETag) list, or abort. Each call is
// one signed request and returns a new status the caller frees.

// One page of a part listing: the marker to start after, the page size and
// what the answer said.
struct brix_list_parts_params {
  brx_str part_number_marker;  // "" for the first page
  int32_t max_parts;           // 1000
  int32_t truncated;
  brx_str next_part_number_marker;
  brx_list parts;  // brix_list_part entries
};

brix_list_parts_params* brix_list_parts_params_create();
void brix_list_parts_params_free(brix_list_parts_params* p);

// One page of the bucket's unfinished multipart uploads.
struct brix_list_multipart_upload_params {
  brx_str prefix;
  brx_str delimiter;
  brx_str key_marker;
  brx_str upload_id_marker;
  int32_t max_ret;  // 1000
  int32_t truncated;
  brx_str next_key_marker;
  brx_str next_upload_id_marker;
  brx_list upload_list;  // brix_list_multipart_upload entries
};

brix_list_multipart_upload_params* brix_list_multipart_upload_params_create();
void brix_list_multipart_upload_params_free(
    brix_list_multipart_upload_params* p);

// A body without "UploadId" is the parser's code with "ParseXmlError".
brx_status* brix_init_multipart(const brix_request_options* options,
                                const char* bucket, const char* key,
                                brx_str* upload_id, brx_table* headers,
                                brx_table* resp_headers);
brx_status* brix_abort_multipart(const brix_request_options* options,
                                 const char* bucket, const char* key,
                                 const char* upload_id,
                                 brx_table* resp_headers);
// Appends the page's parts to `params->parts`.
brx_status* brix_list_parts(const brix_request_options* options,
                            const char* bucket, const char* key,
                            const char* upload_id,
                            brix_list_parts_params* params,
                            brx_table* resp_headers);
// Appends the page's uploads to `params->upload_list`.
brx_status* brix_list_multipart_uploads(
    const brix_request_options* options, const char* bucket,
    brix_list_multipart_upload_params* params, brx_table* resp_headers);
// Sends one "Part" per entry of `parts` (brix_complete_part) in list order,
// "Content-Type: application/x-www-form-urlencoded" whatever was set.
brx_status* brix_complete_multipart(const brix_request_options* options,
                                    const char* bucket, const char* key,
                                    const char* upload_id, const brx_list* parts,
                                    brx_table* headers, brx_table* params,
                                    brx_table* resp_headers,
                                    brx_list* resp_body);
// Part uploads compare the answer's CRC-64 with the sent bytes' (-978,
// "InconsistentError").
brx_status* brix_put_part_from_buffer(const brix_request_options* options,
                                      const char* bucket, const char* key,
                                      const char* upload_id, int part_number,
                                      brx_list* buffers,
                                      brx_progress_fn progress,
                                      brx_table* headers, brx_table* params,
                                      brx_table* resp_headers,
                                      brx_list* resp_body);
// The file's bytes from start to end, both clamped to its size.
brx_status* brix_put_part_from_file(const brix_request_options* options,
                                    const char* bucket, const char* key,
                                    const char* upload_id, int part_number,
                                    const brix_upload_file* file,
                                    brx_progress_fn progress,
                                    brx_table* headers, brx_table* params,
                                    brx_table* resp_headers,
                                    brx_list* resp_body);

// A part copied from a byte range [range_start, range_end] of another object.
struct brix_upload_part_copy_params {
  const char* source_bucket;
  const char* source_key;
  const char* dest_bucket;
  const char* dest_key;
  const char* upload_id;
  int part_number;
  int64_t range_start;
  int64_t range_end;
};

brx_status* brix_copy_part(const brix_request_options* options,
                           const brix_upload_part_copy_params* copy,
                           brx_table* headers, brx_table* resp_headers);

// Every part of the upload over all listing pages (at most 10,000), sorted
// by number without repeats, appended to `parts` as brix_complete_part.
brx_status* brix_collect_uploaded_parts(const brix_request_options* options,
                                        const char* bucket, const char* key,
                                        const char* upload_id, brx_list* parts,
                                        int* count);
// Uploads a whole file part by part, one after the other: initiates when
// `upload_id` is empty (and fills it), else sends only the part numbers the
// service has not listed; then completes.
brx_status* brix_upload_file_in_parts(const brix_request_options* options,
                                      const char* bucket, const char* key,
                                      brx_str* upload_id, const char* filename,
                                      int64_t part_size, brx_table* headers);

#endif  // UA_API_LOG_IMPL_LOG_COMPONENT_BRIX_C_SDK_BRIX_MULTIPART_H_
