#!/usr/bin/env python3
"""Drives Debian's headless chromium through the widgets of a published
dashboard of a real tarvo-server and prints what the page shows as one JSON
object.

  widgets_browser.py page URL USER PASSWORD SCREENSHOT SEARCH STEP UNCHECK FROM
      opens URL, signs in and waits for every pane and the auto-filter
      lists; reports the combos' items, the tables' first column and the maps' regions ("before"); unchecks the item UNCHECK of the check list
      and reports again once the panes are drawn again ("unchecked"); types
      SEARCH into the search box and reports again ("searched"); sets the
      start of the date range to FROM (yyyy-mm-dd) and reports again
      ("dated"); moves
      each map's step slider to STEP (from 0) and reports the maps again
      ("stepped"); keeps a screenshot; reloads the page and reports it
      ("reloaded")
  widgets_browser.py looks URL USER PASSWORD SCREENSHOT VALUES
      opens URL, signs in and reports each widget as it is drawn: its
      label, what its row starts with, its date fields and its slider's
      value and text ("widgets"); keeps a screenshot; then moves each slider
      to each of the comma-separated VALUES and reports the value it took
      and the text beside it ("moves")
  widgets_browser.py checklist URL USER PASSWORD SCREENSHOT ITEM
      opens URL, signs in and works the check list's drop-down, reporting
      its face, marks, whether the list is open and what was sent after
      each step: as drawn ("start"); opened ("opened", with the list's
      buttons and whether its OK button is the topmost element where it
      stands); ITEM unchecked ("toggled"); Cancel ("cancelled"); opened,
      ITEM unchecked and OK ("committed"); opened and Select None ("none");
      ITEM checked ("one"); OK ("picked"); opened, Select All and a press
      outside the list ("outside"); the page reloaded ("reloaded"); keeps a
      screenshot of the open list; the first time it is open the page is
      also scrolled up a little and the list reported ("scrolled"); each
      open list says whether it lies inside the window and against its face
  widgets_browser.py values URL USER PASSWORD SCREENSHOT SLIDER ITEM SEARCH FROM
      opens URL, signs in and reports every chart's values, every table's
      rows and every card's formula line (its font size and whether it
      fits its pane's width) once all are drawn ("before");
      then again after each widget move, once what it moved is drawn
      again: the slider to SLIDER ("slid"), ITEM unchecked in the check
      list ("unchecked"), SEARCH typed into the search box ("searched"),
      the date range's start set to FROM ("dated"); keeps a screenshot
  widgets_browser.py refused URL USER PASSWORD SCREENSHOT SEARCH
      opens URL, signs in, puts SEARCH in the search box as one change and
      reports what its sending ended in and why, as the widget says it
      beneath itself, and what the box holds then ("widget")
"""
import json
import sys

sys.dont_write_bytecode = True  # the tree the tests run from stays as it is

from selenium.webdriver.common.by import By

from dashboard_browser import move_slider, run, wait, wait_for_panes

READY = ("const r = document.getElementById('dashboard');"
         "if (!r || !r.dataset.ready) return false;"
         "return [...document.querySelectorAll('.pane[data-show=table], .pane.chart-pane, .pane.widget-pane')]"
         ".every(p => p.dataset.loaded === '1' || p.dataset.loaded === 'error');")

REPORT = ("return {"
          " combos: [...document.querySelectorAll('.pane.widget-pane')].filter(p => p.querySelector('select'))"
          "   .map(p => ({name: p.dataset.pane, items: [...p.querySelectorAll('option')].map(o => o.value),"
          "               selected: p.querySelector('select').value})),"
          " checks: [...document.querySelectorAll('.pane.widget-pane')].filter(p => p.querySelector('input[type=checkbox]'))"
          "   .map(p => ({name: p.dataset.pane, items: [...p.querySelectorAll('input[type=checkbox]')]"
          "     .map(b => b.value + (b.checked ? '+' : '-'))})),"
          " searches: [...document.querySelectorAll('.pane.widget-pane input.widget-input')].map(i => i.value),"
          " dates: [...document.querySelectorAll('.pane.widget-pane input.widget-from, .pane.widget-pane input.widget-to')]"
          "   .map(i => i.value),"
          " tables: [...document.querySelectorAll('.pane[data-show=table]')].map(p => ({name: p.dataset.pane,"
          "   loaded: p.dataset.loaded || '',"
          "   first: [...p.querySelectorAll('table.frame tbody tr')].map(r => r.querySelector('td').textContent)})),"
          " maps: [...document.querySelectorAll('.pane.chart-pane')].map(p => ({name: p.dataset.pane,"
          "   step: p.querySelector('.chart-area') ? (p.querySelector('.chart-area').dataset.step || '') : '',"
          "   label: p.querySelector('.map-step') ? p.querySelector('.map-step').textContent : '',"
          "   slider: !!p.querySelector('input.map-steps'),"
          "   regions: [...p.querySelectorAll('path.region')].map(x => ({key: x.getAttribute('data-key') || '',"
          "     value: x.getAttribute('data-value') || '', fill: x.getAttribute('fill') || ''}))}))};")


