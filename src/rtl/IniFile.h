#pragma once
// Case files: INI text of "[Section]" lines and "key=value" lines.
//
// Conventions kept here, since stored files rely on them:
// - section and key names match without regard to (ASCII) case, with blanks
//   around them ignored;
// - a value is everything after the first "=" up to the line end; it is read
//   cut at 2047 characters and then trimmed of blanks (spaces and tabs) at
//   both ends, since hand-edited files often carry them; writing stores the
//   value as given, blanks included;
// - the first occurrence of a repeated section or key is the one both read and
//   written;
// - lines the writer does not touch keep their exact bytes and line ends; new
//   lines end in CR LF; a key not yet in its section goes at the section's end,
//   a section not yet in the file at the file's end;
// - a value written has each CR or LF replaced by a blank, so it can never
//   break the file into other lines.
//
// The document lives in memory: it is read whole (at most kMaxFileSize
// bytes) before anything changes and written back whole, through a new file
// renamed over the target (see Save), so a failed or killed save leaves the
// old file as it was.
//
// Line forms (after optional leading blanks, that is spaces and tabs):
// - "[" name "]": a section line; whatever follows the first "]" on the line
//   is ignored, so "[General]  ; main" opens "General". A "[" line without
//   "]" is no section and no key. A UTF-8 byte-order mark before the first
//   line is skipped.
// - a line starting with ";" or "#" is a comment;
// - any other line with an "=" is a key line, its name the text before the
//   first "=".
// Every other line is kept and ignored; lines before the first section line
// belong to no section. Line ends are CR LF, LF or CR alone.
//
// A new key goes right after its section's last key line (after the section
// line when it has none), ahead of the blank and comment lines that usually
// close a section. A new section goes at the end of the file. When the line
// something follows ends the file without a line end, CR LF is added to it
// first. Characters are bytes: the cut at 2047 does not heed UTF-8.
//
// Names that no line could hold are not written (the call changes nothing):
// a section name with "]", CR or LF; a key name with "=", CR or LF, or one
// starting with "[", ";" or "#". Names are written without their outer blanks.
//
// Sections and keys are indexed the first time they are looked up, and the
// index is kept up to date by the writes, so a lookup does not rescan the
// text. Not safe for use from several threads at once, not even for reads.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/SafeSave.h"

namespace rtl {

class IniFile {
 public:
  static constexpr std::size_t kMaxValueLength = 2047;
  // A case file is a few hundred bytes; a file larger than this is no case
  // file, whatever size it claims, and is not read at all.
  static constexpr std::size_t kMaxFileSize = std::size_t{64} << 20;

  enum class LoadResult {
    Loaded,      // the file was read whole
    Missing,     // no such file: the document is empty
    Unreadable,  // it exists but cannot be read (no permission, a folder,
                 // larger than kMaxFileSize, ...): the document is unchanged
  };

  IniFile() = default;
  explicit IniFile(std::string text);

  // Replaces the document by the file's bytes. Reads at most kMaxFileSize
  // bytes: a file that turns out to hold more (one that grows while it is
  // read, a pseudo-file that reads for ever) is unreadable.
  LoadResult Load(const std::string& path);

  using TemporaryFile = rtl::TemporaryFile;

  // Writes the document to `path` as SaveWhole does (rtl/SafeSave.h): a
  // failed or killed save leaves the old file as it was.
  bool Save(const std::string& path, TemporaryFile temporary = TemporaryFile::UnnamedWhereOffered) const;

  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view fallback) const;
  std::int32_t ReadInteger(std::string_view section, std::string_view key,
                           std::int32_t fallback) const;

  void WriteString(std::string_view section, std::string_view key, std::string_view value);
  void WriteInteger(std::string_view section, std::string_view key, std::int32_t value);

  // Whether the document has a section line of that name, or a key of that
  // name in the first such section.
  bool HasSection(std::string_view section) const;
  bool HasKey(std::string_view section, std::string_view key) const;

  // The document's bytes as they would be saved.
  const std::string& Text() const { return text_; }

 private:
  // One section line. Every section line is listed, repeated names included;
  // the list is sorted by (hash, header), so the first of equal names wins.
  struct SectionLine {
    std::uint64_t hash;  // of the name folded to lower case
    std::size_t header;  // offset of the line's start
    std::size_t end;     // offset of the next section line, or the text's end
    std::size_t keys;    // 1 + its slot in key_indexes_, or 0 while not built
  };
  struct KeyLine {
    std::uint64_t hash;
    std::size_t line;  // offset of the line's start
  };
  struct KeyIndex {
    std::vector<KeyLine> lines;  // sorted by (hash, line)
    std::size_t insert_at;       // where a new key line goes
    bool needs_line_end;         // the line before insert_at ends the text without a line end
  };
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  void BuildSections() const;
  std::size_t FindSection(std::string_view name) const;  // slot in sections_, or kNone
  std::size_t KeysOf(std::size_t section) const;         // slot in key_indexes_
  // Offset of the first value byte of `key` in `section`, or kNone.
  std::size_t FindValue(std::string_view section, std::string_view key) const;
  // The value there as read: cut to kMaxValueLength, then trimmed of blanks.
  std::string_view CutValue(std::size_t value) const;
  void Shift(std::size_t from, std::size_t delta);  // offsets >= from move by delta (mod 2^64)
  void EnsureFinalLineEnd();
  void ForgetIndex();

  std::string text_;
  mutable bool indexed_ = false;
  mutable std::vector<SectionLine> sections_;
  mutable std::vector<KeyIndex> key_indexes_;
};

}  // namespace rtl
