// Log sessions, as the module imports them. A handle is a number from a
// table of open sessions, never an address: a stale or made-up handle finds
// nothing and is refused. The file is located anew for every line, as the
// environment says at that moment. Nothing that throws may leave these
// functions: each one gives 0 instead.
#include <chrono>
#include <cstdarg>
#include <cstdint>
#include <mutex>
#include <new>
#include <unordered_map>

#include "tarnexa.h"
#include "tarnexa/locations.h"
#include "tarnexa/log_line.h"
#include "tarnexa/platform.h"
#include "tarnexa/store.h"

namespace {

class SessionTable {
 public:
  log_handle Open(const wchar_t* identity) {
    std::lock_guard<std::mutex> hold(mutex_);
    // Handles are not reused until the numbers wrap, so a closed one stays
    // refused for as long as a caller could plausibly keep it.
    while (next_ == 0 || open_.count(next_) != 0) next_ = next_ == INTPTR_MAX ? 1 : next_ + 1;
    const log_handle handle = next_;
    next_ = next_ == INTPTR_MAX ? 1 : next_ + 1;
    open_.emplace(handle, identity);
    return handle;
  }

  bool Close(log_handle handle) {
    std::lock_guard<std::mutex> hold(mutex_);
    return open_.erase(handle) != 0;
  }

  bool Identity(log_handle handle, std::wstring* identity) {
    std::lock_guard<std::mutex> hold(mutex_);
    const auto it = open_.find(handle);
    if (it == open_.end()) return false;
    *identity = it->second;
    return true;
  }

 private:
  std::mutex mutex_;
  std::unordered_map<log_handle, std::wstring> open_;
  log_handle next_ = 1;
};

SessionTable& Sessions() {
  static SessionTable table;
  return table;
}

// A message that cannot be formatted (the formatter fails, or memory runs out
// for a huge one) still gives its line, so that no warning goes unseen.
std::wstring Message(const wchar_t* format, std::va_list args) {
  std::wstring message;
  bool formatted = false;
  try {
    formatted = tarnexa::FormatMessage(format, args, &message);
  } catch (const std::bad_alloc&) {
    formatted = false;
  }
  return formatted ? message : tarnexa::UnformattedMessage(format);
}

bool WriteLine(log_handle handle, const wchar_t* format, std::va_list args) {
  std::wstring identity, path;
  if (format == nullptr || !Sessions().Identity(handle, &identity) ||
      !tarnexa::LogPath(identity.c_str(), &path))
    return false;
  const std::wstring message = Message(format, args);
  const std::string line =
      tarnexa::ComposeLogLine(std::chrono::system_clock::now(), identity, message);
  const std::wstring directory = tarnexa::ParentDirectory(path);
  std::wstring store;
  if (!tarnexa::StorePath(&store)) store.clear();
  return (directory.empty() || !tarnexa::LogIsAtDefaultLocation() ||
          tarnexa::platform::CreateDirectories(directory)) &&
         tarnexa::platform::AppendToFile(path, store, line);
}

}  // namespace

extern "C" {

log_handle log_initialize(const wchar_t* identity) {
  try {
    return tarnexa::IsValidIdentity(identity) ? Sessions().Open(identity) : 0;
  } catch (...) {
    return 0;
  }
}

int log_deinitialize(log_handle handle) {
  try {
    return Sessions().Close(handle) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

// A message longer than kMaxMessageLength is cut, with a marker.
int log_debug_fmt(log_handle handle, const wchar_t* format, ...) {
  if (handle == 0) return 0;
  std::va_list args;
  va_start(args, format);
  bool written = false;
  try {
    written = WriteLine(handle, format, args);
  } catch (...) {
    written = false;
  }
  va_end(args);
  if (!written) tarnexa::CountLogWriteFailure();
  return written ? 1 : 0;
}

}  // extern "C"
