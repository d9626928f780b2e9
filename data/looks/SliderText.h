// A dashboard slider's settings as read and the text it shows beside its
// knob. The program's slider and the server's page both take them from here
// (dataserver/web/ mirrors the text), so both sides read alike.
#pragma once

#include <string>

// The value as the slider keeps it (a float) with two decimals, or a whole
// number for an integer slider, rounded half up on its six-decimal text:
// 75 gives "75.00" ("75"), 1.005 gives "1.01", 2.5 whole gives "3".
std::string SliderValueText(float value, bool integer);

// Whether a text is a plain decimal number as a slider reads one: an
// optional sign, digits and at most one point, no exponent.
bool SliderPlainNumber(const std::string& text);

// A slider's position and bounds from its settings' rows 1 to 3 (null for a
// row or cell that is not there): each a plain decimal number, else its
// default 50, 0 or 100; the bounds swapped when the least is not below the
// greatest. The position is not held to them. read tells which cells gave
// their number.
struct SliderSettings {
    float position = 50.0f, least = 0.0f, greatest = 100.0f;
    bool read[3] = {false, false, false};
};
SliderSettings ReadSliderSettings(const std::string* position, const std::string* least, const std::string* greatest);

// The value a formula reads of a slider at that position: the whole number
// toward zero for an integer slider, else the position as a double, each as
// the program's number text.
std::string SliderFormulaText(float position, bool integer);
