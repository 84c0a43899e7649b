/*
 * Carries one HTTP request through a libcurl easy handle and fills the response and controller.
 * The send entry creates a transport, binds the three caller-owned objects to it and performs it:
 * options, headers and URL are set up, then libcurl drives the callbacks for headers, body and
 * progress. Callbacks report their own failures in the controller's error code, which takes
 * precedence over libcurl's result. A clean-up stack releases the handle, header list and owned
 * file windows whether setup or transfer succeeds or fails.
 */
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_transport.h"

#include <curl/curl.h>
#include <stdlib.h>
#include <new>
#include <string.h>
#include <time.h>

#include "ua/api/log_impl/log_component/brix_c_sdk/brix_util.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_cleanup_stack.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_crc64.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_define.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_log.h"

// One transfer's state; never reused.
struct brx_http_transport {
  // The controller, request and response belong to the caller and must outlive the transfer; the
  // transport does not free them.
  brx_http_controller* ctl;
  brx_http_request* req;
  brx_http_response* resp;
  CURL* curl;
  // libcurl keeps the pointer to this list without copying it, so the list must live until the
  // transfer is over.
  curl_slist* header_lines;
  brx_cleanup_stack* cleanup;
  bool first_byte_seen;
};

namespace {

using Transport = brx_http_transport;

constexpr char kUserAgent[] = "nimbra-sdk-c/3.6.0(Compatible Unknown)";
// An error body is only parsed for its Code and Message; keeping more of a
// hostile or broken server's stream would grow the process without bound.
constexpr int64_t kMaxErrorBodyBytes = 64 * 1024;

bool IsSecretHeader(const char* name) {
  return brx_strcasecmp(name, "Authorization") == 0 ||
         brx_strcasecmp(name, "x-brix-security-token") == 0;
}

// The URL with its query left out, for log lines.
int UrlLengthWithoutQuery(const char* url) {
  const char* q = strchr(url, '?');
  return q ? static_cast<int>(q - url) : static_cast<int>(strlen(url));
}

// Called from both the header and the body callback; the flag keeps the time of whichever came
// first.
void FirstByte(Transport* t) {
  if (t->first_byte_seen) return;
  t->first_byte_seen = true;
  t->ctl->first_byte_time = time(nullptr);
}

// A null reason changes the code and leaves any earlier reason text in place.
void SetError(Transport* t, int code, const char* reason) {
  t->ctl->error_code = code;
  if (reason) brx_str_set(t->ctl->reason, reason);
}

bool ReadStatus(Transport* t) {
  long status = 0;
  if (curl_easy_getinfo(t->curl, CURLINFO_RESPONSE_CODE, &status) !=
      CURLE_OK) {
    return false;
  }
  t->resp->status = static_cast<int32_t>(status);
  // Read here because the headers are complete once the body starts. When the header is absent,
  // content_length keeps its former value.
  const char* length = brx_table_get(t->resp->headers, "Content-Length");
  if (length) t->resp->content_length = brx_parse_int64(length);
  return true;
}

// libcurl passes one header line at a time, not NUL-terminated. Returning any other count than the
// one received would fail the transfer, so lines that add nothing to the table still count as
// handled.
size_t OnHeader(char* line, size_t size, size_t count, void* data) {
  Transport* t = static_cast<Transport*>(data);
  FirstByte(t);
  brx_table_add_header_line(t->resp->headers, line,
                            static_cast<int>(size * count));
  return size * count;
}

// Also ends a transfer that waits with its body sent (libcurl calls it at
// least once a second), which the body reads alone would never see.
int OnProgress(void* data, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  Transport* t = static_cast<Transport*>(data);
  if (t->ctl->abort_flag.load() != 1) return 0;
  SetError(t, BRX_ERR_ABORTED, "current request being abort");
  // A nonzero result makes libcurl stop with its callback error; the code set above then stays the
  // one reported.
  return 1;
}

size_t OnRead(char* dst, size_t size, size_t count, void* data) {
  Transport* t = static_cast<Transport*>(data);
  if (t->ctl->abort_flag.load() == 1) {
    SetError(t, BRX_ERR_ABORTED, "current request being abort");
    return CURL_READFUNC_ABORT;
  }
  // An error recorded by another callback ends the upload here instead of sending more of the
  // body.
  if (t->ctl->error_code != BRX_OK) return CURL_READFUNC_ABORT;
  int64_t n = t->req->read_body(t->req, dst, size * count);
  if (n < 0) {
    SetError(t, BRX_ERR_READ_BODY, "read body failure.");
    return CURL_READFUNC_ABORT;
  }
  // Progress and checksum cover the `n` bytes delivered, not the buffer's capacity. A return of 0
  // tells libcurl that the body has ended.
  t->req->consumed += n;
  if (t->req->progress) t->req->progress(t->req->consumed, t->req->body_len);
  if (t->ctl->options->enable_crc) {
    t->req->crc64 = brx_crc64(t->req->crc64, dst, n);
  }
  return n;
}

// Returning fewer bytes than received makes libcurl fail with a write error, so each refusal
// records its own code first and then returns 0.
size_t OnWrite(char* bytes, size_t size, size_t count, void* data) {
  Transport* t = static_cast<Transport*>(data);
  const int64_t length = size * count;
  FirstByte(t);
  if (t->ctl->error_code != BRX_OK) return 0;
  // The status is still 0 at the first chunk, and it must be known before the body can be sent to
  // the right place.
  if (t->resp->status <= 0 && !ReadStatus(t)) {
    SetError(t, BRX_ERR_INTERNAL, nullptr);
    return 0;
  }
  brx_http_response* resp = t->resp;
  if (resp->status < 200 || resp->status > 299) {
    // With 65000 bytes kept, room is 536, so a chunk of 1000 adds just 536. Later chunks are
    // dropped but reported as taken, so the transfer still completes and the caller sees the HTTP
    // status.
    int64_t room = kMaxErrorBodyBytes - resp->body_len;
    if (room > 0) {
      brx_write_body_to_memory(resp, bytes, length < room ? length : room);
    }
    return length;
  }
  // The limit applies to bodies kept in memory and is compared before storing. With a limit of
  // 1000, a first chunk of 16384 bytes is kept and the next one is refused.
  if (resp->write_body == brx_write_body_to_memory &&
      resp->body_len >= t->ctl->options->max_memory_size) {
    SetError(t, BRX_ERR_TOO_LARGE, nullptr);
    return 0;
  }
  int64_t stored = resp->write_body(resp, bytes, length);
  if (stored < 0) {
    SetError(t, BRX_ERR_WRITE_BODY, "write body failure.");
    return 0;
  }
  if (resp->progress) resp->progress(resp->body_len, resp->content_length);
  if (t->ctl->options->enable_crc) {
    resp->crc64 = brx_crc64(resp->crc64, bytes, length);
  }
  return length;
}

// Closes, frees and detaches the owned file windows of request and response.
void ReleaseFileWindows(void* transport) {
  Transport* t = static_cast<Transport*>(transport);
  // Pointers to the fields, not to the windows, so that the owners' fields can be set to null and
  // the freed windows are not used again.
  brx_file_buf** windows[] = {&t->req->file_buf, &t->resp->file_buf};
  for (brx_file_buf** window : windows) {
    // A window without the owner bit stays open and attached for whoever supplied it.
    if (*window && ((*window)->owner & kBrxFileOwner)) {
      brx_file_buf_free(*window);
      *window = nullptr;
    }
  }
}

void ReleaseHandle(void* curl) { curl_easy_cleanup(static_cast<CURL*>(curl)); }

void ReleaseHeaderLines(void* lines) {
  curl_slist_free_all(static_cast<curl_slist*>(lines));
}

int InitHeaders(Transport* t) {
  char* line = nullptr;
  // Sent for a zero-length body too, so an empty PUT or POST states "Content-Length: 0".
  if (t->req->method == BRX_HTTP_PUT || t->req->method == BRX_HTTP_POST) {
    line = brx_format("Content-Length: %lld",
                      static_cast<long long>(t->req->body_len));
    BRX_LOG(BRX_LOG_INFO, "Setup header -- %s", line);
    t->header_lines = curl_slist_append(t->header_lines, line);
    free(line);
  }
  // libcurl gives a POST its own form Content-Type, which the signature
  // did not cover; an empty line removes it.
  if (t->req->method == BRX_HTTP_POST &&
      !brx_table_get(t->req->headers, "Content-Type")) {
    t->header_lines = curl_slist_append(t->header_lines, "Content-Type:");
  }
  for (int i = 0; i < brx_table_count(t->req->headers); ++i) {
    const brx_table_entry* e = brx_table_at(t->req->headers, i);
    // The value is left out of the log for these names, while the header itself is sent in full
    // below.
    if (IsSecretHeader(e->key)) {
      BRX_LOG(BRX_LOG_INFO, "Setup header -- %s: ", e->key);
    } else {
      BRX_LOG(BRX_LOG_INFO, "Setup header -- %s: %s", e->key, e->value);
    }
    line = brx_format("%s: %s", e->key, e->value);
    t->header_lines = curl_slist_append(t->header_lines, line);
    free(line);
  }
  // Registered after the last append, because the first append to an empty list creates its head;
  // registering earlier could record a null pointer.
  brx_cleanup_stack_push(t->cleanup, t->header_lines, ReleaseHeaderLines, 1);
  return curl_easy_setopt(t->curl, CURLOPT_HTTPHEADER, t->header_lines) ==
                 CURLE_OK
             ? BRX_OK
             : BRX_ERR_SETUP;
}

int InitUrl(Transport* t, brx_str* url) {
  brx_http_request* req = t->req;
  // A signed URL is used unchanged, since encoding or adding parameters would no longer match what
  // was signed. Its query may hold the signature, so log lines stop before the question mark.
  if (!brx_str_is_empty(req->signed_url)) {
    brx_str_copy(url, req->signed_url);
    int shown = UrlLengthWithoutQuery(url->data);
    BRX_LOG(BRX_LOG_INFO, "signed url%.*s", shown, url->data);
    BRX_LOG(BRX_LOG_INFO, "url is %.*s", shown, url->data);
    return BRX_OK;
  }
  BRX_LOG(BRX_LOG_INFO, "signed url is empty, init url");
  const char* uri = brx_str_is_empty(req->uri) ? "" : req->uri->data;
  // Sized from the limit passed below: three bytes per input byte and one.
  char* encoded = static_cast<char*>(malloc(3 * kBrxMaxUriBytes + 1));
  if (!encoded) return BRX_ERR_NO_MEMORY;
  int result = brx_url_encode(encoded, uri, kBrxMaxUriBytes);
  if (result != BRX_OK) {
    // Records the reason here, because the caller of this function only has the code to go by.
    SetError(t, result, "uri invalid argument.");
    BRX_LOG(BRX_LOG_INFO, "uri invalid argument: %s", uri);
    BRX_LOG(BRX_LOG_INFO, "brx_init_curl_url failed");
    free(encoded);
    return result;
  }
  brx_str query = {0, nullptr};
  result = brx_table_to_query_string(req->query_params, &query);
  if (result != BRX_OK) {
    SetError(t, result, "query params invalid argument.");
    BRX_LOG(BRX_LOG_INFO, "query params invalid argument");
    BRX_LOG(BRX_LOG_INFO, "brx_init_curl_url failed");
    free(encoded);
    return result;
  }
  const char* scheme =
      brx_str_is_empty(req->proto) ? "http://" : req->proto->data;
  const char* host = brx_str_is_empty(req->host) ? "" : req->host->data;
  // The format puts no question mark before the query, so the query text must bring its own. The
  // log line below leaves the query out.
  char* text = brx_format("%s%s/%s%.*s", scheme, host, encoded,
                          brx_str_len(&query), query.data ? query.data : "");
  brx_str_set(url, text);
  BRX_LOG(BRX_LOG_INFO, "url is %s%s/%s", scheme, host, encoded);
  free(text);
  free(encoded);
  brx_str_clear(&query);
  return BRX_OK;
}

// Returns from the enclosing function on failure, so it needs a `t` in scope and must not follow
// an allocation that is released by hand.
#define BRX_SETOPT(option, value)                                  \
  if (curl_easy_setopt(t->curl, option, value) != CURLE_OK) {      \
    return BRX_ERR_SETUP;                                          \
  }

int Setup(Transport* t, brx_str* url) {
  const brx_http_request_options* o = t->ctl->options;
  BRX_SETOPT(CURLOPT_PRIVATE, t);
  BRX_SETOPT(CURLOPT_HEADERDATA, t);
  BRX_SETOPT(CURLOPT_HEADERFUNCTION, OnHeader);
  BRX_SETOPT(CURLOPT_READDATA, t);
  BRX_SETOPT(CURLOPT_READFUNCTION, OnRead);
  BRX_SETOPT(CURLOPT_WRITEDATA, t);
  BRX_SETOPT(CURLOPT_WRITEFUNCTION, OnWrite);
  BRX_SETOPT(CURLOPT_FILETIME, 1L);
  // Keeps libcurl from using signals for timeouts, which would be process-wide in a program with
  // several threads.
  BRX_SETOPT(CURLOPT_NOSIGNAL, 1L);
  // libcurl skips the progress callback by default; without this 0, OnProgress would not run and a
  // waiting transfer could not be aborted.
  BRX_SETOPT(CURLOPT_NOPROGRESS, 0L);
  BRX_SETOPT(CURLOPT_XFERINFODATA, t);
  BRX_SETOPT(CURLOPT_XFERINFOFUNCTION, OnProgress);
  // Keeps login data from the user's netrc file out of the request.
  BRX_SETOPT(CURLOPT_NETRC, 0L);
  // The first option checks the certificate chain, and the value 2 in the second requires the
  // certificate to match the host name. Both are needed to know the peer.
  BRX_SETOPT(CURLOPT_SSL_VERIFYPEER, 1L);
  BRX_SETOPT(CURLOPT_SSL_VERIFYHOST, 2L);
  BRX_SETOPT(CURLOPT_USERAGENT, kUserAgent);
  // curl_easy_setopt is variadic and reads a long here, so the casts are required.
  BRX_SETOPT(CURLOPT_DNS_CACHE_TIMEOUT, static_cast<long>(o->dns_cache_timeout));
  BRX_SETOPT(CURLOPT_CONNECTTIMEOUT, static_cast<long>(o->connect_timeout));
  BRX_SETOPT(CURLOPT_TIMEOUT, static_cast<long>(o->request_timeout));
  int result = InitHeaders(t);
  if (result != BRX_OK) return result;
  if (!brx_str_is_empty(o->proxy_host)) {
    BRX_SETOPT(CURLOPT_PROXYTYPE, static_cast<long>(CURLPROXY_HTTP));
    BRX_SETOPT(CURLOPT_PROXY, o->proxy_host->data);
    if (!brx_str_is_empty(o->proxy_auth)) {
      BRX_SETOPT(CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_BASIC));
      BRX_SETOPT(CURLOPT_PROXYUSERPWD, o->proxy_auth->data);
    }
  }
  result = InitUrl(t, url);
  if (result != BRX_OK) return result;
  BRX_SETOPT(CURLOPT_URL, url->data);
  switch (t->req->method) {
    // Without this option libcurl would treat the request as a GET and expect a body. GET itself
    // is libcurl's default and falls to the last case.
    case BRX_HTTP_HEAD: BRX_SETOPT(CURLOPT_NOBODY, 1L); break;
    // The sizes match the "Content-Length" line, so that libcurl sends the
    // body as is rather than chunked beside it.
    case BRX_HTTP_PUT:
      BRX_SETOPT(CURLOPT_UPLOAD, 1L);
      BRX_SETOPT(CURLOPT_INFILESIZE_LARGE,
                 static_cast<curl_off_t>(t->req->body_len));
      break;
    case BRX_HTTP_POST:
      // No post data is set, so libcurl takes the body from OnRead, as it does for PUT.
      BRX_SETOPT(CURLOPT_POST, 1L);
      BRX_SETOPT(CURLOPT_POSTFIELDSIZE_LARGE,
                 static_cast<curl_off_t>(t->req->body_len));
      break;
    case BRX_HTTP_DELETE: BRX_SETOPT(CURLOPT_CUSTOMREQUEST, "DELETE"); break;
    default: break;
  }
  return BRX_OK;
}

