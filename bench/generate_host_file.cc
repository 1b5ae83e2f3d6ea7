// Writes a generated host configuration file:
//   generate_host_file <path> <bytes> [seed]
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host_file_generator.h"

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::fprintf(stderr, "usage: %s <path> <bytes> [seed]\n", argv[0]);
    return 2;
  }
  // Zero still gives a complete document: the root with its fixed elements, but without generated
  // modules.
  const std::size_t bytes = std::strtoull(argv[2], nullptr, 10);
  const std::uint64_t seed = argc == 4 ? std::strtoull(argv[3], nullptr, 10) : 1;
  const std::string text = mavrelon::bench::GenerateHostFile(bytes, seed);
  std::FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
  // fclose stands first so that it runs even after a short write; it also reports a failure to
  // flush what stdio still buffered.
  if (std::fclose(out) != 0 || !written) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
