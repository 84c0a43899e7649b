/*
 * Builds a request and response pair, gives it an address and a body, signs and sends it, and
 * turns the outcome into a status. The service, bucket and object set-ups share brix_init_request
 * and then add the address of their form; the pre-signed set-up uses neither. A body is attached
 * between set-up and sending, because signing and sending work on the finished request. The state
 * lives in the request, response and options passed in. The rest are small helpers for ranges,
 * checksums, temporary files and part sizes.
 */
#include "ua/api/log_impl/log_component/brix_c_sdk/brix_request.h"

#include <arpa/inet.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <initializer_list>
#include <new>

#include "ua/api/log_impl/log_component/brix_c_sdk/brix_auth.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brix_util.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_define.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_log.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_transport.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brix_xml.h"

namespace {

constexpr char kSecurityTokenHeader[] = "x-brix-security-token";
constexpr char kCrc64Header[] = "x-brix-hash-crc64ecma";

// The endpoint's scheme text and the host part behind it.
struct Endpoint {
  // Both pointers are borrowed: `scheme` is a string literal and `host` points into the endpoint's
  // own text, so neither is freed and the endpoint must not change while they are in use.
  const char* scheme;
  const char* host;
};

Endpoint SplitEndpoint(const brx_str* endpoint) {
  const char* text = endpoint->data;
  for (const char* scheme : {"https://", "http://"}) {
    size_t n = strlen(scheme);
    if (strncmp(text, scheme, n) == 0) return {scheme, text + n};
  }
  return {"", text};
}

// A dotted IPv4 address other than 0.0.0.0 and 255.255.255.255; a port or
// path makes it a name.
bool IsIpv4Literal(const char* host) {
  in_addr address;
  if (inet_pton(AF_INET, host, &address) != 1) return false;
  // inet_pton stores the address in network byte order, so the constants go through htonl before
  // the comparison.
  return address.s_addr != htonl(INADDR_ANY) &&
         address.s_addr != htonl(INADDR_BROADCAST);
}

// Takes over `text`, a heap string from brx_format. A null from a failed format is stored as an
// empty string, so the caller gets no error from here.
void SetFormatted(brx_str* s, char* text) {
  brx_str_set(s, text ? text : "");
  free(text);
}

bool HasEndpoint(const brix_request_options* options,
                 const brx_http_request* req) {
  return options && options->config && req &&
         !brx_str_is_empty(options->config->endpoint);
}

}  // namespace

brix_upload_file* brix_upload_file_create() {
  // nothrow turns a failed allocation into null. The filename is checked separately, so a
  // half-built object is not returned.
  brix_upload_file* f = new (std::nothrow) brix_upload_file{brx_str_create(), 0, 0};
  if (f && !f->filename) {
    delete f;
    return nullptr;
  }
  return f;
}

void brix_upload_file_free(brix_upload_file* f) {
  if (!f) return;
  brx_str_free(f->filename);
  delete f;
}

// Callers must allow for a null result as well, when the status itself cannot be allocated.
brx_status* brix_status_error(int code, const char* error_code) {
  brx_status* s = brx_status_create();
  if (!s) return nullptr;
  s->code = code;
  brx_str_set(s->error_code, error_code);
  return s;
}

// Picks one of three address forms. For bucket "b", key "k" and endpoint host "h", a CNAME
// endpoint gives host "h" and URI "k", an IPv4 endpoint gives host "h" and URI "b/k", and another
// name gives host "b.h" and URI "k". The signing resource is "b/k" in each case. With no endpoint
// the address fields stay as they were.
void brix_get_object_uri(const brix_request_options* options,
                         const char* bucket, const char* key,
                         brx_http_request* req) {
  if (!HasEndpoint(options, req)) {
    BRX_LOG(BRX_LOG_ERROR, "endpoint is empty");
    return;
  }
  const Endpoint e = SplitEndpoint(options->config->endpoint);
  brx_str_set(req->proto, e.scheme);
  SetFormatted(req->resource, brx_format("%s/%s", bucket, key));
  if (options->config->is_cname) {
    brx_str_set(req->host, e.host);
    brx_str_set(req->uri, key);
  } else if (IsIpv4Literal(e.host)) {
    brx_str_set(req->host, e.host);
    SetFormatted(req->uri, brx_format("%s/%s", bucket, key));
  } else {
    SetFormatted(req->host, brx_format("%s.%s", bucket, e.host));
    brx_str_set(req->uri, key);
  }
}

