#pragma once
// Case files: INI text of "[Section]" lines and "key=value" lines.
//
// Conventions kept here, since stored files rely on them:
// - section and key names match without regard to (ASCII) case, with blanks
//   around them ignored;
// - a value is everything after the first "=" up to the line end, verbatim;
// - the first occurrence of a repeated section or key is the one both read and
//   written;
// - lines the writer does not touch keep their exact bytes and line ends; new
//   lines end in CR LF; a key not yet in its section goes at the section's end,
//   a section not yet in the file at the file's end;
// - values read are cut at 2047 characters; a value written has each CR or LF
//   replaced by a blank, so it can never break the file into other lines.
//
// The document lives in memory: it is read whole before anything changes and
// written back whole, through a temporary file renamed over the target, so a
// failed save leaves the old file as it was.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rtl {

class IniFile {
 public:
  static constexpr std::size_t kMaxValueLength = 2047;

  enum class LoadResult {
    Loaded,      // the file was read whole
    Missing,     // no such file: the document is empty
    Unreadable,  // it exists but cannot be read (no permission, a folder, ...)
  };

  IniFile() = default;
  explicit IniFile(std::string text);

  // Replaces the document by the file's bytes.
  LoadResult Load(const std::string& path);

  // Writes the document to `path` atomically. Fails, changing nothing, when
  // the target exists and is not writable by the user, when its folder is not
  // writable, or when any write, flush, close or rename fails. A symbolic link
  // is followed: its target is replaced, the link stays.
  bool Save(const std::string& path) const;

  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view fallback) const;
  std::int32_t ReadInteger(std::string_view section, std::string_view key,
                           std::int32_t fallback) const;

  void WriteString(std::string_view section, std::string_view key, std::string_view value);
  void WriteInteger(std::string_view section, std::string_view key, std::int32_t value);

  // The document's bytes as they would be saved.
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
};

}  // namespace rtl
