"""standora-probe --read of VRRP and CARP as a capture holds them (scapy
writes the captures, the probe reads them as a user would): version 2 with
text authentication, version 3 over IPv4 and IPv6, CARP, an advertisement
sent unicast between peers, a forged one from off the segment (TTL 254,
rejected and counted), a master that leaves with priority 0 and the backup
taking over (one change, a resign, timed from the wire), a preemption, and
an HSRP hello right after CARP (HSRP's own).
Usage: probe_vrrp_test.py STANDORA_PROBE. Exits 77 (skipped) without
scapy."""
import json
import os
import subprocess
import sys
import tempfile
from decimal import Decimal

from checks import FAILED, check
from vrrp_frames import advert_ipv6

T0 = Decimal(1797083541)


def main():
    probe = sys.argv[1]
    try:
        from scapy.all import Ether, IP, IPv6, UDP, wrpcap
        from scapy.layers.hsrp import HSRP
        from scapy.layers.vrrp import VRRP, VRRPv3
        from scapy.contrib.carp import CARP
    except ImportError:
        print("SKIPPED: scapy (python3-scapy) is not installed")
        return 77

    def at(t, frame):
        frame.time = T0 + Decimal(str(t))
        return frame

    def v2(t, src, prio, addrs, text=b"s3cret", ttl=255):
        return at(t, Ether(dst="01:00:5e:00:00:12")
                  / IP(src=src, dst="224.0.0.18", ttl=ttl, proto=112)
                  / VRRP(vrid=10, priority=prio, authtype=1, adv=1,
                         addrlist=addrs, auth1=int.from_bytes(text[:4], "big"),
                         auth2=int.from_bytes(text[4:8].ljust(4, b"\0"),
                                              "big")))

    def v3(t, src, prio, dst="224.0.0.18", ttl=255, vrid=20, adv=100):
        return at(t, Ether() / IP(src=src, dst=dst, ttl=ttl, proto=112)
                  / VRRPv3(vrid=vrid, priority=prio, adv=adv,
                           addrlist=["192.0.2.1"]))

    def v3_ipv6(t, src, prio):
        return at(t, Ether(dst="33:33:00:00:00:12")
                  / IPv6(src=src, dst="ff02::12", hlim=255, nh=112)
                  / advert_ipv6(30, prio, src, "2001:db8::1"))

    def carp(t, src, skew):
        return at(t, Ether() / IP(src=src, dst="224.0.0.18", ttl=255, proto=112)
                  / CARP(version=2, type=1, vhid=7, advskew=skew, authlen=7,
                         demotion=1, advbase=1))

    frames = [
        v2(0, "10.0.0.2", 200, ["10.0.0.1", "10.0.0.100"]),
        v3(0.1, "192.0.2.2", 100),
        v3_ipv6(0.2, "fe80::2", 100),
        carp(0.3, "10.0.7.2", 100),
        # HSRP right after CARP: HSRP's own, nothing of CARP's kept.
        at(0.35, Ether() / IP(src="10.0.7.9", dst="224.0.0.2", ttl=1)
           / UDP(sport=1985, dport=1985)
           / HSRP(group=1, priority=110, state=16, virtualIP="10.0.7.1")),
        # Unicast between peers (a mirror port's capture): read.
        v3(0.4, "192.0.2.9", 90, dst="192.0.2.2", vrid=21),
        # From off the segment: rejected, never a group.
        v3(0.5, "198.51.100.1", 250, ttl=254, vrid=22),
    ]
    # VRID 10: 10.0.0.2 leaves at 10 s with priority 0; 10.0.0.3 takes
    # over 3.5 ms later. Then 10.0.0.4 of higher priority preempts.
    frames += [v2(s, "10.0.0.2", 200, ["10.0.0.1", "10.0.0.100"])
               for s in range(1, 10)]
    frames += [v2(10, "10.0.0.2", 0, ["10.0.0.1", "10.0.0.100"])]
    frames += [v2(10.0035 + s, "10.0.0.3", 100, ["10.0.0.1", "10.0.0.100"])
               for s in range(0, 6)]
    frames += [v2(15.5 + s, "10.0.0.4", 250, ["10.0.0.1", "10.0.0.100"])
               for s in range(0, 5)]

    with tempfile.TemporaryDirectory() as d:
        path = os.path.join(d, "vrrp.pcap")
        wrpcap(path, sorted(frames, key=lambda f: f.time))
        r = subprocess.run([probe, "--read", path, "--json", "--hellos"],
                           capture_output=True, text=True, timeout=60)
        check("exit status", r.returncode, 0)
        check("the forged advertisement is counted, not shown", r.stderr,
              "standora-probe: warning: 1 malformed datagrams ignored "
              "(hop-limit 1)\n")
        lines = [json.loads(l) for l in r.stdout.splitlines()]
        hellos = [l for l in lines if l["type"] == "hello"]
        first = {(h["protocol"], h["version"], h["family"], h["group"]): h
                 for h in reversed(hellos)}
        h = first[("vrrp", 2, "ipv4", 10)]
        check("version 2: as sent", (h["source"], h["state"], h["priority"],
                                     h["interval_ms"], h["virtual_ip"],
                                     h["virtual_ips"], h["auth"]),
              ("10.0.0.2", "master", 200, 1000, "10.0.0.1",
               ["10.0.0.1", "10.0.0.100"], {"kind": "text", "text": "s3cret"}))
        h = first[("vrrp", 3, "ipv4", 20)]
        check("version 3 over IPv4", (h["source"], h["interval_ms"],
                                      h["virtual_ips"], h["auth"]),
              ("192.0.2.2", 1000, ["192.0.2.1"], {"kind": "none"}))
        h = first[("vrrp", 3, "ipv6", 30)]
        check("version 3 over IPv6", (h["source"], h["virtual_ips"]),
              ("fe80::2", ["2001:db8::1"]))
        h = first[("hsrp", 1, "ipv4", 1)]
        check("HSRP after CARP is HSRP's", (h["source"], h["state"],
                                            h["virtual_ip"], "skew" in h),
              ("10.0.7.9", "active", "10.0.7.1", False))
        h = first[("carp", 2, "ipv4", 7)]
        check("CARP, never VRRP", (h["source"], h["skew"], h["demotion"],
                                   h["interval_ms"], h["virtual_ip"],
                                   h["virtual_ips"]),
              ("10.0.7.2", 100, 1, 1390.625, None, []))
        check("the unicast advertisement is read",
              first[("vrrp", 3, "ipv4", 21)]["source"], "192.0.2.9")
        check("every line says its protocol",
              all("protocol" in l for l in lines), True)
        changes = [(l["from"], l["to"], l["how"], l["gap_ms"], l["new_router"])
                   for l in lines if l["type"] == "event"
                   and l["event"] == "active-changed" and l["group"] == 10]
        check("VRID 10: a resign and a preemption, one change each", changes,
              [(None, "10.0.0.2", None, None, False),
               ("10.0.0.2", "10.0.0.3", "resign", 3.5, True),
               ("10.0.0.3", "10.0.0.4", "preempt", 0, True)])
        groups = {(l["protocol"], l["version"], l["family"], l["group"]): l
                  for l in lines if l["type"] == "group"}
        check("the groups at the end, one HSRP's among them",
              sorted(groups), [("carp", 2, "ipv4", 7), ("hsrp", 1, "ipv4", 1),
                               ("vrrp", 2, "ipv4", 10),
                               ("vrrp", 3, "ipv4", 20), ("vrrp", 3, "ipv4", 21),
                               ("vrrp", 3, "ipv6", 30)])
        g = groups[("vrrp", 2, "ipv4", 10)]
        check("VRID 10's line: its master, its addresses, no standby fault",
              (g["active"], g["virtual_ips"], g["standby"], g["problems"]),
              ("10.0.0.4", ["10.0.0.1", "10.0.0.100"], None, []))
        r = subprocess.run([probe, "--read", path], capture_output=True,
                           text=True, timeout=60)
        check("the lines for people name VRRP's VRID", [
            l.split(" ", 1)[1] for l in r.stdout.splitlines()
            if "10.0.0.3 -> 10.0.0.4" in l],
            ["- vrrp v2 ipv4 vrid 10: master 10.0.0.3 -> 10.0.0.4 (preempt), "
             "0 ms without a master, a new router"])
        check("and its group line names the master, no standby", [
            l.split(" routers ", 1)[0].split(" ", 2)[2]
            for l in r.stdout.splitlines() if " group - vrrp v2 " in l],
            ["- vrrp v2 ipv4 vrid 10: vip 10.0.0.1, 10.0.0.100 master "
             "10.0.0.4"])

        # A preemption as real routers make it (interval 10 s): .1's last
        # advertisement, then .2 of higher priority; .1, now a backup, is
        # silent, and .1's master-down interval has not run out at the end.
        frames = [v3(t, "192.0.2.1", 95, vrid=40, adv=1000)
                  for t in (7.362, 17.362)]
        frames += [v3(t, "192.0.2.2", 100, vrid=40, adv=1000)
                   for t in (22.217, 31.224, 40.231, 49.238)]
        path = os.path.join(d, "preempt.pcap")
        wrpcap(path, frames)
        r = subprocess.run([probe, "--read", path, "--json"],
                           capture_output=True, text=True, timeout=60)
        lines = [json.loads(l) for l in r.stdout.splitlines()]
        check("a preemption on the wire: one change, no split brain", [
            (l["event"], l.get("from"), l.get("to"), l.get("how"),
             l.get("problem")) for l in lines if l["type"] == "event"
            and l["event"] in ("active-changed", "problem")], [
            ("active-changed", None, "192.0.2.1", None, None),
            ("active-changed", "192.0.2.1", "192.0.2.2", "preempt", None)])
        g = next((l for l in lines if l["type"] == "group"), None)
        check("and the master taken over from is a backup", g and (
            [(x["source"], x["state"]) for x in g["routers"]], g["active"],
            g["problems"]), ([("192.0.2.1", "backup"),
                              ("192.0.2.2", "master")], "192.0.2.2", []))

    print(f"probe vrrp: {len(FAILED)} failed")
    return 1 if FAILED else 0


if __name__ == "__main__":
    sys.exit(main())
