// The tool's own text: its escaping for a person and the lower case of its
// ASCII names. Conversions between UTF-8, the tool's form of text, and the
// wide strings of the module and the host library are the platform layer's
// (port/port.h).
#ifndef QUORVANE_CONFIG_TEXT_H_
#define QUORVANE_CONFIG_TEXT_H_

#include <string>

#include "port/port.h"

namespace quorvane_config {

// Text from a file, an argument, the environment or the store made safe to
// print for a person: the platform layer's escaping, the same as the host's
// log lines (port/port.h).
using mavrelon::port::EscapeControls;

// ASCII letters only: keys and names of the tool are ASCII.
std::string AsciiLower(std::string text);

}  // namespace quorvane_config

#endif  // QUORVANE_CONFIG_TEXT_H_
