#ifndef WEBRTC_RTC_BASE_NETWORKMONITOR_H_
#define WEBRTC_RTC_BASE_NETWORKMONITOR_H_

#include <string>

#include "webrtc/rtc_base/sigslot.h"

namespace rtc {

// Adapter types, one bit each.
enum AdapterType {
  ADAPTER_TYPE_UNKNOWN = 0,
  ADAPTER_TYPE_ETHERNET = 1 << 0,
  ADAPTER_TYPE_WIFI = 1 << 1,
  ADAPTER_TYPE_CELLULAR = 1 << 2,
  ADAPTER_TYPE_VPN = 1 << 3,
  ADAPTER_TYPE_LOOPBACK = 1 << 4,
};

// "Ethernet", "Wifi", ...; empty for a value that is no adapter type.
std::string AdapterTypeToString(AdapterType type);

// Watches the platform's networks: tells the network manager when they
// change and what kind of adapter an interface is.
class NetworkMonitorInterface {
 public:
  NetworkMonitorInterface() = default;
  NetworkMonitorInterface(const NetworkMonitorInterface&) = delete;
  NetworkMonitorInterface& operator=(const NetworkMonitorInterface&) = delete;
  virtual ~NetworkMonitorInterface() = default;

  virtual void Start() = 0;
  virtual void Stop() = 0;
  // ADAPTER_TYPE_UNKNOWN when the monitor does not know the interface.
  virtual AdapterType GetAdapterType(const std::string& interface_name) = 0;

  // The networks may have changed. Emitted on the network manager's thread.
  sigslot::signal0<> SignalNetworksChanged;
};

// The process-wide source of network monitors. This system installs none,
// so the slot stays empty unless a platform layer (or a test) fills it.
class NetworkMonitorFactory {
 public:
  NetworkMonitorFactory(const NetworkMonitorFactory&) = delete;
  NetworkMonitorFactory& operator=(const NetworkMonitorFactory&) = delete;
  virtual ~NetworkMonitorFactory() = default;

  // A new monitor owned by the caller, or null.
  virtual NetworkMonitorInterface* CreateNetworkMonitor() = 0;

  // Takes |factory| (replacing and deleting an earlier one).
  static void SetFactory(NetworkMonitorFactory* factory);
  // Deletes the installed factory, if it is |factory|.
  static void ReleaseFactory(NetworkMonitorFactory* factory);
  // The installed factory, or null.
  static NetworkMonitorFactory* GetFactory();

 protected:
  NetworkMonitorFactory() = default;
};

}  // namespace rtc

#endif  // WEBRTC_RTC_BASE_NETWORKMONITOR_H_
