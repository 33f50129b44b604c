"""standora-probe's web address over TLS (--web-config's tls_server_config),
with a test CA this test makes (openssl): curl with a client certificate
from the CA and the password gets the metrics; without a certificate, with
one the CA did not sign, over plain HTTP or with a TLS version below the
minimum it gets no page; a certificate and key renewed on disk are served
from the next handshake on, a renewal half written leaves the old pair
serving; a real Prometheus scrapes it with its own tls_config and
basic_auth, and a job with a wrong password finds the target down while
the probe goes on; headless Chromium, trusting the CA, opens the page over
TLS with the password; settings that cannot serve (no certificate file, a
key that does not match it, no CA, an unknown cipher suite) end the probe
with status 2 and one line; a key every user can read draws a warning.
The probe listens on lo and serves on 127.0.0.1 only; nothing is sent.
Usage: probe_web_tls_test.py STANDORA_PROBE. Exits 77 (skipped) without
openssl, curl, Prometheus, Chromium's driver, Selenium or certutil."""
import json
import os
import shutil
import socket
import ssl
import subprocess
import sys
import tempfile
import time
import warnings

from checks import FAILED, check
from loopback import (free_port, scraping_prometheus, up_by_job,
                      wait_for_port)

with warnings.catch_warnings():
    warnings.simplefilter("ignore", DeprecationWarning)
    import crypt  # the system's crypt, as the probe checks with it

try:
    from selenium import webdriver
    from selenium.webdriver.chrome.options import Options
    from selenium.webdriver.common.by import By
except ImportError:
    webdriver = None


class Pki:
    """A test CA in `d` and the certificates it signs (EC P-256, 2 days)."""

    def __init__(self, d):
        self.d = d
        self.openssl("req", "-x509", "-newkey", "ec", "-pkeyopt",
                     "ec_paramgen_curve:P-256", "-nodes",
                     "-keyout", self.path("ca.key"), "-out",
                     self.path("ca.crt"), "-days", "2",
                     "-subj", "/CN=Standora test CA",
                     "-addext", "basicConstraints=critical,CA:TRUE",
                     "-addext", "keyUsage=critical,keyCertSign,cRLSign")

    def path(self, name):
        return os.path.join(self.d, name)

    def openssl(self, *args):
        subprocess.run(["openssl", *args], check=True, capture_output=True,
                       timeout=60)

    def leaf(self, name, client=False, signed=True):
        """NAME.crt and NAME.key: a server certificate for 127.0.0.1 and
        localhost, or a client one; signed by the CA, or by itself."""
        ext = self.path(name + ".ext")
        with open(ext, "w") as f:
            f.write("basicConstraints=CA:FALSE\n")
            if client:
                f.write("extendedKeyUsage=clientAuth\n")
            else:
                f.write("extendedKeyUsage=serverAuth\n"
                        "subjectAltName=IP:127.0.0.1,DNS:localhost\n")
        key, crt = self.path(name + ".key"), self.path(name + ".crt")
        self.openssl("req", "-new", "-newkey", "ec", "-pkeyopt",
                     "ec_paramgen_curve:P-256", "-nodes", "-keyout", key,
                     "-out", self.path(name + ".csr"), "-subj", f"/CN={name}")
        signer = (["-CA", self.path("ca.crt"), "-CAkey", self.path("ca.key")]
                  if signed else ["-key", key])
        self.openssl("x509", "-req", "-in", self.path(name + ".csr"),
                     *signer, "-days", "2", "-extfile", ext,
                     "-set_serial", str(int.from_bytes(os.urandom(8), "big")),
                     "-out", crt)
        os.chmod(key, 0o600)
        return crt, key


def der(path):
    with open(path) as f:
        return ssl.PEM_cert_to_DER_cert(f.read())


