// Parses shared between formulas that differ only in the numbers of their
// references: a column filled with "=A1+1", "=A2+1", ... is parsed once and
// each further formula is the first one's parse with its numbers put in.
#include "formula/loop/DashEvalLoop.h"
#include "formula/parse/A1Classifier.h"
#include "formula/parse/ParseD.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string_view>
#include <system_error>

namespace DASHEVAL {

namespace {

// A probe number per run: all of one length, so none lies inside another,
// and each a row every sheet has.
constexpr size_t kProbeDigits = 6;
constexpr size_t kMostRuns = 400;
// Shapes kept before the table starts afresh.
constexpr size_t kMostShapes = 65536;

std::string ProbeNumber(size_t run) { return std::to_string(100000 + run * 1009); }
// Rows of this many digits always fit in 64 bits.
constexpr size_t kMostRowDigits = 18;

// Puts digits in place of the probe number at offset in text; the text after
// it moves by the difference in length.
void PutRun(std::string& text, size_t offset, std::string_view digits)
{
    const size_t tail = text.size() - offset - kProbeDigits;
    const size_t size = text.size() - kProbeDigits + digits.size();
    if (size > text.size())
        text.resize(size);
    char* at = text.data() + offset;
    if (digits.size() != kProbeDigits)
        std::memmove(at + digits.size(), at + kProbeDigits, tail);
    std::memcpy(at, digits.data(), digits.size());
    text.resize(size);
}


// Splits parse into its texts, references and a tree of its own.
void TakeParts(ParseD&& parse, TokenList& tokens, RangeList& ranges, std::shared_ptr<const ParseTree>& tree)
{
    tokens.assign(std::make_move_iterator(parse.tokens.begin()), std::make_move_iterator(parse.tokens.end()));
    ranges.assign(std::make_move_iterator(parse.ranges.begin()), std::make_move_iterator(parse.ranges.end()));
    tree = TakeTree(std::move(parse));
}

template <class A, class B> bool SameList(const A& a, const B& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

} // namespace

bool SharedParses::ReadRowPlaces(std::string_view text, const std::vector<Place>& inToken,
                                 const Blocks::Coordinate& probeRef, RowReference& row)
{
    // The corners as the classifier splits them: after the last "!", at the
    // first ":". A number there is the corner's row when it is the corner's
    // only digits and ends it; the probe's reference must then hold the
    // probe number's row in that corner, unordered (probe numbers grow
    // along the text, so both rows of a range keep their order).
    const size_t bang = text.rfind('!');
    const size_t body = bang == std::string_view::npos ? 0 : bang + 1;
    const size_t colon = text.find(':', body);
    for (const Place& place : inToken) {
        if (place.offset < body)
            return false;
        const size_t corner = colon != std::string_view::npos && place.offset > colon ? 1 : 0;
        const size_t start = corner == 0 ? body : colon + 1;
        const size_t end = corner == 0 && colon != std::string_view::npos ? colon : text.size();
        if (place.offset + kProbeDigits != end || row.runs[corner] != kNoRun)
            return false;
        for (size_t i = start; i < place.offset; ++i)
            if (std::isdigit(static_cast<unsigned char>(text[i])))
                return false;
        int64_t probe = 0;
        std::from_chars(text.data() + place.offset, text.data() + end, probe);
        if ((corner == 0 ? probeRef.row0 : probeRef.row1) != probe - 1)
            return false;
        row.runs[corner] = place.run;
    }
    return true;
}

void SharedParses::Clear()
{
    m_shapes.clear();
    m_seenOnce.clear();
    m_lastKey = nullptr;
    m_lastShape.reset();
}

bool SharedParses::MatchesLastShape(const std::string& formula)
{
    if (!m_lastKey)
        return false;
    // The shape's text read as ReadShape writes it: a mark 0x01 0x01 per run
    // of digits, 0x01 0x02 per 0x01 of the formula, any other character as
    // itself.
    const std::string& shape = *m_lastKey;
    const size_t size = formula.size();
    m_runs.clear();
    size_t at = 0;
    auto isDigit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
    for (size_t i = 0; i < size;) {
        const char c = formula[i];
        if (isDigit(c)) {
            size_t end = i + 1;
            while (end < size && isDigit(formula[end]))
                ++end;
            if (at + 2 > shape.size() || shape[at] != '\x01' || shape[at + 1] != '\x01')
                return false;
            m_runs.push_back(std::string_view(formula).substr(i, end - i));
            at += 2;
            i = end;
            continue;
        }
        if (c == '\x01') {
            if (at + 2 > shape.size() || shape[at] != '\x01' || shape[at + 1] != '\x02')
                return false;
            at += 2;
        } else {
            if (at >= shape.size() || shape[at] != c)
                return false;
            ++at;
        }
        ++i;
    }
    return at == shape.size();
}

void SharedParses::ReadRuns(std::string_view formula, std::vector<std::string_view>& runs)
{
    runs.clear();
    for (size_t i = 0; i < formula.size();) {
        if (!std::isdigit(static_cast<unsigned char>(formula[i]))) {
            ++i;
            continue;
        }
        size_t end = i + 1;
        while (end < formula.size() && std::isdigit(static_cast<unsigned char>(formula[end])))
            ++end;
        runs.push_back(formula.substr(i, end - i));
        i = end;
    }
}

void SharedParses::PutRuns(const Shape& shape, const std::vector<std::string_view>& runs, TokenList* tokens,
                           RangeList& ranges, std::span<const Blocks::Coordinate> probe)
{
    // The texts the places change start again from the probe's: places run
    // token by token, so each token is put back once, before its first.
    if (tokens) {
        uint32_t restored = UINT32_MAX;
        for (const Place& place : shape.places) {
            if (place.token != restored) {
                restored = place.token;
                (*tokens)[place.token] = shape.probeTokens[place.token];
            }
            PutRun((*tokens)[place.token], place.offset, runs[place.run]);
        }
    }
    for (const RowReference& row : shape.rowReferences) {
        Blocks::Coordinate& ref = ranges[row.token];
        ref.row0 = probe[row.token].row0;
        ref.row1 = probe[row.token].row1;
        for (size_t corner = 0; corner < 2; ++corner) {
            if (row.runs[corner] == kNoRun)
                continue;
            int64_t number = 0;
            for (char digit : runs[row.runs[corner]])
                number = number * 10 + (digit - '0');
            (corner == 0 ? ref.row0 : ref.row1) = number - 1;
        }
        if (ref.row1 >= 0 && ref.row1 < ref.row0)
            std::swap(ref.row0, ref.row1);
    }
}

std::vector<int32_t> SharedParses::TextRuns(const Shape& shape)
{
    std::vector<int32_t> runs(shape.probeTokens.size(), -1);
    for (const Place& place : shape.places) {
        int32_t& run = runs[place.token];
        const bool whole = place.offset == 0 && shape.probeTokens[place.token].size() == kProbeDigits;
        run = run == -1 && whole ? static_cast<int32_t>(place.run) : -2;
    }
    return runs;
}

bool SharedParses::Fits(const Shape& shape) const
{
    for (size_t k = 0; k < shape.literals.size(); ++k)
        if (m_runs[shape.literals[k].first] != shape.literals[k].second)
            return false;
    for (const RowReference& row : shape.rowReferences) {
        // The classifier reads these references by their characters' kinds
        // alone, which the formula's digits share with the probe's, up to its
        // length bound: the reference's text with the formula's digits in.
        size_t length = shape.probeTokens[row.token].size();
        for (const Place& place : shape.places)
            if (place.token == row.token)
                length = length - kProbeDigits + m_runs[place.run].size();
        if (length >= A1Classifier::kParserRules.maxLength)
            return false;
        // Longer runs may not fit; the parser tells what they give.
        for (uint32_t run : row.runs)
            if (run != kNoRun && m_runs[run].size() > kMostRowDigits)
                return false;
    }
    return true;
}

bool SharedParses::MatchKept(const std::string& formula, std::shared_ptr<const Shape>& kept)
{
    kept.reset();
    if (!MatchesLastShape(formula)) {
        ReadShape(formula);
        if (m_runs.empty())
            return false;
        auto it = m_shapes.find(m_shape);
        if (it == m_shapes.end())
            return false;
        m_lastKey = &it->first;
        m_lastShape = it->second;
    }
    const Shape& known = *m_lastShape;
    if (!known.shared || !known.references.empty() || !Fits(known))
        return false;
    ++m_sharedCount;
    kept = m_lastShape;
    return true;
}

void SharedParses::ReadShape(const std::string& formula)
{
    // A run: each unbroken string of digits, where a reference's row number
    // or a number stands (=A1+1, =A2+2, ... are then one shape). The shape
    // is the text with each run replaced by a mark (0x01 0x01; a 0x01 of the
    // text itself is written 0x01 0x02).
    m_shape.clear();
    m_runs.clear();
    for (size_t i = 0; i < formula.size();) {
        const char c = formula[i];
        if (std::isdigit(static_cast<unsigned char>(c))) {
            size_t end = i;
            while (end < formula.size() && std::isdigit(static_cast<unsigned char>(formula[end])))
                ++end;
            m_runs.push_back(std::string_view(formula).substr(i, end - i));
            m_shape += "\x01\x01";
            i = end;
            continue;
        }
        if (c == '\x01')
            m_shape += "\x01\x02";
        else
            m_shape += c;
        ++i;
    }
}

bool SharedParses::Fill(const Shape& shape, TokenList& tokens, RangeList& ranges) const
{
    if (!Fits(shape))
        return false;
    tokens.assign(shape.probeTokens.begin(), shape.probeTokens.end());
    ranges.assign(shape.probeRanges.begin(), shape.probeRanges.end());
    PutRuns(shape, m_runs, &tokens, ranges, shape.probeRanges);
    for (uint32_t token : shape.references) {
        Blocks::Coordinate ref;
        if (FormulaParser::GetA1Type(tokens[token], ref) != shape.tree->kinds[token])
            return false;
        ranges[token] = std::move(ref);
    }
    return true;
}

bool SharedParses::MakeShape(const ParseD& real, Shape& shape)
{
    if (m_runs.empty() || m_runs.size() > kMostRuns)
        return false;
    std::string probeText;
    size_t run = 0;
    for (size_t i = 0; i < m_shape.size(); ++i) {
        if (m_shape[i] == '\x01') {
            probeText += m_shape[i + 1] == '\x01' ? ProbeNumber(run++) : std::string(1, '\x01');
            ++i;
        } else {
            probeText += m_shape[i];
        }
    }
    ParseD probeParse = m_parser.Parse(probeText);
    shape.probeTokens = std::move(probeParse.tokens);
    shape.probeRanges = std::move(probeParse.ranges);
    shape.tree = TakeTree(std::move(probeParse));
    const std::vector<std::string>& probeTokens = shape.probeTokens;
    const ParseTree& probe = *shape.tree;
    if (probeTokens.size() != real.tokens.size() || probe.kinds != real.kinds || probe.parents != real.parents ||
        probe.children != real.children || probe.reserved != real.reserved)
        return false;
    // Each probe number must stand in exactly one token.
    std::vector<uint8_t> found(m_runs.size(), 0);
    for (size_t t = 0; t < probeTokens.size(); ++t) {
        const std::string& text = probeTokens[t];
        std::vector<Place> inToken;
        for (size_t r = 0; r < m_runs.size(); ++r) {
            const std::string number = ProbeNumber(r);
            for (size_t at = text.find(number); at != std::string::npos; at = text.find(number, at + 1)) {
                if (found[r]++)
                    return false;
                inToken.push_back(Place{static_cast<uint32_t>(t), static_cast<uint32_t>(at), static_cast<uint32_t>(r)});
            }
        }
        std::sort(inToken.begin(), inToken.end(), [](const Place& a, const Place& b) { return a.offset > b.offset; });
        const bool reference = IsWorksheetReferenceKind(probe.kinds[t]);
        if (reference && !inToken.empty()) {
            RowReference row{static_cast<uint32_t>(t), {kNoRun, kNoRun}};
            if (ReadRowPlaces(text, inToken, shape.probeRanges[t], row))
                shape.rowReferences.push_back(row);
            else
                shape.references.push_back(static_cast<uint32_t>(t));
        }
        // A token of digits alone is that number whatever its digits: the
        // parser tells numbers from other tokens by their characters only.
        const bool number = probe.kinds[t] == 4 && inToken.size() == 1 && text.size() == kProbeDigits;
        for (const Place& place : inToken) {
            shape.places.push_back(place);
            if (!reference && !number)
                shape.literals.emplace_back(place.run, std::string(m_runs[place.run]));
        }
    }
    for (uint8_t count : found)
        if (count != 1)
            return false;
    // The shape serves only when it gives back the formula's own parse.
    TokenList tokens;
    RangeList ranges;
    return Fill(shape, tokens, ranges) && SameList(tokens, real.tokens) && SameList(ranges, real.ranges);
}

ParseD SharedParses::Parse(const std::string& formula)
{
    ParseD out;
    TokenList tokens;
    RangeList ranges;
    std::shared_ptr<const ParseTree> tree;
    Parse(formula, tokens, ranges, tree);
    out.tokens.assign(std::make_move_iterator(tokens.begin()), std::make_move_iterator(tokens.end()));
    out.ranges.assign(std::make_move_iterator(ranges.begin()), std::make_move_iterator(ranges.end()));
    out.kinds = tree->kinds;
    out.children = tree->children;
    out.parents = tree->parents;
    out.reserved = tree->reserved;
    return out;
}

void SharedParses::Parse(const std::string& formula, TokenList& tokens, RangeList& ranges,
                         std::shared_ptr<const ParseTree>& tree, std::shared_ptr<const Shape>* kept)
{
    if (kept)
        kept->reset();
    // A kept shape: the shape met last, or one found in the table.
    const Shape* known = nullptr;
    if (MatchesLastShape(formula)) {
        known = m_lastShape.get();
    } else {
        ReadShape(formula);
        if (m_runs.empty())
            return TakeParts(m_parser.Parse(formula), tokens, ranges, tree);
        auto it = m_shapes.find(m_shape);
        if (it != m_shapes.end()) {
            m_lastKey = &it->first;
            m_lastShape = it->second;
            known = it->second.get();
        }
    }
    if (known) {
        if (known->shared && Fill(*known, tokens, ranges)) {
            ++m_sharedCount;
            tree = known->tree;
            if (kept)
                *kept = m_lastShape;
            return;
        }
        return TakeParts(m_parser.Parse(formula), tokens, ranges, tree);
    }
    if (m_shapes.size() >= kMostShapes) {
        m_shapes.clear();
        m_lastKey = nullptr;
        m_lastShape.reset();
    }
    ParseD real = m_parser.Parse(formula);
    // A shape met once is only noted: a formula whose other numbers are its
    // own (=A1+1, =A1+2, ...) would otherwise cost three parses.
    if (m_seenOnce.size() >= kMostShapes)
        m_seenOnce.clear();
    if (m_seenOnce.insert(m_shape).second)
        return TakeParts(std::move(real), tokens, ranges, tree);
    Shape shape;
    shape.shared = MakeShape(real, shape);
    if (shape.shared) {
        // The formula's own parse is the shape's with its numbers put in.
        TakeParts(std::move(real), tokens, ranges, tree);
        tree = shape.tree;
    } else {
        shape = Shape{}; // remembered as unshared, without its parse
        TakeParts(std::move(real), tokens, ranges, tree);
    }
    const auto made = m_shapes.emplace(m_shape, std::make_shared<Shape>(std::move(shape))).first;
    m_lastKey = &made->first;
    m_lastShape = made->second;
}

} // namespace DASHEVAL
