#include "ua/signal/quorix/quorix_request_parts.h"

QuorixText NewQuorixText(const std::string& value) {
  return std::make_shared<std::string>(value);
}

QuorixList<QuorixPublishStream> NewPublishStreams(
    const std::vector<PublishStreamInfo>& streams) {
  auto list = std::make_shared<std::vector<std::shared_ptr<QuorixPublishStream>>>();
  for (const PublishStreamInfo& info : streams) {
    auto stream = std::make_shared<QuorixPublishStream>();
    stream->mslabel = NewQuorixText(info.mslabel);
    stream->label = NewQuorixText(info.label);
    stream->type = NewQuorixText(info.type);
    stream->state = NewQuorixText(info.state);
    stream->temporalLayers = std::make_shared<int32_t>(info.temporalLayers);
    stream->substreams = std::make_shared<int32_t>(info.substreams);
    stream->videoprofile = NewQuorixText(info.videoprofile);
    stream->audioprofile = NewQuorixText(info.audioprofile);
    list->push_back(std::move(stream));
  }
  return list;
}

QuorixList<QuorixSubscribeStream> NewSubscribeStreams(
    const std::vector<SubscribeStreamInfo>& streams) {
  auto list =
      std::make_shared<std::vector<std::shared_ptr<QuorixSubscribeStream>>>();
  for (const SubscribeStreamInfo& info : streams) {
    auto stream = std::make_shared<QuorixSubscribeStream>();
    stream->mslabel = NewQuorixText(info.mslabel);
    stream->label = NewQuorixText(info.label);
    stream->type = NewQuorixText(info.type);
    stream->temporalLayer = std::make_shared<int32_t>(info.temporalLayer);
    stream->substream = std::make_shared<int32_t>(info.substream);
    stream->videoprofile = NewQuorixText(info.videoprofile);
    stream->audioprofile = NewQuorixText(info.audioprofile);
    list->push_back(std::move(stream));
  }
  return list;
}

std::shared_ptr<QuorixJsep> NewJsep(const std::string& type,
                                 const std::string& sdp) {
  auto jsep = std::make_shared<QuorixJsep>();
  jsep->type = NewQuorixText(type);
  jsep->sdp = NewQuorixText(sdp);
  return jsep;
}

const char* QuorixClientRoleName(int32_t role) {
  return role == 0 ? "interactive" : "live";
}
