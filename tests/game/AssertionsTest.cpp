// The tests' build keeps the game's assertions on (PINBOUNCE_ASSERTIONS in CMakeLists.txt), so
// that an assertion reached by any test fails it.
#include <gtest/gtest.h>

#include "PlaySceneFixture.h"

namespace {

TEST(Assertions, TheTestsAreBuiltWithoutNDEBUG) {
#ifdef NDEBUG
    FAIL() << "NDEBUG is defined: the tests' build has its assertions off";
#endif
}

// Asking for a ball of level 11 is a bug of the caller; the game's library stops on it.
using AssertionsDeathTest = gametest::PlayScene;

TEST_F(AssertionsDeathTest, TheGamesAssertionsStopTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    BallThrower* balls = thrower();
    ASSERT_TRUE(balls);
    EXPECT_DEATH(balls->CreateBall(1, 11), "balls have levels 1 to 10");
}

}  // namespace
