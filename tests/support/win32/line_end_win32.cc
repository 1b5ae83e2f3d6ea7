#include "files.h"

namespace testing_support {

// Files written in text mode end their lines with CR LF.
const char* TextLineEnd() { return "\r\n"; }

}  // namespace testing_support
