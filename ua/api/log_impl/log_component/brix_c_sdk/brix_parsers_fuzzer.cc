// Server answers and checkpoint files through every parser of the client:
// header lines, error bodies, part and upload listings, upload ids and
// checkpoints.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "ua/api/log_impl/log_component/brix_c_sdk/brix_xml.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_status.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  brx_table* headers = brx_table_create(3);
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    brx_table_add_header_line(headers, text.data() + start, end - start);
    start = end + 1;
  }
  brx_table_free(headers);

  brx_list body;
  brx_list_init(&body);
  brx_list_add_tail(&body, brx_buf_create_copy(text.c_str(), strlen(text.c_str())));
  brx_status_free(brx_status_parse_from_body(&body, 404, nullptr));
  brx_list parts;
  brx_list_init(&parts);
  brx_str marker = {0, nullptr};
  int32_t truncated = 0;
  brix_parse_list_parts_result(&body, &parts, &marker, &truncated);
  brix_list_part_list_free(&parts);
  brx_str_clear(&marker);
  brx_list uploads;
  brx_list_init(&uploads);
  brx_str next_key = {0, nullptr}, next_id = {0, nullptr};
  brix_parse_list_multipart_upload_result(&body, &uploads, &next_key, &next_id,
                                          &truncated);
  brix_list_multipart_upload_list_free(&uploads);
  brx_str_clear(&next_key);
  brx_str_clear(&next_id);
  brx_str upload_id = {0, nullptr};
  brix_parse_initiate_multipart_result(&body, &upload_id);
  brx_str_clear(&upload_id);
  brx_buf_list_free(&body);

  brix_checkpoint* cp = brix_checkpoint_create();
  if (brix_checkpoint_from_xml(text.c_str(), cp) == 0) {
    free(brix_checkpoint_to_xml(cp));
  }
  brix_checkpoint_free(cp);
  return 0;
}
