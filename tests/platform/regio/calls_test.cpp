// The driver calls at their limits: the order of a block read's elements, a
// block count near INT32_MAX, calls from a second thread, and the trace's
// mark of an offset a layout has no register at.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "bench_fixture.h"

namespace {

using regio_test::one_board;

class Calls : public regio_test::Bench {};

// Four channels, two manual samplings: scans 0 and 1 of the scan pattern,
// 0x0000 0x0001 0x0002 0x0003 0x1000 0x1001 0x1002 0x1003.
TEST_F(Calls, WordBlockGivesItsElementsInTheOrderRead) {
  const int32_t base = start(one_board("VX-426"));
  WriteWord(base, 0x00, 3);
  ReadWord(base, 0x0C);
  ReadWord(base, 0x0C);
  std::vector<uint16_t> words(8, 0);
  ReadWordBlock(base, 0x00, 8, words.data());
  EXPECT_EQ(words, (std::vector<uint16_t>{0x0000, 0x0001, 0x0002, 0x0003, 0x1000, 0x1001, 0x1002, 0x1003}));
  ReadWordBlock(base, 0x00, 2, words.data());
  EXPECT_EQ(words[0], 0xFFFF) << "empty";
}

// The same on a byte board, low byte first, the block starting with the
// high byte of a sample whose low byte a single read took.
TEST_F(Calls, ByteBlockGivesItsElementsInTheOrderRead) {
  const int32_t base = start(one_board("VX-424"));
  WriteByte(base, 0x00, 3);
  ReadByte(base, 0x06);
  ReadByte(base, 0x06);
  EXPECT_EQ(ReadByte(base, 0x00), 0x00) << "low byte of 0x0000";
  std::vector<uint8_t> bytes(15, 0);
  ReadByteBlock(base, 0x00, 15, bytes.data());
  EXPECT_EQ(bytes, (std::vector<uint8_t>{0x00, 0x01, 0x00, 0x02, 0x00, 0x03, 0x00, 0x00, 0x10, 0x01, 0x10, 0x02, 0x10,
                                         0x03, 0x10}));
}

// A byte block of INT32_MAX bytes after a single data read: every index
// below the count and none past it. The buffer ends where a page that
// cannot be written begins, so one byte too many ends the test.
TEST_F(Calls, ByteBlockOfNearlyTwoGigabytesStaysInItsBuffer) {
  constexpr int32_t kCount = INT32_MAX;
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  const size_t span = (static_cast<size_t>(kCount) + page - 1) / page * page;
  void* map = mmap(nullptr, span + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(map, MAP_FAILED);
  char* const area = static_cast<char*>(map);
  ASSERT_EQ(mprotect(area + span, page, PROT_NONE), 0);
  auto* const buffer = reinterpret_cast<uint8_t*>(area + span - static_cast<size_t>(kCount));
  const int32_t base = start(one_board("VX-424"));
  WriteByte(base, 0x00, 0);
  ReadByte(base, 0x06);
  ReadByte(base, 0x00);  // the low byte of the one sample: the block begins with its high byte
  ReadByteBlock(base, 0x00, kCount, buffer);
  EXPECT_EQ(buffer[0], 0x00) << "the high byte of 0x0000";
  EXPECT_EQ(buffer[1], 0xFF) << "then an empty FIFO";
  EXPECT_EQ(buffer[kCount - 1], 0xFF);
  munmap(map, span + page);
}

// The driver serves the thread that called it first. Another thread's calls
// get the answers of the table below and change nothing; stderr says so
// once.
TEST_F(Calls, ASecondThreadIsRefusedAndChangesNothing) {
  const int32_t base = start(one_board("VX-426"));
  WriteWord(base, 0x00, 0);
  ReadWord(base, 0x0C);  // one sample in the FIFO
  const uint64_t clock = Regio_Clock_ns(0);
  testing::internal::CaptureStderr();
  struct Answers {
    int32_t open, start, stop, close, read_word, read_byte;
    uint16_t block[2];
    uint32_t tick;
    uint64_t clock;
  } a{};
  std::thread other([&] {
    int32_t devices[REGIO_SLOTS];
    int32_t io_base = 0;
    a.open = Open_Driver(devices);
    a.start = Start_Driver(0, 2, &io_base);
    a.read_word = ReadWord(base, 0x00);
    a.read_byte = ReadByte(base, 0x0A);
    WriteWord(base, 0x0E, 0);
    ReadWordBlock(base, 0x00, 2, a.block);
    a.tick = Regio_Tick_ms();
    a.clock = Regio_Clock_ns(1'000'000);
    a.stop = Stop_Driver(base);
    a.close = Close_Driver();
  });
  other.join();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(a.open, 6);
  EXPECT_EQ(a.start, 6);
  EXPECT_EQ(a.stop, 6);
  EXPECT_EQ(a.close, 6);
  EXPECT_EQ(a.read_word, 0xFFFF);
  EXPECT_EQ(a.read_byte, 0xFF);
  EXPECT_EQ(a.block[0], 0xFFFF);
  EXPECT_EQ(a.block[1], 0xFFFF);
  EXPECT_EQ(a.tick, 0u);
  EXPECT_EQ(a.clock, 0u);
  EXPECT_EQ(err,
            "regio32: a call from another thread was refused: the driver serves the thread that called it first\n");
  EXPECT_EQ(Regio_Clock_ns(0), clock) << "no virtual time spent";
  EXPECT_EQ(ReadWord(base, 0x0A) & 0xFF, 0x83) << "still started, the sample still there";
  EXPECT_EQ(ReadWord(base, 0x00), 0x0000);
}

// After Close_Driver the next caller, whichever thread, is served.
TEST_F(Calls, AfterCloseAnotherThreadMayOpen) {
  start(one_board("VX-426"));
  ASSERT_EQ(Close_Driver(), 0);
  int32_t result = -100;
  std::thread other([&] {
    int32_t devices[REGIO_SLOTS];
    result = Open_Driver(devices);
    Close_Driver();
  });
  other.join();
  EXPECT_EQ(result, 0);
}

// Two threads at once, one of them reopening the bench as fast as it can:
// the owner's reads stay its own, and nothing crashes.
TEST_F(Calls, TwoThreadsAtOnceDoNotCrash) {
  const int32_t base = start(one_board("VX-426"));
  testing::internal::CaptureStderr();
  std::atomic<bool> done{false};
  std::thread other([&] {
    int32_t devices[REGIO_SLOTS];
    uint16_t words[64];
    while (!done) {
      Open_Driver(devices);
      ReadWordBlock(base, 0x00, 64, words);
      Close_Driver();
    }
  });
  for (int i = 0; i < 200'000; ++i) {
    WriteWord(base, 0x00, 1);
    ReadWord(base, 0x0C);
    ASSERT_EQ(ReadWord(base, 0x00), static_cast<int32_t>(((i & 0xF) << 12) | 0)) << i;
    ASSERT_EQ(ReadWord(base, 0x00), static_cast<int32_t>(((i & 0xF) << 12) | 1)) << i;
  }
  done = true;
  other.join();
  testing::internal::GetCapturedStderr();
}

// An access to an offset its layout has no register at (in that direction)
// is marked in the trace; an offset the layout has but the model leaves
// empty is not.
TEST_F(Calls, TraceMarksAnOffsetTheLayoutLacks) {
  ASSERT_EQ(open("[[board]]\nslot = 0\nmodel = \"VX-424\"\n[[board]]\nslot = 1\nmodel = \"VX-426\"\n"
                 "[[board]]\nslot = 2\nmodel = \"DX-510\"\n",
                 true),
            0);
  int32_t base = 0;
  for (int32_t slot = 0; slot < 3; ++slot) ASSERT_EQ(Start_Driver(slot, 2, &base), 0);
  ReadByte(0xD000, 0x03);      // the byte map's sampling control: write only
  WriteByte(0xD000, 0x06, 1);  // its manual sampling register: read only
  ReadByte(0xD000, 0x0C);      // a twin register: the VX-424 leaves it empty
  ReadByte(0xD000, 0x100);     // past the window
  ReadWord(0xD100, 0x02);      // nothing there on the word map
  WriteWord(0xD100, 0x16, 1);  // the switch: read only
  ReadWord(0xD100, 0x1E);      // the twin register: the VX-426 leaves it empty
  ReadWord(0xD200, 0x12);      // the DX-510's sampling register: write only
  uint16_t words[2];
  ReadWordBlock(0xD100, 0x04, 2, words);
  const std::string trace = trace_text();
  EXPECT_NE(trace.find("ReadByte(0xd000, 0x03) = 0xff (no register)\n"), std::string::npos) << trace;
  EXPECT_NE(trace.find("WriteByte(0xd000, 0x06, 0x1) (no register)\n"), std::string::npos) << trace;
  EXPECT_NE(trace.find("ReadByte(0xd000, 0x0c) = 0xff\n"), std::string::npos) << trace;
  EXPECT_NE(trace.find("ReadByte(0xd000, 0x100) = 0xff (no register)\n"), std::string::npos) << trace;
  EXPECT_NE(trace.find("ReadWord(0xd100, 0x02) = 0xffff (no register)\n"), std::string::npos) << trace;
  EXPECT_NE(trace.find("WriteWord(0xd100, 0x16, 0x1) (no register)\n"), std::string::npos) << trace;
  EXPECT_NE(trace.find("ReadWord(0xd100, 0x1e) = 0xffff\n"), std::string::npos) << trace;
  EXPECT_NE(trace.find("ReadWord(0xd200, 0x12) = 0xffff (no register)\n"), std::string::npos) << trace;
  EXPECT_NE(trace.find("ReadWordBlock(0xd100, 0x04, 2) (no register)\n"), std::string::npos) << trace;
}

}  // namespace