// The same three forms without a key. The URI is the bucket for CNAME and IPv4 endpoints, but
// empty where the bucket is already part of the host. For bucket "b" the resource is "b/", except
// in the IPv4 form, where it is plain "b".
void brix_get_bucket_uri(const brix_request_options* options,
                         const char* bucket, brx_http_request* req) {
  if (!HasEndpoint(options, req)) return;
  const Endpoint e = SplitEndpoint(options->config->endpoint);
  brx_str_set(req->proto, e.scheme);
  if (options->config->is_cname) {
    brx_str_set(req->host, e.host);
    brx_str_set(req->uri, bucket);
    SetFormatted(req->resource, brx_format("%s/", bucket));
  } else if (IsIpv4Literal(e.host)) {
    brx_str_set(req->host, e.host);
    brx_str_set(req->uri, bucket);
    brx_str_set(req->resource, bucket);
  } else {
    SetFormatted(req->host, brx_format("%s.%s", bucket, e.host));
    brx_str_set(req->uri, "");
    SetFormatted(req->resource, brx_format("%s/", bucket));
  }
}

void brix_get_service_uri(const brix_request_options* options,
                          brx_http_request* req) {
  if (!HasEndpoint(options, req)) return;
  const Endpoint e = SplitEndpoint(options->config->endpoint);
  brx_str_set(req->proto, e.scheme);
  brx_str_set(req->host, e.host);
  brx_str_set(req->uri, "");
  brx_str_set(req->resource, "");
}

int brix_init_request(const brix_request_options* options, int method,
                      brx_http_request** req, const brx_table* params,
                      brx_table* headers, brx_http_response** resp) {
  *req = brx_http_request_create();
  *resp = brx_http_response_create();
  int result = (*req && *resp) ? BRX_OK : BRX_ERR_NO_MEMORY;
  if (result == BRX_OK) {
    (*req)->method = method;
    const brx_str* token = options->config->sts_token;
    // The token goes into the caller's table before that table is copied, so the request carries
    // it and the caller's table keeps it afterwards. Without a table no token is added.
    if (headers && !brx_str_is_empty(token)) {
      result = brx_table_add(headers, kSecurityTokenHeader, token->data);
    }
  }
  if (result == BRX_OK) {
    if (headers) brx_table_copy((*req)->headers, headers);
    if (params) brx_table_copy((*req)->query_params, params);
    return BRX_OK;
  }
  // Shared exit for a failed allocation and a failed token entry: neither output survives, so the
  // caller has nothing to free.
  brx_http_request_free(*req);
  brx_http_response_free(*resp);
  *req = nullptr;
  *resp = nullptr;
  return result;
}

int brix_init_service_request(const brix_request_options* options, int method,
                              brx_http_request** req, const brx_table* params,
                              brx_table* headers, brx_http_response** resp) {
  int result = brix_init_request(options, method, req, params, headers, resp);
  if (result == BRX_OK) brix_get_service_uri(options, *req);
  return result;
}

int brix_init_bucket_request(const brix_request_options* options,
                             const char* bucket, int method,
                             brx_http_request** req, const brx_table* params,
                             brx_table* headers, brx_http_response** resp) {
  int result = brix_init_request(options, method, req, params, headers, resp);
  if (result == BRX_OK) brix_get_bucket_uri(options, bucket, *req);
  return result;
}

