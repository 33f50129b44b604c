// The Standby Groups window driven as a user drives it: version 1 hellos
// through the main window's socket, version 2 over IPv4 and IPv6 through
// the standby-group channels, both over their test doubles.
#include <QAccessible>
#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTreeView>
#include <QtTest>

#include "Groups_dlg.h"
#include "Main.h"
#include "address.h"
#include "application.h"
#include "fake_multicast_sockets.h"
#include "fake_socket_layer.h"
#include "frames.h"
#include "glbp_forms.h"
#include "host_forms.h"
#include "group_reception.h"
#include "hsrp_forms.h"
#include "vrrp_forms.h"
#include "windows.h"

using namespace testing_support;
using standora::Channel;
using standora::ChannelGroup;

namespace {

constexpr unsigned kEth0 = 2;

struct Sockets {
  FakeSocketLayer v1;
  FakeMulticastSockets channels;
  explicit Sockets(bool linkLocal) {
    v1.SetHostAddresses({"10.0.0.5"});
    channels.interfaces = {
        UpInterface("eth0", kEth0, {10, 0, 0, 5}, linkLocal)};
  }
};

struct Program : Sockets, Windows {
  explicit Program(bool linkLocal = true)
      : Sockets(linkLocal), Windows(v1, platform::LocalTimeOfDay, &channels) {}

  void Start() { QTest::mouseClick(main->btnStart, Qt::LeftButton); }
  void SendV1(const Bytes& bytes, const char* from) {
    v1.Deliver(bytes, platform::InetAddr(from));
  }
  // A datagram on a UDP channel: HSRP version 2's or GLBP's.
  void SendV2(Channel channel, const Bytes& bytes,
              const standora::IpAddress& from) {
    FakeMulticastSockets::Datagram d;
    d.bytes = bytes;
    d.source = from;
    d.destination = ChannelGroup(channel);
    d.interfaceIndex = kEth0;
    QVERIFY(channels.Deliver(ChannelGroup(channel), ChannelPort(channel), d));
  }
  // A VRRP or CARP advertisement from 10.0.0.`from` as the IP layer hands
  // it, with its TTL.
  void SendIp112(const Bytes& bytes, std::uint8_t from,
                 std::uint8_t ttl = 255) {
    FakeMulticastSockets::Datagram d;
    d.bytes = bytes;
    const std::uint8_t source[4] = {10, 0, 0, from};
    d.source = standora::IpAddress::V4(source);
    d.destination = ChannelGroup(Channel::Ip112Ipv4);
    d.interfaceIndex = kEth0;
    d.hopLimit = ttl;
    QVERIFY(channels.Deliver(d.destination, d));
  }
  // A frame of the link layer, as the packet socket hands it, with the
  // VLAN tag the system took off it (0: none).
  void SendFrame(const Bytes& frame, std::uint16_t vlan = 0) {
    FakeMulticastSockets::Datagram d;
    d.bytes = frame;
    d.interfaceIndex = kEth0;
    d.vlanId = vlan;
    QVERIFY(channels.Deliver(standora::IpAddress(), d));
  }
  [[nodiscard]] bool Settle() {
    QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired()) {
      QCoreApplication::processEvents();
      if (v1.queued() == 0 && channels.waiting() == 0 &&
          !main->framePending()) {
        return true;
      }
    }
    return false;
  }
  QString Cell(QTableView* view, int row, int column) const {
    return view->model()->index(row, column).data().toString();
  }
  QStringList Row(int row) const {
    QStringList texts;
    for (int c = 0; c < windows().groups->tvGroups->model()->columnCount();
         ++c) {
      texts << Cell(windows().groups->tvGroups, row, c);
    }
    return texts;
  }
  const Windows& windows() const { return *this; }
};

#define SETTLE(p) QVERIFY2((p).Settle(), "datagrams left unread or unshown")

standora::IpAddress LinkLocalAddress(std::uint8_t last) {
  return standora::IpAddress::V6(testing_support::LinkLocal(last).data());
}

Bytes V1Hello(std::uint8_t state, std::uint8_t priority) {
  V1Fields f;
  f.state = state;
  f.priority = priority;
  f.group = 10;
  f.auth = "s3cret";
  f.vip = {10, 0, 0, 1};
  return V1(f);
}

Bytes V2Hello(std::uint8_t ipVersion, std::uint8_t opcode, std::uint8_t state,
              std::uint32_t priority, std::uint8_t idLast,
              std::uint32_t helloMs = 3000, std::uint32_t holdMs = 10000) {
  V2Fields f;
  f.ipVersion = ipVersion;
  f.opcode = opcode;
  f.state = state;
  f.priority = priority;
  f.group = 20;
  f.identifier[5] = idLast;
  f.helloMs = helloMs;
  f.holdMs = holdMs;
  if (ipVersion == 6) {
    f.vip = {0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  } else {
    f.vip = {10, 0, 0, 20};
  }
  return GroupStateTlv(f);
}

}  // namespace

class GroupsWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void openedFromBothWindows();
  void everyVersionAndFamilyInOneTable();
  void failoverByCoupAndBackOverIpv6();
  void twoActiveStandsOutAndClears();
  void channelsThatCannotListenSayWhyWithoutABox_data();
  void channelsThatCannotListenSayWhyWithoutABox();
  void stopClosesTheChannelsAndStartForgets();
  void closedWindowFollowsNothing();
  void interfaceMadeAgainIsJoinedAgain();
  void routersOfTheSelectedGroup();
  void vrrpAndCarpInTheirOwnWords();
  void glbpForwardersUnderTheRouters();
  void whatTheHostsAreToldBesideTheGroup();
  void aTrunksVlansAreGroupsOfTheirOwn();
  void screenReadersReadTheTable();
};

void GroupsWindowTest::openedFromBothWindows() {
  Program p;
  const QSize mainSize = p.main->size();
  QVERIFY(!p.groups->isVisible());
  for (QWidget* w : {static_cast<QWidget*>(p.main.get()),
                     static_cast<QWidget*>(p.tracking.get())}) {
    p.groups->hide();
    w->show();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    QCOMPARE(w->contextMenuPolicy(), Qt::ActionsContextMenu);
    QAction* action = w->findChild<QAction*>("actStandbyGroups");
    QVERIFY(action != nullptr);
    QCOMPARE(action->text(), QString("Standby Groups…"));
    QVERIFY(w->actions().contains(action));
    QTest::keyClick(w, Qt::Key_G, Qt::ControlModifier);
    QVERIFY(p.groups->isVisible());
    QCOMPARE(p.groups->windowTitle(), QString("Standby Groups"));
  }
  QCOMPARE(p.main->size(), mainSize);
}

void GroupsWindowTest::everyVersionAndFamilyInOneTable() {
  Program p;
  p.groups->show();
  p.Start();
  // The report filter leaves standby hellos out of the panel and the log;
  // the groups hear them all the same.
  p.main->rbActive->click();
  p.SendV1(V1Hello(16, 110), "10.0.0.2");
  p.SendV1(V1Hello(8, 100), "10.0.0.3");
  const std::uint8_t a[4] = {10, 0, 0, 2}, b[4] = {10, 0, 0, 3};
  p.SendV2(Channel::V2Ipv4, V2Hello(4, 0, 6, 120, 1),
           standora::IpAddress::V4(a));
  p.SendV2(Channel::V2Ipv4, V2Hello(4, 0, 5, 110, 2),
           standora::IpAddress::V4(b));
  p.SendV2(Channel::V2Ipv6, V2Hello(6, 0, 6, 120, 1), LinkLocalAddress(2));
  SETTLE(p);
  QCOMPARE(p.main->stCycle->text(), QString("1"));

  QCOMPARE(p.groups->tvGroups->model()->rowCount(), 3);
  const QStringList header = [&] {
    QStringList h;
    auto* m = p.groups->tvGroups->model();
    for (int c = 0; c < m->columnCount(); ++c) {
      h << m->headerData(c, Qt::Horizontal).toString();
    }
    return h;
  }();
  QCOMPARE(header,
           (QStringList{"Interface", "Protocol", "Version", "Group",
                        "Virtual IP", "Active", "Standby", "Routers", "Hello",
                        "Hold", "Auth", "Last heard", "Problems"}));
  QStringList first = p.Row(0);
  first[11] = "";  // the age moves on
  QCOMPARE(first, (QStringList{"eth0", "HSRP", "1", "10", "10.0.0.1",
                               "10.0.0.2", "10.0.0.3", "10.0.0.2, 10.0.0.3",
                               "3 s", "10 s", "text \"s3cret\"", "", ""}));
  QCOMPARE(p.Row(1).mid(0, 8),
           (QStringList{"eth0", "HSRP", "2", "20", "10.0.0.20", "10.0.0.2",
                        "10.0.0.3", "10.0.0.2, 10.0.0.3"}));
  // A lone active router: no standby yet (not yet a problem).
  QCOMPARE(p.Row(2).mid(0, 8),
           (QStringList{"eth0", "HSRP", "2 IPv6", "20", "2001:db8::1",
                        "fe80::2", "", "fe80::2"}));
  QVERIFY(p.Row(2)[11].endsWith(" s ago"));
}

