#include "ua/api/log_impl/log_component/brix_c_sdk/brix_multipart.h"

#include <stdint.h>
#include <stdio.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/scoped_temp_dir.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brix_testing.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brix_work_queue.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brix_xml.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_define.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_transport.h"

namespace brix_multipart_test {

using brix_testing::Options;
using brix_testing::Status;
using brix_testing::Text;
using Request = kiv_test::BrixStandinProcess::Request;

// gtest builds a new fixture for each test, so stored objects, upload ids and the journal start
// empty. The exact request counts in the tests depend on that.
class BrixMultipartTest : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite, not once per test.
  static void SetUpTestSuite() { ASSERT_EQ(brx_http_global_start(), BRX_OK); }
  void SetUp() override {
    ASSERT_GT(standin_.port(), 0);
    options_ = brix_testing::MakeOptions(standin_.endpoint());
  }
  // Uses EXPECT because gtest's ASSERT macros cannot be used in a function that returns a value. A
  // failed initiation is therefore recorded and the test goes on. Each call adds one request to
  // the journal, which the counts below include.
  std::string Initiate(const char* key) {
    brx_str id = {0, nullptr};
    Status s(brix_init_multipart(options_.get(), "b", key, &id, nullptr, nullptr));
    EXPECT_EQ(s->code, 200);
    std::string text = Text(&id);
    brx_str_clear(&id);
    return text;
  }
  // Sends one part from memory; its ETag.
  std::string PutPart(const char* key, const std::string& id, int number,
                      const std::string& data) {
    brx_list body;
    brix_testing::SetBody(&body, data);
    brx_table* answer = brx_table_create(4);
    Status s(brix_put_part_from_buffer(options_.get(), "b", key, id.c_str(),
                                       number, &body, nullptr, nullptr, nullptr,
                                       answer, nullptr));
    EXPECT_EQ(s->code, 200);
    // The lookup gives null when the answer has no ETag, and a std::string must not be built from
    // null. The text is taken before the table is freed.
    const char* etag = brx_table_get(answer, "ETag");
    std::string text = etag ? etag : "";
    brx_table_free(answer);
    return text;
  }
  // Has the service write the object to a file and compares that file with the expected bytes; a
  // failed dump counts as not equal. `resource` is the bucket and key as a path, such as "/b/k".
  // Both files are reused by the next call, so a result holds only for the moment of the call.
  bool StoredEquals(const std::string& resource, const std::string& data) {
    brix_testing::WriteFile(dir_.File("expected"), data);
    return standin_.Dump(resource, dir_.File("stored")) &&
           kiv_test::FilesEqualByCmp(dir_.File("stored"), dir_.File("expected"));
  }
  kiv_test::ScopedTempDir dir_;
  kiv_test::BrixStandinProcess standin_;
  Options options_;
};

