"""standora-probe's web address behind a password (--web-config, the
format Prometheus exporters read): every path answers 401 with
WWW-Authenticate: Basic without the password, with a wrong one and for a
user it does not know, and serves with the right one; a real Prometheus
scrapes it with its own basic_auth, and a scrape job with a wrong password
finds the target down while the probe goes on; a settings file that
cannot be used ends the probe with status 2 and one line. The probe
listens on lo and serves on 127.0.0.1 only; nothing is sent.
Usage: probe_web_auth_test.py STANDORA_PROBE. Exits 77 (skipped) without
Prometheus."""
import base64
import os
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.error
import urllib.parse
import urllib.request
import warnings

from checks import FAILED, check
from loopback import scraping_prometheus, up_by_job

with warnings.catch_warnings():
    warnings.simplefilter("ignore", DeprecationWarning)
    import crypt  # the system's crypt, as the probe checks with it

ADDRESS = "127.0.0.1:19481"
PROMETHEUS = "127.0.0.1:19482"


def get(path, user=None, password=None, method="GET"):
    """(status, WWW-Authenticate) of one request."""
    request = urllib.request.Request(f"http://{ADDRESS}{path}", method=method)
    if user is not None:
        token = base64.b64encode(f"{user}:{password}".encode()).decode()
        request.add_header("Authorization", f"Basic {token}")
    try:
        with urllib.request.urlopen(request, timeout=10) as r:
            return r.status, r.headers.get("WWW-Authenticate")
    except urllib.error.HTTPError as e:
        return e.code, e.headers.get("WWW-Authenticate")


def main():
    probe = sys.argv[1]
    if shutil.which("prometheus") is None:
        print("SKIPPED: prometheus is not installed")
        return 77
    hashed = crypt.crypt("s3cret", crypt.mksalt(crypt.METHOD_BLOWFISH,
                                                rounds=1 << 6))
    with tempfile.TemporaryDirectory() as d:
        def config(name, text):
            path = os.path.join(d, name)
            with open(path, "w") as f:
                f.write(text)
            return path

        args = ["-i", "lo", "--metrics", ADDRESS, "--json"]
        for name, text, says in (
                ("not-yaml.yml", "basic_auth_users: [alice\n", "not YAML"),
                ("unknown.yml", f"basic_auth_user:\n  alice: {hashed}\n",
                 'unknown key "basic_auth_user"'),
                ("plain.yml", "basic_auth_users:\n  alice: s3cret\n",
                 "not a bcrypt hash")):
            path = config(name, text)
            r = subprocess.run([probe, *args, "--web-config", path],
                               capture_output=True, text=True, timeout=30)
            check(f"{name}: status 2, one line saying so",
                  (r.returncode, len(r.stderr.splitlines()), says in r.stderr),
                  (2, 1, True))
        r = subprocess.run([probe, *args, "--web-config",
                            os.path.join(d, "none.yml")],
                           capture_output=True, text=True, timeout=30)
        check("a file that is not there: status 2, one line",
              (r.returncode, len(r.stderr.splitlines())), (2, 1))
        r = subprocess.run([probe, "-i", "lo", "--web-config",
                            os.path.join(d, "none.yml")],
                           capture_output=True, text=True, timeout=30)
        check("--web-config without a web address is a usage error",
              r.returncode, 2)

        good = config("web.yml", f"basic_auth_users:\n  alice: '{hashed}'\n")
        p = subprocess.Popen([probe, *args, "--web-config", good],
                             stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
        prometheus = None
        try:
            deadline = time.monotonic() + 30
            while time.monotonic() < deadline:
                try:
                    get("/")
                    break
                except OSError:
                    time.sleep(0.2)
            paths = ["/", "/app.js", "/app.css", "/icon.svg", "/api/groups",
                     "/api/events", "/metrics", "/nowhere"]
            refused = {path: [get(path)[0],
                              get(path, "alice", "wrong")[0],
                              get(path, "mallory", "s3cret")[0]]
                       for path in paths}
            check("every path refused without the right password",
                  refused, {path: [401, 401, 401] for path in paths})
            check("and asks for Basic", get("/metrics")[1],
                  'Basic realm="standora-probe", charset="UTF-8"')
            served = {path: get(path, "alice", "s3cret")[0]
                      for path in paths}
            expected = {path: 200 for path in paths}
            expected["/nowhere"] = 404
            check("served with it", served, expected)
            check("the stream too", get("/events", "alice", "s3cret",
                                        method="HEAD")[0], 200)

            prometheus = scraping_prometheus(d, PROMETHEUS, ADDRESS)
            up = up_by_job(PROMETHEUS, 2)
            check("Prometheus scrapes with the password, not without",
                  up, {"right": "1", "wrong": "0"})
            check("the probe goes on", p.poll(), None)
        finally:
            if prometheus is not None:
                prometheus.terminate()
                prometheus.wait(timeout=20)
            p.terminate()
            p.wait(timeout=20)
    if FAILED:
        print(f"{len(FAILED)} checks failed")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
