#!/usr/bin/env python3
"""The probe's web address behind a password (--web-config, bcrypt cost
10 as `htpasswd -B` makes by default) and over TLS (an EC P-256
certificate, TLS 1.3): requests a second to /metrics from 4 clients at
once, each a new connection as Prometheus's scrapes are (over TLS a full
handshake each), without a password asked, with the right one
(remembered after the first), and with a wrong one (a bcrypt every
request); medians of 3 runs of 3 s, with the probe's own CPU time a
request. Then the receive path while 4 clients (a process of their own)
hammer /metrics: 200,000 hellos/s on lo for 2 s (bench/sender), counted
by the probe's own metrics, 3 runs each, beside the same flood unscraped;
last with the clients at nice 19, as a scraper elsewhere costs this
machine nothing.
Usage: web_bench.py BUILD_DIR (run with /usr/bin/python3: the system's
crypt through Python's module)."""
import base64
import multiprocessing
import os
import signal
import ssl
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import urllib.error
import urllib.request
import warnings

with warnings.catch_warnings():
    warnings.simplefilter("ignore", DeprecationWarning)
    import crypt

PORT = 19583
CLIENTS = 4


def get(path, auth, tls=None):
    """The answer to GET `path` with `auth` ("user:password", or None),
    over TLS when `tls` (an SSLContext) is given: its status and body."""
    scheme = "https" if tls else "http"
    r = urllib.request.Request(f"{scheme}://127.0.0.1:{PORT}{path}")
    if auth:
        r.add_header("Authorization", "Basic " + base64.b64encode(
            auth.encode()).decode())
    try:
        with urllib.request.urlopen(r, timeout=10, context=tls) as answer:
            return answer.status, answer.read()
    except urllib.error.HTTPError as e:
        return e.code, b""


def request(auth, tls=None):
    return get("/metrics", auth, tls)[0]


