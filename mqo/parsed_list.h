// The list blocks of an object ("vertex", "face"): one element per line, up to the first
// line holding "}". They are nearly all of a big model, so the lines of a chunk are parsed on
// the pool's threads while this one reads the next chunk; a chunk of plain ASCII goes to them
// as bytes, each thread widening its own piece. An element comes from its own line alone, so
// how the work is shared changes nothing in the result.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "mqo/line_scan.h"
#include "platform/memory.h"
#include "platform/parallel.h"
#include "platform/text_reader.h"

namespace vantrel {

inline std::size_t findUnit(TextView text, char16_t c, std::size_t from = 0) { return findAscii(text, c, from); }
inline std::size_t findUnit(std::string_view text, char c, std::size_t from = 0) { return text.find(c, from); }

// Appends the elements parsed from runs of whole lines to a list.
template <class List, class Parse>
class ParsedListAppender {
 public:
  ParsedListAppender(List& list, Parse parse) : list_(list), parse_(parse) {}
  ParsedListAppender(const ParsedListAppender&) = delete;
  ParsedListAppender& operator=(const ParsedListAppender&) = delete;

  // Every line of text (LF ends a line; a last piece without one is a line too), trimmed and
  // parsed, in order; text is units, or bytes of plain ASCII. The parsing may go on after the
  // return: text must stay valid until the next call has returned, or finish().
  template <class Char>
  void appendLines(std::basic_string_view<Char> text) {
    if (text.empty()) return;
    std::vector<Piece<Char>> pieces = splitIntoPieces(text);
    const std::size_t old = list_.size();
    const std::size_t n = pieces.back().first + pieces.back().lines - old;
    if (old + n > list_.capacity()) {
      finish();  // the elements move to a bigger block: nobody may be writing them
      s3d::ReserveLargeExactly(list_, std::max(old + n, 2 * list_.capacity()));
    }
    if (!populated(old + n)) {
      finish();  // the pool's threads fault the pages in
      populateFor(old + n);
    }
    list_.resize(old + n);  // beside the elements still being parsed, never moving them
    finish();
    pendingFrom_ = old;
    Element* const elements = list_.data();
    char16_t* const widened = widenedRoom(text);
    const auto parseInto = [this, elements, pieces, widened, text](std::size_t k) {
      const auto at = static_cast<std::size_t>(pieces[k].text.data() - text.data());
      parseLines(pieces[k].text, elements + pieces[k].first, widened, at);
    };
    if (pieces.size() == 1) {
      cutBackOnFailure([&] { parseInto(0); });  // too little to hand out
    } else {
      background_.start(pieces.size(), parseInto);
    }
  }

  // Room for claimed more elements (at most kClaimCap) before the first lines are appended.
  void reserveClaimed(s3d::uint64 claimed) {
    claimedEnd_ = list_.size() + static_cast<std::size_t>(std::min<s3d::uint64>(claimed, kClaimCap));
    s3d::ReserveLargeExactly(list_, claimedEnd_);
  }

  // The room reserveClaimed made, given back when the block filled less than half of it.
  void giveBackUnclaimed() {
    if (claimedEnd_ > 0 && list_.size() < claimedEnd_ / 2) list_.shrink_to_fit();
  }

  // Waits for the lines handed out; after a failure the list ends before the lines that
  // failed, and the failure goes on.
  void finish() {
    cutBackOnFailure([this] { background_.wait(); });
  }

 private:
  using Element = typename List::value_type;
  template <class Char>
  struct Piece {
    std::basic_string_view<Char> text;
    std::size_t first;  // index of its first element in the list
    std::size_t lines;
  };
  // the most elements a claimed count reserves room for
  static constexpr std::size_t kClaimCap = std::size_t{1} << 21;
  // fewer units than this are parsed faster than they are handed out
  static constexpr std::size_t kUnitsPerPiece = std::size_t{16} << 10;
  // fresh memory gets its pages in steps of this many bytes, all cores faulting them at once
  static constexpr std::size_t kPopulateBytes = std::size_t{32} << 20;

  // Pieces of whole lines, each about kUnitsPerPiece units or more.
  template <class Char>
  std::vector<Piece<Char>> splitIntoPieces(std::basic_string_view<Char> text) const {
    const std::size_t wanted =
        std::clamp<std::size_t>(text.size() / kUnitsPerPiece, 1, s3d::ParallelWidth() * 4);
    std::vector<Piece<Char>> pieces;
    std::size_t start = 0;
    std::size_t first = list_.size();
    for (std::size_t k = 1; k <= wanted && start < text.size(); ++k) {
      std::size_t end = text.size();
      if (k < wanted) {
        const std::size_t lineFeed = findUnit(text, Char('\n'), std::max(start, k * text.size() / wanted));
        if (lineFeed != std::basic_string_view<Char>::npos) end = lineFeed + 1;
      }
      const std::basic_string_view<Char> piece = text.substr(start, end - start);
      const std::size_t lines = countLineFeeds(piece) + (piece.back() == Char('\n') ? 0 : 1);
      pieces.push_back({piece, first, lines});
      first += lines;
      start = end;
    }
    return pieces;
  }