class Probe:
    def __init__(self, binary, port, config):
        self.port = port
        self.proc = subprocess.Popen(
            [binary, "-i", "lo", "--metrics", f"127.0.0.1:{port}",
             "--web-config", config, "--name", "tls-lab"],
            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        wait_for_port(port, alive=lambda: self.proc.poll() is None)

    def stop(self):
        """Stops it; returns what it said on stderr."""
        self.proc.terminate()
        try:
            _, err = self.proc.communicate(timeout=20)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            _, err = self.proc.communicate()
        return err


def curl(url, *args):
    """(HTTP status, body) by curl; status "000" when no page came."""
    r = subprocess.run(["curl", "-s", "-o", "-", "-w", "\n%{http_code}",
                        "--max-time", "10", *args, url],
                       capture_output=True, text=True, timeout=30)
    body, _, status = r.stdout.rpartition("\n")
    return status, body


def presented(port, ca, client=None, maximum=None):
    """The certificate the server presents (DER), or the error's name."""
    context = ssl.create_default_context(cafile=ca)
    if client:
        context.load_cert_chain(*client)
    if maximum:
        context.maximum_version = maximum
    try:
        with socket.create_connection(("127.0.0.1", port), 10) as raw:
            with context.wrap_socket(raw, server_hostname="127.0.0.1") as s:
                return s.getpeercert(binary_form=True)
    except (ssl.SSLError, OSError) as e:
        return type(e).__name__


def bad_input(binary, pki, d):
    crt, key = pki.leaf("bad-input")
    other_crt, other_key = pki.leaf("other")
    cases = (
        ("no certificate file",
         {"cert_file": "nothere.crt", "key_file": key},
         "cert_file " + os.path.join(d, "nothere.crt") + ": cannot read it"),
        ("a key that does not match", {"cert_file": crt,
                                       "key_file": other_key},
         "does not match the certificate"),
        ("a key where the certificate goes", {"cert_file": key,
                                              "key_file": key},
         "no PEM certificate in it"),
        ("no CA file", {"cert_file": crt, "key_file": key,
                        "client_auth_type": "RequireAndVerifyClientCert",
                        "client_ca_file": "noca.crt"},
         "client_ca_file " + os.path.join(d, "noca.crt") + ": cannot read it"),
        ("an unknown cipher suite",
         {"cert_file": crt, "key_file": key,
          "cipher_suites": ["TLS_RSA_WITH_RC5_SHA"]},
         'cipher_suites: "TLS_RSA_WITH_RC5_SHA"'),
    )
    for what, tls, says in cases:
        config = os.path.join(d, "bad.yml")
        with open(config, "w") as f:
            json.dump({"tls_server_config": tls}, f)  # JSON is YAML
        r = subprocess.run([binary, "-i", "lo", "--metrics",
                            f"127.0.0.1:{free_port()}", "--web-config",
                            config], capture_output=True, text=True,
                           timeout=30)
        check(f"{what}: status 2, one line saying so",
              (r.returncode, len(r.stderr.splitlines()), says in r.stderr),
              (2, 1, True))
        if says not in r.stderr:
            print(r.stderr)

    # A key every user can read: said, and served all the same.
    os.chmod(key, 0o644)
    config = os.path.join(d, "open-key.yml")
    with open(config, "w") as f:
        json.dump({"tls_server_config": {"cert_file": crt,
                                         "key_file": key}}, f)
    port = free_port()
    p = Probe(binary, port, config)
    served = presented(port, pki.path("ca.crt")) == der(crt)
    err = p.stop()
    check("a key every user can read: served, with a warning naming it",
          (served, f"warning: key_file {key} can be read by every user"
           in err), (True, True))


def main():
    binary = sys.argv[1]
    for tool in ("openssl", "curl", "prometheus", "chromedriver",
                 "certutil"):
        if shutil.which(tool) is None:
            print(f"SKIPPED: {tool} is not installed")
            return 77
    if webdriver is None:
        print("SKIPPED: python3-selenium is not installed")
        return 77
    hashed = crypt.crypt("s3cret", crypt.mksalt(crypt.METHOD_BLOWFISH,
                                                rounds=1 << 6))
    with tempfile.TemporaryDirectory() as d:
        pki = Pki(d)
        bad_input(binary, pki, d)
        served(binary, pki, d, hashed)
        page(binary, pki, d, hashed)
    print(f"probe web tls: {len(FAILED)} failed")
    return 1 if FAILED else 0


def served(binary, pki, d, hashed):
    crt, key = pki.leaf("server")
    client = pki.leaf("client", client=True)
    rogue = pki.leaf("rogue", client=True, signed=False)
    ca = pki.path("ca.crt")
    config = os.path.join(d, "web.yml")
    # Relative names: found beside the settings file.
    with open(config, "w") as f:
        f.write("tls_server_config:\n  cert_file: server.crt\n"
                "  key_file: server.key\n"
                "  client_auth_type: RequireAndVerifyClientCert\n"
                "  client_ca_file: ca.crt\n  min_version: TLS13\n"
                f"basic_auth_users:\n  alice: '{hashed}'\n")
    port = free_port()
    p = Probe(binary, port, config)
    url = f"https://127.0.0.1:{port}/metrics"
    prometheus = None
    try:
        status, body = curl(url, "--cacert", ca, "--cert", client[0],
                            "--key", client[1], "-u", "alice:s3cret")
        check("curl with the CA's client certificate and the password: "
              "the metrics", (status, "standora_hellos_total" in body),
              ("200", True))
        check("with the certificate, without the password: 401",
              curl(url, "--cacert", ca, "--cert", client[0], "--key",
                   client[1])[0], "401")
        check("without a client certificate: no page",
              curl(url, "--cacert", ca, "-u", "alice:s3cret")[0], "000")
        check("with a certificate the CA did not sign: no page",
              curl(url, "--cacert", ca, "--cert", rogue[0], "--key",
                   rogue[1], "-u", "alice:s3cret")[0], "000")
        check("plain HTTP on the TLS port: no page",
              curl(f"http://127.0.0.1:{port}/metrics", "-u",
                   "alice:s3cret")[0], "000")
        check("TLS 1.2 below min_version TLS13: no handshake",
              presented(port, ca, client, ssl.TLSVersion.TLSv1_2),
              "SSLError")

        # A renewal: the certificate first, then its key, each replaced
        # as tools do (a new file renamed over the old).
        first = presented(port, ca, client)
        check("the certificate on disk is served", first, der(crt))
        new_crt, new_key = pki.leaf("renewed")
        os.replace(new_crt, crt)
        check("half renewed (a new certificate, the old key): the old pair "
              "still serves", presented(port, ca, client), first)
        os.replace(new_key, key)
        renewed = presented(port, ca, client)
        check("renewed: the new certificate serves, no restart",
              (renewed == der(crt), renewed != first, p.proc.poll()),
              (True, True, None))

        prometheus = scrape(pki, d, port, client)
        check("the probe goes on", p.proc.poll(), None)
    finally:
        if prometheus is not None:
            prometheus.terminate()
            prometheus.wait(timeout=20)
        err = p.stop()
    check("the half renewal said once that the old pair still serves",
          err.count("still serving the certificate read before"), 1)


def scrape(pki, d, port, client):
    """A real Prometheus scrapes over TLS with its client certificate and
    the password, and with a wrong password."""
    address = f"127.0.0.1:{free_port()}"
    tls = (f"    scheme: https\n    tls_config:\n"
           f"      ca_file: {pki.path('ca.crt')}\n"
           f"      cert_file: {client[0]}\n      key_file: {client[1]}\n")
    prometheus = scraping_prometheus(d, address, f"127.0.0.1:{port}", tls)
    up = up_by_job(address, 2)
    check("Prometheus scrapes over TLS with the password, not without",
          up, {"right": "1", "wrong": "0"})
    return prometheus


def page(binary, pki, d, hashed):
    """Headless Chromium, with the test CA in its trust store, opens the
    page over TLS with the password."""
    home = os.path.join(d, "home")
    nss = "sql:" + os.path.join(home, ".pki", "nssdb")
    os.makedirs(os.path.join(home, ".pki", "nssdb"))
    subprocess.run(["certutil", "-d", nss, "-N", "--empty-password"],
                   check=True, timeout=30)
    subprocess.run(["certutil", "-d", nss, "-A", "-t", "C,,", "-n",
                    "standora-test-ca", "-i", pki.path("ca.crt")],
                   check=True, timeout=30)
    crt, key = pki.leaf("page")
    config = os.path.join(d, "page.yml")
    with open(config, "w") as f:
        f.write(f"tls_server_config:\n  cert_file: {crt}\n"
                f"  key_file: {key}\n"
                f"basic_auth_users:\n  alice: '{hashed}'\n")
    port = free_port()
    p = Probe(binary, port, config)
    options = Options()
    for arg in ("--headless=new", "--no-sandbox", "--window-size=1280,900",
                "--disable-dev-shm-usage"):
        options.add_argument(arg)
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    saved = os.environ.get("HOME")
    os.environ["HOME"] = home  # where Chromium's NSS store is
    try:
        driver = webdriver.Chrome(options=options)
    finally:
        if saved is not None:
            os.environ["HOME"] = saved
    try:
        driver.get(f"https://alice:s3cret@127.0.0.1:{port}/")
        status = ""
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            try:
                status = driver.find_element(By.ID, "status").text
            except Exception:  # not there yet
                status = ""
            if status == "Live: following the probe.":
                break
            time.sleep(0.2)
        check("Chromium over TLS with the password: the page follows the "
              "probe", status, "Live: following the probe.")
        check("its title names the probe", "tls-lab" in driver.title, True)
        errors = [e["message"] for e in driver.get_log("browser")
                  if e["level"] == "SEVERE"]
        check("the console holds no error", errors, [])
    finally:
        driver.quit()
        p.stop()


if __name__ == "__main__":
    sys.exit(main())