int brix_init_object_request(const brix_request_options* options,
                             const char* bucket, const char* key, int method,
                             brx_http_request** req, const brx_table* params,
                             brx_table* headers, brx_progress_fn progress,
                             uint64_t init_crc, brx_http_response** resp) {
  int result = brix_init_request(options, method, req, params, headers, resp);
  if (result != BRX_OK) return result;
  // The callback follows the direction of the data: a download reports through the response, an
  // upload through the request. Other methods get neither a callback nor a starting CRC.
  if (method == BRX_HTTP_GET) {
    (*resp)->progress = progress;
  } else if (method == BRX_HTTP_PUT || method == BRX_HTTP_POST) {
    (*req)->progress = progress;
    (*req)->crc64 = init_crc;
  }
  brix_get_object_uri(options, bucket, key, *req);
  return BRX_OK;
}

// The options are not read, and `headers` can be const because no token is written into it.
int brix_init_signed_url_request(const brix_request_options*,
                                 const char* signed_url, int method,
                                 brx_http_request** req,
                                 const brx_table* params,
                                 const brx_table* headers,
                                 brx_http_response** resp) {
  *req = brx_http_request_create();
  *resp = brx_http_response_create();
  if (!*req || !*resp) {
    brx_http_request_free(*req);
    brx_http_response_free(*resp);
    *req = nullptr;
    *resp = nullptr;
    return BRX_ERR_NO_MEMORY;
  }
  (*req)->method = method;
  if (headers) brx_table_copy((*req)->headers, headers);
  if (params) brx_table_copy((*req)->query_params, params);
  brx_str_set((*req)->signed_url, signed_url);
  return BRX_OK;
}

// Moves the buffers instead of copying their bytes. A null list leaves the request alone, while an
// empty one still marks the body as memory.
void brix_write_request_body_from_buffer(brx_list* buffers,
                                         brx_http_request* req) {
  if (!buffers) return;
  while (!brx_list_is_empty(buffers)) {
    brx_buf* b = reinterpret_cast<brx_buf*>(buffers->next);
    // Unlinked first, because a buffer's links can serve only one list at a time. The length grows
    // by the unread bytes: `pos` at 2 and `last` at 10 add 8.
    brx_list_unlink(b);
    req->body_len += b->last - b->pos;
    brx_list_add_tail(&req->body, b);
  }
  req->body_kind = BRX_BODY_MEMORY;
}

namespace {

// Attaches an open window as the request's file body.
void AttachFileBody(const char* filename, brx_file_buf* fb,
                    brx_http_request* req) {
  brx_str_set(req->file_path, filename);
  // From here the request holds the window, so the callers free it only when opening fails. A
  // window from 100 to 250 gives a body length of 150.
  req->file_buf = fb;
  req->body_len = fb->file_last - fb->file_pos;
  req->body_kind = BRX_BODY_FILE;
  req->read_body = brx_read_body_from_file;
}

}  // namespace

int brix_write_request_body_from_file(const char* filename,
                                      brx_http_request* req) {
  BRX_LOG(BRX_LOG_INFO, "brix_write_request_body_from_file, file:%s",
          filename ? filename : "");
  brx_file_buf* fb = brx_file_buf_create();
  if (!fb) return BRX_ERR_NO_MEMORY;
  // The file is opened before the request is touched, so a failure needs no undoing there.
  int result = brx_open_file_for_read(filename, fb);
  if (result != BRX_OK) {
    BRX_LOG(BRX_LOG_INFO,
            "brix_write_request_body_from_file, open file failed");
    brx_file_buf_free(fb);
    return result;
  }
  AttachFileBody(filename, fb, req);
  return BRX_OK;
}

