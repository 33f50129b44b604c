// A baseline of group lines: what it takes from each, and every way a line
// can be unfit, named by file and line.
#include "baseline_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

namespace {

// A file of `text` that goes away with the test.
class TempFile {
 public:
  explicit TempFile(const std::string& text) {
    char name[] = "/tmp/standora-baseline-XXXXXX";
    const int fd = ::mkstemp(name);
    path_ = name;
    ::close(fd);
    std::ofstream(path_) << text;
  }
  ~TempFile() { std::remove(path_.c_str()); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

const char* kV1 =
    R"({"type":"group","time":"2026-12-12T13:52:22.000Z","interface":"-",)"
    R"("version":1,"family":"ipv4","group":1,"virtual_ip":"10.0.0.1",)"
    R"("active":"10.0.0.2","standby":"10.0.0.3","routers":[)"
    R"({"source":"10.0.0.2","state":"active","priority":110},)"
    R"({"source":"10.0.0.3","state":"standby","priority":100}],"problems":[]})";

TEST(Baseline, TakesGroupLinesAndPassesOverTheRest) {
  const TempFile f(
      std::string(R"({"type":"event","event":"router-appeared"})") + "\n\n" +
      kV1 + "\n" +
      R"({"type":"group","interface":"eth1","version":2,"family":"ipv6",)"
      R"("group":4095,"active":null,"routers":[]})" +
      "\n" +
      R"({"type":"group","interface":"eth1","protocol":"vrrp","version":3,)"
      R"("family":"ipv6","group":10,"active":"fe80::1","routers":[]})" +
      "\n" +
      R"({"type":"group","interface":"eth1","protocol":"glbp","version":1,)"
      R"("family":"ipv6","group":1023,"active":"fe80::1","routers":[],)"
      R"("forwarders":[{"forwarder":1,"active":"fe80::2","weight":100},)"
      R"({"forwarder":2,"active":null}]})" +
      "\n");
  std::vector<probe::ExpectedGroup> groups;
  ASSERT_EQ(probe::ReadBaseline(f.path(), groups), "");
  ASSERT_EQ(groups.size(), 4u);
  // A GLBP group, its forwarders' routers as its group line lists them.
  EXPECT_EQ(groups[3].key.protocol, standora::Protocol::Glbp);
  EXPECT_EQ(groups[3].key.group, 1023);
  const auto& forwarders = groups[3].expectation.forwarders;
  ASSERT_EQ(forwarders.size(), 2u);
  EXPECT_EQ(forwarders[0].number, 1);
  EXPECT_TRUE(forwarders[0].hasActive);
  EXPECT_EQ(ToText(forwarders[0].active), "fe80::2");
  EXPECT_EQ(forwarders[1].number, 2);
  EXPECT_FALSE(forwarders[1].hasActive);
  // Lines written before protocols were named are HSRP's.
  EXPECT_EQ(groups[0].key.protocol, standora::Protocol::Hsrp);
  EXPECT_EQ(groups[2].key.protocol, standora::Protocol::Vrrp);
  EXPECT_EQ(groups[2].key.version, 3);
  EXPECT_EQ(ToText(groups[2].expectation.active), "fe80::1");
  EXPECT_EQ(groups[0].key.interface, "-");
  EXPECT_EQ(groups[0].key.version, 1);
  EXPECT_EQ(groups[0].key.group, 1);
  ASSERT_TRUE(groups[0].expectation.hasActive);
  EXPECT_EQ(ToText(groups[0].expectation.active), "10.0.0.2");
  ASSERT_EQ(groups[0].expectation.routers.size(), 2u);
  EXPECT_EQ(ToText(groups[0].expectation.routers[1]), "10.0.0.3");
  EXPECT_EQ(groups[1].key.family, standora::Family::Ipv6);
  EXPECT_EQ(groups[1].key.group, 4095);
  EXPECT_FALSE(groups[1].expectation.hasActive);
}

struct BadLine {
  const char* line;
  const char* why;
};

class BaselineBadLine : public ::testing::TestWithParam<BadLine> {};

TEST_P(BaselineBadLine, EndsWithFileLineAndWhy) {
  // The bad line is the third: after a good group line and an empty one.
  const TempFile f(std::string(kV1) + "\n\n" + GetParam().line + "\n" + kV1);
  std::vector<probe::ExpectedGroup> groups;
  EXPECT_EQ(probe::ReadBaseline(f.path(), groups),
            f.path() + ":3: " + GetParam().why);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, BaselineBadLine,
    ::testing::Values(
        BadLine{"{\"type\":\"group\",", "not JSON"},
        BadLine{"[1,2]", "not a JSON object"},
        BadLine{R"({"type":"group","interface":"-","version":1,"family":"ipv4","group":1,"active":null})",
                "a group line needs \"routers\""},
        BadLine{R"({"type":"group","version":1,"family":"ipv4","group":1,"active":null,"routers":[]})",
                "a group line needs \"interface\""},
        BadLine{R"({"type":"group","interface":"-","version":3,"family":"ipv4","group":1,"active":null,"routers":[]})",
                "\"version\" is not 1 or 2"},
        BadLine{R"({"type":"group","interface":"-","version":1,"family":"ipv6","group":1,"active":null,"routers":[]})",
                "\"family\" is not \"ipv4\" (or \"ipv6\" in version 2)"},
        BadLine{R"({"type":"group","interface":"-","protocol":"ospf","version":1,"family":"ipv4","group":1,"active":null,"routers":[]})",
                "\"protocol\" is not \"hsrp\", \"vrrp\", \"carp\" or \"glbp\""},
        BadLine{R"({"type":"group","interface":"-","protocol":"glbp","version":2,"family":"ipv4","group":1,"active":null,"routers":[]})",
                "\"version\" is not 1"},
        BadLine{R"({"type":"group","interface":"-","protocol":"glbp","version":1,"family":"ipv4","group":65536,"active":null,"routers":[]})",
                "\"group\" is not a number from 0 to 65535"},
        BadLine{R"({"type":"group","interface":"-","protocol":"glbp","version":1,"family":"ipv4","group":1,"active":null,"routers":[],"forwarders":{}})",
                "\"forwarders\" is not a list"},
        BadLine{R"({"type":"group","interface":"-","protocol":"glbp","version":1,"family":"ipv4","group":1,"active":null,"routers":[],"forwarders":[{"forwarder":256}]})",
                "a forwarder in \"forwarders\" has no \"forwarder\" number from 0 to 255"},
        BadLine{R"({"type":"group","interface":"-","protocol":"glbp","version":1,"family":"ipv6","group":1,"active":null,"routers":[],"forwarders":[{"forwarder":2,"active":"10.0.0.2"}]})",
                "\"active\" of forwarder 2 is not an address of the group's family, nor null"},
        BadLine{R"({"type":"group","interface":"-","protocol":"vrrp","version":1,"family":"ipv4","group":1,"active":null,"routers":[]})",
                "\"version\" is not 2 or 3"},
        BadLine{R"({"type":"group","interface":"-","protocol":"vrrp","version":2,"family":"ipv6","group":1,"active":null,"routers":[]})",
                "\"family\" is not \"ipv4\" (or \"ipv6\" in version 3)"},
        BadLine{R"({"type":"group","interface":"-","protocol":"carp","version":2,"family":"ipv6","group":0,"active":null,"routers":[]})",
                "\"group\" is not a number from 1 to 255"},
        BadLine{R"({"type":"group","interface":"-","version":1,"family":"ipv4","group":256,"active":null,"routers":[]})",
                "\"group\" is not a number from 0 to 255"},
        BadLine{R"({"type":"group","interface":"-","version":2,"family":"ipv4","group":"7","active":null,"routers":[]})",
                "\"group\" is not a number from 0 to 4095"},
        BadLine{R"({"type":"group","interface":"-","version":2,"family":"ipv6","group":7,"active":"10.0.0.2","routers":[]})",
                "\"active\" is not an address of the group's family, nor null"},
        BadLine{R"({"type":"group","interface":"-","version":1,"family":"ipv4","group":7,"active":null,"routers":{}})",
                "\"routers\" is not a list"},
        BadLine{R"({"type":"group","interface":"-","version":1,"family":"ipv4","group":7,"active":null,"routers":[{"state":"active"}]})",
                "a router in \"routers\" has no \"source\" address of the group's family"}));

// An interface's expected default routers, as --read --json writes them;
// a router without an IPv6 source is refused by line.
TEST(Baseline, DefaultRoutersLinesNameAnInterfacesRouters) {
  const TempFile f(
      std::string(kV1) + "\n" +
      R"({"type":"default-routers","interface":"eth0","routers":[)"
      R"({"source":"fe80::1","mac":null,"lifetime_s":1800}]})" + "\n");
  std::vector<probe::ExpectedGroup> groups;
  std::vector<probe::ExpectedRouters> routers;
  ASSERT_EQ(probe::ReadBaseline(f.path(), groups, &routers), "");
  EXPECT_EQ(groups.size(), 1u);
  ASSERT_EQ(routers.size(), 1u);
  EXPECT_EQ(routers[0].interface, "eth0");
  ASSERT_EQ(routers[0].sources.size(), 1u);
  EXPECT_EQ(standora::ToText(routers[0].sources[0]), "fe80::1");
  const TempFile bad(
      R"({"type":"default-routers","interface":"eth0","routers":[)"
      R"({"source":"10.0.0.1"}]})" + std::string("\n"));
  EXPECT_EQ(probe::ReadBaseline(bad.path(), groups, &routers),
            bad.path() + ":1: a default router has no IPv6 \"source\" "
                         "address");
}

TEST(Baseline, AFileThatCannotBeOpenedIsNamed) {
  std::vector<probe::ExpectedGroup> groups;
  EXPECT_EQ(probe::ReadBaseline("/nonexistent/baseline.jsonl", groups),
            "/nonexistent/baseline.jsonl: cannot open it: No such file or "
            "directory");
}

}  // namespace
