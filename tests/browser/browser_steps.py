#!/usr/bin/env python3
"""Runs the steps of the scripts of this folder for one test process, in
browsers it keeps from step to step: chromium and its driver start once per
process instead of once per step.

Reads one JSON object a line on its standard input,
  {"script": "widgets_browser.py", "words": ["checklist", URL, ...]}
the script's file name and the words of its command line, and answers each
with the report the script prints for them, one JSON object on one line of
its standard output. Every step finds its browsers as fresh ones (Browsers
in dashboard_browser.py). Starts the main browser at once, before the
first step is asked; ends them when its input ends or on SIGTERM.
"""
import importlib
import json
import os
import signal
import sys

sys.dont_write_bytecode = True  # the tree the tests run from stays as it is
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import dashboard_browser  # noqa: E402

SCRIPTS = ("dashboard_browser.py", "every_pane_browser.py", "failures_browser.py", "page_browser.py",
           "widgets_browser.py")


def stop(number, frame):
    raise SystemExit(1)


def step(line, browsers):
    try:
        ask = json.loads(line)
        script, words = ask["script"], ask["words"]
        if script not in SCRIPTS or not isinstance(words, list) or len(words) < 4:
            return {"error": "no such step: " + line.strip()}
        argv = [script] + [str(w) for w in words]
        module = importlib.import_module(script[:-len(".py")])
        return dashboard_browser.run(argv, module.act(argv), browsers)
    except Exception as error:  # the report says what went wrong
        return {"error": repr(error)}


def main():
    signal.signal(signal.SIGTERM, stop)
    # The answers have the standard output to themselves: whatever else is
    # printed goes where errors go.
    answers = os.fdopen(os.dup(1), "w")
    os.dup2(2, 1)
    browsers = dashboard_browser.Browsers(keep=True)
    try:
        # The browser starts while the test makes its first page; one that
        # does not start is tried again, and reported, by the first step.
        try:
            browsers.get()
            browsers.done()
        except Exception:
            pass
        for line in sys.stdin:
            if line.strip():
                answers.write(json.dumps(step(line, browsers)) + "\n")
                answers.flush()
    finally:
        browsers.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
