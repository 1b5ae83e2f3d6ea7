/*
 * Turns a command's file argument into a path that can be opened: an ordinary name passes through
 * as it stands, while standard input is copied whole into a scratch file first. Open notes that
 * file's path in a file-wide variable, and ShownName compares against it, so later messages say
 * <stdin>.
 */
#include "input_file.h"

#include <cstdio>
#include <system_error>

#include "report.h"

namespace quorvane_config {

namespace {
std::string standard_input_path;  // where this run keeps standard input
}  // namespace

std::string ShownName(const std::string& path) {
  return !standard_input_path.empty() && path == standard_input_path ? "<stdin>" : path;
}

std::unique_ptr<InputFile> InputFile::Open(const std::string& argument) {
  std::unique_ptr<InputFile> input(new InputFile());
  if (!IsStandardStream(argument)) {
    input->path_ = argument;
    input->shown_ = argument;
    return input;
  }
  std::string error;
  input->folder_ = ScratchFolder::Create(&error);
  if (!input->folder_) {
    Error("cannot keep standard input: " + error);
    return nullptr;
  }
  std::string bytes;
  char buffer[65536];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, stdin)) > 0) bytes.append(buffer, got);
  // fread gives 0 at the end of input and on an error alike; without this test a cut-off input
  // would pass for a whole one.
  if (std::ferror(stdin)) {
    Error("cannot read standard input whole");
    return nullptr;
  }
  input->path_ = input->folder_->Write("stdin.xml", bytes);
  if (input->path_.empty()) {
    Error("cannot keep standard input in " + input->folder_->path().u8string());
    return nullptr;
  }
  input->shown_ = "<stdin>";
  standard_input_path = input->path_;
  return input;
}

}  // namespace quorvane_config
