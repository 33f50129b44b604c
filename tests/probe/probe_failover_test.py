"""standora-probe --read on failovers as a capture holds them (scapy writes
the captures, the probe reads them as a user would): a silent failure, a
coup by a router nobody knew at priority 255, a preemption as real routers
send it (a coup from listen, the old router's hello in speak, the new one's
first active hello), a coup from standby, a resign, two routers saying
active at once, a router that skips hellos;
then the healthy network's capture as a baseline (--expect) against which
the coup raises unknown-router and unexpected-active; and baselines that
are unfit, each ending the probe with status 2 before it prints anything.
Usage: probe_failover_test.py STANDORA_PROBE. Exits 77 (skipped) without
scapy."""
import json
import os
from decimal import Decimal
import subprocess
import sys
import tempfile

from checks import FAILED, check

# Frame times as decimals, so the capture holds them to the microsecond.
T0 = Decimal(1797083541)


def run(probe, *args):
    r = subprocess.run([probe, *args], capture_output=True, text=True,
                       timeout=60)
    return r.returncode, r.stdout, r.stderr


def lines_of(stdout):
    return [json.loads(l) for l in stdout.splitlines()]


def main():
    probe = sys.argv[1]
    try:
        from scapy.all import Ether, IP, UDP, wrpcap
        from scapy.layers.hsrp import HSRP
    except ImportError:
        print("SKIPPED: scapy (python3-scapy) is not installed")
        return 77

    def hello(t, src, group, state, prio, opcode=0):
        f = (Ether(dst="01:00:5e:00:00:02")
             / IP(src=src, dst="224.0.0.2", ttl=1)
             / UDP(sport=1985, dport=1985)
             / HSRP(opcode=opcode, state=state, priority=prio, group=group,
                    hellotime=3, holdtime=10, virtualIP=f"10.0.{group}.1",
                    auth=b"s3cret\0\0"))
        f.time = T0 + Decimal(str(t))
        return f

    ACTIVE, STANDBY, SPEAK = 16, 8, 4
    COUP, RESIGN = 1, 2

    def healthy(group, until, a, b):
        return [f for s in range(0, until + 1, 3)
                for f in (hello(s, a, group, ACTIVE, 110),
                          hello(s + 0.001, b, group, STANDBY, 100))]

    with tempfile.TemporaryDirectory() as d:
        def capture(name, frames):
            path = os.path.join(d, name)
            wrpcap(path, sorted(frames, key=lambda f: f.time))
            return path

        # Group 1: the active router stops after its hello at 30 s; the
        # standby's hold time runs out and it says active at 40.012 s.
        silent = healthy(1, 30, "10.0.1.2", "10.0.1.3")
        silent += [hello(s, "10.0.1.3", 1, STANDBY, 100) for s in (33, 36, 39)]
        silent += [hello(s, "10.0.1.3", 1, ACTIVE, 100)
                   for s in (40.012, 43, 46)]
        code, out, err = run(probe, "--read", capture("silent.pcap", silent),
                             "--json")
        check("silent failure: exit status", (code, err), (0, ""))
        changes = [(l["from"], l["to"], l["how"], l["gap_ms"], l["new_router"])
                   for l in lines_of(out) if l["type"] == "event"
                   and l["event"] == "active-changed"]
        check("silent failure: about the hold time without an active router",
              changes, [(None, "10.0.1.2", None, None, False),
                        ("10.0.1.2", "10.0.1.3", "silent", 10012, False)])

        # Group 2: a router nobody knew takes over by a coup at 255; the
        # active one resigns 2 ms later and stands by.
        coup = healthy(2, 21, "10.0.2.2", "10.0.2.3")
        coup += [hello(21.5, "10.0.2.66", 2, ACTIVE, 255, COUP),
                 hello(21.502, "10.0.2.2", 2, ACTIVE, 110, RESIGN)]
        coup += [f for s in (24, 27, 30)
                 for f in (hello(s, "10.0.2.66", 2, ACTIVE, 255),
                           hello(s + 0.001, "10.0.2.2", 2, STANDBY, 110),
                           hello(s + 0.002, "10.0.2.3", 2, SPEAK, 100))]
        coup_path = capture("coup.pcap", coup)
        code, out, err = run(probe, "--read", coup_path, "--json")
        check("coup: exit status", code, 0)
        changes = [(l["from"], l["to"], l["how"], l["gap_ms"], l["new_router"])
                   for l in lines_of(out) if l["type"] == "event"
                   and l["event"] == "active-changed"]
        check("coup: taken over at once by a new router", changes,
              [(None, "10.0.2.2", None, None, False),
               ("10.0.2.2", "10.0.2.66", "coup", 0, True)])
        code, out, err = run(probe, "--read", coup_path)
        check("coup: the line for people", [
            l.split(" ", 1)[1] for l in out.splitlines()
            if "10.0.2.2 -> 10.0.2.66" in l],
            ["- v1 ipv4 group 2: active 10.0.2.2 -> 10.0.2.66 (coup), 0 ms "
             "without an active router, a new router"])

        # One change each, timed from the messages the routers sent: the
        # old router's message in another state (or its resign) to the new
        # one's first in state active.
        A, B, N = "10.0.4.30", "10.0.4.20", "10.0.4.10"
        cases = {
            # The preemption in the order three real routers sent it.
            "preemption as routers send it": [
                hello(37.0549, A, 4, ACTIVE, 110),
                hello(37.0755, N, 4, 2, 200, COUP),  # from listen
                hello(37.0869, A, 4, SPEAK, 110),
                hello(37.0915, N, 4, ACTIVE, 200)],
            "coup from standby": [
                hello(37.5, B, 4, STANDBY, 100, COUP),
                hello(37.5012, A, 4, SPEAK, 110),
                hello(37.5035, B, 4, ACTIVE, 100)],
            "resign": [
                hello(37.5, A, 4, ACTIVE, 110, RESIGN),
                hello(37.503, B, 4, ACTIVE, 100)],
            "two active, neither steps down": [
                hello(s, B, 4, ACTIVE, 100) for s in (37.5, 39.5, 42.5)]
            + [hello(s, A, 4, ACTIVE, 110) for s in (39, 42)],
        }
        expected = {
            "preemption as routers send it": (N, "coup", 4.6, True),
            "coup from standby": (B, "coup", 2.3, False),
            "resign": (B, "resign", 3, False),
            "two active, neither steps down": None,
        }
        for name, frames in cases.items():
            code, out, err = run(probe, "--read", capture(
                "case.pcap", healthy(4, 36, A, B) + frames), "--json")
            lines = lines_of(out)
            changes = [(l["from"], l["to"], l["how"], l["gap_ms"],
                        l["new_router"]) for l in lines
                       if l["type"] == "event"
                       and l["event"] == "active-changed"]
            first = (None, A, None, None, False)
            want = [first] if expected[name] is None else [
                first, (A, *expected[name])]
            check(f"{name}: one change, timed from the wire", changes, want)
        check("two active, neither steps down: a problem",
              [l["problem"] for l in lines
               if l["type"] == "event" and l["event"] == "problem"],
              ["two-active"])

        # Group 3: the active router skips a hello three times.
        skips = [hello(s, "10.0.3.2", 3, ACTIVE, 110)
                 for s in (0, 3, 9, 12, 18, 21, 27, 30)]
        code, out, err = run(probe, "--read", capture("skips.pcap", skips),
                             "--json")
        lines = lines_of(out)
        check("skips: hello-loss raised at the third",
              [(l["time"], l["detail"]) for l in lines
               if l["type"] == "event" and l.get("problem") == "hello-loss"],
              [("2026-12-12T13:52:48.000Z", "10.0.3.2 missed 3")])
        check("skips: counted in the group line",
              [(r["hellos"], r["hellos_missed"]) for l in lines
               if l["type"] == "group" for r in l["routers"]], [(8, 3)])

        # The healthy network as a baseline; the coup against it.
        code, out, err = run(probe, "--read", capture(
            "healthy.pcap", healthy(2, 21, "10.0.2.2", "10.0.2.3")), "--json")
        baseline = os.path.join(d, "baseline.jsonl")
        with open(baseline, "w") as f:
            f.write(out)
        code, out, err = run(probe, "--read", coup_path, "--json",
                             "--expect", baseline)
        check("baseline: exit status", (code, err), (0, ""))
        raised = [(l["problem"], l.get("detail")) for l in lines_of(out)
                  if l["type"] == "event" and l["event"] == "problem"]
        check("baseline: the coup is an unknown router, the wrong active",
              raised, [("unknown-router", "10.0.2.66"),
                       ("unexpected-active", "10.0.2.66 instead of 10.0.2.2")])
        check("baseline: the healthy capture raises nothing against itself",
              [l for l in lines_of(run(probe, "--read", os.path.join(
                  d, "healthy.pcap"), "--json", "--expect", baseline)[1])
               if l["type"] == "event" and l["event"] == "problem"], [])

        # Unfit baselines: status 2, one line naming the file and line,
        # nothing on stdout.
        unfit = {
            "not JSON": ('{"type": "group"\n', ":1: not JSON"),
            "a group line short of keys": (
                '{"type": "hello"}\n{"type": "group", "interface": "-"}\n',
                ':2: a group line needs "version"'),
        }
        for what, (text, where) in unfit.items():
            path = os.path.join(d, "unfit.jsonl")
            with open(path, "w") as f:
                f.write(text)
            code, out, err = run(probe, "--read", coup_path, "--expect", path)
            check(f"unfit baseline, {what}", (code, out, err),
                  (2, "", f"standora-probe: {path}{where}\n"))
        missing = os.path.join(d, "missing.jsonl")
        code, out, err = run(probe, "--read", coup_path, "--expect", missing)
        check("missing baseline", (code, out, err.startswith(
            f"standora-probe: {missing}: cannot open it")), (2, "", True))

    print(f"probe failovers: {len(FAILED)} failed")
    return 1 if FAILED else 0


if __name__ == "__main__":
    sys.exit(main())
