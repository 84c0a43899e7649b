#include "ua/api/log_impl/log_component/brix_c_sdk/brix_operation.h"

#include <stdio.h>

#include "ua/api/log_impl/log_component/brix_c_sdk/brx_define.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_log.h"

namespace {

int AttachBody(const brix_operation& op, brx_http_request* req) {
  if (op.buffers) {
    brix_write_request_body_from_buffer(op.buffers, req);
    return BRX_OK;
  }
  if (op.file_range) return brix_write_request_body_from_upload_file(op.file_range, req);
  if (op.filename) {
    int result = brix_write_request_body_from_file(op.filename, req);
    if (result != BRX_OK) {
      BRX_LOG(BRX_LOG_INFO, "brix_write_request_body_from_file failed");
    }
    return result;
  }
  return BRX_OK;
}

void CheckCrc(const brix_request_options* options, const brix_operation& op,
              const brx_http_request* req, const brx_http_response* resp,
              brx_status* s) {
  if (!brx_status_is_ok(s) || !brix_crc_enabled(options) ||
      !brix_has_crc64_header(resp)) {
    return;
  }
  if (op.check == BRIX_CHECK_SENT) {
    brix_check_crc64(req->crc64, resp->headers, s);
  } else if (op.check == BRIX_CHECK_RECEIVED &&
             !brix_is_ranged_or_processed(req)) {
    brix_check_crc64(resp->crc64, resp->headers, s);
  }
}

}  // namespace

brx_status* brix_run_operation(const brix_request_options* options,
                               const brix_operation& op) {
  brx_http_request* req = nullptr;
  brx_http_response* resp = nullptr;
  int result;
  if (op.signed_url) {
    result = brix_init_signed_url_request(options, op.signed_url, op.method,
                                          &req, op.params, op.headers, &resp);
    if (result == BRX_OK && op.method == BRX_HTTP_GET) {
      resp->progress = op.progress;
    } else if (result == BRX_OK) {
      req->progress = op.progress;
    }
  } else if (op.key) {
    result = brix_init_object_request(options, op.bucket, op.key, op.method,
                                      &req, op.params, op.headers,
                                      op.progress, op.init_crc, &resp);
  } else {
    result = brix_init_bucket_request(options, op.bucket, op.method, &req,
                                      op.params, op.headers, &resp);
  }
  if (result != BRX_OK) return brix_status_error(result, "UnknownError");

  brx_str temp = {0, nullptr};
  result = AttachBody(op, req);
  if (result == BRX_OK && op.download_file) {
    brix_temp_file_name(op.download_file, &temp);
    result = brix_init_read_response_body_to_file(temp.data, resp);
  }
  brx_status* s = nullptr;
  if (result != BRX_OK) {
    s = brix_status_error(result, "OpenFileFail");
  } else {
    s = op.signed_url ? brix_process_signed_request(options, req, resp)
                      : brix_process_request(options, req, resp);
    brix_take_response_body(resp, op.resp_body);
    brix_copy_response_headers(resp, op.resp_headers);
    if (s) CheckCrc(options, op, req, resp, s);
  }
  // The transport has closed the download window; the file is complete.
  brx_http_response_free(resp);
  if (op.download_file && result == BRX_OK) {
    brix_finish_temp_file(s, temp.data, op.download_file);
  }
  brx_str_clear(&temp);
  brx_http_request_free(req);
  return s;
}

brx_status* brix_run_operation_with_tables(const brix_request_options* options,
                                           brix_operation op,
                                           brx_table* headers,
                                           brx_table* params, int room,
                                           brix_prepare_fn prepare,
                                           const void* context) {
  op.headers = brix_ensure_table(headers, room);
  op.params = brix_ensure_table(params, room);
  brx_status* s = nullptr;
  if (!op.headers || !op.params) {
    s = brix_status_error(BRX_ERR_NO_MEMORY, "UnknownError");
  } else {
    if (prepare) prepare(&op, context);
    s = brix_run_operation(options, op);
  }
  if (op.headers != headers) brx_table_free(op.headers);
  if (op.params != params) brx_table_free(op.params);
  return s;
}
