#!/usr/bin/env python3
"""standora-probe live, beside a plain receive loop on the same wire: the
highest rate at which each receives every hello (3 trials a step; lossless
up to the first step where most trials lose one), the CPU each spends per
datagram, and callgrind's instructions per datagram (a flood less a quiet
run). Both join 224.0.0.2 on lo with the
same 1 MiB receive buffer and block when idle; bench/sender sends on
loopback only. The probe counts through its own metrics
(standora_hellos_total, scraped once the flood is over). Run as root, the
probe also has its raw sockets for VRRP and CARP open; it runs a second
time without CAP_NET_RAW (so without them) beside it. Then, as root, a
flood of protocol-112 junk and of advertisements with TTL 254 to
224.0.0.18 on lo (sent here, on loopback only, bounded in count): the
probe's resident memory as it goes and what it rejected, by reason. The
probe runs a third time with 20 clients reading its event stream. Last,
busy streams: a flood in which every other hello of one router changes the
group (active and speak in turn, so events and changed groups all the
time), with no client and with 20 reading the stream: the hellos the probe
counted, the events it made, the lines each client read and how many were
told they lagged.
As root, last, ordinary ARP beside the hellos: 100,000 requests a second
between other hosts on lo (bench/arp_sender), with the probe's packet
socket open and without CAP_NET_RAW: the hellos counted and its CPU.
And as root, the hellos mirrored in ERSPAN type II to 127.0.0.1 (a raw GRE
socket, bench/sender's erspan): the probe's --mirror erspan beside a plain
loop on a raw GRE socket, as the hellos above.
Usage: probe_live.py BUILD_DIR [--busy-only | --arp-only | --mirror-only]
(only that part)."""
import os
import random
import signal
import socket
import statistics
import struct
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request

RATES = [50000, 100000, 150000, 200000, 300000, 400000, 600000, 800000]
TRIALS = 3
PORT = 19581
SLOW = 50  # how much slower a receiver runs under callgrind


def log(*a):
    print(*a, file=sys.stderr, flush=True)


def scrape():
    with urllib.request.urlopen(f"http://127.0.0.1:{PORT}/metrics",
                                timeout=5) as r:
        return r.read().decode()


def wait_until_serving(p, seconds):
    """Until the probe `p` answers a scrape; raises if it ends first."""
    deadline = time.monotonic() + seconds
    while True:
        try:
            scrape()
            return
        except OSError:
            if time.monotonic() > deadline or p.poll() is not None:
                raise RuntimeError("the probe did not start")
            time.sleep(0.1)


def hellos(text):
    return sum(float(l.split()[-1]) for l in text.splitlines()
               if l.startswith("standora_hellos_total"))


def events(text):
    return sum(float(l.split()[-1]) for l in text.splitlines()
               if l.startswith("standora_events_total"))


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


NO_RAW = ["setpriv", "--bounding-set", "-net_raw", "--inh-caps", "-net_raw"]


def read_stream(stop, seen=None):
    """A client of the probe's /events that reads all it is sent; counts
    into `seen` the lines (`data:`) and the lagged notices it got."""
    s = socket.create_connection(("127.0.0.1", PORT), timeout=5)
    s.sendall(b"GET /events HTTP/1.1\r\nHost: probe\r\n\r\n")
    s.settimeout(0.5)
    lines = lagged = 0
    while not stop.is_set():
        try:
            chunk = s.recv(65536)
            if not chunk:
                break
            # A chunk may split a line's start: counted by whole markers.
            lines += chunk.count(b"\ndata:")
            lagged += chunk.count(b"event: lagged")
        except socket.timeout:
            pass
        except OSError:
            break
    s.close()
    if seen is not None:
        seen.append((lines, lagged))


