#include "ua/api/log_impl/log_serialize/log_uploader.h"

#include <condition_variable>
#include <mutex>

#include "ua/api/log_impl/log_serialize/kiv_log_impl.h"
#include "ua/api/ntp_impl/server_ntp_time_impl.h"
#include "ua/base/http_utils.h"

namespace {

// The root-path mutex and what it guards.
std::mutex& RootMutex() {
  static std::mutex* const mutex = new std::mutex;
  return *mutex;
}
std::condition_variable& WriterMade() {
  static std::condition_variable* const made = new std::condition_variable;
  return *made;
}
std::string& RootPath() {
  static std::string* const root = new std::string;
  return *root;
}
Kiv_Log_Impl* g_instance = nullptr;
// Set while Instance() makes a writer with no lock held.
bool g_making_writer = false;

}  // namespace

std::string ProcessLogRootPath() {
  std::lock_guard<std::mutex> hold(RootMutex());
  return RootPath();
}

void StoreProcessLogRootPath(const std::string& path) {
  std::lock_guard<std::mutex> hold(RootMutex());
  RootPath() = path;
}

int LogUpLoader::SetInitialRootPath(const std::string& path) {
  // Checked before the lock: file system calls may block, and the lock
  // only guards the setting.
  if (path.empty() || !EnsureDirectory(path)) return kRootNotUsable;
  std::lock_guard<std::mutex> hold(RootMutex());
  RootPath() = path;
  return g_instance != nullptr || g_making_writer ? kUploaderExists : kOk;
}

LogUpLoader* LogUpLoader::Instance() {
  Kiv_Log_Impl* instance;
  std::string root;
  {
    std::unique_lock<std::mutex> hold(RootMutex());
    WriterMade().wait(hold, [] { return !g_making_writer; });
    if (g_instance != nullptr && g_instance->HasWriter()) return g_instance;
    g_making_writer = true;
    instance = g_instance;
    root = RootPath();
  }
  // Made with no lock held: the writer joins the log source, whose lock a
  // logging thread may hold while it asks for the uploader.
  if (instance == nullptr) instance = new Kiv_Log_Impl(ServerNtpTimeImpl::Instance());
  instance->OpenWriter(root);
  {
    std::lock_guard<std::mutex> hold(RootMutex());
    g_instance = instance;
    g_making_writer = false;
  }
  WriterMade().notify_all();
  return instance;
}
