// Reference rewriting over the syntax tokens of a cell's formula: copy shifts,
// row and column insertion and deletion, sheet renaming and deletion.
#include "formula/parse/ReferenceAdjust.h"

#include <algorithm>
#include <array>

namespace Blocks {

namespace {

// Rewrites a cell's formula one reference at a time and leaves its other text as written. Each
// public rewrite first calls Begin, which splits the cell and scans the formula into tokens; if
// that fails, the cell is returned unchanged. RewriteReferences then walks the tokens, asks
// ReferenceAt whether a reference starts there, and puts in the text its callback returns, while
// AppendTokens copies the rest. Begin has to succeed first, because it fills cellParts and tokens,
// the members the walk reads and the cell is rebuilt from.
constexpr int kSheetOffset = 4;
const char* const kLost = "#REF!";

// Codes 31 to 34 are a cell, a cell range, whole columns and whole rows without a sheet name; 35
// to 38 are the same four with one, kSheetOffset higher.
bool IsReferenceCode(int code) { return code >= 31 && code <= 38; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsRefDigit(char c) { return c >= '0' && c <= '9'; }

// The deleted range holding v, or nullptr.
const std::pair<int64_t, int64_t>* DeletedRangeOf(const ReferenceAdjust::AdjustData& data, int64_t v)
{
  // A negative index stands for a bound the reference does not have, such as the rows of A:B, so
  // no deletion can hit it.
  if (v < 0) return nullptr;
  for (const auto& deletedRange : data.deletedRanges)
    if (deletedRange.first <= v && v <= deletedRange.second) return &deletedRange;
  return nullptr;
}

// New index of an old one. Past the end of the map (a reference beyond the
// sheet's extent) an index moves up by the deleted indices before it, or by
// as many as the insertion added at the end of the map.
int64_t MapIndex(const ReferenceAdjust::AdjustData& data, int64_t v)
{
  if (v < 0) return v;
  const auto& map = data.indexMap;
  if (v < int64_t(map.size())) return map[size_t(v)];
  // With indices 2 to 4 deleted, an index of 10 beyond the map has three deleted ones before it
  // and becomes 7.
  if (!data.deletedRanges.empty()) {
    int64_t below = 0;
    for (const auto& deletedRange : data.deletedRanges)
      if (deletedRange.first < v) below += std::min(deletedRange.second, v - 1) - deletedRange.first + 1;
    return v - below;
  }
  // For an insertion, the last entry's displacement applies to everything beyond it: a map of 5
  // entries ending in 6 moves later indices by 6 - 4 = 2.
  return map.empty() ? v : v + (map.back() - int64_t(map.size() - 1));
}

}  // namespace

bool CheckCoordIsValid(const ReferenceAdjust::AdjustData& adjustData, Coordinate& reference)
{
  if (!reference.sheet.empty() && reference.sheet != adjustData.sheet) return true;
  if (adjustData.deletedRanges.empty()) return true;
  // Both bounds are picked by axis, so one loop serves columns and rows. The first must not exceed
  // the last, or a range that partly survives could be reported as gone; callers order them
  // beforehand.
  int64_t& first = adjustData.axis == 0 ? reference.col0 : reference.row0;
  int64_t& last = adjustData.axis == 0 ? reference.col1 : reference.row1;
  int64_t f = first;
  int64_t l = last;
  // F moves to the first surviving index at or after it, L to the last at or
  // before it; whole deleted ranges are skipped at once.
  for (bool moved = true; moved;) {
    // A bound that has just left one deleted range may land in an adjoining one, so the pass
    // repeats until neither moves. With (2,3) and (4,6) deleted, 2 to 9 becomes 4 to 9, then 7 to
    // 9.
    moved = false;
    if (const auto* r = DeletedRangeOf(adjustData, f)) {
      // A single index, or a range already trimmed to one, has nothing left to move to.
      if (l <= f) return false;
      f = r->second + 1;
      if (f > l) return false;
      moved = true;
    }
    if (const auto* r = DeletedRangeOf(adjustData, l)) {
      if (l <= f) return false;
      l = r->first - 1;
      if (l < f) return false;
      moved = true;
    }
  }
  // Written back only on success; when the answer is false the reference still holds its old
  // bounds.
  first = f;
  last = l;
  return true;
}

bool ReferenceAdjust::Begin(const std::string& cell)
{
  const size_t sep = cell.find(CellParser::Separator);
  // Rejects a cell with no separator, with nothing after the first one, or with an empty part
  // there, before the cost of splitting and scanning.
  if (sep == std::string::npos || sep + 1 >= cell.size() || cell[sep + 1] == CellParser::Separator)
    return false;
  cellParts = CellParser::ParseCell(cell.c_str());
  const std::string& formula = cellParts[CellParser::FormulaPart];
  tokens = formulaParser.ParseSyntax(formula);
  // A formula the scanner cannot cut (an unterminated literal), or whose
  // tokens do not join back into it (stray quotes), is kept as it is.
  if (tokens.empty()) return false;
  std::string joined;
  AppendTokens(joined, 0, tokens.tokens.size());
  // The comparison proves that AppendTokens reverses the scan for this formula. Without it, a
  // rewrite could alter text that has nothing to do with a reference.
  return joined == formula;
}

void ReferenceAdjust::AppendTokens(std::string& out, size_t first, size_t last) const
{
  for (size_t i = first; i < last; ++i) {
    const std::string& text = tokens.tokens[i];
    // The scanner's tokens carry no enclosing quotes, so they are put back here. A quote inside a
    // literal is doubled again: a"b is written "a""b".
    if (tokens.kinds[i] == 10) {
      out += '"';
      for (char ch : text) {
        if (ch == '"') out += '"';
        out += ch;
      }
      out += '"';
    } else if (tokens.kinds[i] == 9) {
      out += "'" + text + "'";
    } else {
      out += text;
    }
  }
}

bool ReferenceAdjust::ReferenceAt(size_t index, Reference& ref) const
{
  const int kind = tokens.kinds[index];
  const std::string& text = tokens.tokens[index];
  // Most tokens are no reference: leave before touching ref.
  const bool maybeSigned = kind == 8 && text.size() > 1 && (text[0] == '-' || text[0] == '+');
  if (!IsReferenceCode(kind) && kind != 9 && !maybeSigned) return false;
  // RewriteReferences passes the same object for each token, so a leftover count of 2 or an old
  // "$" flag would otherwise carry over to this reference.
  ref = Reference();
  ref.first = index;
  std::string_view plain;  // the reference after any sign: [sheet!]corner[:corner]
  int code = 0;
  if (IsReferenceCode(kind)) {
    code = kind;
    plain = text;
    ref.coord.sheet = tokens.ranges[index].sheet;
  } else if (kind == 9 && index + 1 < tokens.tokens.size() && tokens.kinds[index + 1] == 8 &&
             tokens.tokens[index + 1].size() > 1 && tokens.tokens[index + 1][0] == '!') {
    // 'My Sheet'!A1 arrives as the quoted name and "!A1"; any quoted name is
    // a sheet name, so the reference is classified with a stand-in name.
    Coordinate probe;
    code = FormulaParser::GetA1Type("S" + tokens.tokens[index + 1], probe);
    if (code <= 34) return false;
    ref.count = 2;
    ref.sheetText = "'" + text + "'!";
    ref.body = tokens.tokens[index + 1].substr(1);
    ref.coord.sheet = text;
  } else if (maybeSigned) {
    // The scanner glues a leading sign to what follows it: -A1 is one token.
    Coordinate probe;
    code = FormulaParser::GetA1Type(text.substr(1), probe);
    if (!IsReferenceCode(code)) return false;
    ref.sign = text.substr(0, 1);
    plain = std::string_view(text).substr(1);
    ref.coord.sheet = probe.sheet;
  } else {
    return false;
  }
  if (!IsReferenceCode(code)) return false;
  // A quoted sheet name, which spans two tokens, has already set its sheet text and body. Here
  // Sheet1!$A$1 is cut at the last "!" into "Sheet1!" and "$A$1".
  if (ref.count == 1) {
    if (code > 34) {
      const size_t bang = plain.rfind('!');
      if (bang == std::string_view::npos) return false;
      ref.sheetText = std::string(plain.substr(0, bang + 1));
      plain.remove_prefix(bang + 1);
    }
    ref.body = std::string(plain);
  }
  ref.kind = code > 34 ? code - kSheetOffset : code;

  // The corners as written (not re-ordered), so "$" markers stay with them.
  const std::string_view body = ref.body;
  const size_t colon = body.find(':');
  const auto firstCorner = Coordinate::ParseSingle(body.substr(0, colon));
  const auto secondCorner =
      colon == std::string_view::npos ? firstCorner : Coordinate::ParseSingle(body.substr(colon + 1));
  // A corner that cannot be parsed makes the whole token ordinary text, which the caller copies
  // unchanged.
  if (firstCorner.first == -2 || secondCorner.first == -2) return false;
  ref.coord.col0 = firstCorner.first;
  ref.coord.row0 = firstCorner.second;
  ref.coord.col1 = secondCorner.first;
  ref.coord.row1 = secondCorner.second;
  // The flags are indexed by corner and axis: $A$1:B$2 sets 0, 1 and 3. A single cell sets only 0
  // and 1, although its second corner repeats the first.
  int corner = 0;
  for (size_t k = 0; k < body.size(); ++k) {
    if (body[k] == ':') corner = 1;
    if (body[k] != '$' || k + 1 >= body.size()) continue;
    if (IsLetter(body[k + 1])) ref.absolute[corner * 2] = true;
    else if (IsRefDigit(body[k + 1])) ref.absolute[corner * 2 + 1] = true;
  }
  return true;
}

std::string ReferenceAdjust::OriginalText(const Reference& ref) { return ref.sign + ref.sheetText + ref.body; }

// Leaves out the sign, which callers put in front. A lost reference drops its sheet text too, so
// Sheet1!A1 becomes plain #REF!.
std::string ReferenceAdjust::WriteBody(const Reference& ref)
{
  const Coordinate& coordinate = ref.coord;
  auto mark = [&](int bound) { return std::string(ref.absolute[bound] ? "$" : ""); };
  auto corner = [&](int64_t col, int64_t row, int bound) {
    Coordinate one;
    one.col0 = col;
    one.row0 = row;
    return one.GetA1String({mark(bound), mark(bound + 1), "", ""});
  };
  bool lost = false;
  std::string out;
  // Each kind tests just the bounds it writes: the missing rows of A:B are negative as well, and
  // must not count as lost.
  switch (ref.kind) {
    case 31:
      lost = coordinate.col0 < 0 || coordinate.row0 < 0;
      if (!lost) out = corner(coordinate.col0, coordinate.row0, 0);
      break;
    case 32:
      lost = coordinate.col0 < 0 || coordinate.row0 < 0 || coordinate.col1 < 0 || coordinate.row1 < 0;
      if (!lost) out = corner(coordinate.col0, coordinate.row0, 0) + ":" + corner(coordinate.col1, coordinate.row1, 2);
      break;
    case 33:
      lost = coordinate.col0 < 0 || coordinate.col1 < 0;
      if (!lost) out = Coordinate("", coordinate.col0, coordinate.col1, -1, -1).GetA1String({mark(0), "", mark(2), ""});
      break;
    default:
      lost = coordinate.row0 < 0 || coordinate.row1 < 0;
      if (!lost) out = Coordinate("", -1, -1, coordinate.row0, coordinate.row1).GetA1String({"", mark(1), "", mark(3)});
      break;
  }
  return lost ? std::string(kLost) : ref.sheetText + out;
}

template <class Rewrite>
std::string ReferenceAdjust::RewriteReferences(Rewrite&& rewrite)
{
  std::string formula;
  Reference ref;
  for (size_t i = 0; i < tokens.tokens.size();) {
    if (ReferenceAt(i, ref)) {
      formula += rewrite(ref);
      // A quoted sheet name and its corner text are two tokens, and both are replaced by the one
      // text returned.
      i += ref.count;
      continue;
    }
    AppendTokens(formula, i, i + 1);
    ++i;
  }
  cellParts[CellParser::FormulaPart] = std::move(formula);
  return CellParser::MakeCell(cellParts);
}

std::string ReferenceAdjust::AdjustCellA1(const std::string& cell, int64_t rowShift, int64_t columnShift)
{
  if (!Begin(cell)) return cell;
  return RewriteReferences([&](Reference& ref) {
    Coordinate& coordinate = ref.coord;
    auto shift = [](int64_t& bound, bool absolute, int64_t by) {
      // Skipping negative bounds keeps a missing one missing, so A:B copied down stays A:B. With
      // one column and two rows of shift, $A1:B2 becomes $A3:C4.
      if (!absolute && bound >= 0) bound += by;
    };
    shift(coordinate.col0, ref.absolute[0], columnShift);
    shift(coordinate.row0, ref.absolute[1], rowShift);
    shift(coordinate.col1, ref.absolute[2], columnShift);
    shift(coordinate.row1, ref.absolute[3], rowShift);
    return ref.sign + WriteBody(ref);
  });
}

std::string ReferenceAdjust::AdjustCellA1(const std::string& cell, const AdjustData& adjustData,
                                          const std::string& cellSheet)
{
  if (!Begin(cell)) return cell;
  const bool localAffected = adjustData.sheet.empty() || cellSheet == adjustData.sheet;
  return RewriteReferences([&](Reference& ref) {
    const bool named = !ref.sheetText.empty();
    // A named reference is matched by its own sheet, a bare one by the sheet the cell lies on; the
    // rest are returned exactly as written.
    if (named ? ref.coord.sheet != adjustData.sheet : !localAffected) return OriginalText(ref);
    // Trim with the bounds in order; the corners keep their written order.
    Coordinate& coordinate = ref.coord;
    int64_t& a = adjustData.axis == 0 ? coordinate.col0 : coordinate.row0;
    int64_t& b = adjustData.axis == 0 ? coordinate.col1 : coordinate.row1;
    // With rows 3 to 5 deleted, B8:B4 has indices 7 and 3. Ordered as 3 to 7 they trim to 5 to 7,
    // map to 2 to 4, and go back reversed as B5:B3.
    const bool reversed = b >= 0 && b < a;
    Coordinate ordered;
    ordered.sheet = coordinate.sheet;
    int64_t& first = adjustData.axis == 0 ? ordered.col0 : ordered.row0;
    int64_t& last = adjustData.axis == 0 ? ordered.col1 : ordered.row1;
    first = reversed ? b : a;
    last = reversed ? a : b;
    if (!CheckCoordIsValid(adjustData, ordered)) return ref.sign + kLost;
    // Mapping comes after trimming, so for a deletion only surviving indices are looked up.
    a = MapIndex(adjustData, reversed ? last : first);
    b = MapIndex(adjustData, reversed ? first : last);
    return ref.sign + WriteBody(ref);
  });
}

std::string ReferenceAdjust::SheetText(const std::string& name, bool preferQuotes)
{
  // A name the formula reader cannot take bare (one with a space, say) is
  // written in quotes, where the reader can take it.
  const ParseD bare = formulaParser.ParseSyntax(name + "!A1");
  const ParseD quoted = formulaParser.ParseSyntax("'" + name + "'!A1");
  const bool bareReads = bare.tokens.size() == 1 && IsReferenceCode(bare.kinds[0]);
  // The name must come back unchanged, so quotes are not used around a name they would cut or
  // alter. If neither form reads, the bare one is returned.
  const bool quotedReads = quoted.tokens.size() == 2 && quoted.kinds[0] == 9 && quoted.tokens[0] == name;
  const bool quote = quotedReads && (preferQuotes || !bareReads);
  return quote ? "'" + name + "'!" : name + "!";
}

std::string ReferenceAdjust::SheetLinkRename(const std::string& cell, const std::string& oldName,
                                             const std::string& newName)
{
  if (!Begin(cell)) return cell;
  // Both spellings are worked out once per cell; each reference then gets the one that matches how
  // its old sheet name was written.
  const std::string plain = SheetText(newName, false), inQuotes = SheetText(newName, true);
  return RewriteReferences([&](Reference& ref) {
    if (ref.sheetText.empty() || ref.coord.sheet != oldName) return OriginalText(ref);
    return ref.sign + (ref.sheetText.front() == '\'' ? inQuotes : plain) + ref.body;
  });
}

std::string ReferenceAdjust::MoveCutReferences(const std::string& cell, const CutMove& move,
                                               const std::string& readSheet, const std::string& writeSheet)
{
  if (!Begin(cell)) return cell;
  const auto inside = [&](int64_t column, int64_t row) {
    return column >= move.from[0] && column <= move.from[2] && row >= move.from[1] && row <= move.from[3];
  };
  return RewriteReferences([&](Reference& ref) {
    const bool named = !ref.sheetText.empty();
    const std::string sheet = named ? ref.coord.sheet : readSheet;
    Coordinate& coordinate = ref.coord;
    // Each corner is tested on its own, so corners in reversed order work too. Whole columns and
    // rows never follow the block.
    const bool moves = (ref.kind == 31 || ref.kind == 32) && sheet == move.fromSheet &&
        inside(coordinate.col0, coordinate.row0) && (ref.kind == 31 || inside(coordinate.col1, coordinate.row1));
    const std::string& lands = moves ? move.toSheet : sheet;
    // A bare reference may stay bare only if its target is on the sheet the cell now lies on. When
    // a cell goes from S1 to S2 with the block, its reference to D5 outside the block becomes
    // S1!D5, while one into the block stays bare.
    const bool keepsName = named ? lands == sheet : lands == writeSheet;
    if (!moves && keepsName) return OriginalText(ref);
    if (moves) coordinate.ApplyShift(move.columnShift, move.rowShift);
    if (!keepsName) ref.sheetText = SheetText(lands, named && ref.sheetText.front() == '\'');
    return ref.sign + WriteBody(ref);
  });
}

std::string ReferenceAdjust::SheetLinkDelete(const std::string& cell, const std::string& sheetName)
{
  if (!Begin(cell)) return cell;
  return RewriteReferences([&](Reference& ref) {
    // Bare references are kept even if the cell lies on the deleted sheet. A sign survives the
    // loss: -Old!A1 becomes -#REF!.
    if (ref.sheetText.empty() || ref.coord.sheet != sheetName) return OriginalText(ref);
    return ref.sign + kLost;
  });
}

}  // namespace Blocks
