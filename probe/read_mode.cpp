#include "read_mode.h"

#include "capture_reader.h"
#include "event_feed.h"
#include "group_model.h"
#include "arp_decoder.h"
#include "channel_decoder.h"
#include "nd_decoder.h"
#include "mirror_clock.h"
#include "segment_table.h"

#include <algorithm>

namespace probe {
namespace {

// The model's clock is the capture's: microseconds since the epoch.
constexpr std::int64_t kTickUs = 1'000'000;
// Beyond this many ticks in a gap of the capture, the clock jumps: nothing
// more can happen in a silence than every router going silent.
constexpr int kMostTicksInAGap = 3600;

// The interface a capture names none for.
constexpr const char* kNoInterface = "-";

}  // namespace

int RunRead(const std::string& path, OutputSink& out, bool hellos,
            const std::vector<ExpectedGroup>& expected,
            const std::vector<ExpectedRouters>& routers, std::ostream& err,
            const standora::MirrorPorts& ports) {
  standora::GroupModel model;
  standora::SegmentTable segments;
  standora::MirrorClock mirrorClock;
  EventFeed feed(model, out, [](std::int64_t us) { return us / 1000; });
  standora::DecodedPacket packet;
  standora::LinkFrame frame;
  std::int64_t nextTick = -1;
  std::int64_t last = 0;
  CaptureCounts counts;

  auto tickTo = [&](std::int64_t t) {
    int ticks = 0;
    while (nextTick >= 0 && nextTick <= t && ticks++ < kMostTicksInAGap) {
      model.Tick(nextTick);
      feed.Flush();
      nextTick += kTickUs;
    }
    if (nextTick >= 0 && nextTick <= t) nextTick = t + kTickUs;
  };

  const std::string error = ReadCapture(
      path,
      [&](std::int64_t arrival, standora::FrameResult kind,
          const standora::FramePayload& d) {
        // A frame of a VLAN or a mirror session is heard on its segment,
        // at the time its switch stamped where that can be told.
        const std::string_view segment = segments.Name(kNoInterface, d.segment);
        const std::int64_t t =
            segment.empty() ? arrival
                            : mirrorClock.At(segment, d.mirrorTimestamp,
                                             d.mirrorTimestampUnitNs, arrival);
        if (nextTick < 0) {
          nextTick = t + kTickUs;
          for (const ExpectedGroup& g : expected) {
            model.Expect(g.key, g.expectation, t);
          }
          for (const ExpectedRouters& r : routers) {
            model.ExpectDefaultRouters(r.interface, r.sources);
          }
        }
        tickTo(t);
        last = std::max(last, t);
        if (segment.empty()) return;
        const standora::Identifier* mac = d.hasMac ? &d.mac : nullptr;
        if (kind == standora::FrameResult::Arp ||
            kind == standora::FrameResult::Icmpv6) {
          if (kind == standora::FrameResult::Arp) {
            standora::DecodeArp(d.data, d.length, frame);
          } else {
            standora::DecodeNd(d.data, d.length, d.ip, mac, frame);
          }
          if (hellos && frame.kind == standora::LinkFrame::Kind::Advert) {
            out.RouterAdvert(t / 1000, segment, frame.advert);
          }
          model.HeardLinkFrame(segment, frame, t);
          feed.Flush();
          return;
        }
        standora::DecodeOnChannel(d.channel, d.data, d.length, d.ip, packet);
        if (hellos) {
          for (const standora::HelloRecord& h : packet.hellos) {
            out.Hello(t / 1000, segment, d.source, h);
          }
        }
        model.HeardPacket(segment, d.source, packet, t, mac);
        feed.Flush();
      },
      counts, ports);
  if (!error.empty()) {
    err << "standora-probe: cannot read " << path << ": " << error << '\n';
    return 2;
  }
  for (std::size_t i = 0; i < model.GroupCount(); ++i) {
    out.Group(last / 1000, model.GroupAt(i), last);
  }
  out.DefaultRouters(last / 1000, model.defaultRouters(), last);
  std::uint64_t malformed = 0;
  std::string reasons;
  for (int i = 1; i < standora::kMalformedKinds; ++i) {
    const auto reason = static_cast<standora::Malformed>(i);
    const std::uint64_t n =
        model.malformed(reason) + model.malformedHostFrames(reason);
    if (n == 0) continue;
    malformed += n;
    reasons += std::string(reasons.empty() ? "" : ", ") +
               standora::MalformedName(reason) + " " + std::to_string(n);
  }
  if (malformed != 0) {
    err << "standora-probe: warning: " << malformed
        << " malformed datagrams ignored (" << reasons << ")\n";
  }
  if (counts.fragments != 0 || counts.truncated != 0) {
    err << "standora-probe: warning: " << counts.fragments << " fragments and "
        << counts.truncated << " frames cut short by the capture skipped\n";
  }
  std::string dropped;
  std::uint64_t drops = 0;
  for (int i = 1; i < standora::kFrameDrops; ++i) {
    const auto reason = static_cast<standora::FrameDrop>(i);
    const std::uint64_t n = counts.dropped[i] + segments.drops(reason);
    if (n == 0) continue;
    drops += n;
    dropped += std::string(dropped.empty() ? "" : ", ") +
               standora::FrameDropName(reason) + " " + std::to_string(n);
  }
  if (drops != 0) {
    err << "standora-probe: warning: " << drops
        << " frames dropped for their tags or mirror headers (" << dropped
        << ")\n";
  }
  return 0;
}

}  // namespace probe
