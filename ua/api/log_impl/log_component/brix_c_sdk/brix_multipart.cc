/*
 * Carries out multipart uploads: starting, listing, sending or copying parts, completing and
 * aborting, plus a whole-file upload that can resume. Each single request fills a brix_operation
 * and passes it to brix_run_operation_with_tables with a callback that adds the query and headers.
 * The start and list calls then parse the XML answer into the caller's output. An upload id ties
 * the steps together: it comes from the start call, goes with every part, and ends with completion
 * or abort.
 */
#include "ua/api/log_impl/log_component/brix_c_sdk/brix_multipart.h"

#include <inttypes.h>
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <initializer_list>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "ua/api/log_impl/log_component/brix_c_sdk/brix_content_type.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brix_operation.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brix_util.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brix_xml.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_define.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_file.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_log.h"

namespace {

// The default page size for both listings, parts and uploads; a caller may change it in the params
// before the request.
constexpr int kListPageParts = 1000;

// Passed to AddUploadQuery as an untyped context pointer. It lives on the stack of the calling
// function, so it must not be kept after the request returns.
struct PartQuery {
  const char* upload_id;
  int part_number;  // 0: none
};

// The shared query callback for requests on an existing upload. Abort and complete pass part
// number 0 and so send only "uploadId"; a part upload with number 7 also sends "partNumber=7".
void AddUploadQuery(brix_operation* op, const void* context) {
  const PartQuery* q = static_cast<const PartQuery*>(context);
  brx_table_add(op->params, "uploadId", q->upload_id);
  if (q->part_number > 0) {
    char number[16];
    snprintf(number, sizeof(number), "%d", q->part_number);
    brx_table_add(op->params, "partNumber", number);
  }
}

// Sets only what the requests here have in common. Body source, progress and checks keep the
// defaults of brix_operation until the caller sets them.
brix_operation ObjectOp(int method, const char* bucket, const char* key,
                        brx_table* resp_headers, brx_list* resp_body) {
  brix_operation op;
  op.method = method;
  op.bucket = bucket;
  op.key = key;
  op.resp_headers = resp_headers;
  op.resp_body = resp_body;
  return op;
}

// A parse failure of a successful answer becomes the parser's code.
void FailParse(int result, brx_status* s) {
  // A good parse leaves the status as the request made it, so this can be called without testing
  // the result first.
  if (result == BRX_OK || !s) return;
  s->code = result;
  brx_str_set(s->error_code, "ParseXmlError");
  brx_str_clear(s->error_msg);
}

// Missing or non-numeric text counts as 0, which is below the first valid part number, so
// SortCompletion drops such an entry.
int PartNumber(const brix_complete_part* p) {
  return atoi(brx_str_data(&p->part_number) ? p->part_number.data : "0");
}

}  // namespace

brix_list_parts_params* brix_list_parts_params_create() {
  brix_list_parts_params* p = new (std::nothrow) brix_list_parts_params();
  if (!p) return nullptr;
  // An empty marker asks for the listing from its start.
  brx_str_set(&p->part_number_marker, "");
  p->max_parts = kListPageParts;
  // Starts as 1 so that a loop testing it before the first request still runs; each parsed page
  // then overwrites it.
  p->truncated = 1;
  brx_list_init(&p->parts);
  return p;
}

// The strings are members held by value, so they are cleared rather than freed, and the listed
// entries go before the struct that holds their list head.
void brix_list_parts_params_free(brix_list_parts_params* p) {
  if (!p) return;
  brx_str_clear(&p->part_number_marker);
  brx_str_clear(&p->next_part_number_marker);
  brix_list_part_list_free(&p->parts);
  delete p;
}

brix_list_multipart_upload_params* brix_list_multipart_upload_params_create() {
  brix_list_multipart_upload_params* p =
      new (std::nothrow) brix_list_multipart_upload_params();
  if (!p) return nullptr;
  // These four are sent with the request and start as empty text, meaning no filter and no
  // starting point. The two next markers are outputs and are not set here.
  for (brx_str* text : {&p->prefix, &p->delimiter, &p->key_marker,
                        &p->upload_id_marker}) {
    brx_str_set(text, "");
  }
  p->max_ret = kListPageParts;
  p->truncated = 1;
  brx_list_init(&p->upload_list);
  return p;
}

void brix_list_multipart_upload_params_free(
    brix_list_multipart_upload_params* p) {
  if (!p) return;
  // Covers the two next markers as well, since parsing an answer fills them.
  for (brx_str* text : {&p->prefix, &p->delimiter, &p->key_marker,
                        &p->upload_id_marker, &p->next_key_marker,
                        &p->next_upload_id_marker}) {
    brx_str_clear(text);
  }
  brix_list_multipart_upload_list_free(&p->upload_list);
  delete p;
}

