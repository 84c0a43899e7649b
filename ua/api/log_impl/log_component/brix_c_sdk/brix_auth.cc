#include "ua/api/log_impl/log_component/brix_c_sdk/brix_auth.h"

#include <stdlib.h>
#include <string.h>

#include "ua/api/log_impl/log_component/brix_c_sdk/brix_util.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_buf.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_define.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_log.h"
#include "ua/base/sha1.h"

namespace {

constexpr int kMaxLineBytes = 8192;
constexpr int kMaxSubresourceBytes = 1024;
constexpr int kMaxResourceBytes = 2046;
constexpr char kBrixHeaderPrefix[] = "x-brix-";
constexpr int kSignatureChars = 28;

// Query parameters that take part in the canonical resource.
const char* const kSignedSubresources[] = {
    "acl", "location", "bucketInfo", "stat", "referer", "cors", "website",
    "restore", "logging", "symlink", "qos", "uploadId", "uploads",
    "partNumber", "response-content-type", "response-content-language",
    "response-expires", "response-cache-control",
    "response-content-disposition", "response-content-encoding", "append",
    "position", "lifecycle", "delete", "live", "status", "comp", "vod",
    "startTime", "endTime", "x-brix-process", "security-token"};

bool IsSignedSubresource(const char* name) {
  for (const char* signed_name : kSignedSubresources) {
    if (brx_natural_compare(signed_name, name) == 0) return true;
  }
  return false;
}

void Append(brx_buf* b, const char* text) {
  if (text) brx_buf_append(b, text, strlen(text));
}

// Moves the buffer's bytes into `out` as its text.
void TakeText(brx_buf* b, brx_str* out) {
  brx_buf_append(b, "", 1);
  brx_str_set(out, reinterpret_cast<const char*>(b->pos));
}

// Entries of `t` accepted by `keep`, sorted in header-name order.
template <typename Keep>
int SortedEntries(const brx_table* t, Keep keep,
                  const brx_table_entry** sorted) {
  char* names[kBrxTableMaxEntries];
  int count = 0;
  for (int i = 0; i < brx_table_count(t); ++i) {
    const brx_table_entry* e = brx_table_at(t, i);
    if (keep(e)) names[count++] = e->key;
  }
  brx_sort_header_names(names, count);
  for (int i = 0; i < count; ++i) {
    for (int j = 0; j < brx_table_count(t); ++j) {
      if (brx_table_at(t, j)->key == names[i]) sorted[i] = brx_table_at(t, j);
    }
  }
  return count;
}

// Writes "name:trimmed value\n" lines, names lower-cased when asked.
int AppendNameValueLines(brx_buf* b, const brx_table_entry* const* entries,
                         int count, bool lower, bool log_overflow) {
  for (int i = 0; i < count; ++i) {
    brx_str name = {0, nullptr};
    brx_str value = {0, nullptr};
    brx_str_set(&name, entries[i]->key);
    if (lower) brx_str_tolower(&name);
    brx_str_set(&value, entries[i]->value);
    brx_str_trim_blanks(&value);
    int line = brx_str_len(&name) + 1 + brx_str_len(&value);
    bool fits = line <= kMaxLineBytes;
    if (fits) {
      Append(b, name.data);
      Append(b, ":");
      Append(b, value.data ? value.data : "");
      Append(b, "\n");
    } else if (log_overflow) {
      BRX_LOG(BRX_LOG_ERROR, "rtmp parameters too many, %d > %d.", line,
              kMaxLineBytes);
    }
    brx_str_clear(&name);
    brx_str_clear(&value);
    if (!fits) return BRX_ERR_BAD_ARGUMENT;
  }
  return BRX_OK;
}

int CanonicalResource(const brx_http_request* req, brx_str* out) {
  if (brx_str_is_empty(req->resource)) {
    brx_str_set(out, "/");
    return BRX_OK;
  }
  if (brx_str_len(req->resource) > kMaxResourceBytes) {
    return BRX_ERR_BAD_ARGUMENT;
  }
  char* text = brx_format("/%s", req->resource->data);
  brx_str_set(out, text);
  free(text);
  return text ? BRX_OK : BRX_ERR_NO_MEMORY;
}

int Sign(const brx_str* sign_str, const brx_str* key_secret,
         char signature[kSignatureChars + 1]) {
  uint8_t digest[kSha1DigestSize];
  const brx_str* key = key_secret;
  hmac_sha1_bits(digest,
                 reinterpret_cast<const uint8_t*>(key->data ? key->data : ""),
                 8u * brx_str_len(key),
                 reinterpret_cast<const uint8_t*>(sign_str->data),
                 8u * brx_str_len(sign_str));
  int n = brx_base64_encode(digest, kSha1DigestSize, signature);
  signature[n] = '\0';
  return BRX_OK;
}

// The request's URL: scheme (default "http://"), host, "/", the escaped
// URI and the query string of every parameter.
int BuildUrl(const brx_http_request* req, brx_str* url) {
  const char* uri = brx_str_is_empty(req->uri) ? "" : req->uri->data;
  char* encoded = static_cast<char*>(malloc(3 * strlen(uri) + 1));
  if (!encoded) return BRX_ERR_NO_MEMORY;
  int result = brx_url_encode(encoded, uri, kBrxMaxUriBytes);
  brx_str query = {0, nullptr};
  if (result == BRX_OK) {
    result = brx_table_to_query_string(req->query_params, &query);
  }
  if (result == BRX_OK) {
    const char* scheme =
        brx_str_is_empty(req->proto) ? "http://" : req->proto->data;
    char* text = brx_format("%s%s/%s%.*s", scheme,
                            brx_str_is_empty(req->host) ? "" : req->host->data,
                            encoded, brx_str_len(&query),
                            query.data ? query.data : "");
    brx_str_set(url, text);
    result = text ? BRX_OK : BRX_ERR_NO_MEMORY;
    free(text);
  }
  brx_str_clear(&query);
  free(encoded);
  return result;
}

int AddUrlCredentials(const brix_request_options* options,
                      brx_http_request* req, const char* expires,
                      const brx_str* signature) {
  const brx_str* key_id = options->config->access_key_id;
  int result = brx_table_add(req->query_params, "BrixAccessKeyId",
                             key_id->data ? key_id->data : "");
  if (result == BRX_OK) {
    result = brx_table_add(req->query_params, "Expires", expires);
  }
  if (result == BRX_OK) {
    result = brx_table_add(req->query_params, "Signature", signature->data);
  }
  return result;
}

}  // namespace

