// The words the Standby Groups window shows for the group model's values.
// Network bytes (authentication texts) go through DisplayText, so that no
// byte can hide or break a cell.
#pragma once

#include <QString>
#include <cstdint>

#include "group_event.h"
#include "hello_record.h"
#include "standby_group.h"

// "3 s" for whole seconds, else "250 ms".
QString DurationText(std::uint32_t ms);
// How long ago: "4 s ago", "2 min 5 s ago", "1 h 3 min ago".
QString AgeText(std::int64_t ms);
// "none", "text \"s3cret\"", "MD5 key 7".
QString AuthText(const standora::Authentication& auth);
// "HSRP", "VRRP", "CARP".
QString ProtocolText(standora::Protocol protocol);
// "1", "2", "2 IPv6", "3 IPv6".
QString VersionText(std::uint8_t version, standora::Family family);
// "eth0 v2 IPv6 group 10", "eth0 VRRP v3 VRID 51", "eth0 VRRP v3 IPv6
// VRID 53", "eth0 CARP virtual host id 7".
QString GroupText(const standora::GroupKey& key);
// What happened, in words and in the group's protocol's words:
// "10.0.0.3 standby → active", "active 10.0.0.2 → 10.0.0.3 by coup",
// "10.0.0.4 master after 10.0.0.3 (preempt), 0 ms without a master",
// "two-active: 10.0.0.2, 10.0.0.3".
QString EventText(const standora::Event& event);
// "Last failover 12 s ago: 3 ms without an active router." (VRRP, CARP:
// "without a master"), or that none was seen; empty without a group.
QString FailoverText(const standora::StandbyGroup* group, std::int64_t nowUs);
