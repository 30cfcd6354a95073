#include "rtl/IniFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "rtl/NumberText.h"

namespace rtl {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }
char FoldCase(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The scanners below index raw bytes rather than through string_view, and
// spell out their byte tests, which keeps them quick in unoptimised (fuzzing
// and sanitizer) builds too.

std::string_view Trim(std::string_view s) {
  const char* begin = s.data();
  const char* end = begin + s.size();
  while (begin != end && (*begin == ' ' || *begin == '\t')) ++begin;
  while (end != begin && (end[-1] == ' ' || end[-1] == '\t')) --end;
  return std::string_view(begin, static_cast<std::size_t>(end - begin));
}

std::uint64_t FoldedHash(std::string_view name) {
  std::uint64_t h = 14695981039346656037ull;  // FNV-1a
  const char* p = name.data();
  for (const char* end = p + name.size(); p != end; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    h ^= c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
    h *= 1099511628211ull;
  }
  return h;
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  const char* p = a.data();
  const char* q = b.data();
  for (const char* end = p + a.size(); p != end; ++p, ++q) {
    if (*p != *q && FoldCase(*p) != FoldCase(*q)) return false;
  }
  return true;
}

// Whether any of the eight bytes of `word` is a CR or an LF.
bool HoldsLineEnd(std::uint64_t word) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
  const std::uint64_t lf = word ^ (kOnes * '\n');
  const std::uint64_t cr = word ^ (kOnes * '\r');
  return ((((lf - kOnes) & ~lf) | ((cr - kOnes) & ~cr)) & kHighBits) != 0;
}

// Offset of the first CR or LF at or after `from`, or the text's end. Eight
// bytes at a time, since long lines are where large files spend their time.
std::size_t LineEnd(std::string_view text, std::size_t from) {
  const char* p = text.data();
  const std::size_t n = text.size();
  for (std::uint64_t word; from + sizeof word <= n; from += sizeof word) {
    std::memcpy(&word, p + from, sizeof word);
    if (HoldsLineEnd(word)) break;
  }
  while (from < n && p[from] != '\n' && p[from] != '\r') ++from;
  return from;
}

// Offset just past the line end found at `eol`.
std::size_t NextLine(std::string_view text, std::size_t eol) {
  const char* p = text.data();
  const std::size_t n = text.size();
  if (eol >= n) return n;
  if (p[eol] == '\r' && eol + 1 < n && p[eol + 1] == '\n') return eol + 2;
  return eol + 1;
}

std::size_t SkipBlanks(std::string_view text, std::size_t pos) {
  const char* p = text.data();
  const std::size_t n = text.size();
  while (pos < n && (p[pos] == ' ' || p[pos] == '\t')) ++pos;
  return pos;
}

// Offset of the first of `stop_at` or a line end at or after `pos`.
std::size_t ScanTo(std::string_view text, std::size_t pos, char stop_at) {
  const char* p = text.data();
  const std::size_t n = text.size();
  while (pos < n && p[pos] != stop_at && p[pos] != '\n' && p[pos] != '\r') ++pos;
  return pos;
}

// The name of the section line starting at `pos`. `stop` receives where the
// scan ended (at the "]" or at the line's end).
bool SectionNameAt(std::string_view text, std::size_t pos, std::string_view& name,
                   std::size_t& stop) {
  const char* p = text.data();
  const std::size_t n = text.size();
  pos = SkipBlanks(text, pos);
  if (pos >= n || p[pos] != '[') {
    stop = pos;
    return false;
  }
  const std::size_t close = ScanTo(text, pos + 1, ']');
  stop = close;
  if (close >= n || p[close] != ']') return false;
  name = Trim(std::string_view(p + pos + 1, close - pos - 1));
  return true;
}

