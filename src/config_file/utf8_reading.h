// How TinyXML 2.6.2 steps through UTF-8, shared by the tokenizer, the reprint
// check and the fuzzers' comparison of trees.
#ifndef MAVRELON_CONFIG_FILE_UTF8_READING_H_
#define MAVRELON_CONFIG_FILE_UTF8_READING_H_

#include <tinyxml.h>

namespace mavrelon {

// How many bytes TinyXML takes as one character at lead where it reads
// UTF-8, without looking at the bytes after it.
constexpr int Utf8Step(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 1;
}

// Whether the first declaration at a document's top level, of this encoding
// (a C string), has TinyXML read what follows as UTF-8: none, or one that
// begins with "UTF-8" or "UTF8" in any ASCII case. Before it TinyXML reads
// byte by byte (unless the text begins with a byte-order mark), and
// everywhere after one that names another encoding.
constexpr bool DeclaresUtf8(const char* encoding) {
  auto starts = [encoding](const char* name) {
    for (int i = 0; name[i] != '\0'; ++i) {
      const char c = encoding[i];
      if (c == '\0' || (c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c) != name[i])
        return false;
    }
    return true;
  };
  return *encoding == '\0' || starts("UTF-8") || starts("UTF8");
}

// The declaration whose encoding decides how TinyXML reads the rest of
// document: the first one at its top level, wherever it stands; null when
// there is none. A walk reads what follows it by DeclaresUtf8 of its
// encoding.
inline const TiXmlDeclaration* DecidingDeclaration(const TiXmlDocument& document) {
  for (const TiXmlNode* node = document.FirstChild(); node != nullptr; node = node->NextSibling())
    if (const TiXmlDeclaration* declaration = node->ToDeclaration()) return declaration;
  return nullptr;
}

}  // namespace mavrelon

#endif  // MAVRELON_CONFIG_FILE_UTF8_READING_H_
