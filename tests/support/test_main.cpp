// The GoogleTest program of every library's tests.
#include <gtest/gtest.h>

#include <clocale>

int main(int argc, char** argv)
{
    // A user's decimal comma must not leak into the files: run every test under one.
    std::setlocale(LC_ALL, "");
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
