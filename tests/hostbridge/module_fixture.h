// The fixture module, loaded once per test binary.
#pragma once

#include <gtest/gtest.h>

#include "commands.h"
#include "testhost.h"

namespace kestrel::moduletest {

inline testhost::Module& fixtureModule() {
  static testhost::Module* m = new testhost::Module(testhost::TestModulePath());
  return *m;
}

inline constexpr int32_t kPlain = 0;
inline constexpr int32_t kFull = 1;

// setParamNormalized on the controller face (how the tests steer the fixture).
inline vst3::tresult command(testhost::Instance& in, uint32_t id, int code) {
  return in.e().setParamNormalized(in.controller(), id, testplugin::Command(code));
}

// The fixture's traced call i ("<method>:<arg>"), or "" past the end.
inline std::string traced(testhost::Instance& in, int i) {
  char16_t s[128] = {};
  if (in.e().getParamStringByValue(in.controller(), testplugin::kTraceParam, testplugin::Command(i),
                                   s) != vst3::kResultOk) {
    return "";
  }
  std::string out;
  for (int k = 0; k < 128 && s[k] != 0; ++k) out += static_cast<char>(s[k]);
  return out;
}

}  // namespace kestrel::moduletest
