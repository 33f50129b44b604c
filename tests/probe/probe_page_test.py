"""standora-probe's page in a real browser: headless Chromium driven by
Selenium against the probe on lo (`-i lo --listen 127.0.0.1:PORT`), HSRP
version 1 hellos sent to 224.0.0.2 on loopback only (IP_MULTICAST_IF
127.0.0.1, from 127.0.0.2 to 127.0.0.4; a bounded number). Checked: the
page shows the groups; a coup changes the active router on the page
without a reload; a problem (two active routers) appears, the title counts
it, and it clears; an authentication text that is markup shows as those
characters and makes no element; the routers of a chosen group; the probe
stopped, the page says so, and started again, the page follows it again;
the browser's console holds no error; the page by keyboard alone (Tab to a
group, Enter for its routers, the focus drawn), readable text (WCAG
contrast 4.5) in the light and the dark scheme, a phone's width without a
sideways page and with the columns a glance needs on screen, larger text
on a wall screen. `STANDORA_PAGE_SCREENSHOT=FILE`
saves the page as it stands after the coup.
Usage: probe_page_test.py STANDORA_PROBE. Exits 77 (skipped) without
chromium, its driver or python3-selenium."""
import os
import shutil
import socket
import subprocess
import sys
import time

from checks import FAILED, check
import glbp_frames
from loopback import Router, free_port, wait_for_port

try:
    from selenium import webdriver
    from selenium.webdriver.chrome.options import Options
    from selenium.webdriver.common.action_chains import ActionChains
    from selenium.webdriver.common.by import By
    from selenium.webdriver.common.keys import Keys
    from selenium.common.exceptions import StaleElementReferenceException
except ImportError:
    webdriver = None


