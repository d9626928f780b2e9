// The lexicon scorer: reading the lexicon file and scoring a text word by word.
#include "formula/kernels/Sentiment.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <vector>

namespace Sentiment {

namespace {

// How far a negation or an intensifier reaches back, and what each does.
constexpr size_t Reach = 3;
// Turns the sign and weakens the word: 2.0 becomes -1.48.
constexpr float NegationFactor = -0.74f;
constexpr float CapitalsBoost = 0.733f;
constexpr float ExclamationBoost = 0.292f;
constexpr int MaxExclamations = 4;
constexpr float BeforeContrast = 0.5f;
constexpr float AfterContrast = 1.5f;
// The compound score is sum / sqrt(sum^2 + Alpha): about 0.5 for one strong
// word, approaching 1 for many.
constexpr float Alpha = 15.0f;
// Each step further back an intensifier counts for less.
constexpr float ReachDecay[Reach] = {1.0f, 0.95f, 0.9f};

std::string_view Trimmed(std::string_view text)
{
    // The carriage return is dropped as well, so files with either kind of line end read alike.
    // The result is a view into the given text and lives no longer than it.
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\r'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

std::string Lower(std::string_view text)
{
    std::string out(text);
    // Only ASCII letters change, whatever the locale; bytes of multi-byte characters pass through,
    // so an accented capital does not match its small form.
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

struct Token {
    std::string word; // lower-cased, outer punctuation removed
    bool capitals = false; // written in capitals (a single letter is not)
    bool lower = false;    // holds a small letter
};

bool IsWordByte(char c)
{
    // Bytes from 0x80 up count as word bytes, which keeps UTF-8 words whole. The cast is needed
    // because char may be signed.
    const unsigned char u = static_cast<unsigned char>(c);
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '\'' || c == '-' ||
           u >= 0x80;
}

std::vector<Token> Tokens(std::string_view text)
{
    std::vector<Token> tokens;
    size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && !IsWordByte(text[at]))
            ++at;
        size_t end = at;
        while (end < text.size() && IsWordByte(text[end]))
            ++end;
        std::string_view word = text.substr(at, end - at);
        // Only the ends are stripped: "don't" and "well-known" keep their inner marks, and a lone
        // dash leaves nothing and makes no token.
        while (!word.empty() && (word.front() == '\'' || word.front() == '-'))
            word.remove_prefix(1);
        while (!word.empty() && (word.back() == '\'' || word.back() == '-'))
            word.remove_suffix(1);
        if (!word.empty()) {
            Token token;
            token.word = Lower(word);
            const bool anyLetter = std::any_of(word.begin(), word.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
            token.lower = std::any_of(word.begin(), word.end(), [](char c) { return c >= 'a' && c <= 'z'; });
            // "OK2" is in capitals, but "A", "Ok" and "42" are not.
            token.capitals = anyLetter && word.size() > 1 && !token.lower;
            tokens.push_back(std::move(token));
        }
        at = end;
    }
    return tokens;
}

} // namespace

// Adds to what the lexicon already holds, and entries read before a refused line stay in it;
// LoadLexicon drops the whole object in that case.
bool Lexicon::Parse(std::string_view text, std::string& error)
{
    enum class Section { None, Valence, Intensifier, Negation, Contrast } section = Section::None;
    int number = 0;
    size_t at = 0;
    // Setting at to one past the line end stops the loop after a last line without a newline. A
    // text ending in a newline gives one more, empty line, which is skipped.
    while (at <= text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = Trimmed(text.substr(at, end - at));
        at = end + 1;
        // Counted before blank and comment lines are skipped, so messages give the line's true
        // place in the file.
        ++number;
        if (line.empty() || line.front() == '#')
            continue;
        auto fail = [&](const char* what) {
            error = "line " + std::to_string(number) + ": " + what;
            return false;
        };
        if (line.front() == '[') {
            if (line == "[valence]")
                section = Section::Valence;
            else if (line == "[intensifier]")
                section = Section::Intensifier;
            else if (line == "[negation]")
                section = Section::Negation;
            else if (line == "[contrast]")
                section = Section::Contrast;
            else
                return fail("unknown section");
            continue;
        }
        // A line of one word has no space: the word is then the whole line and rest is empty.
        const size_t space = line.find_first_of(" \t");
        const std::string word = Lower(line.substr(0, space));
        const std::string_view rest = space == std::string_view::npos ? std::string_view() : Trimmed(line.substr(space));
        switch (section) {
        case Section::None: return fail("a word before any section");
        case Section::Negation:
        case Section::Contrast:
            if (!rest.empty())
                return fail("a negation or contrast takes no value");
            (section == Section::Negation ? negations : contrasts).insert(word);
            break;
        case Section::Valence:
        case Section::Intensifier: {
            // The whole rest must be read, so "1.5x" is refused, and so is a leading plus sign,
            // which from_chars does not take. The finite test catches "nan", which would pass both
            // range comparisons. A word given twice in a section keeps its last value.
            float value = 0.0f;
            const auto read = std::from_chars(rest.data(), rest.data() + rest.size(), value);
            if (rest.empty() || read.ec != std::errc() || read.ptr != rest.data() + rest.size() ||
                !std::isfinite(value) || value < -4.0f || value > 4.0f)
                return fail("the value is not a number from -4 to 4");
            (section == Section::Valence ? valences : intensifiers)[word] = value;
            break;
        }
        }
    }
    return true;
}

// Each word with a valence is adjusted by its own capitals, by the words before it and by its side
// of the contrast, then added up. Exclamation marks and the squeeze into -1 to 1 apply to the
// total.
float Lexicon::Score(std::string_view text) const
{
    const std::vector<Token> tokens = Tokens(text);
    // Capitals stand out only in a text that is not all capitals.
    const bool mixedCase = std::any_of(tokens.begin(), tokens.end(), [](const Token& t) { return t.lower; });
    // The token count stands for "no contrast word". Only the first one divides the text; later
    // ones change nothing.
    size_t contrastAt = tokens.size();
    for (size_t i = 0; i < tokens.size(); ++i)
        if (contrasts.count(tokens[i].word)) {
            contrastAt = i;
            break;
        }
    float sum = 0.0f;
    for (size_t i = 0; i < tokens.size(); ++i) {
        auto found = valences.find(tokens[i].word);
        if (found == valences.end())
            continue;
        float valence = found->second;
        // A zero valence has no direction for the boosts below to follow, so the word is left out.
        if (valence == 0.0f)
            continue;
        const float sign = valence > 0 ? 1.0f : -1.0f;
        if (tokens[i].capitals && mixedCase)
            valence += sign * CapitalsBoost;
        bool negated = false;
        // The bound on i keeps the look back inside the text for the first words.
        for (size_t back = 1; back <= Reach && back <= i; ++back) {
            const Token& before = tokens[i - back];
            if (auto boost = intensifiers.find(before.word); boost != intensifiers.end()) {
                // The amount follows the word's sign: 0.3 two words back counts as 0.285 and turns
                // 2.0 into 2.285, or -2.0 into -2.285. A negative amount draws the word towards
                // zero.
                float amount = boost->second * ReachDecay[back - 1];
                if (before.capitals && mixedCase)
                    amount += amount > 0 ? CapitalsBoost : -CapitalsBoost;
                valence += sign * amount;
            }
            // Two negations within reach cancel out.
            if (negations.count(before.word))
                negated = !negated;
        }
        // Applied after the walk back, so the intensifiers' amounts are turned along with the
        // word: 2.0 with 0.3 added becomes -1.702.
        if (negated)
            valence *= NegationFactor;
        // A valence of 2 counts as 1 before the contrast and as 3 after it; the contrast word
        // itself is not scaled.
        if (contrastAt < tokens.size())
            valence *= i < contrastAt ? BeforeContrast : (i > contrastAt ? AfterContrast : 1.0f);
        sum += valence;
    }
    // Marks strengthen the direction the text already has, so a sum of zero stays zero. Three
    // marks add 0.876 to a positive sum, and those past the fourth add nothing.
    if (sum != 0.0f) {
        const int marks = std::min<int>(MaxExclamations, static_cast<int>(std::count(text.begin(), text.end(), '!')));
        sum += (sum > 0 ? 1.0f : -1.0f) * ExclamationBoost * static_cast<float>(marks);
    }
    // Alpha keeps the root above zero, so a text without scored words gives 0 and not a division
    // by zero. A sum of 2 gives about 0.46.
    const float compound = sum / std::sqrt(sum * sum + Alpha);
    return std::clamp(compound, -1.0f, 1.0f);
}

std::shared_ptr<const Lexicon> LoadLexicon(const std::string& path, std::string& error)
{
    static std::mutex lock;
    static std::map<std::string, std::shared_ptr<const Lexicon>> loaded;
    // Held through the read and the parse, so threads asking for the same path at once wait and
    // share one lexicon.
    std::lock_guard<std::mutex> hold(lock);
    // Keyed by the path as written; a later change to the file is not noticed in this process.
    if (auto it = loaded.find(path); it != loaded.end())
        return it->second;
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot read the lexicon " + path;
        return nullptr;
    }
    std::stringstream bytes;
    bytes << file.rdbuf();
    auto lexicon = std::make_shared<Lexicon>();
    std::string problem;
    if (!lexicon->Parse(bytes.str(), problem)) {
        error = "the lexicon " + path + " is not valid, " + problem;
        return nullptr;
    }
    loaded[path] = lexicon;
    return lexicon;
}

} // namespace Sentiment
