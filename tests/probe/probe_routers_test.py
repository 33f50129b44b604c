"""standora-probe beside real VRRP and CARP routers: Debian's keepalived
(VRRP version 3 over IPv4, version 2 with text authentication) and ucarp
(CARP), each router in a network namespace of its own, all on one bridge
in a namespace made here, and the probe in another. Checked from its JSON
lines: the master with its addresses and interval; a master stopped with
SIGSTOP (a silent failover, its gap near the master-down interval); the
higher priority back (a preemption, gap 0); a master ended cleanly
(priority 0: a resign, its gap well below an interval); a split brain made
by a bridge filter that cuts the routers off from each other while the
probe hears both, raising and clearing two-active; CARP's master; the
advertisements in the probe's pcap file as tcpdump reads them, and as the
probe's --read tells the failovers from it; version 3
over IPv6; without the capability for a raw socket, one line on stderr
saying why VRRP and CARP are not heard, and an ordinary user holding that
one capability (as the service runs) hearing them. Sends nothing itself.
Usage: probe_routers_test.py STANDORA_PROBE. Needs root; exits 77
(skipped) otherwise or when keepalived, ucarp or nft is missing."""
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                "..", "field"))
from field_support import run  # noqa: E402
# The probe's reader keeps its verdicts with the live test's: one tally.
from probe_live_test import VERDICTS, Probe, event  # noqa: E402

check = VERDICTS.check
A, B, C, D = "10.199.0.1", "10.199.0.2", "10.199.0.3", "10.199.0.4"


class Bridge:
    """A bridge in a namespace of its own, and one namespace a host, each
    joined to the bridge by a veth pair (eth0 inside, pNAME on the bridge)
    with 10.199.0.N/24. Removed again on exit."""

    def __init__(self, tag, hosts):
        self.tag = tag
        self.bridge = f"stdv-br-{tag}"
        self.hosts = hosts  # name -> last byte of its address
        self.work = tempfile.mkdtemp()

    def ns(self, host):
        return f"stdv-{host}-{self.tag}"

    @property
    def monitor(self):  # as Probe wants it
        return self.ns("m")

    def __enter__(self):
        run("ip", "netns", "add", self.bridge)
        try:
            run("ip", "-n", self.bridge, "link", "add", "br0", "type",
                "bridge", "mcast_snooping", "0")
            run("ip", "-n", self.bridge, "link", "set", "br0", "up")
            for host, n in self.hosts.items():
                ns = self.ns(host)
                run("ip", "netns", "add", ns)
                run("ip", "link", "add", "eth0", "netns", ns, "type", "veth",
                    "peer", "name", f"p{host}", "netns", self.bridge)
                run("ip", "-n", self.bridge, "link", "set", f"p{host}",
                    "master", "br0", "up")
                run("ip", "-n", ns, "addr", "add", f"10.199.0.{n}/24", "dev",
                    "eth0")
                run("ip", "-n", ns, "link", "set", "eth0", "up")
                run("ip", "-n", ns, "link", "set", "lo", "up")
        except Exception:
            self.__exit__()
            raise
        return self

    def __exit__(self, *exc):
        for host in self.hosts:
            subprocess.run(["ip", "netns", "del", self.ns(host)])
        subprocess.run(["ip", "netns", "del", self.bridge])
        shutil.rmtree(self.work, ignore_errors=True)

    def cut(self, one, other):
        """The bridge forwards nothing between the two hosts' ports."""
        rules = (f"table bridge cut {{\n chain forward {{\n"
                 f"  type filter hook forward priority 0;\n"
                 f"  iifname p{one} oifname p{other} drop\n"
                 f"  iifname p{other} oifname p{one} drop\n }}\n}}\n")
        subprocess.run(["ip", "netns", "exec", self.bridge, "nft", "-f", "-"],
                       input=rules, text=True, check=True)

    def mend(self):
        run("ip", "netns", "exec", self.bridge, "nft", "delete", "table",
            "bridge", "cut")


