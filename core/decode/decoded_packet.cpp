#include "decoded_packet.h"

namespace standora {

const char* MalformedName(Malformed reason) {
  switch (reason) {
    case Malformed::None:
      return "";
    case Malformed::TooShort:
      return "too-short";
    case Malformed::BadVersion:
      return "bad-version";
    case Malformed::WrongChannel:
      return "wrong-channel";
    case Malformed::BadOpCode:
      return "bad-opcode";
    case Malformed::BadState:
      return "bad-state";
    case Malformed::TlvOverrun:
      return "tlv-overrun";
    case Malformed::GroupStateLength:
      return "group-state-length";
    case Malformed::TlvLength:
      return "tlv-length";
    case Malformed::BadIpVersion:
      return "bad-ip-version";
    case Malformed::GroupRange:
      return "group-range";
    case Malformed::NoGroupState:
      return "no-group-state";
    case Malformed::HopLimit:
      return "hop-limit";
    case Malformed::BadChecksum:
      return "bad-checksum";
    case Malformed::AddressCount:
      return "address-count";
    case Malformed::BadType:
      return "bad-type";
    case Malformed::FamilyMismatch:
      return "family-mismatch";
    case Malformed::BadAuthType:
      return "bad-auth-type";
    case Malformed::AddressLength:
      return "address-length";
    case Malformed::BadForwarder:
      return "bad-forwarder";
    case Malformed::BadHardware:
      return "bad-hardware";
    case Malformed::OptionLength:
      return "option-length";
    case Malformed::OptionOverrun:
      return "option-overrun";
  }
  return "";
}

}  // namespace standora
