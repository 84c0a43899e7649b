#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/child_process.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brix_testing.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brix_xml.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_define.h"

namespace {

// Python's parser reads the text: "tag count" of the root and its parts.
std::string PythonParse(const std::string& text) {
  kiv_test::ChildProcess python(
      {"/usr/bin/python3", "-c",
       "import sys, xml.etree.ElementTree as E\n"
       "r = E.fromstring(sys.stdin.buffer.read())\n"
       "print(r.tag, len(list(r.iter('Part'))))\n"});
  EXPECT_TRUE(python.Write(text));
  python.CloseStdin();
  std::string out = python.ReadAll();
  EXPECT_EQ(python.Wait(), 0) << text.substr(0, 200);
  return out;
}

using brix_testing::Text;
using Body = brix_testing::BodyList;

void AddCompletePart(brx_list* head, int number, const std::string& etag) {
  brix_complete_part* p = brix_complete_part_create();
  brx_str_set(&p->part_number, std::to_string(number).c_str());
  brx_str_set(&p->etag, etag.c_str());
  p->node.prev = head->prev;
  p->node.next = head;
  head->prev->next = &p->node;
  head->prev = &p->node;
}

TEST(BrixXml, CompletionBodyInListOrderAndWholePastTheStackBuffer) {
  for (int count : {3, 400}) {
    brx_list parts;
    brx_list_init(&parts);
    for (int i = 1; i <= count; ++i) {
      AddCompletePart(&parts, i, "\"etag-" + std::to_string(i) + "\"");
    }
    char* text = brix_build_complete_multipart_upload_body(&parts);
    ASSERT_NE(text, nullptr);
    std::string body = text;
    free(text);
    if (count == 3) {
      EXPECT_NE(body.find("<CompleteMultipartUpload><Part><PartNumber>1"
                          "</PartNumber><ETag>&quot;etag-1&quot;</ETag></Part><Part>"
                          "<PartNumber>2</PartNumber>"),
                std::string::npos)
          << body;
    } else {
      EXPECT_GT(body.size(), 8190u);
    }
    EXPECT_EQ(PythonParse(body),
              "CompleteMultipartUpload " + std::to_string(count) + "\n");
    brix_complete_part_list_free(&parts);
  }
}

TEST(BrixXml, PartListingAndTruncatedFlag) {
  struct Case {
    const char* flag;  // null: element missing
    int truncated;
  };
  const Case kCases[] = {{"False", 0}, {"false", 0}, {"true", 1},
                         {"TRUE", 1},  {"maybe", 1}, {nullptr, 0}};
  for (const Case& c : kCases) {
    std::string xml =
        "<ListPartsResult><NextPartNumberMarker>7</NextPartNumberMarker>";
    if (c.flag) xml += std::string("<IsTruncated>") + c.flag + "</IsTruncated>";
    xml += "<Part><PartNumber>1</PartNumber><Size>10</Size><ETag>e1</ETag>"
           "<LastModified>m1</LastModified></Part>"
           "<Part><PartNumber>2</PartNumber><ETag>e2</ETag></Part>"
           "</ListPartsResult>";
    Body body(xml.c_str());
    brx_list parts;
    brx_list_init(&parts);
    brx_str marker = {0, nullptr};
    int32_t truncated = -1;
    ASSERT_EQ(brix_parse_list_parts_result(&body.list, &parts, &marker,
                                           &truncated),
              BRX_OK);
    EXPECT_EQ(truncated, c.truncated) << (c.flag ? c.flag : "missing");
    EXPECT_EQ(Text(marker), "7");
    std::vector<std::string> seen;
    for (brx_list* n = parts.next; n != &parts; n = n->next) {
      brix_list_part* p = reinterpret_cast<brix_list_part*>(n);
      seen.push_back(Text(p->part_number) + "/" + Text(p->size) + "/" +
                     Text(p->etag) + "/" + Text(p->last_modified));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"1/10/e1/m1", "2//e2/"}));
    brix_list_part_list_free(&parts);
    brx_str_clear(&marker);
  }
  Body empty("");
  brx_list parts;
  brx_list_init(&parts);
  brx_str marker = {0, nullptr};
  int32_t truncated = 5;
  EXPECT_EQ(brix_parse_list_parts_result(&empty.list, &parts, &marker,
                                         &truncated),
            BRX_ERR_XML);
  EXPECT_EQ(truncated, 5);
  Body upload("<InitiateMultipartUploadResult><UploadId>U-9</UploadId>"
              "</InitiateMultipartUploadResult>");
  brx_str id = {0, nullptr};
  EXPECT_EQ(brix_parse_initiate_multipart_result(&upload.list, &id), BRX_OK);
  EXPECT_EQ(Text(id), "U-9");
  brx_str_clear(&id);
}