void GroupsWindowTest::failoverByCoupAndBackOverIpv6() {
  Program p;
  p.groups->show();
  p.Start();
  const auto r1 = LinkLocalAddress(1), r2 = LinkLocalAddress(2);
  p.SendV2(Channel::V2Ipv6, V2Hello(6, 0, 6, 100, 1), r1);
  p.SendV2(Channel::V2Ipv6, V2Hello(6, 0, 5, 90, 2), r2);
  SETTLE(p);
  QCOMPARE(p.Cell(p.groups->tvGroups, 0, 5), QString("fe80::1"));
  QCOMPARE(p.Cell(p.groups->tvGroups, 0, 6), QString("fe80::2"));

  // fe80::2 takes over by a coup, fe80::1 resigns and stands by.
  p.SendV2(Channel::V2Ipv6, V2Hello(6, 1, 6, 120, 2), r2);
  p.SendV2(Channel::V2Ipv6, V2Hello(6, 2, 4, 100, 1), r1);
  p.SendV2(Channel::V2Ipv6, V2Hello(6, 0, 5, 100, 1), r1);
  SETTLE(p);
  QCOMPARE(p.Cell(p.groups->tvGroups, 0, 5), QString("fe80::2"));
  QCOMPARE(p.Cell(p.groups->tvGroups, 0, 6), QString("fe80::1"));

  // And back.
  p.SendV2(Channel::V2Ipv6, V2Hello(6, 1, 6, 130, 1), r1);
  p.SendV2(Channel::V2Ipv6, V2Hello(6, 2, 4, 120, 2), r2);
  p.SendV2(Channel::V2Ipv6, V2Hello(6, 0, 5, 120, 2), r2);
  SETTLE(p);
  QCOMPARE(p.Cell(p.groups->tvGroups, 0, 5), QString("fe80::1"));
  QCOMPARE(p.Cell(p.groups->tvGroups, 0, 6), QString("fe80::2"));

  QStringList changes;
  QTableView* ev = p.groups->tvEvents;
  for (int r = 0; r < ev->model()->rowCount(); ++r) {
    if (p.Cell(ev, r, 2) != "active-changed") continue;
    QCOMPARE(p.Cell(ev, r, 1), QString("eth0 v2 IPv6 group 20"));
    changes << p.Cell(ev, r, 3);
  }
  // The first active router is no failover; each coup is, with its gap
  // (the time between the hellos, whatever it was here) and, as each router
  // took over within its hold time of first being heard, as a new router.
  QCOMPARE(changes.size(), 3);
  QCOMPARE(changes[0], QString("active none → fe80::1"));
  const QRegularExpression failover(
      "^(fe80::\\d) active after (fe80::\\d) \\(coup\\), (\\d+ ms|\\d+\\.\\d{3} s) "
      "without an "
      "active router, a new router$");
  for (int i : {1, 2}) {
    const QRegularExpressionMatch m = failover.match(changes[i]);
    QVERIFY2(m.hasMatch(), qPrintable(changes[i]));
    QCOMPARE(m.captured(1), QString(i == 1 ? "fe80::2" : "fe80::1"));
    QCOMPARE(m.captured(2), QString(i == 1 ? "fe80::1" : "fe80::2"));
  }
  // The selected group says when and how long; its routers how many
  // messages each sent and missed.
  p.groups->tvGroups->setCurrentIndex(p.groups->tvGroups->model()->index(0, 0));
  // Nobody told the hosts (the link layer is heard, no ARP came).
  QVERIFY2(QRegularExpression("^Last failover \\d+ s ago: (\\d+ ms|\\d+\\.\\d{3} s) "
                              "without an "
                              "active router; not announced to the hosts "
                              "yet\\.$")
               .match(p.groups->lblFailover->text())
               .hasMatch(),
           qPrintable(p.groups->lblFailover->text()));
  QTableView* routers = p.groups->tvRouters;
  QCOMPARE(routers->model()->headerData(8, Qt::Horizontal).toString(),
           QString("Hellos"));
  QCOMPARE(routers->model()->headerData(9, Qt::Horizontal).toString(),
           QString("Missed"));
  for (int r = 0; r < 2; ++r) {
    QCOMPARE(p.Cell(routers, r, 8), QString("4"));
    QCOMPARE(p.Cell(routers, r, 9), QString("0"));
  }
  // Newest last, and in view.
  QCOMPARE(p.Cell(ev, ev->model()->rowCount() - 1, 2),
           QString("state-changed"));
}