#undef BRX_SETOPT

int CurlCodeToError(CURLcode code) {
  switch (code) {
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
      return BRX_ERR_NAME_LOOKUP;
    case CURLE_COULDNT_CONNECT:
      return BRX_ERR_CONNECT;
    // A body cut short (18) is a failed transfer: counting it as success
    // would hand a truncated object to the caller.
    case CURLE_PARTIAL_FILE:
    case CURLE_WRITE_ERROR:
    case CURLE_OPERATION_TIMEDOUT:
      return BRX_ERR_CONNECTION;
    case CURLE_OUT_OF_MEMORY:
      return BRX_ERR_NO_MEMORY;
    case CURLE_PEER_FAILED_VERIFICATION:
      return BRX_ERR_PEER_VERIFY;
    default:
      return BRX_ERR_INTERNAL;
  }
}

}  // namespace

int brx_curl_http_transport_perform(brx_http_transport* t) {
  brx_str url = {0, nullptr};
  int result = Setup(t, &url);
  if (result != BRX_OK) {
    // InitUrl may have set a code with a reason; the plain result fills in only when no code is
    // there.
    if (t->ctl->error_code == BRX_OK) t->ctl->error_code = result;
    BRX_LOG(BRX_LOG_ERROR, "brx_curl_transport_setup failed, ret is %d",
            result);
  } else {
    t->ctl->start_time = time(nullptr);
    CURLcode code = curl_easy_perform(t->curl);
    BRX_LOG(BRX_LOG_INFO, "brx_curl_code_to_status, perform ret code is %d",
            code);
    t->ctl->finish_time = time(nullptr);
    // After an abort or a refused chunk libcurl also reports a failure of its own. Mapping that
    // would replace ABORTED or TOO_LARGE with a general code.
    if (code != CURLE_OK && t->ctl->error_code == BRX_OK) {
      SetError(t, CurlCodeToError(code), curl_easy_strerror(code));
      BRX_LOG(BRX_LOG_ERROR, "brx_curl_code_to_status failed, error code is %d",
              t->ctl->error_code);
    }
    // A HEAD or another answer without a body does not reach OnWrite, so its status is read here,
    // while the handle still exists.
    if (t->ctl->error_code == BRX_OK && t->resp->status <= 0 &&
        !ReadStatus(t)) {
      t->ctl->error_code = BRX_ERR_INTERNAL;
    }
  }
  // Runs after a failed setup as well. From here on the handle and header list are gone, so the
  // transport cannot be performed again.
  brx_cleanup_stack_run(t->cleanup);
  brx_str_clear(&url);
  return t->ctl->error_code;
}

