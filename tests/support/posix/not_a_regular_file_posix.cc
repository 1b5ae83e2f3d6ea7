/*
 * Makes a named pipe in the given folder, so that tests have an existing path that is no regular
 * file.
 */
#include <sys/stat.h>

#include <stdexcept>

#include "files.h"

namespace testing_support {

std::filesystem::path NotARegularFile(const std::filesystem::path& folder) {
  std::filesystem::path pipe = folder / "pipe.xml";
  if (::mkfifo(pipe.c_str(), 0600) != 0) throw std::runtime_error("cannot make a named pipe");
  return pipe;
}

}  // namespace testing_support
