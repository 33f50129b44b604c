#!/usr/bin/env python3
"""standora-probe's figures: --read of a capture of 1,000,000 hellos, in
each of its outputs (events only as JSON, hellos as text, hellos as JSON),
beside a bare libpcap loop over the file (bench/pcap_loop) and tcpdump -nn
-v -r printing it: medians of 5 wall-clock seconds, all in one run, with
the ratios the probe is held to; user-space instructions per hello under
callgrind (100,000 hellos, and 100,000 VRRP version 3 advertisements of
100 VRIDs and 100,000 GLBP messages of 100 groups with four forwarders
each, and 100,000 ARP frames of a busy segment's hosts, beside them); the
same for 1,000,000 ARP frames against the bare loop; and the resident
memory of the decoder and
group model under 10,000,000 hostile datagrams, 10,000,000 GLBP messages of
random groups and 10,000,000 mirrored hellos of ever new segments
(bench/probe_memory); and --read of the same
1,000,000 hellos as Ethernet frames, bare and mirrored in ERSPAN type II
and in VXLAN (medians of 5, the bare loop over each, and instructions per
hello under callgrind of 100,000 each).
Usage: probe_bench.py BUILD_DIR [--arp-only | --mirrors-only] (only those
rows)."""
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time


def timed(cmd):
    start = time.monotonic()
    subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   check=True)
    return time.monotonic() - start


def instructions(cmd):
    """User-space instructions of `cmd` under callgrind."""
    with tempfile.TemporaryDirectory() as d:
        out = os.path.join(d, "cg.out")
        r = subprocess.run(["valgrind", "--tool=callgrind",
                            f"--callgrind-out-file={out}", *cmd],
                           stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                           text=True, check=True)
        m = re.search(r"Collected : (\d+)", r.stderr)
        return int(m.group(1))


def memory_table(build, what, args):
    """bench/probe_memory's resident memory after each tenth of 10,000,000
    messages, as a table."""
    out = subprocess.run([os.path.join(build, "bench", "probe_memory"),
                          "10000000", *args], capture_output=True, text=True,
                         check=True).stdout.split("\n")[1:]
    print(f"| {what} | resident memory MB | heap in use MB | groups held |")
    print("|---|---|---|---|")
    for line in filter(None, out):
        n, kb, heap_kb, groups = line.split()
        print(f"| {int(n):,} | {int(kb) / 1024:.1f} | "
              f"{int(heap_kb) / 1024:.1f} | {int(groups):,} |")


def arp_read(probe, make, loop, d):
    """--read of 1,000,000 ARP frames of a busy segment beside the bare
    loop (medians of 5), and instructions per frame under callgrind."""
    arp = os.path.join(d, "arp.pcap")
    subprocess.run([make, arp, "1000000", "arp"], check=True)
    arp_runs = {"bare libpcap loop": [loop, arp],
                "standora-probe --read --json": [probe, "--read", arp,
                                                 "--json"]}
    arp_seconds = {name: [] for name in arp_runs}
    for _ in range(5):
        for name, cmd in arp_runs.items():
            arp_seconds[name].append(timed(cmd))
    arp_med = {n: statistics.median(s) for n, s in arp_seconds.items()}
    print("| --read of 1,000,000 ARP frames | seconds (median of 5) |")
    print("|---|---|")
    for name in arp_runs:
        print(f"| {name} | {arp_med[name]:.2f} |")
    first, second = list(arp_runs)
    print(f"| the probe / the bare loop | "
          f"{arp_med[second] / arp_med[first]:.1f} |")


