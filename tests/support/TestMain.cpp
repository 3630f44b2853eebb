// Every test program starts like the runtime does: the layers' hooks are in
// place before any test registers or runs game code, and each suite starts
// as a run of the program does, with what earlier runs left reset by the
// runtime itself.
#include <gtest/gtest.h>

#include "run/LayerHooks_Install.h"
#include "run/RunState.h"

namespace {

class RunStatePerSuite : public testing::EmptyTestEventListener {
    void OnTestSuiteStart(const testing::TestSuite&) override { ResetRunState(); }
    void OnTestSuiteEnd(const testing::TestSuite&) override { ResetRunState(); }
};

}  // namespace

int main(int argc, char** argv) {
    InstallLayerHooks();
    // A suite's tests share one process, and the application's audio and
    // window threads may still run when a death test starts: the child runs
    // the program again up to that test instead of forking this one.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new RunStatePerSuite);
    return RUN_ALL_TESTS();
}
