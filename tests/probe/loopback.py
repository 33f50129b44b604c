"""What the web and page tests share: a free port on 127.0.0.1, a wait
until a server listens there, a real Prometheus scraping with a right and
a wrong password and the targets' health as it sees them, and a router that sends HSRP version 1 hellos to 224.0.0.2 and GLBP messages to
224.0.0.102 on loopback only (IP_MULTICAST_IF 127.0.0.1) from an address
of its own on lo."""
import json
import os
import socket
import struct
import subprocess
import time
import urllib.parse
import urllib.request


def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


def wait_for_port(port, seconds=20, alive=lambda: True):
    """Until something listens on 127.0.0.1:PORT, `seconds` at most, or
    `alive()` says the server has gone."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline and alive():
        try:
            socket.create_connection(("127.0.0.1", port), 1).close()
            return True
        except OSError:
            time.sleep(0.1)
    return False


def scraping_prometheus(d, address, target, job_settings=""):
    """A real Prometheus on `address`, its files in `d`, scraping `target`
    every second as two jobs: `right` with alice's password s3cret and
    `wrong` with another; `job_settings` (a job's YAML lines, indented 4)
    go into both. Returns its process, which the caller ends."""
    config = os.path.join(d, "prometheus.yml")
    with open(config, "w") as f:
        f.write("global:\n  scrape_interval: 1s\nscrape_configs:\n")
        for job, password in (("right", "s3cret"), ("wrong", "guess")):
            f.write(f"  - job_name: {job}\n{job_settings}"
                    "    basic_auth:\n      username: alice\n"
                    f"      password: {password}\n"
                    f"    static_configs:\n      - targets: ['{target}']\n")
    return subprocess.Popen(
        ["prometheus", f"--config.file={config}",
         f"--storage.tsdb.path={os.path.join(d, 'tsdb')}",
         f"--web.listen-address={address}"],
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def up_by_job(prometheus, jobs, seconds=60):
    """{job: "1" or "0"} of `up` on the Prometheus at HOST:PORT, once every
    one of `jobs` has been scraped (`seconds` at most)."""
    up = {}
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline and len(up) < jobs:
        try:
            url = (f"http://{prometheus}/api/v1/query?query="
                   + urllib.parse.quote("up"))
            with urllib.request.urlopen(url, timeout=5) as r:
                answer = json.loads(r.read())
            up = {s["metric"]["job"]: s["value"][1]
                  for s in answer["data"]["result"]}
        except (OSError, ValueError, KeyError):
            pass
        time.sleep(1)
    return up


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