// The name of the key line starting at `pos`, and the offset of its value.
// Otherwise `stop` is where the scan ended, at the latest the line's end.
bool KeyNameAt(std::string_view text, std::size_t pos, std::string_view& name,
               std::size_t& value, std::size_t& stop) {
  const char* p = text.data();
  const std::size_t n = text.size();
  const std::size_t first = SkipBlanks(text, pos);
  if (first >= n || p[first] == '[' || p[first] == ';' || p[first] == '#') {
    stop = first;
    return false;
  }
  const std::size_t eq = ScanTo(text, first, '=');
  stop = eq;
  if (eq >= n || p[eq] != '=') return false;
  name = Trim(std::string_view(p + first, eq - first));
  value = eq + 1;
  return true;
}

// First slot of the sorted `entries` whose hash is not below `hash`, or, when
// `after`, above it.
template <typename Entry>
std::size_t HashSlot(const std::vector<Entry>& entries, std::uint64_t hash, bool after) {
  const Entry* e = entries.data();
  std::size_t low = 0;
  std::size_t high = entries.size();
  while (low < high) {
    const std::size_t mid = low + (high - low) / 2;
    if (e[mid].hash < hash || (after && e[mid].hash == hash)) {
      low = mid + 1;
    } else {
      high = mid;
    }
  }
  return low;
}

// Sorts by (hash, offset). Most documents hold a handful of sections and
// keys, which insertion sort handles with the least machinery.
template <typename Entry>
void SortByHash(std::vector<Entry>& entries, std::size_t Entry::*offset) {
  const auto before = [offset](const Entry& a, const Entry& b) {
    return a.hash != b.hash ? a.hash < b.hash : a.*offset < b.*offset;
  };
  constexpr std::size_t kSmall = 16;
  if (entries.size() > kSmall) {
    std::sort(entries.begin(), entries.end(), before);
    return;
  }
  Entry* e = entries.data();
  for (std::size_t i = 1; i < entries.size(); ++i) {
    const Entry moving = e[i];
    std::size_t j = i;
    for (; j > 0 && before(moving, e[j - 1]); --j) e[j] = e[j - 1];
    e[j] = moving;
  }
}

bool StorableSection(std::string_view name) {
  return name.find_first_of("]\r\n") == std::string_view::npos;
}

bool StorableKey(std::string_view name) {
  if (name.find_first_of("=\r\n") != std::string_view::npos) return false;
  return name.empty() || (name.front() != '[' && name.front() != ';' && name.front() != '#');
}

}  // namespace

IniFile::IniFile(std::string text) : text_(std::move(text)) {}

void IniFile::ForgetIndex() {
  indexed_ = false;
  sections_.clear();
  key_indexes_.clear();
}

IniFile::LoadResult IniFile::Load(const std::string& path) {
  // Non-blocking, so that a FIFO does not wait for a writer: it is no
  // regular file and is refused below, as are devices that never end.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) {
      text_.clear();
      ForgetIndex();
      return LoadResult::Missing;
    }
    return LoadResult::Unreadable;
  }
  struct stat info;
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
      static_cast<std::uint64_t>(info.st_size) > kMaxFileSize) {
    ::close(fd);
    return LoadResult::Unreadable;
  }
  // The size claimed is no bound: a file may grow while it is read, and a
  // kernel pseudo-file claims none and may read for ever. So the reading
  // itself stops past the limit. Read in chunks and appended: each byte of
  // the document is then written once, with no zero fill ahead of the copy.
  std::string bytes;
  try {
    constexpr std::size_t kChunk = 256 * 1024;
    std::vector<char> chunk(kChunk);
    bytes.reserve(static_cast<std::size_t>(info.st_size));
    for (;;) {
      const ssize_t n = ::read(fd, chunk.data(), chunk.size());
      if (n < 0) {
        if (errno == EINTR) continue;
        ::close(fd);
        return LoadResult::Unreadable;
      }
      if (n == 0) break;
      if (static_cast<std::size_t>(n) > kMaxFileSize - bytes.size()) {
        ::close(fd);
        return LoadResult::Unreadable;
      }
      bytes.append(chunk.data(), static_cast<std::size_t>(n));
    }
  } catch (const std::bad_alloc&) {
    ::close(fd);
    return LoadResult::Unreadable;
  }
  ::close(fd);
  text_ = std::move(bytes);
  ForgetIndex();
  return LoadResult::Loaded;
}