int brix_write_request_body_from_upload_file(const brix_upload_file* file,
                                             brx_http_request* req) {
  brx_file_buf* fb = brx_file_buf_create();
  if (!fb) return BRX_ERR_NO_MEMORY;
  const char* name = brx_str_data(file->filename);
  int result = brx_open_file_range_for_read(name, file->start, file->end, fb);
  if (result != BRX_OK) {
    BRX_LOG(BRX_LOG_ERROR, "Open read file fail, filename:%s\n",
            name ? name : "");
    brx_file_buf_free(fb);
    return result;
  }
  AttachFileBody(name, fb, req);
  return BRX_OK;
}

// The old contents of `out` are freed first, so it must be an initialised list. The buffers are
// then moved, which leaves the response body empty. With a null `out` the body stays with the
// response.
void brix_take_response_body(brx_http_response* resp, brx_list* out) {
  if (!out) return;
  brx_buf_list_free(out);
  while (!brx_list_is_empty(&resp->body)) {
    brx_buf* b = reinterpret_cast<brx_buf*>(resp->body.next);
    brx_list_unlink(b);
    brx_list_add_tail(out, b);
  }
}

int brix_init_read_response_body_to_file(const char* filename,
                                         brx_http_response* resp) {
  brx_file_buf* fb = brx_file_buf_create();
  if (!fb) return BRX_ERR_NO_MEMORY;
  // The response is changed only after the open succeeds; until then the window is freed here.
  int result = brx_open_file_for_write(filename, fb);
  if (result != BRX_OK) {
    brx_file_buf_free(fb);
    return result;
  }
  brix_init_read_response_body_to_file_buf(fb, filename, resp);
  return BRX_OK;
}

void brix_init_read_response_body_to_file_buf(brx_file_buf* fb,
                                              const char* filename,
                                              brx_http_response* resp) {
  brx_str_set(resp->file_path, filename);
  resp->file_buf = fb;
  resp->write_body = brx_write_http_body_file;
  resp->body_kind = BRX_BODY_FILE;
}

void brix_copy_response_headers(const brx_http_response* resp,
                                brx_table* out) {
  if (!resp || !out) return;
  brx_table_copy(out, resp->headers);
}

// A transport failure stores the transport's code and the controller's reason, a 2xx answer stores
// its HTTP status, and other answers fill the status from the error body. Null means that no
// status could be allocated and nothing was sent.
brx_status* brix_send_request(brx_http_controller* ctl, brx_http_request* req,
                              brx_http_response* resp) {
  brx_status* s = brx_status_create();
  if (!s) return nullptr;
  int result = brx_http_send_request(ctl, req, resp);
  if (result != BRX_OK) {
    s->code = result;
    brx_str_set(s->error_code, "HttpIoError");
    brx_str_copy(s->error_msg, ctl->reason);
    BRX_LOG(BRX_LOG_INFO, "brx_http_send_request failed");
  } else if (resp->status >= 200 && resp->status <= 299) {
    s->code = resp->status;
  } else {
    brx_status_parse_from_body(&resp->body, resp->status, s);
    BRX_LOG(BRX_LOG_INFO, "brx_http_send_request ok, but http response failed");
  }
  const char* id = brx_table_get(resp->headers, "x-brix-request-id");
  // The second header is used when the first is missing or empty. The lookup also runs after
  // failures, so an error can carry its request id.
  if (!id || !*id) id = brx_table_get(resp->headers, "x-img-request-id");
  brx_str_set(s->req_id, id ? id : "");
  return s;
}

brx_status* brix_process_request(const brix_request_options* options,
                                 brx_http_request* req,
                                 brx_http_response* resp) {
  // Headers, parameters and address must be in place by now. A signing failure returns before
  // anything is sent.
  int result = brix_sign_request(req, options->config);
  if (result != BRX_OK) {
    BRX_LOG(BRX_LOG_INFO, "brix_sign_request failed");
    return brix_status_error(result, "ClientError");
  }
  return brix_send_request(options->ctl, req, resp);
}

brx_status* brix_process_signed_request(const brix_request_options* options,
                                        brx_http_request* req,
                                        brx_http_response* resp) {
  return brix_send_request(options->ctl, req, resp);
}

