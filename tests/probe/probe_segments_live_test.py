"""standora-probe listening to many segments through one interface each,
in network namespaces made here (root only; the probe's namespace reaches
nothing else):
- Linux as the mirroring switch: two keepalived routers (VRRP, VRID 61) on
  a bridge whose ports `tc ... action mirred` mirrors to a vxlan device
  sending to the probe's address, and to a second vxlan device from
  another address of the switch. The probe (--mirror vxlan, no tunnel
  device of its own) hears the group once per mirror session, each a
  segment of its own, and times a failover made by stopping the master.
- Linux's own erspan (versions 1 and 2), ip6erspan and gretap devices fed
  by the same mirror, where the kernel has them (skipped with a line
  where it refuses them); and ERSPAN types I, II and III (IPv4 and IPv6
  outside), Ethernet over GRE and TZSP built with scapy in the switch's
  namespace and sent to the probe's address: each heard on its segment, a
  bad one counted by reason in the metrics.
- A trunk: HSRP group 1 on ten VLANs and on QinQ 100/10, sent with scapy on
  the probe's other interface, is eleven groups heard through its packet
  socket, and an untagged hello on the same interface is heard once, as
  before. A VLAN device, where the kernel has them, names its VLAN.
Usage: probe_segments_live_test.py STANDORA_PROBE. Exits 77 (skipped) when
not root or when keepalived, tc or scapy is missing."""
import json
import os
import shutil
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                "..", "field"))
from field_support import PY, run  # noqa: E402
from probe_live_test import VERDICTS, Probe, event, fetch  # noqa: E402
from probe_routers_test import Bridge, Keepalived  # noqa: E402

check = VERDICTS.check
HERE = os.path.dirname(os.path.abspath(__file__))
SWITCH, SWITCH2, PROBE = "192.0.2.7", "192.0.2.8", "192.0.2.9"
SWITCH6, PROBE6 = "2001:db8::7", "2001:db8::9"
A, B = "10.199.0.1", "10.199.0.2"
METRICS = "127.0.0.1:9466"


class Monitor:
    """The probe's namespace, as the live test's helpers take it."""

    def __init__(self, ns):
        self.monitor = ns


def ns_run(ns, *args, **kw):
    return subprocess.run(["ip", "netns", "exec", ns, *args],
                          capture_output=True, text=True, timeout=60, **kw)


def mac_of(ns, dev):
    out = ns_run(ns, "cat", f"/sys/class/net/{dev}/address").stdout
    return out.strip()


def scapy_send(ns, dev, script):
    """Runs `script` (which builds `frames`) with scapy in `ns`, sending
    each frame once on `dev`: a bounded burst."""
    code = ("import sys; sys.path.insert(0, %r)\n" % HERE
            + "from mirror_frames import *\nfrom scapy.all import sendp\n"
            + script
            + "\nfor f in frames:\n    sendp(f, iface=%r, verbose=False)\n"
            % dev)
    r = ns_run(ns, PY, "-c", code)
    if r.returncode != 0:
        print(r.stderr)
    return r.returncode


def main():
    binary = sys.argv[1]
    if os.geteuid() != 0:
        print("SKIPPED: network namespaces and packet sockets need root")
        return 77
    for tool in ("keepalived", "tc"):
        if shutil.which(tool) is None:
            print(f"SKIPPED: {tool} is not installed")
            return 77
    if subprocess.run([PY, "-c", "import scapy.contrib.erspan"],
                      capture_output=True).returncode != 0:
        print("SKIPPED: scapy (python3-scapy) is not installed")
        return 77
    with Bridge(f"s{os.getpid()}", {"a": 1, "b": 2}) as net:
        switch, probe_ns = net.bridge, net.ns("m")
        trunk_ns = net.ns("t")
        routers = []
        try:
            wire(net, switch, probe_ns, trunk_ns)
            listen(net, binary, switch, probe_ns, trunk_ns, routers)
        finally:
            for r in routers:
                r.stop()
            for ns in (probe_ns, trunk_ns):
                subprocess.run(["ip", "netns", "del", ns])
    return VERDICTS.summary("probe segments")