def sent(driver, kind, out):
    """Waits for the widget of the kind to have sent its value, then for the
    panes it moved; keeps what its sending ended in."""
    widget = "document.querySelector('.pane.widget-pane[data-kind=\"" + kind + "\"]')"
    wait(driver, "const w = " + widget + "; return w && w.dataset.sent && w.dataset.sent !== '0';")
    out.setdefault("sent", []).append(driver.execute_script("const w = " + widget + "; return w ? w.dataset.sent : '';"))
    wait(driver, READY)


def page(driver, argv, out):
    wait(driver, READY)
    out["before"] = driver.execute_script(REPORT)
    driver.find_element(By.CSS_SELECTOR, ".pane.widget-pane .widget-checks-face").click()
    box = driver.find_element(By.CSS_SELECTOR, ".pane.widget-pane input[type=checkbox][value='" + argv[8] + "']")
    box.click()
    driver.find_element(By.CSS_SELECTOR, ".pane.widget-pane .widget-checks-ok").click()
    sent(driver, "Checkbox Combo - Auto Filter", out)
    out["unchecked"] = driver.execute_script(REPORT)
    search = driver.find_element(By.CSS_SELECTOR, ".pane.widget-pane input.widget-input")
    search.send_keys(argv[6])
    driver.execute_script("arguments[0].dispatchEvent(new Event('change'));", search)
    sent(driver, "Text - Search Box", out)
    out["searched"] = driver.execute_script(REPORT)
    driver.execute_script("const i = document.querySelector('.pane.widget-pane input.widget-from');"
                          "i.value = arguments[0]; i.dispatchEvent(new Event('change'));", argv[9])
    sent(driver, "Date Range", out)
    out["dated"] = driver.execute_script(REPORT)
    driver.execute_script(
        "document.querySelectorAll('input.map-steps').forEach(i => {"
        " i.value = arguments[0]; i.dispatchEvent(new Event('input')); });", argv[7])
    out["stepped"] = driver.execute_script(REPORT)
    driver.save_screenshot(argv[5])
    driver.refresh()
    wait(driver, READY)
    out["reloaded"] = driver.execute_script(REPORT)


LOOKS = ("return [...document.querySelectorAll('.pane.widget-pane')].map(p => {"
         " const row = p.querySelector('.widget-row'), label = p.querySelector('.widget-label'),"
         "       slider = p.querySelector('input.widget-slider'), shown = p.querySelector('.widget-value');"
         " return {name: p.dataset.pane, kind: p.dataset.kind,"
         "   label: label ? label.textContent : null,"
         "   first: row && row.firstElementChild ? row.firstElementChild.className : '',"
         "   dates: [...p.querySelectorAll('input.widget-from, input.widget-to')].map(i => i.value),"
         "   texts: [...p.querySelectorAll('input.widget-date-text')].map(i => i.value),"
         "   value: slider ? slider.value : null, shown: shown ? shown.textContent : null,"
         "   box: (() => { const b = p.getBoundingClientRect(), r = row.getBoundingClientRect(),"
         "     l = label ? label.getBoundingClientRect() : null, c = (label ? label.nextElementSibling : row.firstElementChild).getBoundingClientRect();"
         "     return {w: b.width, h: b.height, rowX: r.left - b.left, rowY: r.top - b.top, rowW: r.width, rowH: r.height,"
         "       labelRight: l ? l.right - b.left : null, controlX: c.left - b.left,"
         "       end: row.lastElementChild.getBoundingClientRect().right - b.left,"
         "       font: parseFloat(getComputedStyle(label || row).fontSize)}; })(),"
         "   icon: (() => { const i = p.querySelector('.widget-search-icon'), c = p.querySelector('input.widget-input');"
         "     if (!i || !c) return null; const a = i.getBoundingClientRect(), b = c.getBoundingClientRect(), s = getComputedStyle(c);"
         "     return {fromRight: b.right - a.left, top: a.top - b.top, size: a.width,"
         "       padLeft: parseFloat(s.paddingLeft), padRight: parseFloat(s.paddingRight)}; })()}; });")


