"""standora-probe's web address with a plain HTTP client: the probe listens
on lo (`-i lo --listen 127.0.0.1:PORT`) while this test sends HSRP version
1 hellos to 224.0.0.2 on loopback only (IP_MULTICAST_IF 127.0.0.1, from
127.0.0.2 and 127.0.0.3; a bounded number). Checked: the page and its own
resources with their security headers; the status of every other method
and of unknown paths; HEAD; the shapes of /api/groups and /api/events; the
live stream (/events) carrying the group and its events as they happen,
each with its id, and a coup's failover; 100 streams at once, more past
the bound refused; a client that never reads its stream stalls neither the receive
path nor the API. Usage: probe_web_test.py STANDORA_PROBE."""
import http.client
import json
import socket
import subprocess
import sys
import time

from checks import FAILED, check
from loopback import Router, free_port


def request(port, method, path):
    c = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
    c.request(method, path)
    r = c.getresponse()
    body = r.read()
    headers = {k.lower(): v for k, v in r.getheaders()}
    c.close()
    return r.status, headers, body


def api(port, path):
    status, _, body = request(port, "GET", path)
    return json.loads(body) if status == 200 else None


class Stream:
    """One client of /events over a bare socket."""

    def __init__(self, port, rcvbuf=None):
        self.s = socket.socket()
        if rcvbuf:
            self.s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, rcvbuf)
        self.s.settimeout(10)
        self.s.connect(("127.0.0.1", port))
        self.s.sendall(b"GET /events HTTP/1.1\r\nHost: probe\r\n"
                       b"Accept: text/event-stream\r\n\r\n")
        self.buffer = b""

    def status(self):
        while b"\r\n\r\n" not in self.buffer:
            chunk = self.s.recv(4096)
            if not chunk:
                break
            self.buffer += chunk
        head, _, self.buffer = self.buffer.partition(b"\r\n\r\n")
        lines = head.decode("latin-1").split("\r\n")
        headers = dict(l.split(": ", 1) for l in lines[1:] if ": " in l)
        return int(lines[0].split()[1]), headers

    def messages(self, until, seconds=10):
        """Reads messages ({"id": ..., "data": ...}) until `until` holds
        for one; all read so far."""
        got = []
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            while b"\n\n" in self.buffer:
                block, _, self.buffer = self.buffer.partition(b"\n\n")
                m = {}
                for line in block.decode("utf-8").split("\n"):
                    key, _, value = line.partition(": ")
                    m[key] = value
                if "data" in m:
                    m["data"] = json.loads(m["data"])
                    got.append(m)
                    if until(m):
                        return got
            try:
                chunk = self.s.recv(65536)
            except socket.timeout:
                break
            if not chunk:
                break
            self.buffer += chunk
        return got

    def close(self):
        self.s.close()


def main():
    binary = sys.argv[1]
    port = free_port()
    probe = subprocess.Popen([binary, "-i", "lo", "--json", "--listen",
                              f"127.0.0.1:{port}"],
                             stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                             text=True)
    try:
        deadline = time.monotonic() + 20
        while True:
            try:
                request(port, "GET", "/api/groups")
                break
            except OSError:
                if time.monotonic() > deadline or probe.poll() is not None:
                    check("the probe serves", False, True)
                    return 1
                time.sleep(0.1)
        resources(port)
        live(port)
        many_streams(port)
        reader_that_never_reads(port)
    finally:
        probe.terminate()
        try:
            probe.wait(timeout=30)
        except subprocess.TimeoutExpired:
            probe.kill()
            probe.wait()
    check("ends cleanly on SIGTERM", probe.returncode, 0)
    print(f"probe web: {len(FAILED)} failed")
    return 1 if FAILED else 0


def resources(port):
    status, headers, body = request(port, "GET", "/")
    check("the page", (status, headers.get("content-type")),
          (200, "text/html; charset=utf-8"))
    check("the page's table of groups", b'<table id="groups">' in body, True)
    check("a policy that lets the page load only its own resources",
          headers.get("content-security-policy", "").startswith(
              "default-src 'none'; script-src 'self'; style-src 'self'; "
              "connect-src 'self'"), True)
    check("nosniff", headers.get("x-content-type-options"), "nosniff")
    for path, kind in (("/app.js", "text/javascript; charset=utf-8"),
                       ("/app.css", "text/css; charset=utf-8"),
                       ("/icon.svg", "image/svg+xml"),
                       ("/metrics", "text/plain; version=0.0.4; charset=utf-8"),
                       ("/api/groups", "application/json"),
                       ("/api/events", "application/json")):
        status, headers, body = request(port, "GET", path)
        check(f"GET {path}", (status, headers.get("content-type"), len(body) > 0),
              (200, kind, True))
        status, h, body = request(port, "HEAD", path)
        check(f"HEAD {path}: the headers alone",
              (status, h.get("content-type"), body), (200, kind, b""))
    # Read-only, and nothing else is there.
    for method, path, want in (("POST", "/api/groups", 405),
                               ("PUT", "/", 405), ("DELETE", "/events", 405),
                               ("PATCH", "/metrics", 405),
                               ("OPTIONS", "/api/events", 405),
                               ("GET", "/api", 404), ("GET", "/index.html", 404),
                               ("POST", "/nowhere", 404),
                               ("GET", "/../etc/passwd", 404)):
        status, headers, _ = request(port, method, path)
        check(f"{method} {path}", (status, headers.get("allow")),
              (want, "GET, HEAD" if want == 405 else None))


