#include "ua/api/log_impl/log_component/brix_c_sdk/brix_xml_bodies.h"

#include <mxml.h>
#include <stdlib.h>
#include <string.h>

#include <initializer_list>

#include "ua/api/log_impl/log_component/brix_c_sdk/brix_request.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brix_util.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brix_xml.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_define.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_xml_text.h"

namespace {

void ClearTexts(std::initializer_list<brx_str*> texts) {
  for (brx_str* s : texts) brx_str_clear(s);
}

void InitList(brx_list* head) { head->next = head->prev = head; }

// Frees every entry of a list after `clear` has freed what it holds.
template <typename Entry, typename Clear>
void FreeEntries(brx_list* head, Clear clear) {
  while (head->next != head) {
    Entry* e = brx_entry_of<Entry>(head->next);
    head->next = e->node.next;
    clear(e);
    free(e);
  }
  head->prev = head;
}

void AppendTexts(mxml_node_t* top, const char* name, brx_list* list) {
  brx_xml_append_each<brix_text_entry>(top, name, list, [](mxml_node_t* node, brix_text_entry* e) {
    mxml_node_t* child = mxmlGetFirstChild(node);
    const char* text = child ? mxmlGetOpaque(child) : nullptr;
    if (text) brx_str_set(&e->text, text);
  });
}

template <typename Read>
int Parse(const brx_list* body, Read read) {
  mxml_node_t* root = brx_xml_load_body(body);
  if (!root) return BRX_ERR_XML;
  read(root);
  mxmlDelete(root);
  return BRX_OK;
}

template <typename Fill>
char* Build(const char* root_name, Fill fill) {
  mxml_node_t* doc = mxmlNewXML("1.0");
  fill(mxmlNewElement(doc, root_name));
  char* text = brx_xml_save(doc);
  mxmlDelete(doc);
  return text;
}

void AddTexts(mxml_node_t* parent, const char* name, const brx_list* list) {
  for (brx_list* n = list->next; n != list; n = n->next)
    brx_xml_add_text(parent, name, brx_entry_of<brix_text_entry>(n)->text.data);
}

void AddIfNotEmpty(mxml_node_t* parent, const char* name, const brx_str& text) {
  if (!brx_str_is_empty(&text)) brx_xml_add_text(parent, name, text.data);
}

const char* TrueOrFalse(bool on) { return on ? "true" : "false"; }

void ReadLiveChannelConfig(mxml_node_t* root, brix_live_channel_config* config) {
  brx_xml_element_text(root, "Description", &config->description);
  brx_xml_element_text(root, "Status", &config->status);
  if (mxml_node_t* target = brx_xml_child(root, "Target")) {
    brx_xml_element_text(target, "Type", &config->target_type);
    brx_xml_element_int32(target, "FragDuration", &config->frag_duration);
    brx_xml_element_int32(target, "FragCount", &config->frag_count);
    brx_xml_element_text(target, "PlaylistName", &config->play_list_name);
  }
}

void InitCorsRule(brix_cors_rule* rule) {
  InitList(&rule->allowed_origin_list);
  InitList(&rule->allowed_method_list);
  InitList(&rule->allowed_head_list);
  InitList(&rule->expose_head_list);
  rule->max_age_seconds = kBrixNotSet;
}

void ReadUrls(mxml_node_t* root, const char* name, brx_list* urls) {
  if (mxml_node_t* list = brx_xml_child(root, name)) AppendTexts(list, "Url", urls);
}

}  // namespace

brix_text_entry* brix_text_entry_create() { return brx_entry_new<brix_text_entry>(); }

bool brix_text_entry_append(brx_list* head, const char* text) {
  brix_text_entry* e = brix_text_entry_create();
  if (!e) return false;
  brx_str_set(&e->text, text ? text : "");
  brix_entry_list_append(head, &e->node);
  return true;
}

void brix_text_entry_list_free(brx_list* head) {
  FreeEntries<brix_text_entry>(head, [](brix_text_entry* e) { brx_str_clear(&e->text); });
}

int brix_parse_bucket_acl(const brx_list* body, brx_str* grant) {
  return Parse(body, [&](mxml_node_t* root) { brx_xml_element_text(root, "Grant", grant); });
}