def looks(driver, argv, out):
    wait(driver, READY)
    out["widgets"] = driver.execute_script(LOOKS)
    driver.save_screenshot(argv[5])
    out["moves"] = driver.execute_script(
        "const out = [];"
        "document.querySelectorAll('.pane.widget-pane').forEach(p => {"
        " const i = p.querySelector('input.widget-slider'); if (!i) return;"
        " arguments[0].split(',').forEach(v => {"
        "  i.value = v; i.dispatchEvent(new Event('input'));"
        "  out.push({name: p.dataset.pane, typed: v, value: i.value,"
        "            shown: p.querySelector('.widget-value').textContent}); }); });"
        "return out;", argv[6])


CHECKLIST = ("const p = document.querySelector('.pane.widget-pane[data-kind=\"Checkbox Combo - Auto Filter\"]');"
             "if (!p) return null;"
             "const list = p.querySelector('.widget-checks-list'), ok = p.querySelector('.widget-checks-ok');"
             "const r = ok.getBoundingClientRect(), face = p.querySelector('.widget-checks-face').getBoundingClientRect();"
             "return {face: p.querySelector('.widget-checks-text').textContent,"
             " marks: [...p.querySelectorAll('input[type=checkbox]')].map(b => b.value + (b.checked ? '+' : '-')),"
             " open: !list.hidden, sent: p.dataset.sent || '', value: p.dataset.value === undefined ? null : p.dataset.value,"
             " buttons: [...list.querySelectorAll('button')].map(b => b.textContent),"
             " below: list.hidden ? null : list.getBoundingClientRect().top >= face.bottom - 1,"
             " inView: list.hidden ? null : (() => { const l = list.getBoundingClientRect();"
             "   return l.top >= 0 && l.bottom <= innerHeight && l.left >= 0 && l.right <= innerWidth; })(),"
             " atFace: list.hidden ? null : (() => { const l = list.getBoundingClientRect();"
             "   return Math.abs(l.top - face.bottom) < 2 || Math.abs(l.bottom - face.top) < 2; })(),"
             " okOnTop: list.hidden ? null : document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2) === ok};")


def checklist(driver, argv, out):
    wait(driver, READY)
    pane = ".pane.widget-pane[data-kind='Checkbox Combo - Auto Filter'] "
    click = lambda what: driver.find_element(By.CSS_SELECTOR, pane + what).click()
    item = "input[type=checkbox][value='" + argv[6] + "']"
    out["start"] = driver.execute_script(CHECKLIST)
    click(".widget-checks-face")
    out["opened"] = driver.execute_script(CHECKLIST)
    driver.save_screenshot(argv[5])
    # A scroll's events come with the next frames.
    driver.execute_async_script("window.scrollBy(0, -40); const done = arguments[0];"
                                "requestAnimationFrame(() => requestAnimationFrame(() => done()));")
    out["scrolled"] = driver.execute_script(CHECKLIST)
    driver.execute_script("window.scrollBy(0, 40);")
    click(item)
    out["toggled"] = driver.execute_script(CHECKLIST)
    click(".widget-checks-cancel")
    out["cancelled"] = driver.execute_script(CHECKLIST)
    click(".widget-checks-face")
    click(item)
    click(".widget-checks-ok")
    sent(driver, "Checkbox Combo - Auto Filter", out)
    out["committed"] = driver.execute_script(CHECKLIST)
    click(".widget-checks-face")
    click(".widget-checks-none")
    out["none"] = driver.execute_script(CHECKLIST)
    click(item)
    out["one"] = driver.execute_script(CHECKLIST)
    click(".widget-checks-ok")
    sent(driver, "Checkbox Combo - Auto Filter", out)
    out["picked"] = driver.execute_script(CHECKLIST)
    click(".widget-checks-face")
    click(".widget-checks-all")
    driver.execute_script("document.body.dispatchEvent(new MouseEvent('mousedown', {bubbles: true}));")
    sent(driver, "Checkbox Combo - Auto Filter", out)
    out["outside"] = driver.execute_script(CHECKLIST)
    driver.refresh()
    wait(driver, READY)
    out["reloaded"] = driver.execute_script(CHECKLIST)