class Keepalived:
    """keepalived's VRRP in the host's namespace, in the foreground."""

    def __init__(self, net, host, instances, version=3):
        self.dir = os.path.join(net.work, host)
        os.makedirs(self.dir, exist_ok=True)
        conf = os.path.join(self.dir, "keepalived.conf")
        with open(conf, "w") as f:
            f.write(f"global_defs {{\n  vrrp_version {version}\n}}\n")
            for vrid, priority, vips, extra in instances:
                f.write(f"vrrp_instance V{vrid} {{\n  state BACKUP\n"
                        f"  interface eth0\n  virtual_router_id {vrid}\n"
                        f"  priority {priority}\n  advert_int 1\n{extra}"
                        f"  virtual_ipaddress {{\n    {vips}\n  }}\n}}\n")
        self.vrrp_pid = os.path.join(self.dir, "vrrp.pid")
        self.proc = subprocess.Popen(
            ["ip", "netns", "exec", net.ns(host), "keepalived", "-n", "-l",
             "-P", "-f", conf, "-p", os.path.join(self.dir, "k.pid"),
             "-r", self.vrrp_pid], stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL)

    def vrrp(self):
        """The process that sends the advertisements."""
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            try:
                with open(self.vrrp_pid) as f:
                    return int(f.read().split()[0])
            except (OSError, ValueError, IndexError):
                time.sleep(0.1)
        raise RuntimeError("keepalived's VRRP process did not start")

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()


def change(to, **fields):
    return event("active-changed", to=to, **fields)


def main():
    binary = sys.argv[1]
    if os.geteuid() != 0:
        print("SKIPPED: network namespaces and raw sockets need root")
        return 77
    for tool in ("keepalived", "ucarp", "nft", "setpriv"):
        if shutil.which(tool) is None:
            print(f"SKIPPED: {tool} is not installed")
            return 77
    hosts = {"a": 1, "b": 2, "c": 3, "d": 4, "e": 5, "m": 9}
    with Bridge(str(os.getpid()), hosts) as net:
        routers = []
        try:
            vrrp(net, binary, routers)
        finally:
            for r in routers:
                r.stop()
    return VERDICTS.summary("probe routers")


