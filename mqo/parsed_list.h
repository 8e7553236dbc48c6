// The list blocks of an object ("vertex", "face"): one element per line, up to the first
// line holding "}". They are nearly all of a big model. A small model is read on the calling
// thread alone, straight from the reader's chunks. Where the rest of the file is large, the
// lines are gathered into batches: each batch is parsed in pieces on all cores, each piece into
// a list of its own, while one of them gathers the next batch, and the pieces are appended in
// order. An element comes from its own line alone, so how the work is shared changes nothing
// in the result.
#pragma once

#include <algorithm>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <utility>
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
// The pieces' elements after the list's, in order, copied on all cores.
inline void appendPieces(Array<Vec3>& list, std::span<const Array<Vec3>> pieces) {
  std::vector<std::size_t> at(pieces.size() + 1, list.size());
  for (std::size_t k = 0; k < pieces.size(); ++k) at[k + 1] = at[k] + pieces[k].size();
  list.resize(at.back());
  s3d::RunParallel(pieces.size(), [&](std::size_t k) {
    std::copy(pieces[k].begin(), pieces[k].end(), list.begin() + static_cast<std::ptrdiff_t>(at[k]));
  });
}
inline void appendPieces(MqoFaces& faces, std::span<const MqoFaces> pieces) { faces.append(pieces); }

// What pieces add to a list, for room made ahead.
struct Growth {
  std::size_t elements = 0;
  std::size_t corners = 0;

  void add(const Array<Vec3>& piece) { elements += piece.size(); }
  void add(const MqoFaces& piece) {
    elements += piece.size();
    corners += piece.corners();
  }
  bool beyond(const Array<Vec3>& list) const { return list.size() + elements > list.capacity(); }
  bool beyond(const MqoFaces& faces) const {
    return faces.size() + elements > faces.capacity() || faces.corners() + corners > faces.cornerCapacity();
  }
  void scale(double factor) {
    elements = static_cast<std::size_t>(static_cast<double>(elements) * factor);
    corners = static_cast<std::size_t>(static_cast<double>(corners) * factor);
  }
  void reserve(Array<Vec3>& list) const { list.reserve(list.size() + elements); }
  void reserve(MqoFaces& faces) const { faces.reserve(elements, corners); }
};

// Every line of text (LF ends a line; a last piece without one is a line too), trimmed and
// appended to out by append(out, line); text is units, or bytes of plain ASCII parsed as they are.
template <class List, class Append, class Char>
void parseLines(std::basic_string_view<Char> text, List& out, const Append& append) {
  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t end = findUnit(text, Char('\n'), pos);
    if (end == std::basic_string_view<Char>::npos) end = text.size();
    append(out, trimView(text.substr(pos, end - pos)));  // the CR of a CRLF goes with the trim
    pos = end + 1;
  }
}

// The lines of a block as the reader gives them: runs of whole lines up to the block's closing
// line, the reading moved past that line. A block that goes on past a run first gets room for
// what its opening line claims (at most kClaimCap elements, and no more than the rest of the
// file can hold: a line is two bytes or more), in one allocation a growing list would
// otherwise copy into ever larger ones; one that closes in the first run needs no guess.
class BlockLines {
 public:
  BlockLines(s3d::TextReader& reader, std::size_t claimed) : reader_(reader), claimed_(claimed) {}

  // The next run of lines (units, or bytes of plain ASCII), given to take(run); false when the
  // block's lines are used up: closed() tells whether its closing line came.
  template <class Take>
  bool next(const Take& take) {
    if (done_) return false;
    std::string_view bytes;
    TextView units;
    if (reader_.peekAscii(bytes)) return nextOf(bytes, take);
    if (reader_.peekDecoded(units)) return nextOf(units, take);
    done_ = true;
    return false;
  }
  // Whether the next run is of units rather than bytes; false at the end.
  bool nextIsUnits() {
    std::string_view bytes;
    TextView units;
    return !done_ && !reader_.peekAscii(bytes) && reader_.peekDecoded(units);
  }
  bool done() const { return done_; }
  s3d::uint64 unitsLeft() const { return reader_.unitsLeft(); }
  bool closed() const { return closed_; }
  // The claim to reserve room for, once: before the first run of a block that goes on past it.
  std::size_t takeClaim() { return std::exchange(claim_, 0); }

