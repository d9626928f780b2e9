// The bodies of the regular-expression formula functions on Boost.Regex.
// RE_ functions match the Perl way (the first alternative that succeeds at
// the leftmost position), REP_ functions the POSIX way (the longest match
// there). Boost matches without recursion and gives up with an exception
// once a match visits more states than its bound, so a pattern that
// backtracks without end costs "#VALUE!", never a hang or a deep stack.
//
// The bound: Boost allows a match max(N x S^2, min(N^2, this)) steps for a
// text of N characters and S states. Ours is a tenth of Boost's default so a
// hopeless match on a 100 KB cell ends in a tenth of a second. The matcher
// code is compiled here for mutable string iterators, which the Boost
// library does not provide ready-made, so the bound applies to every match.
#define BOOST_REGEX_MAX_STATE_COUNT 10000000
#include <boost/regex.hpp>

#include <iterator>
#include <stdexcept>
#include <unordered_map>

#include "formula/eval/DashEval.h"
#include "formula/eval/DashEvalBodies.h"

namespace DASHEVAL {

// Patterns by syntax and text, so a formula run on every row of a sheet
// compiles its expression once.
class RegexCache {
public:
    // Throws boost::regex_error for an invalid expression.
    const boost::regex& Get(const std::string& expression, boost::regex::flag_type syntax)
    {
        std::string key(1, syntax == boost::regex::extended ? 'x' : 'p');
        key += expression;
        auto found = patterns.find(key);
        if (found != patterns.end())
            return found->second;
        boost::regex compiled(expression, syntax);
        // Many distinct expressions (one per row) must not grow without end.
        if (patterns.size() >= kMaxPatterns)
            patterns.clear();
        return patterns.emplace(std::move(key), std::move(compiled)).first->second;
    }

private:
    static constexpr size_t kMaxPatterns = 256;
    std::unordered_map<std::string, boost::regex> patterns;
};

namespace {

using boost::regex_constants::match_flag_type;
using Iter = std::string::iterator;
using Match = boost::match_results<Iter>;
using MatchIter = boost::regex_iterator<Iter>;
using TokenIter = boost::regex_token_iterator<Iter>;

// The common frame: texts (expression, text and a replacement or separator)
// and, when number, the count after them, then body under one handler that
// turns any engine failure into "#VALUE!" with its message.
template <typename Body> bool RunRegex(DashEval& e, int node, size_t texts, bool number, Body body)
{
    const std::vector<int32_t>& children = e.nodeChildren[node];
    e.funcArgTexts.resize(texts);
    e.funcArgNumbers.resize(number ? 1 : 0);
    if (children.size() < texts + (number ? 1 : 0))
        return e.Fail(ETypes::Value);
    for (size_t k = 0; k < texts; ++k)
        if (!e.ChildToVal(children[k], e.funcArgTexts[k]))
            return e.Fail(ETypes::Value);
    if (number && !e.ChildToVal(children[texts], e.funcArgNumbers[0]))
        return e.Fail(ETypes::Value);
    if (!e.regexCache)
        e.regexCache = std::make_shared<RegexCache>();
    try {
        return body(*e.regexCache, e.funcArgTexts[0], e.funcArgTexts[1]);
    } catch (const std::exception& failure) {
        e.errorDetail = failure.what();
        return e.Fail(ETypes::Value);
    }
}

// Scan (anchored at the first character) and find: non-empty matches only,
// and a dot stops at a line break.
bool FindMatch(const boost::regex& re, std::string& text, bool anchored, bool posix, Match& match)
{
    match_flag_type flags = boost::match_not_null | boost::match_not_dot_newline;
    if (anchored)
        flags |= boost::match_continuous;
    if (posix)
        flags |= boost::match_posix;
    return boost::regex_search(text.begin(), text.end(), match, re, flags);
}

bool Matches(DashEval& e, int node, std::string& out, bool posix)
{
    return RunRegex(e, node, 2, false, [&](RegexCache& cache, const std::string& expression, std::string& text) {
        Match match;
        out = FindMatch(cache.Get(expression, boost::regex::perl), text, true, posix, match) ? "TRUE" : "FALSE";
        return true;
    });
}

bool Extract(DashEval& e, int node, std::string& out, bool posix)
{
    return RunRegex(e, node, 2, false, [&](RegexCache& cache, const std::string& expression, std::string& text) {
        Match match;
        if (!FindMatch(cache.Get(expression, boost::regex::perl), text, false, posix, match))
            return e.Fail(ETypes::Value);
        out = match.str(0);
        return true;
    });
}

// Joins the matches (part 0) or the stretches between them (part -1).
bool JoinTokens(DashEval& e, int node, std::string& out, int part)
{
    return RunRegex(e, node, 3, false, [&](RegexCache& cache, const std::string& expression, std::string& text) {
        const boost::regex& re = cache.Get(expression, boost::regex::perl);
        out.clear();
        bool first = true;
        for (TokenIter it(text.begin(), text.end(), re, part), end; it != end; ++it) {
            if (!first)
                out += e.funcArgTexts[2];
            out += it->str();
            first = false;
        }
        return true;
    });
}

bool Replace(DashEval& e, int node, std::string& out, boost::regex::flag_type syntax, bool firstOnly)
{
    return RunRegex(e, node, 3, false, [&](RegexCache& cache, const std::string& expression, std::string& text) {
        out.clear();
        boost::regex_replace(std::back_inserter(out), text.begin(), text.end(), cache.Get(expression, syntax),
                             e.funcArgTexts[2], firstOnly ? boost::format_first_only : boost::format_default);
        return true;
    });
}

// The text with its N-th match (empty matches count) replaced literally;
// unchanged when there is none.
bool ReplaceNth(DashEval& e, int node, std::string& out, boost::regex::flag_type syntax)
{
    return RunRegex(e, node, 3, true, [&](RegexCache& cache, const std::string& expression, std::string& text) {
        const long wanted = e.funcArgNumbers[0];
        out = text;
        long count = 0;
        for (MatchIter it(text.begin(), text.end(), cache.Get(expression, syntax)), end; it != end;
             ++it) {
            if (++count == wanted) {
                const Match& match = *it;
                out.assign(text.begin(), match[0].first);
                out += e.funcArgTexts[2];
                out.append(match[0].second, text.end());
                break;
            }
        }
        return true;
    });
}

} // namespace

bool DashEval::RE_MATCH(int node, std::string& out) { return Matches(*this, node, out, false); }
bool DashEval::REP_MATCH(int node, std::string& out) { return Matches(*this, node, out, true); }
bool DashEval::RE_EXTRACT(int node, std::string& out) { return Extract(*this, node, out, false); }
bool DashEval::REP_EXTRACT(int node, std::string& out) { return Extract(*this, node, out, true); }

bool DashEval::RE_EXTRACT_NTH(int node, std::string& out)
{
    return RunRegex(*this, node, 2, true,
                    [&](RegexCache& cache, const std::string& expression, std::string& text) {
                        Match match;
                        if (!boost::regex_search(text.begin(), text.end(), match, cache.Get(expression, boost::regex::perl)))
                            return Fail(ETypes::Value);
                        const long n = funcArgNumbers[0];
                        // 1 is the whole match, k the group k - 1.
                        if (n < 1 || n > static_cast<long>(match.size()))
                            return Fail(ETypes::Value);
                        out = match.str(static_cast<int>(n - 1));
                        return true;
                    });
}

bool DashEval::RE_EXTRACT_TOKEN_NTH(int node, std::string& out)
{
    return RunRegex(*this, node, 2, true,
                    [&](RegexCache& cache, const std::string& expression, std::string& text) {
                        out.clear();
                        long count = 0;
                        const boost::regex& re = cache.Get(expression, boost::regex::perl);
                        for (TokenIter it(text.begin(), text.end(), re, 0), end; it != end; ++it) {
                            if (++count == funcArgNumbers[0]) {
                                out = it->str();
                                break;
                            }
                        }
                        return true;
                    });
}

bool DashEval::RE_EXTRACT_ALL(int node, std::string& out)
{
    return RunRegex(*this, node, 2, false,
                    [&](RegexCache& cache, const std::string& expression, std::string& text) {
                        out.clear();
                        const boost::regex& re = cache.Get(expression, boost::regex::perl);
                        for (TokenIter it(text.begin(), text.end(), re, 0), end; it != end; ++it)
                            out += it->str();
                        return !out.empty() || Fail(ETypes::Value);
                    });
}

bool DashEval::RE_JOIN_TOKENS(int node, std::string& out) { return JoinTokens(*this, node, out, 0); }
bool DashEval::RE_JOIN_SPLITTERS(int node, std::string& out) { return JoinTokens(*this, node, out, -1); }

bool DashEval::RE_REPLACE(int node, std::string& out) { return Replace(*this, node, out, boost::regex::perl, true); }
bool DashEval::RE_REPLACE_ALL(int node, std::string& out)
{
    return Replace(*this, node, out, boost::regex::perl, false);
}
bool DashEval::REP_REPLACE(int node, std::string& out)
{
    return Replace(*this, node, out, boost::regex::extended, true);
}
bool DashEval::REP_REPLACE_ALL(int node, std::string& out)
{
    return Replace(*this, node, out, boost::regex::extended, false);
}

bool DashEval::RE_REPLACE_NTH(int node, std::string& out) { return ReplaceNth(*this, node, out, boost::regex::perl); }
bool DashEval::REP_REPLACE_NTH(int node, std::string& out)
{
    return ReplaceNth(*this, node, out, boost::regex::extended);
}

bool DashEval::RE_REPLACE_TOKEN_NTH(int node, std::string& out)
{
    return RunRegex(*this, node, 3, true,
                    [&](RegexCache& cache, const std::string& expression, std::string& text) {
                        // Stretches and matches in turn, the N-th match taken
                        // literally from the replacement.
                        out.clear();
                        long count = 0;
                        Iter rest = text.begin();
                        const boost::regex& re = cache.Get(expression, boost::regex::perl);
                        for (MatchIter it(text.begin(), text.end(), re), end; it != end; ++it) {
                            const Match& match = *it;
                            out.append(rest, match[0].first);
                            out += ++count == funcArgNumbers[0] ? funcArgTexts[2] : match.str(0);
                            rest = match[0].second;
                        }
                        out.append(rest, text.end());
                        return true;
                    });
}

void AddRegexBodies(BodyList& list)
{
    list.Text("RE_MATCH", &DashEval::RE_MATCH);
    list.Text("REP_MATCH", &DashEval::REP_MATCH);
    list.Text("RE_EXTRACT", &DashEval::RE_EXTRACT);
    list.Text("REP_EXTRACT", &DashEval::REP_EXTRACT);
    list.Text("RE_EXTRACT_NTH", &DashEval::RE_EXTRACT_NTH);
    list.Text("RE_EXTRACT_TOKEN_NTH", &DashEval::RE_EXTRACT_TOKEN_NTH);
    list.Text("RE_EXTRACT_ALL", &DashEval::RE_EXTRACT_ALL);
    list.Text("RE_JOIN_TOKENS", &DashEval::RE_JOIN_TOKENS);
    list.Text("RE_JOIN_SPLITTERS", &DashEval::RE_JOIN_SPLITTERS);
    list.Text("RE_REPLACE", &DashEval::RE_REPLACE);
    list.Text("RE_REPLACE_ALL", &DashEval::RE_REPLACE_ALL);
    list.Text("REP_REPLACE", &DashEval::REP_REPLACE);
    list.Text("REP_REPLACE_ALL", &DashEval::REP_REPLACE_ALL);
    list.Text("RE_REPLACE_NTH", &DashEval::RE_REPLACE_NTH);
    list.Text("REP_REPLACE_NTH", &DashEval::REP_REPLACE_NTH);
    list.Text("RE_REPLACE_TOKEN_NTH", &DashEval::RE_REPLACE_TOKEN_NTH);
}

} // namespace DASHEVAL
