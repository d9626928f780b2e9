#!/usr/bin/env python3
"""Drives Debian's headless chromium over a published dashboard and prints
what its maps' tooltips show, or what the page asked the server, as one
JSON object.

  page_browser.py tooltips URL USER PASSWORD SCREENSHOT MARK
      opens URL, signs in, waits for every pane, then moves the pointer
      over each region and each coordinate dot of every map in turn (those
      of at least 4 by 4 pixels) and reports the text and the elements of
      the tooltip that opens ("tips": per item its kind, text and the tags
      of the elements inside the tooltip), the elements of the whole page
      with an attribute whose name or value holds MARK ("marked": their
      tags) and every link's address ("links")
  page_browser.py requests URL USER PASSWORD SCREENSHOT
      opens URL, signs in, waits for every pane and a little longer (for
      any request a pane's new size makes) and reports the address of every
      request the page made of the dashboard's API, in order ("asked")
  page_browser.py kept URL USER PASSWORD SCREENSHOT MARKS VALUE
      opens URL, signs in, waits for every pane, makes MARKS.loaded and
      waits for the test's MARKS.go; moves the first slider to VALUE and
      waits until the widget says its move was sent ("sent"), makes
      MARKS.moved and waits for the test's MARKS.end; keeps a screenshot
"""
import os
import sys
import time

sys.dont_write_bytecode = True  # the tree the tests run from stays as it is
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from dashboard_browser import move_slider, run_mode, wait, wait_for_file, wait_for_panes  # noqa: E402
from selenium.webdriver.common.action_chains import ActionChains  # noqa: E402
from selenium.webdriver.common.by import By  # noqa: E402

TIP = ("const t = [...document.querySelectorAll('.leaflet-tooltip')].filter(x => x.style.opacity !== '0').pop();"
       "return t ? {text: t.textContent, inside: [...t.querySelectorAll('*')].map(e => e.tagName.toLowerCase())}"
       " : null;")
MARKED = ("const mark = arguments[0];"
          "return [...document.querySelectorAll('*')].filter(e => [...e.attributes].some(a =>"
          " a.name !== 'data-key' && a.name !== 'data-regions' && a.name !== 'data-points' &&"
          " (a.name.includes(mark) || a.value.includes(mark)))).map(e => e.tagName.toLowerCase());")


def tooltips(driver, argv, out):
    wait_for_panes(driver)
    out["tips"] = []
    for kind in ("region", "coord"):
        for item in driver.find_elements(By.CSS_SELECTOR, ".map-area path." + kind):
            if item.size["width"] < 4 or item.size["height"] < 4:
                continue  # too small to point at
            ActionChains(driver).move_to_element(item).move_by_offset(1, 1).perform()
            out["tips"].append({"kind": kind, "tip": driver.execute_script(TIP)})
    out["marked"] = driver.execute_script(MARKED, argv[6])
    out["links"] = driver.execute_script("return [...document.querySelectorAll('a')].map(a => a.href);")
    driver.save_screenshot(argv[5])


def requests(driver, argv, out):
    wait_for_panes(driver)
    time.sleep(1)
    out["asked"] = driver.execute_script(
        "return performance.getEntriesByType('resource').map(e => new URL(e.name))"
        ".filter(u => u.pathname.startsWith('/web/api/')).map(u => u.pathname + u.search);")
    driver.save_screenshot(argv[5])


def kept(driver, argv, out):
    wait_for_panes(driver)
    marks = argv[6]
    open(marks + ".loaded", "w").close()
    wait_for_file(marks + ".go")
    move_slider(driver, argv[7])
    sent = "const w = document.querySelector('.pane.widget-pane'); return w ? w.dataset.sent || '' : '';"
    wait(driver, "const s = (() => {" + sent + "})(); return s !== '' && s !== '0';")
    out["sent"] = driver.execute_script(sent)
    open(marks + ".moved", "w").close()
    wait_for_file(marks + ".end")
    driver.save_screenshot(argv[5])


MODES = {"tooltips": tooltips, "requests": requests, "kept": kept}


def act(argv):
    """What a step of this script does after the sign-in."""
    return MODES[argv[1]]


if __name__ == "__main__":
    sys.exit(run_mode(MODES, __doc__, 6))
