#include "channel_decoder.h"

#include "glbp_decoder.h"
#include "hsrp_decoder.h"
#include "vrrp_decoder.h"

namespace standora {

void DecodeOnChannel(Channel channel, const std::uint8_t* bytes,
                     std::size_t length, const IpHeaderFacts& ip,
                     DecodedPacket& out) {
  if (IsIp112(channel)) {
    DecodeProtocol112(bytes, length, ip, out);
  } else if (IsGlbp(channel)) {
    DecodeGlbpPacket(bytes, length, channel, out);
  } else {
    DecodeHsrpPacket(bytes, length, channel, out);
  }
}

}  // namespace standora
