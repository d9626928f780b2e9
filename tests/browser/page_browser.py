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
  page_browser.py moves URL USER PASSWORD SCREENSHOT MARKS SESSIONS VALUES [PER]
      signs in SESSIONS browsers of their own (sessions of their own), waits
      for every pane in each and makes MARKS.loaded; then, until the test
      makes MARKS.end, each page moves its first slider to the next of the
      comma-separated VALUES every 150 ms (each from a value of its own) and
      samples itself every 20 ms (MARKS.turnN made once every page has
      moved N times): a visible pane that shows HTML, a card that shows its
      formula or nothing, a table without rows, or a pane or widget that
      says it was not updated is reported ("bad", the first 50 of each
      page, and "samples"); with PER ("C,T": the card shows C times the
      slider's position, the table's first row's third cell T times it),
      so is a card and a table of different positions, or either of
      another position than the slider's, without its mark, and a move not
      marked on the slider, the card and the table the moment it is made; once the moves end, waits until every page
      has settled and reports each one's slider, card and first row
      ("settled"), and the same after a reload ("reloaded")
  page_browser.py together URL USER PASSWORD SCREENSHOT VALUES
      loads the page again with every answer of its API held back by the
      browser for a while of its own (up to half a second each way, a
      widget's value before it leaves): the card's and the table's
      answers come at times of their own; waits for every pane; moves the
      first slider to each of the comma-separated VALUES in turn, 250 ms
      apart and 3 s after every third, and looks at the page in every
      animation frame: a value on
      its way not marked on the slider and on the card and table the
      moment it left or in the frame after ("unmarked"), a card or table
      showing another position than the slider without its mark, a card
      and a table of different positions without both marks ("mixed"), and
      a card or table that took its place without the other ("apart"),
      each the first 50, with the count of looks ("frames") and the
      positions the card showed, in the order first shown ("cards"); once every
      value is sent, waits until the page has settled and reports its
      slider, card and first row ("settled"). The card's position is its
      value over 8, the table's its first row's third cell over 2.
"""
import os
import sys
import time

sys.dont_write_bytecode = True  # the tree the tests run from stays as it is
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import dashboard_browser  # noqa: E402
from dashboard_browser import POLL, move_slider, run_mode, sign_in, wait, wait_for_file, wait_for_panes  # noqa: E402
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


# What a page shows now, of its visible panes only (a pane drawn anew
# stands hidden until its answers are in): whatever is wrong, and whether
# it has settled (no value on its way, no pane coming, every card in).
LOOK = ("const shown = [...document.querySelectorAll('.pane:not(.coming)')], bad = [];"
        "for (const p of shown) { const t = p.innerText;"
        "  if (/<\\s*\\/?(html|head|body|title|center|h1|hr)\\b|<!--|nginx\\//i.test(t))"
        "    bad.push(p.dataset.pane + ' shows HTML: ' + t.slice(0, 120));"
        "  if (p.querySelector('.pane-stale')) bad.push(p.dataset.pane + ': ' + p.querySelector('.pane-stale').textContent);"
        "  if (p.querySelector('.widget-why')) bad.push(p.dataset.pane + ': ' + p.querySelector('.widget-why').textContent); }"
        "for (const l of document.querySelectorAll('.pane.card:not(.coming) .card-line-1')) {"
        "  const t = l.textContent.trim(); if (!t || t[0] === '=') bad.push('the card shows ' + JSON.stringify(t)); }"
        "for (const p of document.querySelectorAll('.pane[data-show=table]:not(.coming)'))"
        "  if (!p.querySelector('table.frame tbody tr')) bad.push(p.dataset.pane + ' shows no rows: ' + p.innerText.slice(0, 120));"
        "const w = document.querySelector('.pane.widget-pane'), slider = document.querySelector('input.widget-slider');"
        "const card = document.querySelector('.pane.card:not(.coming) .card-line-1');"
        "const row = document.querySelector('.pane[data-show=table]:not(.coming) table.frame tbody tr');"
        "return {bad: bad, settled: !!w && w.dataset.sent !== '0' && !document.querySelector('.pane.coming')"
        "  && [...document.querySelectorAll('.card-formula')].every(l => l.dataset.loaded !== '0'),"
        " slider: slider ? slider.value : '', card: card ? card.textContent : '',"
        " row: row ? [...row.querySelectorAll('td')].map(td => td.textContent) : []};")
SAMPLE = "return (() => { " + LOOK + " })();"
# The page moves its own slider to the next value every 150 ms and looks at
# itself every 20 ms, as a timer of its own runs it, however many pages
# the step drives; window.$moves keeps the count and the first 50 wrongs.
# Of the card and the table, the positions they show (per: the card's and
# the table cell's multiples of the slider) and whether each is marked.
MARKS = ("const per = arguments[2]; const dot = (p) => !!p && getComputedStyle(p, '::after').content !== 'none';"
         "const shownAt = () => { const c = document.querySelector('.pane.card:not(.coming)'),"
         "  t = document.querySelector('.pane[data-show=table]:not(.coming)'), w = document.querySelector('.pane.widget-pane');"
         "  const line = c && c.querySelector('.card-line-1'), row = t && t.querySelector('table.frame tbody tr');"
         "  const cells = row ? [...row.querySelectorAll('td')].map(td => td.textContent) : [];"
         "  return {card: line ? Number(line.textContent.replace(/,/g, '')) / per[0] : NaN,"
         "    table: cells.length > 2 ? Number(cells[2]) / per[1] : NaN,"
         "    cardMarked: !!c && c.classList.contains('updating') && dot(c), tableMarked: !!t && t.classList.contains('updating') && dot(t),"
         "    sliderMarked: !!w && w.dataset.sent === '0' && dot(w)}; };"
         "const apart = (s) => { const a = shownAt(), why = [];"
         "  if (a.card !== a.table && !(a.cardMarked && a.tableMarked)) why.push('a card of ' + a.card + ' beside a table of ' + a.table + ' without the mark');"
         "  if (a.card !== s && !a.cardMarked) why.push('a card of ' + a.card + ' under the slider at ' + s + ' without the mark');"
         "  if (a.table !== s && !a.tableMarked) why.push('a table of ' + a.table + ' under the slider at ' + s + ' without the mark');"
         "  return why; };"
         "const unmarked = () => { const a = shownAt();"
         "  return a.sliderMarked && a.cardMarked && a.tableMarked ? [] : ['a move not marked: ' + JSON.stringify(a)]; };")
MOVING = ("const values = arguments[0]; let next = arguments[1];"
          "const look = () => { " + LOOK + " };" + MARKS +
          "const m = window.$moves = {samples: 0, moves: 0, bad: [], timers: []};"
          "const note = (why) => { if (m.bad.length < 50) m.bad.push({move: m.moves, why: why}); };"
          "m.timers.push(setInterval(() => { const i = document.querySelector('.pane.widget-pane input.widget-slider');"
          "  if (!i) return; i.value = values[next++ % values.length]; i.dispatchEvent(new Event('input'));"
          "  i.dispatchEvent(new Event('change')); m.moves++; if (per) unmarked().forEach(note); }, 150));"
          "m.timers.push(setInterval(() => { const l = look(); m.samples++;"
          "  for (const why of l.bad) note(why);"
          "  if (per) apart(Number(l.slider)).forEach(note); }, 20));")
MOVED = ("const m = window.$moves; if (arguments[0]) m.timers.forEach(clearInterval);"
         "return {samples: m.samples, moves: m.moves, bad: m.bad};")


def moves(driver, argv, out):
    marks, sessions, values = argv[6], max(1, int(argv[7])), argv[8].split(",")
    per = [float(x) for x in argv[9].split(",")] if len(argv) > 9 else None
    pages = [driver]
    for k in range(1, sessions):
        other = dashboard_browser.current.get("session%d" % k)
        dashboard_browser.current.visiting(argv[2])
        other.get(argv[2])
        sign_in(other, argv[3], argv[4])
        pages.append(other)
    for page in pages:
        wait_for_panes(page)
    for k, page in enumerate(pages):
        page.execute_script(MOVING, values, k, per)
    open(marks + ".loaded", "w").close()
    # A turn is made once every page has moved that often; bounded, as the
    # test ends the moves within minutes.
    turn, deadline = 0, time.time() + 600
    while not os.path.exists(marks + ".end") and time.time() < deadline:
        least = min(page.execute_script("return window.$moves.moves;") for page in pages)
        while turn < least:
            turn += 1
            open(marks + ".turn%d" % turn, "w").close()
        time.sleep(0.05)
    counts = [page.execute_script(MOVED, True) for page in pages]
    # Settled: every page's last value kept and its panes drawn for it,
    # sampled as the timers did until then.
    deadline = time.time() + 180
    looks = [page.execute_script(SAMPLE) for page in pages]
    while not all(look["settled"] for look in looks) and time.time() < deadline:
        time.sleep(POLL)
        looks = [page.execute_script(SAMPLE) for page in pages]
    out["samples"] = sum(c["samples"] for c in counts) + len(pages)
    out["moves"] = sum(c["moves"] for c in counts)
    out["bad"] = [dict(b, session=k) for k, c in enumerate(counts) for b in c["bad"]]
    out["bad"] += [{"session": k, "move": counts[k]["moves"], "why": why} for k, look in enumerate(looks) for why in look["bad"]]
    out["settled"] = looks
    driver.save_screenshot(argv[5])
    for page in pages:
        page.refresh()
        wait_for_panes(page)
    out["reloaded"] = [page.execute_script(SAMPLE) for page in pages]


# Every answer of the page's API held back for a while of its own: a
# request waits before it leaves (a widget's value stays on its way) and
# its answer before it is read, so that the answers of one move come at
# times of their own.
HELD = ("(() => { const fetched = window.fetch.bind(window); const errors = window.$errors = [];"
        "  window.addEventListener('error', (e) => errors.push(String(e.message)));"
        "  window.addEventListener('unhandledrejection', (e) => errors.push(String(e.reason && (e.reason.stack || e.reason))));"
        "  const pause = () => new Promise((done) => setTimeout(done, Math.random() * 500));"
        "  window.fetch = (url, init) => String(url).includes('/web/api/') && !String(url).includes('/web/api/dash/')"
        "    ? pause().then(() => fetched(url, init)).then((r) => pause().then(() => r)) : fetched(url, init); })();")
# The card's and the table's positions as they show them, whether each is
# marked as updating, and the slider's face and mark.
SHOWN = ("const card = document.querySelector('.pane.card:not(.coming)'),"
         "  table = document.querySelector('.pane[data-show=table]:not(.coming)'),"
         "  w = document.querySelector('.pane.widget-pane'), slider = w && w.querySelector('input.widget-slider');"
         "const line = card && card.querySelector('.card-line-1'), row = table && table.querySelector('table.frame tbody tr');"
         "const cells = row ? [...row.querySelectorAll('td')].map(td => td.textContent) : [];"
         "const dot = (p) => !!p && getComputedStyle(p, '::after').content !== 'none';"
         "const look = {slider: slider ? Number(slider.value) : NaN, card: line ? Number(line.textContent) / 8 : NaN,"
         "  table: cells.length > 2 ? Number(cells[2]) / 2 : NaN, cardMarked: !!card && card.classList.contains('updating') && dot(card),"
         "  tableMarked: !!table && table.classList.contains('updating') && dot(table),"
         "  sliderMarked: !!w && w.dataset.sent === '0' && dot(w), cardPane: card, tablePane: table,"
         "  cardText: line ? line.textContent : '', row: cells};")
TOGETHER = ("const values = arguments[0];"
            "const m = window.$together = {frames: 0, unmarked: [], mixed: [], apart: [], sent: 0, last: null, cards: []};"
            "const note = (list, what) => { if (list.length < 50) list.push(what); };"
            "const shown = () => { " + SHOWN + " return look; };"
            "const marked = (l, at) => { if (!l.sliderMarked || !l.cardMarked || !l.tableMarked)"
            "  note(m.unmarked, {at: at, value: l.slider, slider: l.sliderMarked, card: l.cardMarked, table: l.tableMarked}); };"
            "const frame = () => { const l = shown(); m.frames++;"
            "  if (l.card !== l.slider && !l.cardMarked) note(m.mixed, {why: 'a card of another position unmarked', l: [l.slider, l.card, l.table]});"
            "  if (l.table !== l.slider && !l.tableMarked) note(m.mixed, {why: 'a table of another position unmarked', l: [l.slider, l.card, l.table]});"
            "  if (l.card !== l.table && !(l.cardMarked && l.tableMarked)) note(m.mixed, {why: 'a card and a table apart', l: [l.slider, l.card, l.table]});"
            "  if (m.last && (m.last.cardPane !== l.cardPane) !== (m.last.tablePane !== l.tablePane))"
            "    note(m.apart, {card: [m.last.card, l.card], table: [m.last.table, l.table]});"
            "  if (!m.cards.includes(l.card)) m.cards.push(l.card);"
            "  m.last = l; if (!m.stop) requestAnimationFrame(frame); };"
            "requestAnimationFrame(frame);"
            "let next = 0;"
            "const move = () => { if (next >= values.length) return;"
            "  const i = document.querySelector('.pane.widget-pane input.widget-slider');"
            "  i.value = values[next++]; i.dispatchEvent(new Event('input')); i.dispatchEvent(new Event('change')); m.sent++;"
            "  marked(shown(), 'at once'); const at = m.sent; requestAnimationFrame(() => marked(shown(), 'the frame after ' + at));"
            "  setTimeout(move, next % 3 === 0 ? 3000 : 250); };"
            "setTimeout(move, 250);")
SETTLED = ("const m = window.$together; const l = (() => { " + SHOWN + " return look; })();"
           "const settled = m.sent === arguments[0] && !l.sliderMarked && !l.cardMarked && !l.tableMarked"
           "  && !document.querySelector('.pane.coming') && l.cardText !== '';"
           "if (arguments[1]) m.stop = true;"
           "return {settled: settled, frames: m.frames, sent: m.sent, cards: m.cards, unmarked: m.unmarked, mixed: m.mixed, apart: m.apart,"
           " slider: String(l.slider), card: l.cardText, row: l.row, sliderSent: document.querySelector('.pane.widget-pane').dataset.sent};")


def together(driver, argv, out):
    values = argv[6].split(",")
    held = driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": HELD})
    try:
        driver.refresh()
        wait_for_panes(driver)
        out["loaded"] = driver.execute_script("const r = document.getElementById('dashboard');"
                                              "return {errors: window.$errors, ready: r.dataset.ready || '', text: r.innerText.slice(0, 300)};")
        if out["loaded"]["ready"] != "1":
            raise RuntimeError("the page did not load")
        driver.execute_script(TOGETHER, values)
        wait(driver, "return window.$together.sent === arguments[0];", len(values), seconds=120)
        out["errors"] = driver.execute_script("return window.$errors;")
        wait(driver, "return (() => { " + SETTLED[:SETTLED.index("if (arguments[1])")] + " return settled; })();",
             len(values), seconds=180)
        out["together"] = driver.execute_script(SETTLED, len(values), True)
        driver.save_screenshot(argv[5])
    finally:
        driver.execute_cdp_cmd("Page.removeScriptToEvaluateOnNewDocument", {"identifier": held["identifier"]})


MODES = {"tooltips": tooltips, "requests": requests, "kept": kept, "moves": moves, "together": together}


def act(argv):
    """What a step of this script does after the sign-in."""
    return MODES[argv[1]]


if __name__ == "__main__":
    sys.exit(run_mode(MODES, __doc__, 6))