TEST_F(BrixMultipartTest, CompletionSendsThePartsInListOrderAsAForm) {
  const std::string id = Initiate("obj.txt");
  ASSERT_FALSE(id.empty());
  const std::string one = brix_testing::Pattern(4000, 1);
  const std::string two = brix_testing::Pattern(3000, 2);
  const std::string e1 = PutPart("obj.txt", id, 1, one);
  const std::string e2 = PutPart("obj.txt", id, 2, two);
  // The stand-in refuses a list out of order: the body keeps list order.
  brx_list reversed;
  brx_list_init(&reversed);
  brix_complete_part_append(&reversed, 2, e2.c_str());
  brix_complete_part_append(&reversed, 1, e1.c_str());
  // The refusal must leave the upload open, because the second completion below uses the same id
  // and has to succeed.
  Status refused(brix_complete_multipart(options_.get(), "b", "obj.txt",
                                         id.c_str(), &reversed, nullptr,
                                         nullptr, nullptr, nullptr));
  EXPECT_EQ(refused->code, 400);
  EXPECT_EQ(Text(refused->error_code), "InvalidPartOrder");
  brix_complete_part_list_free(&reversed);

  brx_list parts;
  brx_list_init(&parts);
  brix_complete_part_append(&parts, 1, e1.c_str());
  brix_complete_part_append(&parts, 2, e2.c_str());
  brx_table* headers = brx_table_create(2);
  // A type the completion must not keep: the last journal entry has to show the form type in its
  // place.
  brx_table_add(headers, "Content-Type", "text/plain");
  brx_list answer;
  brx_list_init(&answer);
  Status done(brix_complete_multipart(options_.get(), "b", "obj.txt", id.c_str(),
                                      &parts, headers, nullptr, nullptr, &answer));
  EXPECT_EQ(done->code, 200);
  // The answer body is a list of buffers, so it is joined first; the searched word could otherwise
  // be split between two of them.
  EXPECT_NE(brix_testing::Joined(&answer).find("CompleteMultipartUploadResult"),
            std::string::npos);
  brx_buf_list_free(&answer);
  brix_complete_part_list_free(&parts);
  brx_table_free(headers);
  std::vector<Request> requests = standin_.Journal();
  // Initiation, two parts, the refused completion and the accepted one, in that order. Index 0 is
  // thus the initiation and index 4 the accepted completion.
  ASSERT_EQ(requests.size(), 5u);
  EXPECT_EQ(requests[0].Header("content-type"), "text/plain");  // from the key
  EXPECT_TRUE(requests[0].HasParam("uploads"));
  EXPECT_EQ(requests[1].Param("partNumber"), "1");
  EXPECT_EQ(requests[4].Header("content-type"),
            "application/x-www-form-urlencoded");
  EXPECT_EQ(requests[4].Param("uploadId"), id);
  EXPECT_TRUE(StoredEquals("/b/obj.txt", one + two));
}

