#!/usr/bin/env python3
"""Drives Debian's headless chromium through a published dashboard of every
pane kind and prints what the page shows as one JSON object.

  every_pane_browser.py every URL USER PASSWORD SCREENSHOT SLIDER ITEM SEARCH FROM COMBO
      opens URL, signs in and, once every pane is drawn, reports each pane's
      box on the canvas, what each chart drew (as dashboard_browser.py's
      chart report gives it, with each map region's value), each worksheet
      area's cells, each table's rows and each card's lines with whether
      its value line fits ("before"); then again after each widget move,
      once what it moved is drawn again: the slider to SLIDER ("slid"),
      ITEM unchecked in the check list ("unchecked"), SEARCH typed into the
      search box ("searched"), the date range's start set to FROM
      ("dated"), COMBO picked in the combo ("picked"); keeps a screenshot
  every_pane_browser.py sized URL USER PASSWORD SCREENSHOT WIDTH HEIGHT
      opens URL in a window of WIDTH by HEIGHT, signs in and, once every
      pane is drawn for its room, reports the window's inner size, each
      pane's box and the scale its contents are drawn at, what each chart
      drew, each card's lines with their font sizes (as laid out and as
      drawn) and the charts' models it asked for; keeps a screenshot
"""
import json
import sys
import time

sys.dont_write_bytecode = True  # the tree the tests run from stays as it is

from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

from dashboard_browser import BOXES, WAIT_PANES, area_report, chart_report, move_slider, run, wait, wait_for_panes
from widgets_browser import sent

MORE = ("return {"
        " maps: [...document.querySelectorAll('.pane.chart-pane')].map(p => ({name: p.dataset.pane,"
        "   regions: [...p.querySelectorAll('path.region')].map(x => ({key: x.getAttribute('data-key') || '',"
        "     value: x.getAttribute('data-value') || ''}))})).filter(m => m.regions.length),"
        " tables: [...document.querySelectorAll('.pane[data-show=table]')].map(p => ({name: p.dataset.pane,"
        "   rows: [...p.querySelectorAll('table.frame tbody tr')].map(r => [...r.querySelectorAll('td')].map(td => td.textContent))})),"
        " cards: [...document.querySelectorAll('.pane.card')].map(p => ({name: p.dataset.pane,"
        "   lines: [...p.querySelectorAll('.card-line')].map(l => ({text: l.textContent,"
        "     fits: l.scrollWidth <= l.clientWidth + 1}))})),"
        " widgets: [...document.querySelectorAll('.pane.widget-pane')].map(p => ({name: p.dataset.pane,"
        "   kind: p.dataset.kind || '', sent: p.dataset.sent || ''}))};")


def state(driver):
    wait_for_panes(driver)
    out = driver.execute_script(MORE)
    out["boxes"] = driver.execute_script(BOXES)
    out["charts"] = chart_report(driver)
    out["areas"] = area_report(driver)
    return out


def every(driver, argv, out):
    out["before"] = state(driver)
    move_slider(driver, argv[6])
    sent(driver, "Slider - Integer", out)
    out["slid"] = state(driver)
    driver.find_element(By.CSS_SELECTOR, ".pane.widget-pane .widget-checks-face").click()
    driver.find_element(By.CSS_SELECTOR, ".pane.widget-pane input[type=checkbox][value='" + argv[7] + "']").click()
    driver.find_element(By.CSS_SELECTOR, ".pane.widget-pane .widget-checks-ok").click()
    sent(driver, "Checkbox Combo - Auto Filter", out)
    out["unchecked"] = state(driver)
    search = driver.find_element(By.CSS_SELECTOR, ".pane.widget-pane input.widget-input")
    search.send_keys(argv[8])
    driver.execute_script("arguments[0].dispatchEvent(new Event('change'));", search)
    sent(driver, "Text - Search Box", out)
    out["searched"] = state(driver)
    driver.execute_script("const i = document.querySelector('.pane.widget-pane input.widget-from');"
                          "i.value = arguments[0]; i.dispatchEvent(new Event('change'));", argv[9])
    sent(driver, "Date Range", out)
    out["dated"] = state(driver)
    driver.execute_script("const s = document.querySelector('.pane.widget-pane[data-kind=\"Combo - Auto Filter\"] select');"
                          "s.value = arguments[0]; s.dispatchEvent(new Event('change'));", argv[10])
    sent(driver, "Combo - Auto Filter", out)
    out["picked"] = state(driver)
    driver.save_screenshot(argv[5])


