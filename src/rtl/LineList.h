#pragma once
// A box of text lines that can be cleared and appended to: the results box as
// the core sees it. The user interface implements it on a text widget (and
// batches the appends); tests implement it on a vector of strings.

#include <string_view>

namespace rtl {

class LineList {
 public:
  virtual ~LineList() = default;
  virtual void Clear() = 0;
  virtual void Append(std::string_view line) = 0;
};

}  // namespace rtl
