#!/usr/bin/env python3
"""standora-probe's figures: --read of a capture of 1,000,000 hellos beside
tcpdump -nn -v -r printing the same file (medians of 5, wall-clock seconds,
side by side in one run), and the resident memory of the decoder and group
model under 10,000,000 hostile datagrams (bench/probe_memory).
Usage: probe_bench.py BUILD_DIR."""
import os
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


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    probe = os.path.join(build, "probe", "standora-probe")
    with tempfile.TemporaryDirectory() as d:
        capture = os.path.join(d, "hellos.pcap")
        subprocess.run([os.path.join(build, "bench", "make_capture"), capture,
                        "1000000"], check=True)
        probe_s, tcpdump_s = [], []
        for _ in range(5):
            probe_s.append(timed([probe, "--read", capture, "--json"]))
            tcpdump_s.append(timed(["tcpdump", "-nn", "-v", "-r", capture]))
        p, t = statistics.median(probe_s), statistics.median(tcpdump_s)
        print("| --read of 1,000,000 hellos | seconds (median of 5) |")
        print("|---|---|")
        print(f"| standora-probe --read --json | {p:.2f} |")
        print(f"| tcpdump -nn -v -r | {t:.2f} |")
        print(f"| ratio (tcpdump / probe) | {t / p:.1f} |")
    print()
    out = subprocess.run([os.path.join(build, "bench", "probe_memory"),
                          "10000000"], capture_output=True, text=True,
                         check=True).stdout.split("\n")[1:]
    print("| hostile datagrams | resident memory MB | heap in use MB "
          "| groups held |")
    print("|---|---|---|---|")
    for line in filter(None, out):
        n, kb, heap_kb, groups = line.split()
        print(f"| {int(n):,} | {int(kb) / 1024:.1f} | "
              f"{int(heap_kb) / 1024:.1f} | {int(groups):,} |")


if __name__ == "__main__":
    main()
