"""GLBP messages as routers send them, built here from the message layout
(the 12-byte header; hello, forwarder and authentication TLVs, each a type
and a length byte that counts itself) and framed by scapy: Ethernet, IPv4
to 224.0.0.102 or IPv6 to ff02::66, UDP 3222 both ways."""
import ipaddress
import struct

LISTEN, SPEAK, STANDBY, ACTIVE = 4, 8, 16, 32


def owner_of(source):
    """A router's owner id (its MAC address) from its address."""
    last = ipaddress.ip_address(source).packed[-1]
    return bytes([0x52, 0x54, 0x00, 0x00, 0x00, last])


def hello_tlv(state, priority, vip, hello_ms=3000, hold_ms=10000,
              redirect_s=600, timeout_s=14400):
    address = ipaddress.ip_address(vip).packed if vip else b""
    kind = 2 if len(address) == 16 or (vip and ":" in vip) else 1
    body = struct.pack("!BBBBHIIHHHBB", 0, state, 0, priority, 0, hello_ms,
                       hold_ms, redirect_s, timeout_s, 0, kind, len(address))
    return struct.pack("!BB", 1, 2 + len(body) + len(address)) + body + address


def forwarder_tlv(number, state, priority, weight, mac):
    body = struct.pack("!BBBBB", number, state, 0, priority, weight)
    body += bytes(7) + mac
    return struct.pack("!BB", 2, 2 + len(body)) + body


def auth_tlv(kind, data):
    return struct.pack("!BBBB", 3, 4 + len(data), kind, len(data)) + data


def vmac(group, number):
    return bytes([0x00, 0x07, 0xb4, 0x00, group & 0xff, number])


def message(group, source, state, priority, vip, mine=(), weight=100,
            auth=None, hello_ms=3000, hold_ms=10000, numbers=(1, 2, 3, 4)):
    """A router's message: its gateway state and the forwarders of
    `numbers`, forwarding those in `mine` and listening for the others."""
    out = struct.pack("!BBHH", 1, 0, group, 0) + owner_of(source)
    if auth is not None:
        out += auth_tlv(*auth)
    out += hello_tlv(state, priority, vip, hello_ms, hold_ms)
    for n in numbers:
        active = n in mine
        out += forwarder_tlv(n, ACTIVE if active else LISTEN,
                             167 if active else 135, weight, vmac(group, n))
    return out


def message_of_forwarders(group, source, forwarders, auth=(0, b"")):
    """What a router sends the moment it takes a forwarder over: its
    authentication and forwarder TLVs, no hello. `forwarders`: (number,
    state, priority) each."""
    out = struct.pack("!BBHH", 1, 0, group, 0) + owner_of(source)
    if auth is not None:
        out += auth_tlv(*auth)
    for n, state, priority in forwarders:
        out += forwarder_tlv(n, state, priority, 100, vmac(group, n))
    return out


def frame(source, payload):
    from scapy.all import Ether, IP, IPv6, UDP
    if ":" in source:
        return (Ether(dst="33:33:00:00:00:66") / IPv6(src=source,
                dst="ff02::66", hlim=255) / UDP(sport=3222, dport=3222)
                / payload)
    return (Ether(dst="01:00:5e:00:00:66") / IP(src=source,
            dst="224.0.0.102", ttl=255) / UDP(sport=3222, dport=3222)
            / payload)
