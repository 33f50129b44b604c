"""VRRP version 3 over IPv6 as routers send it, built here from the
message layout with its checksum (scapy builds the IPv4 form itself)."""
import socket
import struct


def checksum(data):
    """The Internet checksum (RFC 1071) of `data`."""
    if len(data) % 2:
        data += b"\0"
    s = sum(struct.unpack(f"!{len(data) // 2}H", data))
    while s >> 16:
        s = (s & 0xFFFF) + (s >> 16)
    return ~s & 0xFFFF


def advert_ipv6(vrid, priority, source, address):
    """An advertisement of `address` from `source` to ff02::12, interval
    1 s: the message, its checksum over the IPv6 pseudo-header."""
    body = bytearray(struct.pack("!BBBBHH", 0x31, vrid, priority, 1, 100, 0)
                     + socket.inet_pton(socket.AF_INET6, address))
    pseudo = (socket.inet_pton(socket.AF_INET6, source)
              + socket.inet_pton(socket.AF_INET6, "ff02::12")
              + struct.pack("!I3xB", len(body), 112))
    struct.pack_into("!H", body, 6, checksum(pseudo + bytes(body)))
    return bytes(body)
