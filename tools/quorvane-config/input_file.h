// "-" for a file: what arrives on standard input is put in a file of a
// scratch folder, since the module reads only files; nothing named "-" is
// ever made.
#ifndef QUORVANE_CONFIG_INPUT_FILE_H_
#define QUORVANE_CONFIG_INPUT_FILE_H_

#include <filesystem>
#include <memory>
#include <string>

#include "scratch.h"

namespace quorvane_config {

constexpr char kStandardStream[] = "-";

// The file argument of a command, and the name to show for it.
class InputFile {
 public:
  // For "-", reads standard input whole; null after an error that names
  // what went wrong (already reported).
  static std::unique_ptr<InputFile> Open(const std::string& argument);
  const std::string& path() const { return path_; }
  const std::string& shown() const { return shown_; }

 private:
  InputFile() = default;
  std::unique_ptr<ScratchFolder> folder_;
  std::string path_;
  std::string shown_;
};

// The name to show for a path: "<stdin>" for the file that holds standard
// input, the path itself for any other.
std::string ShownName(const std::string& path);

// A file that must not be overwritten, nor created, by its name "-".
inline bool IsStandardStream(const std::string& argument) { return argument == kStandardStream; }

}  // namespace quorvane_config

#endif  // QUORVANE_CONFIG_INPUT_FILE_H_
