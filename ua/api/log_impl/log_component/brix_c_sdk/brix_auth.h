#ifndef UA_API_LOG_IMPL_LOG_COMPONENT_BRIX_C_SDK_BRIX_AUTH_H_
#define UA_API_LOG_IMPL_LOG_COMPONENT_BRIX_C_SDK_BRIX_AUTH_H_

#include "ua/api/log_impl/log_component/brix_c_sdk/brix_config.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_http_io.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_str.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_table.h"

// Request signing: "BRIX <key id>:<Base64 HMAC-SHA1 of the string to
// sign>", the string to sign being method, Content-MD5, Content-Type, date,
// the sorted "x-brix-" headers and the canonical resource with its signed
// sub-resources.

// Writes the string to sign into `out`; BRX_ERR_BAD_ARGUMENT for a missing
// date or an over-long line.
int brix_build_string_to_sign(int method, const brx_str* canon_res,
                              const brx_table* headers,
                              const brx_table* params, brx_str* out);
// Sets "Authorization" from the string to sign.
int brix_put_authorization(const brx_str* sign_str, const brx_str* key_id,
                           const brx_str* key_secret, brx_table* headers);
// Dates (when the caller has not) and signs one request in place.
int brix_sign_request(brx_http_request* req, const brix_config* config);
// The 28-character signature of a URL expiring at `expires` (decimal
// seconds since 1970).
int brix_sign_url(const brix_request_options* options, brx_http_request* req,
                  const char* expires, brx_str* signature);
// The whole pre-signed URL.
int brix_make_signed_url(const brix_request_options* options,
                         brx_http_request* req, const char* expires,
                         brx_str* url);
// The string a live-channel URL signs: expiry, the sorted parameters and
// the resource.
int brix_get_canonicalized_params(const brx_str* canon_res,
                                  const brx_table* params,
                                  const char* expires, brx_str* out);
// A signed live-channel URL over `params` and the playlist name.
int brix_make_live_channel_url(const brix_request_options* options,
                               brx_http_request* req, const char* expires,
                               const char* playlist_name,
                               const brx_table* params, brx_str* url);

#endif  // UA_API_LOG_IMPL_LOG_COMPONENT_BRIX_C_SDK_BRIX_AUTH_H_
