"""standora-probe hearing what the hosts are told, beside real routers in
network namespaces on one bridge (made here, removed after): keepalived's
VRRP without a virtual MAC (its gratuitous ARP from the master's own MAC at
each transition: no conflict; the announcement after a stopped master came
back, and after a silent failover whose announcements a bridge filter
drops: not-announced until they get through), ucarp's CARP (ARP from the
master's own MAC: no conflict, CARP naming no address), a host that takes
the virtual address and announces it (address-conflict naming its MAC), and radvd advertising from
a router's own link-local address beside a VRRP version 3 IPv6 group
(ra-bypasses-group; gone, and cleared, when radvd stops with lifetime 0).
The probe listens with its packet socket and kernel filter; it sends
nothing. Usage: probe_hosts_live_test.py STANDORA_PROBE. Needs root; exits
77 (skipped) otherwise or when keepalived, ucarp, radvd, arping or nft is
missing."""
import json
import os
import shutil
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from probe_live_test import VERDICTS, Probe, event, fetch  # noqa: E402
from probe_routers_test import Bridge, Keepalived  # noqa: E402

check = VERDICTS.check
VIP, CARP_VIP = "10.199.0.100", "10.199.0.250"
LISTEN = "127.0.0.1:9465"  # the monitor namespace's own loopback


def mac_of(net, host):
    r = subprocess.run(["ip", "-n", net.ns(host), "-j", "link", "show",
                        "eth0"], capture_output=True, text=True, check=True)
    return json.loads(r.stdout)[0]["address"]


def drop_arp_from(net, host):
    """The bridge drops every ARP frame that comes in on `host`'s port."""
    rules = (f"table bridge noarp {{\n chain forward {{\n"
             f"  type filter hook forward priority 0;\n"
             f"  iifname p{host} ether type arp drop\n }}\n}}\n")
    subprocess.run(["ip", "netns", "exec", net.bridge, "nft", "-f", "-"],
                   input=rules, text=True, check=True)


def let_arp_through(net):
    subprocess.run(["ip", "netns", "exec", net.bridge, "nft", "delete",
                    "table", "bridge", "noarp"], check=True)