int brix_parse_bucket_location(const brx_list* body, brx_str* location) {
  return Parse(body, [&](mxml_node_t* root) {
    brx_xml_element_text(root, "LocationConstraint", location);
  });
}

int brix_parse_bucket_storage_capacity(const brx_list* body, long* capacity) {
  return Parse(body, [&](mxml_node_t* root) {
    int64_t value;
    if (brx_xml_element_int64(root, "StorageCapacity", &value)) *capacity = static_cast<long>(value);
  });
}

char* brix_build_create_bucket_body(int storage_class) {
  return Build("CreateBucketConfiguration", [&](mxml_node_t* root) {
    brx_xml_add_text(root, "StorageClass", brix_storage_class_name(storage_class));
  });
}

char* brix_build_bucket_storage_capacity_body(long capacity) {
  return Build("BucketUserQos", [&](mxml_node_t* root) {
    brx_xml_add_int64(root, "StorageCapacity", capacity);
  });
}

void brix_bucket_logging_content_clear(brix_bucket_logging_content* content) {
  ClearTexts({&content->target_bucket, &content->target_prefix});
}

int brix_parse_bucket_logging(const brx_list* body, brix_bucket_logging_content* content) {
  return Parse(body, [&](mxml_node_t* root) {
    if (brx_xml_child(root, "LoggingEnabled")) content->logging_enabled = 1;
    brx_xml_element_text(root, "TargetBucket", &content->target_bucket);
    brx_xml_element_text(root, "TargetPrefix", &content->target_prefix);
  });
}

char* brix_build_bucket_logging_body(const brix_bucket_logging_content* content) {
  return Build("BucketLoggingStatus", [&](mxml_node_t* root) {
    mxml_node_t* enabled = mxmlNewElement(root, "LoggingEnabled");
    AddIfNotEmpty(enabled, "TargetBucket", content->target_bucket);
    AddIfNotEmpty(enabled, "TargetPrefix", content->target_prefix);
  });
}

void brix_list_object_params_init(brix_list_object_params* params) {
  memset(params, 0, sizeof(*params));
  brx_str_set(&params->prefix, "");
  brx_str_set(&params->marker, "");
  params->max_ret = 1000;
  params->truncated = 1;
  InitList(&params->object_list);
  InitList(&params->common_prefix_list);
}

void brix_list_object_params_clear(brix_list_object_params* params) {
  ClearTexts({&params->prefix, &params->marker, &params->next_marker});
  FreeEntries<brix_list_object_content>(&params->object_list, [](brix_list_object_content* e) {
    ClearTexts({&e->key, &e->last_modified, &e->etag, &e->size, &e->owner_id,
                &e->owner_display_name});
  });
  brix_text_entry_list_free(&params->common_prefix_list);
}

int brix_parse_list_objects(const brx_list* body, brix_list_object_params* params) {
  return Parse(body, [&](mxml_node_t* root) {
    brx_xml_element_text(root, "NextMarker", &params->next_marker);
    params->truncated = brx_xml_truncated(root);
    brx_xml_append_each<brix_list_object_content>(
        root, "Contents", &params->object_list, [](mxml_node_t* node, brix_list_object_content* e) {
          brx_xml_element_text(node, "Key", &e->key);
          brx_xml_element_text(node, "LastModified", &e->last_modified);
          brx_xml_element_text(node, "ETag", &e->etag);
          brx_xml_element_text(node, "Size", &e->size);
          if (mxml_node_t* owner = brx_xml_child(node, "Owner")) {
            brx_xml_element_text(owner, "ID", &e->owner_id);
            brx_xml_element_text(owner, "DisplayName", &e->owner_display_name);
          }
        });
    brx_xml_append_each<brix_text_entry>(root, "CommonPrefixes", &params->common_prefix_list,
                                [](mxml_node_t* node, brix_text_entry* e) {
                                  brx_xml_element_text(node, "Prefix", &e->text);
                                });
  });
}

void brix_list_buckets_params_init(brix_list_buckets_params* params) {
  memset(params, 0, sizeof(*params));
  brx_str_set(&params->prefix, "");
  brx_str_set(&params->marker, "");
  params->max_keys = 1000;
  params->truncated = 1;
  InitList(&params->bucket_list);
}