// Starts an upload and writes its id to `upload_id`. The id is touched only if the request
// succeeds, so after a failed request the caller's old text is still there.
brx_status* brix_init_multipart(const brix_request_options* options,
                                const char* bucket, const char* key,
                                brx_str* upload_id, brx_table* headers,
                                brx_table* resp_headers) {
  brx_list body;
  brx_list_init(&body);
  brix_operation op = ObjectOp(BRX_HTTP_POST, bucket, key, resp_headers, &body);
  brx_status* s = brix_run_operation_with_tables(
      options, op, headers, nullptr, 1, [](brix_operation* o, const void*) {
        brx_table_add(o->params, "uploads", "");
        // There is no local file at this point, so the type comes from the object key, unless the
        // headers already hold one.
        brix_set_content_type(nullptr, o->key, o->headers);
      });
  if (brx_status_is_ok(s)) {
    // Emptied before parsing so that an old id cannot pass the emptiness test below as if the
    // service had just sent it.
    brx_str_clear(upload_id);
    int result = brix_parse_initiate_multipart_result(&body, upload_id);
    // Well-formed XML without an id still counts as a failure, because no later call could name
    // the upload.
    if (result == BRX_OK && brx_str_is_empty(upload_id)) result = BRX_ERR_XML;
    FailParse(result, s);
  }
  brx_buf_list_free(&body);
  return s;
}

brx_status* brix_abort_multipart(const brix_request_options* options,
                                 const char* bucket, const char* key,
                                 const char* upload_id,
                                 brx_table* resp_headers) {
  PartQuery query = {upload_id, 0};
  return brix_run_operation_with_tables(
      options, ObjectOp(BRX_HTTP_DELETE, bucket, key, resp_headers, nullptr),
      nullptr, nullptr, 1, AddUploadQuery, &query);
}

// Fetches one page only. To go on, the caller moves next_part_number_marker into
// part_number_marker and empties the part list, as brix_collect_uploaded_parts does.
brx_status* brix_list_parts(const brix_request_options* options,
                            const char* bucket, const char* key,
                            const char* upload_id,
                            brix_list_parts_params* params,
                            brx_table* resp_headers) {
  brx_list body;
  brx_list_init(&body);
  brix_operation op = ObjectOp(BRX_HTTP_GET, bucket, key, resp_headers, &body);
  // The callback is a plain function pointer and cannot capture, so the id and the params travel
  // together in this local struct.
  struct ListQuery {
    const char* upload_id;
    const brix_list_parts_params* params;
  } query = {upload_id, params};
  brx_status* s = brix_run_operation_with_tables(
      options, op, nullptr, nullptr, 3,
      [](brix_operation* o, const void* context) {
        const ListQuery* q = static_cast<const ListQuery*>(context);
        char max_parts[16];
        snprintf(max_parts, sizeof(max_parts), "%d", q->params->max_parts);
        brx_table_add(o->params, "uploadId", q->upload_id);
        brx_table_add(o->params, "max-parts", max_parts);
        brx_table_add(o->params, "part-number-marker",
                      brx_str_data(&q->params->part_number_marker)
                          ? q->params->part_number_marker.data
                          : "");
      },
      &query);
  if (brx_status_is_ok(s)) {
    // Parsing writes straight into params; when the request itself fails, the page, marker and
    // truncated flag are left as they were.
    FailParse(brix_parse_list_parts_result(&body, &params->parts,
                                           &params->next_part_number_marker,
                                           &params->truncated),
              s);
  }
  brx_buf_list_free(&body);
  return s;
}

