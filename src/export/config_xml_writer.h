// A stream-style writer over a TinyXML document: elements are opened and
// closed in nesting order, and each is linked into its parent, with its text,
// only when it is closed.
#ifndef MAVRELON_EXPORT_CONFIG_XML_WRITER_H_
#define MAVRELON_EXPORT_CONFIG_XML_WRITER_H_

#include <string>
#include <vector>

#include <tinyxml.h>

#include "config_file/overwrite_rule.h"
#include "port/port.h"

namespace mavrelon {

// Calling order: Load once, then properly nested OpenElement/CloseElement
// pairs, then Save. Elements of the first level (closed while nothing else is
// open) go under the root element of a loaded file; when the load failed, or
// the loaded file has no element at its top level, they go to the document's
// top level, after the nodes it already has.
//
// Invariants: an element on openElements is linked to nothing and owned by
// the writer; the element below it on the stack becomes its parent when it is
// closed. Everything linked into document is owned by document. A closed
// element's children are the elements closed while it was the top, in the
// order of their closing, then exactly one text node.
//
// Memory failure comes out as std::bad_alloc; the writer then still owns and
// releases all it holds.
class ConfigXmlWriter {
 public:
  ConfigXmlWriter() = default;
  ConfigXmlWriter(const ConfigXmlWriter&) = delete;
  ConfigXmlWriter& operator=(const ConfigXmlWriter&) = delete;
  ~ConfigXmlWriter();

  // Fills document from the file at path and asks OverwriteRule what a save
  // may write over it; IsLoaded() tells whether the tree is kept. A tree that
  // is not kept stays as the loader left it (nothing, or what the parser read
  // before it stopped). The file is held under the writers' lock
  // (OpenedFile::ForWriting) until the writer goes, so exports of one file
  // follow each other from load to save.
  void Load(const wchar_t* path);

  void OpenElement(const wchar_t* name);

  // Closes the top element with value as its text (null or empty: an empty
  // text node, printed as nothing). With no element open, throws
  // std::out_of_range and changes nothing.
  void CloseElement(const wchar_t* value);

  // An element holding only its text; a null value is the empty text.
  void WriteString(const wchar_t* name, const wchar_t* value);
  // An element holding "1" or "0".
  void WriteFlag(const wchar_t* name, bool flag);

  // Saves document (elements still open are not part of it) into the file
  // that the load found, and into nothing else: path must be the path that
  // was loaded, else nothing is written. True when the file was replaced; on
  // false the file is as it was.
  bool Save(const wchar_t* path) const;

  bool IsLoaded() const { return loaded; }
  Overwrite OverwriteAllowed() const { return overwrite_; }
  const TiXmlDocument& Document() const { return document; }
  std::size_t OpenCount() const { return openElements.size(); }

 private:
  TiXmlDocument document;
  bool loaded = false;  // exactly when the rule keeps the tree
  Overwrite overwrite_ = Overwrite::kRefused;
  std::wstring loaded_path_;
  port::OpenedFile loaded_file_;
  std::vector<TiXmlElement*> openElements;
};

}  // namespace mavrelon

#endif  // MAVRELON_EXPORT_CONFIG_XML_WRITER_H_