def wire(net, switch, probe_ns, trunk_ns):
    """The probe's namespace: up0 to the switch (192.0.2.9, 2001:db8::9),
    tr0 to a trunk's sender. The switch mirrors its bridge ports' ingress
    to two vxlan devices, from 192.0.2.7 and from 192.0.2.8."""
    for ns in (probe_ns, trunk_ns):
        run("ip", "netns", "add", ns)
        run("ip", "-n", ns, "link", "set", "lo", "up")
    run("ip", "link", "add", "up0", "netns", probe_ns, "type", "veth",
        "peer", "name", "sw0", "netns", switch)
    run("ip", "link", "add", "tr0", "netns", probe_ns, "type", "veth",
        "peer", "name", "tr1", "netns", trunk_ns)
    for ns, dev, four, six in ((probe_ns, "up0", PROBE, PROBE6),
                               (switch, "sw0", SWITCH, SWITCH6)):
        run("ip", "-n", ns, "addr", "add", f"{four}/24", "dev", dev)
        run("ip", "-n", ns, "addr", "add", f"{six}/64", "dev", dev, "nodad")
        run("ip", "-n", ns, "link", "set", dev, "up")
    run("ip", "-n", switch, "addr", "add", f"{SWITCH2}/24", "dev", "sw0")
    run("ip", "-n", probe_ns, "addr", "add", "198.51.100.9/24", "dev", "tr0")
    run("ip", "-n", probe_ns, "link", "set", "tr0", "up")
    run("ip", "-n", trunk_ns, "link", "set", "tr1", "up")
    for dev, local, vni in (("vx0", SWITCH, 5001), ("vx1", SWITCH2, 5002)):
        run("ip", "-n", switch, "link", "add", dev, "type", "vxlan", "id",
            str(vni), "local", local, "remote", PROBE, "dstport", "4789",
            "dev", "sw0")
        run("ip", "-n", switch, "link", "set", dev, "up")
    for port in ("pa", "pb"):
        run("ip", "netns", "exec", switch, "tc", "qdisc", "add", "dev", port,
            "clsact")
        run("ip", "netns", "exec", switch, "tc", "filter", "add", "dev", port,
            "ingress", "protocol", "all", "u32", "match", "u32", "0", "0",
            "action", "mirred", "egress", "mirror",
            "dev", "vx0", "pipe", "action", "mirred", "egress", "mirror",
            "dev", "vx1")


def listen(net, binary, switch, probe_ns, trunk_ns, routers):
    probe = Probe(Monitor(probe_ns), binary, "--json", "-i", "up0", "-i",
                  "tr0", "--mirror", "vxlan", "--mirror", "erspan",
                  "--mirror", "tzsp", "--metrics", METRICS)
    try:
        time.sleep(1)
        mirrored_routers(net, probe, routers)
        linux_tunnels(switch, probe)
        scapy_mirrors(switch, probe_ns, probe)
        trunk(probe_ns, trunk_ns, probe)
        metrics(probe_ns)
    finally:
        probe.proc.send_signal(signal.SIGTERM)
        probe.proc.wait(timeout=10)
    check("the probe ended cleanly", probe.proc.returncode, 0)
    # A port another program holds: said, status 2.
    holder = subprocess.Popen(
        ["ip", "netns", "exec", probe_ns, PY, "-c",
         "import socket, time; s = socket.socket(socket.AF_INET, "
         "socket.SOCK_DGRAM); s.bind(('', 4790)); print('bound', flush=True);"
         " time.sleep(30)"], stdout=subprocess.PIPE, text=True)
    try:
        holder.stdout.readline()
        r = ns_run(probe_ns, binary, "-i", "up0", "--mirror", "vxlan:4790")
        check("a mirror's port taken: status 2, one line saying so",
              (r.returncode, len(r.stderr.splitlines()),
               "UDP 4790" in r.stderr), (2, 1, True))
    finally:
        holder.kill()
        holder.wait()


