#include "group_reception.h"

#include <QSocketNotifier>

#include "group_listener.h"
#include "link_layer_hearing.h"

namespace {

using Clock = std::chrono::steady_clock;

std::int64_t SteadyUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             Clock::now().time_since_epoch())
      .count();
}

std::int64_t WallUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

GroupReception::GroupReception(platform::MulticastSockets* sockets,
                               QObject* parent)
    : QObject(parent), sockets_(sockets) {
  if (sockets_ != nullptr) {
    listener_ = std::make_unique<standora::GroupListener>(*sockets_);
  }
  // Routers go silent and problems come with time, heard or not.
  tick_.setInterval(1000);
  connect(&tick_, &QTimer::timeout, this, &GroupReception::Tick);
  localAtZero_ = QDateTime::currentDateTime().addMSecs(-SteadyUs() / 1000);
}

GroupReception::~GroupReception() { CloseChannels(); }

std::int64_t GroupReception::NowUs() const { return SteadyUs(); }

QDateTime GroupReception::LocalTime(std::int64_t us) const {
  return localAtZero_.addMSecs(us / 1000);
}

void GroupReception::Start(const std::string& interfaceAddress) {
  Stop();
  model_.Clear();
  receiving_ = true;
  OpenChannels(interfaceAddress);
  tick_.start();
  emit changed();
  emit problemsChanged();
}

void GroupReception::Stop() {
  if (!receiving_) return;
  receiving_ = false;
  tick_.stop();
  CloseChannels();
  setupProblems_.clear();
  emit problemsChanged();
}

void GroupReception::OpenChannels(const std::string& interfaceAddress) {
  interfaceKey_ = interfaceAddress;
  address_ = interfaceAddress;
  setupProblems_.clear();
  if (listener_ == nullptr) return;
  if (watch_ == nullptr) {
    // Followed from the first Start on: an interface deleted and made again
    // is joined again without Stop and Start.
    watch_ = std::make_unique<standora::InterfaceWatch>(*sockets_);
    std::string problem;
    if (watch_->Start(problem) && watch_->descriptor() >= 0) {
      watchNotifier_ = new QSocketNotifier(watch_->descriptor(),
                                           QSocketNotifier::Read, this);
      connect(watchNotifier_, &QSocketNotifier::activated, this,
              &GroupReception::FollowInterface);
    }
  }
  int error = 0;
  const std::vector<platform::InterfaceInfo> all = sockets_->Interfaces(error);
  if (all.empty() && error != 0) {
    setupProblems_ << QString::fromStdString(
        "Version 2: the interfaces cannot be read: " +
        standora::ErrorWords(error));
    return;
  }
  const platform::InterfaceInfo* chosen = nullptr;
  for (const platform::InterfaceInfo& i : all) {
    for (const standora::IpAddress& a : i.ipv4) {
      if (standora::ToText(a) == interfaceAddress) chosen = &i;
    }
    if (chosen != nullptr) break;
  }
  if (chosen == nullptr) {
    setupProblems_ << QString::fromStdString(
        "Version 2: no interface has the address \"" + interfaceAddress + "\"");
    return;
  }
  interfaceKey_ = chosen->name;
  listener_->Start(*chosen,
                   {standora::Channel::V2Ipv4, standora::Channel::V2Ipv6,
                    standora::Channel::Ip112Ipv4,
                    standora::Channel::Ip112Ipv6, standora::Channel::GlbpIpv4,
                    standora::Channel::GlbpIpv6,
                    standora::Channel::HostFrames});
  const auto& channels = listener_->channels();
  notifiers_.assign(channels.size(), nullptr);
  for (std::size_t i = 0; i < channels.size(); ++i) {
    if (channels[i].handle < 0) continue;
    if (standora::IsLinkLayer(channels[i].channel)) {
      // Announcements can be heard here: one missing is a problem.
      model_.NoteHostFramesHeard(interfaceKey_, standora::Family::Ipv4);
      model_.NoteHostFramesHeard(interfaceKey_, standora::Family::Ipv6);
    }
    auto* n = new QSocketNotifier(sockets_->Descriptor(channels[i].handle),
                                  QSocketNotifier::Read, this);
    connect(n, &QSocketNotifier::activated, this, [this, i] { Drain(i); });
    notifiers_[i] = n;
  }
}

