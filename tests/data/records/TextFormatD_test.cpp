// The style text of a card line: written from a record, read back, and
// what a damaged text gives.
#include <gtest/gtest.h>

#include <string>

#include "data/records/TextFormatD.h"

namespace {

// Fills a record by position: bold, the two alignments, background colour, text colour, size,
// spacing. Italic, Underline and FlagW keep the record's defaults, and a test that needs them sets
// them afterwards.
TextFormatD Styled(bool bold, float alignX, float alignY, int32_t colour, int32_t textColour, float size,
                   float spacing)
{
    TextFormatD f;
    f.Bold = bold;
    f.AlignX = alignX;
    f.AlignY = alignY;
    f.Color = colour;
    f.TextColor = textColour;
    f.Size = size;
    f.Spacing = spacing;
    return f;
}

} // namespace

TEST(TextFormatD, RecordsWriteTheirCodesInOrder)
{
    struct Case {
        const char* name;
        TextFormatD format;
        std::string text;
    };
    // Picks the values that write no code, which are alignment 0, background 0xFFFFFF and text
    // colour 0. Only the flags, size and spacing are left in the text.
    TextFormatD allFlags = Styled(true, 0.0f, 0.0f, 0xFFFFFF, 0, 8.5f, 0.0f);
    allFlags.Italic = allFlags.Underline = allFlags.FlagW = true;
    // Alignment is written in steps: no code up to 0.15, 2 for the centre, 3 for the far side, so
    // 0.79 gives H2 and 0.81 gives V3. A colour always takes six places, in hex padded with blanks
    // on the left: 0x00FF00 is "  FF00" and black is "     0". The fixed width matters because the
    // reader takes six characters after C or O.
    const Case cases[] = {
        {"bold centred blue", Styled(true, 0.5f, 0.5f, 0xFFFFFF, 0x1F77B4, 24, 12), "BH2V2O1F77B4S24.000000E12.000000"},
        {"green pads with blanks", Styled(false, 0.0f, 0.5f, 0xFFFFFF, 0x00FF00, 12, 12),
         "V2O  FF00S12.000000E12.000000"},
        {"black text and no colour write neither", Styled(false, 0.0f, 0.5f, 0xFFFFFF, 0, 20, 12),
         "V2S20.000000E12.000000"},
        {"a black background is a colour", Styled(false, 1.0f, 1.0f, 0, 0, 14, 3.25f), "H3V3C     0S14.000000E3.250000"},
        {"only the low 24 bits", Styled(false, 0.0f, 0.0f, 0x7F123456, 0x01ABCDEF, 6, 12),
         "C123456OABCDEFS6.000000E12.000000"},
        {"flags in order", allFlags, "BIUWS8.500000E0.000000"},
        {"0.15 is left", Styled(false, 0.15f, 0.21f, 0xFFFFFF, 0, 12, 12), "V2S12.000000E12.000000"},
        // Compared as doubles: the float nearest 0.2 lies just above it.
        {"float 0.2 is centre", Styled(false, 0.2f, 0.0f, 0xFFFFFF, 0, 12, 12), "H2S12.000000E12.000000"},
        {"0.79 is centre, 0.81 right", Styled(false, 0.79f, 0.81f, 0xFFFFFF, 0, 12, 12), "H2V3S12.000000E12.000000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.format.ToString(), c.text) << c.name;
}

// A text only overrides what it names; the rest stays at left, vertically centred, size 12,
// spacing 12, a 0xFFFFFF background and text colour 0, as the empty text shows.
TEST(TextFormatD, TextsReadOverTheDefaults)
{
    struct Case {
        const char* text;
        bool bold, italic, underline, flagW;
        float alignX, alignY, size, spacing;
        int32_t colour, textColour;
        // False doesn't mean the whole text was dropped: what could be read still counts. B12S14
        // reports a problem but gives bold and size 14.
        bool complete; // read without a problem
    };
    // Case matters in numbers: in S1e2E+4 the small e is an exponent and the capital E starts the
    // spacing, giving 100 and 4. An alignment digit without a meaning changes nothing, so the H9
    // in H3V3H9 leaves 1.0. A cut text keeps the codes before the cut: S20OAB has two of the six
    // colour characters, so size 20 stays and the text colour remains 0.
    const Case cases[] = {
        {"", false, false, false, false, 0.0f, 0.5f, 12, 12, 0xFFFFFF, 0, true},
        {"BH2V2O1F77B4S24.000000E12.000000", true, false, false, false, 0.5f, 0.5f, 24, 12, 0xFFFFFF, 0x1F77B4, true},
        {"O  FF00", false, false, false, false, 0.0f, 0.5f, 12, 12, 0xFFFFFF, 0x00FF00, true},
        {"S13E", false, false, false, false, 0.0f, 0.5f, 13, 0, 0xFFFFFF, 0, true},
        // A number after a code that takes none is ignored.
        {"B12S14", true, false, false, false, 0.0f, 0.5f, 14, 12, 0xFFFFFF, 0, false},
        {"IUWE7.5S-3", false, true, true, true, 0.0f, 0.5f, -3, 7.5f, 0xFFFFFF, 0, true},
        {"H3V3H9", false, false, false, false, 1.0f, 1.0f, 12, 12, 0xFFFFFF, 0, true},
        {"S1e2E+4", false, false, false, false, 0.0f, 0.5f, 100, 4, 0xFFFFFF, 0, true},
        // Numbers out of range, or no number at all, give 0.
        {"S1e99Einf", false, false, false, false, 0.0f, 0.5f, 0, 0, 0xFFFFFF, 0, true},
        {"Sx12", false, false, false, false, 0.0f, 0.5f, 0, 12, 0xFFFFFF, 0, true},
        {"Czz0000", false, false, false, false, 0.0f, 0.5f, 12, 12, 0, 0, true},
        // Cut off: reading ends where the code's argument is missing.
        {"BC12", true, false, false, false, 0.0f, 0.5f, 12, 12, 0xFFFFFF, 0, false},
        {"S20OAB", false, false, false, false, 0.0f, 0.5f, 20, 12, 0xFFFFFF, 0, false},
        {"S30BH", true, false, false, false, 0.0f, 0.5f, 30, 12, 0xFFFFFF, 0, false},
        {"V", false, false, false, false, 0.0f, 0.5f, 12, 12, 0xFFFFFF, 0, false},
    };
    for (const Case& c : cases) {
        // Declared inside the loop so that each case starts with an empty problem, which is what
        // counts as complete below.
        std::string problem;
        const TextFormatD f = TextFormatD::FromString(c.text, &problem);
        EXPECT_EQ(f.Bold, c.bold) << c.text;
        EXPECT_EQ(f.Italic, c.italic) << c.text;
        EXPECT_EQ(f.Underline, c.underline) << c.text;
        EXPECT_EQ(f.FlagW, c.flagW) << c.text;
        EXPECT_FLOAT_EQ(f.AlignX, c.alignX) << c.text;
        EXPECT_FLOAT_EQ(f.AlignY, c.alignY) << c.text;
        EXPECT_FLOAT_EQ(f.Size, c.size) << c.text;
        EXPECT_FLOAT_EQ(f.Spacing, c.spacing) << c.text;
        EXPECT_EQ(f.Color, c.colour) << c.text;
        EXPECT_EQ(f.TextColor, c.textColour) << c.text;
        EXPECT_EQ(problem.empty(), c.complete) << c.text << ": " << problem;
    }
    std::string problem;
    // Only the message matters here, so the record is dropped. C needs six characters and finds
    // two.
    TextFormatD::FromString("BC12", &problem);
    EXPECT_EQ(problem, "the colour after \"C\" is cut short; reading stops");
}

TEST(TextFormatD, WrittenTextsReadBackExceptForTheAlignmentSteps)
{
    // Alignments 0.7 and 0.1 lie off the written steps on purpose, while the other values can be
    // carried exactly.
    TextFormatD f = Styled(true, 0.7f, 0.1f, 0x000001, 0x00FF00, 13.5f, 2.0f);
    f.Underline = true;
    // The problem argument may be left out when the caller doesn't need the message.
    const TextFormatD back = TextFormatD::FromString(f.ToString());
    EXPECT_TRUE(back.Bold);
    EXPECT_TRUE(back.Underline);
    EXPECT_FALSE(back.Italic);
    EXPECT_EQ(back.Color, 0x000001);
    EXPECT_EQ(back.TextColor, 0x00FF00);
    EXPECT_FLOAT_EQ(back.Size, 13.5f);
    EXPECT_FLOAT_EQ(back.Spacing, 2.0f);
    // 0.7 travels as the centre step; 0.1 writes no code and reads as the default.
    EXPECT_FLOAT_EQ(back.AlignX, 0.5f);
    // The default for AlignY is 0.5, not 0, so a vertical alignment near 0 moves to the centre on
    // the way through the text.
    EXPECT_FLOAT_EQ(back.AlignY, 0.5f);
    EXPECT_EQ(f.ToString(), "BUH2C     1O  FF00S13.500000E2.000000");
    // The second text has a V2 that the first lacks, because AlignY is now 0.5 and the centre step
    // has a code. Writing, reading and writing again therefore need not give the same text.
    EXPECT_EQ(back.ToString(), "BUH2V2C     1O  FF00S13.500000E2.000000");
}
