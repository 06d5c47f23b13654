#pragma once
// The elements of one XML document as a tree: each element's name, its text
// and its child elements, in document order. Comments and processing
// instructions are left out. The text of an element is all of its own text
// pieces joined (character data, CDATA sections, character and predefined
// entity references), whitespace included; text inside its child elements
// belongs to them.
// Nothing outside the bytes is ever read: an external DTD or entity is not
// fetched, and a document whose DTD declares entities is refused, so no
// entity ever expands.
// Elements are handles: Root() is the root element, -1 is none; every
// accessor takes any handle and answers -1, 0 or empty for one that is not
// an element of this tree.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace fw {

class XmlElementTree {
 public:
  XmlElementTree();
  ~XmlElementTree();
  XmlElementTree(const XmlElementTree&) = delete;
  XmlElementTree& operator=(const XmlElementTree&) = delete;

  // Parses bytes (UTF-8, or as the document declares), replacing any earlier
  // tree. Elements deeper than maxDepth (the root is at depth 1) are left out
  // with everything inside them, but must still be well-formed. False when
  // the document is not well-formed, refused or larger than 1 GB: the tree
  // is empty then and ErrorText() says why. Yields once per element.
  bool Parse(std::string_view bytes, int maxDepth);

  // Why the last parse failed, for the user: the parser's words followed by
  // " (line N)" for a document that is not well-formed or is refused; empty
  // after a good parse.
  const std::string& ErrorText() const;
  // The line the parser stopped on (1-based); 0 when it never started.
  int64_t ErrorLine() const;

  int Root() const;
  // The element count of the tree.
  int Count() const;
  // The qualified name, as written ("plist", "a:b").
  const std::string& Name(int element) const;
  // Valid as long as the tree is neither parsed again nor destroyed.
  std::string_view Text(int element) const;
  int FirstChild(int element) const;
  int NextSibling(int element) const;
  int ChildCount(int element) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace fw
