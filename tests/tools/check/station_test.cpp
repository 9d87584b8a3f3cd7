// The station file reader: what a station may hand daq_check (UTF-8 with or
// without a byte-order mark, code page 932 as Notepad saves "ANSI" on a
// Japanese Windows), and what it refuses, each with a line naming the file
// and the reason.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "config_file.h"
#include "encoding.h"
#include "station.h"

namespace {

using daq_check::read_station;
using daq_check::read_station_text;

// "前面 S/N 17" (front, serial 17) as Notepad writes it in code page 932.
const std::string kFrontCp932 = "\x91\x4F\x96\xCA S/N 17";
const std::string kFrontUtf8 = "前面 S/N 17";

std::string station_with_label(const std::string& label) {
  return "# rack 3\n[[board]]\nslot = 1\nmodel = \"VX-424B\"\nlabel = \"" + label + "\"\n";
}

// [a.a.a...]: a table header `levels` keys deep.
std::string dotted_header(int levels) {
  std::string text = "[a";
  for (int i = 1; i < levels; ++i) text += ".a";
  return text + "]\n";
}

std::string error_of(const std::string& name, const std::string& text) {
  try {
    read_station_text(name, text);
  } catch (const config::Error& e) {
    return e.what();
  }
  return "(read)";
}

TEST(StationFile, ReadsUtf8AndCodePage932) {
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"UTF-8", station_with_label(kFrontUtf8)},
      {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF" + station_with_label(kFrontUtf8)},
      {"code page 932", station_with_label(kFrontCp932)},
      {"code page 932, CR LF", "[[board]]\r\nslot = 1\r\nmodel = \"VX-424B\"\r\nlabel = \"" + kFrontCp932 + "\"\r\n"},
  };
  for (const auto& c : cases) {
    const daq_check::Station s = read_station_text("rack.toml", c.text);
    ASSERT_EQ(s.size(), 1u) << c.name;
    EXPECT_EQ(s.at(1).model, "VX-424B") << c.name;
    EXPECT_EQ(s.at(1).label, kFrontUtf8) << c.name;
  }
}

TEST(StationFile, ErrorsNameTheFileAndLine) {
  const struct {
    std::string text;
    const char* error;
  } cases[] = {
      // a mistake after a Japanese label in code page 932: the line as written
      {station_with_label(kFrontCp932) + "[[board]]\nslot = 9\n", "rack.toml:6: 'slot' is a number from 0 to 7"},
      {station_with_label(kFrontCp932) + "model = 3 = 4\n", "rack.toml:6: "},
      // neither UTF-8 nor code page 932: line and column of the byte
      {"[[board]]\nslot = 1\nlabel = \"ab\x81\x20\"\n", "rack.toml:3:12: neither UTF-8 nor code page 932 text"},
      {"[[board]]\nslot = 1\n[[board]]\nslot = 1\n", "rack.toml:3: slot 1 is named twice"},
      {"[[board]]\nslot = 1\n\"a\nb\" = 2\n", "rack.toml:"},
      {"board = 3\n", "rack.toml:1: 'board' is [[board]] tables"},
      {"rack = \"x\"\n", "rack.toml:1: unknown key 'rack'"},
      {dotted_header(50'000), "rack.toml:1: nested deeper than 16 levels"},
      {std::string(config::kMaxFileBytes + 1, '#'), "rack.toml: larger than 1048576 bytes"},
  };
  for (const auto& c : cases) {
    const std::string e = error_of("rack.toml", c.text);
    EXPECT_TRUE(e.starts_with(c.error)) << e << "\nexpected: " << c.error;
    EXPECT_EQ(e.find('\n'), std::string::npos) << e;
  }
}

TEST(StationFile, OnlyARegularFileIsRead) {
  const std::string dir = testing::TempDir() + "station-files-" + std::to_string(getpid());
  std::filesystem::create_directories(dir);
  const std::string fifo = dir + "/fifo.toml";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const struct {
    std::string path;
    std::string error;
  } cases[] = {
      {dir + "/missing.toml", dir + "/missing.toml: cannot read the station file (No such file or directory)"},
      {dir, dir + ": cannot read the station file (Is a directory)"},
      {fifo, fifo + ": cannot read the station file (Not a regular file)"},  // and no hang on the open
      {"/dev/null", "/dev/null: cannot read the station file (Not a regular file)"},
  };
  for (const auto& c : cases) {
    try {
      read_station(c.path);
      ADD_FAILURE() << c.path << " was read";
    } catch (const config::Error& e) {
      EXPECT_EQ(std::string(e.what()), c.error);
    }
  }
  std::filesystem::remove_all(dir);
}

TEST(StationFile, Utf8IsCheckedStrictly) {
  const struct {
    std::string text;
    size_t error_at;
  } cases[] = {
      {"plain", 5},
      {"前面", 6},
      {"\xF0\x9F\x98\x80", 4},  // beyond the BMP
      {"a\xC0\xAF", 1},         // overlong '/'
      {"ab\xED\xA0\x80", 2},    // a surrogate
      {"\xF4\x90\x80\x80", 0},  // above U+10FFFF
      {"x\xE5\x89", 1},         // cut short
      {"\x91\x4F\x96\xCA", 0},  // code page 932
  };
  for (const auto& c : cases) EXPECT_EQ(daq_check::utf8_error_at(c.text), c.error_at) << c.text;
}

}  // namespace
