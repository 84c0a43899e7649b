#include "ua/api/log_impl/log_component/brix_c_sdk/brix_xml_bodies.h"

#include <stdlib.h>
#include <string.h>

#include <functional>
#include <string>

#include "gtest/gtest.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brix_testing.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brix_xml.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_define.h"

namespace {

using brix_testing::Text;
using Body = brix_testing::BodyList;

// A writer's text after the XML declaration.
std::string Written(char* text) {
  if (!text) return "(none)";
  std::string body = text;
  free(text);
  const size_t start = body.find("?>");
  body = start == std::string::npos ? body : body.substr(body.find('<', start));
  // Mini-XML ends the saved text with a line end.
  if (!body.empty() && body.back() == '\n') body.pop_back();
  return body;
}

std::string Texts(const brx_list* list) {
  std::string out;
  for (brx_list* n = list->next; n != list; n = n->next)
    out += (out.empty() ? "" : ",") + Text(reinterpret_cast<brix_text_entry*>(n)->text);
  return out;
}

void Fill(brx_list* list, std::initializer_list<const char*> texts) {
  brx_list_init(list);
  for (const char* t : texts) brix_text_entry_append(list, t);
}

TEST(BrixXmlBodies, WritersGiveTheServicesTexts) {
  brix_bucket_logging_content logging = {};
  brx_str_set(&logging.target_bucket, "logs");
  brix_bucket_logging_content no_prefix = {};
  brix_website_config website = {};
  brx_str_set(&website.suffix, "index.html");
  brix_website_config with_error = {};
  brx_str_set(&with_error.suffix, "i.html");
  brx_str_set(&with_error.key, "e.html");
  brix_referer_config referer;
  brix_referer_config_init(&referer);
  referer.allow_empty_referer = 1;
  brix_text_entry_append(&referer.referer_list, "a.com");
  brix_text_entry_append(&referer.referer_list, "b.com");
  brx_list cors;
  brx_list_init(&cors);
  brix_cors_rule* rule = brix_cors_rule_create();
  brix_text_entry_append(&rule->allowed_origin_list, "*");
  brix_text_entry_append(&rule->allowed_method_list, "GET");
  brix_text_entry_append(&rule->allowed_method_list, "PUT");
  brix_entry_list_append(&cors, &rule->node);
  rule = brix_cors_rule_create();
  brix_text_entry_append(&rule->allowed_head_list, "x-h");
  brix_text_entry_append(&rule->expose_head_list, "x-e");
  rule->max_age_seconds = 60;
  brix_entry_list_append(&cors, &rule->node);
  brx_list lifecycle;
  brx_list_init(&lifecycle);
  brix_lifecycle_rule* days = brix_lifecycle_rule_create();
  brx_str_set(&days->id, "r1");
  brx_str_set(&days->prefix, "p/");
  brx_str_set(&days->status, "Enabled");
  days->days = 7;
  brx_str_set(&days->date, "unused");
  brx_str_set(&days->abort_created_before_date, "2020-01-01T00:00:00.000Z");
  brix_entry_list_append(&lifecycle, &days->node);
  brix_lifecycle_rule* dated = brix_lifecycle_rule_create();
  brx_str_set(&dated->id, "r2");
  brx_str_set(&dated->date, "2030-01-01T00:00:00.000Z");
  dated->abort_days = 3;
  brix_entry_list_append(&lifecycle, &dated->node);
  brx_list keys;
  Fill(&keys, {"a.zip", "b/c.zip"});
  brx_list none;
  brx_list_init(&none);
  brix_live_channel_config live;
  brix_live_channel_config_init(&live);
  brx_str_set(&live.description, "d");

  struct Case {
    const char* what;
    std::function<char*()> write;
    std::string text;
  };
  const Case kCases[] = {
      {"bucket creation", [] { return brix_build_create_bucket_body(1); },
       "<CreateBucketConfiguration><StorageClass>IA</StorageClass></CreateBucketConfiguration>"},
      {"bucket capacity", [] { return brix_build_bucket_storage_capacity_body(-1); },
       "<BucketUserQos><StorageCapacity>-1</StorageCapacity></BucketUserQos>"},
      {"bucket logging", [&] { return brix_build_bucket_logging_body(&logging); },
       "<BucketLoggingStatus><LoggingEnabled><TargetBucket>logs</TargetBucket></LoggingEnabled>"
       "</BucketLoggingStatus>"},
      {"bucket logging, no target", [&] { return brix_build_bucket_logging_body(&no_prefix); },
       "<BucketLoggingStatus><LoggingEnabled /></BucketLoggingStatus>"},
      {"website", [&] { return brix_build_bucket_website_body(&website); },
       "<WebsiteConfiguration><IndexDocument><Suffix>index.html</Suffix></IndexDocument>"
       "</WebsiteConfiguration>"},
      {"website with error key", [&] { return brix_build_bucket_website_body(&with_error); },
       "<WebsiteConfiguration><IndexDocument><Suffix>i.html</Suffix></IndexDocument>"
       "<ErrorDocument><Key>e.html</Key></ErrorDocument></WebsiteConfiguration>"},
      {"referer", [&] { return brix_build_bucket_referer_body(&referer); },
       "<RefererConfiguration><AllowEmptyReferer>true</AllowEmptyReferer><RefererList>"
       "<Referer>a.com</Referer><Referer>b.com</Referer></RefererList></RefererConfiguration>"},
      {"CORS", [&] { return brix_build_bucket_cors_body(&cors); },
       "<CORSConfiguration><CORSRule><AllowedOrigin>*</AllowedOrigin><AllowedMethod>GET"
       "</AllowedMethod><AllowedMethod>PUT</AllowedMethod></CORSRule><CORSRule><AllowedHeader>"
       "x-h</AllowedHeader><ExposeHeader>x-e</ExposeHeader><MaxAgeSeconds>60</MaxAgeSeconds>"
       "</CORSRule></CORSConfiguration>"},
      {"lifecycle", [&] { return brix_build_bucket_lifecycle_body(&lifecycle); },
       "<LifecycleConfiguration><Rule><ID>r1</ID><Prefix>p/</Prefix><Status>Enabled</Status>"
       "<Expiration><Days>7</Days></Expiration><AbortMultipartUpload><CreatedBeforeDate>"
       "2020-01-01T00:00:00.000Z</CreatedBeforeDate></AbortMultipartUpload></Rule><Rule><ID>r2"
       "</ID><Prefix></Prefix><Status></Status><Expiration><Date>2030-01-01T00:00:00.000Z</Date>"
       "</Expiration><AbortMultipartUpload><Days>3</Days></AbortMultipartUpload></Rule>"
       "</LifecycleConfiguration>"},
      {"batch delete, quiet", [&] { return brix_build_delete_objects_body(&keys, 1); },
       "<Delete><Quiet>true</Quiet><Object><Key>a.zip</Key></Object><Object><Key>b/c.zip</Key>"
       "</Object></Delete>"},
      {"batch delete, verbose", [&] { return brix_build_delete_objects_body(&none, 0); },
       "<Delete><Quiet>false</Quiet></Delete>"},
      {"live channel", [&] { return brix_build_create_live_channel_body(&live); },
       "<LiveChannelConfiguration><Description>d</Description><Status>enabled</Status><Target>"
       "<Type>HLS</Type><FragDuration>5</FragDuration><FragCount>3</FragCount><PlaylistName>"
       "playlist.m3u8</PlaylistName></Target></LiveChannelConfiguration>"},
  };
  for (const Case& c : kCases) EXPECT_EQ(c.text, Written(c.write())) << c.what;

  brix_bucket_logging_content_clear(&logging);
  brix_website_config_clear(&website);
  brix_website_config_clear(&with_error);
  brix_referer_config_clear(&referer);
  brix_cors_rule_list_free(&cors);
  brix_lifecycle_rule_list_free(&lifecycle);
  brix_text_entry_list_free(&keys);
  brix_live_channel_config_clear(&live);
}

// Each parse on a service body: what it read, as "field=value" texts; an
// empty or unparsable body is BRX_ERR_XML with the targets untouched.
TEST(BrixXmlBodies, ParsesReadTheServicesBodies) {
  using Parse = std::function<std::string(const brx_list*, int*)>;
  struct Case {
    const char* what;
    Parse parse;
    std::string body;
    std::string read;
  };
  const Parse acl = [](const brx_list* b, int* rc) {
    brx_str grant = {0, nullptr};
    brx_str_set(&grant, "kept");
    *rc = brix_parse_bucket_acl(b, &grant);
    const std::string out = Text(grant);
    brx_str_clear(&grant);
    return out;
  };
  const Parse location = [](const brx_list* b, int* rc) {
    brx_str where = {0, nullptr};
    *rc = brix_parse_bucket_location(b, &where);
    const std::string out = Text(where);
    brx_str_clear(&where);
    return out;
  };
  const Parse capacity = [](const brx_list* b, int* rc) {
    long value = 9;
    *rc = brix_parse_bucket_storage_capacity(b, &value);
    return std::to_string(value);
  };
  const Parse logging = [](const brx_list* b, int* rc) {
    brix_bucket_logging_content c = {};
    *rc = brix_parse_bucket_logging(b, &c);
    const std::string out = std::to_string(c.logging_enabled) + " " + Text(c.target_bucket) +
                            " " + Text(c.target_prefix);
    brix_bucket_logging_content_clear(&c);
    return out;
  };
  const Parse objects = [](const brx_list* b, int* rc) {
    brix_list_object_params p;
    brix_list_object_params_init(&p);
    const std::string defaults = std::to_string(p.max_ret) + "/" + std::to_string(p.truncated);
    *rc = brix_parse_list_objects(b, &p);
    std::string out = defaults + " next=" + Text(p.next_marker) +
                      " truncated=" + std::to_string(p.truncated);
    for (brx_list* n = p.object_list.next; n != &p.object_list; n = n->next) {
      auto* e = reinterpret_cast<brix_list_object_content*>(n);
      out += " [" + Text(e->key) + " " + Text(e->last_modified) + " " + Text(e->etag) + " " +
             Text(e->size) + " " + Text(e->owner_id) + " " + Text(e->owner_display_name) + "]";
    }
    out += " prefixes=" + Texts(&p.common_prefix_list);
    brix_list_object_params_clear(&p);
    return out;
  };
  const Parse buckets = [](const brx_list* b, int* rc) {
    brix_list_buckets_params p;
    brix_list_buckets_params_init(&p);
    *rc = brix_parse_list_buckets(b, &p);
    std::string out = "next=" + Text(p.next_marker) + " truncated=" + std::to_string(p.truncated) +
                      " owner=" + Text(p.owner_id) + "/" + Text(p.owner_display_name);
    for (brx_list* n = p.bucket_list.next; n != &p.bucket_list; n = n->next) {
      auto* e = reinterpret_cast<brix_bucket_entry*>(n);
      out += " [" + Text(e->name) + " " + Text(e->creation_date) + " " +
             Text(e->extranet_endpoint) + " " + Text(e->intranet_endpoint) + " " +
             Text(e->location) + " " + Text(e->storage_class) + "]";
    }
    brix_list_buckets_params_clear(&p);
    return out;
  };
  const Parse info = [](const brx_list* b, int* rc) {
    brix_bucket_info i = {};
    *rc = brix_parse_bucket_info(b, &i);
    const std::string out = Text(i.creation_date) + " " + Text(i.extranet_endpoint) + " " +
                            Text(i.intranet_endpoint) + " " + Text(i.location) + " " +
                            Text(i.owner_display_name) + " " + Text(i.owner_id) + " " +
                            Text(i.acl);
    brix_bucket_info_clear(&i);
    return out;
  };
  const Parse stat = [](const brx_list* b, int* rc) {
    brix_bucket_stat s = {1, 2, 3};
    *rc = brix_parse_bucket_stat(b, &s);
    return std::to_string(s.storage) + " " + std::to_string(s.object_count) + " " +
           std::to_string(s.multipart_upload_count);
  };
  const Parse website = [](const brx_list* b, int* rc) {
    brix_website_config w = {};
    *rc = brix_parse_bucket_website(b, &w);
    const std::string out = Text(w.suffix) + " " + Text(w.key);
    brix_website_config_clear(&w);
    return out;
  };
  const Parse referer = [](const brx_list* b, int* rc) {
    brix_referer_config r;
    brix_referer_config_init(&r);
    *rc = brix_parse_bucket_referer(b, &r);
    const std::string out = std::to_string(r.allow_empty_referer) + " " + Texts(&r.referer_list);
    brix_referer_config_clear(&r);
    return out;
  };
  const Parse cors = [](const brx_list* b, int* rc) {
    brx_list rules;
    brx_list_init(&rules);
    *rc = brix_parse_bucket_cors(b, &rules);
    std::string out;
    for (brx_list* n = rules.next; n != &rules; n = n->next) {
      auto* r = reinterpret_cast<brix_cors_rule*>(n);
      out += "[" + Texts(&r->allowed_origin_list) + " " + Texts(&r->allowed_method_list) + " " +
             Texts(&r->allowed_head_list) + " " + Texts(&r->expose_head_list) + " " +
             std::to_string(r->max_age_seconds) + "]";
    }
    brix_cors_rule_list_free(&rules);
    return out;
  };
  const Parse lifecycle = [](const brx_list* b, int* rc) {
    brx_list rules;
    brx_list_init(&rules);
    *rc = brix_parse_bucket_lifecycle(b, &rules);
    std::string out;
    for (brx_list* n = rules.next; n != &rules; n = n->next) {
      auto* r = reinterpret_cast<brix_lifecycle_rule*>(n);
      out += "[" + Text(r->id) + " " + Text(r->prefix) + " " + Text(r->status) + " " +
             std::to_string(r->days) + " " + Text(r->date) + " " + Text(r->created_before_date) +
             " " + std::to_string(r->abort_days) + " " + Text(r->abort_created_before_date) + "]";
    }
    brix_lifecycle_rule_list_free(&rules);
    return out;
  };
  const Parse deleted = [](const brx_list* b, int* rc) {
    brx_list keys;
    brx_list_init(&keys);
    *rc = brix_parse_delete_objects_result(b, &keys);
    const std::string out = Texts(&keys);
    brix_text_entry_list_free(&keys);
    return out;
  };
  const Parse created = [](const brx_list* b, int* rc) {
    brx_list publish, play;
    brx_list_init(&publish);
    brx_list_init(&play);
    *rc = brix_parse_create_live_channel(b, &publish, &play);
    const std::string out = Texts(&publish) + " " + Texts(&play);
    brix_text_entry_list_free(&publish);
    brix_text_entry_list_free(&play);
    return out;
  };
  const Parse channel = [](const brx_list* b, int* rc) {
    brix_live_channel_config c;
    brix_live_channel_config_init(&c);
    *rc = brix_parse_live_channel_info(b, &c);
    const std::string out = Text(c.description) + " " + Text(c.status) + " " +
                            Text(c.target_type) + " " + std::to_string(c.frag_duration) + " " +
                            std::to_string(c.frag_count) + " " + Text(c.play_list_name);
    brix_live_channel_config_clear(&c);
    return out;
  };
  const Parse channel_stat = [](const brx_list* b, int* rc) {
    brix_live_channel_stat s = {};
    *rc = brix_parse_live_channel_stat(b, &s);
    const std::string out =
        Text(s.status) + " " + Text(s.connected_time) + " " + Text(s.remote_addr) + " " +
        std::to_string(s.video_width) + "x" + std::to_string(s.video_height) + "@" +
        std::to_string(s.video_frame_rate) + " " + std::to_string(s.video_bandwidth) + " " +
        Text(s.video_codec) + " " + std::to_string(s.audio_bandwidth) + " " +
        std::to_string(s.audio_sample_rate) + " " + Text(s.audio_codec);
    brix_live_channel_stat_clear(&s);
    return out;
  };
  const Parse channels = [](const brx_list* b, int* rc) {
    brix_list_live_channel_params p;
    brix_list_live_channel_params_init(&p);
    *rc = brix_parse_list_live_channels(b, &p);
    std::string out = "next=" + Text(p.next_marker) + " truncated=" + std::to_string(p.truncated);
    for (brx_list* n = p.live_channel_list.next; n != &p.live_channel_list; n = n->next) {
      auto* e = reinterpret_cast<brix_live_channel_content*>(n);
      out += " [" + Text(e->name) + " " + Text(e->description) + " " + Text(e->status) + " " +
             Text(e->last_modified) + " " + Texts(&e->publish_url_list) + " " +
             Texts(&e->play_url_list) + "]";
    }
    brix_list_live_channel_params_clear(&p);
    return out;
  };
  const Parse history = [](const brx_list* b, int* rc) {
    brx_list records;
    brx_list_init(&records);
    *rc = brix_parse_live_channel_history(b, &records);
    std::string out;
    for (brx_list* n = records.next; n != &records; n = n->next) {
      auto* r = reinterpret_cast<brix_live_record*>(n);
      out += "[" + Text(r->start_time) + " " + Text(r->end_time) + " " + Text(r->remote_addr) + "]";
    }
    brix_live_record_list_free(&records);
    return out;
  };
  const std::string no_limit = std::to_string(kBrixNotSet);

  const Case kCases[] = {
      {"bucket access", acl, "<AccessControlPolicy><AccessControlList><Grant>public-read</Grant>"
                             "</AccessControlList></AccessControlPolicy>", "public-read"},
      {"bucket access, no grant", acl, "<AccessControlPolicy/>", "kept"},
      {"bucket location", location, "<LocationConstraint>cn-east</LocationConstraint>", "cn-east"},
      {"bucket capacity", capacity, "<BucketUserQos><StorageCapacity>10240</StorageCapacity>"
                                    "</BucketUserQos>", "10240"},
      {"bucket logging", logging,
       "<BucketLoggingStatus><LoggingEnabled><TargetBucket>b</TargetBucket><TargetPrefix>p/"
       "</TargetPrefix></LoggingEnabled></BucketLoggingStatus>", "1 b p/"},
      {"bucket logging, off", logging, "<BucketLoggingStatus/>", "0  "},
      {"object listing", objects,
       "<ListBucketResult><IsTruncated>true</IsTruncated><NextMarker>k2</NextMarker><Contents>"
       "<Key>k1</Key><LastModified>t1</LastModified><ETag>e1</ETag><Size>10</Size><Owner><ID>o"
       "</ID><DisplayName>n</DisplayName></Owner></Contents><Contents><Key>k2</Key></Contents>"
       "<CommonPrefixes><Prefix>a/</Prefix></CommonPrefixes><CommonPrefixes><Prefix>b/</Prefix>"
       "</CommonPrefixes></ListBucketResult>",
       "1000/1 next=k2 truncated=1 [k1 t1 e1 10 o n] [k2     ] prefixes=a/,b/"},
      {"object listing, false", objects,
       "<ListBucketResult><IsTruncated>FALSE</IsTruncated></ListBucketResult>",
       "1000/1 next= truncated=0 prefixes="},
      {"bucket listing", buckets,
       "<ListAllMyBucketsResult><IsTruncated>false</IsTruncated><NextMarker>m</NextMarker><Owner>"
       "<ID>42</ID><DisplayName>me</DisplayName></Owner><Buckets><Bucket><Name>b1</Name>"
       "<CreationDate>c1</CreationDate><ExtranetEndpoint>x1</ExtranetEndpoint><IntranetEndpoint>"
       "i1</IntranetEndpoint><Location>l1</Location><StorageClass>Standard</StorageClass>"
       "</Bucket><Bucket><Name>b2</Name></Bucket></Buckets></ListAllMyBucketsResult>",
       "next=m truncated=0 owner=42/me [b1 c1 x1 i1 l1 Standard] [b2     ]"},
      {"bucket information", info,
       "<BucketInfo><Bucket><CreationDate>c</CreationDate><ExtranetEndpoint>x</ExtranetEndpoint>"
       "<IntranetEndpoint>i</IntranetEndpoint><Location>l</Location><Owner><DisplayName>n"
       "</DisplayName><ID>7</ID></Owner><AccessControlList><Grant>private</Grant>"
       "</AccessControlList></Bucket></BucketInfo>", "c x i l n 7 private"},
      {"bucket statistics", stat,
       "<BucketStat><Storage>1099511627776</Storage><ObjectCount>5</ObjectCount>"
       "<MultipartUploadCount>0</MultipartUploadCount></BucketStat>", "1099511627776 5 0"},
      {"website", website,
       "<WebsiteConfiguration><IndexDocument><Suffix>i.html</Suffix></IndexDocument>"
       "<ErrorDocument><Key>e.html</Key></ErrorDocument></WebsiteConfiguration>", "i.html e.html"},
      {"referer", referer,
       "<RefererConfiguration><AllowEmptyReferer>trueish</AllowEmptyReferer><RefererList><Referer>"
       "a</Referer><Referer>b</Referer></RefererList></RefererConfiguration>", "1 a,b"},
      {"referer, TRUE is no true", referer,
       "<RefererConfiguration><AllowEmptyReferer>TRUE</AllowEmptyReferer></RefererConfiguration>",
       "0 "},
      {"CORS", cors,
       "<CORSConfiguration><CORSRule><AllowedOrigin>*</AllowedOrigin><AllowedMethod>GET"
       "</AllowedMethod><AllowedMethod>PUT</AllowedMethod><MaxAgeSeconds>100</MaxAgeSeconds>"
       "</CORSRule><CORSRule><AllowedHeader>h</AllowedHeader><ExposeHeader>e</ExposeHeader>"
       "</CORSRule></CORSConfiguration>",
       "[* GET,PUT   100][  h e " + no_limit + "]"},
      {"lifecycle", lifecycle,
       "<LifecycleConfiguration><Rule><ID>r</ID><Prefix>p</Prefix><Status>Enabled</Status>"
       "<Expiration><Days>30</Days></Expiration><AbortMultipartUpload><CreatedBeforeDate>d0"
       "</CreatedBeforeDate></AbortMultipartUpload></Rule><Rule><ID>s</ID><Expiration><Date>d1"
       "</Date><CreatedBeforeDate>d2</CreatedBeforeDate></Expiration><AbortMultipartUpload><Days>"
       "2</Days></AbortMultipartUpload></Rule></LifecycleConfiguration>",
       "[r p Enabled 30   " + no_limit + " d0][s   " + no_limit + " d1 d2 2 ]"},
      {"batch delete result", deleted,
       "<DeleteResult><Deleted><Key>a%2Fb.zip</Key></Deleted><Deleted><Key>c+d</Key></Deleted>"
       "</DeleteResult>", "a/b.zip,c d"},
      {"live channel creation", created,
       "<CreateLiveChannelResult><PublishUrls><Url>rtmp://p</Url></PublishUrls><PlayUrls><Url>"
       "http://a</Url><Url>http://b</Url></PlayUrls></CreateLiveChannelResult>",
       "rtmp://p http://a,http://b"},
      {"live channel information", channel,
       "<LiveChannelConfiguration><Description>d</Description><Status>disabled</Status><Target>"
       "<Type>HLS</Type><FragDuration>2</FragDuration><FragCount>4</FragCount><PlaylistName>p.m3u8"
       "</PlaylistName></Target></LiveChannelConfiguration>", "d disabled HLS 2 4 p.m3u8"},
      {"live channel information, defaults", channel,
       "<LiveChannelConfiguration></LiveChannelConfiguration>", " enabled HLS 5 3 playlist.m3u8"},
      {"live channel status", channel_stat,
       "<LiveChannelStat><Status>Live</Status><ConnectedTime>t</ConnectedTime><RemoteAddr>1.2.3.4"
       "</RemoteAddr><Video><Width>1280</Width><Height>720</Height><FrameRate>30</FrameRate>"
       "<Bandwidth>900</Bandwidth><Codec>H264</Codec></Video><Audio><Bandwidth>64</Bandwidth>"
       "<SampleRate>44100</SampleRate><Codec>AAC</Codec></Audio></LiveChannelStat>",
       "Live t 1.2.3.4 1280x720@30 900 H264 64 44100 AAC"},
      {"live channel listing", channels,
       "<ListLiveChannelResult><IsTruncated>true</IsTruncated><NextMarker>c2</NextMarker>"
       "<LiveChannel><Name>c1</Name><Description>d</Description><Status>enabled</Status>"
       "<LastModified>m</LastModified><PublishUrls><Url>rtmp://p</Url></PublishUrls><PlayUrls>"
       "<Url>http://q</Url></PlayUrls></LiveChannel><LiveChannel><Name>c2</Name></LiveChannel>"
       "</ListLiveChannelResult>",
       "next=c2 truncated=1 [c1 d enabled m rtmp://p http://q] [c2     ]"},
      {"live channel history", history,
       "<LiveChannelHistory><LiveRecord><StartTime>s1</StartTime><EndTime>e1</EndTime><RemoteAddr>"
       "a1</RemoteAddr></LiveRecord><LiveRecord><StartTime>s2</StartTime></LiveRecord>"
       "</LiveChannelHistory>", "[s1 e1 a1][s2  ]"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    Body body(c.body);
    int rc = -1;
    EXPECT_EQ(c.read, c.parse(&body.list, &rc));
    EXPECT_EQ(BRX_OK, rc);
    // The same parse of an empty and of an unparsable body.
    for (const char* bad : {"", "not xml", "<a><b></a>"}) {
      Body refused(bad);
      c.parse(&refused.list, &rc);
      EXPECT_EQ(BRX_ERR_XML, rc) << bad;
    }
  }
  // A refused body leaves the targets as they were.
  Body refused("<a><b></a>");
  int rc = 0;
  EXPECT_EQ("kept", acl(&refused.list, &rc));
  EXPECT_EQ("9", capacity(&refused.list, &rc));
  EXPECT_EQ("1 2 3", stat(&refused.list, &rc));
  EXPECT_EQ("1000/1 next= truncated=1 prefixes=", objects(&refused.list, &rc));
}

}  // namespace