def mirrored_routers(net, probe, routers):
    a = Keepalived(net, "a", [(61, 254, "10.199.0.100/24", "")])
    routers.append(a)
    routers.append(Keepalived(net, "b", [(61, 250, "10.199.0.100/24", "")]))
    one, two = f"up0+vxlan:{SWITCH}:5001", f"up0+vxlan:{SWITCH2}:5002"
    first = {}
    for name in (one, two):
        first[name] = probe.wait_for(
            f"VRID 61 through the mirror {name}: a master", event(
                "active-changed", protocol="vrrp", group=61, interface=name,
                **{"from": None}), seconds=20)
    # A at the higher priority is master once both are up (whichever said
    # master first).
    if first[one] and first[one]["to"] != A:
        probe.wait_for("A preempts through the mirror", event(
            "active-changed", interface=one, to=A), seconds=15)
    probe.settle(2)
    os.kill(a.vrrp(), signal.SIGSTOP)
    try:
        silent = probe.wait_for("A stopped: B takes over, through the mirror",
                                event("active-changed", interface=one, to=B,
                                      how="silent", **{"from": A}))
        if silent:
            check("the failover timed through the mirror: about the "
                  "master-down interval", 2900 <= silent["gap_ms"] <= 4500,
                  True)
    finally:
        os.kill(a.vrrp(), signal.SIGCONT)
    heard_on = {l["interface"] for l in probe.seen
                if l.get("group") == 61}
    check("VRID 61 heard on the mirrors' segments alone",
          heard_on <= {one, two}, True)


def linux_tunnels(switch, probe):
    """Linux's own ERSPAN (its version 1 is type II, 2 is type III; the key
    is the session) and gretap devices, where the kernel has them, fed by
    the same mirror of A's port; the probe needs none of its own."""
    tunnels = (
        ("erspan type II", ["erspan", "seq", "key", "5", "local", SWITCH,
                            "remote", PROBE, "erspan_ver", "1", "erspan",
                            "1"], f"up0+erspan:{SWITCH}:5"),
        ("erspan type III", ["erspan", "seq", "key", "6", "local", SWITCH,
                             "remote", PROBE, "erspan_ver", "2",
                             "erspan_dir", "ingress", "erspan_hwid", "1"],
         f"up0+erspan:{SWITCH}:6"),
        ("ip6erspan", ["ip6erspan", "seq", "key", "7", "local", SWITCH6,
                       "remote", PROBE6, "erspan_ver", "2", "erspan_dir",
                       "ingress", "erspan_hwid", "1"],
         f"up0+erspan:[{SWITCH6}]:7"),
        ("gretap", ["gretap", "local", SWITCH, "remote", PROBE],
         f"up0+gre:{SWITCH}"))
    for n, (what, kind, segment) in enumerate(tunnels):
        made = ns_run(switch, "ip", "link", "add", f"tun{n}", "type", *kind)
        if made.returncode != 0:
            print(f"skipped: {what} (this kernel refuses the device: "
                  f"{made.stderr.strip()})")
            continue
        run("ip", "-n", switch, "link", "set", f"tun{n}", "up")
        run("ip", "netns", "exec", switch, "tc", "filter", "add", "dev", "pa",
            "ingress", "protocol", "all", "u32", "match", "u32", "0", "0",
            "action", "mirred", "egress", "mirror", "dev", f"tun{n}")
        probe.wait_for(f"VRID 61 through Linux's {what}: {segment}", event(
            "active-changed", protocol="vrrp", group=61, interface=segment),
            seconds=15)


