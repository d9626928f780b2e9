// Debian's chromium, headless, driven by tests/browser/dashboard_browser.py
// (Selenium and chromedriver): one step per call, its report one JSON object.
#pragma once

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace tarvo::test {

// Why the browser cannot run here, or "".
inline std::string HeadlessBrowserMissing()
{
    for (const char* tool : {"/usr/bin/chromium", "/usr/bin/chromedriver"})
        if (!std::filesystem::exists(tool))
            return std::string(tool) + " is not installed (scripts/setup.sh installs chromium and chromium-driver)";
    if (std::system("/usr/bin/python3 -c 'import selenium' >/dev/null 2>&1") != 0)
        return "python3-selenium is not installed (scripts/setup.sh installs it)";
    return {};
}

// Runs one step of the script ("signin URL USER PASSWORD" or "view URL USER
// PASSWORD SCREENSHOT"), or of another script of tests/browser, and gives
// what it printed.
inline std::string HeadlessBrowser(const std::vector<std::string>& words,
                                   const std::string& script = "dashboard_browser.py")
{
    const auto quote = [](const std::string& text) {
        std::string out = "'";
        for (char c : text)
            out += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return out + "'";
    };
    std::string command = "/usr/bin/python3 " + quote(TARVO_SOURCE_DIR "/tests/browser/" + script);
    for (const std::string& w : words)
        command += " " + quote(w);
    command += " 2>/dev/null";
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        std::array<char, 4096> buffer{};
        size_t n = 0;
        while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
            out.append(buffer.data(), n);
        pclose(pipe);
    }
    return out;
}

} // namespace tarvo::test
