// A harness-driven device in a test: a line that fails fails the test with the
// harness's message.
#pragma once

#include <gtest/gtest.h>

#include "support/HarnessDevice.h"

namespace quenlit::test {

class ShellDevice : public HarnessDevice {
public:
    using HarnessDevice::HarnessDevice;

    void Run(std::initializer_list<std::string> lines) {
        std::string failed = Try(lines);
        ASSERT_EQ(failed, "");
    }
};

}  // namespace quenlit::test
