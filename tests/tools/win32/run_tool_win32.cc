// Runs quorvane-config.exe as its own process on Windows: the wide command
// line quoted as CommandLineToArgvW reads it, the standard streams from and
// to files, and the environment of the test without the host library's
// variables. A start that Wine fails for a moment is tried again
// (win32/process_start.h).
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "files.h"
#include "run_tool.h"
#include "win32/process_start.h"

namespace tools_test {
namespace {

std::wstring WideRun(const char* text, std::size_t length) {
  if (length == 0) return {};
  const int size = ::MultiByteToWideChar(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text, static_cast<int>(length), wide.data(), size);
  return wide;
}

// UTF-8, except that the three bytes that would encode a surrogate (ED A0..BF
// 80..BF) stand for that lone surrogate: what a Windows user can type and
// UTF-8 cannot hold, for the tests of how the tool takes it.
std::wstring Wide(const std::string& text) {
  std::wstring wide;
  std::size_t start = 0;
  for (std::size_t i = 0; i + 2 < text.size(); ++i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const auto second = static_cast<unsigned char>(text[i + 1]);
    const auto third = static_cast<unsigned char>(text[i + 2]);
    if (lead != 0xED || second < 0xA0 || second > 0xBF || third < 0x80 || third > 0xBF) continue;
    wide += WideRun(text.data() + start, i - start);
    wide.push_back(static_cast<wchar_t>(0xD000 | ((second & 0x3F) << 6) | (third & 0x3F)));
    i += 2;
    start = i + 1;
  }
  return wide + WideRun(text.data() + start, text.size() - start);
}

// The quoting that CommandLineToArgvW undoes: backslashes count only before
// a quote.
void AppendQuoted(std::wstring* line, const std::wstring& argument) {
  line->push_back(L'"');
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    line->append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    line->push_back(c);
  }
  line->append(backslashes * 2, L'\\');
  line->push_back(L'"');
}

std::wstring UpperName(const std::wstring& entry) {
  std::wstring name = entry.substr(0, entry.find(L'=', 1));
  for (wchar_t& c : name) c = static_cast<wchar_t>(::towupper(c));
  return name;
}

// A block of "NAME=value" entries sorted by name, as CreateProcessW wants it.
// The test's own temporary folder (TMPDIR) is also the one that Windows
// programs take, TMP and TEMP.
std::wstring EnvironmentBlock(const std::map<std::string, std::string>& environment) {
  std::map<std::wstring, std::wstring> entries;
  std::map<std::string, std::string> given = environment;
  if (given.count("TMPDIR")) given["TMP"] = given["TEMP"] = given["TMPDIR"];
  wchar_t* strings = ::GetEnvironmentStringsW();
  for (const wchar_t* entry = strings; *entry != 0; entry += std::wcslen(entry) + 1) {
    const std::wstring text = entry;
    const std::wstring name = UpperName(text);
    if (name.rfind(L"TARNEXA_", 0) == 0) continue;
    bool replaced = false;
    for (const auto& [key, value] : given) replaced = replaced || UpperName(Wide(key)) == name;
    if (!replaced) entries[name] = text;
  }
  ::FreeEnvironmentStringsW(strings);
  for (const auto& [key, value] : given) entries[UpperName(Wide(key))] = Wide(key + "=" + value);
  std::wstring block;
  for (const auto& [name, text] : entries) block.append(text).push_back(L'\0');
  block.push_back(L'\0');
  return block;
}

HANDLE Inheritable(HANDLE handle) {
  if (handle != INVALID_HANDLE_VALUE) ::SetHandleInformation(handle, HANDLE_FLAG_INHERIT, 1);
  return handle;
}

HANDLE OpenFor(const std::wstring& path, bool writing) {
  return Inheritable(::CreateFileW(path.c_str(), writing ? GENERIC_WRITE : GENERIC_READ,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   writing ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                   nullptr));
}

// What /dev/full is to a POSIX program: every write fails. A pipe whose
// reading end is gone.
HANDLE FullOutput() {
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  if (!::CreatePipe(&read_end, &write_end, nullptr, 0)) return INVALID_HANDLE_VALUE;
  ::CloseHandle(read_end);
  return Inheritable(write_end);
}

}  // namespace

StartedTool StartTool(const std::vector<std::string>& arguments,
                      const std::map<std::string, std::string>& environment,
                      const std::filesystem::path& scratch, const ToolOptions& options) {
  std::wstring program = Wide(QUORVANE_CONFIG_PATH);
  for (wchar_t& c : program)
    if (c == L'/') c = L'\\';
  std::wstring line;
  AppendQuoted(&line, program);
  for (const std::string& argument : arguments) {
    line.push_back(L' ');
    AppendQuoted(&line, Wide(argument));
  }
  std::wstring block = EnvironmentBlock(environment);

  const bool read_out = options.stdout_path.empty();
  const bool full = options.stdout_path == "/dev/full";
  const std::filesystem::path out_path = read_out || full
                                             ? scratch / (options.name + ".out")
                                             : std::filesystem::path(options.stdout_path);
  const std::filesystem::path err_path = scratch / (options.name + ".err");
  HANDLE in = options.stdin_path.empty() ? OpenFor(L"NUL", false)
                                         : OpenFor(Wide(options.stdin_path), false);
  HANDLE out = full ? FullOutput() : OpenFor(out_path.wstring(), true);
  HANDLE err = OpenFor(err_path.wstring(), true);

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in;
  startup.hStdOutput = out;
  startup.hStdError = err;
  PROCESS_INFORMATION process{};
  const bool started = in != INVALID_HANDLE_VALUE && out != INVALID_HANDLE_VALUE &&
                       err != INVALID_HANDLE_VALUE &&
                       testing_support::CreateProcessRetrying(program.c_str(), line, true,
                                                              CREATE_UNICODE_ENVIRONMENT,
                                                              block.data(), &startup, &process);
  const DWORD error = ::GetLastError();
  for (HANDLE handle : {in, out, err})
    if (handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
  // Wait reports it.
  ::SetLastError(error);
  if (!started) return StartedTool(-1, out_path, err_path, read_out);
  ::CloseHandle(process.hThread);
  return StartedTool(static_cast<pid_t>(reinterpret_cast<std::intptr_t>(process.hProcess)),
                     out_path, err_path, read_out);
}

// pid_ holds the process's handle.
ToolRun StartedTool::Wait() {
  ToolRun run;
  if (pid_ < 0) {
    run.err = "cannot start the tool: error " + std::to_string(::GetLastError());
    return run;
  }
  HANDLE process = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(pid_));
  DWORD code = 0;
  if (::WaitForSingleObject(process, INFINITE) == WAIT_OBJECT_0 &&
      ::GetExitCodeProcess(process, &code))
    run.status = static_cast<int>(code);
  ::CloseHandle(process);
  if (read_out_) run.out = testing_support::ReadBytes(out_);
  run.err = testing_support::ReadBytes(err_);
  return run;
}

}  // namespace tools_test
