// Text forms of floats, vectors and rectangles.
#include <gtest/gtest.h>

#include <clocale>

#include "core/basics/CommaLocale.h"
#include "ui/context/UIValueText.h"

namespace {

using namespace UILib;

TEST(UiValueText, FloatToString)
{
    // A negative decimals count falls back to six digits, as printf does with a negative
    // precision. -1.25 is exact in binary, so one decimal is a true tie and goes to the even
    // digit, -1.2.
    struct Case {
        float value;
        int decimals;
        const char* want;
    };
    const Case cases[] = {
        {1.005f, 2, "1.00"},  // the nearest float lies just below 1.005
        {2.5f, 0, "2"},       // ties go to even
        {3.5f, 0, "4"},
        {3.0f, -1, "3.000000"},
        {-0.0f, 2, "-0.00"},
        {-1.25f, 1, "-1.2"},
        {0.1f, 3, "0.100"},
        {1234567.0f, 0, "1234567"},
        {0.125f, 10, "0.1250000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.want);
        EXPECT_EQ(FloatToString(c.value, c.decimals), c.want);
    }
    // The length is "1." plus 350 digits, although 1000 were asked for.
    EXPECT_EQ(FloatToString(1.0f, 1000).size(), 2u + 350u); // capped decimals, never an overflow
}

TEST(UiValueText, FloatToStringIgnoresTheLocale)
{
    std::string text;
    {
        // The text is formed while this object lives, and compared after it is gone.
        tarvo::test::CommaLocale comma;
        text = FloatToString(1.5f, 1);
    }
    EXPECT_EQ(text, "1.5");
}

TEST(UiValueText, VectorsAndRectangles)
{
    EXPECT_EQ(VecToString(glm::vec2(1, -2.5f)), "(1.00,-2.50)");
    EXPECT_EQ(VecToString(glm::vec3(0, 0.125f, 3)), "(0.00,0.12,3.00)");
    EXPECT_EQ(VecToString(glm::vec4(1, 2, 3, 4)), "(1.00,2.00,3.00,4.00)");
    // A rectangle prints as position and size, so the corner (110,70) becomes 110-10=100 and
    // 70-20=50.
    EXPECT_EQ(RectToString(ImRect(10, 20, 110, 70)), "(10.00,20.00,100.00,50.00)");
    // Inverted corners are not swapped or clamped: 0-5 gives -5.
    EXPECT_EQ(RectToString(ImRect(5, 5, 0, 0)), "(5.00,5.00,-5.00,-5.00)");
}

} // namespace
