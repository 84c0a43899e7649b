#ifndef UA_API_SDK_IMPL_MEDIA_PROVIDER_ADAPTER_H_
#define UA_API_SDK_IMPL_MEDIA_PROVIDER_ADAPTER_H_

#include <memory>

#include "ua/api/sdk_impl/sdk_media_provider.h"

// Makes the process's MediaProviderImpl and drives it: each SdkMediaProvider
// operation is the provider operation of the same name. Released through
// MediaProviderImpl::Destroy. Install with
// SetSdkMediaProviderFactory(&CreateMediaProviderAdapter) before the SDK
// core is created.
std::unique_ptr<SdkMediaProvider> CreateMediaProviderAdapter(ProviderEventListener* listener,
                                                             const SdkProviderParams& params);

#endif  // UA_API_SDK_IMPL_MEDIA_PROVIDER_ADAPTER_H_
