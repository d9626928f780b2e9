// Test helper: switches the process to a locale whose decimal point is ','
// for its lifetime, so number tests can show that their text does not move.
#pragma once

#include "support/TestEnv.h"

#include <clocale>
#include <cstdlib>
#include <locale>
#include <string>

// g++ and clang say in different ways that AddressSanitizer is on.
#if defined(__SANITIZE_ADDRESS__)
#define TARVO_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TARVO_TEST_ASAN 1
#endif
#endif
#if defined(TARVO_TEST_ASAN)
#include <sanitizer/lsan_interface.h>
#endif

namespace tarvo::test {

// Tries installed German or French locales, then one compiled with localedef
// into a scratch folder (found through LOCPATH). When none can be made, only
// the C++ global locale is switched, to one with a ',' numpunct; Kind() says
// which happened.
class CommaLocale {
public:
    CommaLocale()
    {
        [[maybe_unused]] IgnoreLibraryLeaks ignore;
        savedC_ = std::setlocale(LC_ALL, nullptr);
        savedLocPath_ = std::getenv("LOCPATH") != nullptr;
        savedCpp_ = std::locale();
        if (TrySystem() || TryCompiled()) {
            std::locale::global(std::locale(name_));
            kind_ = "C library locale " + name_;
        } else {
            std::locale::global(std::locale(std::locale::classic(), new CommaPunct));
            kind_ = "C++ numpunct only";
        }
    }
    ~CommaLocale()
    {
        [[maybe_unused]] IgnoreLibraryLeaks ignore;
        std::setlocale(LC_ALL, savedC_.c_str());
        if (!savedLocPath_)
            unsetenv("LOCPATH");
        std::locale::global(savedCpp_);
    }

    const std::string& Kind() const { return kind_; }
    // The decimal point the C library now uses ('.' when only C++ switched).
    static char CDecimalPoint() { return *std::localeconv()->decimal_point; }

private:
    // glibc keeps the LOCPATH search list it builds in setlocale for good,
    // which the leak checker would report as a leak of the test process.
#if defined(TARVO_TEST_ASAN)
    using IgnoreLibraryLeaks = __lsan::ScopedDisabler;
#else
    struct IgnoreLibraryLeaks {};
#endif

    struct CommaPunct : std::numpunct<char> {
        char do_decimal_point() const override { return ','; }
        char do_thousands_sep() const override { return '.'; }
        std::string do_grouping() const override { return "\3"; }
    };

    bool Use(const char* name)
    {
        if (!std::setlocale(LC_ALL, name))
            return false;
        if (CDecimalPoint() != ',') {
            std::setlocale(LC_ALL, savedC_.c_str());
            return false;
        }
        name_ = name;
        return true;
    }

    bool TrySystem()
    {
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"})
            if (Use(name))
                return true;
        return false;
    }

    bool TryCompiled()
    {
        const std::string dir = ScratchDir("locales").string();
        const std::string command = "localedef -i de_DE -f UTF-8 '" + dir + "/de_DE.UTF-8' >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0)
            return false;
        setenv("LOCPATH", dir.c_str(), 1);
        if (Use("de_DE.UTF-8"))
            return true;
        unsetenv("LOCPATH");
        return false;
    }

    std::string savedC_;
    bool savedLocPath_ = false;
    std::locale savedCpp_;
    std::string name_;
    std::string kind_;
};

} // namespace tarvo::test