def mirrors_read(probe, make, loop, d):
    """--read of 1,000,000 hellos as Ethernet frames, bare and mirrored
    (ERSPAN type II, VXLAN): medians of 5 against the bare frames, the bare
    libpcap loop over each; instructions per hello of 100,000 each."""
    kinds = ("eth", "erspan", "vxlan")
    names = {"eth": "bare Ethernet", "erspan": "ERSPAN type II",
             "vxlan": "VXLAN"}
    big, small = {}, {}
    for kind in kinds:
        big[kind] = os.path.join(d, f"{kind}.pcap")
        small[kind] = os.path.join(d, f"{kind}_small.pcap")
        subprocess.run([make, big[kind], "1000000", kind], check=True)
        subprocess.run([make, small[kind], "100000", kind], check=True)
    runs = {}
    for kind in kinds:
        runs[(kind, "loop")] = [loop, big[kind]]
        runs[(kind, "probe")] = [probe, "--read", big[kind], "--json"]
    seconds = {k: [] for k in runs}
    for _ in range(5):  # interleaved, so that a slow spell hits all
        for k, cmd in runs.items():
            seconds[k].append(timed(cmd))
    med = {k: statistics.median(s) for k, s in seconds.items()}
    print("| --read --json of 1,000,000 hellos as | bare loop s | probe s "
          "(median of 5) | probe / bare Ethernet's | instructions a hello "
          "(callgrind) |")
    print("|---|---|---|---|---|")
    for kind in kinds:
        n = instructions([probe, "--read", small[kind], "--json"])
        print(f"| {names[kind]} | {med[(kind, 'loop')]:.2f} | "
              f"{med[(kind, 'probe')]:.2f} | "
              f"{med[(kind, 'probe')] / med[('eth', 'probe')]:.2f} | "
              f"{n / 1e5:,.0f} |")


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    probe = os.path.join(build, "probe", "standora-probe")
    make = os.path.join(build, "bench", "make_capture")
    loop = os.path.join(build, "bench", "pcap_loop")
    if "--mirrors-only" in sys.argv[2:]:
        with tempfile.TemporaryDirectory() as d:
            mirrors_read(probe, make, loop, d)
        return
    if "--arp-only" in sys.argv[2:]:
        with tempfile.TemporaryDirectory() as d:
            arp_read(probe, make, loop, d)
            small = os.path.join(d, "arp_small.pcap")
            subprocess.run([make, small, "100000", "arp"], check=True)
            base = instructions([loop, small])
            n = instructions([probe, "--read", small, "--json"])
            print(f"| 100,000 ARP frames under callgrind | "
                  f"{n / 1e5:,.0f} instructions a frame | "
                  f"{(n - base) / 1e5:,.0f} beyond the bare loop |")
        return
    with tempfile.TemporaryDirectory() as d:
        capture = os.path.join(d, "hellos.pcap")
        small = os.path.join(d, "small.pcap")
        subprocess.run([make, capture, "1000000"], check=True)
        subprocess.run([make, small, "100000"], check=True)
        adverts = os.path.join(d, "adverts.pcap")
        subprocess.run([make, adverts, "100000", "vrrp"], check=True)
        glbp = os.path.join(d, "glbp.pcap")
        subprocess.run([make, glbp, "100000", "glbp"], check=True)
        arp_small = os.path.join(d, "arp_small.pcap")
        subprocess.run([make, arp_small, "100000", "arp"], check=True)
        runs = {
            "bare libpcap loop (bench/pcap_loop)": [loop, capture],
            "standora-probe --read --json (events only)":
                [probe, "--read", capture, "--json"],
            "standora-probe --read --hellos (text)":
                [probe, "--read", capture, "--hellos"],
            "standora-probe --read --hellos --json":
                [probe, "--read", capture, "--hellos", "--json"],
            "tcpdump -nn -v -r": ["tcpdump", "-nn", "-v", "-r", capture],
        }
        seconds = {name: [] for name in runs}
        for _ in range(5):  # interleaved, so that a slow spell hits all
            for name, cmd in runs.items():
                seconds[name].append(timed(cmd))
        med = {name: statistics.median(s) for name, s in seconds.items()}
        names = list(runs)
        print("| --read of 1,000,000 hellos | seconds (median of 5) |")
        print("|---|---|")
        for name in names:
            print(f"| {name} | {med[name]:.2f} |")
        print(f"| events only / bare loop (at most 4) | "
              f"{med[names[1]] / med[names[0]]:.1f} |")
        print(f"| tcpdump / hellos as JSON (at least 1) | "
              f"{med[names[4]] / med[names[3]]:.1f} |")
        print(f"| tcpdump / hellos as text | "
              f"{med[names[4]] / med[names[2]]:.1f} |")
        print()
        arp_read(probe, make, loop, d)
        print()
        mirrors_read(probe, make, loop, d)
        print()
        base = instructions([loop, small])
        print("| --read of 100,000 hellos under callgrind | instructions "
              "per hello | beyond the bare loop |")
        print("|---|---|---|")
        print(f"| bare libpcap loop | {base / 1e5:,.0f} | |")
        for name, args in (("events only", ["--json"]),
                           ("hellos as text", ["--hellos"]),
                           ("hellos as JSON", ["--hellos", "--json"])):
            n = instructions([probe, "--read", small, *args])
            print(f"| {name} | {n / 1e5:,.0f} | {(n - base) / 1e5:,.0f} |")
        for name, path in (("VRRP v3 advertisements", adverts),
                           ("GLBP messages (four forwarders)", glbp),
                           ("ARP frames of a busy segment", arp_small)):
            base = instructions([loop, path])
            n = instructions([probe, "--read", path, "--json"])
            print(f"| {name}, events only (bare loop {base / 1e5:,.0f}) | "
                  f"{n / 1e5:,.0f} | {(n - base) / 1e5:,.0f} |")
    for what, args in (("hostile datagrams", []),
                       ("GLBP messages (random groups, four forwarders "
                        "each)", ["glbp"]),
                       ("VXLAN mirrors (random switches, VNIs, VLANs and "
                        "groups)", ["mirrors"])):
        print()
        memory_table(build, what, args)


if __name__ == "__main__":
    main()