# Every chart drawn with a canvas has drawn its plot for the room it has,
# every cloud its words, every pane its contents.
LAID = ("return [...document.querySelectorAll('.pane.chart-pane')].every(p => { if (!p.dataset.loaded) return false;"
        " const c = p.querySelector('canvas'); if (!c) return true;"
        " if (p.dataset.kind === 'wordcloud') return !!c.dataset.words;"
        " if (!['bar', 'line', 'scatter', 'bubble', 'pie'].includes(p.dataset.kind)) return true;"
        " if (!c.dataset.drawn) return false; const d = JSON.parse(c.dataset.drawn);"
        " return d.plot && Math.abs(d.plot.room[0] - c.clientWidth) < 1 && Math.abs(d.plot.room[1] - c.clientHeight) < 1; });")

# The scale each pane's contents are drawn at (its drawn width over its own)
# and each card line's font size as laid out and as drawn.
SCALED = ("return {width: window.innerWidth, height: window.innerHeight,"
          " scales: [...document.querySelectorAll('.pane')].map(p => ({name: p.dataset.pane,"
          "   scale: p.offsetWidth ? p.getBoundingClientRect().width / p.offsetWidth : 0})),"
          " cards: [...document.querySelectorAll('.pane.card .card-line')].map(l => ({text: l.textContent,"
          "   loaded: l.dataset.loaded || null, why: l.title || null,"
          "   size: parseFloat(getComputedStyle(l).fontSize), drawn: l.getBoundingClientRect().height,"
          "   laid: l.offsetHeight, left: l.getBoundingClientRect().left - l.closest('.pane').getBoundingClientRect().left,"
          "   right: l.closest('.pane').getBoundingClientRect().right - l.getBoundingClientRect().right,"
          "   inkLeft: (() => { const r = document.createRange(); r.selectNodeContents(l); const b = r.getBoundingClientRect(),"
          "     p = l.closest('.pane').getBoundingClientRect(); return [b.left - p.left, p.right - b.right]; })()})),"
          " values: [...document.querySelectorAll('.pane.widget-pane .widget-value')].map(v => { const b = v.getBoundingClientRect(),"
          "   p = v.closest('.pane').getBoundingClientRect(); return {text: v.textContent, right: p.right - b.right, left: b.left - p.left}; }),"
          " tables: [...document.querySelectorAll('.pane[data-show=table]')].map(p => ({name: p.dataset.pane,"
          "   numbers: [...p.querySelectorAll('table.frame tbody th.row-label')].map(t => t.textContent),"
          "   aligns: [...p.querySelectorAll('table.frame tbody td')].map(t => getComputedStyle(t).textAlign),"
          "   texts: [...p.querySelectorAll('table.frame tbody td')].map(t => t.textContent),"
          "   widths: [...p.querySelectorAll('table.frame thead th:not(.row-corner)')].map(t => t.getBoundingClientRect().width),"
          "   rowHeight: p.querySelector('table.frame tbody tr') ? p.querySelector('table.frame tbody tr').getBoundingClientRect().height : 0,"
          "   headerHeight: p.querySelector('table.frame thead tr') ? p.querySelector('table.frame thead tr').getBoundingClientRect().height : 0,"
          "   fontSize: p.querySelector('table.frame') ? parseFloat(getComputedStyle(p.querySelector('table.frame')).fontSize) : 0,"
          "   title: p.querySelector('.frame-title-text') ? p.querySelector('.frame-title-text').textContent : null,"
          "   room: p.querySelector('.pane-room') ? p.querySelector('.pane-room').getBoundingClientRect().height : 0,"
          "   shown: [...p.querySelectorAll('table.frame tbody tr')].filter(r => { const b = r.getBoundingClientRect(),"
          "     s = p.querySelector('.table-scroll').getBoundingClientRect(); return b.height > 0 && b.top >= s.top - 1 && b.bottom <= s.bottom + 1; }).length})),"
          " tips: [...document.querySelectorAll('.pane.chart-pane')].map(p => { const c = window.Chart && p.querySelector('canvas')"
          "   && Chart.getChart(p.querySelector('canvas')); if (!c || !c.tooltip || !c.data.datasets.length || !c.data.datasets[0].data.length) return {name: p.dataset.pane, tip: null};"
          "   c.tooltip.setActiveElements([{datasetIndex: 0, index: 0}], {x: 0, y: 0}); c.update();"
          "   const tip = (c.tooltip.body || []).map(b => b.lines.join(' ')).join(' '); c.tooltip.setActiveElements([], {x: 0, y: 0}); c.update();"
          "   return {name: p.dataset.pane, tip: tip}; })};")


