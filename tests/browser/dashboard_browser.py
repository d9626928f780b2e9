#!/usr/bin/env python3
"""Drives Debian's headless chromium through a published dashboard of a real
tarvo-server and prints what the page shows as one JSON object.

  dashboard_browser.py signin URL USER PASSWORD
      opens URL (the sign-in page), signs in, reports the page's message,
      cookie and address, then reloads it and reports its address and
      message again ("reloaded")
  dashboard_browser.py view URL USER PASSWORD SCREENSHOT
      opens URL, reports the sign-in page, signs in, waits for the dashboard
      and reports the panes' boxes, the table's cells and the pager
  dashboard_browser.py charts URL USER PASSWORD SCREENSHOT1 SCREENSHOT2 FOLDER
      opens URL, signs in, waits for every chart and reports each chart
      pane's kind and the values it drew (FOLDER/first.json); waits for
      FOLDER/go, reloads the page and reports again
  dashboard_browser.py widgets URL USER PASSWORD SCREENSHOT VALUE
      opens URL, signs in and reports the worksheet areas, the slider and
      the cards' formula lines; moves the slider to VALUE and reports them
      once the panes are drawn
      again; signs in a second browser of its own and reports what it
      shows; reloads the first and reports again
  dashboard_browser.py chart-once URL USER PASSWORD SCREENSHOT
      opens URL, signs in, waits for every chart and reports each chart
      pane as "charts" does, with what it drew, once, and each pane shown
      by its sheet's name
  dashboard_browser.py chart-drag URL USER PASSWORD SCREENSHOT DX DY
      as chart-once, then drags across each chart's canvas by DX, DY pixels
      (one move between press and release) and reports them again as
      "dragged"
  dashboard_browser.py evaluated URL USER PASSWORD SCREENSHOT
      opens URL, signs in, waits for every chart, table and worksheet area
      and reports each chart's values, each area's cells as shown (with
      their weight, colours and alignment), each table's rows and each
      card's lines (with whether its formula loaded and why it failed)
  dashboard_browser.py resized URL USER PASSWORD SCREENSHOT WIDTH HEIGHT
      opens URL, signs in, waits for every pane and reports the window's
      inner size, each pane's box and, for a worksheet area, its table's
      own size and drawn box within its content box, each table's and
      area's room as "rooms" reports it, and the charts as
      "charts" does ("before"); sets the window's size to WIDTH by HEIGHT,
      waits for the page to follow it and reports again ("after")
  dashboard_browser.py reshaped URL USER PASSWORD SCREENSHOT WIDTH HEIGHT
      opens URL, signs in, waits for every pane and reports the charts as
      "charts" does ("before"); gives every chart pane the size WIDTH by
      HEIGHT where it stands, waits until each chart has drawn a plot laid
      out for its new room (or the wait ends) and reports again ("after")
  dashboard_browser.py rooms URL USER PASSWORD SCREENSHOT
      opens URL, signs in, waits for every pane and reports each table's
      and worksheet area's room in its pane's box and whether all the
      pane shows is in it
  dashboard_browser.py cards URL USER PASSWORD SCREENSHOT
      opens URL, signs in, waits for every pane and reports each card's
      lines: text, alignment, font size, gap above and the text's distance
      from the pane's left and right sides
  dashboard_browser.py paging URL USER PASSWORD SCREENSHOT
      opens URL, signs in, waits for the first table pane and reports it
      ("first"); scrolls it to its foot and asks for the next page
      ("next"), scrolls that to its foot and asks for the one before
      ("prev"); each report has the pager's text, the first row's first
      cell and how far the rows are scrolled
"""
import json
import os
import shutil
import sys
import tempfile
import time
from urllib.parse import urlsplit

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.common.exceptions import WebDriverException
from selenium.webdriver.common.by import By
from selenium.webdriver.support import expected_conditions
from selenium.webdriver.support.ui import WebDriverWait


def browser(profile):
    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which("chromium") or "/usr/bin/chromium"
    # Net benchmarking gives a page chrome.benchmarking, with which a kept
    # browser closes its connections between steps (Browsers).
    for flag in ("--headless=new", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync", "--window-size=1200,800",
                 "--ignore-certificate-errors", "--enable-net-benchmarking", "--user-data-dir=" + profile):
        options.add_argument(flag)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    # A kept browser keeps its profile from step to step: it saves no
    # password and no form entry that a later sign-in page could be filled
    # with.
    options.add_experimental_option("prefs", {"credentials_enable_service": False,
                                              "profile.password_manager_enabled": False,
                                              "autofill.profile_enabled": False})
    service = Service(shutil.which("chromedriver") or "/usr/bin/chromedriver")
    return webdriver.Chrome(service=service, options=options)


