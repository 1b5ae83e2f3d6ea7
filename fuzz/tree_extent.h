// What TinyXML built, measured as the markup scan counts it: the scan must
// never count less than this.
#ifndef MAVRELON_FUZZ_TREE_EXTENT_H_
#define MAVRELON_FUZZ_TREE_EXTENT_H_

#include <tinyxml.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "config_file/tokenizer.h"

namespace fuzz {

// Walked without recursion: the trees under test may be as deep as the
// parser lets them be.
inline mavrelon::MarkupExtent TreeExtent(const TiXmlDocument& document) {
  mavrelon::MarkupExtent extent;
  std::vector<std::pair<const TiXmlNode*, int>> open = {{&document, 0}};
  while (!open.empty()) {
    const auto [node, depth] = open.back();
    open.pop_back();
    for (const TiXmlNode* child = node->FirstChild(); child; child = child->NextSibling()) {
      extent.depth_sum += static_cast<std::uint64_t>(depth) + 1;
      const TiXmlElement* e = child->ToElement();
      if (e == nullptr) continue;
      int attributes = 0;
      for (const TiXmlAttribute* a = e->FirstAttribute(); a; a = a->Next())
        extent.attribute_pairs += static_cast<std::uint64_t>(attributes++);
      extent.depth = std::max(extent.depth, depth + 1);
      extent.attributes = std::max(extent.attributes, attributes);
      open.emplace_back(e, depth + 1);
    }
  }
  return extent;
}

}  // namespace fuzz

#endif  // MAVRELON_FUZZ_TREE_EXTENT_H_
