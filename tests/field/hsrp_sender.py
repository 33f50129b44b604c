"""Puts HSRP (and a few VRRP and GLBP) scenarios on the wire with scapy, out of one
interface of a network namespace the end-to-end test made:
`hsrp_sender.py IFACE SCENARIO`. Version 1 goes to 224.0.0.2:1985, version
2 to 224.0.0.102:1985 and [ff02::66]:2029, never beyond the link
(time-to-live 1, hop limit 255 as routers send link-local traffic, on a
veth pair whose other end is the test's own namespace); VRRP to 224.0.0.18
with TTL 255, as the protocol requires; GLBP to 224.0.0.102:3222; a Router
Advertisement to ff02::1 with hop limit 255. A
scenario sends at most a dozen datagrams."""
import os
import struct
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                "..", "probe"))
import glbp_frames  # noqa: E402

from scapy.all import (Ether, ICMPv6ND_RA, ICMPv6NDOptPrefixInfo, IP, IPv6,
                       UDP, Raw, sendp)
from scapy.layers.hsrp import HSRP, HSRPmd5
from scapy.layers.vrrp import VRRPv3

ROUTER_A, ROUTER_B, ROUTER_C = "10.198.0.11", "10.198.0.12", "10.198.0.13"


def hello(src, state, priority, group=1, opcode=0, auth=b"cisco\0\0\0",
          vip="10.198.0.254"):
    return HSRP(opcode=opcode, state=state, hellotime=3, holdtime=10,
                priority=priority, group=group, auth=auth, virtualIP=vip), src


V6_A, V6_B = "fe80::11", "fe80::12"
V6_VIP = bytes.fromhex("20010db8000000000000000000000001")
V4_VIP = bytes([10, 198, 0, 20]) + bytes(12)


def group_state(src, state, priority, opcode=0, group=20, ident=1,
                hello_ms=1000, hold_ms=30000):
    """A version 2 Group State TLV (type 1, length 40), IPv4 or IPv6 by the
    source's family; hold time long enough that no router goes silent
    between the test's steps."""
    v6 = ":" in src
    tlv = bytes([1, 40, 2, opcode, state, 6 if v6 else 4])
    tlv += struct.pack(">H", group) + bytes([0, 0, 0x0c, 0x9f, 0xf0, ident])
    tlv += struct.pack(">III", priority, hello_ms, hold_ms)
    tlv += V6_VIP if v6 else V4_VIP
    return Raw(tlv), src


def advert(src, priority, vrid=51):
    """A VRRP version 3 advertisement (its checksum filled in by scapy)."""
    return VRRPv3(vrid=vrid, priority=priority, ipcount=1, adv=100,
                  addrlist=["10.198.0.100"]), src


PAUSE_1200_MS = (None, 1.2)


class Glbp(bytes):
    """A GLBP message (glbp_frames.message)."""


def glbp(src, state, priority, mine):
    """GLBP group 40 (virtual IP 10.198.0.140), forwarders 1 to 4."""
    return Glbp(glbp_frames.message(40, src, state, priority, "10.198.0.140",
                                    mine)), src


