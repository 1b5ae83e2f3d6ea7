/*
 * Holds the writer loop that the concurrency tests run and the check made after it. RunWriter
 * alternates ReadPart and WritePart on its role's part, comparing each value read with the one it
 * wrote before; CheckFinalStore reads all parts once the writers are done. The two helpers must
 * agree on where a role's value lives. The store must start with none of the parts written, since
 * the first read is expected to give -1.
 */
#include "concurrent_writers.h"

#include <optional>
#include <vector>

#include "tarnexa.h"
#include "tarnexa/store.h"
#include "tarnexa_admin.h"

namespace tarnexa_test {
namespace {

// The role's value in the store now; none when the store cannot be read.
// A part that was never written reads as -1.
std::optional<long long> ReadPart(WriterRole role) {
  switch (role) {
    case WriterRole::kSettings: {
      wan_acceleration_settings record{};
      if (!cfg_get_wan_acceleration_settings(&record)) return std::nullopt;
      cfg_free_wan_acceleration_settings(&record);
      return record.protocols == 15 ? -1 : static_cast<long long>(record.protocols);
    }
    case WriterRole::kComponents: {
      int list[2];
      const int count = tarnexa_get_installed_components(list, 2);
      if (count < 0) return std::nullopt;
      // {16} reads as 16, while {8}, an empty list or several entries read as -1.
      return count == 1 && list[0] != 8 ? list[0] : -1;
    }
    case WriterRole::kForeignKey: {
      tarnexa::Json document;
      if (!tarnexa::ReadStore(&document)) return std::nullopt;
      const auto it = document.find("foreign");
      return it == document.end() ? -1 : it->get<long long>();
    }
  }
  return std::nullopt;
}

bool WritePart(WriterRole role, int value) {
  switch (role) {
    case WriterRole::kSettings: {
      wchar_t path[] = L"/db";
      const wan_acceleration_settings record{1, path, static_cast<std::uint32_t>(value), 1};
      return cfg_set_wan_acceleration_settings(&record) != 0;
    }
    case WriterRole::kComponents: return tarnexa_set_installed_components(&value, 1) != 0;
    case WriterRole::kForeignKey:
      // Only this key is set in the document handed in, so the other roles' parts stay as they
      // were.
      return tarnexa::UpdateStore([value](tarnexa::Json& document) {
        document["foreign"] = value;
        return true;
      });
  }
  // Reached only for a value outside the enum.
  return false;
}

const char* Name(WriterRole role) {
  switch (role) {
    case WriterRole::kSettings: return "settings";
    case WriterRole::kComponents: return "components";
    case WriterRole::kForeignKey: return "foreign key";
  }
  return "?";
}

}  // namespace

std::string RunWriter(WriterRole role, int iterations) {
  // Values start at 16, clear of the defaults (15 and {8}) that ReadPart
  // reads as "never written".
  long long previous = -1;
  for (int i = 0; i < iterations; ++i) {
    const std::optional<long long> now = ReadPart(role);
    if (!now) return std::string(Name(role)) + ": the store could not be read";
    // At i = 2 the part must hold 17, written at i = 1; finding 16 would mean that someone put an
    // older copy back.
    if (*now != previous)
      return std::string(Name(role)) + ": expected " + std::to_string(previous) + ", found " +
             std::to_string(*now) + " (a write was lost)";
    if (!WritePart(role, 16 + i)) return std::string(Name(role)) + ": a write failed";
    previous = 16 + i;
  }
  return std::string();
}

std::string CheckFinalStore(int iterations) {
  for (WriterRole role : kAllWriterRoles) {
    const std::optional<long long> value = ReadPart(role);
    if (!value) return "the store could not be read";
    // Values run from 16, so 100 iterations end at 115.
    if (*value != 16 + iterations - 1)
      return std::string(Name(role)) + " holds " + std::to_string(*value);
  }
  return std::string();
}

}  // namespace tarnexa_test
