#pragma once
// A temporary tree mapped to drives c: and d: through PIXMORPH_DRIVES, with the drive table
// read again for each test and the process's working directory put back afterwards.
#include "platform/dos/drives.h"
#include "support/testutil.h"

#include "platform/dos/sysutils.h"

#include <climits>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <unistd.h>

// The DOS error code f raises, 0 when it raises none.
inline int errorCodeOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const EInOutError& e) {
        return e.ErrorCode;
    }
    return 0;
}

class DosTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        char cwd[PATH_MAX];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        oldCwd_ = cwd;
        tmp.mkdir("c");
        tmp.mkdir("d");
        useDrives("c=" + tmp / "c" + ";d=" + tmp / "d");
        // Start from a known place: the working directory outside every drive means c:\.
        ASSERT_EQ(chdir(tmp.path().c_str()), 0);
        ReloadDriveTable();
    }
    void TearDown() override
    {
        env_.reset();
        EXPECT_EQ(chdir(oldCwd_.c_str()), 0);
        ReloadDriveTable();
    }
    void useDrives(const std::string& table)
    {
        env_.reset();
        env_ = std::make_unique<testutil::ScopedEnv>("PIXMORPH_DRIVES", table);
        ReloadDriveTable();
    }
    std::string host(const std::string& rel) const { return tmp / rel; }

    testutil::TempDir tmp;

private:
    std::unique_ptr<testutil::ScopedEnv> env_;
    std::string oldCwd_;
};