int brix_build_string_to_sign(int method, const brx_str* canon_res,
                              const brx_table* headers,
                              const brx_table* params, brx_str* out) {
  if (!out) return BRX_ERR_BAD_ARGUMENT;
  const char* date = brx_table_get(headers, "x-brix-date");
  if (!date) date = brx_table_get(headers, "Date");
  if (!date || !*date) return BRX_ERR_BAD_ARGUMENT;
  brx_buf* b = brx_buf_create(kMaxLineBytes + 1);
  if (!b) return BRX_ERR_TOO_LARGE;
  Append(b, brx_method_name(method));
  Append(b, "\n");
  Append(b, brx_table_get(headers, "Content-MD5"));
  Append(b, "\n");
  Append(b, brx_table_get(headers, "Content-Type"));
  Append(b, "\n");
  Append(b, date);
  Append(b, "\n");

  const brx_table_entry* sorted[kBrxTableMaxEntries];
  int count = SortedEntries(
      headers,
      [](const brx_table_entry* e) {
        return brx_strncasecmp(e->key, kBrixHeaderPrefix,
                               sizeof(kBrixHeaderPrefix) - 1) == 0;
      },
      sorted);
  int result = AppendNameValueLines(b, sorted, count, true, false);
  if (result == BRX_OK) {
    Append(b, brx_str_is_empty(canon_res) ? "/" : canon_res->data);
    count = SortedEntries(
        params,
        [](const brx_table_entry* e) { return IsSignedSubresource(e->key); },
        sorted);
    for (int i = 0; i < count && result == BRX_OK; ++i) {
      const char* value = sorted[i]->value;
      bool bare = !value || !*value;
      size_t piece = 1 + strlen(sorted[i]->key) + (bare ? 0 : 1 + strlen(value));
      if (piece >= static_cast<size_t>(kMaxSubresourceBytes)) {
        result = BRX_ERR_BAD_ARGUMENT;
        break;
      }
      Append(b, i == 0 ? "?" : "&");
      Append(b, sorted[i]->key);
      if (!bare) {
        Append(b, "=");
        Append(b, value);
      }
    }
  }
  if (result == BRX_OK) TakeText(b, out);
  brx_buf_free(b);
  return result;
}

int brix_put_authorization(const brx_str* sign_str, const brx_str* key_id,
                           const brx_str* key_secret, brx_table* headers) {
  if (brx_str_is_empty(sign_str) || !key_id || !key_secret || !headers) {
    return BRX_ERR_BAD_ARGUMENT;
  }
  char signature[kSignatureChars + 1];
  Sign(sign_str, key_secret, signature);
  char* value = brx_format("BRIX %s:%s", key_id->data ? key_id->data : "",
                           signature);
  if (!value) return BRX_ERR_NO_MEMORY;
  int result = brx_table_add(headers, "Authorization", value);
  free(value);
  return result;
}

