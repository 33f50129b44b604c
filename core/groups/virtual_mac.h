// The MAC address a standby group's virtual address is answered with, as
// each protocol derives it from the group's number: what a host that asks
// for the virtual address should be told.
#pragma once

#include "group_key.h"
#include "hello_record.h"

namespace standora {

// HSRP version 1 00:00:0c:07:ac:XX, version 2 00:00:0c:9f:fX:XX, version 2
// over IPv6 00:05:73:a0:0X:XX; VRRP 00:00:5e:00:01:XX (IPv4) and
// 00:00:5e:00:02:XX (IPv6); CARP 00:00:5e:00:01:XX. GLBP has one per
// forwarder, as its routers report them: false here.
bool IsDerivedVirtualMac(const GroupKey& key, const Identifier& mac);

}  // namespace standora
