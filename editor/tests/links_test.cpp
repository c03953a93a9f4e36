// Links from the page: which addresses pass, and the opener started as a real
// program with the address as its one argument.
#include "links.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "scratch_folder.hpp"

namespace kelo::testing {
namespace {

TEST(Links, OnlyAddressesOnTheSite) {
  struct Case {
    std::string address;
    std::string site;
    bool opens;
  };
  const Case cases[] = {
      {"https://dunmere.com/", "https://dunmere.com/", true},
      {"https://dunmere.com/kelo/update?v=1.0.2#notes", "https://dunmere.com/", true},
      {"https://dunmere.com/kelo/%E2%80%94", "https://dunmere.com/", true},
      {"https://dunmere.com/k\xC3\xA9lo", "https://dunmere.com/", true},
      {"https://dunmere.com", "https://dunmere.com/", false},
      {"https://dunmere.com.evil.example/", "https://dunmere.com/", false},
      {"https://dunmere.com@evil.example/", "https://dunmere.com/", false},
      {"https://evil.example/https://dunmere.com/", "https://dunmere.com/", false},
      {"http://dunmere.com/", "https://dunmere.com/", false},
      {"HTTPS://DUNMERE.COM/", "https://dunmere.com/", false},
      {" https://dunmere.com/", "https://dunmere.com/", false},
      {"https://dunmere.com/a b", "https://dunmere.com/", false},
      {"https://dunmere.com/a\tb", "https://dunmere.com/", false},
      {"https://dunmere.com/a\nb", "https://dunmere.com/", false},
      {std::string("https://dunmere.com/a\0b", 23), "https://dunmere.com/", false},
      {"https://dunmere.com/a\x7f", "https://dunmere.com/", false},
      {"file:///etc/passwd", "https://dunmere.com/", false},
      {"", "https://dunmere.com/", false},
      // A site without its final "/" would let "https://dunmere.com.evil.example" pass: refused.
      {"https://dunmere.com.evil.example/", "https://dunmere.com", false},
      {"https://dunmere.com/", "https://dunmere.com", false},
      {"anything", "", false},
  };
  for (const Case& c : cases) EXPECT_EQ(isSiteAddress(c.address, c.site), c.opens) << c.address;
}

// A stand-in opener first on PATH that reports its arguments and where its
// input and output go, through a FIFO the test reads (blocking until it writes).
class FakeOpener : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string bin = scratch.file("bin");
    mkdir(bin.c_str(), 0755);
    fifo = scratch.file("report");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string script = bin + "/xdg-open";
    writeFile(script, R"(#!/bin/sh
in=$(readlink /proc/$$/fd/0)
out=$(readlink /proc/$$/fd/1)
open=$(readlink /proc/$$/fd/* | tr '\n' ' ')
{ echo "$#"; printf '%s\n' "$1" "$in" "$out" "$open"; } > ')" +
                          fifo + "'\n");
    chmod(script.c_str(), 0755);
    path.emplace("PATH", bin + ":/usr/bin:/bin");
  }

  std::string report() {
    const int fd = open(fifo.c_str(), O_RDONLY | O_CLOEXEC);
    std::string text;
    char piece[256];
    for (ssize_t n; (n = read(fd, piece, sizeof piece)) > 0;)
      text.append(piece, static_cast<size_t>(n));
    close(fd);
    return text;
  }

  ScratchFolder scratch;
  std::string fifo;
  std::optional<ScopedEnv> path;
};

TEST_F(FakeOpener, GetsTheAddressAsItsOneArgumentAndNothingElse) {
  // A file of the host's, open without close-on-exec, as hosts leave them.
  const int hostFile = open(scratch.file("host-file").c_str(), O_WRONLY | O_CREAT, 0644);
  const std::string address = "https://dunmere.com/a'b\";$(touch x)`id`&c=*";
  ASSERT_TRUE(openInBrowser(address));
  const std::string text = report();
  close(hostFile);
  EXPECT_TRUE(text.starts_with("1\n" + address + "\n/dev/null\n/dev/null\n")) << text;
  EXPECT_EQ(text.find("host-file"), std::string::npos) << text;
  EXPECT_FALSE(std::filesystem::exists("x"));
}

TEST(Links, NoOpenerIsAFailure) {
  ScratchFolder empty;
  ScopedEnv path("PATH", empty.path().string());
  EXPECT_FALSE(openInBrowser("https://dunmere.com/"));
}

}  // namespace
}  // namespace kelo::testing
