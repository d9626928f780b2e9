// The one table that tells every formula reader whether a byte is an operator
// and how tightly it binds (smaller binds tighter, -1 is no operator).
#pragma once

#include <array>
#include <utility>

namespace OperatorStrengths {

struct PseudoMap {
    static constexpr std::array<int, 256> table = [] {
        std::array<int, 256> t{};
        t.fill(-1);
        t['%'] = 40;
        t['^'] = 50;
        t['*'] = t['/'] = 60;
        t['+'] = t['-'] = 70;
        t['&'] = 85;
        t['<'] = t['='] = t['>'] = 90;
        t[','] = 95;
        t['('] = t['{'] = 100;
        t[')'] = t['}'] = 5;
        return t;
    }();
    // The end position of the lookup; no lookup ever answers it.
    static constexpr std::pair<int, int> _endIter{256, -1};

    // Strength of byte c, taken as an unsigned value.
    static constexpr int Of(char c) { return table[static_cast<unsigned char>(c)]; }
    constexpr int operator[](char c) const { return Of(c); }
};

// The object that stands for the table.
inline constexpr PseudoMap Strength{};

// Operators proper ("%" to the comparisons) become nodes of kind 1.
constexpr bool IsOperator(int strength) { return strength >= 40 && strength <= 90; }
// Letters, digits, quotes, space and every other byte outside the table.
constexpr bool IsOperand(int strength) { return strength <= 3; }

} // namespace OperatorStrengths