bool IniFile::Save(const std::string& path, TemporaryFile temporary) const {
  return SaveWhole(path, text_, temporary);
}

void IniFile::BuildSections() const {
  sections_.clear();
  key_indexes_.clear();
  const std::string_view text = text_;
  const char* p = text.data();
  const std::size_t n = text.size();
  const std::size_t start = text.substr(0, kByteOrderMark.size()) == kByteOrderMark
                                ? kByteOrderMark.size()
                                : 0;
  // Only lines whose first non-blank is "[" can open a section, so the scan
  // jumps from "[" to "[" and looks back over blanks for the line's start.
  std::size_t pos = start;
  while (pos < n) {
    const void* hit = std::memchr(p + pos, '[', n - pos);
    if (hit == nullptr) break;
    const std::size_t bracket = static_cast<std::size_t>(static_cast<const char*>(hit) - p);
    std::size_t line = bracket;
    while (line > start && IsBlank(p[line - 1])) --line;
    if (line != start && !IsLineEnd(p[line - 1])) {
      pos = bracket + 1;
      continue;
    }
    std::string_view name;
    std::size_t stop;
    if (SectionNameAt(text, line, name, stop)) {
      sections_.push_back(SectionLine{FoldedHash(name), line, n, 0});
    }
    pos = LineEnd(text, stop);
  }
  for (std::size_t i = 0; i + 1 < sections_.size(); ++i) sections_[i].end = sections_[i + 1].header;
  SortByHash(sections_, &SectionLine::header);
  indexed_ = true;
}

std::size_t IniFile::FindSection(std::string_view name) const {
  if (!indexed_) BuildSections();
  name = Trim(name);
  const std::uint64_t hash = FoldedHash(name);
  const SectionLine* lines = sections_.data();
  for (std::size_t i = HashSlot(sections_, hash, false); i < sections_.size() && lines[i].hash == hash; ++i) {
    std::string_view found;
    std::size_t stop;
    if (SectionNameAt(text_, lines[i].header, found, stop) && SameName(found, name)) return i;
  }
  return kNone;
}

std::size_t IniFile::KeysOf(std::size_t section) const {
  SectionLine& s = sections_[section];
  if (s.keys != 0) return s.keys - 1;
  const std::string_view text = text_;
  KeyIndex index;
  std::size_t eol = LineEnd(text, s.header);
  index.insert_at = NextLine(text, eol);
  index.needs_line_end = eol == text.size();
  for (std::size_t pos = index.insert_at; pos < s.end;) {
    std::string_view name;
    std::size_t value;
    std::size_t stop;
    const bool key = KeyNameAt(text, pos, name, value, stop);
    eol = LineEnd(text, stop);
    const std::size_t next = NextLine(text, eol);
    if (key) {
      index.lines.push_back(KeyLine{FoldedHash(name), pos});
      index.insert_at = next;
      index.needs_line_end = eol == text.size();
    }
    pos = next;
  }
  SortByHash(index.lines, &KeyLine::line);
  key_indexes_.push_back(std::move(index));
  s.keys = key_indexes_.size();
  return s.keys - 1;
}

std::size_t IniFile::FindValue(std::string_view section, std::string_view key) const {
  const std::size_t s = FindSection(section);
  if (s == kNone) return kNone;
  const KeyIndex& index = key_indexes_[KeysOf(s)];
  key = Trim(key);
  const std::uint64_t hash = FoldedHash(key);
  const KeyLine* lines = index.lines.data();
  for (std::size_t i = HashSlot(index.lines, hash, false); i < index.lines.size() && lines[i].hash == hash; ++i) {
    std::string_view found;
    std::size_t value;
    std::size_t stop;
    if (KeyNameAt(text_, lines[i].line, found, value, stop) && SameName(found, key)) return value;
  }
  return kNone;
}

bool IniFile::HasSection(std::string_view section) const { return FindSection(section) != kNone; }

bool IniFile::HasKey(std::string_view section, std::string_view key) const {
  return FindValue(section, key) != kNone;
}

