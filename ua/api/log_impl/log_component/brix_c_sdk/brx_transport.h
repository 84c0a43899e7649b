#ifndef UA_API_LOG_IMPL_LOG_COMPONENT_BRIX_C_SDK_BRX_TRANSPORT_H_
#define UA_API_LOG_IMPL_LOG_COMPONENT_BRIX_C_SDK_BRX_TRANSPORT_H_

#include "ua/api/log_impl/log_component/brix_c_sdk/brx_http_io.h"

// libcurl's global start; run once before any transfer, never beside one.
int brx_http_global_start();
// Carries one prepared request and fills `response`; returns the client
// error code of the transfer (0 when it completed, whatever the status).
// Every transfer has its own easy handle, released before this returns.
int brx_http_send_request(brx_http_controller* ctl, brx_http_request* request,
                          brx_http_response* response);

#endif  // UA_API_LOG_IMPL_LOG_COMPONENT_BRIX_C_SDK_BRX_TRANSPORT_H_