class Probe:
    def __init__(self, binary, port):
        # Without CAP_NET_RAW, as an ordinary user runs it: the page is told
        # the groups' problems of HSRP and GLBP on loopback, not that nobody
        # announced a coup there (no host hears ARP on lo).
        drop = (["setpriv", "--bounding-set", "-net_raw", "--inh-caps",
                 "-net_raw"] if os.geteuid() == 0 else [])
        self.proc = subprocess.Popen(
            drop + [binary, "-i", "lo", "--listen", f"127.0.0.1:{port}",
                    "--name", "lab-1"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_for_port(port)

    def stop(self):
        self.proc.terminate()
        self.proc.wait(timeout=30)


def until(what, test, seconds=15):
    """Polls `test` until it holds (or the time is up); checks it then."""
    deadline = time.monotonic() + seconds
    while True:
        try:
            ok = bool(test())
        except Exception:  # the page is being redrawn
            ok = False
        if ok or time.monotonic() > deadline:
            check(what, ok, True)
            return ok
        time.sleep(0.2)


def click(d, css, index=0):
    """Clicks the `index`th element that `css` selects. The page redraws
    its tables as the probe's stream says (at least every 5 s), so an
    element found may be gone by the click: found again then."""
    for _ in range(10):
        try:
            d.find_elements(By.CSS_SELECTOR, css)[index].click()
            return
        except (StaleElementReferenceException, IndexError):
            time.sleep(0.1)
    check(f"{css} can be clicked", False, True)


def rows(d, table):
    return [[td.text for td in tr.find_elements(By.TAG_NAME, "td")]
            for tr in d.find_elements(By.CSS_SELECTOR, f"#{table} tbody tr")]


def group_row(d, group):
    for r in rows(d, "groups"):
        if r[3] == str(group):
            return r
    return None


# Columns of the groups table.
ACTIVE, STANDBY, PROBLEMS = 5, 6, 7


def main():
    binary = sys.argv[1]
    if webdriver is None or shutil.which("chromedriver") is None:
        print("SKIPPED: chromium, chromium-driver or python3-selenium missing")
        return 77
    port = free_port()
    probe = Probe(binary, port)
    options = Options()
    for arg in ("--headless=new", "--no-sandbox", "--window-size=1280,900",
                "--disable-dev-shm-usage"):
        options.add_argument(arg)
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    d = webdriver.Chrome(options=options)
    try:
        scenario(d, binary, port, probe)
        # While the probe was away, only the stream's reconnecting.
        errors = [e["message"] for e in d.get_log("browser")
                  if e["level"] == "SEVERE" and not (
                      "/events" in e["message"] and
                      "ERR_CONNECTION_REFUSED" in e["message"])]
        check("the console holds no other error", errors, [])
    finally:
        d.quit()
        probe.stop()
    print(f"probe page: {len(FAILED)} failed")
    return 1 if FAILED else 0


def scenario(d, binary, port, probe):
    a, b, c = Router("127.0.0.2"), Router("127.0.0.3"), Router("127.0.0.4")
    d.get(f"http://127.0.0.1:{port}/")
    until("the page follows the probe", lambda: d.find_element(
        By.ID, "status").text == "Live: following the probe.")
    a.hello(16, 110)
    b.hello(8, 100)
    until("the group, its active and standby router", lambda: group_row(
        d, 1)[ACTIVE:STANDBY + 1] == ["127.0.0.2", "127.0.0.3"])
    d.execute_script("window.stillThisPage = true;")

    # A coup: the page follows without a reload.
    b.hello(16, 120, opcode=1)
    a.hello(4, 110, opcode=2)
    until("a coup changes the active router on the page", lambda: group_row(
        d, 1)[ACTIVE] == "127.0.0.3")
    check("without a reload", d.execute_script(
        "return window.stillThisPage === true;"), True)
    until("the coup among the newest events", lambda: any(
        "(coup)" in r[3] for r in rows(d, "events")[:3]))
    shot = os.environ.get("STANDORA_PAGE_SCREENSHOT")
    if shot:
        d.save_screenshot(shot)

    # Two routers active in group 2 for longer than a hello time (3 s).
    for _ in range(3):
        a.hello(16, 100, group=2)
        c.hello(16, 90, group=2)
        time.sleep(1.5)
    until("a problem stands out on the page", lambda: "two-active" in
          group_row(d, 2)[PROBLEMS], seconds=20)
    check("the title names the probe and counts the groups with a problem",
          d.title,
          f"Standora on lab-1 ({socket.gethostname()}): 1 group with a problem")
    check("so does the heading", d.find_element(By.TAG_NAME, "h1").text,
          f"Standora on lab-1 ({socket.gethostname()})")
    c.hello(8, 90, group=2)
    until("and clears", lambda: group_row(d, 2)[PROBLEMS] == "none",
          seconds=20)

    # Markup as an authentication text: shown as its characters.
    markup = b"<b>x</b>"
    c.hello(8, 90, group=2, auth=markup)
    click(d, "#groups tbody tr button", 1)
    until("the routers of the chosen group", lambda: [
        r[0] for r in rows(d, "routers")] == ["127.0.0.2", "127.0.0.4"])
    until("markup from a router shows as text", lambda: 'text "<b>x</b>"' in
          [r[3] for r in rows(d, "routers")])
    check("and makes no element", d.execute_script(
        "return document.querySelectorAll('b').length;"), 0)
    # Who answers for the chosen group's address: nobody heard here (the
    # probe has no packet socket), and the page says so.
    until("the chosen group's address and who answers for it",
          lambda: rows(d, "addresses") == [["10.0.2.1", "none heard"]])

    forwarders(d, a, b)
    # Group 1's routers heard again (the coup was long enough ago that
    # their hold time may have run out): its routers' table has rows.
    b.hello(16, 120)
    a.hello(8, 110)
    usability(d)
    check("the console holds no error", [
        e["message"] for e in d.get_log("browser") if e["level"] == "SEVERE"],
        [])

    # The probe goes away, and comes back.
    probe.stop()
    until("the page says the probe cannot be reached", lambda: d.find_element(
        By.ID, "status").text == "The probe cannot be reached; trying again…")
    probe.proc = Probe(binary, port).proc
    until("and follows it again by itself", lambda: d.find_element(
        By.ID, "status").text == "Live: following the probe.", seconds=30)
    a.hello(16, 110, group=3)
    until("what the new probe hears", lambda: group_row(d, 3) is not None and
          len(rows(d, "groups")) == 1)


def forwarders(d, a, b):
    """A GLBP group (7): its forwarders under its routers, a move followed
    live; the table only for a group that has forwarders."""
    A, B = "127.0.0.2", "127.0.0.3"
    G = glbp_frames

    def pair(a_mine, b_mine):
        a.glbp(G.message(7, A, G.ACTIVE, 110, "10.0.7.1", a_mine))
        b.glbp(G.message(7, B, G.STANDBY, 100, "10.0.7.1", b_mine))

    pair((1, 2), (3, 4))
    until("the GLBP group, its gateway and standby", lambda: group_row(
        d, 7)[:1] + group_row(d, 7)[ACTIVE:STANDBY + 1] == [
        "GLBP", A, B])
    section = d.find_element(By.ID, "forwarders-section")
    check("no forwarders table for an HSRP group", section.is_displayed(),
          False)
    click(d, "button[aria-label='Routers of lo GLBP IPv4 group 7']")
    until("the forwarders of the chosen group", lambda: [
        r[:3] + r[5:] for r in rows(d, "forwarders")] == [
        ["1", "00:07:b4:00:07:01", A, B, "0"],
        ["2", "00:07:b4:00:07:02", A, B, "0"],
        ["3", "00:07:b4:00:07:03", B, A, "0"],
        ["4", "00:07:b4:00:07:04", B, A, "0"]])
    b.glbp(G.message(7, B, G.STANDBY, 100, "10.0.7.1", (4,)))
    a.glbp(G.message(7, A, G.ACTIVE, 110, "10.0.7.1", (1, 2, 3)))
    until("a forwarder that moves, without a reload", lambda: rows(
        d, "forwarders")[2][2:] == [A, "100", "167", B, "1"])
    until("and its move among the events", lambda: any(
        r[2] == "forwarder-moved" and r[3].startswith(
            f"forwarder 3 {B} → {A}, gap ") for r in rows(d, "events")))


# WCAG's contrast ratio of each selector's text against the first opaque
# background behind it, and the page's own background luminance. The first
# group's row is marked as having a problem in the same script, so that no
# render of the page comes between.
CONTRAST = """
const tr = document.querySelector('#groups tbody tr');
tr.classList.add('problem');
tr.querySelector('td:nth-child(8)').classList.add('problems');
const rgb = (s) => s.match(/[\\d.]+/g).map(Number);
const lum = (c) => {
  const [r, g, b] = c.slice(0, 3).map((v) => {
    v /= 255;
    return v <= 0.03928 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4);
  });
  return 0.2126 * r + 0.7152 * g + 0.0722 * b;
};
const behind = (el) => {
  for (; el; el = el.parentElement) {
    const c = rgb(getComputedStyle(el).backgroundColor);
    if (c.length < 4 || c[3] > 0) return c;
  }
  return [255, 255, 255];
};
const ratios = {};
for (const selector of arguments[0]) {
  const el = document.querySelector(selector);
  const [hi, lo] = [lum(rgb(getComputedStyle(el).color)), lum(behind(el))]
      .sort((x, y) => y - x);
  ratios[selector] = (hi + 0.05) / (lo + 0.05);
}
return {ratios: ratios, page: lum(behind(document.body))};
"""

# Text that must stay readable in either scheme.
READABLE = ["#status", "#groups td", "#groups caption", "#groups thead th",
            "#groups td.none", "#groups tr.problem td.problems",
            "#routers td", "#events td"]


def usability(d):
    """The page as people use it: by keyboard alone, in dark and light,
    on a phone and on a wall screen."""
    # Keyboard: from the top of the page, Tab reaches a group's button and
    # Enter shows its routers; the focus is visible.
    d.execute_script("document.activeElement.blur(); window.scrollTo(0, 0);")
    target = "Routers of lo HSRP v1 IPv4 group 1"
    actions = ActionChains(d)
    reached = False
    # Read in the page itself: the element may be redrawn meanwhile.
    focused = ("return [document.activeElement.getAttribute('aria-label'), "
               "getComputedStyle(document.activeElement).outlineStyle];")
    for _ in range(20):
        actions.send_keys(Keys.TAB).perform()
        if d.execute_script(focused)[0] == target:
            reached = True
            break
    check("Tab reaches the button of group 1", reached, True)
    if reached:
        check("the focus is drawn", d.execute_script(focused)[1], "solid")
        # The page redraws its tables with every change and every 5 s: the
        # keyboard keeps its place.
        d.execute_script("render();")
        check("the focus survives a redraw", d.execute_script(focused),
              [target, "solid"])
        actions.send_keys(Keys.ENTER).perform()
        until("Enter shows the routers of group 1", lambda: d.find_element(
            By.ID, "routers-of").text == "Routers of lo HSRP v1 IPv4 group 1:"
            and len(rows(d, "routers")) == 2)

    # Light and dark, as the user's setting says.
    for scheme, dark in (("light", False), ("dark", True)):
        d.execute_cdp_cmd("Emulation.setEmulatedMedia", {"features": [
            {"name": "prefers-color-scheme", "value": scheme}]})
        seen = d.execute_script(CONTRAST, READABLE)
        check(f"{scheme}: the page is {scheme}",
              seen["page"] < 0.1 if dark else seen["page"] > 0.8, True)
        for selector in READABLE:
            check(f"{scheme}: {selector} readable (contrast >= 4.5)",
                  seen["ratios"][selector] >= 4.5, True)
    d.execute_cdp_cmd("Emulation.setEmulatedMedia", {"features": []})

    # A phone: the page itself never scrolls sideways, and the columns a
    # glance needs are on the screen without scrolling the table.
    d.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
        "width": 390, "height": 844, "deviceScaleFactor": 3, "mobile": True})
    try:
        check("phone: the page fits its width", d.execute_script(
            "return document.documentElement.scrollWidth <= innerWidth;"),
            True)
        for column, name in ((1, "protocol"), (4, "group"),
                             (ACTIVE + 1, "active router"),
                             (PROBLEMS + 1, "problems")):
            right = d.execute_script(
                "return document.querySelector('#groups tbody tr "
                f"td:nth-child({column})').getBoundingClientRect().right;")
            check(f"phone: the {name} column on the screen", right <= 390,
                  True)
        size = d.execute_script("return parseFloat(getComputedStyle("
                                "document.querySelector('#groups td')).fontSize);")
        check("phone: table text at least 12 px", size >= 12, True)
        # A wall screen: larger text.
        d.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": 3840, "height": 2160, "deviceScaleFactor": 1,
            "mobile": False})
        size = d.execute_script("return parseFloat(getComputedStyle("
                                "document.querySelector('#groups td')).fontSize);")
        check("wall screen: table text at least 20 px", size >= 20, True)
    finally:
        d.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})


if __name__ == "__main__":
    sys.exit(main())
