"""standora-probe on GLBP: scapy puts GLBP messages (built in
glbp_frames.py from the message layout) into captures the probe reads, and,
as root, on a veth pair between two namespaces made here while the probe
listens in one of them. Checked: two routers sharing four forwarders; a
router failing so that its forwarders move, each move timed from the wire;
a gateway failover; a forwarder with weight 0; IPv6 with MD5 key-chain
authentication and IPv4 with text; malformed messages, each rejected by its
reason; the probe's own capture read back telling the same moves.
Usage: probe_glbp_test.py STANDORA_PROBE. Exits 77 (skipped) without
scapy; the live part is skipped when not root."""
from decimal import Decimal
import os
import subprocess
import sys
import tempfile
import time

import glbp_frames as g
from glbp_frames import ACTIVE, STANDBY
from probe_failover_test import lines_of, run
from probe_live_test import VERDICTS, Probe, event

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                "..", "field"))
from field_support import PY, Segment  # noqa: E402

check = VERDICTS.check

T0 = Decimal(1797083541)
HERE = os.path.dirname(os.path.abspath(__file__))
A, B = "10.198.0.11", "10.198.0.12"
A6, B6 = "fe80::11", "fe80::12"


def at(t, source, payload):
    f = g.frame(source, payload)
    f.time = T0 + Decimal(str(t))
    return f


def pair(group, until, vip, a_mine, b_mine, a=A, b=B, **kw):
    """Both routers every 3 s up to `until`: a the gateway, b standby."""
    frames = []
    for s in range(0, until + 1, 3):
        frames.append(at(s, a, g.message(group, a, ACTIVE, 110, vip, a_mine,
                                         **kw)))
        frames.append(at(s + 0.001, b, g.message(group, b, STANDBY, 100, vip,
                                                 b_mine, **kw)))
    return frames


def moves(lines, group=None):
    return [(l["group"], l["forwarder"], l["from"], l["to"], l["gap_ms"])
            for l in lines if l["type"] == "event"
            and l["event"] == "forwarder-moved"
            and (group is None or l["group"] == group)]


def last_group(lines, group):
    found = [l for l in lines if l["type"] == "group" and l["group"] == group]
    return found[-1] if found else None