namespace {

// The libcurl transport: its own easy handle, released (with the request's
// file windows) by the clean-up stack when the transfer ends.
brx_http_transport* CreateCurlTransport() {
  // The braces zero every field, so the pointers start null and first_byte_seen starts false.
  brx_http_transport* t = new (std::nothrow) brx_http_transport{};
  if (!t) return nullptr;
  t->cleanup = brx_cleanup_stack_create();
  t->curl = curl_easy_init();
  if (!t->cleanup || !t->curl) {
    if (t->curl) curl_easy_cleanup(t->curl);
    brx_cleanup_stack_free(t->cleanup);
    delete t;
    return nullptr;
  }
  // The request and response are not bound yet. The stack therefore holds the transport, and the
  // windows are looked up when it runs.
  brx_cleanup_stack_push(t->cleanup, t, ReleaseFileWindows, 1);
  brx_cleanup_stack_push(t->cleanup, t->curl, ReleaseHandle, 1);
  return t;
}

}  // namespace

brx_http_transport* (*const brx_http_transport_create_hook)() = CreateCurlTransport;
int (*const brx_http_transport_perform_hook)(brx_http_transport*) =
    brx_curl_http_transport_perform;

int brx_http_global_start() {
  return curl_global_init(CURL_GLOBAL_ALL) == CURLE_OK ? BRX_OK
                                                        : BRX_ERR_INTERNAL;
}

int brx_http_send_request(brx_http_controller* ctl, brx_http_request* request,
                          brx_http_response* response) {
  if (!ctl || !request || !response) return BRX_ERR_BAD_ARGUMENT;
  brx_http_transport* t = brx_http_transport_create_hook();
  if (!t) return BRX_ERR_NO_MEMORY;
  t->ctl = ctl;
  t->req = request;
  t->resp = response;
  // The perform hook runs the clean-up; what is left to free afterwards is the stack itself and
  // the transport. Another perform function has to keep to this.
  const int result = brx_http_transport_perform_hook(t);
  brx_cleanup_stack_free(t->cleanup);
  delete t;
  return result;
}