void brix_list_buckets_params_clear(brix_list_buckets_params* params) {
  ClearTexts({&params->prefix, &params->marker, &params->next_marker, &params->owner_id,
              &params->owner_display_name});
  FreeEntries<brix_bucket_entry>(&params->bucket_list, [](brix_bucket_entry* e) {
    ClearTexts({&e->name, &e->creation_date, &e->extranet_endpoint, &e->intranet_endpoint,
                &e->location, &e->storage_class});
  });
}

int brix_parse_list_buckets(const brx_list* body, brix_list_buckets_params* params) {
  return Parse(body, [&](mxml_node_t* root) {
    brx_xml_element_text(root, "NextMarker", &params->next_marker);
    params->truncated = brx_xml_truncated(root);
    brx_xml_element_text(root, "ID", &params->owner_id);
    brx_xml_element_text(root, "DisplayName", &params->owner_display_name);
    brx_xml_append_each<brix_bucket_entry>(root, "Bucket", &params->bucket_list,
                                  [](mxml_node_t* node, brix_bucket_entry* e) {
                                    brx_xml_element_text(node, "Name", &e->name);
                                    brx_xml_element_text(node, "CreationDate", &e->creation_date);
                                    brx_xml_element_text(node, "ExtranetEndpoint",
                                                         &e->extranet_endpoint);
                                    brx_xml_element_text(node, "IntranetEndpoint",
                                                         &e->intranet_endpoint);
                                    brx_xml_element_text(node, "Location", &e->location);
                                    brx_xml_element_text(node, "StorageClass", &e->storage_class);
                                  });
  });
}

void brix_bucket_info_clear(brix_bucket_info* info) {
  ClearTexts({&info->creation_date, &info->extranet_endpoint, &info->intranet_endpoint,
              &info->location, &info->owner_display_name, &info->owner_id, &info->acl});
}

int brix_parse_bucket_info(const brx_list* body, brix_bucket_info* info) {
  return Parse(body, [&](mxml_node_t* root) {
    brx_xml_element_text(root, "CreationDate", &info->creation_date);
    brx_xml_element_text(root, "ExtranetEndpoint", &info->extranet_endpoint);
    brx_xml_element_text(root, "IntranetEndpoint", &info->intranet_endpoint);
    brx_xml_element_text(root, "Location", &info->location);
    brx_xml_element_text(root, "DisplayName", &info->owner_display_name);
    brx_xml_element_text(root, "ID", &info->owner_id);
    brx_xml_element_text(root, "Grant", &info->acl);
  });
}

int brix_parse_bucket_stat(const brx_list* body, brix_bucket_stat* stat) {
  return Parse(body, [&](mxml_node_t* root) {
    brx_xml_element_int64(root, "Storage", &stat->storage);
    brx_xml_element_int64(root, "ObjectCount", &stat->object_count);
    brx_xml_element_int64(root, "MultipartUploadCount", &stat->multipart_upload_count);
  });
}

void brix_website_config_clear(brix_website_config* config) {
  ClearTexts({&config->suffix, &config->key});
}

int brix_parse_bucket_website(const brx_list* body, brix_website_config* config) {
  return Parse(body, [&](mxml_node_t* root) {
    brx_xml_element_text(root, "Suffix", &config->suffix);
    brx_xml_element_text(root, "Key", &config->key);
  });
}

char* brix_build_bucket_website_body(const brix_website_config* config) {
  return Build("WebsiteConfiguration", [&](mxml_node_t* root) {
    brx_xml_add_text(mxmlNewElement(root, "IndexDocument"), "Suffix", config->suffix.data);
    if (!brx_str_is_empty(&config->key))
      brx_xml_add_text(mxmlNewElement(root, "ErrorDocument"), "Key", config->key.data);
  });
}

void brix_referer_config_init(brix_referer_config* config) {
  config->allow_empty_referer = 0;
  InitList(&config->referer_list);
}

void brix_referer_config_clear(brix_referer_config* config) {
  brix_text_entry_list_free(&config->referer_list);
}

int brix_parse_bucket_referer(const brx_list* body, brix_referer_config* config) {
  return Parse(body, [&](mxml_node_t* root) {
    brx_str flag = {0, nullptr};
    if (brx_xml_element_text(root, "AllowEmptyReferer", &flag))
      config->allow_empty_referer = strncmp(flag.data, "true", 4) == 0;
    brx_str_clear(&flag);
    AppendTexts(root, "Referer", &config->referer_list);
  });
}

