// The headless UI harness, built into this folder's tests too.
#include "ui/support/UiHarness.cpp"
