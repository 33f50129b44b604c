"""standora-probe as scripts run it: a pcapng capture that scapy writes
(802.1Q-tagged Ethernet, version 1 with MD5 and version 2 over IPv6), read
with --read --json and compared line by line; then the exit statuses of a
usage error, an unreadable capture and --help.
Usage: probe_cli_test.py STANDORA_PROBE. Exits 77 (skipped) without scapy."""
import json
import os
import struct
import subprocess
import sys
import tempfile

from checks import FAILED, check


def group_state(opcode, state, priority, ident):
    tlv = bytes([1, 40, 2, opcode, state, 6]) + struct.pack(">H", 30)
    tlv += bytes([0, 0, 0x0c, 0x9f, 0xf0, ident])
    tlv += struct.pack(">III", priority, 3000, 10000)
    return tlv + bytes.fromhex("20010db8000000000000000000000001")


def main():
    probe = sys.argv[1]
    try:
        from scapy.all import (Dot1Q, Ether, IP, IPv6, UDP, Raw,
                               PcapNgWriter)
        from scapy.layers.hsrp import HSRP, HSRPmd5
    except ImportError:
        print("SKIPPED: scapy (python3-scapy) is not installed")
        return 77

    t0 = 1797083541.0
    frames = []

    def v1(t, src, state, prio, md5=False):
        p = HSRP(state=state, priority=prio, group=1, virtualIP="10.0.0.1",
                 auth=b"\0" * 8 if md5 else b"s3cret\0\0")
        if md5:
            p = p / HSRPmd5(type=4, len=28, algo=1, sourceip=src, keyid=9,
                            authdigest=b"\x22" * 16)
        f = (Ether(dst="01:00:5e:00:00:02") / Dot1Q(vlan=20)
             / IP(src=src, dst="224.0.0.2", ttl=1) / UDP(sport=1985, dport=1985)
             / p)
        frames.append((t, f))

    def v6(t, src, tlv):
        f = (Ether(dst="33:33:00:00:00:66") / Dot1Q(vlan=30)
             / IPv6(src=src, dst="ff02::66", hlim=255)
             / UDP(sport=2029, dport=2029) / Raw(tlv))
        frames.append((t, f))

    def v2v4(t, src, tlv):
        f = (Ether(dst="01:00:5e:00:00:66")
             / IP(src=src, dst="224.0.0.102", ttl=1)
             / UDP(sport=1985, dport=1985) / Raw(tlv))
        frames.append((t, f))

    v1(t0, "10.0.0.2", 16, 110, md5=True)
    v1(t0 + 0.5, "10.0.0.3", 8, 100)
    # An advertisement names no group.
    frames.append((t0 + 0.6, Ether(dst="01:00:5e:00:00:02")
                   / IP(src="10.0.0.2", dst="224.0.0.2", ttl=1)
                   / UDP(sport=1985, dport=1985)
                   / Raw(bytes([0, 3, 0, 1, 0, 10, 1, 0, 0, 1, 0, 0, 0, 0,
                                0, 0]))))
    v2v4(t0 + 0.7, "10.0.0.4", group_state(0, 6, 100, 4)[:5] + b"\x04"
         + group_state(0, 6, 100, 4)[6:26] + bytes([10, 0, 0, 40]) + bytes(12))
    v6(t0 + 1.0, "fe80::1", group_state(0, 6, 100, 1))
    v6(t0 + 1.1, "fe80::2", group_state(0, 5, 90, 2))
    v6(t0 + 2.0, "fe80::2", group_state(1, 6, 120, 2))
    # A hello cut short by the capture's snapshot length: skipped, told.
    cut = (Ether(dst="01:00:5e:00:00:02")
           / IP(src="10.0.0.9", dst="224.0.0.2", ttl=1)
           / UDP(sport=1985, dport=1985)
           / HSRP(state=16, priority=1, group=9, virtualIP="10.0.0.9"))
    frames.append((t0 + 2.5, Ether(bytes(cut)[:40])))

    # Text authentication of every awkward kind, byte for byte: quotes,
    # backslashes, control bytes, bytes above 127, a full eight.
    hostile = []
    for i, text in enumerate([b'a"\\\x01\x1f\x7f\xe4\xff', b"\t\n\r\x08\x0c/<>\0",
                              bytes(range(0x80, 0x88)), b"\0" * 8]):
        hostile.append((t0 + 3 + i / 1000, Ether(dst="01:00:5e:00:00:02")
                        / IP(src=f"10.0.7.{i + 2}", dst="224.0.0.2", ttl=1)
                        / UDP(sport=1985, dport=1985)
                        / HSRP(state=16 >> i, priority=200 + i, group=7,
                               virtualIP="10.0.7.1", auth=text.ljust(8, b"\0"))))

    with tempfile.TemporaryDirectory() as d:
        def write(name, timed):
            path = os.path.join(d, name)
            w = PcapNgWriter(path)
            for t, f in timed:
                f.time = t
                w.write(f)
            w.close()
            return path
        capture = write("hsrp.pcapng", frames)

        # Every line exactly as the probe has always written it.
        here = os.path.dirname(os.path.abspath(__file__))
        for path, golden in ((capture, "forms.jsonl"),
                             (write("hostile.pcapng", hostile),
                              "hostile.jsonl")):
            r = subprocess.run([probe, "--read", path, "--json", "--hellos"],
                               capture_output=True, timeout=60)
            with open(os.path.join(here, "data", golden), "rb") as f:
                check(f"{golden}: byte for byte", r.stdout, f.read())

        r = subprocess.run([probe, "--read", capture, "--json", "--hellos"],
                           capture_output=True, text=True, timeout=60)
        check("exit status of --read", r.returncode, 0)
        lines = [json.loads(l) for l in r.stdout.splitlines()]
        hellos = [l for l in lines if l["type"] == "hello"]
        check("one hello line per hello", len(hellos), 6)
        check("MD5 hello", hellos[0]["auth"], {"kind": "md5", "key_id": 9})
        check("text hello", hellos[1]["auth"], {"kind": "text", "text": "s3cret"})
        check("v2 IPv4 hello", (hellos[2]["version"], hellos[2]["family"],
                                hellos[2]["virtual_ip"]),
              (2, "ipv4", "10.0.0.40"))
        check("v2 hello identifier", hellos[3]["identifier"],
              "00:00:0c:9f:f0:01")
        check("hello time", hellos[3]["time"], "2026-12-12T13:52:22.000Z")
        events = [(l["event"], l.get("from"), l.get("to"), l.get("how"))
                  for l in lines if l["type"] == "event"
                  and l["event"] == "active-changed"]
        check("active changes", events, [
            ("active-changed", None, "10.0.0.2", None),
            ("active-changed", None, "10.0.0.4", None),
            ("active-changed", None, "fe80::1", None),
            ("active-changed", "fe80::1", "fe80::2", "coup")])
        problems = sorted({l["problem"] for l in lines
                           if l["type"] == "event" and l["event"] == "problem"})
        check("problems raised", problems, ["auth-mismatch"])
        groups = [(l["interface"], l["version"], l["family"], l["group"],
                   l["active"], l["standby"], l["problems"])
                  for l in lines if l["type"] == "group"]
        # In segment order: the untagged frames', then VLAN 20's and 30's.
        check("groups at the end (no group for the advertisement)", groups, [
            ("-", 2, "ipv4", 30, "10.0.0.4", None, []),
            ("-.vlan20", 1, "ipv4", 1, "10.0.0.2", "10.0.0.3",
             ["auth-mismatch"]),
            ("-.vlan30", 2, "ipv6", 30, "fe80::2", None, [])])
        check("the cut frame is told on stderr", r.stderr,
              "standora-probe: warning: 0 fragments and 1 frames cut short "
              "by the capture skipped\n")
        check("every line has the common keys", all(
            {"type", "time", "interface", "version", "family", "group"}
            <= set(l) for l in lines), True)

        r = subprocess.run([probe, "--read", os.path.join(d, "none.pcap")],
                           capture_output=True, text=True, timeout=60)
        check("unreadable capture exits 2", r.returncode, 2)
        check("with one line on stderr", len(r.stderr.splitlines()), 1)

    r = subprocess.run([probe, "--no-such-option"], capture_output=True,
                       text=True, timeout=60)
    check("usage error exits 2", r.returncode, 2)
    check("with one line on stderr", len(r.stderr.splitlines()), 1)
    r = subprocess.run([probe, "--read", "x", "-i", "eth0"],
                       capture_output=True, text=True, timeout=60)
    check("--read with --interface is a usage error", r.returncode, 2)
    for bad in ("bogus", "vxlan:0", "vxlan:65536", "tzsp:x", "erspan:5",
                "vxlan:"):
        r = subprocess.run([probe, "--read", "x", "--mirror", bad],
                           capture_output=True, text=True, timeout=60)
        check(f"--mirror {bad} is a usage error, one line",
              (r.returncode, len(r.stderr.splitlines())), (2, 1))
    # Debian's civetweb is built without IPv6: said before anything else.
    r = subprocess.run([probe, "-i", "lo", "--metrics", "[::1]:19597"],
                       capture_output=True, text=True, timeout=60)
    check("an IPv6 web address: status 2, one line saying IPv4 only",
          (r.returncode, len(r.stderr.splitlines()),
           "serves IPv4 only" in r.stderr), (2, 1, True))
    r = subprocess.run([probe, "--help"], capture_output=True, text=True,
                       timeout=60)
    check("--help exits 0", r.returncode, 0)
    check("--help names --read", "--read" in r.stdout, True)

    print(f"probe cli: {len(FAILED)} failed")
    return 1 if FAILED else 0


if __name__ == "__main__":
    sys.exit(main())