def origin(address):
    parts = urlsplit(address)
    return parts.scheme + "://" + parts.netloc if parts.scheme in ("http", "https") and parts.netloc else ""


class Browsers:
    """The browsers of a step, by name ("main", and "other" for a second
    reader), each started when a step first asks for it.

    A kept set lives across the steps of a test process (browser_steps.py):
    starting chromium costs more than most steps. After each step its
    browsers are left as fresh ones: one window at the first size, on
    about:blank (the page stops asking anything of its server, as a browser
    that quits does), no cookies, cache, stored data, connections or host
    names. A browser that has been on an https page quits instead, as it
    would keep that host's demand for https. A set that is not kept quits
    its browsers after the step."""

    def __init__(self, keep):
        self.keep = keep
        self.open = {}  # name: (driver, profile folder, first window size)
        self.used = set()
        self.origins = set()

    def get(self, name="main"):
        if name not in self.open:
            profile = tempfile.mkdtemp(prefix="tarvo-chromium-")
            try:
                driver = browser(profile)
            except Exception:
                shutil.rmtree(profile, ignore_errors=True)
                raise
            self.open[name] = (driver, profile, driver.get_window_size())
        self.used.add(name)
        return self.open[name][0]

    def visiting(self, address):
        self.origins.add(origin(address))

    def done(self):
        """Ends the step: leaves each browser it used as a fresh one, or
        quits it."""
        for name in sorted(self.used):
            driver, profile, size = self.open[name]
            try:
                if not self.keep or not self.forget(driver, size):
                    self.quit(name)
            except Exception:  # a browser that does not answer is started afresh
                self.quit(name)
        self.used.clear()
        self.origins.clear()

    def forget(self, driver, size):
        handles = driver.window_handles
        for extra in handles[1:]:
            driver.switch_to.window(extra)
            driver.close()
        driver.switch_to.window(handles[0])
        origins = self.origins | {origin(driver.current_url)}
        origins.discard("")
        if any(o.startswith("https:") for o in origins):
            return False
        driver.get("about:blank")
        driver.execute_script("chrome.benchmarking.closeConnections(); chrome.benchmarking.clearHostResolverCache();")
        driver.execute_cdp_cmd("Network.clearBrowserCookies", {})
        driver.execute_cdp_cmd("Network.clearBrowserCache", {})
        for o in sorted(origins):
            driver.execute_cdp_cmd("Storage.clearDataForOrigin", {"origin": o, "storageTypes": "all"})
        if driver.get_window_size() != size:
            driver.set_window_size(size["width"], size["height"])
        return True

    def quit(self, name):
        driver, profile, _ = self.open.pop(name)
        try:
            driver.quit()
        finally:
            shutil.rmtree(profile, ignore_errors=True)

    def close(self):
        for name in list(self.open):
            try:
                self.quit(name)
            except Exception:
                pass


# The browsers of the step that runs (run sets them).
current = None


# Seconds between two looks at the page while waiting for it: its own
# signals (data-ready, data-loaded, data-sent) are read as soon as they are
# set, so a wait lasts about as long as the page's own work.
POLL = 0.02


def until(driver, seconds, condition):
    """Waits until the condition holds. A look that fails (the page is
    being replaced, or the script meets what is not drawn yet) is only a
    reason to look again."""
    looks = WebDriverWait(driver, seconds, poll_frequency=POLL, ignored_exceptions=(WebDriverException,))
    return looks.until(condition)


def wait(driver, script, *arguments, seconds=30):
    """Waits until the script returns true on the page, or the seconds
    pass; the report says what the page then shows."""
    try:
        until(driver, seconds, lambda d: d.execute_script(script, *arguments))
    except Exception:
        pass


def wait_for_file(path, seconds=90):
    """Waits until the test has made the file, or the seconds pass."""
    deadline = time.time() + seconds
    while not os.path.exists(path) and time.time() < deadline:
        time.sleep(POLL)