  // the most elements a claimed count reserves room for
  static constexpr std::size_t kClaimCap = std::size_t{1} << 21;

 private:
  template <class Char, class Take>
  bool nextOf(std::basic_string_view<Char> text, const Take& take) {
    const std::size_t close = findUnit(text, Char('}'));
    if (close == std::basic_string_view<Char>::npos) {
      if (claimed_ > 0) claim_ = static_cast<std::size_t>(std::min<s3d::uint64>({claimed_, kClaimCap, reader_.unitsLeft() / 2}));
      claimed_ = 0;
      take(text);
      reader_.skipDecoded(text.size());
      return true;
    }
    claimed_ = 0;
    done_ = closed_ = true;
    std::size_t closingLine = close;
    while (closingLine > 0 && text[closingLine - 1] != Char('\n')) --closingLine;
    const std::size_t lineFeed = findUnit(text, Char('\n'), close);
    take(text.substr(0, closingLine));
    reader_.skipDecoded(lineFeed == std::basic_string_view<Char>::npos ? text.size() : lineFeed + 1);
    return true;
  }

  s3d::TextReader& reader_;
  std::size_t claimed_;
  std::size_t claim_ = 0;
  bool done_ = false;
  bool closed_ = false;
};

// The lines of a block gathered into one text, of bytes or of units (never both).
struct LineBatch {
  std::string bytes;
  std::u16string units;

  bool empty() const { return bytes.empty() && units.empty(); }
  std::size_t size() const { return bytes.size() + units.size(); }
  void clear() {
    bytes.clear();
    units.clear();
  }
  void add(std::string_view text) { bytes.append(text); }
  void add(TextView text) { units.append(text); }
};

// lines gathered before they are shared out among the cores
constexpr std::size_t kBatchUnits = std::size_t{2} << 20;

// Reads a list block into list, parsing and appending as the file comes.
template <class List, class Append>
class ParsedListReader {
 public:
  ParsedListReader(List& list, const Append& append, std::size_t batchUnits)
      : list_(list), append_(append), batchUnits_(batchUnits) {}

  // On the calling thread alone, run by run.
  bool readHere(BlockLines& lines) {
    while (lines.next([&](auto run) {
      if (const std::size_t claim = lines.takeClaim()) reserve(claim);
      parseLines(run, list_, append_);
    })) {
    }
    return finish(lines);
  }

  // In batches on all cores, the next batch gathered while one is parsed.
  bool readShared(BlockLines& lines) {
    // room for a batch and the run that ends it, made here once: grown on another thread,
    // the memory would stay with that thread's heap after the reading
    LineBatch batch;
    LineBatch next;
    for (LineBatch* b : {&batch, &next}) b->bytes.reserve(batchUnits_ + s3d::TextReader::kChunkBytes);
    gather(lines, batch);
    while (!batch.empty()) {
      const std::size_t before = list_.size();
      try {
        if (!batch.bytes.empty()) parseBatch(std::string_view(batch.bytes), lines, next);
        else parseBatch(TextView(batch.units), lines, next);
      } catch (...) {
        list_.resize(before);
        throw;
      }
      std::swap(batch, next);
      next.clear();
    }
    return finish(lines);
  }

 private:
  // fewer units than this are parsed faster than they are handed out
  static constexpr std::size_t kUnitsPerPiece = std::size_t{16} << 10;

  void reserve(std::size_t claim) {
    claimedEnd_ = list_.size() + claim;
    reserveClaimed(list_, claim);
  }

  bool finish(const BlockLines& lines) {
    // the room a claim made, given back when the block filled less than half of it
    if (lines.closed() && claimedEnd_ > 0 && list_.size() < claimedEnd_ / 2) list_.shrink_to_fit();
    return lines.closed();
  }

