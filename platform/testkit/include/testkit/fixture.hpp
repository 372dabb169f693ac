// GoogleTest fixture: every test runs on its own fresh emulated machine.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include <testkit/machine.hpp>

namespace testkit {

class MachineTest : public ::testing::Test {
protected:
    void SetUp() override { machine_ = std::make_unique<ScopedMachine>(); }
    void TearDown() override { machine_.reset(); }
    ScopedMachine& Machine() { return *machine_; }

private:
    std::unique_ptr<ScopedMachine> machine_;
};

} // namespace testkit