int brix_sign_request(brx_http_request* req, const brix_config* config) {
  if (!req || !config) return BRX_ERR_BAD_ARGUMENT;
  brx_str canon_res = {0, nullptr};
  int result = CanonicalResource(req, &canon_res);
  if (result == BRX_OK && !brx_table_get(req->headers, "x-brix-date")) {
    char date[kBrxDateBytes];
    result = brx_http_date(date, config->clock_offset);
    if (result == BRX_OK) result = brx_table_add(req->headers, "Date", date);
  }
  brx_str sign_str = {0, nullptr};
  if (result == BRX_OK) {
    result = brix_build_string_to_sign(req->method, &canon_res, req->headers,
                                       req->query_params, &sign_str);
  }
  if (result == BRX_OK) {
    result = brix_put_authorization(&sign_str, config->access_key_id,
                                    config->access_key_secret, req->headers);
  }
  brx_str_clear(&sign_str);
  brx_str_clear(&canon_res);
  return result;
}

int brix_sign_url(const brix_request_options* options, brx_http_request* req,
                  const char* expires, brx_str* signature) {
  if (!options || !options->config || !req || !expires || !signature) {
    return BRX_ERR_BAD_ARGUMENT;
  }
  brx_str canon_res = {0, nullptr};
  int result = CanonicalResource(req, &canon_res);
  if (result == BRX_OK) result = brx_table_add(req->headers, "Date", expires);
  brx_str sign_str = {0, nullptr};
  if (result == BRX_OK) {
    result = brix_build_string_to_sign(req->method, &canon_res, req->headers,
                                       req->query_params, &sign_str);
  }
  if (result == BRX_OK) {
    char text[kSignatureChars + 1];
    Sign(&sign_str, options->config->access_key_secret, text);
    brx_str_set(signature, text);
  }
  brx_str_clear(&sign_str);
  brx_str_clear(&canon_res);
  return result;
}

int brix_make_signed_url(const brix_request_options* options,
                         brx_http_request* req, const char* expires,
                         brx_str* url) {
  if (!options || !options->config || !req || !expires || !url) {
    return BRX_ERR_BAD_ARGUMENT;
  }
  int result = BRX_OK;
  if (!brx_str_is_empty(options->config->sts_token)) {
    result = brx_table_add(req->query_params, "security-token",
                           options->config->sts_token->data);
  }
  brx_str signature = {0, nullptr};
  if (result == BRX_OK) result = brix_sign_url(options, req, expires, &signature);
  if (result == BRX_OK) {
    result = AddUrlCredentials(options, req, expires, &signature);
  }
  if (result == BRX_OK) result = BuildUrl(req, url);
  brx_str_clear(&signature);
  return result;
}

int brix_get_canonicalized_params(const brx_str* canon_res,
                                  const brx_table* params,
                                  const char* expires, brx_str* out) {
  if (!expires || !out) return BRX_ERR_BAD_ARGUMENT;
  brx_buf* b = brx_buf_create(kMaxLineBytes + 1);
  if (!b) {
    BRX_LOG(BRX_LOG_ERROR, "malloc %d memory failed.", kMaxLineBytes + 1);
    return BRX_ERR_TOO_LARGE;
  }
  Append(b, expires);
  Append(b, "\n");
  const brx_table_entry* sorted[kBrxTableMaxEntries];
  int count = SortedEntries(
      params, [](const brx_table_entry*) { return true; }, sorted);
  int result = AppendNameValueLines(b, sorted, count, false, true);
  if (result == BRX_OK) {
    Append(b, brx_str_is_empty(canon_res) ? "/" : canon_res->data);
    TakeText(b, out);
  }
  brx_buf_free(b);
  return result;
}

int brix_make_live_channel_url(const brix_request_options* options,
                               brx_http_request* req, const char* expires,
                               const char* playlist_name,
                               const brx_table* params, brx_str* url) {
  if (!options || !options->config || !req || !expires || !playlist_name ||
      !url) {
    return BRX_ERR_BAD_ARGUMENT;
  }
  for (int i = 0; i < brx_table_count(params); ++i) {
    const brx_table_entry* e = brx_table_at(params, i);
    brx_table_add(req->query_params, e->key, e->value);
  }
  int result =
      brx_table_add(req->query_params, "playlistName", playlist_name);
  brx_str canon_res = {0, nullptr};
  if (result == BRX_OK) result = CanonicalResource(req, &canon_res);
  brx_str sign_str = {0, nullptr};
  if (result == BRX_OK) {
    result = brix_get_canonicalized_params(&canon_res, req->query_params,
                                           expires, &sign_str);
  }
  brx_str signature = {0, nullptr};
  if (result == BRX_OK) {
    char text[kSignatureChars + 1];
    Sign(&sign_str, options->config->access_key_secret, text);
    brx_str_set(&signature, text);
    result = AddUrlCredentials(options, req, expires, &signature);
  }
  if (result == BRX_OK) result = BuildUrl(req, url);
  brx_str_clear(&signature);
  brx_str_clear(&sign_str);
  brx_str_clear(&canon_res);
  return result;
}
