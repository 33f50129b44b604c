"""Probes at two sites on one central Prometheus, Prometheus's own way:
two segments, each in network namespaces made here with its routers and a
probe (--name site-a, site-b); each site's Prometheus in agent mode scrapes
its probe and remote-writes to a central Prometheus (remote write receiver
on) over a link between the sites, each naming its target's instance and
adding a site label. Checked at the central one: every query of the
shipped Grafana dashboard, filtered by each instance, answers with that
probe's groups only; two active routers at site B fire the alert there,
naming B's instance and not A's.
Usage: probe_sites_test.py STANDORA_PROBE. Needs root; exits 77 (skipped)
otherwise or when Prometheus is missing."""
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
from field_support import Segment, run  # noqa: E402

# The live test's verdicts, its way of asking Prometheus and the
# dashboard's queries.
from probe_live_test import (VERDICTS, ask_prometheus,  # noqa: E402
                             dashboard_queries, query_prometheus)

HERE = os.path.dirname(os.path.abspath(__file__))
CENTRAL = "10.197.0.1:9090"  # in site A's monitor namespace
INSTANCES = {"a": "probe-a:9581", "b": "probe-b:9581"}


def main():
    binary = sys.argv[1]
    if os.geteuid() != 0:
        print("SKIPPED: network namespaces need root")
        return 77
    if shutil.which("prometheus") is None:
        print("SKIPPED: prometheus is not installed")
        return 77
    tag = str(os.getpid())
    work = tempfile.mkdtemp()
    procs = []
    with Segment(f"a{tag}") as a, Segment(f"b{tag}") as b:
        try:
            sites(binary, a, b, work, procs)
        finally:
            for p in reversed(procs):
                p.send_signal(signal.SIGTERM)
                try:
                    p.wait(timeout=20)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()
            shutil.rmtree(work, ignore_errors=True)
    return VERDICTS.summary("probe sites")


def start(procs, ns, *args):
    p = subprocess.Popen(["ip", "netns", "exec", ns, *args],
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    procs.append(p)
    return p


def sites(binary, a, b, work, procs):
    # The link between the sites' monitor namespaces.
    run("ip", "link", "add", "c0", "netns", a.monitor, "type", "veth",
        "peer", "name", "c1", "netns", b.monitor)
    run("ip", "-n", a.monitor, "addr", "add", "10.197.0.1/24", "dev", "c0")
    run("ip", "-n", b.monitor, "addr", "add", "10.197.0.2/24", "dev", "c1")
    run("ip", "-n", a.monitor, "link", "set", "c0", "up")
    run("ip", "-n", b.monitor, "link", "set", "c1", "up")
    rules = os.path.abspath(os.path.join(HERE, "..", "..", "packaging",
                                         "alerts.yml"))
    central = os.path.join(work, "central.yml")
    with open(central, "w") as f:
        f.write("global:\n  evaluation_interval: 1s\n"
                f"rule_files: ['{rules}']\n")
    start(procs, a.monitor, "prometheus", f"--config.file={central}",
          f"--storage.tsdb.path={os.path.join(work, 'central')}",
          f"--web.listen-address={CENTRAL}",
          "--web.enable-remote-write-receiver")
    for site, segment in (("a", a), ("b", b)):
        start(procs, segment.monitor, binary, "-i", "m0", "--metrics",
              "127.0.0.1:9581", "--name", f"site-{site}")
        agent = os.path.join(work, f"agent-{site}.yml")
        with open(agent, "w") as f:
            f.write("global:\n  scrape_interval: 1s\n"
                    "scrape_configs:\n"
                    "  - job_name: standora\n"
                    "    static_configs:\n"
                    "      - targets: ['127.0.0.1:9581']\n"
                    f"        labels: {{site: {site}}}\n"
                    "    relabel_configs:\n"
                    "      - target_label: instance\n"
                    f"        replacement: '{INSTANCES[site]}'\n"
                    "remote_write:\n"
                    f"  - url: http://{CENTRAL}/api/v1/write\n"
                    "    queue_config: {batch_send_deadline: 1s}\n")
        start(procs, segment.monitor, "prometheus", "--enable-feature=agent",
              f"--config.file={agent}",
              f"--storage.agent.path={os.path.join(work, 'agent-' + site)}",
              f"--web.listen-address=127.0.0.1:{9091 if site == 'a' else 9092}")
    time.sleep(2)
    # Site A: HSRP group 1 (A active, B standby); site B: version 2 over
    # IPv6, group 30.
    a.send("election")
    b.send("v6pair")

    def ask(what, query, test, seconds=60):
        # The central Prometheus, from site A's monitor namespace.
        return ask_prometheus(a, CENTRAL, what, query, test, seconds)

    ask("both sites' groups reach the central Prometheus",
        "standora_group_routers",
        lambda r: sorted((s["metric"]["instance"], s["metric"]["site"],
                          s["metric"]["group"]) for s in r) ==
        [(INSTANCES["a"], "a", "1"), (INSTANCES["b"], "b", "30")])
    # Keep both sites' groups alive while the dashboard is asked.
    a.send("election")
    b.send("v6pair")
    everyone = {(title, ref): query
                for title, ref, query in dashboard_queries()}
    for site, group in (("a", "1"), ("b", "30")):
        mine = INSTANCES[site]
        for title, ref, query in dashboard_queries(mine):
            def alone(r, title=title, ref=ref, group=group, mine=mine):
                # What names a probe or a group names this one's only; and
                # where the panel unfiltered shows this probe, so does it.
                if r:
                    return all(s["metric"].get("instance", mine) == mine and
                               s["metric"].get("group", group) == group
                               for s in r)
                return not any(
                    s["metric"].get("instance") == mine
                    for s in query_prometheus(a, CENTRAL,
                                              everyone[(title, ref)]))
            ask(f"site {site}: {title} ({ref}) holds its probe's series "
                "alone, if any", query, alone, seconds=10)
        ask(f"site {site}: its active router, from its probe", (
            'max by (instance, group, router) (standora_router_state'
            f'{{instance="{INSTANCES[site]}",state=~"active|master"}}) == 1'),
            lambda r, site=site, group=group: [
                (s["metric"]["instance"], s["metric"]["group"]) for s in r] ==
            [(INSTANCES[site], group)])
    firing = 'ALERTS{alertname="StandoraTwoActiveRouters",alertstate="firing"}'
    b.send("v6split")
    ask("two actives at site B fire the alert there, naming B's probe",
        firing, lambda r: [s["metric"]["instance"] for s in r] ==
        [INSTANCES["b"]])


if __name__ == "__main__":
    sys.exit(main())
