"""standora-probe --read of what the hosts are told beside the standby
groups, in captures scapy writes: ARP replies and gratuitous ARP for a VRRP
group's virtual address (who answers, the announcement after a failover
timed from the new master's first advertisement, a host that took the
address), Neighbor Advertisements for an IPv6 group's, Router
Advertisements from the group's address and from a router's own (which
bypasses the group) until it advertises lifetime 0, and malformed ARP and
ND frames counted by reason.
Usage: probe_hosts_test.py STANDORA_PROBE. Exits 77 (skipped) without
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
VMAC4 = "00:00:5e:00:01:0a"
VMAC6 = "00:00:5e:00:02:14"
MAC_A, MAC_B = "52:54:00:00:00:02", "52:54:00:00:00:03"
HOST, OWN_RA = "52:54:00:00:09:09", "52:54:00:00:07:09"


def main():
    probe = sys.argv[1]
    try:
        from scapy.all import (ARP, Ether, IP, IPv6, ICMPv6ND_NA,
                               ICMPv6ND_RA, ICMPv6NDOptDstLLAddr,
                               ICMPv6NDOptPrefixInfo, ICMPv6NDOptSrcLLAddr,
                               Raw, wrpcap)
        from scapy.layers.vrrp import VRRPv3
    except ImportError:
        print("SKIPPED: scapy (python3-scapy) is not installed")
        return 77

    def at(t, frame):
        frame.time = T0 + Decimal(str(t))
        return frame

    def vrrp4(t, src, mac, prio):
        return at(t, Ether(src=mac, dst="01:00:5e:00:00:12")
                  / IP(src=src, dst="224.0.0.18", ttl=255, proto=112)
                  / VRRPv3(vrid=10, priority=prio, adv=100,
                           addrlist=["192.0.2.1"]))

    def vrrp6(t, src, mac, prio):
        return at(t, Ether(src=mac, dst="33:33:00:00:00:12")
                  / IPv6(src=src, dst="ff02::12", hlim=255, nh=112)
                  / advert_ipv6(20, prio, src, "fe80::1"))

    def arp(t, op, mac, psrc, pdst):
        return at(t, Ether(src=mac, dst="ff:ff:ff:ff:ff:ff")
                  / ARP(op=op, hwsrc=mac, psrc=psrc, pdst=pdst))

    def ra(t, src, mac, lifetime, hlim=255):
        return at(t, Ether(src=mac, dst="33:33:00:00:00:01")
                  / IPv6(src=src, dst="ff02::1", hlim=hlim)
                  / ICMPv6ND_RA(routerlifetime=lifetime, prf=1)
                  / ICMPv6NDOptSrcLLAddr(lladdr=mac)
                  / ICMPv6NDOptPrefixInfo(prefix="2001:db8::", prefixlen=64))

    def na(t, target, mac, solicited=0):
        return at(t, Ether(src=mac, dst="33:33:00:00:00:01")
                  / IPv6(src="fe80::2", dst="ff02::1", hlim=255)
                  / ICMPv6ND_NA(tgt=target, R=1, S=solicited, O=1)
                  / ICMPv6NDOptDstLLAddr(lladdr=mac))

    frames = []
    # VRID 10 over IPv4: A the master until 5 s, B when A's master-down
    # interval (3.2 s) has run out, announcing 2 ms before its first
    # advertisement, as real routers do.
    frames += [vrrp4(s, "192.0.2.2", MAC_A, 200) for s in range(0, 6)]
    frames.append(arp(1.5, 2, VMAC4, "192.0.2.1", "192.0.2.50"))
    frames.append(arp(8.698, 1, VMAC4, "192.0.2.1", "192.0.2.1"))
    frames += [vrrp4(8.7 + s, "192.0.2.3", MAC_B, 100) for s in range(0, 8)]
    # A host that took the address answers for it.
    frames.append(arp(12.2, 2, HOST, "192.0.2.1", "192.0.2.50"))
    # A host's ordinary request and a reply for its own address: nothing.
    frames.append(arp(12.3, 1, HOST, "192.0.2.50", "192.0.2.60"))
    frames.append(arp(12.4, 2, HOST, "192.0.2.50", "192.0.2.60"))
    # VRID 20 over IPv6 (fe80::1), its master announcing it; a router's own
    # Router Advertisements beside it until it says lifetime 0; the master
    # advertising from the group's address.
    frames += [vrrp6(0.5 + s, "fe80::2", MAC_A, 200) for s in range(0, 16)]
    frames.append(na(0.6, "fe80::1", VMAC6))
    frames.append(ra(2, "fe80::9", OWN_RA, 1800))
    frames.append(ra(3, "fe80::1", VMAC6, 1800))
    frames.append(ra(14, "fe80::9", OWN_RA, 0))
    # Malformed: ARP of 8-byte hardware addresses, an option of length 0,
    # an advertisement from off the segment.
    bad = bytes(ARP(hwsrc=HOST, psrc="192.0.2.9"))
    frames.append(at(13, Ether(src=HOST, type=0x0806)
                        / Raw(bad[:4] + b"\x08" + bad[5:])))
    zero = (Ether(src=HOST) / IPv6(src="fe80::7", dst="ff02::1", hlim=255)
            / ICMPv6ND_NA(tgt="fe80::7") / Raw(b"\x02\x00" + bytes(6)))
    frames.append(at(13.1, zero))
    frames.append(ra(13.2, "fe80::8", HOST, 1800, hlim=64))

    with tempfile.TemporaryDirectory() as d:
        path = os.path.join(d, "hosts.pcap")
        wrpcap(path, sorted(frames, key=lambda f: f.time))
        r = subprocess.run([probe, "--read", path, "--json", "--hellos"],
                           capture_output=True, text=True, timeout=60)
        check("exit status", r.returncode, 0)
        check("malformed frames counted by reason", r.stderr,
              "standora-probe: warning: 3 malformed datagrams ignored "
              "(hop-limit 1, bad-hardware 1, option-length 1)\n")
        lines = [json.loads(l) for l in r.stdout.splitlines()]
        events = [l for l in lines if l["type"] == "event"]
        groups = {(l["family"], l["group"]): l for l in lines
                  if l["type"] == "group"}
        announced = [(l["group"], l["address"], l["mac"], l["delay_ms"])
                     for l in events if l["event"] == "announced"]
        check("the failover's announcement, a moment before: delay 0",
              announced, [(10, "192.0.2.1", VMAC4, 0)])
        g = groups.get(("ipv4", 10))
        check("VRID 10: who answers, newest first; the announcement's delay",
              g and (g["answered_by"], g["last_failover"]["announced_ms"]),
              ({"192.0.2.1": [HOST, VMAC4]}, 0))
        problems = [(l["event"], l["problem"], l.get("group"),
                     l.get("source"), l.get("detail")) for l in events
                    if l["event"] in ("problem", "problem-cleared")]
        check("a host answering for the address is a conflict; a router's "
              "own Router Advertisement bypasses the IPv6 group until "
              "lifetime 0", problems, [
                  ("problem", "ra-bypasses-group", None, "fe80::9",
                   "hosts may take fe80::9 as their default router, not a "
                   "group's virtual address"),
                  ("problem", "address-conflict", 10, None,
                   f"192.0.2.1 by {HOST}"),
                  ("problem-cleared", "ra-bypasses-group", None, "fe80::9",
                   None)])
        routers = [(l["event"], l["source"], l["mac"], l.get("reason"))
                   for l in events if l["event"].startswith("default-router")]
        check("default routers appear and go", routers, [
            ("default-router-appeared", "fe80::9", OWN_RA, None),
            ("default-router-appeared", "fe80::1", VMAC6, None),
            ("default-router-gone", "fe80::9", OWN_RA, "lifetime-zero")])
        g6 = groups.get(("ipv6", 20))
        check("VRID 20: the Neighbor Advertisement's MAC",
              g6 and g6["answered_by"], {"fe80::1": [VMAC6]})
        lists = [l for l in lines if l["type"] == "default-routers"]
        check("the interface's default routers at the end", [
            (l["interface"], [(x["source"], x["mac"], x["lifetime_s"],
                               x["preference"], x["prefixes"], x["group"])
                              for x in l["routers"]]) for l in lists],
            [("-", [("fe80::1", VMAC6, 1800, "high", ["2001:db8::/64"],
                     {"protocol": "vrrp", "version": 3, "group": 20})])])
        hellos = [(l["source"], l["lifetime_s"], l["preference"], l["mac"])
                  for l in lines if l["type"] == "hello"
                  and l["protocol"] == "ra"]
        check("every Router Advertisement as a hello line", hellos, [
            ("fe80::9", 1800, "high", OWN_RA), ("fe80::1", 1800, "high", VMAC6),
            ("fe80::9", 0, "high", OWN_RA)])
        # A baseline listing the group's router alone: fe80::9 unexpected.
        baseline = os.path.join(d, "baseline.jsonl")
        with open(baseline, "w") as f:
            f.write(json.dumps({"type": "default-routers", "interface": "-",
                                "routers": [{"source": "fe80::1"}]}) + "\n")
        r = subprocess.run([probe, "--read", path, "--json", "--expect",
                            baseline], capture_output=True, text=True,
                           timeout=60)
        check("a default router the baseline does not list is unexpected", [
            (l["event"], l["source"]) for l in map(json.loads,
                                                   r.stdout.splitlines())
            if l.get("problem") == "unexpected-router"], [
            ("problem", "fe80::9"), ("problem-cleared", "fe80::9")])
        r = subprocess.run([probe, "--read", path], capture_output=True,
                           text=True, timeout=60)
        check("the lines for people", [
            l.split(" ", 1)[1] for l in r.stdout.splitlines()
            if "announced" in l or "default router fe80::9" in l], [
            f"-: default router fe80::9 ({OWN_RA}) appeared",
            "- vrrp v3 ipv4 vrid 10: announced 192.0.2.1 at "
            f"{VMAC4}, 0 ms after the change",
            f"-: default router fe80::9 ({OWN_RA}) gone, lifetime-zero"])

    print(f"probe hosts: {len(FAILED)} failed")
    return 1 if FAILED else 0


if __name__ == "__main__":
    sys.exit(main())