def sign_in(driver, user, password):
    """Posts the sign-in form and waits until the page it leads to has
    loaded. The form's own page stays "complete" until the browser replaces
    it, so the wait is for the old page to go first."""
    form_page = driver.find_element(By.TAG_NAME, "html")
    for field, text in (("user", user), ("password", password)):
        box = driver.find_element(By.ID, field)
        box.clear()
        box.send_keys(text)
    driver.find_element(By.ID, "login").click()
    until(driver, 60, expected_conditions.staleness_of(form_page))
    # The answer is a redirect: a script asked while the browser follows it
    # can find the document gone.
    until(driver, 60, lambda d: d.execute_script("return document.readyState") == "complete")


def text_of(driver, element_id):
    found = driver.find_elements(By.ID, element_id)
    return found[0].text if found else ""


def cookies(driver):
    return [{k: c.get(k) for k in ("name", "httpOnly", "secure", "sameSite")} for c in driver.get_cookies()]


# A page of the server's messages (a refusal, say) has nothing more to load:
# the waits for a dashboard's panes end on one at once.
MESSAGE_PAGE = "if (document.getElementById('message')) return true;"
WAIT_PANES = (MESSAGE_PAGE + "const r = document.getElementById('dashboard');"
              "if (!r || !r.dataset.ready) return false;"
              "return [...document.querySelectorAll('.pane[data-show=table], .pane.chart-pane, .pane.area-pane')]"
              ".every(p => p.dataset.loaded)"
              " && [...document.querySelectorAll('.card-formula')].every(l => l.dataset.loaded !== '0');")


def wait_for_panes(driver):
    # A page of charts over a million rows, from a sanitized server on a
    # machine busy with other tests, can take minutes to load every pane;
    # the wait ends as soon as they are, and the step's own bound is longer.
    wait(driver, WAIT_PANES, seconds=240)


def chart_report(driver):
    return driver.execute_script(
        "return [...document.querySelectorAll('.pane.chart-pane')].map(p => ({"
        " name: p.dataset.pane, show: p.dataset.show, kind: p.dataset.kind || '', loaded: p.dataset.loaded || '',"
        " canvas: !!p.querySelector('canvas'), svg: p.querySelectorAll('svg circle').length >= 2,"
        " text: p.innerText,"
        " coords: [...p.querySelectorAll('path.coord')].map(x => ({fill: x.getAttribute('fill') || ''})),"
        " regions: [...p.querySelectorAll('path.region')].map(x => ({key: x.getAttribute('data-key') || '',"
        "   fill: x.getAttribute('fill') || '', stroke: x.getAttribute('stroke') || ''})),"
        " drawn: (() => { const c = p.querySelector('canvas'); return c && c.dataset.drawn ? JSON.parse(c.dataset.drawn) : null; })(),"
        " words: (() => { const c = p.querySelector('canvas'); return c && c.dataset.words ? JSON.parse(c.dataset.words) : []; })(),"
        " canvasBox: (() => { const c = p.querySelector('canvas'); return c ? {w: c.clientWidth, h: c.clientHeight} : null; })(),"
        " drawnBox: (() => { const c = p.querySelector('canvas'); if (!c) return null; const b = c.getBoundingClientRect();"
        "   return {w: b.width, h: b.height}; })(),"
        " room: (() => { const r = p.querySelector('.chart-room'), b = p.querySelector('.chart-box, .chart-area');"
        "   if (!r || !b) return null; const o = b.getBoundingClientRect(), i = r.getBoundingClientRect();"
        "   return {x: i.left - o.left, y: i.top - o.top, w: i.width, h: i.height, boxW: o.width, boxH: o.height}; })(),"
        " legend: (() => { const l = p.querySelector('.chart-legend'); if (!l) return null;"
        "   const b = l.parentElement.getBoundingClientRect(), o = l.getBoundingClientRect();"
        "   const at = (e) => { const r = e.getBoundingClientRect(); return {x: r.left - b.left, y: r.top - b.top, w: r.width, h: r.height}; };"
        "   return {x: o.left - b.left, y: o.top - b.top, w: b.width, h: b.height, ownW: o.width, ownH: o.height, fontSize: parseFloat(getComputedStyle(l).fontSize),"
        "     box: at(l), pane: at(p),"
        "     names: [...l.querySelectorAll('.legend-name')].map(n => n.textContent),"
        "     nameBoxes: [...l.querySelectorAll('.legend-name')].map(at),"
        "     entries: [...l.querySelectorAll('.legend-item')].map(i => { const c = i.querySelector('.legend-chip, .legend-bubble');"
        "       return {name: i.querySelector('.legend-text').textContent, color: getComputedStyle(c).backgroundColor,"
        "         size: c.getBoundingClientRect().width, at: at(c)}; })}; })(),"
        " ticks: (() => { const c = window.Chart && p.querySelector('canvas') && Chart.getChart(p.querySelector('canvas'));"
        "   return c && c.scales && c.scales.y ? c.scales.y.ticks.map(t => String(t.label)) : []; })(),"
        " tip: (() => { const c = window.Chart && p.querySelector('canvas') && Chart.getChart(p.querySelector('canvas'));"
        "   if (!c || !c.tooltip || !c.data.datasets.length || c.data.datasets[0].data.length < 2) return null;"
        "   c.tooltip.setActiveElements([{datasetIndex: 0, index: 1}], {x: 0, y: 0}); c.update();"
        "   const title = (c.tooltip.title || []).join(' '); c.tooltip.setActiveElements([], {x: 0, y: 0}); c.update();"
        "   return title; })(),"
        " xticks: (() => { const c = window.Chart && p.querySelector('canvas') && Chart.getChart(p.querySelector('canvas'));"
        "   const x = c && c.scales && c.scales.x; return x ? x.ticks.map(t => ({value: t.value, label: String(t.label),"
        "     at: x.getPixelForValue(t.value)})) : []; })(),"
        " venn: (() => { const v = p.querySelector('svg.venn'); if (!v) return null; const o = v.getBoundingClientRect();"
        "   return {circles: [...v.querySelectorAll('circle')].map(c => ({x: +c.getAttribute('cx'), y: +c.getAttribute('cy'),"
        "     r: +c.getAttribute('r')})), texts: [...v.querySelectorAll('text')].map(t => { const b = t.getBoundingClientRect();"
        "     return {circle: t.dataset.circle === undefined ? -1 : +t.dataset.circle,"
        "       position: t.dataset.position === undefined ? -1 : +t.dataset.position, text: t.textContent,"
        "       x: b.left - o.left, y: b.top - o.top, w: b.width, h: b.height}; })}; })(),"
        " values: [...p.querySelectorAll('table.chart-values tr')].map(r =>"
        "   [...r.children].map(td => td.textContent))}));")


