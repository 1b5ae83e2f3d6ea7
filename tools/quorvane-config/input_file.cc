#include "input_file.h"

#include <cstdio>
#include <fstream>
#include <system_error>

#include "report.h"

namespace quorvane_config {

namespace fs = std::filesystem;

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
  fs::path file = input->folder_->path() / "stdin.xml";
  std::ofstream out(file, std::ios::binary);
  char buffer[65536];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, stdin)) > 0) {
    out.write(buffer, static_cast<std::streamsize>(got));
  }
  out.close();
  if (std::ferror(stdin) || !out) {
    Error("cannot read standard input whole");
    return nullptr;
  }
  input->path_ = file.u8string();
  input->shown_ = "<stdin>";
  standard_input_path = input->path_;
  return input;
}

}  // namespace quorvane_config
