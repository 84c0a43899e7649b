/*
 * Creates, copies, classifies and fills the result object of an operation. A single code field
 * holds either an HTTP status or a client error code, and the classifiers work on that field
 * alone. Parsing turns an error response body into the code and message texts.
 */
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_status.h"

#include <mxml.h>
#include <stdlib.h>

#include "ua/api/log_impl/log_component/brix_c_sdk/brx_define.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_log.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_xml_text.h"

brx_status* brx_status_create() {
  brx_status* s = static_cast<brx_status*>(calloc(1, sizeof(brx_status)));
  if (!s) return nullptr;
  s->error_code = brx_str_create();
  s->error_msg = brx_str_create();
  s->req_id = brx_str_create();
  if (!s->error_code || !s->error_msg || !s->req_id) {
    // calloc left the fields null, so a partly built status can go through the normal free path,
    // which may hand a null string to brx_str_free.
    brx_status_free(s);
    return nullptr;
  }
  return s;
}

void brx_status_free(brx_status* s) {
  if (!s) return;
  brx_str_free(s->error_code);
  brx_str_free(s->error_msg);
  brx_str_free(s->req_id);
  free(s);
}

brx_status* brx_status_dup(const brx_status* s) {
  if (!s) return nullptr;
  brx_status* copy = brx_status_create();
  if (!copy) return nullptr;
  copy->code = s->code;
  brx_str_set(copy->error_code, brx_str_data(s->error_code));
  brx_str_set(copy->error_msg, brx_str_data(s->error_msg));
  brx_str_set(copy->req_id, brx_str_data(s->req_id));
  return copy;
}

int brx_status_is_ok(const brx_status* s) {
  return s && s->code >= 200 && s->code <= 299;
}

int brx_status_is_retryable(const brx_status* s) {
  if (!s || brx_status_is_ok(s)) return 0;
  if (s->code >= 500 && s->code <= 599) return 1;
  switch (s->code) {
    case BRX_ERR_CONNECT:
    case BRX_ERR_TIMEOUT:
    case BRX_ERR_CONNECTION:
    case BRX_ERR_SERVICE:
      return 1;
    default:
      return 0;
  }
}

brx_status* brx_status_parse_from_body(const brx_list* body, int http_code,
                                       brx_status* s) {
  if (!s) s = brx_status_create();
  if (!s) return nullptr;
  s->code = http_code;
  // Success returns before the body is read, leaving the text fields as they were.
  if (http_code >= 200 && http_code <= 299) return s;
  char* text = body ? brx_buf_list_join(body) : nullptr;
  mxml_node_t* root = brx_xml_load(text);
  mxml_node_t* error =
      root ? mxmlFindElement(root, root, "Error", nullptr, nullptr,
                             MXML_DESCEND)
           : nullptr;
  if (error) {
    brx_xml_element_text(error, "Code", s->error_code);
    brx_xml_element_text(error, "Message", s->error_msg);
  } else {
    if (root) {
      BRX_LOG(BRX_LOG_ERROR,
              "Xml format invalid, root node name is not Error.\n");
      BRX_LOG(BRX_LOG_ERROR, "Xml Content:%s\n", text);
    }
    // Only the error code is set here; a message already in a reused status stays.
    brx_str_set(s->error_code, "UnknownError");
  }
  // The error node belongs to this tree, so its texts are read before the delete. Likewise text is
  // freed only after the log call that prints it.
  if (root) mxmlDelete(root);
  free(text);
  return s;
}
