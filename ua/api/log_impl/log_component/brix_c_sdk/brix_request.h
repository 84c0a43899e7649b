#ifndef UA_API_LOG_IMPL_LOG_COMPONENT_BRIX_C_SDK_BRIX_REQUEST_H_
#define UA_API_LOG_IMPL_LOG_COMPONENT_BRIX_C_SDK_BRIX_REQUEST_H_

#include <stdint.h>

#include "ua/api/log_impl/log_component/brix_c_sdk/brix_config.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_buf.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_http_io.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_status.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_str.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_table.h"

// Building, signing and sending the requests of every object-storage
// operation, and the small request helpers the operations share.

// A byte range [start, end) of a local file to send.
struct brix_upload_file {
  brx_str* filename;
  int64_t start;
  int64_t end;
};

brix_upload_file* brix_upload_file_create();
void brix_upload_file_free(brix_upload_file* f);

// A new status of a client failure: `code`, the error code text, no message.
brx_status* brix_status_error(int code, const char* error_code);

// Addresses from the endpoint: "https://" or "http://" when the endpoint
// starts with one (else empty), host, URI and signing resource of the object,
// bucket or service form.
void brix_get_object_uri(const brix_request_options* options,
                         const char* bucket, const char* key,
                         brx_http_request* req);
void brix_get_bucket_uri(const brix_request_options* options,
                         const char* bucket, brx_http_request* req);
void brix_get_service_uri(const brix_request_options* options,
                          brx_http_request* req);

// New request and response (both the caller's): the method, the security
// token added to `headers` when configured, then copies of `headers` and
// `params`. BRX_ERR_NO_MEMORY leaves both outputs null.
int brix_init_request(const brix_request_options* options, int method,
                      brx_http_request** req, const brx_table* params,
                      brx_table* headers, brx_http_response** resp);
int brix_init_service_request(const brix_request_options* options, int method,
                              brx_http_request** req, const brx_table* params,
                              brx_table* headers, brx_http_response** resp);
int brix_init_bucket_request(const brix_request_options* options,
                             const char* bucket, int method,
                             brx_http_request** req, const brx_table* params,
                             brx_table* headers, brx_http_response** resp);
// Object form; GET hands `progress` to the response, PUT and POST to the
// request, whose running CRC-64 starts at `init_crc`.
int brix_init_object_request(const brix_request_options* options,
                             const char* bucket, const char* key, int method,
                             brx_http_request** req, const brx_table* params,
                             brx_table* headers, brx_progress_fn progress,
                             uint64_t init_crc, brx_http_response** resp);
// A pre-signed URL: no address, no signature, no security token.
int brix_init_signed_url_request(const brix_request_options* options,
                                 const char* signed_url, int method,
                                 brx_http_request** req,
                                 const brx_table* params,
                                 const brx_table* headers,
                                 brx_http_response** resp);

// Bodies. The request takes every buffer of `buffers` (left empty).
void brix_write_request_body_from_buffer(brx_list* buffers,
                                         brx_http_request* req);
// The whole file, or the range of `file`; the open's code on failure with
// the request unchanged.
int brix_write_request_body_from_file(const char* filename,
                                      brx_http_request* req);
int brix_write_request_body_from_upload_file(const brix_upload_file* file,
                                             brx_http_request* req);
// Leaves exactly the response's body buffers in `out`.
void brix_take_response_body(brx_http_response* resp, brx_list* out);
// The response body goes to `filename` (created, truncated).
int brix_init_read_response_body_to_file(const char* filename,
                                         brx_http_response* resp);
// ... or into a window the caller opened (the response takes it).
void brix_init_read_response_body_to_file_buf(brx_file_buf* fb,
                                              const char* filename,
                                              brx_http_response* resp);
void brix_copy_response_headers(const brx_http_response* resp,
                                brx_table* out);

// Sending; every form returns a new status the caller frees.
brx_status* brix_send_request(brx_http_controller* ctl, brx_http_request* req,
                              brx_http_response* resp);
// Signs with the configuration, then sends.
brx_status* brix_process_request(const brix_request_options* options,
                                 brx_http_request* req,
                                 brx_http_response* resp);
// Sends a pre-signed URL request as it is.
brx_status* brix_process_signed_request(const brix_request_options* options,
                                        brx_http_request* req,
                                        brx_http_response* resp);

// `table` when given, else a new one for `n` entries.
brx_table* brix_ensure_table(brx_table* table, int n);
// "Range: bytes=start-(start+length-1)".
int brix_set_range_header(brx_table* headers, int64_t start, int64_t length);
int brix_crc_enabled(const brix_request_options* options);
int brix_has_crc64_header(const brx_http_response* resp);
// Ranged or processed downloads are not whole objects: no CRC comparison.
int brix_is_ranged_or_processed(const brx_http_request* req);
// BRX_ERR_CRC_MISMATCH ("InconsistentError" in `s`) when the headers'
// x-brix-hash-crc64ecma differs from `crc`; a missing header passes.
int brix_check_crc64(uint64_t crc, const brx_table* headers, brx_status* s);
// `filename` + ".tmp"; its length.
int brix_temp_file_name(const char* filename, brx_str* out);
// Renames the temporary file on a 2xx status, deletes it otherwise; -1 for
// no status.
int brix_finish_temp_file(const brx_status* s, const char* temp_name,
                          const char* final_name);
// Enlarges the part size so that no upload needs more than 10,000 parts.
void brix_fit_part_size(int64_t total, int64_t* part_size);
// Ascending order of int32_t for qsort.
int brix_compare_int(const void* a, const void* b);
// Canned access and storage class names; null for other indexes.
const char* brix_canned_acl_name(int index);
const char* brix_storage_class_name(int index);

#endif  // UA_API_LOG_IMPL_LOG_COMPONENT_BRIX_C_SDK_BRIX_REQUEST_H_
