#include "Groups_dlg.h"

#include <QAction>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QScrollBar>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

#include "application.h"
#include "frame_pacer.h"
#include "group_events_model.h"
#include "group_reception.h"
#include "group_texts.h"
#include "groups_table_model.h"
#include "addresses_table_model.h"
#include "default_routers_table_model.h"
#include "forwarders_table_model.h"
#include "routers_table_model.h"

TfrmGroups* frmGroups = nullptr;

namespace {

QTableView* Table(QWidget* parent, const char* name, const char* accessible) {
  auto* t = new QTableView(parent);
  t->setObjectName(QString::fromLatin1(name));
  t->setAccessibleName(QString::fromLatin1(accessible));
  t->setSelectionMode(QAbstractItemView::SingleSelection);
  t->setSelectionBehavior(QAbstractItemView::SelectRows);
  t->setEditTriggers(QAbstractItemView::NoEditTriggers);
  t->setWordWrap(false);
  t->verticalHeader()->hide();
  t->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  t->horizontalHeader()->setHighlightSections(false);
  t->horizontalHeader()->setStretchLastSection(true);
  t->setSortingEnabled(false);
  return t;
}

}  // namespace

void AddStandbyGroupsAction(QWidget* window) {
  auto* action = new QAction(QStringLiteral("Standby Groups…"), window);
  action->setObjectName(QStringLiteral("actStandbyGroups"));
  action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
  action->setShortcutContext(Qt::WindowShortcut);
  QObject::connect(action, &QAction::triggered, window, [] {
    if (frmGroups != nullptr) frmGroups->ShowInFront();
  });
  window->addAction(action);
  window->setContextMenuPolicy(Qt::ActionsContextMenu);
}

TfrmGroups::TfrmGroups(GroupReception& reception, QWidget* parent)
    : QWidget(parent, Qt::Window), reception_(reception) {
  setObjectName(QStringLiteral("frmGroups"));
  setWindowTitle(QStringLiteral("Standby Groups"));
  // Closing the main window ends the program, whether or not this is open.
  setAttribute(Qt::WA_QuitOnClose, false);
  setFont(WindowFont());
  resize(1100, 600);

  lblStatus = new QLabel(this);
  lblStatus->setObjectName(QStringLiteral("lblStatus"));
  lblStatus->setTextFormat(Qt::PlainText);
  lblStatus->setWordWrap(true);

  groups_ = new GroupsTableModel(reception_, this);
  routers_ = new RoutersTableModel(reception_, this);
  forwarders_ = new ForwardersTableModel(reception_, this);
  addresses_ = new AddressesTableModel(reception_, this);
  defaultRouters_ = new DefaultRoutersTableModel(reception_, this);
  events_ = new GroupEventsModel(reception_, this);

  tvGroups = Table(this, "tvGroups", "Standby groups");
  tvGroups->setModel(groups_);
  tvRouters = Table(this, "tvRouters", "Routers of the selected group");
  tvRouters->setModel(routers_);
  tvForwarders =
      Table(this, "tvForwarders", "Forwarders of the selected group");
  tvForwarders->setModel(forwarders_);
  tvForwarders->hide();
  tvAddresses = Table(this, "tvAddresses",
                      "Virtual addresses of the selected group and who "
                      "answers for them");
  tvAddresses->setModel(addresses_);
  tvDefaultRouters = Table(this, "tvDefaultRouters",
                           "IPv6 default routers of the selected group's "
                           "interface");
  tvDefaultRouters->setModel(defaultRouters_);
  tvDefaultRouters->hide();
  auto* selected = new QWidget(this);
  lblFailover = new QLabel(selected);
  lblFailover->setObjectName(QStringLiteral("lblFailover"));
  lblFailover->setTextFormat(Qt::PlainText);
  auto* selectedLayout = new QVBoxLayout(selected);
  selectedLayout->setContentsMargins(0, 0, 0, 0);
  selectedLayout->addWidget(lblFailover);
  selectedLayout->addWidget(tvRouters, 1);
  selectedLayout->addWidget(tvForwarders, 1);
  selectedLayout->addWidget(tvAddresses, 1);
  selectedLayout->addWidget(tvDefaultRouters, 1);
  tvEvents = Table(this, "tvEvents", "Events");
  tvEvents->setModel(events_);

  const int rowHeight = fontMetrics().height() + 4;
  for (QTableView* t : {tvGroups, tvRouters, tvForwarders, tvAddresses,
                        tvDefaultRouters, tvEvents}) {
    t->verticalHeader()->setDefaultSectionSize(rowHeight);
  }
  const int groupWidths[] = {50, 55, 50, 45, 130, 95, 110, 140,
                             60, 60, 95, 75};
  for (int i = 0; i < static_cast<int>(std::size(groupWidths)); ++i) {
    tvGroups->setColumnWidth(i, groupWidths[i]);
  }
  const int eventWidths[] = {95, 170, 120};
  for (int i = 0; i < static_cast<int>(std::size(eventWidths)); ++i) {
    tvEvents->setColumnWidth(i, eventWidths[i]);
  }

  auto* split = new QSplitter(Qt::Vertical, this);
  split->addWidget(tvGroups);
  split->addWidget(selected);
  split->addWidget(tvEvents);
  split->setStretchFactor(0, 3);
  split->setStretchFactor(1, 1);
  split->setStretchFactor(2, 2);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lblStatus);
  layout->addWidget(split, 1);

  pacer_ = new FramePacer(this, [this] { Refresh(); });
  age_.setInterval(1000);
  connect(&age_, &QTimer::timeout, this, &TfrmGroups::Age);
  connect(&reception_, &GroupReception::changed, this, [this] {
    if (isVisible()) pacer_->Changed();
  });
  connect(&reception_, &GroupReception::problemsChanged, this,
          &TfrmGroups::ShowStatus);
  connect(tvGroups->selectionModel(), &QItemSelectionModel::currentRowChanged,
          this, &TfrmGroups::ShowSelectedRouters);
  ShowStatus();
  ShowFailover();
}

