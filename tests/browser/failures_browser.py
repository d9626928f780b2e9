#!/usr/bin/env python3
"""Drives Debian's headless chromium through a published dashboard while the
server goes away, and prints what the page says as one JSON object.

  failures_browser.py lost URL USER PASSWORD FOLDER
      opens URL, signs in, waits for every pane, writes FOLDER/ready and
      waits for FOLDER/go (the test stops the server meanwhile); then asks
      the first table pane for its next page and reports what the pane and
      its pager say once the request has failed
  failures_browser.py lost-widget URL USER PASSWORD FOLDER VALUE
      as lost, but then moves the first slider to VALUE and reports what
      the slider holds and shows and what its pane says once the sending
      has failed
"""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from dashboard_browser import move_slider, run, wait_for_panes  # noqa: E402
from selenium.webdriver.support.ui import WebDriverWait  # noqa: E402

TABLE = "document.querySelector('.pane[data-show=table]')"


def lost(driver, argv, out):
    folder = argv[5]
    wait_for_panes(driver)
    out["before"] = driver.execute_script(
        "const p = " + TABLE + "; return p ? {loaded: p.dataset.loaded || '',"
        " shown: p.querySelector('.rows-shown').textContent} : null;")
    open(os.path.join(folder, "ready"), "w").close()
    deadline = time.time() + 90
    while not os.path.exists(os.path.join(folder, "go")) and time.time() < deadline:
        time.sleep(0.2)
    driver.execute_script(TABLE + ".querySelector('button.next').click();")
    try:
        WebDriverWait(driver, 30).until(lambda d: d.execute_script("return " + TABLE + ".dataset.loaded") == "error")
    except Exception:
        pass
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
    deadline = time.time() + 90
    while not os.path.exists(os.path.join(folder, "go")) and time.time() < deadline:
        time.sleep(0.2)
    move_slider(driver, argv[6])
    try:
        WebDriverWait(driver, 30).until(lambda d: d.execute_script(
            "const p = document.querySelector('.pane.widget-pane[data-kind^=\"Slider\"]');"
            "return p && p.dataset.sent === 'error';"))
    except Exception:
        pass
    out["after"] = driver.execute_script("return (() => {" + SLIDER + "})();")


if __name__ == "__main__":
    modes = {"lost": lost, "lost-widget": lost_widget}
    if len(sys.argv) < 6 or sys.argv[1] not in modes:
        print(__doc__)
        sys.exit(2)
    sys.exit(run(sys.argv, modes[sys.argv[1]]))
