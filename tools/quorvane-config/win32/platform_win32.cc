// Win32: the wide command line, LoadLibraryW, and the CRT's wide environment,
// which also updates the process environment that the host library reads.
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <shellapi.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "platform.h"
#include "port/port.h"
#include "text.h"

namespace quorvane_config::platform {

namespace port = mavrelon::port;

const char kModuleFileName[] = "mavrelon.dll";

namespace {

bool IsHighSurrogate(wchar_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(wchar_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// UTF-8 holds exactly the wide strings whose surrogates come in pairs; a lone
// one would become U+FFFD, and a path with it another file's name.
bool HasExactUtf8(const wchar_t* text) {
  for (const wchar_t* p = text; *p != 0; ++p) {
    if (IsHighSurrogate(*p) && IsLowSurrogate(p[1])) {
      ++p;
    } else if (IsHighSurrogate(*p) || IsLowSurrogate(*p)) {
      return false;
    }
  }
  return true;
}

// For a message: the text, each lone surrogate written as \uXXXX.
std::string Shown(const wchar_t* text) {
  std::string shown;
  std::wstring run;
  for (const wchar_t* p = text; *p != 0; ++p) {
    if (IsHighSurrogate(*p) && IsLowSurrogate(p[1])) {
      run.append(p, 2);
      ++p;
    } else if (IsHighSurrogate(*p) || IsLowSurrogate(*p)) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(*p));
      shown += port::Utf8FromWide(run.c_str()) + escape;
      run.clear();
    } else {
      run.push_back(*p);
    }
  }
  return EscapeControls(shown + port::Utf8FromWide(run.c_str()));
}

std::string Refusal(const std::string& what, const wchar_t* text) {
  return what + " ('" + Shown(text) +
         "') holds a lone surrogate, which no UTF-8 text holds, so it cannot be used exactly; "
         "nothing was done";
}

// The variables whose values the tool and the host library take as paths:
// the store and the log, the folder of the default store, the temporary
// folder (GetTempPathW's TMP, TEMP, USERPROFILE).
const wchar_t* const kPathVariables[] = {L"TARNEXA_STORE", L"TARNEXA_LOG", L"APPDATA",
                                         L"TMP",           L"TEMP",        L"USERPROFILE"};

}  // namespace

// Every argument and every path from the environment is checked before
// anything is done: the tool holds them as UTF-8, and one that UTF-8 cannot
// hold would reach another file, or the store changed. Such an argument is
// given back in its shown form, only to tell how the refusal is answered.
std::vector<std::string> Arguments(int argc, char** argv, std::string* refusal) {
  refusal->clear();
  for (const wchar_t* name : kPathVariables) {
    const wchar_t* value = _wgetenv(name);
    if (value != nullptr && !HasExactUtf8(value)) {
      *refusal = Refusal("the variable " + port::Utf8FromWide(name), value);
      break;
    }
  }
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> arguments;
  arguments.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    if (HasExactUtf8(wide[i])) {
      arguments.push_back(port::Utf8FromWide(wide[i]));
      continue;
    }
    if (refusal->empty()) *refusal = Refusal("argument " + std::to_string(i), wide[i]);
    arguments.push_back(Shown(wide[i]));
  }
  LocalFree(wide);
  return arguments;
}

// The standard streams carry bytes as they are, as on POSIX: in text mode
// the C runtime would end input at a Ctrl-Z byte and write CR LF for every
// LF, a CR CR LF for the CR LF files that export prints.
void PrepareConsole() {
  SetConsoleOutputCP(CP_UTF8);
  for (FILE* stream : {stdin, stdout, stderr}) _setmode(_fileno(stream), _O_BINARY);
}

int TerminalColumns() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), &info)) return 0;
  return info.srWindow.Right - info.srWindow.Left + 1;
}

std::string ExecutableFolder() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    DWORD length = GetModuleFileNameW(nullptr, &buffer[0], static_cast<DWORD>(buffer.size()));
    if (length == 0) return std::string();
    if (length < buffer.size()) {
      buffer.resize(length);
      break;
    }
    buffer.resize(buffer.size() * 2);  // truncated: the result filled it
  }
  std::wstring::size_type separator = buffer.find_last_of(L"\\/");
  if (separator == std::wstring::npos) return std::string();
  return port::Utf8FromWide(buffer.substr(0, separator).c_str());
}

namespace {

std::string SystemMessage(DWORD code) {
  wchar_t* text = nullptr;
  DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string message = "error " + std::to_string(code);
  if (length != 0 && text != nullptr) {
    while (length > 0 && (text[length - 1] == L'\r' || text[length - 1] == L'\n'))
      text[--length] = L'\0';
    message = port::Utf8FromWide(text) + " (" + message + ")";
  }
  if (text != nullptr) LocalFree(text);
  return message;
}

class Win32Library final : public Library {
 public:
  explicit Win32Library(HMODULE module) : module_(module) {}
  ~Win32Library() override { FreeLibrary(module_); }

  Function Find(const char* name) override {
    return reinterpret_cast<Function>(GetProcAddress(module_, name));
  }

 private:
  HMODULE module_;
};

}  // namespace

std::unique_ptr<Library> Library::Open(const std::string& path, std::string* error) {
  std::wstring wide = port::WideFromUtf8(path.c_str());
  // A relative name would be searched for along the DLL search path; the
  // host means exactly this file.
  if (wide.find_first_of(L"\\/") == std::wstring::npos) wide = L".\\" + wide;
  HMODULE module = LoadLibraryW(wide.c_str());
  if (module == nullptr) {
    *error = SystemMessage(GetLastError());
    return nullptr;
  }
  return std::make_unique<Win32Library>(module);
}

std::optional<std::string> GetVariable(const char* name) {
  const wchar_t* value = _wgetenv(port::WideFromUtf8(name).c_str());
  if (value == nullptr) return std::nullopt;
  return port::Utf8FromWide(value);
}

// Values are paths the tool holds, which port::ExactWidePathOrEmpty gives
// back exactly.
bool SetVariable(const char* name, const std::string& value) {
  const std::wstring wide = port::ExactWidePathOrEmpty(value);
  if (wide.empty()) return false;
  return _wputenv_s(port::WideFromUtf8(name).c_str(), wide.c_str()) == 0;
}

bool UnsetVariable(const char* name) {
  return _wputenv_s(port::WideFromUtf8(name).c_str(), L"") == 0;
}

std::optional<std::uintmax_t> StreamSize(std::FILE* stream) {
  struct _stat64 info;
  if (::_fstat64(::_fileno(stream), &info) != 0 || info.st_size < 0) return std::nullopt;
  return static_cast<std::uintmax_t>(info.st_size);
}

bool SeekStream(std::FILE* stream, std::uintmax_t offset) {
  return ::_fseeki64(stream, static_cast<__int64>(offset), SEEK_SET) == 0;
}

}  // namespace quorvane_config::platform
