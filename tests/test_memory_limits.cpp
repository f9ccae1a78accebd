// The platform layer's judgement of the memory a program may have, and its background thread
// without room for one (POSIX limits and processes).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "board/platform.h"
#include "test_util.h"

namespace {

namespace fs = std::filesystem;

// A control-group tree of its own: each file holds what the kernel would write.
class ControlGroups : public testing::Test {
  protected:
    fs::path Root;
    void SetUp() override {
        Root = fs::temp_directory_path() / ("vexil-cgroup-" + std::to_string(getpid()));
        fs::remove_all(Root);
    }
    void TearDown() override { fs::remove_all(Root); }
    void Put(const std::string& file, const std::string& text) {
        fs::create_directories((Root / file).parent_path());
        std::ofstream(Root / file) << text;
    }
};

TEST_F(ControlGroups, InnermostLimitAndTheGroupsAroundIt) {
    Put("memory.max", "max\n");
    Put("user/memory.max", "5368709120\n");
    Put("user/game/memory.max", "max\n");
    Put("memory/memory.limit_in_bytes", "9223372036854771712\n");
    Put("memory/box/memory.limit_in_bytes", "1073741824\n");
    const std::string root = Root.string();
    struct TCase {
        const char* Text;
        uint64_t Limit;
    };
    const TCase cases[] = {
        {"0::/user/game\n", 5368709120},           // the parent's limit holds inside
        {"0::/\n", UINT64_MAX},                    // "max" is no limit
        {"0::/elsewhere\n", UINT64_MAX},           // a group not mounted here
        {"4:memory:/box\n1:cpu:/\n", 1073741824},  // the older hierarchy, by its controller
        {"4:cpu,memory:/box\n", 1073741824},       // among others
        {"4:cpuset:/box\n", UINT64_MAX},           // no memory controller
        {"0::/user\n4:memory:/box\n", 1073741824}, // both: the smaller
        {"", UINT64_MAX},
        {"garbage\n", UINT64_MAX},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(ControlGroupMemoryLimit(c.Text, root), c.Limit) << c.Text;
}

// A child's exit status when the address-space limit did not take: an emulator such as
// qemu-user keeps the limit for itself and the program never sees it.
constexpr int LimitNotApplied = 77;

// Sets the address-space limit in a forked child; false when it did not take.
bool LimitAddressSpace(rlim_t bytes) {
    const rlimit space{bytes, bytes};
    rlimit now{};
    return setrlimit(RLIMIT_AS, &space) == 0 && getrlimit(RLIMIT_AS, &now) == 0 &&
           now.rlim_cur == bytes;
}

// The address-space limit counts (the engine was killed clearing tables it had been given).
TEST(MemoryLimits, AddressSpaceLimitCounts) {
    if (SlowBuild) GTEST_SKIP() << "a sanitizer needs more address space than any limit";
    const pid_t child = fork();
    if (child == 0) {
        if (!LimitAddressSpace(rlim_t(3) << 30)) _exit(LimitNotApplied);
        _exit(MemoryLimit() <= uint64_t(3) << 30 ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == LimitNotApplied)
        GTEST_SKIP() << "the address-space limit does not reach this program";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

void Nothing() {}

// Without room for a thread's stack the thread is refused, not thrown about.
TEST(Thread, RefusedWithoutAddressSpace) {
    if (SlowBuild) GTEST_SKIP() << "a sanitizer needs more address space than any limit";
    const pid_t child = fork();
    if (child == 0) {
        std::ifstream statm("/proc/self/statm");
        uint64_t pages = 0;
        statm >> pages;
        const rlim_t room = rlim_t(pages * uint64_t(sysconf(_SC_PAGE_SIZE))) + (rlim_t(1) << 20);
        if (!LimitAddressSpace(room)) _exit(LimitNotApplied);
        _exit(StartDetachedThread(Nothing) ? 1 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << "signal " << WTERMSIG(status);
    if (WEXITSTATUS(status) == LimitNotApplied)
        GTEST_SKIP() << "the address-space limit does not reach this program";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(StartDetachedThread(Nothing));
}

} // namespace
