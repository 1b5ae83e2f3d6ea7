/*
 * Gives the line ending that POSIX text files have, a bare LF.
 */
#include "files.h"

namespace testing_support {

const char* TextLineEnd() { return "\n"; }

}  // namespace testing_support