TfrmGroups::~TfrmGroups() {
  if (frmGroups == this) frmGroups = nullptr;
}

void TfrmGroups::ShowInFront() {
  show();
  raise();
  activateWindow();
}

bool TfrmGroups::framePending() const { return pacer_->waiting(); }

void TfrmGroups::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  pacer_->ShowNow();
  age_.start();
}

void TfrmGroups::hideEvent(QHideEvent* e) {
  QWidget::hideEvent(e);
  age_.stop();
}

void TfrmGroups::Refresh() {
  groups_->Refresh();
  routers_->Refresh();
  forwarders_->Refresh();
  addresses_->Refresh();
  defaultRouters_->Refresh();
  ShowForwarders();
  ShowFailover();
  QScrollBar* bar = tvEvents->verticalScrollBar();
  const bool atNewest = bar->value() == bar->maximum();
  if (events_->Refresh() && atNewest) tvEvents->scrollToBottom();
}

void TfrmGroups::Age() {
  groups_->Age();
  routers_->Refresh();
  ShowFailover();
}

void TfrmGroups::ShowFailover() {
  const standora::StandbyGroup* g =
      groups_->GroupAt(tvGroups->selectionModel()->currentIndex());
  const QString text = FailoverText(g, reception_.NowUs());
  if (lblFailover->text() != text) lblFailover->setText(text);
}

void TfrmGroups::ShowStatus() {
  QString text;
  const QStringList problems = reception_.problems();
  if (!reception_.receiving()) {
    text = QStringLiteral("Not receiving. Press Start in the main window.");
  } else if (problems.isEmpty()) {
    text = QStringLiteral(
               "Listening on %1 for HSRP version 1, version 2 IPv4 and "
               "version 2 IPv6, VRRP and CARP IPv4 and IPv6, GLBP IPv4 and "
               "IPv6, and what the hosts are told (ARP, Neighbor "
               "Discovery).")
               .arg(reception_.interfaceName());
  } else {
    text = QStringLiteral("Listening on %1. ").arg(reception_.interfaceName()) +
           problems.join(QStringLiteral(". ")) + QLatin1Char('.');
  }
  lblStatus->setText(text);
}

void TfrmGroups::ShowSelectedRouters() {
  const standora::StandbyGroup* g =
      groups_->GroupAt(tvGroups->selectionModel()->currentIndex());
  routers_->ShowGroup(g != nullptr ? &g->key : nullptr);
  forwarders_->ShowGroup(g != nullptr ? &g->key : nullptr);
  addresses_->ShowGroup(g != nullptr ? &g->key : nullptr);
  defaultRouters_->ShowGroup(g != nullptr ? &g->key : nullptr);
  ShowForwarders();
  ShowFailover();
}

void TfrmGroups::ShowForwarders() {
  // Only the tables the selected group has rows in.
  for (auto [table, model] :
       {std::pair<QTableView*, QAbstractItemModel*>{tvForwarders, forwarders_},
        {tvDefaultRouters, defaultRouters_}}) {
    const bool any = model->rowCount() > 0;
    if (table->isVisibleTo(this) != any) table->setVisible(any);
  }
}
