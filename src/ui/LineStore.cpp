#include "ui/LineStore.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <new>

namespace {
// Chunks grow from small, so that a short listing takes little memory (and
// little room when memory is short), to a size at which a chunk's unused end
// wastes little.
constexpr std::uint32_t kFirstChunkChars = 1u << 8;
constexpr std::uint32_t kChunkChars = 1u << 20;
}  // namespace

void TLineStore::Clear() {
  std::vector<Chunk>().swap(chunks_);
  std::vector<LineRef>().swap(lines_);
  lines_.push_back(LineRef{});
  std::vector<long>().swap(starts_);
  startsValid_ = 0;
}

QStringView TLineStore::Line(long i) const {
  const LineRef& ref = lines_[static_cast<std::size_t>(i)];
  if (ref.length == 0) return {};
  return QStringView(chunks_[ref.chunk].data.get() + ref.offset, static_cast<qsizetype>(ref.length));
}

TLineStore::LineRef TLineStore::Add(QStringView text) {
  if (text.isEmpty()) return {};
  if (static_cast<std::size_t>(text.size()) > std::numeric_limits<std::uint32_t>::max()) throw std::bad_alloc();
  const auto length = static_cast<std::uint32_t>(text.size());
  if (chunks_.empty() || chunks_.back().capacity - chunks_.back().size < length) {
    Chunk chunk;
    const std::uint32_t grown = chunks_.empty() ? kFirstChunkChars : std::min(kChunkChars, 2 * chunks_.back().capacity);
    chunk.capacity = std::max(grown, length);
    chunk.data.reset(new QChar[chunk.capacity]);
    chunks_.push_back(std::move(chunk));
  }
  Chunk& chunk = chunks_.back();
  std::copy(text.begin(), text.end(), chunk.data.get() + chunk.size);
  const LineRef ref{static_cast<std::uint32_t>(chunks_.size() - 1), chunk.size, length};
  chunk.size += length;
  return ref;
}

std::vector<TLineStore::LineRef> TLineStore::Replace(long first, long count, std::vector<LineRef> refs) {
  // The lines from `first` on may start elsewhere now.
  startsValid_ = std::min(startsValid_, first + 1);
  const auto begin = lines_.begin() + first;
  std::vector<LineRef> old(begin, begin + count);
  const auto common = std::min<std::size_t>(old.size(), refs.size());
  std::copy_n(refs.begin(), common, begin);
  if (refs.size() > common) {
    lines_.insert(begin + static_cast<long>(common), refs.begin() + static_cast<long>(common), refs.end());
  } else {
    lines_.erase(begin + static_cast<long>(common), begin + count);
  }
  return old;
}

QString TLineStore::Text() const {
  qsizetype size = Count() - 1;
  for (const LineRef& ref : lines_) size += ref.length;
  QString text;
  text.reserve(size);
  for (long i = 0; i < Count(); ++i) {
    if (i > 0) text += u'\n';
    text += Line(i);
  }
  return text;
}

long TLineStore::StartOf(long i) const {
  if (i >= startsValid_) {
    starts_.resize(lines_.size());
    for (long k = startsValid_; k <= i; ++k)
      starts_[static_cast<std::size_t>(k)] =
          k == 0 ? 0 : starts_[static_cast<std::size_t>(k - 1)] + lines_[static_cast<std::size_t>(k - 1)].length + 1;
    startsValid_ = i + 1;
  }
  return starts_[static_cast<std::size_t>(i)];
}

long TLineStore::LineAt(long offset) const {
  StartOf(Count() - 1);
  const auto after = std::upper_bound(starts_.begin(), starts_.begin() + Count(), offset);
  return std::max(0L, static_cast<long>(after - starts_.begin()) - 1);
}
