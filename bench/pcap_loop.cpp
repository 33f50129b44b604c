// The least a program reading a capture does: libpcap hands over each
// frame and the loop touches its bytes. The floor the probe's --read is
// measured against (bench/probe_bench.py). `pcap_loop FILE`.
#include <pcap/pcap.h>

#include <cstdint>
#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: pcap_loop FILE\n");
    return 2;
  }
  char error[PCAP_ERRBUF_SIZE];
  pcap_t* capture = pcap_open_offline(argv[1], error);
  if (capture == nullptr) {
    std::fprintf(stderr, "pcap_loop: %s\n", error);
    return 1;
  }
  pcap_pkthdr* header = nullptr;
  const u_char* data = nullptr;
  std::uint64_t frames = 0, sum = 0;
  while (pcap_next_ex(capture, &header, &data) == 1) {
    ++frames;
    for (bpf_u_int32 i = 0; i < header->caplen; ++i) sum += data[i];
  }
  pcap_close(capture);
  std::printf("%llu frames, byte sum %llu\n",
              static_cast<unsigned long long>(frames),
              static_cast<unsigned long long>(sum));
  return 0;
}
