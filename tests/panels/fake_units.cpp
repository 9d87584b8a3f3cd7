/*
 * Fake unit libraries for the panel tests: each entry point appends its name and arguments to the
 * one FakeUnits object from fake(), and answers with the result set for that name, or 0. Getters
 * fill their output buffers from the fake's version string and ad or da values only when that
 * answer means success. Both library tables hold the same common entry points, so one call log and
 * one set of results serve both.
 */
#include "fake_units.h"

#include <algorithm>
#include <cstring>

namespace panels::testing {
namespace {

// Every entry point goes through here, so calls keeps the order of calls across both libraries; a
// name with no set result answers 0.
int32_t record(const char* function, std::vector<int32_t> args) {
  fake().calls.push_back({function, std::move(args)});
  const auto it = fake().results.find(function);
  return it == fake().results.end() ? 0 : it->second;
}

void copy_version(char* buffer, int32_t len) {
  const std::string& v = fake().version;
  // Copies the version with its terminator, at most len bytes: "1.2" with len 10 copies 4 bytes.
  const std::size_t n = std::min(v.size() + 1, static_cast<std::size_t>(len));
  std::memcpy(buffer, v.c_str(), n);
}

int32_t UNIT_CALL OpenDriver() { return record("OpenDriver", {}); }
int32_t UNIT_CALL CloseDriver() { return record("CloseDriver", {}); }
int32_t UNIT_CALL Get_Libver(char* Dll_Ver, int32_t len) {
  const int32_t ret = record("Get_Libver", {len});
  if (ret == 0) copy_version(Dll_Ver, len);
  return ret;
}
int32_t UNIT_CALL Get_Firmver(int32_t RotSw, char* F_Ver, int32_t len) {
  const int32_t ret = record("Get_Firmver", {RotSw, len});
  if (ret == 0) copy_version(F_Ver, len);
  return ret;
}
int32_t UNIT_CALL Get_Din(int32_t RotSw) { return record("Get_Din", {RotSw}); }
int32_t UNIT_CALL Get_DoutMon(int32_t RotSw) { return record("Get_DoutMon", {RotSw}); }
int32_t UNIT_CALL Set_Dout(int32_t RotSw, int32_t state) { return record("Set_Dout", {RotSw, state}); }
int32_t UNIT_CALL Set_AdCode(int32_t RotSw, int32_t code) { return record("Set_AdCode", {RotSw, code}); }
int32_t UNIT_CALL Set_ScanSpeed(int32_t RotSw, int32_t speed) { return record("Set_ScanSpeed", {RotSw, speed}); }
int32_t UNIT_CALL Set_MultiScan(int32_t RotSw, int32_t AveNum) { return record("Set_MultiScan", {RotSw, AveNum}); }
int32_t UNIT_CALL Get_AdValue(int32_t RotSw, int32_t CH, int16_t* AdVal) {
  const int32_t ret = record("Get_AdValue", {RotSw, CH});
  // CH is clamped to 0..8: CH 3 copies ad[0..2], CH 12 copies eight values, a negative CH none; a
  // negative answer leaves AdVal untouched.
  if (ret >= 0) std::copy(fake().ad, fake().ad + std::clamp(CH, 0, 8), AdVal);
  return ret;
}
int32_t UNIT_CALL Set_DaCode(int32_t RotSw, int32_t code) { return record("Set_DaCode", {RotSw, code}); }
int32_t UNIT_CALL Set_DaValue(int32_t RotSw, int32_t CH, const int16_t* Da_Val) {
  // Four values are read whatever CH says, and are stored before the call is logged.
  std::copy(Da_Val, Da_Val + 4, fake().da_written);
  return record("Set_DaValue", {RotSw, CH, Da_Val[0], Da_Val[1], Da_Val[2], Da_Val[3]});
}
int32_t UNIT_CALL Get_DaValue(int32_t RotSw, int32_t CH, int16_t* DaVal) {
  const int32_t ret = record("Get_DaValue", {RotSw, CH});
  // Same as Get_AdValue, clamped to 0..4 from da.
  if (ret >= 0) std::copy(fake().da, fake().da + std::clamp(CH, 0, 4), DaVal);
  return ret;
}

}  // namespace

// Built on first use; its calls and results live on across tests.
FakeUnits& fake() {
  static FakeUnits units;
  return units;
}

// The common entry points are the same functions for both tables; only the prefix and the
// unit-specific ones differ.
const Qai8Library kFakeQai8 = {
    {"Qai8_", OpenDriver, CloseDriver, Get_Libver, Get_Firmver, Get_Din, Get_DoutMon, Set_Dout},
    Set_AdCode,
    Set_ScanSpeed,
    Set_MultiScan,
    Get_AdValue,
};
const Qao4Library kFakeQao4 = {
    {"Qao4_", OpenDriver, CloseDriver, Get_Libver, Get_Firmver, Get_Din, Get_DoutMon, Set_Dout},
    Set_DaCode,
    Set_DaValue,
    Get_DaValue,
};

}  // namespace panels::testing
