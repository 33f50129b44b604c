// standora-probe listening: every chosen interface joined on every channel
// (version 1, version 2 over IPv4 and over IPv6), followed as interfaces
// come and go; what is heard goes through the group model to the output
// lines, the pcap file and the metrics. One thread; the metrics server
// reads the model under `lock`.
#pragma once

#include <signal.h>

#include <map>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "arrival_clock.h"
#include "baseline_file.h"
#include "event_feed.h"
#include "group_changes.h"
#include "group_listener.h"
#include "frame_decoder.h"
#include "group_model.h"
#include "link_frame.h"
#include "link_layer_hearing.h"
#include "interface_watch.h"
#include "multicast_sockets.h"
#include "output_sink.h"
#include "pcap_writer.h"
#include "probe_options.h"
#include "segment_table.h"

namespace probe {

// Blocks SIGINT and SIGTERM in the calling thread and in every thread it
// starts from now on, so that they reach the probe only through its
// signalfd: call it before any thread is started (the metrics server's).
sigset_t BlockStopSignals();

class LiveProbe {
 public:
  LiveProbe(platform::MulticastSockets& sockets, standora::GroupModel& model,
            std::mutex& lock, OutputSink& out, std::ostream& err);
  ~LiveProbe();

  // `names`: the interfaces to listen on; empty for every suitable one.
  // `hellos`: every hello to the output too. `write`: a pcap file, or
  // empty. `mirrors`: the remote mirrors to take, on those interfaces.
  // Returns -1 when listening has begun, else the exit status (2, with one
  // line on `err`).
  int Start(const std::vector<std::string>& names, bool hellos,
            const std::string& write,
            const std::vector<MirrorOption>& mirrors = {});
  // Holds the groups against what they should be, from now on.
  void Expect(const std::vector<ExpectedGroup>& groups,
              const std::vector<ExpectedRouters>& routers = {});
  // Writes each group that changed to `out` as well (at most four times a
  // second), for the web page's stream.
  void StreamGroups(OutputSink& out);
  // Runs until SIGINT or SIGTERM (blocked, taken through a signalfd); the
  // pcap file is then complete. The exit status.
  int Run();

  // The model's clock (microseconds of a monotonic clock), and
  // milliseconds since the epoch at its `us`.
  std::int64_t NowUs() const;
  std::int64_t EpochMs(std::int64_t us) const {
    return (us + epochOffsetUs_) / 1000;
  }
  // The segments heard beyond the interfaces, and the frames dropped for
  // their tags or mirror headers (read under the model's lock).
  const standora::SegmentTable& segments() const { return segments_; }

 private:
  struct Joined {
    platform::InterfaceInfo interface;
    std::unique_ptr<standora::GroupListener> listener;
  };

  bool Wanted(const platform::InterfaceInfo& i) const;
  void Join(const platform::InterfaceInfo& i);
  void Leave(const std::string& name);
  void FollowInterfaces();
  void Drain(Joined& j, std::size_t channel);
  // A frame of the link layer heard on `name` at `at` (model time): what
  // the hosts are told, or a group message's sender MAC.
  void HeardFrame(const std::string& name, const standora::ChannelDatagram& d,
                  std::int64_t at);
  // A remote mirror's socket: one for each transport and family.
  struct MirrorSocket {
    int handle = -1;
    standora::MirrorTransport transport = standora::MirrorTransport::Gre;
  };
  // Opens the mirrors' sockets; false after one line on `err_` when one
  // that was asked for cannot be opened.
  bool OpenMirrors(const std::vector<MirrorOption>& mirrors);
  void DrainMirror(const MirrorSocket& m);
  // The joined interface with the system's index `index`, or nullptr.
  const Joined* JoinedByIndex(unsigned index) const;
  // What a group message or frame heard on the link layer or a mirror
  // makes the output write (hellos, Router Advertisements).
  void WriteHeard(std::int64_t at);
  // The new events to the output, the changed groups to the stream.
  void Flush();
  void Warn(const std::string& line);

  platform::MulticastSockets& sockets_;
  standora::GroupModel& model_;
  std::mutex& lock_;
  OutputSink& out_;
  std::ostream& err_;
  standora::InterfaceWatch watch_;
  EventFeed feed_;
  std::unique_ptr<GroupChanges> groupChanges_;
  PcapWriter pcap_;
  std::vector<std::string> names_;
  bool hellos_ = false;
  std::map<std::string, Joined> joined_;
  standora::DecodedPacket packet_;
  standora::SegmentTable segments_;
  standora::LinkLayerHearing linkLayer_{model_, segments_};
  std::vector<MirrorSocket> mirrors_;
  std::vector<std::uint8_t> mirrorBuffer_;
  std::vector<platform::GroupDatagram> mirrorBatch_;
  standora::ArrivalClock arrivals_;
  std::int64_t epochOffsetUs_ = 0;
  bool rawToldOnce_ = false;  // that VRRP and CARP cannot be heard live
  bool hostsToldOnce_ = false;  // that ARP and ND cannot be heard live
  int signals_ = -1;
};

}  // namespace probe
