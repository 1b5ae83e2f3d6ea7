// Small file helpers for tests: bytes in and out, and the wide form of a
// path as a host would pass it.
#ifndef MAVRELON_TESTS_FILES_H_
#define MAVRELON_TESTS_FILES_H_

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "port/port.h"

namespace testing_support {

std::string ReadBytes(const std::filesystem::path& path);

// The bytes that write puts into a binary stream, before any line-end
// translation. The stream is a file in a folder of its own: std::tmpfile under
// Wine names its file in the one temporary folder that every test program
// shares, where a program running beside this one can take the same name.
std::string WrittenBytes(const std::function<void(std::FILE*)>& write);
void WriteBytes(const std::filesystem::path& path, const std::string& bytes);

// The wide string that names path for the module's entry points.
std::wstring WidePath(const std::filesystem::path& path);

// The file at path as the module opens it (port::OpenedFile), for binary
// reading; null when that finds no readable regular file. The caller closes
// it.
std::FILE* OpenForReading(const wchar_t* path);

// What the path names, as port::OpenedFile finds it.
mavrelon::port::PathState StatPath(const wchar_t* path);

// A fixture below the tests' data folder (MAVRELON_TEST_DATA).
std::filesystem::path DataFile(const std::string& relative);

// A name in folder for something that opens at once but is no regular file:
// a named pipe made there (POSIX), a device name (Windows).
std::filesystem::path NotARegularFile(const std::filesystem::path& folder);

// The platform's line end in files written as text.
const char* TextLineEnd();

// What a file written in text mode holds for text: each '\n' as the
// platform's line end.
std::string AsTextFile(const std::string& text);

}  // namespace testing_support

#endif  // MAVRELON_TESTS_FILES_H_
