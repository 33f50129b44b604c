"""Frames of trunks and of remote mirrors, built with scapy, for the probe's
tests: HSRP hellos on VLANs of a trunk (802.1Q, QinQ) and wrapped as
switches send their mirrors (ERSPAN types I, II and III and Ethernet over
GRE, IPv4 or IPv6 outside; VXLAN; TZSP). Needs scapy (python3-scapy)."""
from scapy.all import (Dot1AD, Dot1Q, Ether, GRE, IP, IPv6, UDP, Raw)
from scapy.contrib.erspan import ERSPAN_II, ERSPAN_III
from scapy.contrib.tzsp import TZSP
from scapy.layers.hsrp import HSRP
from scapy.layers.vxlan import VXLAN

ACTIVE, STANDBY = 16, 8
ROUTER_MAC = {"10.0.0.2": "00:00:0c:00:00:02", "10.0.0.3": "00:00:0c:00:00:03"}


def tagged(frame, vlans, qinq=False):
    """`frame` (Ether / IP ...) with VLAN tags, outer first; the outer one
    802.1ad when `qinq`."""
    eth = Ether(src=frame[Ether].src, dst=frame[Ether].dst)
    tags = None
    for i, vlan in enumerate(vlans):
        tag = Dot1AD(vlan=vlan) if (qinq and i == 0) else Dot1Q(vlan=vlan)
        tags = tag if tags is None else tags / tag
    payload = frame[Ether].payload
    return eth / tags / payload if tags is not None else eth / payload


def hsrp(src, group, state, priority, vlans=(), qinq=False):
    frame = (Ether(src=ROUTER_MAC.get(src, "00:00:0c:00:00:09"),
                   dst="01:00:5e:00:00:02")
             / IP(src=src, dst="224.0.0.2", ttl=1)
             / UDP(sport=1985, dport=1985)
             / HSRP(state=state, priority=priority, group=group,
                    hellotime=3, holdtime=10, virtualIP=f"10.0.{group}.1",
                    auth=b"s3cret\0\0"))
    return tagged(frame, vlans, qinq)


def _outer(src, dst):
    return IPv6(src=src, dst=dst) if ":" in src else IP(src=src, dst=dst)


def _transport(src, dst, transport_vlans=()):
    eth = Ether(src="02:00:00:00:00:07", dst="02:00:00:00:00:09")
    for vlan in transport_vlans:
        eth = eth / Dot1Q(vlan=vlan)
    return eth / _outer(src, dst)


def erspan2(inner, session, src, dst="192.0.2.9", transport_vlans=()):
    return (_transport(src, dst, transport_vlans)
            / GRE(seqnum_present=1, seqence_number=1, proto=0x88BE)
            / ERSPAN_II(ver=1, session_id=session) / inner)


def erspan1(inner, src, dst="192.0.2.9"):
    return _transport(src, dst) / GRE(proto=0x88BE) / inner


def erspan3(inner, session, src, dst="192.0.2.9", granularity=0, stamp=0):
    return (_transport(src, dst)
            / GRE(seqnum_present=1, seqence_number=1, proto=0x22EB)
            / ERSPAN_III(session_id=session, gra=granularity,
                         timestamp=stamp) / inner)


def gretap(inner, src, dst="192.0.2.9"):
    return _transport(src, dst) / GRE(proto=0x6558) / inner


def vxlan(inner, vni, src, dst="192.0.2.9", port=4789):
    return (_transport(src, dst) / UDP(sport=50000, dport=port)
            / VXLAN(flags=0x08, vni=vni) / inner)


def tzsp(inner, src, dst="192.0.2.9", port=37008, encapsulation=1):
    # Two tagged fields (a padding, a signal strength), then END.
    return (_transport(src, dst) / UDP(sport=50000, dport=port)
            / TZSP(type=0, encapsulated_protocol=encapsulation)
            / Raw(b"\x00\x0a\x01\xc5\x01") / inner)


def bare(frame):
    """The payload a socket hands for a mirror frame: what follows the outer
    IP header (GRE) or UDP header (VXLAN, TZSP)."""
    if UDP in frame:
        return bytes(frame[UDP].payload)
    return bytes(frame[GRE])
