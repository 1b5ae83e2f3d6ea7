#include "files.h"

namespace testing_support {

// A device's reserved name opens the device in any folder.
std::filesystem::path NotARegularFile(const std::filesystem::path& folder) {
  return folder / "aux.xml";
}

}  // namespace testing_support