def from_captures(probe, d):
    from scapy.all import wrpcap

    def read(name, frames, *args):
        path = os.path.join(d, name)
        wrpcap(path, sorted(frames, key=lambda f: f.time))
        return run(probe, "--read", path, "--json", *args)

    # Group 1: B stops after its messages at 30.001 s; A takes its
    # forwarders over at 40.5 s, when B's hold time has run out.
    frames = pair(1, 30, "10.0.1.1", (1, 2), (3, 4))
    frames += [at(s, A, g.message(1, A, ACTIVE, 110, "10.0.1.1", (1, 2)))
               for s in (33, 36, 39)]
    frames += [at(s, A, g.message(1, A, ACTIVE, 110, "10.0.1.1",
                                  (1, 2, 3, 4))) for s in (40.5, 42, 45)]
    # Group 2: the gateway A (forwarding 1) stops after 30 s; B becomes the
    # gateway and forwards both at 40.25 s.
    frames += pair(2, 30, "10.0.2.1", (1,), (2,), numbers=(1, 2))
    frames += [at(s, B, g.message(2, B, STANDBY, 100, "10.0.2.1", (2,),
                                  numbers=(1, 2))) for s in (33, 36, 39)]
    frames += [at(s, B, g.message(2, B, ACTIVE, 100, "10.0.2.1", (1, 2),
                                  numbers=(1, 2))) for s in (40.25, 42, 45)]
    code, out, err = read("failover.pcap", frames)
    check("failover: exit status", (code, err), (0, ""))
    lines = lines_of(out)
    check("a failed router's forwarders move, timed from the wire",
          moves(lines, 1), [(1, 3, B, A, 10499), (1, 4, B, A, 10499)])
    check("the gateway fails: one change, silent, timed from the wire", [
        (l["from"], l["to"], l["how"], l["gap_ms"]) for l in lines
        if l["type"] == "event" and l["event"] == "active-changed"
        and l["group"] == 2], [(None, A, None, None), (A, B, "silent", 10250)])
    check("and its forwarder moves with it", moves(lines, 2),
          [(2, 1, A, B, 10250)])
    group1 = last_group(lines, 1)
    check("the group line: every forwarder with its router", group1 and [
        (f["forwarder"], f["active"], f["virtual_mac"], f["weight"])
        for f in group1["forwarders"]], [
        (n, A, f"00:07:b4:00:01:0{n}", 100) for n in (1, 2, 3, 4)])
    check("no forwarder went missing", [
        l["problem"] for l in lines if l["type"] == "event"
        and l["event"] == "problem"], [])

    # Both routers forwarding with weight 0: raised with the first heard,
    # and the group line says so while it lasts.
    code, out, err = read("weight.pcap", pair(3, 9, "10.0.3.1", (1, 2),
                                              (3, 4), weight=0))
    lines = lines_of(out)
    check("weight 0 while forwarding is a problem", [
        (l["problem"], l["detail"]) for l in lines
        if l["type"] == "event" and l["event"] == "problem"], [
        ("weight-zero", f"{A} forwarder 1, {A} forwarder 2")])
    check("and stays", last_group(lines, 3)["problems"], ["weight-zero"])

    # IPv6 with MD5 key-chain authentication, IPv4 with text.
    md5 = (3, bytes([0, 0, 0, 7]) + bytes(16))
    frames = pair(4, 6, "fe80::4:1", (1, 2), (3, 4), a=A6, b=B6, auth=md5)
    frames += pair(5, 6, "10.0.5.1", (1, 2), (3, 4), auth=(1, b"s3cret\0\0"))
    code, out, err = read("auth.pcap", frames, "--hellos")
    lines = lines_of(out)
    hello6 = next((l for l in lines if l["type"] == "hello"
                   and l["family"] == "ipv6"), None)
    check("IPv6: the hello line", hello6 and (
        hello6["protocol"], hello6["group"], hello6["source"],
        hello6["virtual_ip"], hello6["auth"], hello6["identifier"],
        hello6["hello_ms"], hello6["hold_ms"], hello6["redirect_s"],
        hello6["forwarder_timeout_s"], hello6["forwarders"][0]), (
        "glbp", 4, A6, "fe80::4:1", {"kind": "md5", "key_id": 7},
        "52:54:00:00:00:11", 3000, 10000, 600, 14400,
        {"forwarder": 1, "state": "active", "priority": 167, "weight": 100,
         "virtual_mac": "00:07:b4:00:04:01"}))
    group4, group5 = last_group(lines, 4), last_group(lines, 5)
    check("IPv6: the group and its gateway", group4 and (
        group4["family"], group4["active"], group4["standby"]),
        ("ipv6", A6, B6))
    check("IPv4 with text: the routers' authentication", group5 and [
        r["auth"] for r in group5["routers"]],
        [{"kind": "text", "text": "s3cret"}] * 2)

    real_routers(read)

    # Malformed messages, each rejected whole by its reason.
    good = g.message(6, A, ACTIVE, 110, "10.0.6.1", (1,), numbers=(1,))
    header = good[:12]
    hello = g.hello_tlv(ACTIVE, 110, "10.0.6.1")
    bad = {
        "too-short": good[:11],
        "bad-version": b"\x02" + good[1:],
        "tlv-overrun": good + b"\x09\x08\x00",
        "tlv-length": good + b"\x09\x00",
        # An IPv4 address 16 bytes long, in a hello whose length holds it.
        "address-length": header + b"\x01\x28" + hello[2:22] + b"\x01\x10"
        + bytes(16),
        "bad-ip-version": header + hello[:22] + b"\x07\x04" + bytes(4),
        "bad-auth-type": header + g.auth_tlv(9, b"") + good[12:],
        # Authentication alone: neither a hello nor a forwarder.
        "no-group-state": header + g.auth_tlv(0, b""),
        "bad-forwarder": good + g.forwarder_tlv(5, ACTIVE, 167, 100,
                                                g.vmac(6, 5)),
    }
    frames = [at(i, A, payload) for i, payload in enumerate(bad.values())]
    frames.append(at(20, A, good))
    code, out, err = read("malformed.pcap", frames)
    # In the order the probe lists its reasons.
    order = ["too-short", "bad-version", "tlv-overrun", "tlv-length",
             "bad-ip-version", "no-group-state", "bad-auth-type",
             "address-length", "bad-forwarder"]
    check("malformed: each counted by its reason", err.strip(),
          f"standora-probe: warning: {len(bad)} malformed datagrams ignored ("
          + ", ".join(f"{r} 1" for r in order) + ")")
    check("malformed: only the good message makes the group", [
        l["group"] for l in lines_of(out) if l["type"] == "group"], [6])


