#pragma once
// Character classes of XML shared by the scanner's stages.

namespace platform::xml {

// XML's white space: space, tab, carriage return, line feed.
inline bool isXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace platform::xml
