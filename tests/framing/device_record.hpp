// The printer's stored device record edited for a test (testkit::EditDeviceRecord), and the places of the
// description's installable options in it.
#pragma once

#include <gtest/gtest.h>

#include <testkit/device_record.hpp>
#include <testkit/machine.hpp>

#include <windows.h>
#include <winspool.h>

#include <functional>
#include <string>
#include <vector>

#include <drvrecords.h>

namespace framingtest {

// The device option items of the description, in its order.
constexpr int kOpMachineSlot = 0;
constexpr int kDuplexSlot = 8;
constexpr int kHddSlot = 15;
constexpr int kUserAuthSlot = 18;
constexpr int kAccountTrackSlot = 19;

inline void StoreDeviceOptions(testkit::ScopedMachine& machine, std::u16string queue,
                               const std::function<void(DEVOPTION*)>& edit) {
    std::string error = testkit::EditDeviceRecord(machine, std::move(queue), edit);
    ASSERT_TRUE(error.empty()) << error;
}

} // namespace framingtest