def real_routers(read):
    """What real routers' captures hold (hello time 10 s, hold time 20 s):
    forwarder reports sent alone, a silent router's forwarder taken over,
    a gateway stepping down with priority 0."""
    slow = dict(hello_ms=10000, hold_ms=20000)
    C, D = "10.198.0.1", "10.198.0.2"
    C6, D6 = "fe80::1", "fe80::2"

    def hello(t, group, src, state, prio, mine, numbers, vip="10.0.9.1"):
        return at(t, src, g.message(group, src, state, prio, vip, mine,
                                    numbers=numbers, **slow))

    def alone(t, group, src, number, prio):
        return at(t, src, g.message_of_forwarders(
            group, src, [(number, ACTIVE, prio)]))

    # Group 9: C, the gateway, takes forwarder 2 from D by a message of it
    # alone, while D's hello of the same moment still reports it.
    frames = []
    for s in (30, 40, 50):
        frames.append(hello(s, 9, C, ACTIVE, 110, (), (2,)))
        frames.append(hello(s + 0.355, 9, D, STANDBY, 100, (1, 2), (1, 2)))
    frames.append(alone(50.3551, 9, C, 2, 167))
    frames.append(hello(58.557, 9, D, STANDBY, 100, (1,), (1,)))
    frames.append(hello(58.776, 9, C, ACTIVE, 110, (2,), (2,)))
    # Group 10: C goes silent after 28.340 s; D becomes the gateway when
    # C's hold time has run out and takes forwarder 2 at 49.673 s.
    for s in (8, 18, 28):
        frames.append(hello(s + 0.34, 10, C, ACTIVE, 110, (2,), (2,)))
    for s in (8, 18, 28, 38):
        frames.append(hello(s + 0.879, 10, D, STANDBY, 100, (1,), (1,)))
    frames.append(hello(48.879, 10, D, ACTIVE, 100, (1,), (1,)))
    frames.append(alone(49.673, 10, D, 2, 135))
    frames.append(hello(58.484, 10, D, ACTIVE, 100, (1, 2), (1, 2)))
    # Group 11 over IPv6: C6 reports forwarder 1, then steps down with
    # priority 0; D6, not heard before, takes the forwarder and the gateway
    # 2 ms later.
    frames.append(alone(60, 11, C6, 1, 160))
    frames.append(at(60.0001, C6, g.message(11, C6, ACTIVE, 0, "fe80::b:1",
                                            numbers=(), **slow)))
    frames.append(alone(60.002, 11, D6, 1, 160))
    frames += [hello(s, 11, D6, ACTIVE, 100, (1, 2), (1, 2), "fe80::b:1")
               for s in (60.0021, 69.865, 79.865)]
    code, out, err = read("routers.pcap", frames, "--hellos")
    lines = lines_of(out)
    check("real routers: read", (code, err), (0, ""))
    check("a forwarder taken by a message of it alone: at once, no gap",
          [m[1:] for m in moves(lines, 9)], [(2, D, C, 0)])
    check("a silent router's forwarder taken over: a move from it",
          [m[1:] for m in moves(lines, 10)], [(2, C, D, 21333)])
    check("a step-down with priority 0: the gateway and the forwarder move",
          ([(l["from"], l["to"], l["how"], l["gap_ms"]) for l in lines
            if l["type"] == "event" and l["event"] == "active-changed"
            and l["group"] == 11], [m[1:] for m in moves(lines, 11)]),
          ([(C6, D6, "resign", 2)], [(1, C6, D6, 2)]))
    check("and none of it is a split brain", [
        (l["group"], l["problem"]) for l in lines if l["type"] == "event"
        and l["event"] == "problem"], [])
    only = next((l for l in lines if l["type"] == "hello"
                 and l["group"] == 11 and l["source"] == D6), None)
    check("a message of forwarders alone: no gateway fields were sent",
          only and ({k: only[k] for k in (
              "state", "priority", "hello_ms", "hold_ms", "virtual_ip",
              "opcode")}, only["forwarders"][0]["state"]),
          ({"state": None, "priority": None, "hello_ms": None,
            "hold_ms": None, "virtual_ip": None, "opcode": None}, "active"))
    step = next((l for l in lines if l["type"] == "hello"
                 and l["group"] == 11 and l["source"] == C6
                 and l["state"] is not None), None)
    check("a gateway's priority 0 is a resign", step and (
        step["state"], step["priority"]), ("resigned", 0))