void GroupsWindowTest::twoActiveStandsOutAndClears() {
  Program p;
  p.groups->show();
  p.Start();
  const std::uint8_t a[4] = {10, 0, 0, 2}, b[4] = {10, 0, 0, 3};
  // Fast timers: a hello every 50 ms, so that two actives become a
  // problem after a twentieth of a second; the window shows it at the next
  // tick of the model's clock (once a second) at the latest.
  auto problemsCell = [&] { return p.groups->tvGroups->model()->index(0, 12); };
  QElapsedTimer t;
  t.start();
  do {
    p.SendV2(Channel::V2Ipv4, V2Hello(4, 0, 6, 120, 1, 50, 150),
             standora::IpAddress::V4(a));
    p.SendV2(Channel::V2Ipv4, V2Hello(4, 0, 6, 110, 2, 50, 150),
             standora::IpAddress::V4(b));
    SETTLE(p);
    QTest::qWait(50);
  } while (!problemsCell().data().toString().contains("no-standby") &&
           t.elapsed() < 5000);
  const QModelIndex problems = problemsCell();
  QVERIFY(problems.data().toString().contains("two-active"));
  QVERIFY(!problems.data(Qt::DecorationRole).value<QIcon>().isNull());
  // One line per problem, what disagrees after its name (no standby has
  // lasted too, with both routers active).
  QCOMPARE(problems.data(Qt::ToolTipRole).toString().split('\n'),
           (QStringList{"two-active: 10.0.0.2, 10.0.0.3", "no-standby"}));

  p.SendV2(Channel::V2Ipv4, V2Hello(4, 0, 5, 110, 2, 50, 150),
           standora::IpAddress::V4(b));
  SETTLE(p);
  QVERIFY(!problems.data().toString().contains("two-active"));
  QVERIFY(problems.data(Qt::DecorationRole).value<QIcon>().isNull());
}

void GroupsWindowTest::channelsThatCannotListenSayWhyWithoutABox_data() {
  QTest::addColumn<bool>("linkLocal");
  QTest::addColumn<int>("failFamily");  // -1 none, 0 IPv4, 1 IPv6
  QTest::addColumn<int>("code");
  QTest::addColumn<int>("rawCode");  // protocol 112 refused with; 0 not
  QTest::addColumn<QString>("status");
  QTest::newRow("all listening")
      << true << -1 << 0 << 0
      << "Listening on eth0 for HSRP version 1, version 2 IPv4 and version 2 "
         "IPv6, VRRP and CARP IPv4 and IPv6, GLBP IPv4 and IPv6, and what the "
         "hosts are told (ARP, Neighbor Discovery).";
  QTest::newRow("no link-local")
      << false << -1 << 0 << 0
      << "Listening on eth0. HSRP version 2 IPv6: this interface has no IPv6 "
         "link-local address. VRRP and CARP IPv6: this interface has no IPv6 "
         "link-local address. GLBP IPv6: this interface has no IPv6 "
         "link-local address.";
  QTest::newRow("IPv4 join fails")
      << true << 0 << 105 << 0
      << "Listening on eth0. HSRP version 2 IPv4: cannot join 224.0.0.102: No "
         "buffer space available (error 105). VRRP and CARP IPv4: cannot join "
         "224.0.0.18: No buffer space available (error 105). GLBP IPv4: "
         "cannot join 224.0.0.102: No buffer space available (error 105).";
  // An ordinary user: one line for both families, the capability named,
  // and one for the link layer, which needs it too.
  for (const int code : {EPERM, EACCES}) {
    QTest::addRow("raw socket refused, error %d", code)
        << true << -1 << 0 << code
        << "Listening on eth0. VRRP and CARP are not heard: listening for IP "
           "protocol 112 needs a raw socket and so the capability "
           "CAP_NET_RAW, not given here. ARP and Neighbor Discovery (what the "
           "hosts are told) are not heard: listening to the link layer needs "
           "a packet socket and so the capability CAP_NET_RAW, not given "
           "here.";
  }
  QTest::newRow("raw socket fails otherwise")
      << true << -1 << 0 << ENOBUFS
      << "Listening on eth0. VRRP and CARP IPv4: cannot join 224.0.0.18: No "
         "buffer space available (error 105). VRRP and CARP IPv6: cannot join "
         "ff02::12: No buffer space available (error 105).";
}

void GroupsWindowTest::channelsThatCannotListenSayWhyWithoutABox() {
  QFETCH(bool, linkLocal);
  QFETCH(int, failFamily);
  QFETCH(int, code);
  QFETCH(int, rawCode);
  QFETCH(QString, status);
  Program p(linkLocal);
  if (failFamily >= 0) {
    p.channels.openError[static_cast<standora::Family>(failFamily)] = code;
  }
  if (rawCode != 0) p.channels.openErrorByProtocol[112] = rawCode;
  // Without the capability, the link layer's packet socket is refused too.
  if (rawCode == EPERM || rawCode == EACCES) {
    p.channels.openErrorByProtocol[0] = rawCode;
  }
  QCOMPARE(p.groups->lblStatus->text(),
           QString("Not receiving. Press Start in the main window."));
  p.Start();
  QCOMPARE(p.groups->lblStatus->text(), status);
  QCOMPARE(p.boxes.shown.size(), std::size_t{0});
  // HSRP version 1 goes on regardless.
  p.groups->show();
  p.SendV1(V1Hello(16, 110), "10.0.0.2");
  SETTLE(p);
  QCOMPARE(p.groups->tvGroups->model()->rowCount(), 1);
}

