// The headless UI harness of the UI library's tests, built into this folder's
// tests too.
#include "ui/support/UiHarness.cpp"