def vrrp(net, binary, routers):
    written = os.path.join(net.work, "heard.pcap")
    probe = Probe(net, binary, "--json", "-i", "eth0", "--write", written)
    try:
        # VRID 51, version 3: A at 254, B at 250. VRID 52, version 2 with
        # text authentication: C alone.
        a = Keepalived(net, "a", [(51, 254, "10.199.0.100/24", "")])
        routers.append(a)
        routers.append(Keepalived(net, "b", [(51, 250, "10.199.0.100/24",
                                              "")]))
        routers.append(Keepalived(
            net, "c", [(52, 100, "10.199.0.200/24\n    10.199.0.201/24",
                        "  authentication {\n    auth_type PASS\n"
                        "    auth_pass s3cret\n  }\n")], version=2))
        # VRID 53, version 3 over IPv6: E alone, from its link-local address.
        routers.append(Keepalived(net, "e", [(53, 120, "fd00:199::53/64",
                                              "")]))
        carp = subprocess.Popen(
            ["ip", "netns", "exec", net.ns("d"), "ucarp", "-i", "eth0", "-s",
             D, "-v", "7", "-p", "secret", "-a", "10.199.0.250", "-b", "1",
             "-k", "20", "-u", "/bin/true", "-d", "/bin/true"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            masters(probe)
            failovers(net, probe, a, routers)
            ucarp_heard(probe)
        finally:
            carp.terminate()
            carp.wait()
    finally:
        probe.proc.send_signal(signal.SIGTERM)
        probe.proc.wait(timeout=10)
    # What was heard, written as it came: tcpdump reads the advertisements
    # of both versions (and CARP's, which it prints as VRRP unless told).
    r = subprocess.run(["tcpdump", "-nn", "-v", "-r", written],
                       capture_output=True, text=True, timeout=60)
    check("tcpdump reads the advertisements written, TTL 255", (
        r.returncode, "VRRPv3, Advertisement, vrid 51" in r.stdout,
        "VRRPv2, Advertisement, vrid 52" in r.stdout,
        "ttl 255" in r.stdout), (0, True, True, True))
    # And --read of that capture tells VRID 51's story as it was heard.
    r = subprocess.run([binary, "--read", written, "--json"],
                       capture_output=True, text=True, timeout=60)
    changes = [(l["from"], l["to"], l["how"]) for l in map(
        json.loads, r.stdout.splitlines()) if l.get("event") ==
        "active-changed" and l["group"] == 51 and l["from"] is not None]
    # (Before A's stop, A may have preempted B, whichever said master first.)
    hows = [c[2] for c in changes]
    since_stop = changes[hows.index("silent"):] if "silent" in hows else []
    check("--read of the capture: VRID 51's failovers as heard live",
          since_stop[:4], [(A, B, "silent"), (B, A, "preempt"),
                           (A, B, "resign"), (B, A, "preempt")])
    without_raw_sockets(net, binary)
    with_raw_capability_only(net, binary)


def masters(probe):
    # Both start as backups; whichever says master first, A, of the higher
    # priority, is master once it has heard B.
    first = probe.wait_for("VRID 51: a first master", event(
        "active-changed", protocol="vrrp", version=3, group=51,
        **{"from": None}))
    if first:
        check("the first master has no how", first["how"], None)
        if first["to"] != A:
            probe.wait_for("VRID 51: A preempts", change(
                A, group=51, how="preempt", **{"from": first["to"]}))
    probe.wait_for("VRID 52, version 2: C is master", change(
        C, protocol="vrrp", version=2, group=52))
    six = probe.wait_for("VRID 53 over IPv6: E is master", event(
        "active-changed", protocol="vrrp", version=3, family="ipv6",
        group=53))
    if six:
        check("an IPv6 master is named by its link-local address",
              six["to"].startswith("fe80::"), True)


def failovers(net, probe, a, routers):
    # A stopped: B takes over when its master-down interval (3 s and 6/256
    # of one) has run out after A's last advertisement.
    os.kill(a.vrrp(), signal.SIGSTOP)
    silent = probe.wait_for("A stopped: B takes over, silent", change(
        B, group=51, how="silent", **{"from": A}))
    if silent:
        check("a silent failover lasts about the master-down interval",
              2900 <= silent["gap_ms"] <= 4500, True)
    # A back at its higher priority: it preempts B at once.
    os.kill(a.vrrp(), signal.SIGCONT)
    probe.wait_for("A back: a preemption, no time without a master", change(
        A, group=51, how="preempt", gap_ms=0, **{"from": B}))
    # B, outranked, is a backup at once and falls silent: no split brain
    # while its master-down interval (about 3 s) runs out.
    probe.settle(5)
    check("a preemption raises no two-active", [
        l for l in probe.seen if l["type"] == "event" and l["group"] == 51
        and l["event"] == "problem" and l["problem"] == "two-active"], [])
    # A ended cleanly: its advertisement of priority 0 is a resign, and B
    # follows within its skew (6/256 s).
    a.stop()
    resign = probe.wait_for("A ended: B takes over, a resign", change(
        B, group=51, how="resign", **{"from": A}))
    if resign:
        check("a resign lasts well below an interval",
              0 <= resign["gap_ms"] < 500, True)
    # A again, then a split brain: A and B no longer hear each other.
    routers.append(Keepalived(net, "a", [(51, 254, "10.199.0.100/24", "")]))
    probe.wait_for("A again: it preempts B", change(
        A, group=51, how="preempt", **{"from": B}))
    net.cut("a", "b")
    try:
        probe.wait_for("cut off from A, B says master too: two-active", event(
            "problem", problem="two-active", group=51), seconds=15)
    finally:
        net.mend()
    probe.wait_for("mended, B yields: two-active clears", event(
        "problem-cleared", problem="two-active", group=51), seconds=15)


def ucarp_heard(probe):
    line = probe.wait_for("ucarp's CARP: D is master of virtual host 7",
                          change(D, protocol="carp", group=7))
    if line:
        check("CARP is never VRRP", line["protocol"], "carp")


def without_raw_sockets(net, binary):
    r = subprocess.run(
        ["ip", "netns", "exec", net.monitor, "setpriv", "--bounding-set",
         "-net_raw", "--inh-caps", "-net_raw", "timeout", "-s", "TERM", "2",
         binary, "-i", "eth0"], capture_output=True, text=True, timeout=30)
    said = [l for l in r.stderr.splitlines() if "VRRP and CARP" in l]
    check("without CAP_NET_RAW, said once why VRRP and CARP are not heard",
          (len(said), "CAP_NET_RAW" in "".join(said)), (1, True))


def with_raw_capability_only(net, binary):
    # As the service runs it: a user that is not root, CAP_NET_RAW its one
    # capability (ambient, so that the probe holds it after exec).
    r = subprocess.run(
        ["ip", "netns", "exec", net.monitor, "setpriv", "--reuid", "65534",
         "--regid", "65534", "--clear-groups", "--inh-caps", "-all,+net_raw",
         "--ambient-caps", "-all,+net_raw", "--bounding-set", "-all,+net_raw",
         "timeout", "-s", "TERM", "4", binary, "-i", "eth0", "--json"],
        capture_output=True, text=True, timeout=30)
    heard = [json.loads(l) for l in r.stdout.splitlines() if l.startswith("{")]
    check("an ordinary user with CAP_NET_RAW alone hears VRRP, says nothing",
          (any(l.get("protocol") == "vrrp" for l in heard),
           "VRRP and CARP" in r.stderr), (True, False))


if __name__ == "__main__":
    sys.exit(main())