void GroupsWindowTest::stopClosesTheChannelsAndStartForgets() {
  Program p;
  p.groups->show();
  p.Start();
  QCOMPARE(p.channels.openNow(), std::size_t{7});
  p.SendV1(V1Hello(16, 110), "10.0.0.2");
  SETTLE(p);
  QCOMPARE(p.groups->tvGroups->model()->rowCount(), 1);
  QTest::mouseClick(p.main->btnStop, Qt::LeftButton);
  QCOMPARE(p.channels.openNow(), std::size_t{0});
  // What was heard stays until the next Start.
  QCOMPARE(p.groups->tvGroups->model()->rowCount(), 1);
  p.Start();
  SETTLE(p);
  QCOMPARE(p.groups->tvGroups->model()->rowCount(), 0);
  QCOMPARE(p.groups->tvEvents->model()->rowCount(), 0);
}

void GroupsWindowTest::interfaceMadeAgainIsJoinedAgain() {
  Program p;
  p.groups->show();
  p.Start();
  QCOMPARE(p.channels.openNow(), std::size_t{7});
  // eth0 goes away: its channels close, the window says why.
  p.channels.ChangeInterfaces({});
  QTRY_COMPARE(p.channels.openNow(), std::size_t{0});
  QVERIFY(p.groups->lblStatus->text().contains(
      "no interface has the address \"10.0.0.5\""));
  // It is made again (a new index) with its address: joined again on it.
  constexpr unsigned kNewIndex = 9;
  p.channels.ChangeInterfaces(
      {UpInterface("eth0", kNewIndex, {10, 0, 0, 5}, true)});
  QTRY_COMPARE(p.channels.openNow(), std::size_t{7});
  QCOMPARE(p.channels.opened.back().interfaceIndex, kNewIndex);
  QCOMPARE(p.groups->lblStatus->text(),
           QString("Listening on eth0 for HSRP version 1, version 2 IPv4 and "
                   "version 2 IPv6, VRRP and CARP IPv4 and IPv6, GLBP IPv4 "
                   "and IPv6, and what the hosts are told (ARP, Neighbor "
                   "Discovery)."));
  FakeMulticastSockets::Datagram d;
  d.bytes = V2Hello(6, 0, 6, 120, 1);
  d.source = LinkLocalAddress(1);
  d.destination = ChannelGroup(Channel::V2Ipv6);
  d.interfaceIndex = kNewIndex;
  QVERIFY(p.channels.Deliver(ChannelGroup(Channel::V2Ipv6), d));
  SETTLE(p);
  QCOMPARE(p.groups->tvGroups->model()->rowCount(), 1);
  // After Stop, changes open nothing.
  QTest::mouseClick(p.main->btnStop, Qt::LeftButton);
  p.channels.ChangeInterfaces(
      {UpInterface("eth0", kNewIndex + 1, {10, 0, 0, 5}, true)});
  QTest::qWait(100);
  QCOMPARE(p.channels.openNow(), std::size_t{0});
}

void GroupsWindowTest::closedWindowFollowsNothing() {
  Program p;
  p.Start();
  p.SendV1(V1Hello(16, 110), "10.0.0.2");
  p.SendV1(V1Hello(8, 100), "10.0.0.3");
  SETTLE(p);
  QVERIFY(!p.groups->isVisible());
  QCOMPARE(p.main->groupReception().model().GroupCount(), std::size_t{1});
  QCOMPARE(p.groups->tvGroups->model()->rowCount(), 0);
  QCOMPARE(p.groups->tvEvents->model()->rowCount(), 0);
  p.groups->show();
  QCOMPARE(p.groups->tvGroups->model()->rowCount(), 1);
  QCOMPARE(p.groups->tvEvents->model()->rowCount(), 3);
}

void GroupsWindowTest::routersOfTheSelectedGroup() {
  Program p;
  p.groups->show();
  p.Start();
  p.SendV1(V1Hello(16, 110), "10.0.0.2");
  p.SendV1(V1Hello(8, 100), "10.0.0.3");
  p.SendV2(Channel::V2Ipv6, V2Hello(6, 0, 6, 120, 7), LinkLocalAddress(9));
  SETTLE(p);
  QTableView* routers = p.groups->tvRouters;
  QCOMPARE(routers->model()->rowCount(), 0);
  QCOMPARE(p.groups->lblFailover->text(), QString());
  p.groups->tvGroups->setCurrentIndex(p.groups->tvGroups->model()->index(1, 0));
  QCOMPARE(p.groups->lblFailover->text(),
           QString("No change of the active router seen."));
  QCOMPARE(routers->model()->rowCount(), 1);
  QStringList row;
  for (int c = 0; c < 7; ++c) row << p.Cell(routers, 0, c);
  QCOMPARE(row, (QStringList{"fe80::9", "00:00:0c:9f:f0:07", "active", "120",
                             "3 s", "10 s", "none"}));
  p.groups->tvGroups->setCurrentIndex(p.groups->tvGroups->model()->index(0, 0));
  QCOMPARE(routers->model()->rowCount(), 2);
  QCOMPARE(p.Cell(routers, 1, 2), QString("standby"));
  // A router that appears later shows in the selected group.
  p.SendV1(V1Hello(4, 90), "10.0.0.4");
  SETTLE(p);
  QCOMPARE(routers->model()->rowCount(), 3);
  QCOMPARE(p.Cell(routers, 2, 0), QString("10.0.0.4"));
}

