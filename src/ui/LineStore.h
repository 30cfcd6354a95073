#pragma once
// The text of the results box as lines in UTF-16, without the bookkeeping of
// a text document: the characters sit in large chunks, each line is a place
// in them (12 bytes), and nothing is laid out here. Text is only ever added;
// an edit puts its new lines at the end of the chunks and swaps line places,
// so the places it replaced are all an undo needs to give back.

#include <QString>
#include <QStringView>
#include <cstdint>
#include <memory>
#include <vector>

class TLineStore {
 public:
  struct LineRef {
    std::uint32_t chunk = 0;
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
  };

  TLineStore() { Clear(); }

  // One empty line, as an empty box holds.
  void Clear();
  long Count() const { return static_cast<long>(lines_.size()); }
  QStringView Line(long i) const;
  // The characters of `text`, kept, as a line place.
  LineRef Add(QStringView text);
  void Push(QStringView text) { lines_.push_back(Add(text)); }
  // Lines `first` to `first + count - 1` become `refs`; gives back the places
  // they had.
  std::vector<LineRef> Replace(long first, long count, std::vector<LineRef> refs);
  // All lines joined by "\n".
  QString Text() const;

  // Where line i starts in Text(), the size of Text(), and the line holding
  // an offset (at the end of a line, that line). The starts are worked out
  // only when asked, from the first line changed since: a listing that only
  // grows costs nothing until something (a screen reader) asks.
  long StartOf(long i) const;
  long Characters() const { return StartOf(Count() - 1) + static_cast<long>(lines_.back().length); }
  long LineAt(long offset) const;

 private:
  struct Chunk {
    std::unique_ptr<QChar[]> data;
    std::uint32_t size = 0;
    std::uint32_t capacity = 0;
  };
  std::vector<Chunk> chunks_;
  std::vector<LineRef> lines_;
  mutable std::vector<long> starts_;  // of lines below startsValid_
  mutable long startsValid_ = 0;
};
