/*
 * Keeps one JSON object for the whole run and turns it into the text that goes to standard output.
 * StartJsonOutput switches the mode on and resets the object; after that the subcommand fills it
 * through JsonReport, AddJsonError and AddModuleCall, and FinishJsonOutput stamps the outcome and
 * prints it. The object and two flags are file-wide state without a lock. The remaining functions
 * are pure converters from settings, findings and log lines to JSON values.
 */
#include "json_output.h"

#include <cstdio>
#include <iostream>

#include "report.h"

namespace quorvane_config {

namespace {

bool json_output = false;
// Set just before the object is written, so that a second finish prints nothing.
bool json_printed = false;

nlohmann::json& Report() {
  static nlohmann::json report = nlohmann::json::object();
  return report;
}

}  // namespace

std::string JsonText(const nlohmann::json& value) {
  // Text that is not UTF-8 (a path in another encoding) is replaced rather
  // than ending the output half-written; the writer escapes the C0 controls.
  const std::string dumped = value.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
  // The rest that drives a terminal: DEL, the C1 controls, U+2028 and
  // U+2029. Outside strings the text is ASCII, and the replacement left it
  // well-formed UTF-8, so these bytes stand for those characters alone.
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(dumped.size());
  for (std::string::size_type i = 0; i < dumped.size(); ++i) {
    const auto byte = static_cast<unsigned char>(dumped[i]);
    // Past the end both look-ahead bytes read as 0, which matches none of the ranges below.
    const auto next = i + 1 < dumped.size() ? static_cast<unsigned char>(dumped[i + 1]) : 0;
    const auto third = i + 2 < dumped.size() ? static_cast<unsigned char>(dumped[i + 2]) : 0;
    if (byte == 0x7F) {
      out += "\\u007f";
    } else if (byte == 0xC2 && next >= 0x80 && next <= 0x9F) {
      out += "\\u00";
      out += kDigits[next >> 4];
      out += kDigits[next & 0xF];
      // The second byte is already part of the escape; the loop's own step passes the first.
      ++i;
    } else if (byte == 0xE2 && next == 0x80 && (third == 0xA8 || third == 0xA9)) {
      out += third == 0xA8 ? "\\u2028" : "\\u2029";
      i += 2;
    } else {
      out += static_cast<char>(byte);
    }
  }
  return out;
}

bool JsonOutput() { return json_output; }

// Replaces the whole object, so fields set earlier would be lost. The errors array has to exist
// before AddJsonError appends to it.
void StartJsonOutput(const std::optional<std::string>& command) {
  json_output = true;
  Report() = {{"command", command ? nlohmann::json(*command) : nlohmann::json()},
              {"errors", nlohmann::json::array()}};
}

nlohmann::json& JsonReport() { return Report(); }

void AddJsonError(const std::string& message) {
  if (json_output) Report()["errors"].push_back(message);
}

int FinishJsonOutput(int status) {
  if (!json_output || json_printed) return status;
  json_printed = true;
  Report()["status"] = status;
  Report()["ok"] = status == 0;
  // Output is buffered, so a full disk or closed pipe may show only at the flush; the stream is
  // tested after it.
  std::cout << JsonText(Report()) << '\n';
  std::cout.flush();
  return std::cout.good() ? status : kNotLoadedOrSaved;
}

// An absent database_path becomes null and a stored empty one "", so the two stay distinct.
nlohmann::json SettingsJson(const Settings& settings) {
  return {
      {"enabled", settings.enabled},
      {"protocols", settings.protocols},
      {"max_disk_cache_size_mb", settings.max_disk_cache_size_mb},
      {"database_path",
       settings.database_path ? nlohmann::json(*settings.database_path) : nlohmann::json()},
  };
}

nlohmann::json FindingsJson(const std::vector<Finding>& findings) {
  nlohmann::json out = nlohmann::json::array();
  for (const Finding& finding : findings) {
    // A line or column of 0 or less means no place and becomes null, as does an empty path.
    out.push_back({
        {"line", finding.line > 0 ? nlohmann::json(finding.line) : nlohmann::json()},
        {"column", finding.column > 0 ? nlohmann::json(finding.column) : nlohmann::json()},
        {"kind", finding.kind},
        {"path", finding.path.empty() ? nlohmann::json() : nlohmann::json(finding.path)},
        {"value", finding.value ? nlohmann::json(*finding.value) : nlohmann::json()},
        {"message", finding.message},
    });
  }
  return out;
}

nlohmann::json WarningsJson(const std::vector<std::string>& messages) {
  nlohmann::json out = nlohmann::json::array();
  const std::string tag = "tag <";
  const std::string flag = "> value should be 1(YES) or 0(NO) (";
  const std::string flag_end = "). Was imported as 0.";
  const std::string empty = "> value is empty.";
  for (const std::string& message : messages) {
    // rfind with position 0 matches only at the start, which makes this a prefix test.
    if (message.rfind(kValueWarningPrefix + tag, 0) != 0) continue;
    std::string rest = message.substr(std::string(kValueWarningPrefix).size() + tag.size());
    nlohmann::json warning = {{"path", nullptr}, {"value", nullptr}, {"message", message}};
    std::string::size_type at = rest.find(flag);
    // The length test keeps the opening and closing texts from overlapping; without it the length
    // computed for the value could wrap below zero.
    if (at != std::string::npos && rest.size() >= at + flag.size() + flag_end.size() &&
        rest.compare(rest.size() - flag_end.size(), flag_end.size(), flag_end) == 0) {
      // With rest "a> value should be 1(YES) or 0(NO) (x). Was imported as 0." the path is "a" and
      // the value "x".
      warning["path"] = rest.substr(0, at);
      warning["value"] =
          rest.substr(at + flag.size(), rest.size() - flag_end.size() - at - flag.size());
    } else if (rest.size() >= empty.size() &&
               rest.compare(rest.size() - empty.size(), empty.size(), empty) == 0) {
      warning["path"] = rest.substr(0, rest.size() - empty.size());
      warning["value"] = "";
    }
    // A tag warning of neither shape is still listed, its path and value null.
    out.push_back(warning);
  }
  return out;
}

nlohmann::json ChangesJson(const Settings& before, const Settings& after) {
  nlohmann::json old_values = SettingsJson(before);
  nlohmann::json new_values = SettingsJson(after);
  nlohmann::json out = nlohmann::json::array();
  for (const char* key : {"enabled", "protocols", "max_disk_cache_size_mb", "database_path"}) {
    // Compares the JSON forms, so a path going from absent to empty counts as a change.
    if (old_values[key] != new_values[key])
      out.push_back({{"key", key}, {"old", old_values[key]}, {"new", new_values[key]}});
  }
  return out;
}

void AddModuleCall(int result, std::uint32_t last_error, const std::vector<std::string>& log) {
  if (!json_output) return;
  Report()["module_result"] = result;
  Report()["last_error"] = last_error;
  Report()["log"] = log;
  Report()["warnings"] = WarningsJson(log);
}

}  // namespace quorvane_config
