#include <gtest/gtest.h>

#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>

#include <cerrno>
#include <cstddef>
#include <iterator>
#include <string>
#include <thread>

#include "platform/linux/folder_entries.h"
#include "temp_tree.h"

namespace korvelin {
namespace {

// From now on every read of a folder's entries by the calling thread fails with EIO, as a
// folder that changes under the reader can; other threads are not touched.
bool failFolderReadsOnThisThread() {
    sock_filter code[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_getdents64, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EIO),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(std::size(code)), code};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

TEST(FolderEntries, AFolderThatFailsPartWayEndsTheWalkWithoutThrowing) {
    test_support::TempTree tree;
    // More entries than one read of the folder brings, so that a later read is needed.
    constexpr int kEntries = 400;
    for (int i = 0; i < kEntries; ++i) test_support::TempTree::write(tree / (std::to_string(i) + std::string(200, 'x')), "");

    int seen = 0;
    bool armed = false;
    bool threw = false;
    std::thread([&] {
        try {
            for (const auto& entry : FolderEntries(tree.root())) {
                EXPECT_TRUE(entry.path().filename().string().ends_with("xxx"));
                if (seen++ == 0) armed = failFolderReadsOnThisThread();
            }
        } catch (...) {
            threw = true;
        }
    }).join();
    ASSERT_TRUE(armed);
    EXPECT_FALSE(threw);
    EXPECT_GT(seen, 1);
    EXPECT_LT(seen, kEntries);

    int all = 0;
    for (const auto& entry : FolderEntries(tree.root())) all += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(all, kEntries);
    EXPECT_EQ(FolderEntries(tree / "missing").begin(), FolderEntries(tree / "missing").end());
}

} // namespace
} // namespace korvelin
