#ifndef UA_API_LOG_IMPL_LOG_COMPONENT_BRIX_C_SDK_BRIX_XML_BODIES_H_
#define UA_API_LOG_IMPL_LOG_COMPONENT_BRIX_C_SDK_BRIX_XML_BODIES_H_

#include <stdint.h>

#include "ua/api/log_impl/log_component/brix_c_sdk/brx_buf.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_str.h"

// The object storage's bucket, listing, delete and live-channel bodies.
// Parses answer 0, or BRX_ERR_XML for an empty or unparsable body (the
// targets then unchanged); elements that are missing or empty leave their
// targets unchanged; "list of" elements append one entry each in document
// order. Writers return a new text (free with free()), null when it cannot
// be saved; brix_xml_body_list puts one into a request body.

constexpr int32_t kBrixNotSet = 0x7fffffff;

// An entry of a list of texts (URLs, referers, keys, prefixes, CORS values).
struct brix_text_entry {
  brx_list node;
  brx_str text;
};
brix_text_entry* brix_text_entry_create();
bool brix_text_entry_append(brx_list* head, const char* text);
void brix_text_entry_list_free(brx_list* head);

// Bucket access, location and capacity: "Grant", "LocationConstraint",
// "StorageCapacity".
int brix_parse_bucket_acl(const brx_list* body, brx_str* grant);
int brix_parse_bucket_location(const brx_list* body, brx_str* location);
int brix_parse_bucket_storage_capacity(const brx_list* body, long* capacity);
// "CreateBucketConfiguration" / "StorageClass" with the class's name.
char* brix_build_create_bucket_body(int storage_class);
// "BucketUserQos" / "StorageCapacity".
char* brix_build_bucket_storage_capacity_body(long capacity);

struct brix_bucket_logging_content {
  brx_str target_bucket;
  brx_str target_prefix;
  int32_t logging_enabled;
};
void brix_bucket_logging_content_clear(brix_bucket_logging_content* content);
int brix_parse_bucket_logging(const brx_list* body, brix_bucket_logging_content* content);
// "BucketLoggingStatus" / "LoggingEnabled" with the non-empty targets.
char* brix_build_bucket_logging_body(const brix_bucket_logging_content* content);

struct brix_list_object_content {
  brx_list node;
  brx_str key;
  brx_str last_modified;
  brx_str etag;
  brx_str size;
  brx_str owner_id;
  brx_str owner_display_name;
};
struct brix_list_object_params {
  brx_str prefix;
  brx_str marker;
  int32_t max_ret;
  int32_t truncated;
  brx_str next_marker;
  brx_list object_list;
  brx_list common_prefix_list;  // of brix_text_entry
};
void brix_list_object_params_init(brix_list_object_params* params);
void brix_list_object_params_clear(brix_list_object_params* params);
int brix_parse_list_objects(const brx_list* body, brix_list_object_params* params);

struct brix_bucket_entry {
  brx_list node;
  brx_str name;
  brx_str creation_date;
  brx_str extranet_endpoint;
  brx_str intranet_endpoint;
  brx_str location;
  brx_str storage_class;
};
struct brix_list_buckets_params {
  brx_str prefix;
  brx_str marker;
  int32_t max_keys;
  int32_t truncated;
  brx_str next_marker;
  brx_str owner_id;
  brx_str owner_display_name;
  brx_list bucket_list;
};
void brix_list_buckets_params_init(brix_list_buckets_params* params);
void brix_list_buckets_params_clear(brix_list_buckets_params* params);
int brix_parse_list_buckets(const brx_list* body, brix_list_buckets_params* params);

struct brix_bucket_info {
  brx_str creation_date;
  brx_str extranet_endpoint;
  brx_str intranet_endpoint;
  brx_str location;
  brx_str owner_display_name;
  brx_str owner_id;
  brx_str acl;
};
void brix_bucket_info_clear(brix_bucket_info* info);
int brix_parse_bucket_info(const brx_list* body, brix_bucket_info* info);

struct brix_bucket_stat {
  int64_t storage;
  int64_t object_count;
  int64_t multipart_upload_count;
};
int brix_parse_bucket_stat(const brx_list* body, brix_bucket_stat* stat);

