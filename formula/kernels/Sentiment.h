// Sentiment of a text from a word lexicon: each word's valence, turned by a
// negation and scaled by intensifiers before it, weighed around "but", raised
// by capitals and exclamation marks, and summed into one compound score from
// -1 (negative) to 1 (positive). The lexicon is a text file of the program's
// "Data" folder ("SentimentLexicon.txt"), read once per process.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace Sentiment {

class Lexicon {
public:
    // Lines of sections "[valence]" (word and a valence from -4 to 4),
    // "[intensifier]" (word and the amount it adds to the next valence,
    // negative for a dampener), "[negation]" and "[contrast]" (a word);
    // "#" starts a comment. False with a message naming the line for any
    // other content.
    bool Parse(std::string_view text, std::string& error);
    // The compound score of a text (words compare lower-cased).
    float Score(std::string_view text) const;
    size_t WordCount() const { return valences.size(); }

private:
    std::unordered_map<std::string, float> valences;
    std::unordered_map<std::string, float> intensifiers;
    std::unordered_set<std::string> negations;
    std::unordered_set<std::string> contrasts;
};

// The lexicon of a file, read once per path and shared; null with a message
// when the file cannot be read or parsed.
std::shared_ptr<const Lexicon> LoadLexicon(const std::string& path, std::string& error);

// The lexicon file's name in the "Data" folder.
inline constexpr const char* LexiconFileName = "SentimentLexicon.txt";

} // namespace Sentiment