Bytes VrrpAdvert(std::uint8_t priority, std::uint8_t from) {
  VrrpFields f;
  f.vrid = 51;
  f.priority = priority;
  f.addresses = {{10, 0, 0, 100}, {10, 0, 0, 101}};
  f.source = {10, 0, 0, from};
  return Vrrp(f);
}

// The same group number on VLANs of the interface's trunk, heard through
// its packet socket: a group for each VLAN, named after it, beside the
// interface's own (heard through its socket; its frame on the link layer
// only lends the sender's MAC).
void GroupsWindowTest::aTrunksVlansAreGroupsOfTheirOwn() {
  Program p;
  p.groups->show();
  p.Start();
  p.SendV1(V1(V1Fields()), "10.0.0.2");
  const Bytes hello =
      Ethernet(Ipv4({10, 0, 0, 2}, {224, 0, 0, 2}, Udp(1985, V1(V1Fields()))));
  const Bytes innerTagged = Ethernet(
      Ipv4({10, 0, 0, 2}, {224, 0, 0, 2}, Udp(1985, V1(V1Fields()))), 1);
  p.SendFrame(hello);  // the interface's own: its MAC only
  p.SendFrame(hello, 20);
  p.SendFrame(innerTagged, 100);  // QinQ: 100 taken off, 10 in the frame
  SETTLE(p);
  QCOMPARE(p.groups->tvGroups->model()->rowCount(), 3);
  QStringList interfaces;
  for (int row = 0; row < 3; ++row) {
    interfaces << p.Row(row)[0];
    QCOMPARE(p.Row(row).mid(1, 3), (QStringList{"HSRP", "1", "1"}));
  }
  QCOMPARE(interfaces,
           (QStringList{"eth0", "eth0.vlan100.vlan10", "eth0.vlan20"}));
}

// Who answers for each virtual address, the announcement after a change,
// and the interface's IPv6 default routers, under the selected group.
void GroupsWindowTest::whatTheHostsAreToldBesideTheGroup() {
  Program p;
  p.groups->show();
  p.Start();
  p.SendIp112(VrrpAdvert(100, 2), 2);
  ArpFields reply;
  reply.sender = {10, 0, 0, 100};
  reply.senderMac = {0x00, 0x00, 0x5e, 0x00, 0x01, 51};
  p.SendFrame(Ethernet(Arp(reply), 0, 0x0806));
  SETTLE(p);
  p.groups->tvGroups->setCurrentIndex(p.groups->tvGroups->model()->index(0, 0));
  QTableView* addresses = p.groups->tvAddresses;
  QCOMPARE(addresses->model()->rowCount(), 2);
  QCOMPARE(p.Cell(addresses, 0, 0), QString("10.0.0.100"));
  QCOMPARE(p.Cell(addresses, 0, 1), QString("00:00:5e:00:01:33"));
  QCOMPARE(p.Cell(addresses, 1, 1), QString("none heard"));
  QVERIFY2(!p.groups->tvDefaultRouters->isVisible(), "none advertised");

  // A router advertises itself to the interface's IPv6 hosts.
  p.SendFrame(Ethernet(
      Ipv6Icmp(LinkLocal(9), kAllNodes,
               Icmpv6(LinkLocal(9), kAllNodes, RouterAdvertBody({})))));
  SETTLE(p);
  QTRY_VERIFY(p.groups->tvDefaultRouters->isVisible());
  QTableView* routers = p.groups->tvDefaultRouters;
  QCOMPARE(routers->model()->rowCount(), 1);
  QCOMPARE(p.Cell(routers, 0, 0), QString("fe80::9"));
  QCOMPARE(p.Cell(routers, 0, 1), QString("00:00:0c:07:ac:01"));
  QCOMPARE(p.Cell(routers, 0, 2), QString("1800 s"));
  QCOMPARE(p.Cell(routers, 0, 3), QString("high"));
  QCOMPARE(p.Cell(routers, 0, 5), QString("none"));

  // A master of higher priority takes over and announces the address.
  p.SendIp112(VrrpAdvert(200, 3), 3);
  p.SendFrame(Ethernet(Arp(Gratuitous({10, 0, 0, 100}, reply.senderMac)), 0,
                       0x0806));
  SETTLE(p);
  QTRY_VERIFY2(p.groups->lblFailover->text().contains(
                   "; announced to the hosts "),
               qPrintable(p.groups->lblFailover->text()));
}