brix_checkpoint* FilledCheckpoint() {
  brix_checkpoint* cp = brix_checkpoint_create();
  brx_str_set(&cp->md5, "cp-md5");
  cp->cp_type = 1;
  brx_str_set(&cp->file_path, "/tmp/dir/log & <1>.zip");
  cp->file_size = 5000000000ll;
  cp->file_last_modified = 1700000000123456ll;
  brx_str_set(&cp->file_md5, "file-md5");
  brx_str_set(&cp->object_name, "client/20260101/app/s.zip");
  cp->object_size = 12;
  brx_str_set(&cp->object_last_modified, "Thu, 01 Jan 1970 00:00:00 GMT");
  brx_str_set(&cp->object_etag, "\"obj\"");
  brx_str_set(&cp->upload_id, "upload-1");
  cp->part_num = 3;
  cp->part_size = 1048576;
  for (int i = 0; i < 3; ++i) {
    cp->parts[i] = {i, i * 1048576ll, 1048576, i != 1, {0, nullptr},
                    0xFFFFFFFFFFFFFFF0ull + i};
    if (i != 1) brx_str_set(&cp->parts[i].etag, ("etag" + std::to_string(i)).c_str());
  }
  return cp;
}

void ExpectSame(const brix_checkpoint* a, const brix_checkpoint* b) {
  EXPECT_EQ(Text(a->md5), Text(b->md5));
  EXPECT_EQ(a->cp_type, b->cp_type);
  EXPECT_EQ(Text(a->file_path), Text(b->file_path));
  EXPECT_EQ(a->file_size, b->file_size);
  EXPECT_EQ(a->file_last_modified, b->file_last_modified);
  EXPECT_EQ(Text(a->file_md5), Text(b->file_md5));
  EXPECT_EQ(Text(a->object_name), Text(b->object_name));
  EXPECT_EQ(a->object_size, b->object_size);
  EXPECT_EQ(Text(a->object_last_modified), Text(b->object_last_modified));
  EXPECT_EQ(Text(a->object_etag), Text(b->object_etag));
  EXPECT_EQ(Text(a->upload_id), Text(b->upload_id));
  EXPECT_EQ(a->part_num, b->part_num);
  EXPECT_EQ(a->part_size, b->part_size);
  for (int i = 0; i < kBrixMaxParts; ++i) {
    EXPECT_EQ(a->parts[i].index, b->parts[i].index);
    EXPECT_EQ(a->parts[i].offset, b->parts[i].offset);
    EXPECT_EQ(a->parts[i].size, b->parts[i].size);
    EXPECT_EQ(a->parts[i].completed, b->parts[i].completed);
    EXPECT_EQ(Text(a->parts[i].etag), Text(b->parts[i].etag));
    EXPECT_EQ(a->parts[i].crc64, b->parts[i].crc64);
  }
}

TEST(BrixXml, CheckpointRoundTrip) {
  brix_checkpoint* cp = FilledCheckpoint();
  char* text = brix_checkpoint_to_xml(cp);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(PythonParse(text), "Checkpoint 3\n");
  brix_checkpoint* back = brix_checkpoint_create();
  ASSERT_EQ(brix_checkpoint_from_xml(text, back), BRX_OK);
  ExpectSame(cp, back);
  free(text);
  brix_checkpoint_free(back);
  brix_checkpoint_free(cp);
}

TEST(BrixXml, CheckpointRefusesOutOfRangeIndexesAndCounts) {
  const char* kPrefix =
      "<?xml version=\"1.0\"?><Checkpoint><CPParts><Number>";
  struct Case {
    const char* number;
    const char* index;
    int result;
  };
  const Case kCases[] = {{"1", "10000", BRX_OK}, {"1", "-1", BRX_OK},
                         {"10001", "0", BRX_ERR_XML},
                         {"-1", "0", BRX_ERR_XML}};
  for (const Case& c : kCases) {
    std::string xml = std::string(kPrefix) + c.number +
                      "</Number><Parts><Part><Index>" + c.index +
                      "</Index><Offset>5</Offset><Completed>1</Completed>"
                      "</Part></Parts></CPParts></Checkpoint>";
    brix_checkpoint* cp = brix_checkpoint_create();
    brix_checkpoint* untouched = brix_checkpoint_create();
    EXPECT_EQ(brix_checkpoint_from_xml(xml.c_str(), cp), c.result);
    untouched->part_num = c.result == BRX_OK ? atoi(c.number) : 0;
    ExpectSame(cp, untouched);
    brix_checkpoint_free(untouched);
    brix_checkpoint_free(cp);
  }
  brix_checkpoint* cp = brix_checkpoint_create();
  EXPECT_EQ(brix_checkpoint_from_xml("", cp), BRX_ERR_XML);
  EXPECT_EQ(brix_checkpoint_from_xml("not xml", cp), BRX_ERR_XML);
  cp->part_num = 10001;
  EXPECT_EQ(brix_checkpoint_to_xml(cp), nullptr);
  brix_checkpoint_free(cp);
}

}  // namespace