def probe_trial(build, sender, rate, count, prefix=(), settle=0.5,
                raw=True, streams=0, flap=False, beside=None, mode=(),
                extra=()):
    cmd = ([] if raw else NO_RAW) + list(prefix) + [
        os.path.join(build, "probe", "standora-probe"), "-i", "lo",
        "--metrics", f"127.0.0.1:{PORT}", *extra]
    p = subprocess.Popen(cmd, stdout=subprocess.DEVNULL,
                         stderr=subprocess.DEVNULL)
    try:
        wait_until_serving(p, 120)
        stop = threading.Event()
        seen = []
        readers = [threading.Thread(target=read_stream, args=(stop, seen))
                   for _ in range(streams)]
        for t in readers:
            t.start()
        time.sleep(settle)
        cpu0 = cpu_seconds(p.pid)
        events0 = events(scrape())
        # Another flood on the same wire meanwhile (bounded in count).
        other = subprocess.Popen(beside, stdout=subprocess.DEVNULL) \
            if beside else None
        if count:
            subprocess.run([sender, str(rate), str(count)]
                           + (["flap"] if flap else []) + list(mode),
                           check=True, capture_output=True)
        if other is not None:
            other.wait(timeout=120)
        time.sleep(settle)
        text = scrape()
        got = hellos(text)
        made = events(text) - events0
        cpu = cpu_seconds(p.pid) - cpu0
        stop.set()
        for t in readers:
            t.join()
    finally:
        p.send_signal(signal.SIGTERM)
        try:
            p.wait(timeout=60)
        except subprocess.TimeoutExpired:
            p.kill()
            p.wait()
    return {"received": got, "cpu": cpu, "events": made, "streams": seen}


def plain_trial(build, sender, rate, count, prefix=(), idle_ms=300,
                kind="plain", mode=()):
    cmd = list(prefix) + [os.path.join(build, "bench", "receiver"), kind,
                          "--idle-ms", str(idle_ms)]
    p = subprocess.Popen(cmd, stdout=subprocess.PIPE,
                         stderr=subprocess.DEVNULL, text=True)
    try:
        if p.stdout.readline().strip() != "ready":
            raise RuntimeError("the plain loop did not start")
        if count:
            subprocess.run([sender, str(rate), str(count), *mode],
                           check=True, capture_output=True)
        out = p.communicate(timeout=300)[0]
    finally:
        if p.poll() is None:
            p.kill()
            p.wait()
    words = [l for l in out.splitlines() if l.startswith("received")][-1]
    w = words.split()
    return {"received": float(w[1]), "cpu": float(w[3])}


def instructions(run, build, sender, rate, count):
    totals, read = {}, 0
    for n in (count, 0):
        out = tempfile.mktemp(prefix="standora-cg-")
        prefix = ["valgrind", "--tool=callgrind",
                  "--callgrind-out-file=" + out]
        if getattr(run, "plain", run is plain_trial):
            r = run(build, sender, rate, n, prefix=prefix, idle_ms=3000)
        else:
            r = run(build, sender, rate, n, prefix=prefix, settle=3)
        total = 0
        for path in [out] + [out + "." + s for s in ("1", "2", "3")]:
            if os.path.exists(path):
                with open(path) as f:
                    for line in f:
                        if line.startswith(("summary:", "totals:")):
                            total += int(line.split()[1])
                            break
                os.unlink(path)
        totals[n] = total
        if n:
            read = int(r["received"])
    return (totals[count] - totals[0]) / read if read else float("nan"), read


def probe_without_raw(build, sender, rate, count, prefix=(), settle=0.5):
    return probe_trial(build, sender, rate, count, prefix, settle, raw=False)


def probe_with_streams(build, sender, rate, count, prefix=(), settle=0.5):
    return probe_trial(build, sender, rate, count, prefix, settle,
                       streams=20)


def checksum(data):
    if len(data) % 2:
        data += b"\0"
    s = sum(struct.unpack(f"!{len(data) // 2}H", data))
    while s >> 16:
        s = (s & 0xFFFF) + (s >> 16)
    return ~s & 0xFFFF


def advert(vrid):
    """A VRRP version 3 advertisement from 127.0.0.1, checksum right."""
    body = bytearray(struct.pack("!BBBBHH4s", 0x31, vrid, 100, 1, 100, 0,
                                 bytes([10, 0, vrid, 1])))
    pseudo = (socket.inet_aton("127.0.0.1") + socket.inet_aton("224.0.0.18")
              + struct.pack("!BBH", 0, 112, len(body)))
    struct.pack_into("!H", body, 6, checksum(pseudo + bytes(body)))
    return bytes(body)