void GroupReception::FollowInterface() {
  bool ours = false;
  for (const auto& d : watch_->Look()) {
    if (d.change == standora::InterfaceWatch::Change::Gone) {
      ours = ours || d.interface.name == interfaceKey_;
      continue;
    }
    for (const standora::IpAddress& a : d.interface.ipv4) {
      ours = ours || standora::ToText(a) == address_;
    }
    ours = ours || d.interface.name == interfaceKey_;
  }
  if (!ours || !receiving_) return;
  CloseChannels();
  OpenChannels(address_);
  emit problemsChanged();
}

void GroupReception::CloseChannels() {
  for (QSocketNotifier* n : notifiers_) delete n;
  notifiers_.clear();
  if (listener_ != nullptr) listener_->Stop();
}

QStringList GroupReception::problems() const {
  QStringList lines = setupProblems_;
  if (listener_ != nullptr) {
    // Without the capability for raw sockets, one line for VRRP and CARP.
    const std::string refused =
        standora::CapabilityProblem(listener_->channels());
    if (!refused.empty()) lines << QString::fromStdString(refused);
    const std::string hosts =
        standora::HostFramesProblem(listener_->channels());
    if (!hosts.empty()) lines << QString::fromStdString(hosts);
    for (const standora::ChannelStatus& s : listener_->channels()) {
      if (!s.problem.empty() && !s.wantsCapability) {
        lines << QString::fromStdString(s.problem);
      }
    }
  }
  return lines;
}

void GroupReception::HeardV1(const std::uint8_t* data, std::size_t length,
                             std::uint32_t source) {
  if (!receiving_) return;
  standora::DecodeHsrpPacket(data, length, standora::Channel::V1Ipv4, packet_);
  const std::uint64_t before = model_.revision();
  const std::int64_t now = NowUs();
  arrivals_.Handed(now);
  model_.HeardPacket(interfaceKey_,
                     standora::IpAddress::FromNetworkOrder(source), packet_,
                     now);
  // A router repeating itself changes nothing a view shows but its age,
  // which the view follows by itself.
  if (model_.revision() != before) emit changed();
}

void GroupReception::Drain(std::size_t channel) {
  const std::string& name = interfaceKey_;
  arrivals_.Read(NowUs(), WallUs());
  const bool wasOpen = listener_->channels()[channel].handle >= 0;
  const std::uint64_t before = model_.revision();
  listener_->Drain(
      channel, kDrainLimit, [&](const standora::ChannelDatagram& d) {
        // Each datagram at the time the system received it.
        const std::int64_t at = arrivals_.At(d.arrivalUs);
        if (standora::IsLinkLayer(d.channel)) {
          linkLayer_.Hear(name, d.vlanTagged ? d.vlanId : 0, d.data,
                          d.length, at);
          return;
        }
        standora::DecodeDatagram(d, packet_);
        model_.HeardPacket(name, d.source, packet_, at);
      });
  if (wasOpen && listener_->channels()[channel].handle < 0) {
    // The channel failed and closed: its notifier goes with it.
    notifiers_[channel]->deleteLater();
    notifiers_[channel] = nullptr;
    emit problemsChanged();
  }
  if (model_.revision() != before) emit changed();
}

void GroupReception::Tick() {
  const std::uint64_t before = model_.revision();
  const std::int64_t now = NowUs();
  arrivals_.Handed(now);
  model_.Tick(now);
  if (model_.revision() != before) emit changed();
}