def named_report(driver):
    return driver.execute_script(
        "return [...document.querySelectorAll('.pane.named')].map(p => { const n = p.querySelector('.pane-sheet-name');"
        " const b = p.getBoundingClientRect(), t = n ? n.getBoundingClientRect() : null;"
        " return {name: p.dataset.pane, text: n ? n.textContent : '', color: n ? getComputedStyle(n).color : '',"
        "   middle: t ? Math.abs((t.left + t.right) / 2 - (b.left + b.right) / 2) < 2"
        "            && Math.abs((t.top + t.bottom) / 2 - (b.top + b.bottom) / 2) < 2 : false}; });")


def area_report(driver):
    return driver.execute_script(
        "return [...document.querySelectorAll('.pane.area-pane')].map(p => ({"
        " name: p.dataset.pane, show: p.dataset.show, loaded: p.dataset.loaded || '', text: p.innerText,"
        " columns: [...p.querySelectorAll('table.area thead th')].map(th => th.textContent),"
        " heads: p.querySelectorAll('table.area th').length, titled: !!p.querySelector('.pane-title'),"
        " cells: [...p.querySelectorAll('table.area tbody tr')].map(r => [...r.querySelectorAll('td')].map(td => {"
        "   const s = getComputedStyle(td);"
        "   return {t: td.textContent, bold: Number(s.fontWeight) >= 600, color: s.color,"
        "           background: s.backgroundColor, align: s.textAlign}; }))}));")


WIDGETS = ("return {areas: [...document.querySelectorAll('.pane.area-pane')].map(p => ({name: p.dataset.pane,"
           " loaded: p.dataset.loaded || '', cells: [...p.querySelectorAll('table.area tbody tr')].map(r =>"
           " [...r.querySelectorAll('td')].map(td => td.textContent))})),"
           " sliders: [...document.querySelectorAll('.pane.widget-pane input.widget-slider')].map(i => i.value),"
           " cards: [...document.querySelectorAll('.card-formula')].map(l => ({name: l.closest('.pane').dataset.pane,"
           "   loaded: l.dataset.loaded, value: l.textContent}))};")