def cpu_seconds(p):
    """The CPU time the process `p` has used so far (user and system)."""
    with open(f"/proc/{p.pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def hammer(auth, tls, seconds):
    """Requests a second from CLIENTS clients, and the statuses seen."""
    stop = time.monotonic() + seconds
    counts, statuses = [0] * CLIENTS, set()

    def client(i):
        while time.monotonic() < stop:
            statuses.add(request(auth, tls))
            counts[i] += 1
    threads = [threading.Thread(target=client, args=(i,))
               for i in range(CLIENTS)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    return sum(counts) / seconds, statuses


def start(build, config, name, tls=None):
    args = [os.path.join(build, "probe", "standora-probe"), "-i", "lo",
            "--metrics", f"127.0.0.1:{PORT}"]
    if config:
        args += ["--web-config", config]
    p = subprocess.Popen(args, stdout=subprocess.DEVNULL,
                         stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + 20
    while time.monotonic() < deadline:
        try:
            request(None, tls)
            return p
        except OSError:
            time.sleep(0.1)
    raise RuntimeError(f"the probe ({name}) did not start")


def stop(p):
    p.send_signal(signal.SIGTERM)
    p.wait(timeout=20)


def hellos(auth, tls):
    text = get("/metrics", auth, tls)[1].decode()
    return sum(float(l.split()[-1]) for l in text.splitlines()
               if l.startswith("standora_hellos_total"))


def scrape(done, auth, over_tls, crt, nice):
    """CLIENTS clients asking for /metrics until `done`, in a process of
    their own at `nice`."""
    os.nice(nice)
    tls = ssl.create_default_context(cafile=crt) if over_tls else None

    def client():
        while not done.is_set():
            request(auth, tls)
    threads = [threading.Thread(target=client) for _ in range(CLIENTS)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()


def flood(sender, p, auth, context, scraped, crt, nice):
    """Hellos the probe `p` counted of 400,000 sent at 200,000/s, while
    CLIENTS clients hammer /metrics when `scraped`."""
    before = hellos(auth, context)
    done = multiprocessing.Event()
    scrapers = None
    if scraped:
        scrapers = multiprocessing.Process(
            target=scrape, args=(done, auth, context is not None, crt, nice))
        scrapers.start()
        time.sleep(0.5)
    subprocess.run([sender, "200000", "400000"], check=True,
                   capture_output=True)
    time.sleep(0.5)
    done.set()
    if scrapers is not None:
        scrapers.join()
    return hellos(auth, context) - before


def certificate(d):
    """A certificate for 127.0.0.1 and its key in `d`, and a client context
    that trusts it."""
    crt, key = os.path.join(d, "web.crt"), os.path.join(d, "web.key")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                    "ec_paramgen_curve:P-256", "-nodes", "-keyout", key,
                    "-out", crt, "-days", "1", "-subj", "/CN=bench",
                    "-addext", "subjectAltName=IP:127.0.0.1"],
                   check=True, capture_output=True)
    os.chmod(key, 0o600)
    return crt, key, ssl.create_default_context(cafile=crt)


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    hashed = crypt.crypt("s3cret", crypt.mksalt(crypt.METHOD_BLOWFISH,
                                                rounds=1 << 10))
    with tempfile.TemporaryDirectory() as d:
        crt, key, tls = certificate(d)
        configs = {}
        for name, text in (
                ("password", f"basic_auth_users:\n  prometheus: '{hashed}'\n"),
                ("tls", f"tls_server_config:\n  cert_file: {crt}\n"
                        f"  key_file: {key}\n"),
                ("both", f"tls_server_config:\n  cert_file: {crt}\n"
                         f"  key_file: {key}\n"
                         f"basic_auth_users:\n  prometheus: '{hashed}'\n")):
            configs[name] = os.path.join(d, name + ".yml")
            with open(configs[name], "w") as f:
                f.write(text)
        rows = []
        for label, cfg, auth, context in (
                ("no password asked", None, None, None),
                ("the right password", "password", "prometheus:s3cret", None),
                ("a wrong password (401)", "password", "prometheus:guess",
                 None),
                ("TLS, no password asked", "tls", None, tls),
                ("TLS, the right password", "both", "prometheus:s3cret", tls)):
            p = start(build, configs.get(cfg), label, context)
            try:
                runs = []
                for _ in range(3):
                    cpu = cpu_seconds(p)
                    rate, statuses = hammer(auth, context, 3)
                    # The probe's own CPU a request, in µs.
                    runs.append((rate, statuses,
                                 (cpu_seconds(p) - cpu) / (rate * 3) * 1e6))
            finally:
                stop(p)
            rows.append((label, statistics.median(r[0] for r in runs),
                         statistics.median(r[2] for r in runs),
                         sorted(set().union(*(r[1] for r in runs)))))
        print(f"| /metrics, {CLIENTS} clients, a connection each | "
              "requests/s (median of 3) | the probe's CPU a request | "
              "statuses |")
        print("|---|---|---|---|")
        for label, rate, cpu, statuses in rows:
            print(f"| {label} | {rate:,.0f} | {cpu:,.0f} µs | {statuses} |")
        print()
        sender = os.path.join(build, "bench", "sender")
        print("| 200,000 hellos/s × 400,000 on lo, 3 runs | hellos counted, "
              "median | fewest |")
        print("|---|---|---|")
        for label, scraped, cfg, context, nice in (
                ("no scraper", False, "password", None, 0),
                (f"{CLIENTS} clients on /metrics, no password asked", True,
                 None, None, 0),
                (f"{CLIENTS} clients on /metrics with the password", True,
                 "password", None, 0),
                (f"{CLIENTS} clients on /metrics over TLS with the password",
                 True, "both", tls, 0),
                ("the same, the clients at nice 19 (a remote scraper's CPU "
                 "is not this machine's)", True, "both", tls, 19)):
            auth = "prometheus:s3cret" if cfg else None
            p = start(build, configs.get(cfg), label, context)
            counted = []
            try:
                for _ in range(3):
                    counted.append(flood(sender, p, auth, context, scraped,
                                         crt, nice))
            finally:
                stop(p)
            print(f"| {label} | {int(statistics.median(counted)):,} | "
                  f"{int(min(counted)):,} |")


if __name__ == "__main__":
    main()
