// A recording fake of the host library, for the module's unit tests. It is a
// library named "tarnexa" with the real entry points, plus these controls.
//
// The store behaves like a store: cfg_set replaces what cfg_get returns next.
// log_deinitialize sets the thread's last-error value, as closing a file may.
// Every string that cfg_get hands out is tracked, so a test can see leaks,
// double releases and releases of strings the fake never gave.
#ifndef MAVRELON_TESTS_FAKE_HOST_H_
#define MAVRELON_TESTS_FAKE_HOST_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "settings_value.h"
#include "tarnexa.h"

#if defined(_WIN32)
#  if defined(FAKE_HOST_BUILDING)
#    define FAKE_HOST_API __declspec(dllexport)
#  else
#    define FAKE_HOST_API __declspec(dllimport)
#  endif
#else
#  define FAKE_HOST_API __attribute__((visibility("default")))
#endif

namespace fake_host {

// A record as the fake saw it.
using Settings = testing_support::SettingsValue;

struct LogLine {
  log_handle handle;
  std::wstring text;
};

// Back to the defaults: stored {1, L"C:\\cache\\wan.db", 15, 1024}, gets
// succeed, component 8 installed, log sessions open, nothing recorded.
FAKE_HOST_API void Reset();

FAKE_HOST_API void SetStored(const Settings& settings);
FAKE_HOST_API Settings Stored();
FAKE_HOST_API void SetGetSucceeds(bool succeeds);
FAKE_HOST_API void SetComponentInstalled(bool installed);
FAKE_HOST_API void SetLogInitializeFails(bool fails);

FAKE_HOST_API std::vector<Settings> SetCalls();  // every cfg_set, in order
FAKE_HOST_API std::vector<LogLine> LogLines();   // every log_debug_fmt
FAKE_HOST_API int GetCalls();
FAKE_HOST_API int FreeCalls();
FAKE_HOST_API std::vector<int> ComponentQueries();
FAKE_HOST_API std::vector<std::wstring> LogIdentities();  // every log_initialize
FAKE_HOST_API int OpenSessions();                         // opened, not yet closed
FAKE_HOST_API int OutstandingStrings();                   // handed out by get, not yet freed
// Misuse seen: a release of a string the fake did not give, twice, or a
// close of a handle that is not open.
FAKE_HOST_API std::vector<std::string> Errors();

// Told on entering and on leaving each of the host's entry points, on the
// calling thread, with the function's name. For tests that must tell the
// host's own work (its allocations) from the module's, or that act while the
// module is in a host call. Reset clears it.
using CallObserver = void (*)(const char* function, bool entering);
FAKE_HOST_API void SetCallObserver(CallObserver observer);

}  // namespace fake_host

#endif  // MAVRELON_TESTS_FAKE_HOST_H_
