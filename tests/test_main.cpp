// Every test binary's main: the tests, and every program they start, run
// in a home of their own, whatever HOME the binary was given.

#include <gtest/gtest.h>

#include "private_home.h"

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    const PrivateHome home;
    return RUN_ALL_TESTS();
}
