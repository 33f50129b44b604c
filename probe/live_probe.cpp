#include "live_probe.h"

#include "vrrp_decoder.h"

#include <poll.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>

namespace probe {
namespace {

constexpr std::int64_t kTickUs = 1'000'000;
constexpr std::size_t kDrainLimit = 64;
constexpr std::size_t kMirrorDrainLimit = 256;
const std::vector<standora::Channel> kChannels = {
    standora::Channel::V1Ipv4, standora::Channel::V2Ipv4,
    standora::Channel::V2Ipv6, standora::Channel::Ip112Ipv4,
    standora::Channel::Ip112Ipv6, standora::Channel::GlbpIpv4,
    standora::Channel::GlbpIpv6,  standora::Channel::HostFrames};

std::int64_t SteadyUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::int64_t SystemUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

sigset_t BlockStopSignals() {
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);
  return stop;
}

LiveProbe::LiveProbe(platform::MulticastSockets& sockets,
                     standora::GroupModel& model, std::mutex& lock,
                     OutputSink& out, std::ostream& err)
    : sockets_(sockets),
      model_(model),
      lock_(lock),
      out_(out),
      err_(err),
      watch_(sockets),
      feed_(model, out, [this](std::int64_t us) { return EpochMs(us); }),
      epochOffsetUs_(SystemUs() - SteadyUs()) {}

LiveProbe::~LiveProbe() {
  joined_.clear();
  for (const MirrorSocket& m : mirrors_) sockets_.Close(m.handle);
  if (signals_ >= 0) ::close(signals_);
}

std::int64_t LiveProbe::NowUs() const { return SteadyUs(); }

void LiveProbe::Warn(const std::string& line) {
  err_ << "standora-probe: warning: " << line << '\n';
}

bool LiveProbe::Wanted(const platform::InterfaceInfo& i) const {
  if (names_.empty()) return standora::Suitable(i);
  return std::find(names_.begin(), names_.end(), i.name) != names_.end() &&
         i.up;
}

int LiveProbe::Start(const std::vector<std::string>& names, bool hellos,
                     const std::string& write,
                     const std::vector<MirrorOption>& mirrors) {
  names_ = names;
  hellos_ = hellos;
  std::string problem;
  if (!watch_.Start(problem)) {
    err_ << "standora-probe: " << problem << '\n';
    return 2;
  }
  for (const std::string& n : names_) {
    if (watch_.Find(n) == nullptr) {
      err_ << "standora-probe: unknown interface " << n << '\n';
      return 2;
    }
  }
  if (!write.empty()) {
    const std::string why = pcap_.Open(write);
    if (!why.empty()) {
      err_ << "standora-probe: cannot write " << write << ": " << why << '\n';
      return 2;
    }
  }
  const sigset_t stop = BlockStopSignals();
  signals_ = ::signalfd(-1, &stop, SFD_NONBLOCK | SFD_CLOEXEC);
  if (signals_ < 0) {
    err_ << "standora-probe: cannot take signals: " << std::strerror(errno)
         << '\n';
    return 2;
  }
  if (!OpenMirrors(mirrors)) return 2;
  for (const platform::InterfaceInfo& i : watch_.interfaces()) {
    if (Wanted(i)) Join(i);
  }
  if (joined_.empty()) Warn("no interface to listen on yet");
  return -1;
}

bool LiveProbe::OpenMirrors(const std::vector<MirrorOption>& mirrors) {
  using standora::MirrorTransport;
  for (const MirrorOption& m : mirrors) {
    const char* what = m.transport == MirrorTransport::Gre     ? "GRE"
                       : m.transport == MirrorTransport::Vxlan ? "VXLAN"
                                                               : "TZSP";
    int opened = 0;
    std::string refused;
    for (standora::Family family :
         {standora::Family::Ipv4, standora::Family::Ipv6}) {
      platform::GroupEndpoint e;
      e.mirror = true;
      e.group.family = family;
      e.ipProtocol = m.transport == MirrorTransport::Gre ? 47 : 17;
      e.port = m.port;
      int error = 0;
      const int handle = sockets_.Open(e, error);
      if (handle >= 0) {
        mirrors_.push_back(MirrorSocket{handle, m.transport});
        ++opened;
      } else if (error != EAFNOSUPPORT) {
        // A machine without IPv6 has none to take; anything else is said.
        refused = standora::ErrorWords(error);
      }
    }
    if (!refused.empty() || opened == 0) {
      err_ << "standora-probe: cannot take " << what << " mirrors";
      if (m.transport != MirrorTransport::Gre) err_ << " on UDP " << m.port;
      err_ << ": " << (refused.empty() ? "no address family" : refused);
      if (m.transport == MirrorTransport::Gre) {
        err_ << " (a raw socket for GRE needs CAP_NET_RAW)";
      }
      err_ << '\n';
      return false;
    }
  }
  if (!mirrors_.empty()) {
    // A mirror carries many segments at once: 64 datagrams a read (16
    // lost some of a 400,000/s flood the plain loop kept).
    constexpr std::size_t kBatch = 64, kLargest = 65536;
    mirrorBuffer_.resize(kBatch * kLargest);
    mirrorBatch_.resize(kBatch);
    for (std::size_t i = 0; i < kBatch; ++i) {
      mirrorBatch_[i].data = mirrorBuffer_.data() + i * kLargest;
      mirrorBatch_[i].capacity = kLargest;
    }
  }
  return true;
}

void LiveProbe::StreamGroups(OutputSink& out) {
  std::lock_guard<std::mutex> hold(lock_);
  groupChanges_ = std::make_unique<GroupChanges>(
      out, [this](std::int64_t us) { return EpochMs(us); });
}

void LiveProbe::Flush() {
  feed_.Flush();
  if (groupChanges_) groupChanges_->Flush(model_, NowUs());
}

void LiveProbe::Expect(const std::vector<ExpectedGroup>& groups,
                       const std::vector<ExpectedRouters>& routers) {
  std::lock_guard<std::mutex> hold(lock_);
  for (const ExpectedRouters& r : routers) {
    model_.ExpectDefaultRouters(r.interface, r.sources);
  }
  for (const ExpectedGroup& g : groups) {
    if (!model_.Expect(g.key, g.expectation, NowUs())) {
      Warn("no room for the expected group " + g.key.interface + " v" +
           std::to_string(g.key.version) + " " +
           standora::FamilyName(g.key.family) + " group " +
           std::to_string(g.key.group));
    }
  }
  Flush();
}

void LiveProbe::Join(const platform::InterfaceInfo& i) {
  Joined& j = joined_[i.name];
  j.interface = i;
  j.listener = std::make_unique<standora::GroupListener>(sockets_);
  std::vector<standora::Channel> channels;
  for (standora::Channel c : kChannels) {
    const bool v6 = standora::ChannelGroup(c).family == standora::Family::Ipv6;
    if (standora::IsLinkLayer(c) || (v6 ? i.hasLinkLocal6 : !i.ipv4.empty())) {
      channels.push_back(c);
    }
  }
  j.listener->Start(i, channels);
  // Said once too: what the hosts are told needs the link layer.
  const std::string hosts = standora::HostFramesProblem(j.listener->channels());
  if (!hosts.empty() && !hostsToldOnce_) {
    hostsToldOnce_ = true;
    Warn(hosts + "; the groups are heard as before, and --read reads it");
  }
  // Without the capability for a raw socket, VRRP and CARP are heard on
  // no interface: said once.
  const std::string refused = standora::CapabilityProblem(j.listener->channels());
  if (!refused.empty() && !rawToldOnce_) {
    rawToldOnce_ = true;
    Warn(refused + "; HSRP is heard as before, and --read reads them");
  }
  for (const standora::ChannelStatus& s : j.listener->channels()) {
    if (!s.problem.empty() && !s.wantsCapability) Warn(i.name + ": " + s.problem);
  }
  std::lock_guard<std::mutex> hold(lock_);
  model_.NoteInterface(i.name, true, NowUs());
  for (const standora::ChannelStatus& s : j.listener->channels()) {
    if (!standora::IsLinkLayer(s.channel) || s.handle < 0) continue;
    // Announcements can be heard here: one missing is a problem.
    model_.NoteHostFramesHeard(i.name, standora::Family::Ipv4);
    model_.NoteHostFramesHeard(i.name, standora::Family::Ipv6);
  }
  Flush();
}

void LiveProbe::Leave(const std::string& name) {
  if (joined_.erase(name) == 0) return;
  std::lock_guard<std::mutex> hold(lock_);
  model_.NoteInterface(name, false, NowUs());
  Flush();
}

void LiveProbe::FollowInterfaces() {
  for (const auto& d : watch_.Look()) {
    using Change = standora::InterfaceWatch::Change;
    const std::string& name = d.interface.name;
    const bool joined = joined_.count(name) != 0;
    if (d.change == Change::Gone) {
      Leave(name);
    } else if (!Wanted(d.interface)) {
      if (joined) Leave(name);
    } else if (!joined) {
      Join(d.interface);
    } else if (d.change == Change::Changed) {
      // Made again, or its addresses changed: join afresh.
      Leave(name);
      Join(d.interface);
    }
  }
}

void LiveProbe::Drain(Joined& j, std::size_t channel) {
  // Where this read happens, captured by reference: the reader below then
  // fits in std::function without an allocation per read.
  const std::string& name = j.interface.name;
  arrivals_.Read(NowUs(), SystemUs());
  const bool wasOpen = j.listener->channels()[channel].handle >= 0;
  std::lock_guard<std::mutex> hold(lock_);
  j.listener->Drain(
      channel, kDrainLimit,
      [this, &name](const standora::ChannelDatagram& d) {
        // Each datagram at the time the system received it.
        const std::int64_t at = arrivals_.At(d.arrivalUs);
        if (standora::IsLinkLayer(d.channel)) {
          HeardFrame(name, d, at);
          return;
        }
        if (standora::IsIp112(d.channel)) {
          pcap_.WriteIp(at + epochOffsetUs_, standora::IpFactsOf(d),
                        standora::kIpProtocolVrrp, d.data, d.length);
        } else {
          pcap_.Write(at + epochOffsetUs_, d.source,
                      standora::ChannelGroup(d.channel),
                      standora::ChannelPort(d.channel), d.data, d.length);
        }
        standora::DecodeDatagram(d, packet_);
        if (hellos_) {
          for (const standora::HelloRecord& h : packet_.hellos) {
            out_.Hello(EpochMs(at), name, d.source, h);
          }
        }
        model_.HeardPacket(name, d.source, packet_, at);
      });
  Flush();
  if (wasOpen && j.listener->channels()[channel].handle < 0) {
    Warn(name + ": " + j.listener->channels()[channel].problem);
  }
}

const LiveProbe::Joined* LiveProbe::JoinedByIndex(unsigned index) const {
  for (const auto& [name, j] : joined_) {
    if (j.interface.index == index) return &j;
  }
  return nullptr;
}

void LiveProbe::HeardFrame(const std::string& name,
                           const standora::ChannelDatagram& d,
                           std::int64_t at) {
  std::string_view interface = name;
  std::uint16_t vlan = d.vlanTagged ? d.vlanId : 0;
  const auto parent = joined_.find(name);
  if (vlan != 0 && parent != joined_.end()) {
    // A VLAN the system has a device for is that device's segment: heard
    // through it when it is joined, else named after it.
    for (const platform::InterfaceInfo& i : watch_.interfaces()) {
      if (i.vlanParent != parent->second.interface.index || i.vlanId != vlan) {
        continue;
      }
      if (joined_.count(i.name) != 0) return;
      interface = i.name;
      vlan = 0;
      break;
    }
  }
  using standora::FrameResult;
  const FrameResult kind = linkLayer_.Hear(interface, vlan, d.data, d.length, at);
  const standora::FramePayload& frame = linkLayer_.frame();
  // Neighbor Discovery of the interface itself is kept in the capture as
  // it came (ARP has no place in a capture of IP, nor a VLAN's or a
  // mirror's frames, which it could not tell from the interface's own).
  if (kind == FrameResult::Icmpv6 && frame.segment.plain()) {
    pcap_.WriteIp(at + epochOffsetUs_, frame.ip, 58, frame.data,
                  frame.length);
  }
  WriteHeard(at);
}

void LiveProbe::WriteHeard(std::int64_t arrival) {
  if (!hellos_) return;
  const std::int64_t at =
      linkLayer_.segment().empty() ? arrival : linkLayer_.heardAtUs();
  if (linkLayer_.heardGroupMessage()) {
    for (const standora::HelloRecord& h : linkLayer_.packet().hellos) {
      out_.Hello(EpochMs(at), linkLayer_.segment(), linkLayer_.frame().source,
                 h);
    }
  } else if (!linkLayer_.segment().empty() &&
             linkLayer_.host().kind == standora::LinkFrame::Kind::Advert) {
    out_.RouterAdvert(EpochMs(at), linkLayer_.segment(),
                      linkLayer_.host().advert);
  }
}

void LiveProbe::DrainMirror(const MirrorSocket& m) {
  arrivals_.Read(NowUs(), SystemUs());
  std::lock_guard<std::mutex> hold(lock_);
  for (std::size_t read = 0; read < kMirrorDrainLimit;) {
    int error = 0;
    const int got = sockets_.ReceiveMany(
        m.handle, mirrorBatch_.data(), static_cast<int>(mirrorBatch_.size()),
        error);
    if (got <= 0) break;
    for (int k = 0; k < got; ++k) {
      const platform::GroupDatagram& d = mirrorBatch_[k];
      // Only what comes in on the interfaces listened on.
      const Joined* j = JoinedByIndex(d.interfaceIndex);
      if (j == nullptr || d.truncated) continue;
      const std::int64_t at = arrivals_.At(d.arrivalUs);
      linkLayer_.HearMirror(j->interface.name, m.transport, d.source, d.data,
                            d.length, at);
      WriteHeard(at);
    }
    read += static_cast<std::size_t>(got);
    if (static_cast<std::size_t>(got) < mirrorBatch_.size()) break;
  }
  Flush();
}

int LiveProbe::Run() {
  std::int64_t nextTick = NowUs() + kTickUs;
  // Filled afresh for each wait; kept to keep their room.
  std::vector<pollfd> fds;
  std::vector<std::pair<Joined*, std::size_t>> owners;
  for (;;) {
    fds.clear();
    owners.clear();
    fds.push_back({signals_, POLLIN, 0});
    fds.push_back({watch_.descriptor(), POLLIN, 0});
    for (const MirrorSocket& m : mirrors_) {
      fds.push_back({sockets_.Descriptor(m.handle), POLLIN, 0});
    }
    for (auto& [name, j] : joined_) {
      const auto& channels = j.listener->channels();
      for (std::size_t c = 0; c < channels.size(); ++c) {
        if (channels[c].handle < 0) continue;
        fds.push_back({sockets_.Descriptor(channels[c].handle), POLLIN, 0});
        owners.emplace_back(&j, c);
      }
    }
    const int wait = static_cast<int>(std::max<std::int64_t>(
        0, (std::min<std::int64_t>(kTickUs, nextTick - NowUs()) + 999) / 1000));
    const int ready = ::poll(fds.data(), fds.size(), wait);
    if (ready < 0 && errno != EINTR) {
      err_ << "standora-probe: poll failed: " << std::strerror(errno) << '\n';
      return 2;
    }
    if (ready > 0 && (fds[0].revents & POLLIN) != 0) break;
    if (ready > 0) {
      for (std::size_t k = 0; k < mirrors_.size(); ++k) {
        if ((fds[k + 2].revents & (POLLIN | POLLERR)) != 0) {
          DrainMirror(mirrors_[k]);
        }
      }
      const std::size_t first = 2 + mirrors_.size();
      for (std::size_t k = 0; k < owners.size(); ++k) {
        if ((fds[k + first].revents & (POLLIN | POLLERR)) != 0) {
          Drain(*owners[k].first, owners[k].second);
        }
      }
      // Interfaces last: joining and leaving change what `owners` points at.
      if ((fds[1].revents & POLLIN) != 0) FollowInterfaces();
    }
    if (NowUs() >= nextTick) {
      std::lock_guard<std::mutex> hold(lock_);
      const std::int64_t now = NowUs();
      arrivals_.Handed(now);
      model_.Tick(now);
      Flush();
      pcap_.Flush();
      nextTick = NowUs() + kTickUs;
    }
    out_.Flush();
  }
  pcap_.Close();
  return 0;
}

}  // namespace probe