char* brix_build_bucket_referer_body(const brix_referer_config* config) {
  return Build("RefererConfiguration", [&](mxml_node_t* root) {
    brx_xml_add_text(root, "AllowEmptyReferer", TrueOrFalse(config->allow_empty_referer));
    AddTexts(mxmlNewElement(root, "RefererList"), "Referer", &config->referer_list);
  });
}

brix_cors_rule* brix_cors_rule_create() {
  brix_cors_rule* rule = brx_entry_new<brix_cors_rule>();
  if (rule) InitCorsRule(rule);
  return rule;
}

void brix_cors_rule_list_free(brx_list* head) {
  FreeEntries<brix_cors_rule>(head, [](brix_cors_rule* rule) {
    for (brx_list* list : {&rule->allowed_origin_list, &rule->allowed_method_list,
                           &rule->allowed_head_list, &rule->expose_head_list})
      brix_text_entry_list_free(list);
  });
}

int brix_parse_bucket_cors(const brx_list* body, brx_list* rules) {
  return Parse(body, [&](mxml_node_t* root) {
    brx_xml_append_each<brix_cors_rule>(root, "CORSRule", rules,
                                        [](mxml_node_t* node, brix_cors_rule* rule) {
                                          InitCorsRule(rule);
                                          AppendTexts(node, "AllowedOrigin",
                                                      &rule->allowed_origin_list);
                                          AppendTexts(node, "AllowedMethod",
                                                      &rule->allowed_method_list);
                                          AppendTexts(node, "AllowedHeader",
                                                      &rule->allowed_head_list);
                                          AppendTexts(node, "ExposeHeader",
                                                      &rule->expose_head_list);
                                          brx_xml_element_int32(node, "MaxAgeSeconds",
                                                                &rule->max_age_seconds);
                                        });
  });
}

char* brix_build_bucket_cors_body(const brx_list* rules) {
  return Build("CORSConfiguration", [&](mxml_node_t* root) {
    for (brx_list* n = rules->next; n != rules; n = n->next) {
      const brix_cors_rule* rule = brx_entry_of<brix_cors_rule>(n);
      mxml_node_t* node = mxmlNewElement(root, "CORSRule");
      AddTexts(node, "AllowedOrigin", &rule->allowed_origin_list);
      AddTexts(node, "AllowedMethod", &rule->allowed_method_list);
      AddTexts(node, "AllowedHeader", &rule->allowed_head_list);
      AddTexts(node, "ExposeHeader", &rule->expose_head_list);
      if (rule->max_age_seconds != kBrixNotSet)
        brx_xml_add_int64(node, "MaxAgeSeconds", rule->max_age_seconds);
    }
  });
}

brix_lifecycle_rule* brix_lifecycle_rule_create() {
  brix_lifecycle_rule* rule = brx_entry_new<brix_lifecycle_rule>();
  if (!rule) return nullptr;
  rule->days = kBrixNotSet;
  rule->abort_days = kBrixNotSet;
  return rule;
}

void brix_lifecycle_rule_list_free(brx_list* head) {
  FreeEntries<brix_lifecycle_rule>(head, [](brix_lifecycle_rule* rule) {
    ClearTexts({&rule->id, &rule->prefix, &rule->status, &rule->date, &rule->created_before_date,
                &rule->abort_created_before_date});
  });
}

int brix_parse_bucket_lifecycle(const brx_list* body, brx_list* rules) {
  return Parse(body, [&](mxml_node_t* root) {
    brx_xml_append_each<brix_lifecycle_rule>(root, "Rule", rules, [](mxml_node_t* node,
                                                           brix_lifecycle_rule* rule) {
      rule->days = kBrixNotSet;
      rule->abort_days = kBrixNotSet;
      brx_xml_element_text(node, "ID", &rule->id);
      brx_xml_element_text(node, "Prefix", &rule->prefix);
      brx_xml_element_text(node, "Status", &rule->status);
      if (mxml_node_t* expiration = brx_xml_child(node, "Expiration")) {
        brx_xml_element_int32(expiration, "Days", &rule->days);
        brx_xml_element_text(expiration, "Date", &rule->date);
        brx_xml_element_text(expiration, "CreatedBeforeDate", &rule->created_before_date);
      }
      if (mxml_node_t* abort = brx_xml_child(node, "AbortMultipartUpload")) {
        brx_xml_element_int32(abort, "Days", &rule->abort_days);
        brx_xml_element_text(abort, "CreatedBeforeDate", &rule->abort_created_before_date);
      }
    });
  });
}

