// The text a dashboard slider shows beside its knob. The program's slider
// draws it and the server's page writes the same (dataserver/web/dashboard.js
// mirrors it), so both sides read alike.
#pragma once

#include <string>

// The value as the slider keeps it (a float) with two decimals, or a whole
// number for an integer slider, rounded half up on its six-decimal text:
// 75 gives "75.00" ("75"), 1.005 gives "1.01", 2.5 whole gives "3".
std::string SliderValueText(float value, bool integer);