std::string_view IniFile::CutValue(std::size_t value) const {
  // Only as far as the cut, however long the line; the blanks go after the
  // cut, so blanks at the front still count towards it.
  const std::string_view head = std::string_view(text_).substr(value, kMaxValueLength);
  return Trim(head.substr(0, LineEnd(head, 0)));
}

std::string IniFile::ReadString(std::string_view section, std::string_view key,
                                std::string_view fallback) const {
  const std::size_t value = FindValue(section, key);
  return std::string(value == kNone ? fallback : CutValue(value));
}

std::int32_t IniFile::ReadInteger(std::string_view section, std::string_view key,
                                  std::int32_t fallback) const {
  const std::size_t value = FindValue(section, key);
  if (value == kNone) return fallback;
  return ReadWhole(CutValue(value)).value_or(fallback);
}

void IniFile::Shift(std::size_t from, std::size_t delta) {
  for (SectionLine& s : sections_) {
    if (s.header >= from) s.header += delta;
    if (s.end >= from) s.end += delta;
  }
  for (KeyIndex& index : key_indexes_) {
    if (index.insert_at >= from) index.insert_at += delta;
    for (KeyLine& k : index.lines) {
      if (k.line >= from) k.line += delta;
    }
  }
}

void IniFile::EnsureFinalLineEnd() {
  if (text_.empty() || IsLineEnd(text_.back())) return;
  const std::size_t end = text_.size();
  text_ += kLineEnd;
  // The last line's section and, if that line is its last key, its insertion
  // point grow with the line end.
  Shift(end, kLineEnd.size());
  for (KeyIndex& index : key_indexes_) index.needs_line_end = false;
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  section = Trim(section);
  key = Trim(key);
  if (!StorableSection(section) || !StorableKey(key)) return;
  std::string clean(value);
  for (char* p = clean.data(), *end = p + clean.size(); p != end; ++p) {
    if (IsLineEnd(*p)) *p = ' ';
  }

  const std::size_t s = FindSection(section);
  if (s == kNone) {
    // Appended, so no offset already indexed moves.
    EnsureFinalLineEnd();
    const std::size_t header = text_.size();
    text_.append("[").append(section).append("]").append(kLineEnd);
    const std::size_t line = text_.size();
    text_.append(key).append("=").append(clean).append(kLineEnd);
    key_indexes_.push_back(KeyIndex{{KeyLine{FoldedHash(key), line}}, text_.size(), false});
    const SectionLine added{FoldedHash(section), header, text_.size(), key_indexes_.size()};
    const std::size_t slot = HashSlot(sections_, added.hash, true);
    sections_.insert(sections_.begin() + static_cast<std::ptrdiff_t>(slot), added);
    return;
  }

  const std::size_t value_at = FindValue(section, key);
  if (value_at != kNone) {
    const std::size_t value_end = LineEnd(text_, value_at);
    text_.replace(value_at, value_end - value_at, clean);
    if (clean.size() != value_end - value_at) Shift(value_end, clean.size() - (value_end - value_at));
    return;
  }

  // A new key goes right after the section's last key line (or after its
  // section line when it has none), ahead of any blank or comment lines that
  // follow it: those usually separate it from the next section.
  const std::size_t slot = KeysOf(s);
  if (key_indexes_[slot].needs_line_end) EnsureFinalLineEnd();
  std::string line;
  line.reserve(key.size() + clean.size() + 3);
  line.append(key).append("=").append(clean).append(kLineEnd);
  const std::size_t at = key_indexes_[slot].insert_at;
  text_.insert(at, line);
  // Everything from the insertion point on moves, this section's end and
  // insertion point included.
  Shift(at, line.size());
  std::vector<KeyLine>& lines = key_indexes_[slot].lines;
  const std::uint64_t hash = FoldedHash(key);
  lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(HashSlot(lines, hash, true)), KeyLine{hash, at});
}

void IniFile::WriteInteger(std::string_view section, std::string_view key, std::int32_t value) {
  WriteString(section, key, std::to_string(value));
}

}  // namespace rtl