def rss_kb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return -1


def rejected(text):
    out = {}
    for l in text.splitlines():
        if l.startswith("standora_datagrams_rejected_total{"):
            reason = l.split('reason="', 1)[1].split('"', 1)[0]
            out[reason] = out.get(reason, 0) + float(l.split()[-1])
    return out


def flood_112(build, each=300000):
    """Junk and TTL-254 advertisements to the probe's raw sockets on lo."""
    p = subprocess.Popen([os.path.join(build, "probe", "standora-probe"),
                          "-i", "lo", "--metrics", f"127.0.0.1:{PORT}"],
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    rows = []
    try:
        wait_until_serving(p, 60)
        time.sleep(0.5)
        rows.append(("started", 0, rss_kb(p.pid)))
        s = socket.socket(socket.AF_INET, socket.SOCK_RAW, 112)
        s.setsockopt(socket.IPPROTO_IP, socket.IP_MULTICAST_IF,
                     socket.inet_aton("127.0.0.1"))
        s.setsockopt(socket.IPPROTO_IP, socket.IP_MULTICAST_LOOP, 1)
        rng = random.Random(112)
        sent = 0
        for kind in ("junk", "ttl 254"):
            s.setsockopt(socket.IPPROTO_IP, socket.IP_MULTICAST_TTL,
                         255 if kind == "junk" else 254)
            for i in range(each):
                if kind == "junk":
                    data = rng.randbytes(rng.randint(1, 120))
                else:
                    data = advert(1 + i % 255)
                s.sendto(data, ("224.0.0.18", 0))
                sent += 1
                if sent % 100000 == 0:
                    time.sleep(0.2)
                    rows.append((kind, sent, rss_kb(p.pid)))
        s.close()
        time.sleep(1)
        rows.append(("after", sent, rss_kb(p.pid)))
        reasons = rejected(scrape())
    finally:
        p.send_signal(signal.SIGTERM)
        p.wait(timeout=60)
    return rows, reasons


def arp_beside(build, sender, rate=100000, seconds=3):
    """Hellos at `rate` with and without 100,000 ordinary ARP requests a
    second on lo beside them, the probe with its packet socket (root) and
    without CAP_NET_RAW: the hellos counted and the probe's CPU."""
    count = rate * seconds
    arp = [os.path.join(build, "bench", "arp_sender"), "100000",
           str(100000 * seconds)]
    print()
    print(f"| {rate:,} hellos/s × {count:,} on lo | ordinary ARP beside | "
          "hellos counted (median of 3) | probe CPU s (median) |")
    print("|---|---|---|---|")
    for label, raw in (("with the packet socket", True),
                       ("without CAP_NET_RAW", False)):
        for with_arp in (False, True):
            trials = [probe_trial(build, sender, rate, count, raw=raw,
                                  beside=arp if with_arp else None)
                      for _ in range(TRIALS)]
            got = statistics.median(t["received"] for t in trials)
            cpu = statistics.median(t["cpu"] for t in trials)
            print(f"| {label} | {'100,000/s' if with_arp else 'none'} | "
                  f"{int(got):,} of {count:,} | {cpu:.2f} |")


BUSY_RATES = [5000, 20000, 50000, 100000]


def busy_streams(build, sender):
    """The flapping flood with no client and with 20 reading the stream."""
    print()
    print("| flapping flood on lo | clients | hellos counted (median of 3) "
          "| events made | lines a client read (median) | clients told "
          "they lagged |")
    print("|---|---|---|---|---|---|")
    for rate in BUSY_RATES:
        count = rate * 2
        for streams in (0, 20):
            trials = [probe_trial(build, sender, rate, count,
                                  streams=streams, flap=True)
                      for _ in range(TRIALS)]
            got = statistics.median(t["received"] for t in trials)
            made = statistics.median(t["events"] for t in trials)
            read = [n for t in trials for n, _ in t["streams"]]
            lagged = [sum(1 for _, l in t["streams"] if l) for t in trials]
            print(f"| {rate:,}/s × {count:,} | {streams} | {int(got):,} of "
                  f"{count:,} | {int(made):,} | "
                  f"{int(statistics.median(read)) if read else '-'} | "
                  f"{max(lagged) if streams else '-'} |")


def plain_gre(build, sender, rate, count, prefix=(), idle_ms=300):
    return plain_trial(build, sender, rate, count, prefix, idle_ms,
                       kind="plain-gre", mode=("erspan",))


plain_gre.plain = True


def probe_erspan(build, sender, rate, count, prefix=(), settle=0.5):
    return probe_trial(build, sender, rate, count, prefix, settle,
                       mode=("erspan",), extra=("--mirror", "erspan"))


def lossless(runs, sender, build):
    """Each run's highest rate without loss (most of TRIALS at a step, and
    every slower step so) and its CPU µs per datagram."""
    figures = {label: {"lossless": 0, "cpu": []} for label in runs}
    for rate in RATES:
        count = max(100000, rate * 2)
        passed = {label: 0 for label in runs}
        for t in range(TRIALS):
            for label, run in runs.items():
                r = run(build, sender, rate, count)
                passed[label] += r["received"] >= count
                if r["received"]:
                    figures[label]["cpu"].append(
                        r["cpu"] / r["received"] * 1e6)
                log(f"  {label} {rate}/s trial {t + 1}: "
                    f"{int(r['received'])} of {count}")
        for label in runs:
            f = figures[label]
            if passed[label] * 2 > TRIALS and not f.get("lost"):
                f["lossless"] = rate
            else:
                f["lost"] = True
    return figures


def print_lossless(heading, runs, figures, build, sender, plain_label):
    """The table of `figures`, with callgrind's instructions per datagram
    at 10,000/s slowed as the receivers are under callgrind."""
    calls = {label: instructions(run, build, sender, 10000 // SLOW, 2000)
             for label, run in runs.items()}
    plain = figures[plain_label]["lossless"]
    print(f"| {heading} | lossless/s | ratio to plain | "
          "CPU µs/datagram (median) | instructions/datagram |")
    print("|---|---|---|---|---|")
    for label in runs:
        f = figures[label]
        ratio = f"{f['lossless'] / plain:.2f}" if plain else "-"
        cpu = statistics.median(f["cpu"]) if f["cpu"] else float("nan")
        per, read = calls[label]
        print(f"| {label} | {f['lossless']:,} | {ratio} | {cpu:.2f} | "
              f"{per:,.0f} ({read} read) |")


def mirror_live(build, sender):
    """Hellos mirrored in ERSPAN type II to 127.0.0.1 (root): a plain loop
    on a raw GRE socket beside the probe's --mirror erspan."""
    if os.geteuid() != 0:
        log("not root: the ERSPAN rows are left out")
        return
    runs = {"plain loop, raw GRE socket": plain_gre,
            "probe --mirror erspan": probe_erspan}
    figures = lossless(runs, sender, build)
    print_lossless("ERSPAN type II on lo", runs, figures, build, sender,
                   "plain loop, raw GRE socket")


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    sender = os.path.join(build, "bench", "sender")
    if "--mirror-only" in sys.argv[2:]:
        mirror_live(build, sender)
        return
    if "--busy-only" in sys.argv[2:]:
        busy_streams(build, sender)
        return
    if "--arp-only" in sys.argv[2:]:
        arp_beside(build, sender)
        return
    runs = {"plain": plain_trial, "probe": probe_trial,
            "probe, 20 event streams open": probe_with_streams}
    if os.geteuid() == 0:
        runs["probe, no raw sockets"] = probe_without_raw
    figures = lossless(runs, sender, build)
    print_lossless("receiver on lo", runs, figures, build, sender, "plain")
    busy_streams(build, sender)
    if os.geteuid() != 0:
        log("not root: the protocol-112 flood is left out")
        return
    rows, reasons = flood_112(build)
    print()
    print("| protocol-112 flood on lo | sent | probe RSS kB |")
    print("|---|---|---|")
    for kind, sent, kb in rows:
        print(f"| {kind} | {sent:,} | {kb:,} |")
    print()
    print("rejected by reason: " + ", ".join(
        f"{k} {int(v):,}" for k, v in sorted(reasons.items()) if v))
    arp_beside(build, sender)
    print()
    mirror_live(build, sender)


if __name__ == "__main__":
    main()
