"""The Standby Groups window end to end: scapy puts version 1 (plain, MD5,
advertise), version 2 over IPv4 and version 2 over IPv6 hellos, VRRP
advertisements and GLBP messages on a veth pair between two network
namespaces made here; the real standora runs in
the monitor namespace on a real X server (Xvfb) with the accessibility bus,
is driven through the test probe plugin (Start, Ctrl+G), and its Standby
Groups window is read back as a screen reader reads it (AT-SPI).
Usage: e2e_groups_test.py STANDORA PLUGIN_PATH. Needs root; exits 77
(skipped) otherwise or when a tool is missing."""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

from field_support import HERE, PY, Program, Segment, Verdicts

TAG = str(os.getpid())
VERDICTS = Verdicts()
check = VERDICTS.check
READER = os.path.join(HERE, "atspi_tables.py")
BUS_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"

GROUPS, EVENTS = "Standby groups", "Events"
# Columns of the groups table.
PROTOCOL, VERSION, GROUP, VIP, ACTIVE, STANDBY, ROUTERS, AUTH, PROBLEMS = (
    1, 2, 3, 4, 5, 6, 7, 10, 12)


class Desktop:
    """Xvfb, a session bus and the accessibility bus, all inside the
    monitor namespace (the buses' sockets are the namespace's own)."""

    def __init__(self, segment):
        self.ns = segment.monitor
        self.procs = []
        self.runtime = tempfile.mkdtemp()
        os.chmod(self.runtime, 0o700)
        self.env = dict(os.environ,
                        XDG_RUNTIME_DIR=self.runtime, QT_QPA_PLATFORM="xcb",
                        QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                        NO_AT_BRIDGE="0")
        self.env.pop("QT_QPA_PLATFORM_PLUGIN_PATH", None)

    def spawn(self, *args, **kw):
        p = subprocess.Popen(["ip", "netns", "exec", self.ns, *args],
                             env=self.env, **kw)
        self.procs.append(p)
        return p

    def __enter__(self):
        # A display number that is free, chosen by the server itself.
        x = self.spawn("Xvfb", "-displayfd", "1", "-screen", "0",
                       "1280x1024x24", "-nolisten", "tcp",
                       stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                       text=True)
        self.env["DISPLAY"] = ":" + x.stdout.readline().strip()
        for _ in range(100):
            if subprocess.run(["ip", "netns", "exec", self.ns, "xdpyinfo"],
                              env=self.env, capture_output=True).returncode == 0:
                break
            time.sleep(0.1)
        bus = os.path.join(self.runtime, "bus")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = f"unix:path={bus}"
        self.spawn("dbus-daemon", "--session", "--nofork",
                   f"--address=unix:path={bus}", stdout=subprocess.DEVNULL)
        for _ in range(100):
            if os.path.exists(bus):
                break
            time.sleep(0.05)
        self.spawn(BUS_LAUNCHER, "--launch-immediately",
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(1.0)
        return self

    def __exit__(self, *exc):
        for p in reversed(self.procs):
            if p.poll() is None:
                p.terminate()
                try:
                    p.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    p.kill()
        shutil.rmtree(self.runtime, ignore_errors=True)

    def tables(self):
        out = subprocess.run(
            ["ip", "netns", "exec", self.ns, PY, READER, "standora", GROUPS,
             EVENTS], env=self.env, capture_output=True, text=True,
            timeout=30).stdout
        try:
            return json.loads(out)
        except ValueError:
            return {}


def wait_for(desktop, what, test, seconds=20):
    """Reads the tables until `test(tables)` holds; checks it then."""
    deadline = time.monotonic() + seconds
    while True:
        t = desktop.tables()
        ok = False
        try:
            ok = bool(test(t))
        except (KeyError, IndexError):
            pass
        if ok or time.monotonic() > deadline:
            check(what, ok, True)
            if not ok:
                print("  tables:", json.dumps(t)[:1000], "...",
                      json.dumps(t)[-1500:])
            return t
        time.sleep(0.3)


def row(t, version, group, protocol="HSRP"):
    for r in t[GROUPS]:
        if (r[PROTOCOL], r[VERSION], r[GROUP]) == (protocol, version, group):
            return r
    raise KeyError(group)


def active_changes(t, group):
    return [r[3] for r in t[EVENTS]
            if r[2] == "active-changed" and r[1] == group]


def main():
    binary, plugins = sys.argv[1], sys.argv[2]
    if os.geteuid() != 0:
        print("SKIPPED: network namespaces need root")
        return 77
    for tool in ("Xvfb", "dbus-daemon", "xdpyinfo"):
        if shutil.which(tool) is None:
            print(f"SKIPPED: {tool} is not installed")
            return 77
    if not os.path.exists(BUS_LAUNCHER):
        print("SKIPPED: at-spi2-core is not installed")
        return 77
    for module in ("scapy.layers.hsrp", "pyatspi"):
        if subprocess.run([PY, "-c", f"import {module}"]).returncode != 0:
            print(f"SKIPPED: python module {module} is not installed")
            return 77

    with Segment(TAG) as segment, Desktop(segment) as desktop:
        program = Program(segment, binary, plugins, desktop.env)
        try:
            scenario(segment, desktop, program)
            program.click("btnStop")
            program.click("btnClose")
            check("closed cleanly", program.proc.wait(timeout=20), 0)
        finally:
            program.close()
    return VERDICTS.summary("e2e groups")


def scenario(segment, desktop, program):
    send = segment.send
    program.click("btnStart")
    w = program.key("frmMain", "Ctrl+G")
    check("Ctrl+G opens the window", w["frmGroups"]["visible"], True)
    check("title", w["frmGroups"]["title"], "Standby Groups")
    check("every channel listens", w["lblStatus"]["text"],
          "Listening on m0 for HSRP version 1, version 2 IPv4 and version 2 "
          "IPv6, VRRP and CARP IPv4 and IPv6, GLBP IPv4 and IPv6, and what "
          "the hosts are told (ARP, Neighbor Discovery).")
    time.sleep(0.3)  # the memberships are joined before anything is sent

    send("election")
    send("advertise")
    t = wait_for(desktop, "v1 group: active and standby", lambda t: row(
        t, "1", "1")[VIP:STANDBY + 1] == ["10.198.0.254", "10.198.0.11",
                                          "10.198.0.12"])
    send("md5")
    t = wait_for(desktop, "v1 MD5: the active router's key, mismatch shown",
                 lambda t: row(t, "1", "1")[AUTH] == "MD5 key 1" and
                 "auth-mismatch" in row(t, "1", "1")[PROBLEMS])
    check("advertise names no group", len(t[GROUPS]), 1)

    send("v2ipv4")
    wait_for(desktop, "v2 IPv4 group", lambda t: row(t, "2", "20")[
        VIP:STANDBY + 1] == ["10.198.0.20", "10.198.0.11", "10.198.0.12"])

    send("v6pair")
    wait_for(desktop, "v2 IPv6 group", lambda t: row(t, "2 IPv6", "30")[
        VIP:STANDBY + 1] == ["2001:db8::1", "fe80::11", "fe80::12"])
    send("v6coup")
    wait_for(desktop, "after the coup", lambda t: row(t, "2 IPv6", "30")[
        ACTIVE:STANDBY + 1] == ["fe80::12", "fe80::11"])
    send("v6back")
    t = wait_for(desktop, "and back", lambda t: row(t, "2 IPv6", "30")[
        ACTIVE:STANDBY + 1] == ["fe80::11", "fe80::12"])
    # Each coup with its gap in milliseconds, whatever the wire took.
    check("both failovers in the events", [re.sub(
        r", (\d+ ms|\d+\.\d{3} s) without", ", N ms without", c) for c in active_changes(
        t, "m0 v2 IPv6 group 30")],
        ["active none → fe80::11",
         "fe80::12 active after fe80::11 (coup), N ms without an active "
         "router, a new router",
         "fe80::11 active after fe80::12 (coup), N ms without an active "
         "router, a new router"])

    send("v6split")
    wait_for(desktop, "two actives shown", lambda t: "two-active" in row(
        t, "2 IPv6", "30")[PROBLEMS])
    send("v6heal")
    t = wait_for(desktop, "and cleared", lambda t: "two-active" not in row(
        t, "2 IPv6", "30")[PROBLEMS] and row(t, "2 IPv6", "30")[
            STANDBY] == "fe80::12")
    check("the clearing in the events", any(
        r[2] == "problem-cleared" and r[3] == "two-active cleared"
        for r in t[EVENTS]), True)
    check("three groups in all", len(t[GROUPS]), 3)

    # VRRP on a raw socket (the program runs as root here): the master, its
    # backups not heard, a preemption in VRRP's words.
    send("vrrp")
    wait_for(desktop, "VRRP VRID 51: its master", lambda t: row(
        t, "3", "51", "VRRP")[VIP:STANDBY + 1] == [
            "10.198.0.100", "10.198.0.11", "backups not heard"])
    send("vrrppreempt")
    t = wait_for(desktop, "VRRP: B preempts A", lambda t: row(
        t, "3", "51", "VRRP")[ACTIVE] == "10.198.0.12")
    check("the preemption in VRRP's words",
          active_changes(t, "m0 VRRP v3 VRID 51"),
          ["master none → 10.198.0.11",
           "10.198.0.12 master after 10.198.0.11 (preempt), 0 ms without a "
           "master, a new router"])

    # GLBP, unprivileged like HSRP: the gateway and its standby, and a
    # forwarder that moves.
    send("glbp")
    wait_for(desktop, "GLBP group 40: gateway and standby", lambda t: row(
        t, "1", "40", "GLBP")[VIP:STANDBY + 1] == [
            "10.198.0.140", "10.198.0.11", "10.198.0.12"])
    # B lets it go, then A takes it: the gap is the time between the two
    # messages on the wire.
    send("glbpmove")
    wait_for(desktop, "GLBP: forwarder 3 moves to A", lambda t: any(
        r[1] == "m0 GLBP group 40" and re.fullmatch(
            r"forwarder 3 10\.198\.0\.12 → 10\.198\.0\.11, gap "
            r"\d+(\.\d{3})? ms", r[3]) for r in t[EVENTS]))


if __name__ == "__main__":
    sys.exit(main())
