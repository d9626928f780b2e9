// A window that cannot open says why, in the log, after trying the display
// again for a moment (a display that has just let another client go can
// refuse the next one), and leaves no window behind.
#include "app/c_Window.h"
#include "support/ReportCapture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

// Sets an environment variable for one scope and puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        setenv(name, value, 1);
    }
    ~ScopedEnv()
    {
        if (m_old)
            setenv(m_name, m_old->c_str(), 1);
        else
            unsetenv(m_name);
    }

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

TEST(WindowStart, ADisplayThatRefusesIsTriedAgainThenSaidWithTheWindowSystemsReason)
{
    tarvo::test::ReportCapture said;
    const auto start = std::chrono::steady_clock::now();
    {
        // No X server listens on this display.
        ScopedEnv display("DISPLAY", ":9931");
        AppCore::Window window;
        window.Create("no display", 200, 120);
        EXPECT_EQ(window.GetParameters().Window, nullptr);
    }
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::seconds(2)) << "the display was given up at the first refusal";
    const std::string errors = said.Texts(Report::Level::Error);
    EXPECT_NE(errors.find("The window system could not be started: "), std::string::npos) << errors;
    EXPECT_NE(errors.find(":9931"), std::string::npos) << "the reason names the display: " << errors;
}

} // namespace