char* brix_build_bucket_lifecycle_body(const brx_list* rules) {
  return Build("LifecycleConfiguration", [&](mxml_node_t* root) {
    for (brx_list* n = rules->next; n != rules; n = n->next) {
      const brix_lifecycle_rule* rule = brx_entry_of<brix_lifecycle_rule>(n);
      mxml_node_t* node = mxmlNewElement(root, "Rule");
      brx_xml_add_text(node, "ID", rule->id.data);
      brx_xml_add_text(node, "Prefix", rule->prefix.data);
      brx_xml_add_text(node, "Status", rule->status.data);
      mxml_node_t* expiration = mxmlNewElement(node, "Expiration");
      if (rule->days != kBrixNotSet) {
        brx_xml_add_int64(expiration, "Days", rule->days);
      } else if (!brx_str_is_empty(&rule->date)) {
        brx_xml_add_text(expiration, "Date", rule->date.data);
      } else {
        AddIfNotEmpty(expiration, "CreatedBeforeDate", rule->created_before_date);
      }
      mxml_node_t* abort = mxmlNewElement(node, "AbortMultipartUpload");
      if (rule->abort_days != kBrixNotSet) {
        brx_xml_add_int64(abort, "Days", rule->abort_days);
      } else {
        AddIfNotEmpty(abort, "CreatedBeforeDate", rule->abort_created_before_date);
      }
    }
  });
}

char* brix_build_delete_objects_body(const brx_list* keys, int quiet) {
  return Build("Delete", [&](mxml_node_t* root) {
    brx_xml_add_text(root, "Quiet", TrueOrFalse(quiet > 0));
    for (brx_list* n = keys->next; n != keys; n = n->next)
      brx_xml_add_text(mxmlNewElement(root, "Object"), "Key",
                       brx_entry_of<brix_text_entry>(n)->text.data);
  });
}

int brix_parse_delete_objects_result(const brx_list* body, brx_list* keys) {
  return Parse(body, [&](mxml_node_t* root) {
    brx_xml_append_each<brix_text_entry>(root, "Deleted", keys, [](mxml_node_t* node, brix_text_entry* e) {
      brx_str key = {0, nullptr};
      if (brx_xml_element_text(node, "Key", &key)) {
        // Decoding never lengthens the text.
        char* decoded = static_cast<char*>(malloc(strlen(key.data) + 1));
        if (decoded && brx_url_decode(key.data, decoded) >= 0) brx_str_set(&e->text, decoded);
        free(decoded);
      }
      brx_str_clear(&key);
    });
  });
}

void brix_live_channel_config_init(brix_live_channel_config* config) {
  memset(config, 0, sizeof(*config));
  brx_str_set(&config->status, "enabled");
  brx_str_set(&config->target_type, "HLS");
  config->frag_duration = 5;
  config->frag_count = 3;
  brx_str_set(&config->play_list_name, "playlist.m3u8");
}

void brix_live_channel_config_clear(brix_live_channel_config* config) {
  ClearTexts({&config->name, &config->description, &config->status, &config->target_type,
              &config->play_list_name});
}

char* brix_build_create_live_channel_body(const brix_live_channel_config* config) {
  return Build("LiveChannelConfiguration", [&](mxml_node_t* root) {
    brx_xml_add_text(root, "Description", config->description.data);
    brx_xml_add_text(root, "Status", config->status.data);
    mxml_node_t* target = mxmlNewElement(root, "Target");
    brx_xml_add_text(target, "Type", config->target_type.data);
    brx_xml_add_int64(target, "FragDuration", config->frag_duration);
    brx_xml_add_int64(target, "FragCount", config->frag_count);
    brx_xml_add_text(target, "PlaylistName", config->play_list_name.data);
  });
}

int brix_parse_create_live_channel(const brx_list* body, brx_list* publish_urls,
                                   brx_list* play_urls) {
  return Parse(body, [&](mxml_node_t* root) {
    ReadUrls(root, "PublishUrls", publish_urls);
    ReadUrls(root, "PlayUrls", play_urls);
  });
}

