"""Real HSRP traffic end to end: two network namespaces made here, "routers"
and "monitor", joined by a veth pair; scapy puts scenarios on the wire from
the routers' side; the real standora binary runs offscreen in the monitor
namespace and is driven as a user drives it (clicks on its controls) through
the test probe plugin, which also reads its windows.
Usage: e2e_test.py STANDORA PLUGIN_PATH. Needs root; exits 77 (skipped)
otherwise."""
import os
import subprocess
import sys
import time

from field_support import PY, Program, Segment, Verdicts

TAG = str(os.getpid())
VERDICTS = Verdicts()
check = VERDICTS.check


def wait_rows(program, count):
    """Dumps until the log holds `count` rows (or 20 s have passed)."""
    deadline = time.monotonic() + 20
    while True:
        w = program.command("dump")
        if len(w["lvState"]["rows"]) >= count or time.monotonic() > deadline:
            return w


def panel(w):
    return [w[n]["text"] for n in ("stCycle", "stSource", "stState", "stHello",
                                  "stHold", "stPrio", "stGroup", "stAuth", "stVIP")]


def main():
    binary, plugins = sys.argv[1], sys.argv[2]
    if os.geteuid() != 0:
        print("SKIPPED: network namespaces need root")
        return 77
    if subprocess.run([PY, "-c", "import scapy.layers.hsrp"]).returncode != 0:
        print("SKIPPED: scapy (python3-scapy) is not installed")
        return 77

    program = None
    with Segment(TAG) as segment:
        try:
            send = segment.send
            program = Program(segment, binary, plugins)
            w = program.command("dump")
            check("interface list", w["cbxIf"]["items"], ["10.198.0.2"])
            check("interface box fixed", w["cbxIf"]["enabled"], False)
            program.click("CheckBox1")
            w = program.click("btnStart")
            check("receiving", (w["btnStart"]["enabled"], w["btnStop"]["enabled"]),
                  (False, True))
            check("list shown", w["frmTracking"]["visible"], True)
            time.sleep(0.3)  # the membership is joined before anything is sent

            send("election")
            w = wait_rows(program, 4)
            check("election states", [r[2] for r in w["lvState"]["rows"]],
                  ["speak", "speak", "standby", "active"])
            check("election panel", panel(w),
                  ["4", "10.198.0.11", "active", "3 sec.", "10 sec.", "110", "1",
                   "cisco", "10.198.0.254"])
            check("election row", w["lvState"]["rows"][1][1:],
                  ["10.198.0.12", "speak", "3", "10", "100", "1", "cisco",
                   "10.198.0.254"])

            send("coup")
            w = wait_rows(program, 5)
            check("coup", panel(w)[1:3] + [panel(w)[5]], ["10.198.0.13", "active", "200"])
            send("resign")
            w = wait_rows(program, 6)
            check("resign", panel(w)[:3], ["6", "10.198.0.11", "active"])

            send("short")
            w = wait_rows(program, 7)
            check("16-byte message", panel(w),
                  ["7", "10.198.0.12", "standby", "3 sec.", "10 sec.", "100", "1",
                   "cisco", ""])

            send("groups")
            w = wait_rows(program, 9)
            check("groups", [(r[6], r[8]) for r in w["lvState"]["rows"][-2:]],
                  [("2", "10.198.2.254"), ("3", "10.198.3.254")])

            send("md5")
            w = wait_rows(program, 10)
            check("MD5 extension", panel(w),
                  ["10", "10.198.0.11", "active", "3 sec.", "10 sec.", "110", "1",
                   "", "10.198.0.254"])

            send("oddauth")
            w = wait_rows(program, 11)
            check("authentication shown literally", w["stAuth"]["text"],
                  "a&b\u263a\u2302")
            check("authentication in the log", w["lvState"]["rows"][-1][7],
                  "a&b\u263a\u2302")

            w = program.click("rbActive")
            check("mode change empties the panel", panel(w), [""] * 9)
            send("standby")
            send("speak")
            w = wait_rows(program, 12)
            check("filter Active", [r[2] for r in w["lvState"]["rows"][-1:]], ["speak"])
            check("counter after the mode change", w["stCycle"]["text"], "1")

            w = program.click("btnStop")
            check("stopped", (w["btnStart"]["enabled"], w["btnStop"]["enabled"]),
                  (True, False))
            program.click("btnClose")
            check("closed cleanly", program.proc.wait(timeout=20), 0)
            program = None
        finally:
            if program is not None:
                program.close()
    return VERDICTS.summary("e2e")


if __name__ == "__main__":
    sys.exit(main())
