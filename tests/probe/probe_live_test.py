"""standora-probe listening, end to end: two network namespaces made here
joined by a veth pair; the probe runs in the monitor namespace with JSON
Lines, every hello, metrics and a pcap file; scapy puts version 1 and
version 2 (IPv4, IPv6) hellos and GLBP messages on the wire. Checked: the
lines, the metrics (promtool, and a real Prometheus server scraping them,
whose alerts fire for two active routers, for a GLBP forwarder that moved
and, against a baseline, for a coup by a router nobody expected, and
which answers every query of the shipped Grafana dashboard with data),
following the interface when it is deleted and made again, a clean end on
SIGTERM with a pcap file tcpdump reads, and the exit status of each usage
error.
Usage: probe_live_test.py STANDORA_PROBE. Needs root; exits 77 (skipped)
otherwise or when a tool is missing."""
import json
import os
import queue
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse
import urllib.request

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                "..", "field"))
from field_support import PY, Segment, Verdicts  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))

VERDICTS = Verdicts()
check = VERDICTS.check
METRICS = "127.0.0.1:9464"  # the monitor namespace's own loopback
PROMETHEUS = "127.0.0.1:9090"


class Probe:
    """The probe in the monitor namespace, its lines read as they come."""

    def __init__(self, segment, binary, *args):
        self.proc = subprocess.Popen(
            ["ip", "netns", "exec", segment.monitor, binary, *args],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.lines = queue.Queue()
        self.seen = []
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.proc.stdout:
            self.lines.put(json.loads(line))

    def settle(self, seconds):
        """Takes every line that comes within `seconds`."""
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            try:
                self.seen.append(self.lines.get(timeout=0.1))
            except queue.Empty:
                pass

    def wait_for(self, what, test, seconds=20):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            for line in self.seen:
                if test(line):
                    self.seen.remove(line)
                    check(what, True, True)
                    return line
            try:
                self.seen.append(self.lines.get(timeout=0.2))
            except queue.Empty:
                pass
        check(what, False, True)
        return None


def in_monitor(segment, *args, **kw):
    return subprocess.run(["ip", "netns", "exec", segment.monitor, *args],
                          capture_output=True, text=True, timeout=60, **kw)


def fetch(segment, url):
    r = in_monitor(segment, PY, "-c",
                   "import sys, urllib.request; sys.stdout.write("
                   f"urllib.request.urlopen({url!r}, timeout=10).read()"
                   ".decode())")
    return r.stdout


def query_prometheus(segment, address, query):
    """The result of `query` at the Prometheus at `address`, reached from
    `segment`'s monitor namespace ([] when it does not answer)."""
    url = f"http://{address}/api/v1/query?query=" + urllib.parse.quote(query)
    try:
        answer = json.loads(fetch(segment, url) or "{}")
        return answer.get("data", {}).get("result", [])
    except ValueError:
        return []


def ask_prometheus(segment, address, what, query, test, seconds=60):
    """Asks the Prometheus at `address` (reached from `segment`'s monitor
    namespace) `query` until `test` holds of its result, or `seconds` have
    passed; checks that it held, and returns the last result."""
    result = []
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        result = query_prometheus(segment, address, query)
        if test(result):
            break
        time.sleep(1)
    check(what, test(result), True)
    if not test(result):
        print("  Prometheus answered:", result)
    return result


def dashboard_queries(instance=".*"):
    """(panel title, refId, query) of every query of the shipped Grafana
    dashboard, as Grafana sends it over the last five minutes: every job
    and site, the probes `instance` matches."""
    with open(os.path.join(HERE, "..", "..", "packaging",
                           "grafana-dashboard.json")) as f:
        panels = json.load(f)["panels"]
    for panel in panels:
        for target in panel["targets"]:
            yield panel["title"], target["refId"], (
                target["expr"].replace("$__rate_interval", "1m")
                .replace("$__range", "5m").replace("$job", ".*")
                .replace("$site", ".*").replace("$instance", instance))


def event(name, **fields):
    return lambda l: l["type"] == "event" and l["event"] == name and all(
        l.get(k) == v for k, v in fields.items())


def main():
    binary = sys.argv[1]
    if os.geteuid() != 0:
        print("SKIPPED: network namespaces need root")
        return 77
    for tool in ("tcpdump", "promtool", "prometheus"):
        if shutil.which(tool) is None:
            print(f"SKIPPED: {tool} is not installed")
            return 77
    if subprocess.run([PY, "-c", "import scapy.layers.hsrp"]).returncode:
        print("SKIPPED: scapy (python3-scapy) is not installed")
        return 77

    work = tempfile.mkdtemp()
    try:
        with Segment(str(os.getpid())) as segment:
            scenario(segment, binary, work)
            usage_errors(segment, binary)
        with Segment(str(os.getpid()) + "b") as segment:
            several_interfaces(segment, binary)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return VERDICTS.summary("probe live")


def scenario(segment, binary, work):
    capture = os.path.join(work, "heard.pcap")
    # The healthy version 1 group as a baseline: A active, B beside it.
    baseline = os.path.join(work, "baseline.jsonl")
    with open(baseline, "w") as f:
        f.write(json.dumps({
            "type": "group", "interface": "m0", "version": 1,
            "family": "ipv4", "group": 1, "active": "10.198.0.11",
            "standby": "10.198.0.12",
            "routers": [{"source": "10.198.0.11"}, {"source": "10.198.0.12"}],
            "problems": []}) + "\n")
    probe = Probe(segment, binary, "--json", "--hellos", "--metrics", METRICS,
                  "--write", capture, "--expect", baseline)
    prometheus = None
    try:
        probe.wait_for("joins m0 at start",
                       event("interface-up", interface="m0"))
        time.sleep(0.3)  # the memberships are joined before anything is sent
        for s in ("election", "v6pair", "v6coup"):
            segment.send(s)
        hello = probe.wait_for("a version 1 hello line", lambda l: (
            l["type"] == "hello" and l["version"] == 1
            and l["source"] == "10.198.0.11" and l["state"] == "active"))
        if hello:
            check("hello keys", sorted(hello), sorted([
                "type", "time", "interface", "protocol", "version", "family", "group",
                "source", "state", "opcode", "priority", "hello_ms",
                "hold_ms", "virtual_ip", "auth"]))
            check("hello auth", hello["auth"], {"kind": "text",
                                                "text": "cisco"})
        probe.wait_for("version 1 active", event(
            "active-changed", version=1, to="10.198.0.11"))
        probe.wait_for("version 2 IPv6 coup", event(
            "active-changed", version=2, family="ipv6", group=30,
            to="fe80::12", how="coup"))
        probe.wait_for("default authentication is a problem", event(
            "problem", problem="default-auth", version=1))

        metrics = fetch(segment, f"http://{METRICS}/metrics")
        check("metrics: the coup counted", (
            'standora_group_active_changes_total{interface="m0",protocol="hsrp",version="2",'
            'family="ipv6",group="30"} 1') in metrics, True)
        check("metrics: one active router in each group", sorted(
            l.split()[-1] for l in metrics.splitlines()
            if l.startswith("standora_group_active_routers{")),
            ["1", "1"])
        check("metrics: state as a label set", (
            'standora_router_state{interface="m0",protocol="hsrp",version="2",family="ipv6",'
            'group="30",router="fe80::12",identifier="00:00:0c:9f:f0:02",'
            'state="active"} 1') in metrics, True)
        lint = subprocess.run(["promtool", "check", "metrics"], input=metrics,
                              capture_output=True, text=True, timeout=60)
        check("promtool finds nothing wrong", (lint.returncode, lint.stdout +
                                               lint.stderr), (0, ""))

        config = os.path.join(work, "prometheus.yml")
        rules = os.path.join(HERE, "..", "..", "packaging", "alerts.yml")
        with open(config, "w") as f:
            f.write("global:\n  scrape_interval: 1s\n"
                    "  evaluation_interval: 1s\n"
                    f"rule_files: ['{os.path.abspath(rules)}']\n"
                    "scrape_configs:\n"
                    "  - job_name: standora\n    static_configs:\n"
                    f"      - targets: ['{METRICS}']\n")
        prometheus = subprocess.Popen(
            ["ip", "netns", "exec", segment.monitor, "prometheus",
             f"--config.file={config}",
             f"--storage.tsdb.path={os.path.join(work, 'tsdb')}",
             f"--web.listen-address={PROMETHEUS}"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

        def ask(what, query, test, seconds=60):
            return ask_prometheus(segment, PROMETHEUS, what, query, test,
                                  seconds)

        ask("Prometheus scraped both groups", "standora_group_routers",
            lambda r: sorted((s["metric"]["version"], s["metric"]["family"],
                              s["metric"]["group"], s["value"][1])
                             for s in r) ==
            [("1", "ipv4", "1", "2"), ("2", "ipv6", "30", "2")])
        ask("Prometheus names the active router after the coup",
            'standora_router_state{group="30",state="active"} == 1',
            lambda r: [s["metric"]["router"] for s in r] == ["fe80::12"])

        firing = ('ALERTS{alertname="StandoraTwoActiveRouters",'
                  'alertstate="firing"}')
        ask("no two-active alert while all is well", firing,
            lambda r: r == [], seconds=3)
        segment.send("v6split")
        probe.wait_for("two actives in the lines", event(
            "problem", problem="two-active", group=30))
        ask("the two-active alert fires", firing,
            lambda r: [s["metric"]["group"] for s in r] == ["30"])
        segment.send("v6heal")
        probe.wait_for("and clears in the lines", event(
            "problem-cleared", problem="two-active", group=30))
        ask("the alert clears", firing, lambda r: r == [])

        # A GLBP group whose forwarder 3 moves from B to A, once Prometheus
        # has its count of moves at 0 (a counter first seen at 1 never
        # increases for it).
        segment.send("glbp")
        ask("the GLBP forwarder scraped", 'standora_forwarder_moves_total'
            '{group="40",forwarder="3"} == 0', lambda r: len(r) == 1,
            seconds=10)
        segment.send("glbpmove")
        probe.wait_for("a GLBP forwarder moves", event(
            "forwarder-moved", protocol="glbp", group=40, forwarder=3,
            to="10.198.0.11"))
        ask("the forwarder-moved alert fires", 'ALERTS{alertname='
            '"StandoraForwarderMoved",alertstate="firing"}',
            lambda r: [(s["metric"]["group"], s["metric"]["forwarder"])
                       for s in r] == [("40", "3")], seconds=10)

        # A router's own Router Advertisement beside the IPv6 group: the
        # default router and the interface's problem, scraped.
        segment.send("ra")
        probe.wait_for("a router's own advertisement bypasses the group",
                       event("problem", problem="ra-bypasses-group",
                             source="fe80::13"))
        ask("its lifetime scraped", 'standora_default_router_lifetime_seconds'
            '{router="fe80::13"}', lambda r: [s["value"][1] for s in r] ==
            ["1800"], seconds=10)

        # Every query of the shipped Grafana dashboard has data.
        for title, ref, query in dashboard_queries():
            ask(f"dashboard: {title} ({ref}) has data", query,
                lambda r: len(r) > 0, seconds=30)

        # Against the baseline: a coup by a router it does not list.
        unknown = ('ALERTS{alertname="StandoraUnknownRouter",'
                   'alertstate="firing"}')
        unexpected = ('ALERTS{alertname="StandoraUnexpectedActive",'
                      'alertstate="firing"}')
        ask("no unknown-router alert while the baseline's routers talk",
            unknown, lambda r: r == [], seconds=3)
        segment.send("coup")
        probe.wait_for("the unknown router in the lines", event(
            "problem", problem="unknown-router", version=1, group=1))
        probe.wait_for("the unexpected active router in the lines", event(
            "problem", problem="unexpected-active", version=1, group=1))
        version1 = (lambda r: [(s["metric"]["version"], s["metric"]["group"])
                               for s in r] == [("1", "1")])
        ask("the unknown-router alert fires", unknown, version1)
        ask("the unexpected-active alert fires", unexpected, version1)

        # The interface goes away and comes back; the probe follows it.
        segment.delete_link()
        probe.wait_for("interface down", event("interface-down",
                                               interface="m0"))
        segment.add_link()
        probe.wait_for("interface up again", event("interface-up",
                                                   interface="m0"))
        time.sleep(0.3)
        segment.send("v2ipv4")
        probe.wait_for("heard after it was made again", lambda l: (
            l["type"] == "hello" and l["version"] == 2
            and l["family"] == "ipv4" and l["source"] == "10.198.0.12"))

        probe.proc.send_signal(signal.SIGTERM)
        check("SIGTERM ends it cleanly", probe.proc.wait(timeout=20), 0)
        r = subprocess.run(["tcpdump", "-nn", "-r", capture],
                           capture_output=True, text=True, timeout=60)
        lines = r.stdout.splitlines()
        # The Router Advertisement among them: Neighbor Discovery is kept.
        check("tcpdump reads every datagram heard", (r.returncode, len(lines)),
              (0, 22))
        check("to their groups and ports", sorted({
            l.split(" > ")[1].split(": ")[0] for l in lines}),
            ["224.0.0.102.1985", "224.0.0.102.3222", "224.0.0.2.1985",
             "ff02::1", "ff02::66.2029"])
    finally:
        if prometheus is not None:
            prometheus.terminate()
            prometheus.wait(timeout=20)
        if probe.proc.poll() is None:
            probe.proc.kill()
            probe.proc.wait()


def several_interfaces(segment, binary):
    """Three segments at once (m0, m1, m2), one of them deleted and made
    again while the probe runs."""
    segment.add_link(1)
    segment.add_link(2)
    probe = Probe(segment, binary, "--json")
    try:
        for n in range(3):
            probe.wait_for(f"joins m{n}", event("interface-up",
                                                interface=f"m{n}"))
        time.sleep(0.3)
        for n in range(3):
            segment.send("v2ipv4", n)
        for n in range(3):
            probe.wait_for(f"hears the group on m{n}", event(
                "active-changed", interface=f"m{n}", version=2,
                to="10.198.0.11"))
        segment.delete_link(1)
        probe.wait_for("m1 goes", event("interface-down", interface="m1"))
        segment.add_link(1)
        probe.wait_for("m1 comes back", event("interface-up",
                                              interface="m1"))
        time.sleep(0.3)
        segment.send("v2ipv4", 1)
        segment.send("v2ipv4", 2)
        # m1's groups were heard before; what comes now is heard again on
        # it: the standby router's hello there is a repeat, so the lines say
        # nothing new unless the probe missed it. Ask for a change instead.
        segment.send("v6pair", 1)
        probe.wait_for("heard on m1 after it was made again", event(
            "router-appeared", interface="m1", version=2, family="ipv6"))
        probe.settle(1.0)
        check("nothing sent on m1 was counted on m0 or m2", any(
            l.get("interface") in ("m0", "m2") and l.get("family") == "ipv6"
            for l in probe.seen), False)
    finally:
        probe.proc.kill()
        probe.proc.wait()


def usage_errors(segment, binary):
    cases = [
        ("unknown interface", ["-i", "nosuch0"], "unknown interface nosuch0"),
        ("no such capture", ["--read", "/nonexistent.pcap"], "cannot read"),
        ("bad metrics address", ["--metrics", "nowhere"], "HOST:PORT"),
    ]
    for what, args, words in cases:
        r = in_monitor(segment, binary, *args)
        check(what + ": exit 2, one line", (r.returncode,
                                            len(r.stderr.splitlines()),
                                            words in r.stderr), (2, 1, True))
    # A port that is taken.
    holder = Probe(segment, binary, "--json", "--metrics", METRICS)
    try:
        holder.wait_for("first probe up", event("interface-up",
                                                interface="m0"))
        r = in_monitor(segment, binary, "--metrics", METRICS)
        check("metrics port taken: exit 2, one line",
              (r.returncode, len(r.stderr.splitlines())), (2, 1))
    finally:
        holder.proc.kill()
        holder.proc.wait()


if __name__ == "__main__":
    sys.exit(main())
