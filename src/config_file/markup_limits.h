// The markup limits are read by the tokenizer; this name stays for the
// callers that ask only for them.
#ifndef MAVRELON_CONFIG_FILE_MARKUP_LIMITS_H_
#define MAVRELON_CONFIG_FILE_MARKUP_LIMITS_H_

#include "config_file/tokenizer.h"

#endif  // MAVRELON_CONFIG_FILE_MARKUP_LIMITS_H_
