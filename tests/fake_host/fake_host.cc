/*
 * Keeps everything the fake host is told and everything it saw in one process-wide record, which
 * the control functions and the C entry points share. Tests prepare that record, let the module
 * call the entry points, then read back copies of what was recorded. A path string goes out from
 * the get call as a fresh heap buffer and must come back through the free call, with its address
 * tracked in between. Misuse of strings or handles is added to a list of errors rather than
 * stopping the test.
 */
#include "fake_host.h"

#include <cstdarg>
#include <cstring>
#include <set>

#include "port/port.h"

namespace fake_host {
namespace {

struct State {
  // Default-constructed until Reset runs, so a test that expects the default record has to call
  // Reset first.
  Settings stored;
  bool get_succeeds = true;
  bool component_installed = true;
  bool log_initialize_fails = false;
  std::vector<Settings> set_calls;
  std::vector<LogLine> log_lines;
  std::vector<int> component_queries;
  std::vector<std::wstring> identities;
  std::set<log_handle> open_handles;
  // Starts at 1 because 0 is what a failed log_initialize returns. Reset starts it over, so handle
  // numbers repeat from one test to the next.
  log_handle next_handle = 1;
  // Holds addresses, not text: an equal string in another buffer does not count as handed out.
  std::set<const wchar_t*> outstanding;
  std::vector<std::string> errors;
  int get_calls = 0;
  int free_calls = 0;
  CallObserver observer = nullptr;
};

State& state() {
  static State s;
  return s;
}

// Brackets one host call for the observer.
class Observed {
 public:
  // The observer is remembered here so that the same one hears both entering and leaving, even if
  // SetCallObserver or Reset runs during the call. Entry points declare this object first, so the
  // observer acts before any state is read, and hears of leaving after the other locals are
  // destroyed.
  explicit Observed(const char* function) : function_(function), observer_(state().observer) {
    if (observer_ != nullptr) observer_(function_, true);
  }
  ~Observed() {
    if (observer_ != nullptr) observer_(function_, false);
  }
  Observed(const Observed&) = delete;
  Observed& operator=(const Observed&) = delete;

 private:
  const char* function_;
  CallObserver observer_;
};

constexpr std::uint32_t kLastErrorAfterClosing = 0;

Settings DefaultSettings() { return Settings{1, std::wstring(L"C:\\cache\\wan.db"), 15, 1024}; }

}  // namespace

void Reset() {
  // Strings still handed out stay valid: a test may end with a leak that it
  // is about to report.
  State& s = state();
  // Copied out first, because assigning a fresh State empties the set and the buffers could then
  // no longer be found to delete.
  std::set<const wchar_t*> keep = s.outstanding;
  s = State{};
  s.stored = DefaultSettings();
  for (const wchar_t* p : keep) delete[] p;
}

void SetStored(const Settings& settings) { state().stored = settings; }
Settings Stored() { return state().stored; }
void SetGetSucceeds(bool succeeds) { state().get_succeeds = succeeds; }
void SetComponentInstalled(bool installed) { state().component_installed = installed; }
void SetLogInitializeFails(bool fails) { state().log_initialize_fails = fails; }
// Returned by value, so a list taken before Reset can still be compared with a later run.
std::vector<Settings> SetCalls() { return state().set_calls; }
std::vector<LogLine> LogLines() { return state().log_lines; }
int GetCalls() { return state().get_calls; }
int FreeCalls() { return state().free_calls; }
std::vector<int> ComponentQueries() { return state().component_queries; }
std::vector<std::wstring> LogIdentities() { return state().identities; }
int OpenSessions() { return static_cast<int>(state().open_handles.size()); }
int OutstandingStrings() { return static_cast<int>(state().outstanding.size()); }
std::vector<std::string> Errors() { return state().errors; }
void SetCallObserver(CallObserver observer) { state().observer = observer; }

}  // namespace fake_host

using fake_host::Observed;
using fake_host::state;

