#include "ua/provider/modules/shared_data.h"

SharedData* SharedData::Instance() {
  static SharedData instance;
  return &instance;
}
