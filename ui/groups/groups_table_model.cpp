#include "groups_table_model.h"

#include <QApplication>
#include <QIcon>
#include <QStyle>
#include <unordered_set>

#include "group_reception.h"
#include "group_texts.h"

namespace {

// The router the group's timers and authentication are read from: the
// active one, else the first heard.
const standora::Router* Speaker(const standora::StandbyGroup& g) {
  if (const standora::Router* a = g.Active()) return a;
  return g.routers.empty() ? nullptr : &g.routers.front();
}

QString Address(const standora::Router* r) {
  return r == nullptr ? QString()
                      : QString::fromStdString(ToText(r->id.source));
}

}  // namespace

GroupsTableModel::GroupsTableModel(const GroupReception& reception,
                                   QObject* parent)
    : HeadedTableModel(
          {"Interface", "Protocol", "Version", "Group", "Virtual IP", "Active",
           "Standby", "Routers", "Hello", "Hold", "Auth", "Last heard",
           "Problems"},
          parent),
      reception_(reception) {
  Q_ASSERT(columnCount() == kColumns);
}

void GroupsTableModel::Refresh() {
  const standora::GroupModel& model = reception_.model();
  if (model.generation() != generation_) {
    beginResetModel();
    shown_.clear();
    for (std::size_t i = 0; i < model.GroupCount(); ++i) {
      shown_.push_back(&model.GroupAt(i));
    }
    generation_ = model.generation();
    layoutRevision_ = model.layoutRevision();
    endResetModel();
    return;
  }
  if (model.layoutRevision() != layoutRevision_) {
    const std::unordered_set<const standora::StandbyGroup*> known(
        shown_.begin(), shown_.end());
    for (std::size_t i = 0; i < model.GroupCount(); ++i) {
      const standora::StandbyGroup* g = &model.GroupAt(i);
      if (known.count(g) != 0) continue;
      const int row = static_cast<int>(i);
      beginInsertRows(QModelIndex(), row, row);
      shown_.insert(shown_.begin() + row, g);
      endInsertRows();
    }
    layoutRevision_ = model.layoutRevision();
  }
  if (!shown_.empty()) {
    emit dataChanged(index(0, 0),
                     index(static_cast<int>(shown_.size()) - 1, kColumns - 1));
  }
}

void GroupsTableModel::Age() {
  if (shown_.empty()) return;
  emit dataChanged(index(0, kLastHeard),
                   index(static_cast<int>(shown_.size()) - 1, kLastHeard),
                   {Qt::DisplayRole});
}

const standora::StandbyGroup* GroupsTableModel::GroupAt(
    const QModelIndex& index) const {
  if (!index.isValid() || index.row() < 0 ||
      index.row() >= static_cast<int>(shown_.size())) {
    return nullptr;
  }
  // All forgotten since the views were told: the rows show nothing until
  // the next refresh.
  if (reception_.model().generation() != generation_) return nullptr;
  return shown_[static_cast<std::size_t>(index.row())];
}

int GroupsTableModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(shown_.size());
}

QString GroupsTableModel::Text(const standora::StandbyGroup& g,
                               int column) const {
  const standora::Router* speaker = Speaker(g);
  switch (column) {
    case kInterface:
      return QString::fromStdString(g.key.interface);
    case kProtocol:
      return ProtocolText(g.key.protocol);
    case kVersion:
      return VersionText(g.key.version, g.key.family);
    case kGroup:
      return QString::number(g.key.group);
    case kVirtualIp: {
      if (!g.hasVirtualIp) return {};
      QStringList list{QString::fromStdString(ToText(g.virtualIp))};
      for (const standora::IpAddress& a : g.moreVirtualIps) {
        list << QString::fromStdString(ToText(a));
      }
      return list.join(QStringLiteral(", "));
    }
    case kActive:
      return Address(g.Active());
    case kStandby:
      // Only the master advertises: a backup is silent until it takes over.
      if (standora::OnlyMasterSpeaks(g.key.protocol)) {
        return QStringLiteral("backups not heard");
      }
      return Address(g.Standby());
    case kRouters: {
      QStringList list;
      for (const standora::Router& r : g.routers) list << Address(&r);
      return list.join(QStringLiteral(", "));
    }
    case kHello:
      return speaker != nullptr ? DurationText(speaker->helloMs) : QString();
    case kHold:
      return speaker != nullptr ? DurationText(speaker->holdMs) : QString();
    case kAuth:
      return speaker != nullptr ? AuthText(speaker->auth) : QString();
    case kLastHeard:
      return AgeText((reception_.NowUs() - g.lastHeardUs) / 1000);
    case kProblems:
      return QString::fromStdString(standora::ProblemNames(g.problems));
  }
  return {};
}

QVariant GroupsTableModel::data(const QModelIndex& index, int role) const {
  const standora::StandbyGroup* g = GroupAt(index);
  if (g == nullptr) return {};
  switch (role) {
    case Qt::DisplayRole:
      return Text(*g, index.column());
    case Qt::DecorationRole:
      // A group with a problem stands out by an icon beside its names.
      if (index.column() == kProblems && g->problems != 0) {
        return QApplication::style()->standardIcon(
            QStyle::SP_MessageBoxWarning);
      }
      return {};
    case Qt::ToolTipRole:
      if (index.column() == kProblems && g->problems != 0) {
        QStringList lines;
        for (int i = 0; i < standora::kProblemKinds; ++i) {
          const auto p = static_cast<standora::Problem>(i);
          if ((g->problems & standora::Bit(p)) == 0) continue;
          const std::string& detail = g->problemDetail[i];
          lines << QString::fromLatin1(ProblemName(p)) +
                       (detail.empty() ? QString()
                                       : QStringLiteral(": ") +
                                             QString::fromStdString(detail));
        }
        return lines.join(QLatin1Char('\n'));
      }
      return {};
    default:
      return {};
  }
}
