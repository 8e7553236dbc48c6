// The list blocks of an object ("vertex", "face"): one element per line, up to the first
// line holding "}". They are nearly all of a big model: where the rest of the file is large,
// the lines of a chunk are parsed in pieces on several cores, each piece into a list of its
// own, appended in order. An element comes from its own line alone, so how the work is shared
// changes nothing in the result; a small model is read on the calling thread alone.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "mqo/document.h"
#include "mqo/line_scan.h"
#include "platform/parallel.h"
#include "platform/text_reader.h"

namespace vantrel {

inline std::size_t findUnit(TextView text, char16_t c, std::size_t from = 0) { return findAscii(text, c, from); }
inline std::size_t findUnit(std::string_view text, char c, std::size_t from = 0) { return text.find(c, from); }

// Room for what a block's opening line claims, before its lines are appended.
inline void reserveClaimed(Array<Vec3>& list, std::size_t claimed) { list.reserve(list.size() + claimed); }
// a face has a corner or more, nearly always three or four
inline void reserveClaimed(MqoFaces& faces, std::size_t claimed) { faces.reserve(claimed, 4 * claimed); }
inline void appendList(Array<Vec3>& list, const Array<Vec3>& more) { list.insert(list.end(), more.begin(), more.end()); }
inline void appendList(MqoFaces& faces, const MqoFaces& more) { faces.append(more); }

// Appends the elements parsed from runs of whole lines to a list, by append(list, line).
template <class List, class Append>
class ParsedListAppender {
 public:
  ParsedListAppender(List& list, Append append, bool parallel) : list_(list), append_(append), parallel_(parallel) {}
  ParsedListAppender(const ParsedListAppender&) = delete;
  ParsedListAppender& operator=(const ParsedListAppender&) = delete;

  // Every line of text (LF ends a line; a last piece without one is a line too), trimmed and
  // parsed, in order; text is units, or bytes of plain ASCII. After a failure the list ends
  // before the lines of text, and the failure goes on.
  template <class Char>
  void appendLines(std::basic_string_view<Char> text) {
    if (text.empty()) return;
    const std::vector<std::basic_string_view<Char>> pieces = splitIntoPieces(text);
    const std::size_t before = list_.size();
    try {
      if (pieces.size() == 1) {
        parseLines(pieces[0], list_);
        return;
      }
      std::vector<List> parsed(pieces.size());
      s3d::RunParallel(pieces.size(), [&](std::size_t k) { parseLines(pieces[k], parsed[k]); });
      for (const List& piece : parsed) appendList(list_, piece);
    } catch (...) {
      list_.resize(before);
      throw;
    }
  }

  // Room for claimed more elements (at most kClaimCap) before the first lines are appended.
  void reserveClaimed(s3d::uint64 claimed) {
    claimedEnd_ = list_.size() + static_cast<std::size_t>(std::min<s3d::uint64>(claimed, kClaimCap));
    vantrel::reserveClaimed(list_, claimedEnd_ - list_.size());
  }

  // The room reserveClaimed made, given back when the block filled less than half of it.
  void giveBackUnclaimed() {
    if (claimedEnd_ > 0 && list_.size() < claimedEnd_ / 2) list_.shrink_to_fit();
  }

 private:
  // the most elements a claimed count reserves room for
  static constexpr std::size_t kClaimCap = std::size_t{1} << 21;
  // fewer units than this are parsed faster than they are handed out
  static constexpr std::size_t kUnitsPerPiece = std::size_t{16} << 10;

  // Pieces of whole lines, each about kUnitsPerPiece units or more; one when not parallel.
  template <class Char>
  std::vector<std::basic_string_view<Char>> splitIntoPieces(std::basic_string_view<Char> text) const {
    const std::size_t wanted =
        parallel_ ? std::clamp<std::size_t>(text.size() / kUnitsPerPiece, 1, s3d::ParallelWidth() * 4) : 1;
    std::vector<std::basic_string_view<Char>> pieces;
    std::size_t start = 0;
    for (std::size_t k = 1; k <= wanted && start < text.size(); ++k) {
      std::size_t end = text.size();
      if (k < wanted) {
        const std::size_t lineFeed = findUnit(text, Char('\n'), std::max(start, k * text.size() / wanted));
        if (lineFeed != std::basic_string_view<Char>::npos) end = lineFeed + 1;
      }
      pieces.push_back(text.substr(start, end - start));
      start = end;
    }
    return pieces;
  }

  void parseLines(TextView piece, List& out) const {
    for (std::size_t pos = 0; pos < piece.size();) {
      std::size_t end = findAscii(piece, u'\n', pos);
      if (end == TextView::npos) end = piece.size();
      append_(out, trimView(piece.substr(pos, end - pos)));  // the CR of a CRLF goes with the trim
      pos = end + 1;
    }
  }
  void parseLines(std::string_view piece, List& out) const {
    std::u16string widened(piece.size(), u'\0');
    s3d::encoding::widenAscii(piece, widened.data());
    parseLines(TextView(widened), out);
  }

  List& list_;
  Append append_;
  bool parallel_;
  std::size_t claimedEnd_ = 0;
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
  const std::size_t lineFeed = findUnit(text, Char('\n'), close);
  reader.skipDecoded(lineFeed == std::basic_string_view<Char>::npos ? text.size() : lineFeed + 1);
  return true;
}

// Below this many bytes left in the file, a block is read on the calling thread: handing out
// its lines would cost more than parsing them.
constexpr s3d::uint64 kParallelListBytes = s3d::uint64{4} << 20;

// After a list block's opening line: each line up to the first holding "}", trimmed and
// appended to list by append(list, line); claimed is the count its opening line gives (0 for
// none). True when that line came, false when the input ended first.
template <class List, class Append>
bool readParsedList(s3d::TextReader& reader, List& list, Append append, std::size_t claimed = 0) {
  ParsedListAppender<List, Append> appender(list, append, reader.unitsLeft() >= kParallelListBytes);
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
  return false;
}

}  // namespace vantrel
