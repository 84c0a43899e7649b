/*
 * Turns object calls (put, get, head, delete, copy, append, symlink, restore) into a
 * brix_operation and hands it to brix_run_operation_with_tables, whose status goes back to the
 * caller. Small builders fill the fields that a kind of request has in common, and the public
 * functions then add where the body comes from or goes to. Where a call needs headers or query
 * parameters of its own, a callback adds them to the operation's tables. The calls by signed URL
 * set that URL and leave bucket and key null. Making a signed URL is the one task that does not go
 * through that runner.
 */
#include "ua/api/log_impl/log_component/brix_c_sdk/brix_object.h"

#include <inttypes.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "ua/api/log_impl/log_component/brix_c_sdk/brix_auth.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brix_content_type.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brix_operation.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brix_util.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_define.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_log.h"

namespace {

// Longest source key a copy escapes.
constexpr int kMaxCopySourceKeyBytes = 1024;

// PUT or POST of a body: "Content-Type" from the file name or key, an empty
// "Expect", the sent-data check.
brix_operation UploadOp(int method, const char* bucket, const char* key,
                        brx_progress_fn progress, brx_table* resp_headers,
                        brx_list* resp_body) {
  // Leaves the source of the body open: the caller sets either `buffers` or `filename` afterwards.
  // The check can be overruled in the same way, as the plain append functions do.
  brix_operation op;
  op.method = method;
  op.bucket = bucket;
  op.key = key;
  op.progress = progress;
  op.check = BRIX_CHECK_SENT;
  op.resp_headers = resp_headers;
  op.resp_body = resp_body;
  return op;
}

// Passed as the callback of the put functions, so the operation's header table must exist by then.
// The second parameter is unused and is there to fit the callback's signature. Uploads from
// buffers set no file name, which leaves the key to decide the content type.
void PrepareUploadHeaders(brix_operation* op, const void*) {
  brix_set_content_type(op->filename, op->key, op->headers);
  brx_table_add(op->headers, "Expect", "");
}

// `position` points at the int64_t parameter of the append function that started the run, so it
// may be read only while that function is still active. For position 1024 the request gets the
// parameters "append" with an empty value and "position" with "1024".
void PrepareAppend(brix_operation* op, const void* position) {
  PrepareUploadHeaders(op, nullptr);
  // The longest int64_t has 20 characters with its sign, so 32 bytes hold any value and the
  // terminator.
  char text[32];
  snprintf(text, sizeof(text), "%" PRId64,
           *static_cast<const int64_t*>(position));
  brx_table* params = op->params;
  brx_table_add(params, "append", "");
  brx_table_add(params, "position", text);
}

// Callers that name a bucket and key pass a null `signed_url`. The by-URL callers turn a null URL
// into "", so the two cases stay distinct in the operation. The caller still has to set
// `resp_body` or `download_file` as the target.
brix_operation DownloadOp(const char* bucket, const char* key,
                          const char* signed_url, brx_progress_fn progress,
                          brx_table* resp_headers) {
  brix_operation op;
  op.method = BRX_HTTP_GET;
  op.bucket = bucket;
  op.key = key;
  op.signed_url = signed_url;
  op.progress = progress;
  op.check = BRIX_CHECK_RECEIVED;
  op.resp_headers = resp_headers;
  return op;
}

// For requests that carry no object data: no body, progress function or data check is set, and
// those fields keep their defaults.
brix_operation PlainOp(int method, const char* bucket, const char* key,
                       brx_table* resp_headers) {
  brix_operation op;
  op.method = method;
  op.bucket = bucket;
  op.key = key;
  op.resp_headers = resp_headers;
  return op;
}

}  // namespace

// The full form of an upload from memory, with the caller's query parameters, progress function
// and response body. With no file name set, the content type follows from the key.
brx_status* brix_do_put_object_from_buffer(
    const brix_request_options* options, const char* bucket, const char* key,
    brx_list* buffers, brx_table* headers, brx_table* params,
    brx_progress_fn progress, brx_table* resp_headers, brx_list* resp_body) {
  brix_operation op =
      UploadOp(BRX_HTTP_PUT, bucket, key, progress, resp_headers, resp_body);
  op.buffers = buffers;
  return brix_run_operation_with_tables(options, op, headers, params, 2, PrepareUploadHeaders);
}

// Passes null for params, progress and response body. A caller that needs the text of the answer
// has to use the longer form.
brx_status* brix_put_object_from_buffer(const brix_request_options* options,
                                        const char* bucket, const char* key,
                                        brx_list* buffers, brx_table* headers,
                                        brx_table* resp_headers) {
  return brix_do_put_object_from_buffer(options, bucket, key, buffers, headers,
                                        nullptr, nullptr, resp_headers,
                                        nullptr);
}

