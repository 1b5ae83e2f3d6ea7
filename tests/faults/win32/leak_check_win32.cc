#include "leak_check.h"

namespace faults {

// The mingw-w64 build has no LeakSanitizer.
bool LeaksFound() { return false; }

bool CanFindLeaks() { return false; }

}  // namespace faults