# Sent from the routers' namespace: the pair at 300 ms hellos and a 1 s
# hold time, B stopping after 2 s and A taking its forwarders 1.2 s later;
# a group over IPv6; then group 12, where B takes A's forwarder by a
# message of it alone and A steps down with priority 0. 37 messages in
# about 6 s.
SENDER = """
import sys, time
sys.path.insert(0, {here!r})
import glbp_frames as g
from scapy.all import sendp
A, B, A6 = {a!r}, {b!r}, {a6!r}
fast = dict(hello_ms=300, hold_ms=1000)
def send(source, payload):
    sendp(g.frame(source, payload), iface="r0", verbose=False)
for i in range(7):
    send(A, g.message(7, A, g.ACTIVE, 110, "10.0.7.1", (1, 2), **fast))
    send(B, g.message(7, B, g.STANDBY, 100, "10.0.7.1", (3, 4), **fast))
    time.sleep(0.3)
for i in range(4):
    send(A, g.message(7, A, g.ACTIVE, 110, "10.0.7.1", (1, 2), **fast))
    time.sleep(0.3)
for i in range(5):
    send(A, g.message(7, A, g.ACTIVE, 110, "10.0.7.1", (1, 2, 3, 4), **fast))
    send(A6, g.message(8, A6, g.ACTIVE, 110, "fe80::8:1", (1,), numbers=(1,)))
    time.sleep(0.3)
one = dict(numbers=(1,), **fast)
for i in range(3):
    send(A, g.message(12, A, g.ACTIVE, 110, "10.0.12.1", (1,), **one))
    send(B, g.message(12, B, g.STANDBY, 100, "10.0.12.1", (), **one))
    time.sleep(0.3)
send(B, g.message_of_forwarders(12, B, [(1, g.ACTIVE, 167)]))
send(A, g.message(12, A, g.ACTIVE, 0, "10.0.12.1", (), **one))
send(B, g.message(12, B, g.ACTIVE, 100, "10.0.12.1", (1,), **one))
"""


def live(binary, d):
    capture = os.path.join(d, "heard.pcap")
    with Segment(f"glbp{os.getpid()}") as segment:
        probe = Probe(segment, binary, "--json", "--write", capture)
        try:
            probe.wait_for("joins m0", event("interface-up"))
            time.sleep(0.3)  # the memberships are joined before anything
            subprocess.run(["ip", "netns", "exec", segment.routers, PY, "-c",
                            SENDER.format(here=HERE, a=A, b=B, a6=A6)],
                           check=True, timeout=120)
            moved = [probe.wait_for(f"live: forwarder {n} moves to A",
                                    lambda l, n=n: l["type"] == "event"
                                    and l["event"] == "forwarder-moved"
                                    and l["forwarder"] == n)
                     for n in (3, 4)]
            check("live: from B to A in about the hold time", [
                m and (m["from"], m["to"], 1000 <= m["gap_ms"] <= 2500)
                for m in moved], [(B, A, True)] * 2)
            probe.wait_for("live: the IPv6 group's gateway", lambda l:
                           l["type"] == "event" and l["event"] ==
                           "active-changed" and l["family"] == "ipv6"
                           and l["protocol"] == "glbp" and l["to"] == A6)
            taken = probe.wait_for(
                "live: a forwarder taken by a message of it alone",
                lambda l: l["type"] == "event" and l["group"] == 12
                and l["event"] == "forwarder-moved")
            check("live: at once, from the router still forwarding it",
                  taken and (taken["from"], taken["to"], taken["gap_ms"]),
                  (A, B, 0))
            down = probe.wait_for(
                "live: the gateway steps down with priority 0",
                lambda l: l["type"] == "event" and l["group"] == 12
                and l["event"] == "active-changed" and l["from"] == A)
            check("live: a resign, B follows within a hello time",
                  down and (down["to"], down["how"], down["gap_ms"] < 300),
                  (B, "resign", True))
        finally:
            probe.proc.terminate()
            probe.proc.wait(timeout=30)
        check("live: a clean end", probe.proc.returncode, 0)
        live_gaps = [m["gap_ms"] for m in moved if m]
    code, out, err = run(binary, "--read", capture, "--json")
    check("its capture read back: the same moves, the same gaps", [
        (f, fr, to, gap) for _, f, fr, to, gap in moves(lines_of(out), 7)], [
        (n, B, A, gap) for n, gap in zip((3, 4), live_gaps)])


def main():
    probe = sys.argv[1]
    try:
        import scapy.all  # noqa: F401
    except ImportError:
        print("SKIPPED: scapy (python3-scapy) is not installed")
        return 77
    with tempfile.TemporaryDirectory() as d:
        from_captures(probe, d)
        if os.geteuid() == 0:
            live(probe, d)
        else:
            print("live part skipped: network namespaces need root")
    return VERDICTS.summary("probe glbp")


if __name__ == "__main__":
    sys.exit(main())
