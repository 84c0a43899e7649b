#include "ua/provider/modules/worker_invoke.h"

#include "ua/provider/modules/shared_data.h"

rtc::Thread* ProviderWorkerThread() {
  SharedData* shared = SharedData::Instance();
  return shared->GetPeerConnectionFactory() ? shared->GetWorkerThread() : nullptr;
}
