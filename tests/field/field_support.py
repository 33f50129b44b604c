"""What the end-to-end tests share: running commands, keeping verdicts, two
network namespaces joined by a veth pair, and the real standora binary
driven through the test probe plugin (clicks and keys on its controls, and
a dump of its windows)."""
import json
import os
import subprocess
import tempfile
import time

PY = "/usr/bin/python3"
HERE = os.path.dirname(os.path.abspath(__file__))
SENDER = os.path.join(HERE, "hsrp_sender.py")


def run(*args):
    subprocess.run(args, check=True)


class Verdicts:
    def __init__(self):
        self.passed, self.failed = [], []

    def check(self, what, actual, expected):
        if actual != expected:
            self.failed.append(f"{what}: got {actual!r}, expected {expected!r}")
            print("FAIL", self.failed[-1], flush=True)
        else:
            self.passed.append(what)
            print("ok  ", what, flush=True)

    def summary(self, name):
        print(f"{name}: {len(self.passed)} passed, {len(self.failed)} failed")
        return 1 if self.failed else 0


class Segment:
    """Namespaces "routers" and "monitor" joined by r0 <-> m0, with IPv4
    addresses and fixed IPv6 link-local addresses (no duplicate address
    detection to wait for). Removed again on exit."""

    def __init__(self, tag):
        self.routers, self.monitor = f"stdr-r-{tag}", f"stdr-m-{tag}"

    def __enter__(self):
        run("ip", "netns", "add", self.routers)
        run("ip", "netns", "add", self.monitor)
        try:
            self.add_link()
            run("ip", "-n", self.monitor, "link", "set", "lo", "up")
        except Exception:
            self.__exit__()
            raise
        return self

    def add_link(self, n=0):
        """The veth pair rN <-> mN with its addresses (10.198.N.1 and .2,
        fe80::1 and fe80::2), up."""
        r, m = f"r{n}", f"m{n}"
        run("ip", "link", "add", r, "netns", self.routers, "type",
            "veth", "peer", "name", m, "netns", self.monitor)
        run("ip", "-n", self.routers, "addr", "add", f"10.198.{n}.1/24",
            "dev", r)
        run("ip", "-n", self.monitor, "addr", "add", f"10.198.{n}.2/24",
            "dev", m)
        for ns, dev, ll in ((self.routers, r, "fe80::1"),
                            (self.monitor, m, "fe80::2")):
            run("ip", "netns", "exec", ns, "sysctl", "-q", "-w",
                f"net.ipv6.conf.{dev}.accept_dad=0")
            run("ip", "-n", ns, "addr", "add", ll + "/64", "dev", dev,
                "nodad")
        for ns, dev in ((self.routers, r), (self.monitor, m)):
            run("ip", "-n", ns, "link", "set", dev, "up")

    def delete_link(self, n=0):
        """Deletes the veth pair rN <-> mN (both ends go)."""
        run("ip", "-n", self.monitor, "link", "del", f"m{n}")

    def __exit__(self, *exc):
        subprocess.run(["ip", "netns", "del", self.routers])
        subprocess.run(["ip", "netns", "del", self.monitor])

    def send(self, scenario, n=0):
        """Puts a scenario of hsrp_sender.py on the wire from rN."""
        run("ip", "netns", "exec", self.routers, PY, SENDER, f"r{n}",
            scenario)


class Program:
    """The standora process in the monitor namespace, driven through the
    probe's command folder."""

    def __init__(self, segment, binary, plugins, env=None):
        self.dir = tempfile.mkdtemp()
        self.seq = 0
        env = dict(env or os.environ)
        env.setdefault("QT_QPA_PLATFORM", "offscreen")
        env.update(QT_PLUGIN_PATH=plugins,
                   QT_QPA_GENERIC_PLUGINS="standoraprobe",
                   STANDORA_PROBE_DIR=self.dir)
        self.proc = subprocess.Popen(
            ["ip", "netns", "exec", segment.monitor, binary], env=env)

    def command(self, line):
        self.seq += 1
        tmp = os.path.join(self.dir, "cmd.tmp")
        with open(tmp, "w") as f:
            f.write(f"{self.seq}\n{line}")
        os.rename(tmp, os.path.join(self.dir, "cmd"))
        out = os.path.join(self.dir, "out.json")
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            try:
                with open(out) as f:
                    answer = json.load(f)
                if answer["seq"] == str(self.seq):
                    return answer["widgets"]
            except (OSError, ValueError):
                pass
            time.sleep(0.05)
        raise RuntimeError(f"no answer to {line!r}")

    def click(self, name):
        return self.command(f"click {name}")

    def key(self, window, keys):
        return self.command(f"key {window} {keys}")

    def close(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