TEST_F(BrixMultipartTest, FilePartsClampToTheFileAndCrcIsChecked) {
  const std::string data = brix_testing::Pattern(1000);
  const std::string file = dir_.File("source");
  brix_testing::WriteFile(file, data);
  const std::string id = Initiate("k");
  brix_upload_file* range = brix_upload_file_create();
  brx_str_set(range->filename, file.c_str());
  // The file has 1000 bytes, so the end of 5000 is cut to 1000 and bytes 600 to 999 are sent. That
  // is the body length of 400 checked below, and the stored object equals the data from offset 600
  // on.
  range->start = 600;
  range->end = 5000;
  brx_table* answer = brx_table_create(4);
  Status s(brix_put_part_from_file(options_.get(), "b", "k", id.c_str(), 1,
                                   range, nullptr, nullptr, nullptr, answer,
                                   nullptr));
  EXPECT_EQ(s->code, 200);
  brx_list parts;
  brx_list_init(&parts);
  brix_complete_part_append(&parts, 1, brx_table_get(answer, "ETag"));
  Status done(brix_complete_multipart(options_.get(), "b", "k", id.c_str(),
                                      &parts, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(done->code, 200);
  brix_complete_part_list_free(&parts);
  EXPECT_TRUE(StoredEquals("/b/k", data.substr(600)));
  std::vector<Request> requests = standin_.Journal();
  // Initiation, the part and the completion; index 1 is the part.
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[1].body_length, 400);

  // A missing file sends nothing.
  brx_str_set(range->filename, dir_.File("missing").c_str());
  // The invented upload id "x" does not matter, since the call ends when the file cannot be
  // opened. The journal was emptied by the read above, so it must still be empty afterwards.
  Status missing(brix_put_part_from_file(options_.get(), "b", "k", "x", 1, range,
                                         nullptr, nullptr, nullptr, nullptr,
                                         nullptr));
  EXPECT_EQ(missing->code, BRX_ERR_FILE_OPEN);
  EXPECT_EQ(Text(missing->error_code), "OpenFileFail");
  EXPECT_TRUE(standin_.Journal().empty());
  brix_upload_file_free(range);
  brx_table_free(answer);

  // An answer with another CRC-64 fails though the status was 200.
  const std::string id2 = Initiate("k");
  ASSERT_TRUE(standin_.Command("fault bad_crc 1"));
  brx_list body;
  brix_testing::SetBody(&body, data);
  Status bad(brix_put_part_from_buffer(options_.get(), "b", "k", id2.c_str(), 1,
                                       &body, nullptr, nullptr, nullptr, nullptr,
                                       nullptr));
  EXPECT_EQ(bad->code, BRX_ERR_CRC_MISMATCH);
  EXPECT_EQ(Text(bad->error_code), "InconsistentError");
  // The service itself answered 200, so the error comes from the client comparing checksums after
  // the transfer. A caller must look at the returned status and not only at what the service
  // reported.
  EXPECT_EQ(standin_.Journal().back().status, 200);
}

TEST_F(BrixMultipartTest, CollectFollowsThePagesAndSorts) {
  const std::string id = Initiate("k");
  // Six entries let part numbers 1 to 5 serve as indexes; entry 0 stays unused.
  std::vector<std::string> etags(6);
  // The parts go up out of order, so an ascending result cannot simply be the order of sending.
  for (int number : {5, 1, 3, 2, 4}) {
    etags[number] = PutPart("k", id, number, brix_testing::Pattern(100, number));
  }
  // Drops the initiation and the five part uploads, leaving only listing requests for the page
  // checks.
  standin_.Journal();
  brx_list parts;
  brx_list_init(&parts);
  int count = 0;
  Status s(brix_collect_uploaded_parts(options_.get(), "b", "k", id.c_str(),
                                       &parts, &count));
  EXPECT_EQ(s->code, 200);
  EXPECT_EQ(count, 5);
  int expected = 1;
  // The list is circular and `parts` is its head without data, so the walk ends when it is back at
  // the head. The cast works because the list node sits at the start of the entry.
  for (brx_list* n = parts.next; n != &parts; n = n->next, ++expected) {
    const brix_complete_part* p = reinterpret_cast<const brix_complete_part*>(n);
    EXPECT_EQ(Text(&p->part_number), std::to_string(expected));
    EXPECT_EQ(Text(&p->etag), etags[expected]);
  }
  brix_complete_part_list_free(&parts);
  std::vector<Request> pages = standin_.Journal();
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_EQ(pages[0].Param("part-number-marker"), "");
  EXPECT_EQ(pages[0].Param("max-parts"), "1000");
  EXPECT_EQ(pages[1].Param("part-number-marker"), "2");
  EXPECT_EQ(pages[2].Param("part-number-marker"), "4");

  // An id the service does not know ends it with that page's status.
  Status unknown(brix_collect_uploaded_parts(options_.get(), "b", "k", "none",
                                             &parts, &count));
  EXPECT_EQ(unknown->code, 404);
  EXPECT_EQ(Text(unknown->error_code), "NoSuchUpload");

  // A page that says truncated but names no next marker ends the listing.
  ASSERT_TRUE(standin_.Command("fault no_marker 1"));
  standin_.Journal();
  Status endless(brix_collect_uploaded_parts(options_.get(), "b", "k",
                                             id.c_str(), &parts, &count));
  ASSERT_TRUE(standin_.Command("clear"));
  EXPECT_EQ(endless->code, 200);
  EXPECT_EQ(count, 0);
  // Exactly one request: with no new marker, asking again would start from the same place and
  // could go on without end.
  EXPECT_EQ(standin_.Journal().size(), 1u);
}

TEST_F(BrixMultipartTest, InitiationWithoutUploadIdAndAbort) {
  ASSERT_TRUE(standin_.Command("fault no_upload_id 1"));
  brx_str id = {0, nullptr};
  Status s(brix_init_multipart(options_.get(), "b", "k", &id, nullptr, nullptr));
  EXPECT_EQ(s->code, BRX_ERR_XML);
  EXPECT_EQ(Text(s->error_code), "ParseXmlError");
  // The fault has to go before the next initiation, because the helper expects a 200 and the test
  // needs a real id.
  ASSERT_TRUE(standin_.Command("clear"));
  const std::string upload = Initiate("k");
  Status aborted(brix_abort_multipart(options_.get(), "b", "k", upload.c_str(),
                                      nullptr));
  // 204 is HTTP's success without a body, so a caller that accepts only 200 would take a good
  // abort for a failure.
  EXPECT_EQ(aborted->code, 204);
  brx_list body;
  brix_testing::SetBody(&body, "x");
  // Sending a part to the aborted id shows that the upload is really gone; the service no longer
  // knows the id and answers 404.
  Status late(brix_put_part_from_buffer(options_.get(), "b", "k", upload.c_str(),
                                        1, &body, nullptr, nullptr, nullptr,
                                        nullptr, nullptr));
  EXPECT_EQ(late->code, 404);
  brx_str_clear(&id);
}

TEST_F(BrixMultipartTest, CopyPartTakesTheSourceRange) {
  brx_list body;
  const std::string data = brix_testing::Pattern(5000);
  brix_testing::SetBody(&body, data);
  brx_table* headers = brx_table_create(1);
  const std::string id = Initiate("dst");
  // The source object, stored through a one-part upload.
  const std::string src_id = Initiate("src");
  brx_list parts;
  brx_list_init(&parts);
  brix_complete_part_append(&parts, 1, PutPart("src", src_id, 1, data).c_str());
  Status stored(brix_complete_multipart(options_.get(), "b", "src",
                                        src_id.c_str(), &parts, nullptr, nullptr,
                                        nullptr, nullptr));
  ASSERT_EQ(stored->code, 200);
  brix_complete_part_list_free(&parts);
  // The struct holds plain pointers, so `id` must outlive the copy call. The range includes both
  // ends: 100 to 1099 is 1000 bytes, which matches the substr(100, 1000) checked below.
  brix_upload_part_copy_params copy = {"b", "src", "b", "dst", id.c_str(), 1,
                                       100, 1099};
  brx_table* answer = brx_table_create(4);
  Status copied(brix_copy_part(options_.get(), &copy, headers, answer));
  EXPECT_EQ(copied->code, 200);
  brx_list_init(&parts);
  // A copied part is completed like a sent one, with the ETag taken from the table of answer
  // headers.
  brix_complete_part_append(&parts, 1, brx_table_get(answer, "ETag"));
  Status done(brix_complete_multipart(options_.get(), "b", "dst", id.c_str(),
                                      &parts, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(done->code, 200);
  brix_complete_part_list_free(&parts);
  EXPECT_TRUE(StoredEquals("/b/dst", data.substr(100, 1000)));
  std::vector<Request> requests = standin_.Journal();
  // The completion is the last request, so the copy is the one before it.
  const Request& copy_request = requests[requests.size() - 2];
  EXPECT_EQ(copy_request.Header("x-brix-copy-source"), "/b/src");
  EXPECT_EQ(copy_request.Header("x-brix-copy-source-range"), "bytes=100-1099");
  brx_table_free(answer);
  brx_table_free(headers);
  brx_buf_list_free(&body);
}

TEST_F(BrixMultipartTest, UploadFileInPartsSendsOnlyUnlistedNumbers) {
  const std::string data = brix_testing::Pattern(4500);
  const std::string file = dir_.File("source");
  brix_testing::WriteFile(file, data);
  // A fresh upload initiates, sends five parts in order and completes.
  brx_str id = {0, nullptr};
  // 4500 bytes at part size 1000 make four full parts and a last one of 500 bytes.
  Status fresh(brix_upload_file_in_parts(options_.get(), "b", "fresh", &id,
                                         file.c_str(), 1000, nullptr));
  EXPECT_EQ(fresh->code, 200);
  EXPECT_TRUE(StoredEquals("/b/fresh", data));
  // One initiation, five parts and one completion make seven. There is no room for a listing
  // request, which an upload with an empty id does not need.
  EXPECT_EQ(standin_.Journal().size(), 7u);
  brx_str_clear(&id);

  // Parts 1, 2 and 4 are there already: 3 and 5 are sent, 4 is not sent
  // again, and the completion lists each part once, in order.
  const std::string upload = Initiate("resumed");
  // Part n covers the bytes from (n - 1) * 1000, so part 4 starts at 3000. The pieces must be cut
  // with the same part size as the resumed call uses, because parts are skipped by number alone
  // and other cuts would leave wrong bytes in the object.
  for (int number : {1, 2, 4}) {
    PutPart("resumed", upload, number,
            data.substr((number - 1) * 1000, 1000));
  }
  // Drops the initiation and the three parts sent by hand, so that the PUTs counted below come
  // from the resumed call alone.
  standin_.Journal();
  brx_str_set(&id, upload.c_str());
  Status resumed(brix_upload_file_in_parts(options_.get(), "b", "resumed", &id,
                                           file.c_str(), 1000, nullptr));
  EXPECT_EQ(resumed->code, 200);
  brx_str_clear(&id);
  EXPECT_TRUE(StoredEquals("/b/resumed", data));
  std::vector<std::string> sent;
  for (const Request& r : standin_.Journal()) {
    // Part uploads are the PUT requests here; the method filter leaves out the listing and the
    // completion.
    if (r.method == "PUT") sent.push_back(r.Param("partNumber"));
  }
  EXPECT_EQ(sent, (std::vector<std::string>{"3", "5"}));
}

TEST_F(BrixMultipartTest, UploadFileInPartsFitsTenThousandParts) {
  // A sparse 25,000,000-byte file at part size 1000 goes in parts of 2501
  // bytes; the second part is refused to keep the run short.
  const std::string file = dir_.File("sparse");
  FILE* f = fopen(file.c_str(), "wb");
  // Growing the file with ftruncate writes no data, so the test gets its size without producing
  // 25,000,000 bytes.
  ASSERT_EQ(ftruncate(fileno(f), 25000000), 0);
  fclose(f);
  ASSERT_TRUE(standin_.Command("fault part500 2"));
  brx_str id = {0, nullptr};
  Status s(brix_upload_file_in_parts(options_.get(), "b", "big", &id,
                                     file.c_str(), 1000, nullptr));
  // The status of the refused part is what the caller gets, and the upload stops there without a
  // completion.
  EXPECT_EQ(s->code, 500);
  brx_str_clear(&id);
  std::vector<Request> requests = standin_.Journal();
  ASSERT_EQ(requests.size(), 3u);
  // Size 1000 would need 25,000 parts, over the limit of 10,000. Dividing 25,000,000 by 10,000
  // gives 2500, and the expected size is one more: 9996 parts of 2501 bytes and a last one of 4
  // bytes, 9997 in all.
  EXPECT_EQ(requests[1].body_length, 2501);
  EXPECT_EQ(requests[2].Param("partNumber"), "2");
}

TEST_F(BrixMultipartTest, ListsTheBucketsUnfinishedUploadsByPage) {
  const std::string first = Initiate("logs/a");
  const std::string second = Initiate("logs/a");
  const std::string third = Initiate("logs/b");
  Initiate("other/c");
  standin_.Journal();
  // A new params object must start with `truncated` set, or the loop below would end before its
  // first request.
  brix_list_multipart_upload_params* params =
      brix_list_multipart_upload_params_create();
  brx_str_set(&params->prefix, "logs/");
  std::vector<std::string> seen;
  // The bound of three pages keeps a listing that never finishes from hanging the test; two pages
  // are expected.
  for (int page = 0; page < 3 && params->truncated; ++page) {
    Status s(brix_list_multipart_uploads(options_.get(), "b", params, nullptr));
    ASSERT_EQ(s->code, 200);
    // Both markers must move on together. "logs/a" has two unfinished uploads, so the key alone
    // does not tell where the last page stopped.
    brx_str_copy(&params->key_marker, &params->next_key_marker);
    brx_str_copy(&params->upload_id_marker, &params->next_upload_id_marker);
  }
  for (brx_list* n = params->upload_list.next; n != &params->upload_list;
       n = n->next) {
    const brix_list_multipart_upload* u =
        reinterpret_cast<const brix_list_multipart_upload*>(n);
    seen.push_back(Text(&u->key) + " " + Text(&u->upload_id));
  }
  // Entries of both pages gather in one list, as the page calls append. "other/c" is missing
  // because of the prefix, and the two uploads of the same key come in the order they were
  // initiated.
  EXPECT_EQ(seen, (std::vector<std::string>{"logs/a " + first,
                                            "logs/a " + second,
                                            "logs/b " + third}));
  EXPECT_EQ(params->truncated, 0);
  brix_list_multipart_upload_params_free(params);
  std::vector<Request> pages = standin_.Journal();
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0].resource, "/b/");
  EXPECT_TRUE(pages[0].HasParam("uploads"));
  EXPECT_EQ(pages[0].Param("prefix"), "logs/");
  EXPECT_EQ(pages[0].Param("max-uploads"), "1000");
  EXPECT_EQ(pages[1].Param("upload-id-marker"), second);
}

TEST(BrixWorkQueueTest, BoundedRing) {
  EXPECT_EQ(brix_work_queue_size(nullptr), BRX_ERR_BAD_OPERATION);
  EXPECT_EQ(brix_work_queue_push(nullptr, nullptr), BRX_ERR_BAD_OPERATION);
  EXPECT_EQ(brix_work_queue_create(0), nullptr);
  brix_work_queue* q = brix_work_queue_create(2);
  // The queue holds pointers and the test compares addresses, so the array has to stay alive while
  // the queue is in use.
  int items[3] = {1, 2, 3};
  EXPECT_TRUE(brix_work_queue_is_empty(q));
  // Null is the answer when the wait ends with nothing to take.
  EXPECT_EQ(brix_work_queue_pop(q, 1), nullptr);
  EXPECT_EQ(brix_work_queue_push(q, &items[0]), BRX_OK);
  EXPECT_EQ(brix_work_queue_push(q, &items[1]), BRX_OK);
  EXPECT_TRUE(brix_work_queue_is_full(q));
  EXPECT_EQ(brix_work_queue_push(q, &items[2]), BRX_ERR_QUEUE_FULL);
  EXPECT_EQ(brix_work_queue_size(q), 2);
  EXPECT_EQ(brix_work_queue_try_pop(q), &items[0]);
  EXPECT_EQ(brix_work_queue_push(q, &items[2]), BRX_OK);  // wraps around
  // Items leave in the order they came: the second goes out before the third, although the third
  // took the place freed by the first.
  EXPECT_EQ(brix_work_queue_pop(q, 0), &items[1]);
  EXPECT_EQ(brix_work_queue_try_pop(q), &items[2]);
  EXPECT_EQ(brix_work_queue_try_pop(q), nullptr);
  // A waiting pop takes what another thread pushes.
  std::thread pusher([&] { brix_work_queue_push(q, &items[0]); });
  // A pop may time out before the other thread has pushed, so null only means to try again. The
  // join must come before the queue is freed, since the thread uses the queue.
  void* got = nullptr;
  while (!got) got = brix_work_queue_pop(q, 1000);
  pusher.join();
  EXPECT_EQ(got, &items[0]);
  brix_work_queue_free(q);
}

}  // namespace brix_multipart_test
