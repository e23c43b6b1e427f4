// The tests' build keeps the runtime's assertions on (PINBOUNCE_ASSERTIONS in CMakeLists.txt),
// so that an assertion reached by any test fails it.
#include <gtest/gtest.h>

#include "pb/core/Engine.h"
#include "pb/core/GameObject.h"

namespace {

TEST(Assertions, TheTestsAreBuiltWithoutNDEBUG) {
#ifdef NDEBUG
    FAIL() << "NDEBUG is defined: the tests' build has its assertions off";
#endif
}

// A layer outside 0 to 31 is a bug of the caller; the runtime's library stops on it.
TEST(AssertionsDeathTest, TheRuntimesAssertionsStopTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    pb::Engine engine;
    pb::GameObject* go = engine.createObject("layered");
    EXPECT_DEATH(go->setLayer(32), "layer < 32");
}

}  // namespace
