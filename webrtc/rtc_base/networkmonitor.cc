/*
 * Turns adapter types into names and holds the process's one monitor factory, which it owns from
 * SetFactory until replacement or release.
 */
#include "webrtc/rtc_base/networkmonitor.h"

namespace rtc {
namespace {

NetworkMonitorFactory* network_monitor_factory = nullptr;

}  // namespace

std::string AdapterTypeToString(AdapterType type) {
  switch (type) {
    case ADAPTER_TYPE_UNKNOWN:
      return "Unknown";
    case ADAPTER_TYPE_ETHERNET:
      return "Ethernet";
    case ADAPTER_TYPE_WIFI:
      return "Wifi";
    case ADAPTER_TYPE_CELLULAR:
      return "Cellular";
    case ADAPTER_TYPE_VPN:
      return "VPN";
    case ADAPTER_TYPE_LOOPBACK:
      return "Loopback";
  }
  // Combined bits land here too: ETHERNET | WIFI is 1 | 2 = 3, which no case names.
  return std::string();
}

void NetworkMonitorFactory::SetFactory(NetworkMonitorFactory* factory) {
  // Setting the installed factory again must not delete it.
  if (network_monitor_factory != factory)
    delete network_monitor_factory;
  network_monitor_factory = factory;
}

void NetworkMonitorFactory::ReleaseFactory(NetworkMonitorFactory* factory) {
  if (factory == network_monitor_factory)
    SetFactory(nullptr);
}

NetworkMonitorFactory* NetworkMonitorFactory::GetFactory() {
  return network_monitor_factory;
}

}  // namespace rtc
