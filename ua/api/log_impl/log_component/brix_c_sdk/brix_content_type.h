#ifndef UA_API_LOG_IMPL_LOG_COMPONENT_BRIX_C_SDK_BRIX_CONTENT_TYPE_H_
#define UA_API_LOG_IMPL_LOG_COMPONENT_BRIX_C_SDK_BRIX_CONTENT_TYPE_H_

#include "ua/api/log_impl/log_component/brix_c_sdk/brx_table.h"

// The type of a file extension (compared without case), or
// "application/octet-stream".
const char* brix_content_type_of(const char* name);
// "Content-Type" from the extension of `filename`, else of `key`, unless
// the headers hold one; neither name sets nothing.
void brix_set_content_type(const char* filename, const char* key,
                           brx_table* headers);

#endif  // UA_API_LOG_IMPL_LOG_COMPONENT_BRIX_C_SDK_BRIX_CONTENT_TYPE_H_