brx_status* brix_list_multipart_uploads(
    const brix_request_options* options, const char* bucket,
    brix_list_multipart_upload_params* params, brx_table* resp_headers) {
  brx_list body;
  brx_list_init(&body);
  // Uploads are listed for the whole bucket, so the operation carries no key; a narrower listing
  // goes through the prefix parameter.
  brix_operation op = ObjectOp(BRX_HTTP_GET, bucket, nullptr, resp_headers, &body);
  brx_status* s = brix_run_operation_with_tables(
      options, op, nullptr, nullptr, 6,
      [](brix_operation* o, const void* context) {
        const brix_list_multipart_upload_params* p =
            static_cast<const brix_list_multipart_upload_params*>(context);
        char max_uploads[16];
        snprintf(max_uploads, sizeof(max_uploads), "%d", p->max_ret);
        // The same parameter name that starts an upload with POST; the GET method makes it a
        // listing.
        brx_table_add(o->params, "uploads", "");
        brx_table_add(o->params, "prefix", brx_str_data(&p->prefix) ? p->prefix.data : "");
        brx_table_add(o->params, "delimiter",
                      brx_str_data(&p->delimiter) ? p->delimiter.data : "");
        brx_table_add(o->params, "key-marker",
                      brx_str_data(&p->key_marker) ? p->key_marker.data : "");
        brx_table_add(o->params, "upload-id-marker",
                      brx_str_data(&p->upload_id_marker) ? p->upload_id_marker.data
                                                         : "");
        brx_table_add(o->params, "max-uploads", max_uploads);
      },
      params);
  if (brx_status_is_ok(s)) {
    FailParse(brix_parse_list_multipart_upload_result(
                  &body, &params->upload_list, &params->next_key_marker,
                  &params->next_upload_id_marker, &params->truncated),
              s);
  }
  brx_buf_list_free(&body);
  return s;
}

// Turns the part list into an XML body and posts it with the upload id. `parts` is only read and
// stays with the caller, and the entries go out as given, so the caller must sort them first.
brx_status* brix_complete_multipart(const brix_request_options* options,
                                    const char* bucket, const char* key,
                                    const char* upload_id, const brx_list* parts,
                                    brx_table* headers, brx_table* params,
                                    brx_table* resp_headers,
                                    brx_list* resp_body) {
  brx_list body;
  brx_list_init(&body);
  if (brix_build_complete_multipart_upload_body_list(parts, &body) != BRX_OK) {
    return brix_status_error(BRX_ERR_XML, "UnknownError");
  }
  brix_operation op =
      ObjectOp(BRX_HTTP_POST, bucket, key, resp_headers, resp_body);
  op.buffers = &body;
  // Part number 0 keeps "partNumber" out of the query, since this request concerns the upload as a
  // whole.
  PartQuery query = {upload_id, 0};
  brx_status* s = brix_run_operation_with_tables(
      options, op, headers, params, 2,
      [](brix_operation* o, const void* context) {
        AddUploadQuery(o, context);
        brx_table_add(o->headers, "Content-Type",
                      "application/x-www-form-urlencoded");
      },
      &query);
  brx_buf_list_free(&body);
  return s;
}

// Sends one part from memory. The buffers belong to the caller and are not released here, unlike
// the bodies other calls build for themselves.
brx_status* brix_put_part_from_buffer(const brix_request_options* options,
                                      const char* bucket, const char* key,
                                      const char* upload_id, int part_number,
                                      brx_list* buffers,
                                      brx_progress_fn progress,
                                      brx_table* headers, brx_table* params,
                                      brx_table* resp_headers,
                                      brx_list* resp_body) {
  brix_operation op = ObjectOp(BRX_HTTP_PUT, bucket, key, resp_headers, resp_body);
  op.buffers = buffers;
  op.progress = progress;
  op.check = BRIX_CHECK_SENT;
  PartQuery query = {upload_id, part_number};
  return brix_run_operation_with_tables(options, op, headers, params, 2,
                                        AddUploadQuery, &query);
}

// Same request as the buffer variant, but the body is a range of a local file, so the part need
// not be loaded by the caller. The answer's headers matter here: the part's ETag is needed for
// completion.
brx_status* brix_put_part_from_file(const brix_request_options* options,
                                    const char* bucket, const char* key,
                                    const char* upload_id, int part_number,
                                    const brix_upload_file* file,
                                    brx_progress_fn progress,
                                    brx_table* headers, brx_table* params,
                                    brx_table* resp_headers,
                                    brx_list* resp_body) {
  brix_operation op = ObjectOp(BRX_HTTP_PUT, bucket, key, resp_headers, resp_body);
  op.file_range = file;
  op.progress = progress;
  op.check = BRIX_CHECK_SENT;
  PartQuery query = {upload_id, part_number};
  return brix_run_operation_with_tables(options, op, headers, params, 2,
                                        AddUploadQuery, &query);
}