void GroupsWindowTest::glbpForwardersUnderTheRouters() {
  Program p;
  p.groups->show();
  p.Start();
  const std::uint8_t a[4] = {10, 0, 0, 2}, b[4] = {10, 0, 0, 3};
  p.SendV2(Channel::GlbpIpv4, Glbp(GlbpRouter(1)), standora::IpAddress::V4(a));
  p.SendV2(Channel::GlbpIpv4, Glbp(GlbpRouter(2)), standora::IpAddress::V4(b));
  p.SendV1(V1Hello(16, 110), "10.0.0.2");
  SETTLE(p);
  QCOMPARE(p.groups->tvGroups->model()->rowCount(), 2);
  // GLBP sorts after HSRP; its gateway is active, the other one standby.
  QCOMPARE(p.Row(1).mid(0, 7),
           (QStringList{"eth0", "GLBP", "1", "1", "10.0.0.1", "10.0.0.2",
                        "10.0.0.3"}));
  QTableView* forwarders = p.groups->tvForwarders;
  p.groups->tvGroups->setCurrentIndex(p.groups->tvGroups->model()->index(1, 0));
  QVERIFY(forwarders->isVisible());
  QCOMPARE(forwarders->model()->rowCount(), 4);
  QStringList header;
  for (int c = 0; c < forwarders->model()->columnCount(); ++c) {
    header << forwarders->model()->headerData(c, Qt::Horizontal).toString();
  }
  QCOMPARE(header, (QStringList{"Forwarder", "Virtual MAC", "Forwarded by",
                                "Weight", "Priority", "Listening", "Moves"}));
  QStringList row;
  for (int c = 0; c < 7; ++c) row << p.Cell(forwarders, 2, c);
  QCOMPARE(row, (QStringList{"3", "00:07:b4:00:01:03", "10.0.0.3", "100",
                             "167", "10.0.0.2", "0"}));

  // B gives forwarder 3 up and A takes it: the table follows.
  GlbpFields takes = GlbpRouter(1);
  takes.forwarders[2].state = 32;
  GlbpFields gives = GlbpRouter(2);
  gives.forwarders[2].state = 4;
  p.SendV2(Channel::GlbpIpv4, Glbp(gives), standora::IpAddress::V4(b));
  p.SendV2(Channel::GlbpIpv4, Glbp(takes), standora::IpAddress::V4(a));
  SETTLE(p);
  QCOMPARE(p.Cell(forwarders, 2, 2), QString("10.0.0.2"));
  QCOMPARE(p.Cell(forwarders, 2, 5), QString("10.0.0.3"));
  QCOMPARE(p.Cell(forwarders, 2, 6), QString("1"));
  QStringList events;
  QTableView* ev = p.groups->tvEvents;
  for (int r = 0; r < ev->model()->rowCount(); ++r) events << p.Cell(ev, r, 3);
  QVERIFY2(events.contains("forwarder 3 10.0.0.3 → 10.0.0.2, gap 0 ms"),
           qPrintable(events.join('|')));

  // An HSRP group has no forwarders: no table for them.
  p.groups->tvGroups->setCurrentIndex(p.groups->tvGroups->model()->index(0, 0));
  QVERIFY(!forwarders->isVisible());
  QCOMPARE(p.groups->tvRouters->model()->rowCount(), 1);
}

