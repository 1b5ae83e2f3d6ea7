#include "input_file.h"

#include <cstdio>
#include <fstream>
#include <random>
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

std::unique_ptr<TempFolder> TempFolder::Create(std::string* error) {
  std::error_code code;
  fs::path base = fs::temp_directory_path(code);
  if (code) {
    *error = "no temporary folder: " + code.message();
    return nullptr;
  }
  std::random_device seed;
  std::mt19937_64 random(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path candidate = base / ("quorvane-config-" + std::to_string(random()));
    if (fs::create_directory(candidate, code)) {
      return std::unique_ptr<TempFolder>(new TempFolder(candidate));
    }
    if (code) break;  // not a name clash
  }
  *error = "cannot make a folder under " + base.u8string() +
           (code ? ": " + code.message() : std::string());
  return nullptr;
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

std::unique_ptr<InputFile> InputFile::Open(const std::string& argument) {
  std::unique_ptr<InputFile> input(new InputFile());
  if (!IsStandardStream(argument)) {
    input->path_ = argument;
    input->shown_ = argument;
    return input;
  }
  std::string error;
  input->folder_ = TempFolder::Create(&error);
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
