// The functions for tools (tarnexa_admin.h). Nothing that throws may leave
// them: each one reports failure instead.
#include <climits>
#include <cwchar>
#include <vector>

#include "tarnexa/locations.h"
#include "tarnexa/store.h"
#include "tarnexa_admin.h"

namespace {

// The count with the terminator; the copy only when it all fits.
std::size_t CopyOut(const std::wstring& text, wchar_t* buffer, std::size_t size) {
  const std::size_t needed = text.size() + 1;
  if (buffer != nullptr && size >= needed) std::wmemcpy(buffer, text.c_str(), needed);
  return needed;
}

}  // namespace

extern "C" {

size_t tarnexa_store_location(wchar_t* buffer, size_t size) {
  try {
    std::wstring path;
    return tarnexa::StorePath(&path) ? CopyOut(path, buffer, size) : 0;
  } catch (...) {
    return 0;
  }
}

size_t tarnexa_log_location(const wchar_t* identity, wchar_t* buffer, size_t size) {
  try {
    std::wstring path;
    return tarnexa::LogPath(identity, &path) ? CopyOut(path, buffer, size) : 0;
  } catch (...) {
    return 0;
  }
}

int tarnexa_get_installed_components(int* components, int capacity) {
  try {
    tarnexa::Json document;
    std::vector<int> list;
    if (!tarnexa::ReadStore(&document) || !tarnexa::DecodeComponents(document, &list) ||
        list.size() > static_cast<std::size_t>(INT_MAX))
      return -1;
    if (components != nullptr)
      for (std::size_t i = 0; i < list.size() && static_cast<int>(i) < capacity; ++i)
        components[i] = list[i];
    return static_cast<int>(list.size());
  } catch (...) {
    return -1;
  }
}

int tarnexa_set_installed_components(const int* components, int count) {
  if (count < 0 || (count > 0 && components == nullptr)) return 0;
  try {
    std::vector<int> list;
    if (count > 0) list.assign(components, components + count);
    return tarnexa::UpdateStore([&](tarnexa::Json& document) {
      tarnexa::EncodeComponents(list, &document);
      return true;
    })
               ? 1
               : 0;
  } catch (...) {
    return 0;
  }
}

}  // extern "C"