def sized(driver, argv, out):
    # The window's inner size is the one asked for, whatever its frame takes.
    width, height = int(argv[6]), int(argv[7])
    driver.set_window_size(width, height)
    inner = driver.execute_script("return [window.innerWidth, window.innerHeight];")
    driver.set_window_size(2 * width - inner[0], 2 * height - inner[1])
    driver.refresh()
    # A dashboard over a million rows is first read and counted whole, and
    # its card waits for the evaluation of the pipeline over all of them:
    # from a sanitized server beside busy processes that takes minutes. The
    # panes and their drawing share one bound within the step's ten minutes,
    # and a page still busy drawing its charts is given longer than a
    # driver's half minute to be read.
    deadline = time.time() + 420
    wait(driver, WAIT_PANES, seconds=420)
    wait(driver, LAID, seconds=max(30, deadline - time.time()))
    driver.set_script_timeout(90)
    out["reading"] = "what the page shows"
    out["shown"] = driver.execute_script(SCALED)
    out["reading"] = "the panes' boxes"
    out["shown"]["boxes"] = driver.execute_script(BOXES)
    out["reading"] = "the charts"
    out["shown"]["charts"] = chart_report(driver)
    out["reading"] = "the answers asked for"
    out["shown"]["asked"] = driver.execute_script(
        "return performance.getEntriesByType('resource').map(e => new URL(e.name))"
        ".filter(u => u.pathname.startsWith('/web/api/chart/')).map(u => u.pathname);")
    # How long each of the cards' answers took, for a test to say when one
    # had not come by the time the page was read.
    out["shown"]["cardTimes"] = driver.execute_script(
        "return performance.getEntriesByType('resource').filter(e => new URL(e.name).pathname.startsWith('/web/api/card/'))"
        ".map(e => ({path: new URL(e.name).pathname, asked: e.startTime / 1000, took: e.duration / 1000}))"
        ".concat([{path: 'page read', asked: performance.now() / 1000, took: 0}]);")
    # The check list opened over the page, whole and on top where it
    # stands, then closed by Escape.
    faces = driver.find_elements(By.CSS_SELECTOR, ".pane.widget-pane .widget-checks-face")
    if faces:
        faces[0].click()
        out["shown"]["list"] = driver.execute_script(
            "const d = document.querySelector('.widget-checks-list'); const b = d.getBoundingClientRect();"
            "const top = document.elementFromPoint(b.left + b.width / 2, b.top + b.height / 2);"
            "const f = document.querySelector('.widget-checks-face').getBoundingClientRect();"
            "return {open: !d.hidden, w: b.width, h: b.height, x: b.left, y: b.top, faceX: f.left, faceBottom: f.bottom,"
            " onTop: !!top && d.contains(top), inside: b.left >= 0 && b.top >= 0 && b.right <= window.innerWidth + 1"
            "   && b.bottom <= window.innerHeight + 1,"
            " items: d.querySelectorAll('input[type=checkbox]').length};")
        driver.find_element(By.TAG_NAME, "body").send_keys(Keys.ESCAPE)
        out["shown"]["escaped"] = driver.execute_script("return document.querySelector('.widget-checks-list').hidden;")
    driver.save_screenshot(argv[5])
    del out["reading"]


def act(argv):
    """What a step of this script does after the sign-in."""
    if argv[1] == "every":
        return every
    return sized if argv[1] == "sized" else lambda driver, argv, out: None


def main(argv):
    print(json.dumps(run(argv, act(argv))))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
