#include "ua/signal/quorix/quorix_message.h"

#include <memory>

std::shared_ptr<QuorixMessage> QuorixMessage::Clone() const {
  return std::make_shared<QuorixMessage>(*this);
}
