// The Standby Groups window: every group heard on the receiving interface
// (HSRP version 1, version 2 over IPv4 and IPv6; VRRP and CARP; GLBP), its
// active router (or master) and standby router and what is wrong with it;
// the routers of the selected group, and under them a GLBP group's
// forwarders; and the events, newest last. Opened with Ctrl+G or the context menu of the other
// windows. It follows the group model at most once a frame and ages once a
// second while shown; while closed it does nothing.
#pragma once

#include <QTimer>
#include <QWidget>

class AddressesTableModel;
class DefaultRoutersTableModel;
class ForwardersTableModel;
class FramePacer;
class GroupEventsModel;
class GroupReception;
class GroupsTableModel;
class QLabel;
class QTableView;
class RoutersTableModel;

class TfrmGroups : public QWidget {
  Q_OBJECT

 public:
  explicit TfrmGroups(GroupReception& reception, QWidget* parent = nullptr);
  ~TfrmGroups() override;

  QLabel* lblStatus;
  QTableView* tvGroups;
  QLabel* lblFailover;  // the selected group's last failover
  QTableView* tvRouters;
  QTableView* tvForwarders;  // shown for a group that has forwarders
  QTableView* tvAddresses;   // the group's virtual addresses, who answers
  // Shown where the selected group's interface has IPv6 default routers.
  QTableView* tvDefaultRouters;
  QTableView* tvEvents;

  // Shows the window, or brings it to the front, up to date.
  void ShowInFront();
  // Something heard has yet to be shown (it will be within a frame).
  bool framePending() const;

 protected:
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;

 private:
  void Refresh();
  void Age();
  void ShowStatus();
  void ShowSelectedRouters();
  void ShowFailover();
  // The forwarders' table only where the selected group has forwarders.
  void ShowForwarders();

  GroupReception& reception_;
  GroupsTableModel* groups_;
  RoutersTableModel* routers_;
  ForwardersTableModel* forwarders_;
  AddressesTableModel* addresses_;
  DefaultRoutersTableModel* defaultRouters_;
  GroupEventsModel* events_;
  FramePacer* pacer_;
  QTimer age_;
};

extern TfrmGroups* frmGroups;

// The action that opens the Standby Groups window ("Standby Groups…",
// Ctrl+G), added to `window` and to its context menu.
void AddStandbyGroupsAction(QWidget* window);