def live(port):
    stream = Stream(port)
    status, headers = stream.status()
    check("the stream", (status, headers.get("Content-Type")),
          (200, "text/event-stream; charset=utf-8"))
    a, b = Router("127.0.0.2"), Router("127.0.0.3")
    a.hello(16, 110)
    b.hello(8, 100)
    got = stream.messages(lambda m: m["data"].get("type") == "group" and
                          m["data"].get("standby") == "127.0.0.3")
    group = [m["data"] for m in got if m["data"]["type"] == "group"][-1:]
    check("the group as it changes, on the stream",
          [(g["protocol"], g["version"], g["group"], g["active"],
            g["standby"]) for g in group],
          [("hsrp", 1, 1, "127.0.0.2", "127.0.0.3")])
    kinds = [m["data"].get("event") for m in got if m["data"]["type"] == "event"]
    check("its events on the stream", kinds[:3],
          ["router-appeared", "active-changed", "router-appeared"])
    ids = [int(m["id"]) for m in got]
    check("every line with its id, in order", ids == sorted(ids) and
          len(set(ids)) == len(ids), True)

    groups = api(port, "/api/groups")
    check("/api/groups: its version and stream position",
          (groups["version"], isinstance(groups["next_stream_id"], int)),
          (1, True))
    check("/api/groups: which probe this is (no --name given)",
          groups["probe"], {"host": socket.gethostname(), "name": None})
    g = groups["groups"][0]
    check("/api/groups: a group as the JSON lines have it", sorted(g), sorted([
        "active", "answered_by", "family", "group", "interface",
        "last_failover", "problems",
        "protocol", "routers", "standby", "time", "type", "version",
        "virtual_ip", "virtual_ips"]))
    check("/api/groups: its routers",
          [(r["source"], r["state"]) for r in g["routers"]],
          [("127.0.0.2", "active"), ("127.0.0.3", "standby")])
    check("no failover yet", g["last_failover"], None)

    # B takes over by a coup; A resigns.
    b.hello(16, 120, opcode=1)
    a.hello(4, 110, opcode=2)
    got = stream.messages(lambda m: m["data"].get("event") == "active-changed")
    change = [m["data"] for m in got if m["data"].get("event") ==
              "active-changed"]
    check("the coup on the stream", [(c["from"], c["to"], c["how"])
                                     for c in change],
          [("127.0.0.2", "127.0.0.3", "coup")])
    time.sleep(0.5)  # groups are written at most four times a second
    g = api(port, "/api/groups")["groups"][0]
    check("/api/groups: the last failover and its gap",
          (g["active"], g["last_failover"] is not None and
           isinstance(g["last_failover"]["gap_ms"], (int, float))),
          ("127.0.0.3", True))
    events = api(port, "/api/events")["events"]
    check("/api/events: newest last, the coup among them",
          events[-1]["time"] >= events[0]["time"] and any(
              e.get("how") == "coup" for e in events), True)
    stream.close()


def many_streams(port):
    streams = [Stream(port) for _ in range(100)]
    statuses = [s.status()[0] for s in streams]
    check("100 streams at once", statuses.count(200), 100)
    # Beyond the bound (128, a closed page's stream among them until the
    # server finds it gone) more are refused, not queued.
    extra = [Stream(port) for _ in range(40)]
    more = [s.status()[0] for s in extra]
    check("streams past the bound refused",
          (set(more) <= {200, 503}, more.count(200) <= 28, 503 in more),
          (True, True, True))
    for s in extra:
        s.close()
    Router("127.0.0.2").hello(16, 130, opcode=1)
    heard = sum(1 for s in streams if s.messages(
        lambda m: m["data"].get("type") in ("event", "group"), seconds=5))
    check("each of them hears what happens", heard, 100)
    for s in streams:
        s.close()
    time.sleep(0.5)
    again = Stream(port)
    check("room again once they are gone", again.status()[0], 200)
    again.close()


def reader_that_never_reads(port):
    stuck = Stream(port, rcvbuf=4096)
    stuck.status()
    before = hellos(port)
    a, b = Router("127.0.0.2"), Router("127.0.0.3")
    sent = 0
    # Each pair a hand-over: events and group lines for the stream.
    for i in range(1500):
        a.hello(16, 200, opcode=1, auth=b"x" * (i % 8))
        b.hello(16, 210, opcode=1, auth=b"y" * (i % 8))
        sent += 2
        if i % 100 == 0:
            time.sleep(0.01)
    time.sleep(1)
    status, _, _ = request(port, "GET", "/api/groups")
    check("the API answers beside a stream nobody reads", status, 200)
    check("every hello counted meanwhile", hellos(port) - before, sent)
    stuck.close()


def hellos(port):
    _, _, body = request(port, "GET", "/metrics")
    return sum(float(l.split()[-1]) for l in body.decode().splitlines()
               if l.startswith('standora_hellos_total{protocol="hsrp"}'))


if __name__ == "__main__":
    sys.exit(main())