brx_status* brix_do_put_object_from_file(
    const brix_request_options* options, const char* bucket, const char* key,
    const char* filename, brx_table* headers, brx_table* params,
    brx_progress_fn progress, brx_table* resp_headers, brx_list* resp_body) {
  // Each argument is replaced by "" when null, because printing a null pointer with %s is
  // undefined.
  BRX_LOG(BRX_LOG_INFO, "put object, file: %s, bucket: %s, object: %s",
          filename ? filename : "", bucket ? bucket : "", key ? key : "");
  brix_operation op =
      UploadOp(BRX_HTTP_PUT, bucket, key, progress, resp_headers, resp_body);
  // A null name becomes "", so the field is still set; an upload from buffers leaves it untouched.
  op.filename = filename ? filename : "";
  return brix_run_operation_with_tables(options, op, headers, params, 2, PrepareUploadHeaders);
}

brx_status* brix_put_object_from_file(const brix_request_options* options,
                                      const char* bucket, const char* key,
                                      const char* filename, brx_table* headers,
                                      brx_table* resp_headers) {
  return brix_do_put_object_from_file(options, bucket, key, filename, headers,
                                      nullptr, nullptr, resp_headers, nullptr);
}

// The answer's body goes into `buffers`. No callback is passed, because a download adds no headers
// or parameters beyond those of the caller.
brx_status* brix_do_get_object_to_buffer(const brix_request_options* options,
                                         const char* bucket, const char* key,
                                         brx_table* headers, brx_table* params,
                                         brx_list* buffers,
                                         brx_progress_fn progress,
                                         brx_table* resp_headers) {
  brix_operation op = DownloadOp(bucket, key, nullptr, progress, resp_headers);
  op.resp_body = buffers;
  return brix_run_operation_with_tables(options, op, headers, params, 0);
}

brx_status* brix_get_object_to_buffer(const brix_request_options* options,
                                      const char* bucket, const char* key,
                                      brx_table* headers, brx_table* params,
                                      brx_list* buffers,
                                      brx_table* resp_headers) {
  return brix_do_get_object_to_buffer(options, bucket, key, headers, params,
                                      buffers, nullptr, resp_headers);
}

brx_status* brix_do_get_object_to_file(const brix_request_options* options,
                                       const char* bucket, const char* key,
                                       brx_table* headers, brx_table* params,
                                       const char* filename,
                                       brx_progress_fn progress,
                                       brx_table* resp_headers) {
  brix_operation op = DownloadOp(bucket, key, nullptr, progress, resp_headers);
  // Sets the file as the target in place of `resp_body`, so the caller gets no body in memory. A
  // null name becomes "", which keeps the operation a download to a file.
  op.download_file = filename ? filename : "";
  return brix_run_operation_with_tables(options, op, headers, params, 0);
}

brx_status* brix_get_object_to_file(const brix_request_options* options,
                                    const char* bucket, const char* key,
                                    brx_table* headers, brx_table* params,
                                    const char* filename,
                                    brx_table* resp_headers) {
  return brix_do_get_object_to_file(options, bucket, key, headers, params,
                                    filename, nullptr, resp_headers);
}

// An answer to HEAD has no body, so what the caller learns comes from the status and
// `resp_headers`.
brx_status* brix_head_object(const brix_request_options* options,
                             const char* bucket, const char* key,
                             brx_table* headers, brx_table* resp_headers) {
  return brix_run_operation_with_tables(options, PlainOp(BRX_HTTP_HEAD, bucket, key, resp_headers),
             headers, nullptr, 0);
}

brx_status* brix_delete_object(const brix_request_options* options,
                               const char* bucket, const char* key,
                               brx_table* resp_headers) {
  return brix_run_operation_with_tables(options, PlainOp(BRX_HTTP_DELETE, bucket, key, resp_headers),
             nullptr, nullptr, 0);
}

