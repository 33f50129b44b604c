"""standora-probe --read of a trunk's and of remote mirrors' captures that
scapy writes: the same HSRP group number on several VLANs (802.1Q, QinQ) is
one group per VLAN; hellos mirrored in ERSPAN (types I, II, III, IPv4 and
IPv6 outside), Ethernet over GRE, VXLAN (its own port and one --mirror
names) and TZSP are heard on a segment per mirror session, the inner
frame's tags after it, a failover timed inside one (by an ERSPAN type III
switch's own time stamps where their granularity tells their unit); a second mirror of the
same VLAN from another switch is a segment of its own; a baseline names
segments the same way; what is refused is counted by reason and nothing
else is lost.
Usage: probe_segments_test.py STANDORA_PROBE. Exits 77 (skipped) without
scapy."""
import json
import os
import subprocess
import sys
import tempfile
from decimal import Decimal

from checks import FAILED, check

T0 = Decimal(1797083541)


def main():
    probe = sys.argv[1]
    try:
        from scapy.all import Raw, wrpcap
        import mirror_frames as m
    except ImportError:
        print("SKIPPED: scapy (python3-scapy) is not installed")
        return 77

    def at(t, frame):
        frame.time = T0 + Decimal(str(t))
        return frame

    def steady(wrap, vlans=(), qinq=False, until=72):
        """Group 10: 10.0.0.2 active, 10.0.0.3 standby, a hello each every
        3 s (25 each up to 72 s)."""
        return [at(s + d, wrap(m.hsrp(src, 10, state, prio, vlans, qinq)))
                for s in range(0, until + 1, 3)
                for d, src, state, prio in ((0, "10.0.0.2", m.ACTIVE, 110),
                                            (0.001, "10.0.0.3", m.STANDBY,
                                             100))]

    def plain(f):
        return f

    frames = []
    # A trunk: group 10 on VLAN 10 and on VLAN 99, and on QinQ 100/10.
    frames += steady(plain, (10,))
    frames += steady(plain, (99,))
    frames += steady(plain, (100, 10), qinq=True)
    # Mirrors of VLAN 10 (their transport tagged too, which names nothing).
    frames += steady(lambda f: m.erspan2(f, 100, "192.0.2.7",
                                         transport_vlans=(300,)), (10,))
    frames += steady(lambda f: m.erspan2(f, 100, "192.0.2.8"), (10,))
    frames += steady(lambda f: m.erspan1(f, "192.0.2.7"))
    frames += steady(lambda f: m.erspan3(f, 5, "2001:db8::7",
                                         "2001:db8::9"), (10,))
    frames += steady(lambda f: m.gretap(f, "192.0.2.7"))
    frames += steady(lambda f: m.vxlan(f, 5001, "2001:db8::7",
                                       "2001:db8::9"), (10,))
    frames += steady(lambda f: m.tzsp(f, "192.0.2.7"))
    frames += steady(lambda f: m.vxlan(f, 77, "192.0.2.7", port=8472))
    # A failover inside one session: 10.0.0.2 silent after 60 s, 10.0.0.3
    # active at 70.5 s.
    session = lambda f: m.vxlan(f, 6000, "192.0.2.7")
    frames += steady(session, (20,), until=60)
    frames += [at(70.5 + s, session(m.hsrp("10.0.0.3", 10, m.ACTIVE, 100,
                                           (20,))))
               for s in range(0, 12, 3)]
    # ERSPAN type III: the switch's own time stamps (100 µs) where the
    # granularity says what they are, the arrival times where it does not
    # (IEEE 1588). The transport took 1 ms, 8 ms for the old router's last
    # hello: 10,493 ms between the arrivals, 10,500 as the switch saw it.
    for session, granularity in ((7, 0), (8, 2)):
        def stamped(t, src, state, prio):
            stamp = int((T0 + Decimal(str(t))) * 10000) % 2**32
            delay = 0.008 if (t == 21 and src == "10.0.0.2") else 0.001
            return at(t + delay, m.erspan3(
                m.hsrp(src, 10, state, prio, (30,)), session, "192.0.2.7",
                granularity=granularity, stamp=stamp))
        frames += [stamped(s, "10.0.0.2", m.ACTIVE, 110)
                   for s in range(0, 22, 3)]
        frames += [stamped(s + 0.5, "10.0.0.3", m.STANDBY, 100)
                   for s in range(0, 22, 3)]
        frames += [stamped(s, "10.0.0.3", m.ACTIVE, 100)
                   for s in (31.5, 34.5)]
    # Refused, each counted: an ERSPAN of another version, GRE of IP, a
    # VXLAN without its I flag, TZSP of 802.11, a mirror in a mirror, an
    # ERSPAN header cut short.
    hello = m.hsrp("10.0.0.2", 10, m.ACTIVE, 110, (10,))
    bad = m.erspan2(hello, 1, "192.0.2.7")
    bad[m.ERSPAN_II].ver = 3
    frames.append(at(61, bad))
    gre_ip = m.gretap(hello, "192.0.2.7")
    gre_ip[m.GRE].proto = 0x0800
    frames.append(at(61.1, gre_ip))
    no_i = m.vxlan(hello, 1, "192.0.2.7")
    no_i[m.VXLAN].flags = 0
    frames.append(at(61.2, no_i))
    frames.append(at(61.3, m.tzsp(hello, "192.0.2.7", encapsulation=18)))
    frames.append(at(61.4, m.vxlan(m.vxlan(hello, 1, "192.0.2.7"), 2,
                                   "192.0.2.8")))
    cut = (m.Ether(dst="02:00:00:00:00:09") / m.IP(src="192.0.2.7", dst="192.0.2.9")
           / m.GRE(seqnum_present=1, proto=0x88BE) / Raw(b"\x10\x00\x00\x01"))
    frames.append(at(61.5, cut))

    with tempfile.TemporaryDirectory() as d:
        path = os.path.join(d, "trunk.pcap")
        wrpcap(path, sorted(frames, key=lambda f: f.time))
        r = subprocess.run([probe, "--read", path, "--json", "--mirror",
                            "vxlan:8472"],
                           capture_output=True, text=True, timeout=60)
        check("exit status", r.returncode, 0)
        check("what is refused, counted by reason", r.stderr,
              "standora-probe: warning: 6 frames dropped for their tags or "
              "mirror headers (truncated 1, erspan-version 1, gre-protocol "
              "1, vxlan-flags 1, tzsp-encapsulation 1, nested 1)\n")
        lines = [json.loads(l) for l in r.stdout.splitlines()]
        groups = {l["interface"]: l for l in lines if l["type"] == "group"}
        check("one group 10 per segment", sorted(groups), sorted([
            "-.vlan10", "-.vlan99", "-.vlan100.vlan10",
            "-+erspan:192.0.2.7:100.vlan10", "-+erspan:192.0.2.8:100.vlan10",
            "-+erspan:192.0.2.7", "-+erspan:[2001:db8::7]:5.vlan10",
            "-+gre:192.0.2.7", "-+vxlan:[2001:db8::7]:5001.vlan10",
            "-+tzsp:192.0.2.7", "-+vxlan:192.0.2.7:77",
            "-+vxlan:192.0.2.7:6000.vlan20", "-+erspan:192.0.2.7:7.vlan30",
            "-+erspan:192.0.2.7:8.vlan30"]))
        steady_counts = {name: sorted((r["source"], r["hellos"])
                                      for r in g["routers"])
                         for name, g in groups.items()
                         if not name.endswith(("vlan20", "vlan30"))}
        check("each segment's routers with their own hellos (25, not 50)",
              set(map(tuple, steady_counts.values())),
              {(("10.0.0.2", 25), ("10.0.0.3", 25))})
        changes = [(l["interface"], l["from"], l["to"], l["gap_ms"])
                   for l in lines if l["type"] == "event"
                   and l["event"] == "active-changed" and l["from"]
                   and l["to"]]
        check("the failovers inside the mirror sessions, timed", changes,
              [("-+erspan:192.0.2.7:7.vlan30", "10.0.0.2", "10.0.0.3",
                10500),
               ("-+erspan:192.0.2.7:8.vlan30", "10.0.0.2", "10.0.0.3",
                10493),
               ("-+vxlan:192.0.2.7:6000.vlan20", "10.0.0.2", "10.0.0.3",
                10500)])

        # A baseline names segments the same way: the routers it expects on
        # one mirror's VLAN are not expected on another's.
        baseline = os.path.join(d, "baseline.jsonl")
        with open(baseline, "w") as b:
            one = dict(groups["-+erspan:192.0.2.8:100.vlan10"])
            one["routers"] = [r for r in one["routers"]
                              if r["source"] == "10.0.0.2"]
            b.write(json.dumps(one) + "\n")
            other = dict(groups["-.vlan99"])
            other["interface"] = "-.vlan98"
            b.write(json.dumps(other) + "\n")
        r = subprocess.run([probe, "--read", path, "--json", "--expect",
                            baseline], capture_output=True, text=True,
                           timeout=60)
        lines = [json.loads(l) for l in r.stdout.splitlines()]
        problems = {l["interface"]: l["problems"] for l in lines
                    if l["type"] == "group"}
        check("the router the baseline leaves out, on its segment",
              problems.get("-+erspan:192.0.2.8:100.vlan10"),
              ["unknown-router"])
        check("the same VLAN from another mirror: not the baseline's",
              problems.get("-+erspan:192.0.2.7:100.vlan10"), [])
        check("the baseline's group on a segment never heard",
              problems.get("-.vlan98"), ["expected-group-silent"])

    if FAILED:
        print(f"{len(FAILED)} checks failed")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
