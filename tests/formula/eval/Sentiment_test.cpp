// The sentiment lexicon scorer: the file format and its refusals, the rules
// that turn, scale and weigh valences, and SENTIMENT reading the program's
// lexicon.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "formula/kernels/Sentiment.h"
#include "tests/formula/eval/DashEvalFixture.h"

namespace {

// Builds the lexicon behind the exact scores below. Its text also covers comment lines, blank
// lines and a capitalised entry, "Bad", which the tests look up in lower case.
Sentiment::Lexicon SmallLexicon()
{
    Sentiment::Lexicon lexicon;
    std::string error;
    // EXPECT is needed here: the ASSERT macros return without a value, which a function returning
    // a Lexicon cannot do.
    EXPECT_TRUE(lexicon.Parse("# test words\n[valence]\ngood 2\nBad -2.5\n\n[intensifier]\nvery 0.3\nslightly -0.3\n"
                              "[negation]\nnot\n[contrast]\nbut\n",
                              error))
        << error;
    return lexicon;
}

TEST(SentimentLexicon, RefusesLinesItCannotRead)
{
    struct Case {
        const char* text;
        const char* message;
    };
    for (const Case& c : {Case{"good 2\n", "line 1: a word before any section"},
                          Case{"[valence]\ngood two\n", "line 2: the value is not a number from -4 to 4"},
                          Case{"[valence]\ngood 9\n", "line 2: the value is not a number from -4 to 4"},
                          Case{"[valence]\ngood\n", "line 2: the value is not a number from -4 to 4"},
                          Case{"[valence]\ngood 1.5x\n", "line 2: the value is not a number from -4 to 4"},
                          Case{"[feelings]\n", "line 1: unknown section"},
                          Case{"[negation]\nnot 1\n", "line 2: a negation or contrast takes no value"}}) {
        Sentiment::Lexicon lexicon;
        std::string error;
        EXPECT_FALSE(lexicon.Parse(c.text, error)) << c.text;
        EXPECT_EQ(error, c.message) << c.text;
    }
}

TEST(SentimentLexicon, ValencesAreTurnedScaledAndWeighed)
{
    const Sentiment::Lexicon lexicon = SmallLexicon();
    // The baseline for the comparisons below. With a valence of 2 the score is 2 / sqrt(2*2 + 15),
    // about 0.459.
    const float good = lexicon.Score("a good table");
    EXPECT_EQ(lexicon.Score("four columns and a row"), 0.0f);
    EXPECT_EQ(lexicon.Score(""), 0.0f);
    EXPECT_NEAR(good, 2 / std::sqrt(4 + 15.0f), 1e-6);
    // Capitals count as emphasis only when they stand out from the rest of the text.
    EXPECT_EQ(lexicon.Score("A GOOD TABLE"), lexicon.Score("a good table")) << "all capitals is no emphasis";
    EXPECT_GT(lexicon.Score("a GOOD table"), good);
    EXPECT_GT(lexicon.Score("a very good table"), good);
    EXPECT_LT(lexicon.Score("a slightly good table"), good);
    EXPECT_GT(lexicon.Score("a good table!!"), good);
    // Exclamation marks stop adding weight at four or fewer, so six score the same as four.
    EXPECT_EQ(lexicon.Score("a good table!!!!!!"), lexicon.Score("a good table!!!!"));
    EXPECT_LT(lexicon.Score("not a good table"), 0.0f);
    EXPECT_GT(lexicon.Score("not not good"), 0.0f);
    // In "not a table good" the valence is the third word after the negation and is still turned.
    // Below, "good" is the fourth and keeps its full score.
    EXPECT_EQ(lexicon.Score("not, a table, good"), lexicon.Score("not a table good")) << "punctuation is no word";
    EXPECT_EQ(lexicon.Score("not one of the good"), good) << "a negation reaches three words";
    // After "but" the text weighs more than before it.
    EXPECT_GT(lexicon.Score("bad start but good end"), 0.0f);
    // The case just above is the telling one: unweighted, -2.5 and 2 would add up to -0.5, so its
    // positive score comes from the extra weight after "but". This one would be negative either
    // way.
    EXPECT_LT(lexicon.Score("good start but bad end"), 0.0f);
    // Ten times 2 is 20, and 20 / sqrt(400 + 15) is about 0.98, so repetition comes close to the
    // limit without passing it.
    EXPECT_LE(lexicon.Score("good good good good good good good good good good!!!!"), 1.0f);
    EXPECT_GE(lexicon.Score("BAD bad bad bad bad bad bad bad bad bad bad!!!!"), -1.0f);
}

TEST(SentimentFunction, ScoresWithTheProgramsLexicon)
{
    eval_test::World world;
    int kind = 0;
    EXPECT_EQ(world.Evaluate("SENTIMENT(\"The table has four columns\")", &kind), "0");
    // A neutral text prints as 0 but is still a double, not an integer.
    EXPECT_EQ(kind, DASHEVAL::KindDouble);
    const double positive = std::stod(world.Evaluate("SENTIMENT(\"What a great and wonderful day!\")"));
    EXPECT_GT(positive, 0.0);
    EXPECT_LE(positive, 1.0);
    // resultDouble belongs to the latest evaluation, so it has to be read before the next Evaluate
    // call. A value that survives the trip through float has no more than single precision.
    const double score = world.eval.resultDouble;
    EXPECT_EQ(score, static_cast<double>(static_cast<float>(score))) << "single precision only";
    EXPECT_LT(std::stod(world.Evaluate("SENTIMENT(\"This is not good, it is a terrible mess\")")), 0.0);
    EXPECT_LT(std::stod(world.Evaluate("SENTIMENT(B1&\" was awful\")")), 0.0);
    // An error in the argument comes out as itself, not as an error of SENTIMENT.
    EXPECT_EQ(world.Evaluate("SENTIMENT(1/0)"), "#DIV/0!");
}

TEST(SentimentFunction, AMissingLexiconIsAnErrorWithItsMessage)
{
    eval_test::World world;
    // The folder is changed after the world is built, so the function has to look at it when it
    // evaluates.
    world.environment.resources = "/nonexistent/Data";
    EXPECT_EQ(world.Evaluate("SENTIMENT(\"great\")"), "#VALUE!");
    EXPECT_EQ(world.eval.errorDetail, "SENTIMENT error: cannot read the lexicon /nonexistent/Data/SentimentLexicon.txt");
    // An empty folder has its own message; joining it with the file name would point at the root
    // directory.
    world.environment.resources.clear();
    EXPECT_EQ(world.Evaluate("SENTIMENT(\"great\")"), "#VALUE!");
    EXPECT_EQ(world.eval.errorDetail, "SENTIMENT error: no Data folder to read the lexicon from");
}

} // namespace
