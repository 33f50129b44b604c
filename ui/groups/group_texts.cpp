#include "group_texts.h"

#include "display_text.h"

namespace {

QString Words(const std::string& s) { return QString::fromStdString(s); }

QString OrNone(const std::string& address) {
  return address.empty() ? QStringLiteral("none") : Words(address);
}

}  // namespace

QString DurationText(std::uint32_t ms) {
  if (ms % 1000 == 0) return QStringLiteral("%1 s").arg(ms / 1000);
  return QStringLiteral("%1 ms").arg(ms);
}

QString AgeText(std::int64_t ms) {
  const std::int64_t s = ms < 0 ? 0 : ms / 1000;
  if (s < 60) return QStringLiteral("%1 s ago").arg(s);
  if (s < 3600) {
    return QStringLiteral("%1 min %2 s ago").arg(s / 60).arg(s % 60);
  }
  return QStringLiteral("%1 h %2 min ago").arg(s / 3600).arg(s / 60 % 60);
}

QString AuthText(const standora::Authentication& auth) {
  switch (auth.kind) {
    case standora::AuthKind::None:
      return QStringLiteral("none");
    case standora::AuthKind::Text:
      return QStringLiteral("text \"%1\"").arg(DisplayText(auth.text));
    case standora::AuthKind::Md5:
      return QStringLiteral("MD5 key %1").arg(auth.keyId);
    case standora::AuthKind::Ah:
      return QStringLiteral("IP authentication header");
  }
  return {};
}

QString ProtocolText(standora::Protocol protocol) {
  return QString::fromLatin1(standora::ProtocolName(protocol)).toUpper();
}

QString VersionText(std::uint8_t version, standora::Family family) {
  if (family == standora::Family::Ipv6) {
    return QStringLiteral("%1 IPv6").arg(version);
  }
  return QString::number(version);
}

QString GroupText(const standora::GroupKey& key) {
  const QString interface = Words(key.interface);
  const QString ipv6 = key.family == standora::Family::Ipv6
                           ? QStringLiteral(" IPv6")
                           : QString();
  switch (key.protocol) {
    case standora::Protocol::Hsrp:
      break;
    case standora::Protocol::Vrrp:
      return QStringLiteral("%1 VRRP v%2%3 VRID %4")
          .arg(interface)
          .arg(key.version)
          .arg(ipv6)
          .arg(key.group);
    case standora::Protocol::Carp:
      return QStringLiteral("%1 CARP%2 virtual host id %3")
          .arg(interface, ipv6)
          .arg(key.group);
    case standora::Protocol::Glbp:
      return QStringLiteral("%1 GLBP%2 group %3")
          .arg(interface, ipv6)
          .arg(key.group);
  }
  return QStringLiteral("%1 v%2 group %3")
      .arg(interface, VersionText(key.version, key.family))
      .arg(key.group);
}

QString EventText(const standora::Event& e) {
  using standora::EventKind;
  const QString who = e.hasSource ? Words(ToText(e.source)) : QString();
  const QString leader =
      QString::fromLatin1(standora::LeaderWord(e.key.protocol));
  switch (e.kind) {
    case EventKind::RouterAppeared:
      return QStringLiteral("%1 appeared, %2").arg(who, Words(e.to));
    case EventKind::StateChanged:
      return QStringLiteral("%1 %2 → %3").arg(who, Words(e.from), Words(e.to));
    case EventKind::ActiveChanged: {
      const QString how = e.how != standora::How::Unknown
                              ? QString::fromLatin1(HowName(e.how))
                              : QString();
      if (!e.hasGap) {
        QString text = QStringLiteral("%1 %2 → %3")
                           .arg(leader, OrNone(e.from), OrNone(e.to));
        if (!how.isEmpty()) text += QStringLiteral(" by %1").arg(how);
        return text;
      }
      // A failover: who took over from whom, and how long it took.
      QString text = Words(e.to) + QLatin1Char(' ') + leader;
      if (!e.from.empty()) text += QStringLiteral(" after ") + Words(e.from);
      if (!how.isEmpty()) text += QStringLiteral(" (%1)").arg(how);
      text += QStringLiteral(", ") +
              QString::fromStdString(standora::GapWords(e.gapMs, e.key.protocol));
      if (e.newRouter) text += QStringLiteral(", a new router");
      return text;
    }
    case EventKind::RouterSilent:
      return QStringLiteral("%1 silent past its %2 (was %3)")
          .arg(who, QString::fromLatin1(standora::HoldWord(e.key.protocol)),
               Words(e.from));
    case EventKind::ProblemRaised:
      return e.detail.empty() ? QString::fromLatin1(ProblemName(e.problem))
                              : QStringLiteral("%1: %2").arg(
                                    ProblemName(e.problem), Words(e.detail));
    case EventKind::ProblemCleared:
      return QStringLiteral("%1 cleared").arg(ProblemName(e.problem));
    case EventKind::InterfaceUp:
      return QStringLiteral("interface %1 up").arg(Words(e.key.interface));
    case EventKind::InterfaceDown:
      return QStringLiteral("interface %1 down").arg(Words(e.key.interface));
    case EventKind::ForwarderMoved: {
      QString text = QStringLiteral("forwarder %1 %2 → %3")
                         .arg(e.forwarder)
                         .arg(OrNone(e.from), OrNone(e.to));
      if (e.hasGap) {
        text += QStringLiteral(", gap ") +
                QString::fromStdString(standora::DurationWords(e.gapMs));
      }
      return text;
    }
    case EventKind::Announced:
      return QStringLiteral("announced %1 at %2, %3 after the change")
          .arg(Words(ToText(e.address)),
               QString::fromStdString(standora::IdentifierText(e.mac)),
               QString::fromStdString(standora::DurationWords(e.delayMs)));
    case EventKind::DefaultRouterAppeared:
      return QStringLiteral("default router %1 appeared").arg(who);
    case EventKind::DefaultRouterGone:
      return QStringLiteral("default router %1 gone, %2")
          .arg(who, Words(e.detail));
  }
  return {};
}

QString FailoverText(const standora::StandbyGroup* g, std::int64_t nowUs) {
  if (g == nullptr) return {};
  if (!g->hasFailover) {
    return !standora::OnlyMasterSpeaks(g->key.protocol)
               ? QStringLiteral("No change of the active router seen.")
               : QStringLiteral("No change of the master seen.");
  }
  QString text =
      QStringLiteral("Last failover %1: %2")
          .arg(AgeText((nowUs - g->failoverUs) / 1000),
               QString::fromStdString(
                   standora::GapWords(g->failoverGapMs, g->key.protocol)));
  // What the hosts were told of it, where that can be heard.
  if (g->hosts.hasAnnouncedMs) {
    text += QStringLiteral("; announced to the hosts %1 after")
                .arg(QString::fromStdString(
                    standora::DurationWords(g->hosts.announcedMs)));
  } else if (g->hosts.awaiting && g->hosts.hearable) {
    text += QStringLiteral("; not announced to the hosts yet");
  }
  return text + QLatin1Char('.');
}
