#!/usr/bin/env python3
"""The probe's page with 1,000 groups: the probe on lo (`-i lo --listen`),
HSRP version 2 hellos of 1,000 groups (an active and a standby router
each) sent to 224.0.0.102 on loopback only, once each; then the size of
/api/groups, and headless Chromium loading the page until its table holds
every group (5 trials, a fresh page each: median and spread, wall clock
from the request to the last row drawn). Usage: page_bench.py BUILD_DIR.
Run with /usr/bin/python3 (Debian's selenium)."""
import json
import os
import socket
import statistics
import struct
import subprocess
import sys
import time
import urllib.request

from selenium import webdriver
from selenium.webdriver.chrome.options import Options

GROUPS = 1000


def log(*a):
    print(*a, file=sys.stderr, flush=True)


def group_state(group, state, priority, ident):
    tlv = bytes([1, 40, 2, 0, state, 4]) + struct.pack(">H", group)
    tlv += bytes([0, 0, 0x0c, 0x9f, 0xf0, ident])
    tlv += struct.pack(">III", priority, 3000, 10000)
    tlv += bytes([10, group >> 8, group & 0xFF, 1]) + bytes(12)
    return tlv


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    probe = subprocess.Popen(
        [os.path.join(build, "probe", "standora-probe"), "-i", "lo",
         "--listen", f"127.0.0.1:{port}"],
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    url = f"http://127.0.0.1:{port}"
    try:
        for _ in range(100):
            try:
                urllib.request.urlopen(url + "/api/groups", timeout=1).read()
                break
            except OSError:
                time.sleep(0.1)
        routers = []
        for address in ("127.0.0.2", "127.0.0.3"):
            r = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
            r.bind((address, 0))
            r.setsockopt(socket.IPPROTO_IP, socket.IP_MULTICAST_IF,
                         socket.inet_aton("127.0.0.1"))
            routers.append(r)
        for g in range(1, GROUPS + 1):
            routers[0].sendto(group_state(g, 6, 110, 1), ("224.0.0.102", 1985))
            routers[1].sendto(group_state(g, 5, 100, 2), ("224.0.0.102", 1985))
            if g % 100 == 0:
                time.sleep(0.01)
        time.sleep(1)
        body = urllib.request.urlopen(url + "/api/groups", timeout=10).read()

        held = len(json.loads(body)["groups"])
        options = Options()
        for arg in ("--headless=new", "--no-sandbox", "--window-size=1280,900",
                    "--disable-dev-shm-usage"):
            options.add_argument(arg)
        d = webdriver.Chrome(options=options)
        seconds = []
        try:
            for trial in range(5):
                d.get("about:blank")
                start = time.monotonic()
                d.get(url + "/")
                while d.execute_script(
                        "return document.querySelectorAll("
                        "'#groups tbody tr').length;") < held:
                    time.sleep(0.005)
                seconds.append(time.monotonic() - start)
                log(f"  trial {trial + 1}: {seconds[-1]:.3f} s")
        finally:
            d.quit()
    finally:
        probe.terminate()
        probe.wait(timeout=30)
    print(f"| page with {held:,} groups | |")
    print("|---|---|")
    print(f"| /api/groups | {len(body):,} bytes ({len(body) / held:,.0f} a group) |")
    print(f"| first full render in headless Chromium, median of 5 | "
          f"{statistics.median(seconds):.3f} s (from {min(seconds):.3f} to "
          f"{max(seconds):.3f}) |")


if __name__ == "__main__":
    main()