def refused(driver, argv, out):
    wait(driver, READY)
    search = driver.find_element(By.CSS_SELECTOR, ".pane.widget-pane input.widget-input")
    driver.execute_script("arguments[0].value = arguments[1]; arguments[0].dispatchEvent(new Event('change'));",
                          search, argv[6])
    sent(driver, "Text - Search Box", out)
    out["widget"] = driver.execute_script(
        "const p = document.querySelector('.pane.widget-pane[data-kind=\"Text - Search Box\"]');"
        "const w = p.querySelector('.widget-why'), i = p.querySelector('input.widget-input');"
        "return {sent: p.dataset.sent || '', why: p.title, said: w ? w.textContent : '', value: i ? i.value : null};")


VALUES = ("return {"
          " charts: [...document.querySelectorAll('.pane.chart-pane')].map(p => ({name: p.dataset.pane,"
          "   values: [...p.querySelectorAll('table.chart-values tr')].map(r => [...r.children].map(td => td.textContent))})),"
          " tables: [...document.querySelectorAll('.pane[data-show=table]')].map(p => ({name: p.dataset.pane,"
          "   rows: [...p.querySelectorAll('table.frame tbody tr')].map(r => [...r.querySelectorAll('td')].map(td => td.textContent))})),"
          " cards: [...document.querySelectorAll('.card-formula')].map(l => ({name: l.closest('.pane').dataset.pane,"
          "   loaded: l.dataset.loaded || '', value: l.textContent,"
          "   size: getComputedStyle(l).fontSize, fits: l.scrollWidth <= l.clientWidth}))};")


def values(driver, argv, out):
    wait_for_panes(driver)
    out["before"] = driver.execute_script(VALUES)
    move_slider(driver, argv[6])
    sent(driver, "Slider - Integer", out)
    wait_for_panes(driver)
    out["slid"] = driver.execute_script(VALUES)
    driver.find_element(By.CSS_SELECTOR, ".pane.widget-pane .widget-checks-face").click()
    driver.find_element(By.CSS_SELECTOR, ".pane.widget-pane input[type=checkbox][value='" + argv[7] + "']").click()
    driver.find_element(By.CSS_SELECTOR, ".pane.widget-pane .widget-checks-ok").click()
    sent(driver, "Checkbox Combo - Auto Filter", out)
    wait_for_panes(driver)
    out["unchecked"] = driver.execute_script(VALUES)
    search = driver.find_element(By.CSS_SELECTOR, ".pane.widget-pane input.widget-input")
    search.send_keys(argv[8])
    driver.execute_script("arguments[0].dispatchEvent(new Event('change'));", search)
    sent(driver, "Text - Search Box", out)
    wait_for_panes(driver)
    out["searched"] = driver.execute_script(VALUES)
    driver.execute_script("const i = document.querySelector('.pane.widget-pane input.widget-from');"
                          "i.value = arguments[0]; i.dispatchEvent(new Event('change'));", argv[9])
    sent(driver, "Date Range", out)
    wait_for_panes(driver)
    out["dated"] = driver.execute_script(VALUES)
    driver.save_screenshot(argv[5])


def act(argv):
    """What a step of this script does after the sign-in."""
    modes = {"page": page, "looks": looks, "checklist": checklist, "refused": refused, "values": values}
    return modes.get(argv[1], lambda driver, argv, out: None)


def main(argv):
    print(json.dumps(run(argv, act(argv))))
    return 0

if __name__ == "__main__":
    sys.exit(main(sys.argv))
