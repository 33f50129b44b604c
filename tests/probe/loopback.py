"""What the web and page tests share: a free port on 127.0.0.1, and a
router that sends HSRP version 1 hellos to 224.0.0.2 and GLBP messages to
224.0.0.102 on loopback only (IP_MULTICAST_IF 127.0.0.1) from an address
of its own on lo."""
import socket
import struct


def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


class Router:
    def __init__(self, address):
        self.s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.s.bind((address, 0))
        self.s.setsockopt(socket.IPPROTO_IP, socket.IP_MULTICAST_IF,
                          socket.inet_aton("127.0.0.1"))
        self.s.setsockopt(socket.IPPROTO_IP, socket.IP_MULTICAST_LOOP, 1)

    def hello(self, state, priority, group=1, opcode=0, auth=b"s3cret"):
        """One hello of `group` (virtual IP 10.0.GROUP.1)."""
        self.s.sendto(struct.pack(
            "!BBBBBBBB8s4s", 0, opcode, state, 3, 10, priority, group, 0,
            auth.ljust(8, b"\0"), socket.inet_aton(f"10.0.{group}.1")),
            ("224.0.0.2", 1985))

    def glbp(self, payload):
        """One GLBP message (see glbp_frames.message)."""
        self.s.sendto(payload, ("224.0.0.102", 3222))