SCENARIOS = {
    # speak, then standby and active
    "election": [hello(ROUTER_A, 4, 110), hello(ROUTER_B, 4, 100),
                 hello(ROUTER_B, 8, 100), hello(ROUTER_A, 16, 110)],
    "coup": [hello(ROUTER_C, 16, 200, opcode=1)],
    "resign": [hello(ROUTER_A, 16, 110, opcode=2)],
    # what real routers send: the first 16 bytes only
    "short": [(Raw(bytes(hello(ROUTER_B, 8, 100)[0])[:16]), ROUTER_B)],
    "groups": [hello(ROUTER_A, 16, 110, group=2, vip="10.198.2.254"),
               hello(ROUTER_B, 8, 90, group=3, vip="10.198.3.254")],
    "md5": [(hello(ROUTER_A, 16, 110, auth=b"\0" * 8)[0]
             / HSRPmd5(type=4, len=28, algo=1, sourceip=ROUTER_A, keyid=1,
                       authdigest=b"\x11" * 16), ROUTER_A)],
    "oddauth": [hello(ROUTER_B, 16, 100, auth=b"a&b\x01\x7f\0\0\0")],
    "standby": [hello(ROUTER_B, 8, 100)],
    "speak": [hello(ROUTER_C, 4, 50)],
    # names no group
    "advertise": [(Raw(bytes([0, 3, 0, 1, 0, 10, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0])),
                   ROUTER_A)],
    # version 2 over IPv4: group 20, A active, B standby
    "v2ipv4": [group_state(ROUTER_A, 6, 110, ident=1),
               group_state(ROUTER_B, 5, 100, ident=2)],
    # version 2 over IPv6: group 30, A active at 100, B standby at 90
    "v6pair": [group_state(V6_A, 6, 100, group=30, ident=1),
               group_state(V6_B, 5, 90, group=30, ident=2)],
    # B takes over by a coup; A resigns and stands by
    "v6coup": [group_state(V6_B, 6, 120, opcode=1, group=30, ident=2),
               group_state(V6_A, 4, 100, opcode=2, group=30, ident=1),
               group_state(V6_A, 5, 100, group=30, ident=1)],
    # and back
    "v6back": [group_state(V6_A, 6, 130, opcode=1, group=30, ident=1),
               group_state(V6_B, 4, 120, opcode=2, group=30, ident=2),
               group_state(V6_B, 5, 120, group=30, ident=2)],
    # both say active for longer than a hello time (1 s)
    "v6split": [group_state(V6_A, 6, 130, group=30, ident=1),
                group_state(V6_B, 6, 120, group=30, ident=2), PAUSE_1200_MS,
                group_state(V6_A, 6, 130, group=30, ident=1),
                group_state(V6_B, 6, 120, group=30, ident=2)],
    # B stands by again
    "v6heal": [group_state(V6_B, 5, 120, group=30, ident=2)],
    # VRRP VRID 51: A master at 100; then, A still advertising, B at 200
    # preempts it
    "vrrp": [advert(ROUTER_A, 100)],
    "vrrppreempt": [advert(ROUTER_A, 100), advert(ROUTER_B, 200)],
    # GLBP group 40: A the gateway forwarding 1 and 2, B standby with 3
    # and 4; then B gives 3 up and A takes it
    "glbp": [glbp(ROUTER_A, glbp_frames.ACTIVE, 110, (1, 2)),
             glbp(ROUTER_B, glbp_frames.STANDBY, 100, (3, 4))],
    "glbpmove": [glbp(ROUTER_B, glbp_frames.STANDBY, 100, (4,)),
                 glbp(ROUTER_A, glbp_frames.ACTIVE, 110, (1, 2, 3))],
    # A Router Advertisement from a router's own link-local address, beside
    # the IPv6 group: hosts could take it as default router past the group
    "ra": [(ICMPv6ND_RA(routerlifetime=1800)
            / ICMPv6NDOptPrefixInfo(prefix="2001:db8::", prefixlen=64),
            "fe80::13")],
}


def main():
    iface, name = sys.argv[1], sys.argv[2]
    for payload, src in SCENARIOS[name]:
        if payload is None:
            time.sleep(src)
            continue
        if isinstance(payload, Glbp):
            frame = glbp_frames.frame(src, bytes(payload))
        elif isinstance(payload, ICMPv6ND_RA):
            frame = (Ether(dst="33:33:00:00:00:01")
                     / IPv6(src=src, dst="ff02::1", hlim=255) / payload)
        elif isinstance(payload, VRRPv3):
            frame = (Ether(dst="01:00:5e:00:00:12")
                     / IP(src=src, dst="224.0.0.18", ttl=255) / payload)
        elif ":" in src:
            frame = (Ether(dst="33:33:00:00:00:66")
                     / IPv6(src=src, dst="ff02::66", hlim=255)
                     / UDP(sport=2029, dport=2029) / payload)
        elif isinstance(payload, Raw) and bytes(payload)[:1] == b"\x01":
            frame = (Ether(dst="01:00:5e:00:00:66")
                     / IP(src=src, dst="224.0.0.102", ttl=1)
                     / UDP(sport=1985, dport=1985) / payload)
        else:
            frame = (Ether(dst="01:00:5e:00:00:02")
                     / IP(src=src, dst="224.0.0.2", ttl=1)
                     / UDP(sport=1985, dport=1985) / payload)
        sendp(frame, iface=iface, verbose=False)
        time.sleep(0.02)


if __name__ == "__main__":
    main()