// The caller must remember whether it passed a table, since only one created here is an extra one
// to free.
brx_table* brix_ensure_table(brx_table* table, int n) {
  return table ? table : brx_table_create(n);
}

int brix_set_range_header(brx_table* headers, int64_t start, int64_t length) {
  char range[64];
  // HTTP ranges include both ends, hence the -1: start 100 and length 50 give "bytes=100-149". The
  // length must be at least 1. Two numbers of up to 20 characters plus the fixed text need 48
  // bytes with the terminator, so 64 is enough.
  snprintf(range, sizeof(range), "bytes=%lld-%lld",
           static_cast<long long>(start),
           static_cast<long long>(start + length - 1));
  return brx_table_add(headers, "Range", range);
}

int brix_crc_enabled(const brix_request_options* options) {
  return options && options->ctl && options->ctl->options &&
         options->ctl->options->enable_crc;
}

int brix_has_crc64_header(const brx_http_response* resp) {
  return brx_table_get(resp->headers, kCrc64Header) != nullptr;
}

int brix_is_ranged_or_processed(const brx_http_request* req) {
  return brx_table_get(req->headers, "Range") != nullptr ||
         brx_table_get(req->query_params, "x-brix-process") != nullptr;
}

int brix_check_crc64(uint64_t crc, const brx_table* headers, brx_status* s) {
  const char* value = brx_table_get(headers, kCrc64Header);
  if (!value || brx_parse_uint64(value) == crc) return BRX_OK;
  // Replaces the status of an answer that arrived in full, and clears the message so that no older
  // text stays beside the new code. `s` is touched only on a mismatch.
  s->code = BRX_ERR_CRC_MISMATCH;
  brx_str_set(s->error_code, "InconsistentError");
  brx_str_clear(s->error_msg);
  return BRX_ERR_CRC_MISMATCH;
}

// "a.bin" becomes "a.bin.tmp" and returns 9. A null name gives ".tmp".
int brix_temp_file_name(const char* filename, brx_str* out) {
  SetFormatted(out, brx_format("%s.tmp", filename ? filename : ""));
  return brx_str_len(out);
}

int brix_finish_temp_file(const brx_status* s, const char* temp_name,
                          const char* final_name) {
  // Without a status the temporary file is left in place. Otherwise the result is that of rename
  // or remove, so 0 tells that the file step worked, not that the transfer did.
  if (!s) return -1;
  if (s->code >= 200 && s->code <= 299) return rename(temp_name, final_name);
  return remove(temp_name);
}

void brix_fit_part_size(int64_t total, int64_t* part_size) {
  // Rounds up past the exact quotient. With a limit of 10,000 parts, a total of 100,005 and a part
  // size of 5, the parts cover only 50,000, so the size becomes (100,005 - 5 + 10,000) / 10,000 =
  // 11, which covers 110,000. A size that already suffices is kept.
  if (*part_size * kBrixMaxParts < total) {
    *part_size = (total - total % kBrixMaxParts + kBrixMaxParts) / kBrixMaxParts;
  }
}

int brix_compare_int(const void* a, const void* b) {
  // Compares instead of subtracting, since a difference such as 2147483647 - (-1) overflows
  // int32_t.
  return *static_cast<const int32_t*>(a) > *static_cast<const int32_t*>(b) ? 1
                                                                           : -1;
}

const char* brix_canned_acl_name(int index) {
  static const char* const kNames[] = {"private", "public-read",
                                       "public-read-write"};
  // The 3 is the length of kNames and must change with it. The names are static text, not to be
  // freed.
  return index >= 0 && index < 3 ? kNames[index] : nullptr;
}

const char* brix_storage_class_name(int index) {
  static const char* const kNames[] = {"Standard", "IA", "Archive"};
  return index >= 0 && index < 3 ? kNames[index] : nullptr;
}