def scapy_mirrors(switch, probe_ns, probe):
    mac = mac_of(probe_ns, "up0")
    # Group 10 on VLAN 10, three hellos in each encapsulation; then bad
    # ones: an ERSPAN of version 3 and a VXLAN without its I flag.
    script = f"""
to = dict(dst={PROBE!r})
def fix(f):
    f[Ether].dst = {mac!r}
    return f
hellos = [hsrp("10.0.0.2", 10, ACTIVE, 110, (10,)) for _ in range(3)]
frames = []
for h in hellos:
    frames += [fix(erspan2(h, 100, {SWITCH!r}, **to)),
               fix(erspan2(h, 100, {SWITCH2!r}, **to)),
               fix(erspan1(h, {SWITCH!r}, **to)),
               fix(erspan3(h, 5, {SWITCH6!r}, {PROBE6!r})),
               fix(gretap(h, {SWITCH!r}, **to)),
               fix(tzsp(h, {SWITCH!r}, **to))]
bad = fix(erspan2(hellos[0], 1, {SWITCH!r}, **to))
bad[ERSPAN_II].ver = 3
frames.append(bad)
bad = fix(vxlan(hellos[0], 1, {SWITCH!r}, **to))
bad[VXLAN].flags = 0
frames.append(bad)
"""
    check("scapy sent the mirrors", scapy_send(switch, "sw0", script), 0)
    for name in (f"up0+erspan:{SWITCH}:100.vlan10",
                 f"up0+erspan:{SWITCH2}:100.vlan10",
                 f"up0+erspan:{SWITCH}.vlan10",
                 f"up0+erspan:[{SWITCH6}]:5.vlan10",
                 f"up0+gre:{SWITCH}.vlan10", f"up0+tzsp:{SWITCH}.vlan10"):
        probe.wait_for(f"group 10 through {name}", event(
            "active-changed", protocol="hsrp", group=10, interface=name,
            to="10.0.0.2"), seconds=10)


def trunk(probe_ns, trunk_ns, probe):
    # A VLAN device, where the kernel has them, is its VLAN's segment.
    device = subprocess.run(
        ["ip", "-n", probe_ns, "link", "add", "link", "tr0", "name",
         "tr0.20", "type", "vlan", "id", "20"], capture_output=True,
        text=True)
    if device.returncode == 0:
        run("ip", "-n", probe_ns, "link", "set", "tr0.20", "up")
        time.sleep(1)
    else:
        print("skipped: a VLAN device (this kernel refuses one: "
              f"{device.stderr.strip()})")
    script = """
frames = []
for _ in range(2):
    frames += [hsrp("10.0.0.2", 1, ACTIVE, 110, (vlan,))
               for vlan in range(1, 11)]
    frames.append(hsrp("10.0.0.2", 1, ACTIVE, 110, (100, 10), qinq=True))
    frames.append(hsrp("10.0.0.2", 1, ACTIVE, 110))
    frames.append(hsrp("10.0.0.2", 1, ACTIVE, 110, (20,)))
"""
    check("scapy sent the trunk's hellos", scapy_send(trunk_ns, "tr1", script),
          0)
    names = [f"tr0.vlan{v}" for v in range(1, 11)] + [
        "tr0.vlan100.vlan10", "tr0",
        "tr0.20" if device.returncode == 0 else "tr0.vlan20"]
    for name in names:
        probe.wait_for(f"group 1 on {name}", event(
            "active-changed", protocol="hsrp", group=1, interface=name,
            to="10.0.0.2"), seconds=10)
    groups = json.loads(fetch(Monitor(probe_ns),
                              f"http://{METRICS}/api/groups"))
    counts = {g["interface"]: [r["hellos"] for r in g["routers"]]
              for g in groups["groups"] if g["group"] == 1}
    check("each VLAN its own group, each hello heard once",
          {n: counts.get(n) for n in names}, {n: [2] for n in names})


def metrics(probe_ns):
    text = fetch(Monitor(probe_ns), f"http://{METRICS}/metrics")
    values = {}
    for line in text.splitlines():
        if line.startswith("standora_") and " " in line:
            name, value = line.rsplit(" ", 1)
            values[name] = float(value)
    check("mirrored frames counted by encapsulation", all(
        values.get(f'standora_mirrored_frames_total{{mirror="{m}"}}', 0) > 0
        for m in ("erspan", "gre", "vxlan", "tzsp")), True)
    check("bad mirror frames counted by reason", (
        values.get('standora_frames_dropped_total{reason="erspan-version"}'),
        values.get('standora_frames_dropped_total{reason="vxlan-flags"}')),
        (1.0, 1.0))
    check("the segments heard beyond the interfaces",
          values.get("standora_segments", 0) >= 18, True)


if __name__ == "__main__":
    sys.exit(main())
