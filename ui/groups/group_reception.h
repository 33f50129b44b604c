// Hears the standby groups of the interface the main window receives on:
// the version 1 hellos the main window reads, and version 2 over IPv4 and
// IPv6 on channels of its own. Keeps the group model, its clock and the
// words that say which channel cannot listen.
#pragma once

#include <QDateTime>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <chrono>
#include <memory>
#include <vector>

#include "arrival_clock.h"
#include "group_listener.h"
#include "frame_decoder.h"
#include "link_layer_hearing.h"
#include "segment_table.h"
#include "group_model.h"
#include "link_frame.h"
#include "interface_watch.h"
#include "multicast_sockets.h"

class QSocketNotifier;

class GroupReception : public QObject {
  Q_OBJECT

 public:
  // Without `sockets`, only the version 1 hellos handed in are heard.
  explicit GroupReception(platform::MulticastSockets* sockets,
                          QObject* parent = nullptr);
  ~GroupReception() override;

  // Forgets what was heard and listens on the interface that carries
  // `interfaceAddress` (dotted decimal, as the interface box has it).
  void Start(const std::string& interfaceAddress);
  void Stop();
  bool receiving() const { return receiving_; }

  // A version 1 datagram the main window read, from `source` (network byte
  // order).
  void HeardV1(const std::uint8_t* data, std::size_t length,
               std::uint32_t source);

  const standora::GroupModel& model() const { return model_; }
  // The interface's name ("eth0"), or the address when no interface
  // carries it.
  QString interfaceName() const {
    return QString::fromStdString(interfaceKey_);
  }
  // Why a channel does not listen, one line each; empty when all do.
  QStringList problems() const;

  // The model's clock: microseconds of a monotonic clock.
  std::int64_t NowUs() const;
  // The local time at the model's `us`.
  QDateTime LocalTime(std::int64_t us) const;

  // How many datagrams a channel reads in one go before the event loop
  // gets its turn again.
  static constexpr std::size_t kDrainLimit = 64;

 signals:
  // The model changed (at most a few times per datagram read).
  void changed();
  // A channel began or stopped listening.
  void problemsChanged();

 private:
  void OpenChannels(const std::string& interfaceAddress);
  // The chosen interface changed (made again, its addresses changed): its
  // channels are opened afresh.
  void FollowInterface();
  void CloseChannels();
  void Drain(std::size_t channel);
  void Tick();

  platform::MulticastSockets* sockets_;
  standora::GroupModel model_;
  std::unique_ptr<standora::GroupListener> listener_;
  std::vector<QSocketNotifier*> notifiers_;
  std::unique_ptr<standora::InterfaceWatch> watch_;
  QSocketNotifier* watchNotifier_ = nullptr;
  std::string address_;  // the interface's address the user chose
  QTimer tick_;
  std::string interfaceKey_;  // the interface name, as the model keys it
  QStringList setupProblems_;  // found before any channel was opened
  standora::DecodedPacket packet_;
  // The segments of the interface's VLANs, and what its link layer tells.
  standora::SegmentTable segments_;
  standora::LinkLayerHearing linkLayer_{model_, segments_};
  standora::ArrivalClock arrivals_;
  bool receiving_ = false;
  // The local time that goes with the monotonic clock's zero.
  QDateTime localAtZero_;
};
