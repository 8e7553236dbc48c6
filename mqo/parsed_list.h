// The list blocks of an object ("vertex", "face"): one element per line, up to the first
// line holding "}". They are nearly all of a big model, so the lines of a decoded chunk are
// parsed on the pool's threads while this one decodes the next chunk. An element comes from
// its own line alone, so how the work is shared changes nothing in the result.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "mqo/line_scan.h"
#include "platform/memory.h"
#include "platform/parallel.h"
#include "platform/text_reader.h"

namespace vantrel {

// Appends the elements parsed from runs of whole lines to a list.
template <class List, class Parse>
class ParsedListAppender {
 public:
  ParsedListAppender(List& list, Parse parse) : list_(list), parse_(parse) {}
  ParsedListAppender(const ParsedListAppender&) = delete;
  ParsedListAppender& operator=(const ParsedListAppender&) = delete;

  // Every line of text (LF ends a line; a last piece without one is a line too), trimmed and
  // parsed, in order. The parsing may go on after the return: text must stay valid until the
  // next call has returned, or finish().
  void appendLines(TextView text) {
    if (text.empty()) return;
    std::vector<Piece> pieces = splitIntoPieces(text);
    const std::size_t old = list_.size();
    const std::size_t n = pieces.back().first + pieces.back().lines - old;
    if (old + n > list_.capacity()) {
      finish();  // the elements move to a bigger block: nobody may be writing them
      s3d::ReserveLarge(list_, std::max(old + n, 2 * list_.capacity()));
    }
    if (!populated(old + n)) {
      finish();  // the pool's threads fault the pages in
      populateFor(old + n);
    }
    list_.resize(old + n);  // beside the elements still being parsed, never moving them
    finish();
    pendingFrom_ = old;
    Element* const elements = list_.data();
    const auto parseInto = [this, elements, pieces](std::size_t k) {
      parseLines(pieces[k].text, elements + pieces[k].first);
    };
    if (pieces.size() == 1) {
      parseNow(parseInto);  // too little to hand out
    } else {
      background_.start(pieces.size(), parseInto);
    }
  }

  // Waits for the lines handed out; after a failure the list ends before the lines that
  // failed, and the failure goes on.
  void finish() {
    try {
      background_.wait();
    } catch (...) {
      list_.resize(pendingFrom_);
      throw;
    }
  }

 private:
  using Element = typename List::value_type;
  struct Piece {
    TextView text;
    std::size_t first;  // index of its first element in the list
    std::size_t lines;
  };
  // fewer units than this are parsed faster than they are handed out
  static constexpr std::size_t kUnitsPerPiece = std::size_t{16} << 10;
  // fresh memory gets its pages in steps of this many bytes, all cores faulting them at once
  static constexpr std::size_t kPopulateBytes = std::size_t{32} << 20;

  // Pieces of whole lines, each about kUnitsPerPiece units or more.
  std::vector<Piece> splitIntoPieces(TextView text) const {
    const std::size_t wanted =
        std::clamp<std::size_t>(text.size() / kUnitsPerPiece, 1, s3d::ParallelWidth() * 4);
    std::vector<Piece> pieces;
    std::size_t start = 0;
    std::size_t first = list_.size();
    for (std::size_t k = 1; k <= wanted && start < text.size(); ++k) {
      std::size_t end = text.size();
      if (k < wanted) {
        const std::size_t lineFeed = findAscii(text, u'\n', std::max(start, k * text.size() / wanted));
        if (lineFeed != TextView::npos) end = lineFeed + 1;
      }
      const TextView piece = text.substr(start, end - start);
      const std::size_t lines = countLineFeeds(piece) + (piece.back() == u'\n' ? 0 : 1);
      pieces.push_back({piece, first, lines});
      first += lines;
      start = end;
    }
    return pieces;
  }

  void parseLines(TextView piece, Element* out) const {
    for (std::size_t pos = 0; pos < piece.size();) {
      std::size_t end = findAscii(piece, u'\n', pos);
      if (end == TextView::npos) end = piece.size();
      *out++ = parse_(trimView(piece.substr(pos, end - pos)));  // the CR of a CRLF goes with the trim
      pos = end + 1;
    }
  }

  template <class ParseInto>
  void parseNow(const ParseInto& parseInto) {
    try {
      parseInto(0);
    } catch (...) {
      list_.resize(pendingFrom_);
      throw;
    }
  }

  bool populated(std::size_t end) const { return list_.data() == populatedData_ && end <= populatedEnd_; }

  // Pages for the elements up to end, and a step beyond within the reserved room, before the
  // one thread that constructs the elements touches them.
  void populateFor(std::size_t end) {
    if (list_.data() != populatedData_) {
      populatedData_ = list_.data();
      populatedEnd_ = list_.size();  // the elements moved into a new block were touched by the move
    }
    if (end <= populatedEnd_) return;
    const std::size_t target =
        std::min(list_.capacity(), std::max(end, populatedEnd_ + kPopulateBytes / sizeof(Element)));
    s3d::PopulatePages(list_.data() + populatedEnd_, (target - populatedEnd_) * sizeof(Element));
    populatedEnd_ = std::max(end, target);
  }

  List& list_;
  Parse parse_;
  s3d::BackgroundRun background_;
  std::size_t pendingFrom_ = 0;
  const Element* populatedData_ = nullptr;
  std::size_t populatedEnd_ = 0;
};

// After a list block's opening line: each line up to the first holding "}", trimmed and
// parsed into an element appended to list. True when that line came, false when the input
// ended first.
template <class List, class Parse>
bool readParsedList(s3d::TextReader& reader, List& list, Parse parse) {
  ParsedListAppender<List, Parse> appender(list, parse);
  TextView text;
  while (reader.peekDecoded(text)) {
    const std::size_t close = findAscii(text, u'}');
    if (close == TextView::npos) {
      appender.appendLines(text);
      reader.skipDecoded(text.size());
      continue;
    }
    std::size_t closingLine = close;
    while (closingLine > 0 && text[closingLine - 1] != u'\n') --closingLine;
    appender.appendLines(text.substr(0, closingLine));
    appender.finish();
    const std::size_t lineFeed = findAscii(text, u'\n', close);
    reader.skipDecoded(lineFeed == TextView::npos ? text.size() : lineFeed + 1);
    return true;
  }
  appender.finish();
  return false;
}

}  // namespace vantrel
