// A file name for one test's scratch file, unique to the test and to this process, so the same
// test run at once by two test processes (such as one per simulator backend) never shares it.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

namespace test {

inline std::string scratch_file(const std::string& prefix, const std::string& extension) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name)
        if (c == '/') c = '_';
    return ::testing::TempDir() + prefix + name + "." + std::to_string(getpid()) + extension;
}

}  // namespace test
