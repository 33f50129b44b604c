// Shows the Standby Groups window holding a scripted segment (HSRP version
// 1, version 2 over IPv4 and IPv6, a healthy group, a split brain, a tie on
// the default text; a VRRP and a CARP master; a GLBP group of two routers
// sharing four forwarders, selected) and saves it: `groups_screenshot
// FILE.png`. Run under a real X server (Xvfb).
#include <QScreen>
#include <QTableView>
#include <QTimer>

#include "address.h"
#include "application.h"
#include "fake_multicast_sockets.h"
#include "fake_socket_layer.h"
#include "glbp_forms.h"
#include "group_reception.h"
#include "hsrp_forms.h"
#include "vrrp_forms.h"
#include "windows.h"

using namespace testing_support;
using standora::Channel;
using standora::ChannelGroup;

namespace {

constexpr unsigned kEth0 = 2;

Bytes V1Hello(std::uint8_t state, std::uint8_t priority, std::uint8_t group,
              const char* auth) {
  V1Fields f;
  f.state = state;
  f.priority = priority;
  f.group = group;
  f.auth = auth;
  f.vip = {10, 1, group, 254};
  return V1(f);
}

Bytes V2Hello(bool v6, std::uint8_t state, std::uint32_t priority,
              std::uint16_t group, std::uint8_t id, std::uint32_t helloMs) {
  V2Fields f;
  f.ipVersion = v6 ? 6 : 4;
  f.state = state;
  f.priority = priority;
  f.group = group;
  f.identifier[5] = id;
  f.helloMs = helloMs;
  f.holdMs = 10000;
  if (v6) {
    f.vip = {0x20, 0x01, 0x0d, 0xb8, 0, 0x30, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  } else {
    f.vip = {10, 1, 20, 254};
  }
  return GroupStateTlv(f);
}

}  // namespace

int main(int argc, char** argv) {
  Application app(argc, argv);
  if (argc != 2) return 2;
  FakeSocketLayer sockets;
  sockets.SetHostAddresses({"10.1.1.5"});
  FakeMulticastSockets channels;
  channels.interfaces = {UpInterface("eth0", kEth0, {10, 1, 1, 5}, true)};

  Windows windows(sockets, platform::LocalTimeOfDay, &channels);
  windows.main->hide();
  TfrmGroups& groups = *windows.groups;
  groups.move(0, 0);
  groups.resize(1100, 600);
  windows.main->btnStartClick();
  groups.show();

  auto v2 = [&](Channel channel, const Bytes& bytes, const char* from) {
    FakeMulticastSockets::Datagram d;
    d.bytes = bytes;
    if (channel == Channel::V2Ipv6) {
      std::uint8_t ll[16] = {0xfe, 0x80};
      ll[15] = static_cast<std::uint8_t>(std::atoi(from));
      d.source = standora::IpAddress::V6(ll);
    } else {
      d.source =
          standora::IpAddress::FromNetworkOrder(platform::InetAddr(from));
    }
    d.destination = ChannelGroup(channel);
    d.interfaceIndex = kEth0;
    d.hopLimit = 255;
    channels.Deliver(ChannelGroup(channel), standora::ChannelPort(channel), d);
  };
  auto talk = [&] {
    sockets.Deliver(V1Hello(16, 110, 1, "s3cret"),
                    platform::InetAddr("10.1.1.2"));
    sockets.Deliver(V1Hello(8, 100, 1, "s3cret"),
                    platform::InetAddr("10.1.1.3"));
    sockets.Deliver(V1Hello(16, 100, 2, "cisco"),
                    platform::InetAddr("10.1.2.2"));
    sockets.Deliver(V1Hello(8, 100, 2, "cisco"),
                    platform::InetAddr("10.1.2.3"));
    v2(Channel::V2Ipv4, V2Hello(false, 6, 150, 20, 1, 3000), "10.1.1.2");
    v2(Channel::V2Ipv4, V2Hello(false, 5, 140, 20, 2, 3000), "10.1.1.3");
    v2(Channel::V2Ipv6, V2Hello(true, 6, 120, 30, 1, 100), "1");
    v2(Channel::V2Ipv6, V2Hello(true, 6, 110, 30, 2, 100), "2");
    VrrpFields vrrp;
    vrrp.vrid = 51;
    vrrp.priority = 200;
    vrrp.addresses = {{10, 1, 1, 100}, {10, 1, 1, 101}};
    vrrp.source = {10, 1, 1, 6};
    v2(Channel::Ip112Ipv4, Vrrp(vrrp), "10.1.1.6");
    CarpFields carp;
    carp.skew = 20;
    v2(Channel::Ip112Ipv4, Carp(carp), "10.1.1.7");
    GlbpFields gateway = GlbpRouter(1, 10);
    gateway.address = {10, 1, 1, 1};
    GlbpFields standby = GlbpRouter(2, 10);
    standby.address = {10, 1, 1, 1};
    v2(Channel::GlbpIpv4, Glbp(gateway), "10.1.1.8");
    v2(Channel::GlbpIpv4, Glbp(standby), "10.1.1.9");
  };
  talk();
  QTimer::singleShot(300, &app, talk);
  QTimer::singleShot(600, &app, talk);
  QTimer::singleShot(900, &app, [&] { groups.tvGroups->selectRow(6); });
  QTimer::singleShot(2500, &app, [&] {
    const QPixmap shot =
        groups.screen()->grabWindow(0, 0, 0, groups.frameGeometry().width(),
                                    groups.frameGeometry().height());
    shot.save(QString::fromLocal8Bit(argv[1]));
    windows.main->btnStopClick();
    app.quit();
  });
  return app.exec();
}
