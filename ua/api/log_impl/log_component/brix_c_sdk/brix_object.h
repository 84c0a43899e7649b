#ifndef UA_API_LOG_IMPL_LOG_COMPONENT_BRIX_C_SDK_BRIX_OBJECT_H_
#define UA_API_LOG_IMPL_LOG_COMPONENT_BRIX_C_SDK_BRIX_OBJECT_H_

#include <stdint.h>

#include "ua/api/log_impl/log_component/brix_c_sdk/brix_config.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_buf.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_http_io.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_status.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_table.h"

// Object operations: one signed request to one object each. Every one
// returns a new status the caller frees (2xx is success). Missing header or
// parameter tables are made (and freed) by the operation; `resp_headers`
// receives a copy of the answer's headers and `resp_body` its body when
// given. Bodies given as buffer lists are taken over.

brx_status* brix_do_put_object_from_buffer(
    const brix_request_options* options, const char* bucket, const char* key,
    brx_list* buffers, brx_table* headers, brx_table* params,
    brx_progress_fn progress, brx_table* resp_headers, brx_list* resp_body);
brx_status* brix_put_object_from_buffer(const brix_request_options* options,
                                        const char* bucket, const char* key,
                                        brx_list* buffers, brx_table* headers,
                                        brx_table* resp_headers);
// A file that does not open: BRX_ERR_FILE_OPEN, "OpenFileFail", nothing sent.
brx_status* brix_do_put_object_from_file(
    const brix_request_options* options, const char* bucket, const char* key,
    const char* filename, brx_table* headers, brx_table* params,
    brx_progress_fn progress, brx_table* resp_headers, brx_list* resp_body);
brx_status* brix_put_object_from_file(const brix_request_options* options,
                                      const char* bucket, const char* key,
                                      const char* filename, brx_table* headers,
                                      brx_table* resp_headers);

brx_status* brix_do_get_object_to_buffer(const brix_request_options* options,
                                         const char* bucket, const char* key,
                                         brx_table* headers, brx_table* params,
                                         brx_list* buffers,
                                         brx_progress_fn progress,
                                         brx_table* resp_headers);
brx_status* brix_get_object_to_buffer(const brix_request_options* options,
                                      const char* bucket, const char* key,
                                      brx_table* headers, brx_table* params,
                                      brx_list* buffers,
                                      brx_table* resp_headers);
// Downloads into filename + ".tmp", renamed to `filename` only on success.
brx_status* brix_do_get_object_to_file(const brix_request_options* options,
                                       const char* bucket, const char* key,
                                       brx_table* headers, brx_table* params,
                                       const char* filename,
                                       brx_progress_fn progress,
                                       brx_table* resp_headers);
brx_status* brix_get_object_to_file(const brix_request_options* options,
                                    const char* bucket, const char* key,
                                    brx_table* headers, brx_table* params,
                                    const char* filename,
                                    brx_table* resp_headers);

brx_status* brix_head_object(const brix_request_options* options,
                             const char* bucket, const char* key,
                             brx_table* headers, brx_table* resp_headers);
brx_status* brix_delete_object(const brix_request_options* options,
                               const char* bucket, const char* key,
                               brx_table* resp_headers);
// A source key over 1,024 bytes: the encoder's code, "UrlEncodeFail".
brx_status* brix_copy_object(const brix_request_options* options,
                             const char* source_bucket, const char* source_key,
                             const char* dest_bucket, const char* dest_key,
                             brx_table* headers, brx_table* resp_headers);

brx_status* brix_do_append_object_from_buffer(
    const brix_request_options* options, const char* bucket, const char* key,
    int64_t position, uint64_t init_crc, brx_list* buffers, brx_table* headers,
    brx_table* params, brx_progress_fn progress, brx_table* resp_headers,
    brx_list* resp_body);
brx_status* brix_append_object_from_buffer(const brix_request_options* options,
                                           const char* bucket, const char* key,
                                           int64_t position, brx_list* buffers,
                                           brx_table* headers,
                                           brx_table* resp_headers);
brx_status* brix_do_append_object_from_file(
    const brix_request_options* options, const char* bucket, const char* key,
    int64_t position, uint64_t init_crc, const char* filename,
    brx_table* headers, brx_table* params, brx_progress_fn progress,
    brx_table* resp_headers, brx_list* resp_body);
brx_status* brix_append_object_from_file(const brix_request_options* options,
                                         const char* bucket, const char* key,
                                         int64_t position, const char* filename,
                                         brx_table* headers,
                                         brx_table* resp_headers);

brx_status* brix_put_symlink(const brix_request_options* options,
                             const char* bucket, const char* link_key,
                             const char* target_key, brx_table* resp_headers);
brx_status* brix_get_symlink(const brix_request_options* options,
                             const char* bucket, const char* link_key,
                             brx_table* resp_headers);
brx_status* brix_restore_object(const brix_request_options* options,
                                const char* bucket, const char* key,
                                brx_table* headers, brx_table* resp_headers);

// A new pre-signed URL (free()) of `req`'s method for the object, valid
// until `expires` (seconds since 1970); null when signing fails.
char* brix_gen_signed_url(const brix_request_options* options,
                          const char* bucket, const char* key, int64_t expires,
                          brx_http_request* req);

// Requests to a pre-signed URL: sent as they are, no signature, no token.
brx_status* brix_put_object_from_buffer_by_url(
    const brix_request_options* options, const char* signed_url,
    brx_list* buffers, brx_table* headers, brx_table* resp_headers);
brx_status* brix_put_object_from_file_by_url(
    const brix_request_options* options, const char* signed_url,
    const char* filename, brx_table* headers, brx_table* resp_headers);
brx_status* brix_get_object_to_buffer_by_url(
    const brix_request_options* options, const char* signed_url,
    brx_table* headers, brx_table* params, brx_list* buffers,
    brx_table* resp_headers);
brx_status* brix_get_object_to_file_by_url(
    const brix_request_options* options, const char* signed_url,
    brx_table* headers, brx_table* params, const char* filename,
    brx_table* resp_headers);
brx_status* brix_head_object_by_url(const brix_request_options* options,
                                    const char* signed_url, brx_table* headers,
                                    brx_table* resp_headers);

#endif  // UA_API_LOG_IMPL_LOG_COMPONENT_BRIX_C_SDK_BRIX_OBJECT_H_
