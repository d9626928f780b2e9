#!/usr/bin/env python3
"""Drives Debian's headless chromium through a published dashboard while the
server goes away, and prints what the page says as one JSON object.

  failures_browser.py lost URL USER PASSWORD FOLDER
      opens URL, signs in, waits for every pane, writes FOLDER/ready and
      waits for FOLDER/go (the test stops the server meanwhile); then asks
      the first table pane for its next page and reports what the pane and
      its pager say once the request has failed (the page asks again for
      as long as no server answers, 20 seconds)
  failures_browser.py lost-widget URL USER PASSWORD FOLDER VALUE
      as lost, but then moves the first slider to VALUE and reports what
      the slider holds and shows and what its pane says once the sending
      has failed
  failures_browser.py republished URL USER PASSWORD FOLDER
      opens URL, signs in, waits for every pane and reports the first table
      pane ("before"); writes FOLDER/ready and waits for FOLDER/go (the test
      publishes the dashboard again meanwhile); asks the table for its next
      page and, once the page is a new one that is ready, reports the table
      again and how the page came ("after")
  failures_browser.py start URL USER PASSWORD FOLDER
      opens URL, signs in, waits until the page says it is ready or that it
      failed and reports that and what the page says
"""
import os
import sys

sys.dont_write_bytecode = True  # the tree the tests run from stays as it is
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from dashboard_browser import move_slider, run_mode, wait, wait_for_file, wait_for_panes  # noqa: E402

TABLE = "document.querySelector('.pane[data-show=table]')"


def lost(driver, argv, out):
    folder = argv[5]
    wait_for_panes(driver)
    out["before"] = driver.execute_script(
        "const p = " + TABLE + "; return p ? {loaded: p.dataset.loaded || '',"
        " shown: p.querySelector('.rows-shown').textContent} : null;")
    open(os.path.join(folder, "ready"), "w").close()
    wait_for_file(os.path.join(folder, "go"))
    driver.execute_script(TABLE + ".querySelector('button.next').click();")
    wait(driver, "return " + TABLE + ".dataset.loaded === 'error';", seconds=90)
    out["after"] = driver.execute_script(
        "const p = " + TABLE + "; const r = p.querySelector('.pane-reason');"
        "return {loaded: p.dataset.loaded || '', reason: r ? r.textContent : '', text: p.innerText,"
        " shown: p.querySelector('.rows-shown').textContent,"
        " nextDisabled: p.querySelector('button.next').disabled};")


SLIDER = ("const p = document.querySelector('.pane.widget-pane[data-kind^=\"Slider\"]');"
          "if (!p) return null; const i = p.querySelector('input.widget-slider'), w = p.querySelector('.widget-why');"
          "return {sent: p.dataset.sent || '', value: i ? i.value : '', shown: p.querySelector('.widget-value').textContent,"
          " said: w ? w.textContent : ''};")


def lost_widget(driver, argv, out):
    folder = argv[5]
    wait_for_panes(driver)
    out["before"] = driver.execute_script("return (() => {" + SLIDER + "})();")
    open(os.path.join(folder, "ready"), "w").close()
    wait_for_file(os.path.join(folder, "go"))
    move_slider(driver, argv[6])
    wait(driver, "const p = document.querySelector('.pane.widget-pane[data-kind^=\"Slider\"]');"
                 "return p && p.dataset.sent === 'error';", seconds=90)
    out["after"] = driver.execute_script("return (() => {" + SLIDER + "})();")


TABLE_STATE = ("const p = " + TABLE + "; const c = p && p.querySelector('tbody tr td');"
               "return p ? {loaded: p.dataset.loaded || '', shown: p.querySelector('.rows-shown').textContent,"
               " first: c ? c.textContent : '', title: (p.querySelector('.frame-title-text') || p.querySelector('.pane-title')).textContent,"
               " came: performance.getEntriesByType('navigation')[0].type} : null;")


def republished(driver, argv, out):
    folder = argv[5]
    wait_for_panes(driver)
    out["before"] = driver.execute_script(TABLE_STATE)
    # Gone from the window with the page it marks.
    driver.execute_script("window.$before = true;")
    open(os.path.join(folder, "ready"), "w").close()
    wait_for_file(os.path.join(folder, "go"))
    driver.execute_script(TABLE + ".querySelector('button.next').click();")
    wait(driver, "return !window.$before && document.readyState === 'complete';", seconds=15)
    wait_for_panes(driver)
    out["after"] = driver.execute_script(TABLE_STATE)
    out["reloaded"] = driver.execute_script("return !window.$before;")


def start(driver, argv, out):
    wait(driver, "const r = document.getElementById('dashboard'); return r && r.dataset.ready;", seconds=15)
    out["page"] = driver.execute_script(
        "const r = document.getElementById('dashboard');"
        "return r ? {ready: r.dataset.ready || '', text: r.innerText} : null;")


MODES = {"lost": lost, "lost-widget": lost_widget, "republished": republished, "start": start}


def act(argv):
    """What a step of this script does after the sign-in."""
    return MODES[argv[1]]


if __name__ == "__main__":
    sys.exit(run_mode(MODES, __doc__, 6))