  // When the batch does not fit, room for what the rest of the file holds at the batch's
  // density, in one step: room never written costs no memory, and doubling would copy the list
  // and hold both copies at once.
  void makeRoom(std::span<const List> parsed, std::size_t units, s3d::uint64 unitsLeft) {
    Growth more;
    for (const List& piece : parsed) more.add(piece);
    if (!more.beyond(list_) || units == 0) return;
    more.scale(1.0 + static_cast<double>(unitsLeft) / static_cast<double>(units));
    more.reserve(list_);
  }

  // Runs of one kind up to about batchUnits_ into batch.
  void gatherRuns(BlockLines& lines, LineBatch& batch) const {
    while (batch.size() < batchUnits_ && !lines.done()) {
      if (!batch.empty() && lines.nextIsUnits() != batch.bytes.empty()) break;
      if (!lines.next([&](auto run) { batch.add(run); })) break;
    }
  }
  void gather(BlockLines& lines, LineBatch& batch) {
    gatherRuns(lines, batch);
    if (const std::size_t claim = lines.takeClaim()) reserve(claim);
  }

  // The pieces of text parsed, one task of the same run gathering the next batch meanwhile,
  // then appended in order.
  template <class Char>
  void parseBatch(std::basic_string_view<Char> text, BlockLines& lines, LineBatch& next) {
    const std::vector<std::basic_string_view<Char>> pieces = splitIntoPieces(text);
    // the pieces' own lists are kept from batch to batch: their memory is warm
    if (parsed_.size() < pieces.size()) parsed_.resize(pieces.size());
    const std::span<List> parsed(parsed_.data(), pieces.size());
    s3d::RunParallel(pieces.size() + 1, [&](std::size_t k) {
      if (k == pieces.size()) return gatherRuns(lines, next);  // the reader is used by this task alone
      parsed[k].resize(0);
      reserveClaimed(parsed[k], countLineFeeds(pieces[k]) + 1);
      parseLines(pieces[k], parsed[k], append_);
    });
    // the room a claim of the next batch asks for is made before the list grows
    if (const std::size_t claim = lines.takeClaim()) reserve(claim);
    makeRoom(std::span<const List>(parsed), text.size(), lines.unitsLeft());
    appendPieces(list_, std::span<const List>(parsed));
  }

  // Pieces of whole lines, each about kUnitsPerPiece units or more.
  template <class Char>
  static std::vector<std::basic_string_view<Char>> splitIntoPieces(std::basic_string_view<Char> text) {
    const std::size_t wanted = std::clamp<std::size_t>(text.size() / kUnitsPerPiece, 1, s3d::ParallelWidth() * 4);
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

  List& list_;
  const Append& append_;
  std::size_t batchUnits_;
  std::size_t claimedEnd_ = 0;
  std::vector<List> parsed_;
};

// Below this many bytes left in the file, a block is read on the calling thread: handing out
// its lines would cost more than parsing them.
constexpr s3d::uint64 kParallelListBytes = s3d::uint64{4} << 20;

// Where a list block is read: by the size of the rest of the file, or as told (tests: shared
// in batches of a chunk each, so that a few megabytes make many).
enum class ListReading { bySize, here, shared, sharedInSmallBatches };

// After a list block's opening line: each line up to the first holding "}", trimmed and
// appended to list by append(list, line); claimed is the count its opening line gives (0 for
// none). True when that line came, false when the input ended first. After a failure the list
// holds only elements of lines before the failing one, and the failure goes on.
template <class List, class Append>
bool readParsedList(s3d::TextReader& reader, List& list, const Append& append, std::size_t claimed = 0,
                    ListReading where = ListReading::bySize) {
  BlockLines lines(reader, claimed);
  ParsedListReader<List, Append> parsed(list, append, where == ListReading::sharedInSmallBatches ? 1 : kBatchUnits);
  const bool shared = where == ListReading::shared || where == ListReading::sharedInSmallBatches ||
                      (where == ListReading::bySize && reader.unitsLeft() >= kParallelListBytes);
  return shared ? parsed.readShared(lines) : parsed.readHere(lines);
}

}  // namespace vantrel
