// Server answers and checkpoint files through every parser of the client:
// header lines, error bodies, part and upload listings, upload ids, the
// bucket, listing, delete and live-channel bodies, and checkpoints.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "ua/api/log_impl/log_component/brix_c_sdk/brix_xml.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brix_xml_bodies.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_status.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_table.h"

namespace {

// Hands the same unchanged body to one parser after another and ignores their return codes.
// Outputs are set up before use and cleared whatever the parser returned, so half-filled outputs
// run through the clear functions too.
void ParseBodies(const brx_list* body) {
  brx_str text = {0, nullptr};
  brix_parse_bucket_acl(body, &text);
  brix_parse_bucket_location(body, &text);
  brx_str_clear(&text);
  long capacity = 0;
  brix_parse_bucket_storage_capacity(body, &capacity);
  brix_bucket_logging_content logging = {};
  brix_parse_bucket_logging(body, &logging);
  brix_bucket_logging_content_clear(&logging);
  brix_list_object_params objects;
  brix_list_object_params_init(&objects);
  brix_parse_list_objects(body, &objects);
  brix_list_object_params_clear(&objects);
  brix_list_buckets_params buckets;
  brix_list_buckets_params_init(&buckets);
  brix_parse_list_buckets(body, &buckets);
  brix_list_buckets_params_clear(&buckets);
  brix_bucket_info info = {};
  brix_parse_bucket_info(body, &info);
  brix_bucket_info_clear(&info);
  brix_bucket_stat stat = {};
  brix_parse_bucket_stat(body, &stat);
  brix_website_config website = {};
  brix_parse_bucket_website(body, &website);
  brix_website_config_clear(&website);
  brix_referer_config referer;
  brix_referer_config_init(&referer);
  brix_parse_bucket_referer(body, &referer);
  brix_referer_config_clear(&referer);
  brx_list rules;
  brx_list_init(&rules);
  // The same list head serves CORS rules, then lifecycle rules, then live-channel records. The
  // entry types differ, so each batch must go through its own free function before the next parser
  // runs, and that function has to leave the list empty and usable.
  brix_parse_bucket_cors(body, &rules);
  brix_cors_rule_list_free(&rules);
  brix_parse_bucket_lifecycle(body, &rules);
  brix_lifecycle_rule_list_free(&rules);
  brx_list texts, more;
  brx_list_init(&texts);
  brx_list_init(&more);
  brix_parse_delete_objects_result(body, &texts);
  brix_parse_create_live_channel(body, &texts, &more);
  brix_text_entry_list_free(&texts);
  brix_text_entry_list_free(&more);
  brix_live_channel_config channel;
  brix_live_channel_config_init(&channel);
  brix_parse_live_channel_info(body, &channel);
  brix_live_channel_config_clear(&channel);
  brix_live_channel_stat channel_stat = {};
  brix_parse_live_channel_stat(body, &channel_stat);
  brix_live_channel_stat_clear(&channel_stat);
  brix_list_live_channel_params channels;
  brix_list_live_channel_params_init(&channels);
  brix_parse_list_live_channels(body, &channels);
  brix_list_live_channel_params_clear(&channels);
  brix_parse_live_channel_history(body, &rules);
  brix_live_record_list_free(&rules);
}

}  // namespace

// Reads the same bytes as header lines, as a response body and as checkpoint XML. The return value
// is 0 whatever the parsers report.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  brx_table* headers = brx_table_create(3);
  // Cuts the input at newlines and drops them. For "a:1\nb:2" the pieces are offsets 0 to 3 and 4
  // to 7, then `start` becomes 8 and the loop ends. An empty line is passed on with length 0.
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    brx_table_add_header_line(headers, text.data() + start, end - start);
    start = end + 1;
  }
  brx_table_free(headers);

  brx_list body;
  brx_list_init(&body);
  // strlen stops at the first zero byte, so later bytes reach the header lines above but not the
  // body: a 5-byte input with a zero at offset 2 gives a 2-byte body.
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
  ParseBodies(&body);
  brx_buf_list_free(&body);

  brix_checkpoint* cp = brix_checkpoint_create();
  // Only a checkpoint that parsed is written back to XML, so the writer runs on values taken from
  // the input. The text it returns is heap memory owned here, hence the free.
  if (brix_checkpoint_from_xml(text.c_str(), cp) == 0) {
    free(brix_checkpoint_to_xml(cp));
  }
  brix_checkpoint_free(cp);
  return 0;
}