def widget_state(driver):
    wait_for_panes(driver)
    return driver.execute_script(WIDGETS)


def move_slider(driver, value):
    """Moves the first slider to value as a drag that ends there would."""
    driver.execute_script(
        "const i = document.querySelector('.pane.widget-pane input.widget-slider');"
        "i.value = arguments[0]; i.dispatchEvent(new Event('input')); i.dispatchEvent(new Event('change'));", value)


def widgets(driver, argv, out):
    out["before"] = widget_state(driver)
    move_slider(driver, argv[6])
    wait(driver, "const w = document.querySelector('.pane.widget-pane');"
                 "return w && w.dataset.sent && w.dataset.sent !== '0';")
    out["sent"] = driver.execute_script("const w = document.querySelector('.pane.widget-pane'); return w ? w.dataset.sent : '';")
    out["after"] = widget_state(driver)
    driver.save_screenshot(argv[5])
    other = current.get("other")
    other.get(argv[2])
    sign_in(other, argv[3], argv[4])
    out["other"] = widget_state(other)
    driver.refresh()
    out["reloaded"] = widget_state(driver)


def evaluated(driver, argv, out):
    wait_for_panes(driver)
    out["charts"] = chart_report(driver)
    out["areas"] = area_report(driver)
    out["tables"] = driver.execute_script(
        "return [...document.querySelectorAll('.pane[data-show=table]')].map(p => ({name: p.dataset.pane,"
        " rows: [...p.querySelectorAll('table.frame tbody tr')].map(r => [...r.querySelectorAll('td')].map(td => td.textContent))}));")
    out["cards"] = driver.execute_script(
        "return [...document.querySelectorAll('.pane.card')].map(p => ({name: p.dataset.pane,"
        " lines: [...p.querySelectorAll('.card-line')].map(l => l.textContent),"
        " loaded: [...p.querySelectorAll('.card-formula')].map(l => l.dataset.loaded).join(','),"
        " title: [...p.querySelectorAll('.card-formula')].map(l => l.title).join(',')}));")
    driver.save_screenshot(argv[5])


# Each table's and worksheet area's room in its pane: where it stands in
# the pane's box inside its border, and that box's size.
# Each table's and area's room in its pane, in the pane's own units (a
# fitted dashboard draws its panes' contents at a scale), and the pane's
# drawn width.
ROOMS = ("return [...document.querySelectorAll('.pane.table-pane, .pane.area-pane')].map(p => {"
         " const r = p.querySelector('.pane-room'), o = p.getBoundingClientRect(), b = r ? r.getBoundingClientRect() : null;"
         " const k = p.offsetWidth ? o.width / p.offsetWidth : 1;"
         " return {name: p.dataset.pane, loaded: p.dataset.loaded || '', boxW: p.clientWidth, boxH: p.clientHeight, drawnW: o.width,"
         "   room: b ? {x: (b.left - o.left) / k - p.clientLeft, y: (b.top - o.top) / k - p.clientTop, w: b.width / k, h: b.height / k} : null,"
         "   inside: [...p.children].every(c => c === r)}; });")

BOXES = ("const c = document.querySelector('.canvas'), o = c.getBoundingClientRect();"
         "const box = (e) => { const b = e.getBoundingClientRect();"
         " return {x: b.left - o.left, y: b.top - o.top, w: b.width, h: b.height}; };"
         "return {width: window.innerWidth, height: window.innerHeight,"
         " rooms: (() => { " + ROOMS + " })(),"
         " panes: [...document.querySelectorAll('.pane')].map(p => { const t = p.querySelector('table.area'),"
         "   s = p.querySelector('.table-scroll');"
         "   return {name: p.dataset.pane, box: box(p), area: t ? {natural: {w: t.offsetWidth, h: t.offsetHeight},"
         "     content: box(s), drawn: box(t), cells: [...t.querySelectorAll('tbody td')].length} : null}; })};")