extern "C" {

int cfg_get_wan_acceleration_settings(wan_acceleration_settings* settings) {
  const Observed observed("cfg_get_wan_acceleration_settings");
  auto& s = state();
  ++s.get_calls;
  // A failed get is still counted, but leaves the caller's record untouched and hands out no
  // string.
  if (!s.get_succeeds || settings == nullptr) return 0;
  settings->enabled = s.stored.enabled;
  settings->protocols = s.stored.protocols;
  settings->max_disk_cache_size_mb = s.stored.max_disk_cache_size_mb;
  settings->database_path = nullptr;
  if (s.stored.database_path) {
    const std::wstring& path = *s.stored.database_path;
    // One extra element for the terminator: the default path has 15 characters, so 16 are
    // allocated and copied.
    auto* copy = new wchar_t[path.size() + 1];
    std::wmemcpy(copy, path.c_str(), path.size() + 1);
    s.outstanding.insert(copy);
    settings->database_path = copy;
  }
  return 1;
}

int cfg_set_wan_acceleration_settings(const wan_acceleration_settings* settings) {
  const Observed observed("cfg_set_wan_acceleration_settings");
  if (settings == nullptr) return 0;
  fake_host::Settings recorded{settings->enabled, std::nullopt, settings->protocols,
                               settings->max_disk_cache_size_mb};
  // The text is copied, so the caller may release its string afterwards. A null path is recorded
  // as no value, which stays distinct from an empty path.
  if (settings->database_path) recorded.database_path = std::wstring(settings->database_path);
  state().set_calls.push_back(recorded);
  state().stored = recorded;
  return 1;
}

int cfg_free_wan_acceleration_settings(wan_acceleration_settings* settings) {
  const Observed observed("cfg_free_wan_acceleration_settings");
  auto& s = state();
  ++s.free_calls;
  if (settings == nullptr) return 0;
  if (settings->database_path != nullptr) {
    auto it = s.outstanding.find(settings->database_path);
    // An unknown address is reported but not deleted, since this fake does not own it.
    if (it == s.outstanding.end()) {
      s.errors.emplace_back("cfg_free of a string that the store did not hand out");
    } else {
      const wchar_t* released = *it;
      delete[] released;
      s.outstanding.erase(it);
    }
    // Cleared in both cases, so freeing the same record again finds no string and reports nothing.
    settings->database_path = nullptr;
  }
  return 1;
}

int IsComponentInstalled(int component) {
  const Observed observed("IsComponentInstalled");
  state().component_queries.push_back(component);
  // Only component 8 can be installed; any other number gives 0, though the query is recorded.
  return component == 8 && state().component_installed ? 1 : 0;
}

log_handle log_initialize(const wchar_t* identity) {
  const Observed observed("log_initialize");
  auto& s = state();
  s.identities.emplace_back(identity ? identity : L"(null)");
  if (s.log_initialize_fails) return 0;
  log_handle h = s.next_handle++;
  s.open_handles.insert(h);
  return h;
}

int log_deinitialize(log_handle handle) {
  const Observed observed("log_deinitialize");
  auto& s = state();
  // An unknown handle is noted as an error, yet the call still sets the last-error value and
  // returns 1.
  if (s.open_handles.erase(handle) == 0)
    s.errors.emplace_back("log_deinitialize of a handle that is not open");
  // A real host's closing of its log leaves whatever its system calls left
  // in the last-error value; here 0, so that an 87 set before is lost.
  mavrelon::port::SetLastErrorValue(fake_host::kLastErrorAfterClosing);
  return 1;
}

int log_debug_fmt(log_handle handle, const wchar_t* format, ...) {
  const Observed observed("log_debug_fmt");
  auto& s = state();
  // Handle 0 is accepted without an error, so lines written after a failed log_initialize are
  // still recorded, under session 0.
  if (handle != 0 && s.open_handles.count(handle) == 0)
    s.errors.emplace_back("log_debug_fmt on a handle that is not open");
  std::wstring text;
  if (format != nullptr) {
    std::vector<wchar_t> buffer(4096);
    std::va_list args;
    va_start(args, format);
    int n = mavrelon::port::FormatCounted(buffer.data(), buffer.size() - 1, format, args);
    va_end(args);
    // A negative count is taken as a full buffer: the text is then 4095 characters, the capacity
    // passed above.
    text.assign(buffer.data(), n < 0 ? buffer.size() - 1 : static_cast<std::size_t>(n));
  }
  s.log_lines.push_back({handle, text});
  return 1;
}

}  // extern "C"