struct brix_website_config {
  brx_str suffix;
  brx_str key;
};
void brix_website_config_clear(brix_website_config* config);
int brix_parse_bucket_website(const brx_list* body, brix_website_config* config);
// "WebsiteConfiguration": "IndexDocument" / "Suffix", and "ErrorDocument" /
// "Key" when the key is not empty.
char* brix_build_bucket_website_body(const brix_website_config* config);

struct brix_referer_config {
  int32_t allow_empty_referer;
  brx_list referer_list;  // of brix_text_entry
};
void brix_referer_config_init(brix_referer_config* config);
void brix_referer_config_clear(brix_referer_config* config);
// The flag is 1 when the text starts with "true".
int brix_parse_bucket_referer(const brx_list* body, brix_referer_config* config);
char* brix_build_bucket_referer_body(const brix_referer_config* config);

struct brix_cors_rule {
  brx_list node;
  brx_list allowed_origin_list;  // each of brix_text_entry
  brx_list allowed_method_list;
  brx_list allowed_head_list;
  brx_list expose_head_list;
  int32_t max_age_seconds;  // kBrixNotSet: not set
};
brix_cors_rule* brix_cors_rule_create();
void brix_cors_rule_list_free(brx_list* head);
int brix_parse_bucket_cors(const brx_list* body, brx_list* rules);
char* brix_build_bucket_cors_body(const brx_list* rules);

struct brix_lifecycle_rule {
  brx_list node;
  brx_str id;
  brx_str prefix;
  brx_str status;
  int32_t days;  // kBrixNotSet: not set
  brx_str date;
  brx_str created_before_date;
  int32_t abort_days;  // kBrixNotSet: not set
  brx_str abort_created_before_date;
};
brix_lifecycle_rule* brix_lifecycle_rule_create();
void brix_lifecycle_rule_list_free(brx_list* head);
int brix_parse_bucket_lifecycle(const brx_list* body, brx_list* rules);
char* brix_build_bucket_lifecycle_body(const brx_list* rules);

// "Delete": "Quiet", then "Object" / "Key" per key (brix_text_entry).
char* brix_build_delete_objects_body(const brx_list* keys, int quiet);
// Each "Deleted" element's "Key", URL-decoded, appended to `keys`.
int brix_parse_delete_objects_result(const brx_list* body, brx_list* keys);

struct brix_live_channel_config {
  brx_str name;
  brx_str description;
  brx_str status;
  brx_str target_type;
  int32_t frag_duration;
  int32_t frag_count;
  brx_str play_list_name;
};
void brix_live_channel_config_init(brix_live_channel_config* config);
void brix_live_channel_config_clear(brix_live_channel_config* config);
char* brix_build_create_live_channel_body(const brix_live_channel_config* config);
int brix_parse_create_live_channel(const brx_list* body, brx_list* publish_urls,
                                   brx_list* play_urls);
int brix_parse_live_channel_info(const brx_list* body, brix_live_channel_config* config);

struct brix_live_channel_stat {
  brx_str status;
  brx_str connected_time;
  brx_str remote_addr;
  int32_t video_width;
  int32_t video_height;
  int32_t video_frame_rate;
  int32_t video_bandwidth;
  brx_str video_codec;
  int32_t audio_bandwidth;
  int32_t audio_sample_rate;
  brx_str audio_codec;
};
void brix_live_channel_stat_clear(brix_live_channel_stat* stat);
int brix_parse_live_channel_stat(const brx_list* body, brix_live_channel_stat* stat);

struct brix_live_channel_content {
  brx_list node;
  brx_str name;
  brx_str description;
  brx_str status;
  brx_str last_modified;
  brx_list publish_url_list;  // of brix_text_entry
  brx_list play_url_list;
};
struct brix_list_live_channel_params {
  brx_str prefix;
  brx_str marker;
  int32_t max_keys;
  int32_t truncated;
  brx_str next_marker;
  brx_list live_channel_list;
};
void brix_list_live_channel_params_init(brix_list_live_channel_params* params);
void brix_list_live_channel_params_clear(brix_list_live_channel_params* params);
int brix_parse_list_live_channels(const brx_list* body, brix_list_live_channel_params* params);

struct brix_live_record {
  brx_list node;
  brx_str start_time;
  brx_str end_time;
  brx_str remote_addr;
};
void brix_live_record_list_free(brx_list* head);
int brix_parse_live_channel_history(const brx_list* body, brx_list* records);

#endif  // UA_API_LOG_IMPL_LOG_COMPONENT_BRIX_C_SDK_BRIX_XML_BODIES_H_