void GroupsWindowTest::vrrpAndCarpInTheirOwnWords() {
  Program p;
  p.groups->show();
  p.Start();
  p.SendIp112(VrrpAdvert(100, 2), 2);
  CarpFields carp;
  carp.skew = 20;
  p.SendIp112(Carp(carp), 4);
  // From off the segment (a TTL below 255): never a group.
  VrrpFields forged;
  forged.vrid = 99;
  forged.source = {10, 0, 0, 9};
  p.SendIp112(Vrrp(forged), 9, 254);
  SETTLE(p);
  QCOMPARE(p.groups->tvGroups->model()->rowCount(), 2);
  // Only the master advertises: no standby is no fault.
  QCOMPARE(p.Row(0).mid(0, 11),
           (QStringList{"eth0", "VRRP", "3", "51", "10.0.0.100, 10.0.0.101",
                        "10.0.0.2", "backups not heard", "10.0.0.2", "1 s",
                        "3609 ms", "none"}));
  QCOMPARE(p.Row(0)[12], QString());
  QCOMPARE(p.Row(1).mid(0, 9),
           (QStringList{"eth0", "CARP", "2", "7", "", "10.0.0.4",
                        "backups not heard", "10.0.0.4", "1078 ms"}));

  // A master of higher priority preempts; the old one, a backup from that
  // advertisement on, keeps its routers row until its master-down
  // interval has run out.
  p.SendIp112(VrrpAdvert(200, 3), 3);
  SETTLE(p);
  QCOMPARE(p.Row(0)[5], QString("10.0.0.3"));
  p.groups->tvGroups->setCurrentIndex(p.groups->tvGroups->model()->index(0, 0));
  QVERIFY2(p.groups->lblFailover->text().endsWith(
               ": 0 ms without a master; not announced to the hosts yet."),
           qPrintable(p.groups->lblFailover->text()));
  QTableView* routers = p.groups->tvRouters;
  QCOMPARE(routers->model()->rowCount(), 2);
  QCOMPARE(p.Cell(routers, 1, 0), QString("10.0.0.3"));
  QCOMPARE(p.Cell(routers, 1, 2), QString("master"));
  QCOMPARE(p.Cell(routers, 1, 3), QString("200"));
  QCOMPARE(p.Cell(routers, 0, 2), QString("backup"));
  // The old master leaves: priority 0, resigned.
  p.SendIp112(VrrpAdvert(0, 2), 2);
  SETTLE(p);
  QCOMPARE(p.Cell(routers, 0, 2), QString("resigned"));
  // CARP has no priority: its demotion and skew rank it.
  p.groups->tvGroups->setCurrentIndex(p.groups->tvGroups->model()->index(1, 0));
  QCOMPARE(p.Cell(routers, 0, 3), QString("demotion 0, skew 20"));
  QCOMPARE(p.groups->lblFailover->text(),
           QString("No change of the master seen."));

  QStringList vrid51;
  QTableView* ev = p.groups->tvEvents;
  for (int r = 0; r < ev->model()->rowCount(); ++r) {
    if (p.Cell(ev, r, 1) == "eth0 VRRP v3 VRID 51") vrid51 << p.Cell(ev, r, 3);
  }
  QVERIFY2(vrid51.contains("master none → 10.0.0.2"), qPrintable(vrid51.join('|')));
  QVERIFY2(vrid51.contains("10.0.0.3 master after 10.0.0.2 (preempt), 0 ms "
                           "without a master, a new router"),
           qPrintable(vrid51.join('|')));
  QVERIFY2(vrid51.contains("10.0.0.2 master → backup"),
           qPrintable(vrid51.join('|')));
  QVERIFY2(vrid51.contains("10.0.0.2 backup → resigned"),
           qPrintable(vrid51.join('|')));
  bool carpNamed = false;
  for (int r = 0; r < ev->model()->rowCount(); ++r) {
    carpNamed = carpNamed || p.Cell(ev, r, 1) == "eth0 CARP virtual host id 7";
  }
  QVERIFY(carpNamed);

  // HSRP right after CARP, through the same decoding: HSRP's own groups.
  p.SendIp112(Carp(carp), 4);
  p.SendV1(V1Hello(16, 110), "10.0.0.2");
  p.SendIp112(Carp(carp), 4);
  const std::uint8_t a[4] = {10, 0, 0, 2};
  p.SendV2(Channel::V2Ipv4, V2Hello(4, 0, 6, 120, 1),
           standora::IpAddress::V4(a));
  SETTLE(p);
  QCOMPARE(p.groups->tvGroups->model()->rowCount(), 4);
  QCOMPARE(p.Row(0).mid(0, 4), (QStringList{"eth0", "HSRP", "1", "10"}));
  QCOMPARE(p.Row(1).mid(0, 4), (QStringList{"eth0", "HSRP", "2", "20"}));
}

void GroupsWindowTest::screenReadersReadTheTable() {
  Program p;
  p.groups->show();
  p.Start();
  p.SendV1(V1Hello(16, 110), "10.0.0.2");
  SETTLE(p);
  QAccessibleInterface* table =
      QAccessible::queryAccessibleInterface(p.groups->tvGroups);
  QVERIFY(table != nullptr);
  QCOMPARE(table->role(), QAccessible::Table);
  QCOMPARE(table->text(QAccessible::Name), QString("Standby groups"));
  QAccessibleTableInterface* cells = table->tableInterface();
  QVERIFY(cells != nullptr);
  QCOMPARE(cells->rowCount(), 1);
  QCOMPARE(cells->columnCount(), 13);
  QAccessibleInterface* header = cells->cellAt(0, 5);
  QVERIFY(header != nullptr);
  QCOMPARE(header->text(QAccessible::Name), QString("10.0.0.2"));
}

int main(int argc, char** argv) {
  GroupsWindowTest test;
  return RunWindowTest(test, argc, argv);
}

#include "groups_window_test.moc"
