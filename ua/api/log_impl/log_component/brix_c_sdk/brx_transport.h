#ifndef UA_API_LOG_IMPL_LOG_COMPONENT_BRIX_C_SDK_BRX_TRANSPORT_H_
#define UA_API_LOG_IMPL_LOG_COMPONENT_BRIX_C_SDK_BRX_TRANSPORT_H_

#include "ua/api/log_impl/log_component/brix_c_sdk/brx_http_io.h"

// One transfer: the request, the response, the controller and libcurl's state.
struct brx_http_transport;

// The seam for another transport: the send entry creates its transport with
// the creation hook and carries it out with the perform hook. Both are set at
// load to the libcurl transport and never change.
extern brx_http_transport* (*const brx_http_transport_create_hook)();
extern int (*const brx_http_transport_perform_hook)(brx_http_transport* transport);

// The libcurl transfer of a bound transport; its client error code.
int brx_curl_http_transport_perform(brx_http_transport* transport);

// libcurl's global start; run once before any transfer, never beside one.
int brx_http_global_start();
// Carries one prepared request and fills `response`; returns the client
// error code of the transfer (0 when it completed, whatever the status).
// Every transfer has its own easy handle, released before this returns.
int brx_http_send_request(brx_http_controller* ctl, brx_http_request* request,
                          brx_http_response* response);

#endif  // UA_API_LOG_IMPL_LOG_COMPONENT_BRIX_C_SDK_BRX_TRANSPORT_H_