// Has the service copy the object: the request is a PUT to the destination without a body, and a
// header names the source. The source key is escaped first, and a failure there returns an error
// before any request is made.
brx_status* brix_copy_object(const brix_request_options* options,
                             const char* source_bucket, const char* source_key,
                             const char* dest_bucket, const char* dest_key,
                             brx_table* headers, brx_table* resp_headers) {
  const char* key = source_key ? source_key : "";
  // Escaping turns one byte into at most three ("%XX"), and one more is needed for the terminator.
  // A key of 10 bytes gets 31.
  char* encoded = static_cast<char*>(malloc(3 * strlen(key) + 1));
  if (!encoded) return brix_status_error(BRX_ERR_NO_MEMORY, "UnknownError");
  int result = brx_url_encode(encoded, key, kMaxCopySourceKeyBytes);
  // A key that cannot be escaped ends the copy with the encoder's own code, and the buffer has to
  // be released on this path too.
  if (result != BRX_OK) {
    free(encoded);
    return brix_status_error(result, "UrlEncodeFail");
  }
  // Bucket "b" and key "src" give "/b/src". Only the key has been escaped; the bucket goes in as
  // given. The text is a new string, so the escaped key can be freed right after.
  char* source = brx_format("/%s/%s", source_bucket ? source_bucket : "",
                            encoded);
  free(encoded);
  brix_operation op = PlainOp(BRX_HTTP_PUT, dest_bucket, dest_key, resp_headers);
  // The lambda captures nothing, so the source path reaches it through the last argument as a
  // plain pointer.
  brx_status* s = brix_run_operation_with_tables(
      options, op, headers, nullptr, 2,
      [](brix_operation* o, const void* copy_source) {
        brx_table_add(o->headers, "x-brix-copy-source",
                      static_cast<const char*>(copy_source));
        // There is no local file, hence the null name; `o->key` is the destination key, so the
        // type follows the new name and not the source's.
        brix_set_content_type(nullptr, o->key, o->headers);
      },
      source);
  // The callback reads this string during the run, so it must not be freed before the run has
  // returned.
  free(source);
  return s;
}

// The caller gives the position to write at and the CRC value the check starts from. Both are
// passed on as they are, so the caller has to keep them in step with the object between appends.
brx_status* brix_do_append_object_from_buffer(
    const brix_request_options* options, const char* bucket, const char* key,
    int64_t position, uint64_t init_crc, brx_list* buffers, brx_table* headers,
    brx_table* params, brx_progress_fn progress, brx_table* resp_headers,
    brx_list* resp_body) {
  brix_operation op =
      UploadOp(BRX_HTTP_POST, bucket, key, progress, resp_headers, resp_body);
  op.init_crc = init_crc;
  op.buffers = buffers;
  return brix_run_operation_with_tables(options, op, headers, params, 2, PrepareAppend, &position);
}

brx_status* brix_append_object_from_buffer(const brix_request_options* options,
                                           const char* bucket, const char* key,
                                           int64_t position, brx_list* buffers,
                                           brx_table* headers,
                                           brx_table* resp_headers) {
  brix_operation op =
      UploadOp(BRX_HTTP_POST, bucket, key, nullptr, resp_headers, nullptr);
  // There is no parameter for a starting CRC here, so the check that UploadOp set is switched off.
  // A caller that wants the sent data checked uses the longer form with `init_crc`.
  op.check = BRIX_CHECK_NONE;
  op.buffers = buffers;
  return brix_run_operation_with_tables(options, op, headers, nullptr, 2, PrepareAppend, &position);
}

// Differs from the append from buffers only in the body: the file name is set, and it also takes
// part in choosing the content type.
brx_status* brix_do_append_object_from_file(
    const brix_request_options* options, const char* bucket, const char* key,
    int64_t position, uint64_t init_crc, const char* filename,
    brx_table* headers, brx_table* params, brx_progress_fn progress,
    brx_table* resp_headers, brx_list* resp_body) {
  brix_operation op =
      UploadOp(BRX_HTTP_POST, bucket, key, progress, resp_headers, resp_body);
  op.init_crc = init_crc;
  op.filename = filename ? filename : "";
  return brix_run_operation_with_tables(options, op, headers, params, 2, PrepareAppend, &position);
}

// Like the short append from buffers, it takes no starting CRC and so runs without the check; the
// status alone does not tell that the data arrived unchanged.
brx_status* brix_append_object_from_file(const brix_request_options* options,
                                         const char* bucket, const char* key,
                                         int64_t position, const char* filename,
                                         brx_table* headers,
                                         brx_table* resp_headers) {
  brix_operation op =
      UploadOp(BRX_HTTP_POST, bucket, key, nullptr, resp_headers, nullptr);
  op.check = BRIX_CHECK_NONE;
  op.filename = filename ? filename : "";
  return brix_run_operation_with_tables(options, op, headers, nullptr, 2, PrepareAppend, &position);
}

// The link is stored under `link_key` by a PUT without a body. The target travels in a header
// exactly as given, and the "symlink" parameter with its empty value sets the request apart from
// an ordinary put. A null target is sent as "".
brx_status* brix_put_symlink(const brix_request_options* options,
                             const char* bucket, const char* link_key,
                             const char* target_key, brx_table* resp_headers) {
  return brix_run_operation_with_tables(
      options, PlainOp(BRX_HTTP_PUT, bucket, link_key, resp_headers), nullptr,
      nullptr, 2,
      [](brix_operation* o, const void* target) {
        brx_table_add(o->headers, "x-brix-symlink-target",
                      static_cast<const char*>(target));
        brx_table_add(o->params, "symlink", "");
      },
      target_key ? target_key : "");
}