def radvd(net, host):
    conf = os.path.join(net.work, "radvd.conf")
    with open(conf, "w") as f:
        f.write("interface eth0 {\n AdvSendAdvert on;\n"
                " MinRtrAdvInterval 3;\n MaxRtrAdvInterval 4;\n"
                " AdvDefaultLifetime 30;\n"
                " prefix fd00:199::/64 { };\n};\n")
    subprocess.run(["ip", "netns", "exec", net.ns(host), "sysctl", "-q", "-w",
                    "net.ipv6.conf.all.forwarding=1"], check=True)
    return subprocess.Popen(
        ["ip", "netns", "exec", net.ns(host), "radvd", "-n", "-C", conf, "-p",
         os.path.join(net.work, "radvd.pid"), "-m", "stderr"],
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def groups(net):
    text = fetch(net, f"http://{LISTEN}/api/groups")
    return json.loads(text)["groups"] if text else []


def main():
    binary = sys.argv[1]
    if os.geteuid() != 0:
        print("SKIPPED: network namespaces and packet sockets need root")
        return 77
    for tool in ("keepalived", "ucarp", "radvd", "arping", "nft"):
        if shutil.which(tool) is None:
            print(f"SKIPPED: {tool} is not installed")
            return 77
    hosts = {"a": 1, "b": 2, "c": 3, "d": 4, "e": 5, "m": 9}
    with Bridge(f"h{os.getpid()}", hosts) as net:
        started = []
        try:
            heard(net, binary, started)
        finally:
            for s in started:
                stop = getattr(s, "stop", None)
                if stop is not None:
                    stop()
                elif s.poll() is None:
                    s.terminate()
                    s.wait(timeout=10)
    return VERDICTS.summary("probe hosts live")


def heard(net, binary, started):
    macs = {h: mac_of(net, h) for h in ("a", "b", "c", "d", "e")}
    probe = Probe(net, binary, "--json", "-i", "eth0", "--listen", LISTEN)
    started.append(probe.proc)
    # VRID 61: A at 254, B at 250, no virtual MAC (keepalived's default).
    a = Keepalived(net, "a", [(61, 254, f"{VIP}/24", "")])
    started += [a, Keepalived(net, "b", [(61, 250, f"{VIP}/24", "")])]
    # VRID 63 over IPv6 on E, and radvd there from E's own link-local.
    started.append(Keepalived(net, "e", [(63, 120, "fd00:199::63/64", "")]))
    carp = subprocess.Popen(
        ["ip", "netns", "exec", net.ns("d"), "ucarp", "-i", "eth0", "-s",
         "10.199.0.4", "-v", "7", "-p", "secret", "-a", CARP_VIP, "-b", "1",
         "-u", "/bin/true", "-d", "/bin/true"],
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    started.append(carp)
    probe.wait_for("VRID 61: A is master", event(
        "active-changed", group=61, to="10.199.0.1"), seconds=30)
    probe.wait_for("VRID 63 over IPv6 heard", event(
        "active-changed", group=63, family="ipv6"), seconds=30)
    ra = radvd(net, "e")
    started.append(ra)
    bypass = probe.wait_for("radvd from E's own address: ra-bypasses-group",
                            event("problem", problem="ra-bypasses-group"),
                            seconds=20)
    check("the router that bypasses the group, by its MAC",
          bypass and (bypass["source"].startswith("fe80::"), bypass["mac"]),
          (True, macs["e"]))
    api = json.loads(fetch(net, f"http://{LISTEN}/api/groups") or "{}")
    check("the page's document holds the interface's default routers", [
        (l["interface"], [(r["mac"], r["group"]) for r in l["routers"]])
        for l in api.get("default_routers", [])],
        [("eth0", [(macs["e"], None)])])

    # The routers' start settles first: which of A and B said master first
    # is a race (A then preempts B), and keepalived repeats its gratuitous
    # ARP 5 s after each transition. What came meanwhile is set aside.
    probe.settle(6)
    probe.seen.clear()

    # B's announcements dropped on the bridge; A stopped: B takes over and
    # is not announced, until the filter goes and its next ones get through.
    drop_arp_from(net, "b")
    os.kill(a.vrrp(), signal.SIGSTOP)
    probe.wait_for("A stopped: B takes over", event(
        "active-changed", group=61, to="10.199.0.2"), seconds=15)
    missing = probe.wait_for("B's announcements dropped: not-announced",
                             event("problem", group=61,
                                   problem="not-announced"), seconds=10)
    let_arp_through(net)
    late = probe.wait_for("B's next announcement gets through", event(
        "announced", group=61), seconds=20)
    check("announced late, from B's own MAC, after the problem was raised",
          late and missing and (late["address"], late["mac"],
                                late["delay_ms"] > 0,
                                late["time"] >= missing["time"]),
          (VIP, macs["b"], True, True))
    probe.wait_for("and not-announced clears", event(
        "problem-cleared", group=61, problem="not-announced"), seconds=5)

    # A back at its higher priority preempts B and announces at once; B's
    # own announcements still coming are B's, not A's.
    os.kill(a.vrrp(), signal.SIGCONT)
    back = probe.wait_for("A back: announced with its own MAC", event(
        "announced", group=61, mac=macs["a"]), seconds=15)
    check("within a second of A's first advertisement",
          back and 0 <= back["delay_ms"] < 1000, True)

    # ucarp's master: CARP names no address, so nothing is joined to its
    # group and nothing is a conflict, its own MAC's ARP least of all.
    deadline = time.monotonic() + 20
    carp_group = None
    while time.monotonic() < deadline and carp_group is None:
        carp_group = next((g for g in groups(net)
                           if g["protocol"] == "carp"), None)
        time.sleep(0.5)
    check("CARP: no address to answer for, no conflict",
          carp_group and (carp_group["answered_by"], carp_group["problems"]),
          ({}, []))
    vrid61 = next((g for g in groups(net) if g["group"] == 61), None)
    check("VRID 61: answered by its masters' own MACs, no conflict",
          vrid61 and (sorted(vrid61["answered_by"][VIP]),
                      "address-conflict" in vrid61["problems"]),
          (sorted([macs["a"], macs["b"]]), False))

    # A host takes the virtual address and announces it.
    subprocess.run(["ip", "-n", net.ns("c"), "addr", "add", f"{VIP}/24",
                    "dev", "eth0"], check=True)
    subprocess.run(["ip", "netns", "exec", net.ns("c"), "arping", "-q", "-U",
                    "-c", "2", "-I", "eth0", VIP], check=False, timeout=30)
    conflict = probe.wait_for("a host answering for the address: "
                              "address-conflict", event(
                                  "problem", group=61,
                                  problem="address-conflict"), seconds=10)
    check("the conflict names the host's MAC", conflict and conflict["detail"],
          f"{VIP} by {macs['c']}")

    # The same in the metrics: the interface's problem with its router,
    # the announcements' delays, the conflict.
    metrics = fetch(net, f"http://{LISTEN}/metrics").splitlines()

    def value(name, *parts):
        for line in metrics:
            if line.startswith(name + "{") and all(p in line for p in parts):
                return float(line.rsplit(" ", 1)[1])
        return None
    # (Two announcements at least: B's late one and A's; the start may
    # have made one more.)
    check("metrics: ra-bypasses-group, the announcements, the conflict", (
        value("standora_interface_problem", 'problem="ra-bypasses-group"',
              f'mac="{macs["e"]}"'),
        (value("standora_announcement_delay_seconds_count", 'group="61"')
         or 0) >= 2,
        value("standora_group_problem", 'group="61"',
              'problem="address-conflict"')), (1.0, True, 1.0))

    # radvd stops: lifetime 0, gone, and the problem with it.
    ra.terminate()
    ra.wait(timeout=10)
    gone = probe.wait_for("radvd stopped: its router is gone", event(
        "default-router-gone"), seconds=10)
    check("gone by lifetime 0", gone and gone["reason"], "lifetime-zero")
    probe.wait_for("and ra-bypasses-group clears", event(
        "problem-cleared", problem="ra-bypasses-group"), seconds=5)
    probe.proc.terminate()
    probe.proc.wait(timeout=10)
    check("a clean end, nothing said of what is not heard", (
        probe.proc.returncode, "not heard" in probe.proc.stderr.read()),
        (0, False))


if __name__ == "__main__":
    sys.exit(main())
