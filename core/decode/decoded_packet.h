// What a decoder makes of one datagram: the hellos it carries (in the
// protocol-neutral form of hello_record.h), or why it was rejected.
#pragma once

#include <cstdint>
#include <vector>

#include "hello_record.h"

namespace standora {

// Why a datagram was rejected. Names are stable (counters are labelled with
// them).
enum class Malformed : std::uint8_t {
  None,
  TooShort,          // shorter than its form
  BadVersion,        // version byte other than the form's
  WrongChannel,      // a form sent to another form's group or port
  BadOpCode,         // op code out of range
  BadState,          // state code no state has
  TlvOverrun,        // a TLV runs past the datagram's end
  GroupStateLength,  // a Group State TLV not 40 bytes long
  TlvLength,         // another known TLV of the wrong length
  BadIpVersion,      // IP version other than 4 or 6
  GroupRange,        // a version 2 group above 4095
  NoGroupState,      // TLVs but neither Group nor Interface State
  // VRRP and CARP (IP protocol 112):
  HopLimit,        // TTL or hop limit below 255: not from this segment
  BadChecksum,     // the checksum does not add up
  AddressCount,    // a count of addresses that runs past the message
  BadType,         // a message type other than an advertisement
  FamilyMismatch,  // a form of the other address family than its IP header
  BadAuthType,     // an authentication type VRRP does not have
  // GLBP:
  AddressLength,  // a virtual address whose length does not fit its type
  BadForwarder,   // a forwarder number outside 1-4, or one reported twice
  // ARP and Neighbor Discovery:
  BadHardware,    // ARP not of Ethernet and IPv4, or their lengths wrong
  OptionLength,   // a Neighbor Discovery option of length 0
  OptionOverrun,  // a Neighbor Discovery option past the message's end
};
inline constexpr int kMalformedKinds = 23;

// "too-short", "bad-version", "wrong-channel", "bad-opcode", "bad-state",
// "tlv-overrun", "group-state-length", "tlv-length", "bad-ip-version",
// "group-range", "no-group-state", "hop-limit", "bad-checksum",
// "address-count", "bad-type", "family-mismatch", "bad-auth-type",
// "address-length", "bad-forwarder", "bad-hardware", "option-length",
// "option-overrun" ("" for None).
const char* MalformedName(Malformed reason);

// What the IP header of a datagram said, for the protocols that are read
// from the IP layer (VRRP, CARP): their checks need it.
struct IpHeaderFacts {
  Family family = Family::Ipv4;
  std::uint8_t hopLimit = 0;  // TTL in IPv4
  IpAddress source;
  IpAddress destination;
};

// Version 1 advertise and the version 2 Interface State TLV.
struct InterfaceState {
  std::uint16_t activeGroups = 0;
  std::uint16_t passiveGroups = 0;
};

struct DecodedPacket {
  enum class Kind : std::uint8_t {
    Hellos,     // one or more group hellos (HSRP version 2 may carry several)
    Advertise,  // interface state only: touches no group
    Malformed,
  };
  Kind kind = Kind::Malformed;
  Malformed reason = Malformed::None;
  Protocol protocol = Protocol::Hsrp;  // which decoder had it
  std::uint8_t version = 0;  // 1 or 2 once known
  std::vector<HelloRecord> hellos;
  bool hasInterfaceState = false;
  InterfaceState interfaceState;
};

}  // namespace standora