def resized(driver, argv, out):
    wait_for_panes(driver)
    out["before"] = driver.execute_script(BOXES)
    out["before"]["charts"] = chart_report(driver)
    driver.set_window_size(int(argv[6]), int(argv[7]))
    width = driver.execute_script("return window.innerWidth;")
    wait(driver, "return document.getElementById('dashboard').dataset.width === String(arguments[0]);", width)
    wait_for_panes(driver)
    out["after"] = driver.execute_script(BOXES)
    out["after"]["charts"] = chart_report(driver)
    driver.save_screenshot(argv[5])


# Every chart pane has drawn a plot laid out for the room its canvas has.
CHARTS_LAID = ("return [...document.querySelectorAll('.pane.chart-pane')].every(p => { const c = p.querySelector('canvas');"
               " if (!p.dataset.loaded || !c || !c.dataset.drawn) return false; const d = JSON.parse(c.dataset.drawn);"
               " return d.plot && Math.abs(d.plot.room[0] - c.clientWidth) < 1 && Math.abs(d.plot.room[1] - c.clientHeight) < 1; });")


def reshaped(driver, argv, out):
    wait_for_panes(driver)
    out["before"] = chart_report(driver)
    driver.execute_script(
        "document.querySelectorAll('.pane.chart-pane').forEach(p => {"
        " p.style.width = arguments[0] + 'px'; p.style.height = arguments[1] + 'px'; });",
        int(argv[6]), int(argv[7]))
    wait(driver, "const w = arguments[0]; return [...document.querySelectorAll('.pane.chart-pane canvas')]"
                 ".every(c => c.clientWidth < w);", int(argv[6]))
    wait(driver, CHARTS_LAID)
    out["after"] = chart_report(driver)
    driver.save_screenshot(argv[5])


def charts(driver, argv, out):
    folder = argv[7]
    wait_for_panes(driver)
    out["first"] = chart_report(driver)
    driver.save_screenshot(argv[5])
    with open(os.path.join(folder, "first.json.part"), "w") as f:
        json.dump(out["first"], f)
    os.rename(os.path.join(folder, "first.json.part"), os.path.join(folder, "first.json"))
    wait_for_file(os.path.join(folder, "go"))
    driver.refresh()
    wait_for_panes(driver)
    out["second"] = chart_report(driver)
    driver.save_screenshot(argv[6])


# Each card's lines as drawn: text, alignment, font size, gap above, and
# where the text's own ink box stands within the pane's box.
CARDS = ("return [...document.querySelectorAll('.pane.card')].map(p => { const b = p.getBoundingClientRect();"
         " return {name: p.dataset.pane, w: b.width, lines: [...p.querySelectorAll('.card-line')].map(l => {"
         "  const s = getComputedStyle(l), r = document.createRange(); r.selectNodeContents(l);"
         "  const t = r.getBoundingClientRect();"
         "  return {text: l.textContent, align: s.textAlign, size: parseFloat(s.fontSize), gap: parseFloat(s.marginTop),"
         "    left: t.left - b.left, right: b.right - t.right}; })}; });")


def run(argv, act, browsers=None):
    """Opens argv[2] in the main browser of browsers (of a set of its own
    when none), signs in as argv[3] with the password argv[4], lets
    act(driver, argv, out) go on and gives out."""
    global current
    current = browsers or Browsers(keep=False)
    out = {}
    try:
        current.visiting(argv[2])
        driver = current.get()
        driver.get(argv[2])
        out["first_title"] = driver.title
        out["first_form"] = bool(driver.find_elements(By.ID, "signin"))
        sign_in(driver, argv[3], argv[4])
        out["title"] = driver.title
        out["message"] = text_of(driver, "message")
        out["cookies"] = cookies(driver)
        out["address"] = driver.current_url
        act(driver, argv, out)
    except Exception as error:  # the report says what went wrong
        out["error"] = repr(error)
    finally:
        current.done()
    return out


TABLE = "document.querySelector('.pane[data-show=table]')"
PAGE = ("const p = " + TABLE + "; if (!p) return null; const s = p.querySelector('.table-scroll'),"
        " c = p.querySelector('tbody tr td');"
        "return {loaded: p.dataset.loaded || '', shown: p.querySelector('.rows-shown').textContent,"
        " first: c ? c.textContent : '', scrolled: s.scrollTop};")


