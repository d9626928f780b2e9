// Debian's chromium, headless, driven by the scripts of tests/browser
// (Selenium and chromedriver): one step per call, its report one JSON object.
//
// Starting chromium and its driver costs more than most steps, and far more
// on a loaded machine, so a test process starts them once: its first step
// starts tests/browser/browser_steps.py, which keeps the browser and runs
// every step of the process in it, each in a browser left as a fresh one
// (no cookies, cache, stored data or connections); it ends with the process.
#pragma once

#include <string>
#include <vector>

namespace tarvo::test {

// Why the browser cannot run here, or "". A test asks it first: when the
// browser can run, its driver starts in the background, and chromium with
// it, while the test makes what the browser will show.
std::string HeadlessBrowserMissing();

// Runs one step of the script ("signin URL USER PASSWORD" or "view URL USER
// PASSWORD SCREENSHOT"), or of another script of tests/browser, and gives
// what it printed: its report, or "" when the browser's driver ended
// without one.
std::string HeadlessBrowser(const std::vector<std::string>& words,
                            const std::string& script = "dashboard_browser.py");

} // namespace tarvo::test