// The same "symlink" parameter as in the put, here on a GET, asks about the link itself instead of
// the object's content. No response body is requested, so the result is read from `resp_headers`.
brx_status* brix_get_symlink(const brix_request_options* options,
                             const char* bucket, const char* link_key,
                             brx_table* resp_headers) {
  return brix_run_operation_with_tables(options, PlainOp(BRX_HTTP_GET, bucket, link_key, resp_headers),
             nullptr, nullptr, 2, [](brix_operation* o, const void*) {
               brx_table_add(o->params, "symlink", "");
             });
}

// A POST without a body; the "restore" parameter says what is wanted. The content type is still
// set, and with no file name it follows from the key.
brx_status* brix_restore_object(const brix_request_options* options,
                                const char* bucket, const char* key,
                                brx_table* headers, brx_table* resp_headers) {
  return brix_run_operation_with_tables(options, PlainOp(BRX_HTTP_POST, bucket, key, resp_headers),
             headers, nullptr, 2, [](brix_operation* o, const void*) {
               brx_table_add(o->params, "restore", "");
               brix_set_content_type(nullptr, o->key, o->headers);
             });
}

// Sends nothing: it fills `req` and signs it. The caller's request is changed by the call, even
// when signing fails. The result is a string the caller owns, or null when no URL could be made.
char* brix_gen_signed_url(const brix_request_options* options,
                          const char* bucket, const char* key, int64_t expires,
                          brx_http_request* req) {
  // The address has to be in the request before signing, because the signed URL is made from it.
  brix_get_object_uri(options, bucket, key, req);
  char text[32];
  // The expiry is passed on as decimal text without being interpreted or checked here.
  snprintf(text, sizeof(text), "%" PRId64, expires);
  brx_str url = {0, nullptr};
  char* result = nullptr;
  if (brix_make_signed_url(options, req, text, &url) == BRX_OK) {
    result = brx_str_dup(&url);
  }
  // The result is a separate copy, so the working string can be cleared whether signing succeeded
  // or not.
  brx_str_clear(&url);
  return result;
}

// No callback is passed, so unlike the put by bucket and key nothing here adds a "Content-Type" or
// an empty "Expect"; a caller that wants them puts them in `headers`. The check of the sent data
// stays on.
brx_status* brix_put_object_from_buffer_by_url(
    const brix_request_options* options, const char* signed_url,
    brx_list* buffers, brx_table* headers, brx_table* resp_headers) {
  brix_operation op =
      UploadOp(BRX_HTTP_PUT, nullptr, nullptr, nullptr, resp_headers, nullptr);
  op.signed_url = signed_url ? signed_url : "";
  op.buffers = buffers;
  return brix_run_operation_with_tables(options, op, headers, nullptr, 0);
}

brx_status* brix_put_object_from_file_by_url(
    const brix_request_options* options, const char* signed_url,
    const char* filename, brx_table* headers, brx_table* resp_headers) {
  brix_operation op =
      UploadOp(BRX_HTTP_PUT, nullptr, nullptr, nullptr, resp_headers, nullptr);
  op.signed_url = signed_url ? signed_url : "";
  // The name only says where the body is read from; with no callback it does not lead to a content
  // type here.
  op.filename = filename ? filename : "";
  return brix_run_operation_with_tables(options, op, headers, nullptr, 0);
}

// Takes query parameters besides the URL, which the by-URL uploads do not. There is no progress
// function in this form.
brx_status* brix_get_object_to_buffer_by_url(
    const brix_request_options* options, const char* signed_url,
    brx_table* headers, brx_table* params, brx_list* buffers,
    brx_table* resp_headers) {
  brix_operation op = DownloadOp(nullptr, nullptr, signed_url ? signed_url : "",
                                 nullptr, resp_headers);
  op.resp_body = buffers;
  return brix_run_operation_with_tables(options, op, headers, params, 0);
}

brx_status* brix_get_object_to_file_by_url(
    const brix_request_options* options, const char* signed_url,
    brx_table* headers, brx_table* params, const char* filename,
    brx_table* resp_headers) {
  brix_operation op = DownloadOp(nullptr, nullptr, signed_url ? signed_url : "",
                                 nullptr, resp_headers);
  // Set after the builder has run, since that leaves the target of a download open; "" stands in
  // for a null name, as in the form by bucket and key.
  op.download_file = filename ? filename : "";
  return brix_run_operation_with_tables(options, op, headers, params, 0);
}

brx_status* brix_head_object_by_url(const brix_request_options* options,
                                    const char* signed_url, brx_table* headers,
                                    brx_table* resp_headers) {
  brix_operation op = PlainOp(BRX_HTTP_HEAD, nullptr, nullptr, resp_headers);
  // PlainOp takes no URL, so it is set afterwards; a null one becomes "" to keep this a by-URL
  // request even then.
  op.signed_url = signed_url ? signed_url : "";
  return brix_run_operation_with_tables(options, op, headers, nullptr, 0);
}
