/*
 * Throws an EInOutError, catches it by its Exception base, and checks that message and code
 * survive.
 */
#include "platform/dos/sysutils.h"
#include <gtest/gtest.h>

TEST(Exceptions, CarryMessageAndDosCode)
{
    try {
        throw EInOutError(3, "Path not found: c:\\nowhere");
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Path not found: c:\\nowhere");
        EXPECT_EQ(dynamic_cast<const EInOutError&>(e).ErrorCode, 3);
    }
}
