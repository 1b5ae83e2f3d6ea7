// What differs between Win32 and POSIX for the command-line host: its
// arguments, where it lives, the loading of the module, the environment
// through which the host library finds its store and log. Text crossing this
// interface is UTF-8, except paths and the environment's values on POSIX:
// those are bytes as the system gave them, which need not be UTF-8
// (port::ExactWidePathOrEmpty keeps them exact). posix/ and win32/ each
// implement all of it.
#ifndef QUORVANE_CONFIG_PLATFORM_H_
#define QUORVANE_CONFIG_PLATFORM_H_

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quorvane_config::platform {

// The file name of the module, as the build puts it beside the executable.
extern const char kModuleFileName[];

// The program's arguments, argv[0] included: on POSIX the bytes as given; on
// Win32 UTF-8 from the wide command line, so a name outside the ANSI code
// page survives. When an argument, or a variable of the environment that
// names a file, has no exact form in what the tool holds (on Win32: a lone
// surrogate, which UTF-8 cannot carry), *refusal says which, such an argument
// is given in a form for messages only, and the tool stops before doing
// anything; it still answers as asked (--json). Otherwise *refusal is empty.
std::vector<std::string> Arguments(int argc, char** argv, std::string* refusal);

// Sets the console up so that UTF-8 written to the standard streams shows as
// such, and the standard streams up to carry bytes unchanged. Nothing to do
// on POSIX.
void PrepareConsole();

// The width in columns of the terminal that standard output is; 0 when it is
// no terminal, or its width cannot be told.
int TerminalColumns();

// The folder that holds the running executable; empty when it cannot be told.
std::string ExecutableFolder();

// A dynamic library loaded for the life of the object.
class Library {
 public:
  using Function = void (*)();

  // Null when it cannot be loaded; then *error says why (the system's words).
  static std::unique_ptr<Library> Open(const std::string& path, std::string* error);
  virtual ~Library() = default;

  // The exported function of that name, or null.
  virtual Function Find(const char* name) = 0;
};

// The size of the file that stream reads, and a move of stream to offset
// from its start, in 64 bits on both (a long, which fseek takes, has 32 on
// Win32). The stream is one that the platform layer opened.
std::optional<std::uintmax_t> StreamSize(std::FILE* stream);
bool SeekStream(std::FILE* stream, std::uintmax_t offset);

// The process environment. Unset and empty are different on POSIX, and Set
// sets an empty value there; on Win32 setting an empty value removes the
// variable, so Set refuses one.
std::optional<std::string> GetVariable(const char* name);
bool SetVariable(const char* name, const std::string& value);
bool UnsetVariable(const char* name);

}  // namespace quorvane_config::platform

#endif  // QUORVANE_CONFIG_PLATFORM_H_
