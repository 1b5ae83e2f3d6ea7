// Asking the leak detector, where the build has one, between two steps of a
// test rather than only at the program's end.
#ifndef MAVRELON_TESTS_FAULTS_LEAK_CHECK_H_
#define MAVRELON_TESTS_FAULTS_LEAK_CHECK_H_

namespace faults {

// True when LeakSanitizer finds memory that nothing points to any more (and
// reports it); false when it finds none, or when the build has no
// LeakSanitizer (then only the final check of a sanitizer build, if any,
// remains).
bool LeaksFound();

// Whether LeaksFound can find anything in this build.
bool CanFindLeaks();

}  // namespace faults

#endif  // MAVRELON_TESTS_FAULTS_LEAK_CHECK_H_
