// What hosts are told on a segment, beside the standby groups: who answers
// for an address (ARP, Neighbor Advertisements) and which routers offer
// themselves as default routers (Router Advertisements). Plain records, as
// their decoders fill them.
#pragma once

#include <cstdint>
#include <vector>

#include "decoded_packet.h"
#include "hello_record.h"
#include "ip_address.h"

namespace standora {

// An address claimed for a MAC: an ARP reply or gratuitous ARP with the
// address as its sender's, or a Neighbor Advertisement with it as target.
struct AddressClaim {
  enum class Kind : std::uint8_t { ArpReply, GratuitousArp, NeighborAdvert };
  Kind kind = Kind::ArpReply;
  IpAddress address;
  Identifier mac{};
  // Sent unasked, to tell every host: a gratuitous ARP, an unsolicited
  // Neighbor Advertisement.
  bool announcement = false;
  // Neighbor Advertisement: the router flag, and the override flag.
  bool router = false;
  bool override = false;
};

// Router Advertisement's default router preference (RFC 4191); the
// reserved value counts as medium.
enum class RouterPreference : std::uint8_t { Low, Medium, High };
// "low", "medium", "high".
const char* PreferenceName(RouterPreference preference);

struct AdvertisedPrefix {
  IpAddress prefix;
  std::uint8_t length = 0;
  bool onLink = false;
  bool autonomous = false;
  std::uint32_t validS = 0;      // 0xffffffff: infinite
  std::uint32_t preferredS = 0;  // 0xffffffff: infinite
};

// A Router Advertisement: its source (a link-local address), the MAC it
// names (its source link-layer option, else the frame's source), how long
// hosts may take it as their default router (0: not at all) and at which
// preference, and the prefixes it announces.
struct RouterAdvert {
  IpAddress source;
  bool hasMac = false;
  Identifier mac{};
  std::uint16_t lifetimeS = 0;
  RouterPreference preference = RouterPreference::Medium;
  std::uint8_t curHopLimit = 0;
  bool managed = false;
  bool otherConfig = false;
  std::vector<AdvertisedPrefix> prefixes;
};

// One ARP or ICMPv6 frame as its decoder read it.
struct LinkFrame {
  enum class Kind : std::uint8_t {
    Claim,      // `claim` holds it
    Advert,     // `advert` holds it
    Other,      // read, but nothing to follow (an ordinary ARP request)
    Malformed,  // `reason` says why
  };
  Kind kind = Kind::Other;
  Family family = Family::Ipv4;  // ARP: IPv4; Neighbor Discovery: IPv6
  Malformed reason = Malformed::None;
  AddressClaim claim;
  RouterAdvert advert;
};

}  // namespace standora