  void parseLines(TextView piece, Element* out, char16_t* = nullptr, std::size_t = 0) const {
    for (std::size_t pos = 0; pos < piece.size();) {
      std::size_t end = findAscii(piece, u'\n', pos);
      if (end == TextView::npos) end = piece.size();
      *out++ = parse_(trimView(piece.substr(pos, end - pos)));  // the CR of a CRLF goes with the trim
      pos = end + 1;
    }
  }
  void parseLines(std::string_view piece, Element* out, char16_t* widened, std::size_t at) const {
    s3d::encoding::widenAscii(piece, widened + at);
    parseLines(TextView(widened + at, piece.size()), out);
  }

  // Where each piece of ASCII bytes is widened, at its own place: one buffer of the
  // appender's, not one per thread (a thread_local with a destructor, first touched on a pool
  // thread when memory is short, makes the C library abort instead of throwing). Units need none.
  char16_t* widenedRoom(TextView) { return nullptr; }
  char16_t* widenedRoom(std::string_view bytes) {
    if (bytes.size() > widenedSize_) {
      widened_.reset();
      widened_ = std::make_unique_for_overwrite<char16_t[]>(bytes.size());
      widenedSize_ = bytes.size();
    }
    return widened_.get();
  }

  // Runs work, the list cut back to before the pending lines when it fails.
  template <class Work>
  void cutBackOnFailure(const Work& work) {
    try {
      work();
    } catch (...) {
      list_.resize(pendingFrom_);
      throw;
    }
  }

  bool populated(std::size_t end) const { return list_.data() == populatedData_ && end <= populatedEnd_; }

  // Pages for the elements up to end (within the reserved room), and a step beyond, before
  // the one thread that constructs the elements touches them: a few large runs fault them in
  // far quicker than one per chunk. The room is never more than the rest of the file can fill
  // (reserveClaimed) or twice what the list holds, so neither are the pages.
  void populateFor(std::size_t end) {
    if (list_.data() != populatedData_) {
      populatedData_ = list_.data();
      populatedEnd_ = list_.size();  // the elements moved into a new block were touched by the move
    }
    const std::size_t target =
        std::min(list_.capacity(), std::max(end, populatedEnd_ + kPopulateBytes / sizeof(Element)));
    s3d::PopulatePages(list_.data() + populatedEnd_, (target - populatedEnd_) * sizeof(Element));
    populatedEnd_ = target;
  }

  List& list_;
  Parse parse_;
  s3d::BackgroundRun background_;
  std::size_t pendingFrom_ = 0;
  std::size_t claimedEnd_ = 0;
  std::unique_ptr<char16_t[]> widened_;
  std::size_t widenedSize_ = 0;
  const Element* populatedData_ = nullptr;
  std::size_t populatedEnd_ = 0;
};

// The lines of text before the first one holding "}" appended, and the reading moved past
// that line; true when there was such a line, false when all of text was taken. A block that
// goes on past text first gets room for what its opening line claims (at most kClaimCap
// elements, and no more than the rest of the file can hold: a line is two bytes or more), in
// one allocation a growing list would otherwise copy into ever larger ones; one that closes
// in text needs no guess.
template <class Appender, class Char>
bool appendUpToClosingLine(Appender& appender, s3d::TextReader& reader, std::basic_string_view<Char> text,
                           std::size_t claimed) {
  const std::size_t close = findUnit(text, Char('}'));
  if (close == std::basic_string_view<Char>::npos) {
    if (claimed > 0) appender.reserveClaimed(std::min<s3d::uint64>(claimed, reader.unitsLeft() / 2));
    appender.appendLines(text);
    reader.skipDecoded(text.size());
    return false;
  }
  std::size_t closingLine = close;
  while (closingLine > 0 && text[closingLine - 1] != Char('\n')) --closingLine;
  appender.appendLines(text.substr(0, closingLine));
  appender.finish();
  const std::size_t lineFeed = findUnit(text, Char('\n'), close);
  reader.skipDecoded(lineFeed == std::basic_string_view<Char>::npos ? text.size() : lineFeed + 1);
  return true;
}

// After a list block's opening line: each line up to the first holding "}", trimmed and
// parsed into an element appended to list; claimed is the count its opening line gives (0 for
// none). True when that line came, false when the input ended first.
template <class List, class Parse>
bool readParsedList(s3d::TextReader& reader, List& list, Parse parse, std::size_t claimed = 0) {
  ParsedListAppender<List, Parse> appender(list, parse);
  for (;; claimed = 0) {
    std::string_view bytes;
    TextView units;
    bool closed = false;
    if (reader.peekAscii(bytes)) {
      closed = appendUpToClosingLine(appender, reader, bytes, claimed);
    } else if (reader.peekDecoded(units)) {
      closed = appendUpToClosingLine(appender, reader, units, claimed);
    } else {
      break;
    }
    if (closed) {
      appender.giveBackUnclaimed();
      return true;
    }
  }
  appender.finish();
  return false;
}

}  // namespace vantrel