// Fills a part from an object the service already stores. No body is sent; two headers name the
// source and the bytes to take.
brx_status* brix_copy_part(const brix_request_options* options,
                           const brix_upload_part_copy_params* copy,
                           brx_table* headers, brx_table* resp_headers) {
  brix_operation op = ObjectOp(BRX_HTTP_PUT, copy->dest_bucket, copy->dest_key,
                               resp_headers, nullptr);
  return brix_run_operation_with_tables(
      options, op, headers, nullptr, 2,
      [](brix_operation* o, const void* context) {
        const brix_upload_part_copy_params* c =
            static_cast<const brix_upload_part_copy_params*>(context);
        PartQuery query = {c->upload_id, c->part_number};
        AddUploadQuery(o, &query);
        // Bucket "b" and key "k" give "/b/k". A start of 0 and an end of 99 give "bytes=0-99", so
        // range_end is written exactly as the caller set it.
        char* source = brx_format("/%s/%s", c->source_bucket, c->source_key);
        char* range = brx_format("bytes=%" PRId64 "-%" PRId64, c->range_start,
                                 c->range_end);
        brx_table_add(o->headers, "x-brix-copy-source", source ? source : "");
        brx_table_add(o->headers, "x-brix-copy-source-range",
                      range ? range : "");
        free(source);
        free(range);
      },
      copy);
}

