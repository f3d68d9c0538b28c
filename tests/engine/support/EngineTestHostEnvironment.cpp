// Installs the test host once for the whole program. Kept apart from the
// host, so that only the programs that link the library whole (the engine's
// own tests) get it, and a program that uses the host for some tests alone
// (the SDK's) keeps the SDK's.
#include <gtest/gtest.h>

#include "tests/engine/support/EngineTestHost.h"

namespace mapengine::test {
namespace {

class EngineTestHostEnvironment : public ::testing::Environment {
public:
  void SetUp() override { SetEngineHost(&EngineTestHost::Shared()); }
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new EngineTestHostEnvironment);

}  // namespace
}  // namespace mapengine::test