int brix_parse_live_channel_info(const brx_list* body, brix_live_channel_config* config) {
  return Parse(body, [&](mxml_node_t* root) {
    if (mxml_node_t* node = brx_xml_child(root, "LiveChannelConfiguration"))
      ReadLiveChannelConfig(node, config);
  });
}

void brix_live_channel_stat_clear(brix_live_channel_stat* stat) {
  ClearTexts({&stat->status, &stat->connected_time, &stat->remote_addr, &stat->video_codec,
              &stat->audio_codec});
}

int brix_parse_live_channel_stat(const brx_list* body, brix_live_channel_stat* stat) {
  return Parse(body, [&](mxml_node_t* root) {
    mxml_node_t* node = brx_xml_child(root, "LiveChannelStat");
    if (!node) return;
    brx_xml_element_text(node, "Status", &stat->status);
    brx_xml_element_text(node, "ConnectedTime", &stat->connected_time);
    brx_xml_element_text(node, "RemoteAddr", &stat->remote_addr);
    if (mxml_node_t* video = brx_xml_child(node, "Video")) {
      brx_xml_element_int32(video, "Width", &stat->video_width);
      brx_xml_element_int32(video, "Height", &stat->video_height);
      brx_xml_element_int32(video, "FrameRate", &stat->video_frame_rate);
      brx_xml_element_int32(video, "Bandwidth", &stat->video_bandwidth);
      brx_xml_element_text(video, "Codec", &stat->video_codec);
    }
    if (mxml_node_t* audio = brx_xml_child(node, "Audio")) {
      brx_xml_element_int32(audio, "Bandwidth", &stat->audio_bandwidth);
      brx_xml_element_int32(audio, "SampleRate", &stat->audio_sample_rate);
      brx_xml_element_text(audio, "Codec", &stat->audio_codec);
    }
  });
}

void brix_list_live_channel_params_init(brix_list_live_channel_params* params) {
  memset(params, 0, sizeof(*params));
  brx_str_set(&params->prefix, "");
  brx_str_set(&params->marker, "");
  params->max_keys = 1000;
  params->truncated = 1;
  InitList(&params->live_channel_list);
}

void brix_list_live_channel_params_clear(brix_list_live_channel_params* params) {
  ClearTexts({&params->prefix, &params->marker, &params->next_marker});
  FreeEntries<brix_live_channel_content>(&params->live_channel_list,
                                         [](brix_live_channel_content* e) {
                                           ClearTexts({&e->name, &e->description, &e->status,
                                                       &e->last_modified});
                                           brix_text_entry_list_free(&e->publish_url_list);
                                           brix_text_entry_list_free(&e->play_url_list);
                                         });
}

int brix_parse_list_live_channels(const brx_list* body, brix_list_live_channel_params* params) {
  return Parse(body, [&](mxml_node_t* root) {
    brx_xml_element_text(root, "NextMarker", &params->next_marker);
    params->truncated = brx_xml_truncated(root);
    brx_xml_append_each<brix_live_channel_content>(
        root, "LiveChannel", &params->live_channel_list,
        [](mxml_node_t* node, brix_live_channel_content* e) {
          InitList(&e->publish_url_list);
          InitList(&e->play_url_list);
          brx_xml_element_text(node, "Name", &e->name);
          brx_xml_element_text(node, "Description", &e->description);
          brx_xml_element_text(node, "Status", &e->status);
          brx_xml_element_text(node, "LastModified", &e->last_modified);
          ReadUrls(node, "PublishUrls", &e->publish_url_list);
          ReadUrls(node, "PlayUrls", &e->play_url_list);
        });
  });
}

void brix_live_record_list_free(brx_list* head) {
  FreeEntries<brix_live_record>(head, [](brix_live_record* e) {
    ClearTexts({&e->start_time, &e->end_time, &e->remote_addr});
  });
}

int brix_parse_live_channel_history(const brx_list* body, brx_list* records) {
  return Parse(body, [&](mxml_node_t* root) {
    brx_xml_append_each<brix_live_record>(root, "LiveRecord", records,
                                 [](mxml_node_t* node, brix_live_record* e) {
                                   brx_xml_element_text(node, "StartTime", &e->start_time);
                                   brx_xml_element_text(node, "EndTime", &e->end_time);
                                   brx_xml_element_text(node, "RemoteAddr", &e->remote_addr);
                                 });
  });
}