// Follows the listing page by page, then adds the parts to `parts` in ascending order without
// repeats. Nothing is appended and `count` is not written unless every page was fetched, so a
// failure leaves the caller's list as it was.
brx_status* brix_collect_uploaded_parts(const brix_request_options* options,
                                        const char* bucket, const char* key,
                                        const char* upload_id, brx_list* parts,
                                        int* count) {
  std::vector<std::pair<int, std::string>> found;
  brix_list_parts_params* page = brix_list_parts_params_create();
  if (!page) return brix_status_error(-1, "CreateQueueFail");
  brx_status* s = nullptr;
  for (;;) {
    // Drops the status of the page before; only the last one is returned.
    brx_status_free(s);
    s = brix_list_parts(options, bucket, key, upload_id, page, nullptr);
    if (!brx_status_is_ok(s)) break;
    for (brx_list* n = page->parts.next; n != &page->parts; n = n->next) {
      // The cast from node to entry works only while the list node is the first member of the
      // entry.
      const brix_list_part* p = reinterpret_cast<const brix_list_part*>(n);
      // Entries beyond the limit are skipped, which bounds memory however much the service lists.
      if (found.size() < static_cast<size_t>(kBrixMaxParts)) {
        found.emplace_back(atoi(brx_str_data(&p->part_number)
                                    ? p->part_number.data
                                    : "0"),
                           brx_str_data(&p->etag) ? p->etag.data : "");
      }
    }
    // Number and ETag have been copied into `found`, so the page can be emptied before the next
    // request fills it again.
    brix_list_part_list_free(&page->parts);
    // A page that names no further marker cannot be continued.
    if (!page->truncated || brx_str_is_empty(&page->next_part_number_marker) ||
        found.size() >= static_cast<size_t>(kBrixMaxParts)) {
      break;
    }
    brx_str_copy(&page->part_number_marker, &page->next_part_number_marker);
    // Cleared so that a following page without a marker ends the loop instead of reusing this one.
    brx_str_clear(&page->next_part_number_marker);
  }
  brix_list_parts_params_free(page);
  if (!brx_status_is_ok(s)) return s;
  // A listing that repeats a number keeps its first entry.
  std::stable_sort(found.begin(), found.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  // The stable sort keeps equal numbers in arrival order: (2,a), (1,b), (2,c) becomes (1,b),
  // (2,a), (2,c), and removing neighbours with the same number leaves (1,b), (2,a).
  found.erase(std::unique(found.begin(), found.end(),
                          [](const auto& a, const auto& b) {
                            return a.first == b.first;
                          }),
              found.end());
  for (const auto& part : found) {
    brix_complete_part_append(parts, part.first, part.second.c_str());
  }
  *count = static_cast<int>(found.size());
  return s;
}

namespace {

// Part numbers in the completion list, sorted.
std::vector<int> ListedNumbers(const brx_list* parts) {
  // The numbers keep the order of the list. They come out ascending because
  // brix_collect_uploaded_parts appended them that way, and the binary search in the upload loop
  // depends on it.
  std::vector<int> numbers;
  for (const brx_list* n = parts->next; n != parts; n = n->next) {
    numbers.push_back(PartNumber(reinterpret_cast<const brix_complete_part*>(n)));
  }
  return numbers;
}

// Rebuilds `parts` sorted by number; listed numbers past `last` are dropped.
void SortCompletion(brx_list* parts, int last) {
  // Parts sent in this run stand behind those listed earlier: 1 and 3 from the service plus a new
  // 2 read 1, 3, 2. The pointers are gathered first because the links are about to be rewritten.
  std::vector<brix_complete_part*> entries;
  for (brx_list* n = parts->next; n != parts; n = n->next) {
    entries.push_back(reinterpret_cast<brix_complete_part*>(n));
  }
  std::stable_sort(entries.begin(), entries.end(),
                   [](const brix_complete_part* a, const brix_complete_part* b) {
                     return PartNumber(a) < PartNumber(b);
                   });
  brx_list dropped;
  brx_list_init(&dropped);
  // Resets the head and so cuts off every entry; from here until it is appended again, an entry is
  // reachable only through the vector.
  brx_list_init(parts);
  for (brix_complete_part* p : entries) {
    const int number = PartNumber(p);
    brix_entry_list_append(number >= 1 && number <= last ? parts : &dropped, &p->node);
  }
  // Frees the rejected entries; with `last` 3, a listed part 4 ends here. The kept ones still
  // belong to the caller's list.
  brix_complete_part_list_free(&dropped);
}

}  // namespace

// Uploads a file in parts, or resumes when `upload_id` already holds an id. Listed parts are
// skipped by number alone, so a resume needs the same file and part size as before. No failure
// aborts the upload, so a caller that keeps the id can call again.
brx_status* brix_upload_file_in_parts(const brix_request_options* options,
                                      const char* bucket, const char* key,
                                      brx_str* upload_id, const char* filename,
                                      int64_t part_size, brx_table* headers) {
  brx_list parts;
  brx_list_init(&parts);
  brx_status* s = nullptr;
  // A new id is written into the caller's string, which is what makes a later resume possible. The
  // caller's headers are not used here; they go with the completion request.
  if (brx_str_is_empty(upload_id)) {
    brx_table* empty = brx_table_create(1);
    s = brix_init_multipart(options, bucket, key, upload_id, empty, nullptr);
    brx_table_free(empty);
  } else {
    int count = 0;
    s = brix_collect_uploaded_parts(options, bucket, key, upload_id->data,
                                    &parts, &count);
  }
  if (!brx_status_is_ok(s)) {
    brix_complete_part_list_free(&parts);
    return s;
  }
  brx_status_free(s);
  s = nullptr;

  // The file is opened only to learn its size, and the buffer is freed at once; each part later
  // names the file by path.
  brx_file_buf* fb = brx_file_buf_create();
  int result = fb ? brx_open_file_for_read(filename, fb) : BRX_ERR_NO_MEMORY;
  const int64_t size = result == BRX_OK ? fb->file_last : 0;
  brx_file_buf_free(fb);
  if (result != BRX_OK) {
    brix_complete_part_list_free(&parts);
    return brix_status_error(result, "OpenFileFail");
  }
  // Keeps the division below from dividing by zero or a negative size. The fitting step may then
  // change the value, so the part count must be worked out after it.
  if (part_size < 1) part_size = 1;
  brix_fit_part_size(size, &part_size);
  // Rounds up: 250 bytes in parts of 100 give (250 + 99) / 100 = 3, and 200 bytes give 2. An empty
  // file would give 0, so it is sent as one empty part.
  const int last = size == 0 ? 1 : static_cast<int>((size + part_size - 1) / part_size);

  // Every number the service has not listed is sent, whatever came before.
  const std::vector<int> listed = ListedNumbers(&parts);
  brix_upload_file* range = brix_upload_file_create();
  brx_str_set(range ? range->filename : nullptr, filename);
  for (int number = 1; number <= last && range; ++number) {
    if (std::binary_search(listed.begin(), listed.end(), number)) continue;
    // Part 3 with a part size of 100 starts at 200 and ends at 300, where part 4 would start. The
    // product is 64-bit because part_size is. The end is not cut to the file size here, so for the
    // last part it can lie beyond it.
    range->start = (number - 1) * part_size;
    range->end = range->start + part_size;
    // A fresh table for each part, so the ETag read below can only come from this part's answer.
    brx_table* answer = brx_table_create(3);
    s = brix_put_part_from_file(options, bucket, key, upload_id->data, number,
                                range, nullptr, nullptr, nullptr, answer,
                                nullptr);
    if (brx_status_is_ok(s)) {
      // Only a part the service accepted enters the completion list, together with the ETag it
      // answered with.
      brix_complete_part_append(&parts, number, brx_table_get(answer, "ETag"));
    }
    brx_table_free(answer);
    // The failed status stays in `s`, which skips the completion below and becomes the return
    // value.
    if (!brx_status_is_ok(s)) break;
    brx_status_free(s);
    s = nullptr;
  }
  brix_upload_file_free(range);
  if (!s) {
    // Must come before completion: it puts resumed and new parts in one ascending order and
    // removes numbers that this file's part count does not reach.
    SortCompletion(&parts, last);
    s = brix_complete_multipart(options, bucket, key, upload_id->data, &parts,
                                headers, nullptr, nullptr, nullptr);
  }
  brix_complete_part_list_free(&parts);
  return s;
}
