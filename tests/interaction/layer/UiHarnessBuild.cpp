// The headless UI harness of the UI library's tests, built into this folder's
// tests too (it lives with the UI tests and is not a shared support file).
#include "ui/support/UiHarness.cpp"