def paging(driver, argv, out):
    wait_for_panes(driver)
    out["first"] = driver.execute_script(PAGE)
    for button in ("next", "prev"):
        driver.execute_script("const p = " + TABLE + "; const s = p.querySelector('.table-scroll');"
                              "s.scrollTop = s.scrollHeight; delete p.dataset.loaded;"
                              "p.querySelector('button." + button + "').click();")
        wait(driver, "return " + TABLE + ".dataset.loaded")
        out[button] = driver.execute_script(PAGE)
    driver.save_screenshot(argv[5])


def steps(driver, argv, out):
    command = argv[1]
    if command == "signin":
        # A reload of where the sign-in led only reads that page again.
        driver.refresh()
        out["reloaded"] = {"address": driver.current_url, "message": text_of(driver, "message")}
    if command == "charts":
        charts(driver, argv, out)
    if command == "widgets":
        widgets(driver, argv, out)
    if command == "chart-once":
        wait_for_panes(driver)
        out["first"] = chart_report(driver)
        out["named"] = named_report(driver)
        driver.save_screenshot(argv[5])
    if command == "chart-drag":
        wait_for_panes(driver)
        out["first"] = chart_report(driver)
        out["named"] = named_report(driver)
        driver.save_screenshot(argv[5])
        driver.execute_script(
            "document.querySelectorAll('.pane.chart-pane canvas').forEach(c => {"
            " const b = c.getBoundingClientRect(), x = b.left + b.width / 2, y = b.top + b.height / 2;"
            " const at = (type, dx, dy) => c.dispatchEvent(new PointerEvent(type, {bubbles: true, pointerId: 1,"
            "   clientX: x + dx, clientY: y + dy, button: 0, buttons: type === 'pointerup' ? 0 : 1}));"
            " at('pointerdown', 0, 0); at('pointermove', arguments[0], arguments[1]); at('pointerup', arguments[0], arguments[1]); });",
            float(argv[6]), float(argv[7]))
        out["dragged"] = chart_report(driver)
    if command == "cards":
        wait_for_panes(driver)
        out["cards"] = driver.execute_script(CARDS)
        driver.save_screenshot(argv[5])
    if command == "evaluated":
        evaluated(driver, argv, out)
    if command == "paging":
        paging(driver, argv, out)
    if command == "rooms":
        wait_for_panes(driver)
        out["rooms"] = driver.execute_script(ROOMS)
        driver.save_screenshot(argv[5])
    if command == "resized":
        resized(driver, argv, out)
    if command == "reshaped":
        reshaped(driver, argv, out)
    if command == "view":
        wait(driver, MESSAGE_PAGE + "const r = document.getElementById('dashboard');"
                     "if (!r || !r.dataset.ready) return false;"
                     "return [...document.querySelectorAll('.pane[data-show=table]')].every(p => p.dataset.loaded);")
        out["ready"] = driver.execute_script(
            "const r = document.getElementById('dashboard'); return r ? (r.dataset.ready || '') : '';")
        out["panes"] = driver.execute_script(
            "const c = document.querySelector('.canvas'); if (!c) return [];"
            "const o = c.getBoundingClientRect();"
            "return [...document.querySelectorAll('.pane')].map(p => { const b = p.getBoundingClientRect();"
            "return {name: p.dataset.pane, show: p.dataset.show, x: b.left - o.left, y: b.top - o.top,"
            " w: b.width, h: b.height, text: p.innerText}; });")
        out["header"] = driver.execute_script(
            "return [...document.querySelectorAll('table.frame thead th:not(.row-corner)')].map(t => t.textContent);")
        out["cells"] = driver.execute_script(
            "return [...document.querySelectorAll('table.frame tbody tr')].map(r =>"
            " [...r.querySelectorAll('td')].map(td => td.textContent));")
        out["header_colour"] = driver.execute_script(
            "const t = document.querySelector('table.frame thead th:not(.row-corner)');"
            "return t ? getComputedStyle(t).backgroundColor : '';")
        driver.save_screenshot(argv[5])
        out["screenshot"] = argv[5]


def run_mode(modes, doc, least):
    """The command line of a script whose steps are modes (by name): the
    step's report printed, or the script's doc when the line has fewer than
    least words or names no mode."""
    if len(sys.argv) < least or sys.argv[1] not in modes:
        print(doc)
        return 2
    print(json.dumps(run(sys.argv, modes[sys.argv[1]])))
    return 0


def act(argv):
    """What a step of this script does after the sign-in."""
    return steps


def main(argv):
    print(json.dumps(run(argv, act(argv))))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
