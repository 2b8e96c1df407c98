// For tests of the real-time clock models on their own: the model on I2C2 of a board of the
// clock examples' part, the second at which a flag of the chip first rises, the first second
// counted after power-up, and the script's power-up actions that the model refuses.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

#include "i2c_board.h"

namespace test {

template <class Model>
class ClockModelTest : public ModelTest<Model> {
protected:
    ClockModelTest() : ModelTest<Model>({.part = sim::Part::PIC32MX220F032B}) {}

    // The seconds of a run, one by one, after which `flag` of register `reg` is first seen set;
    // -1 if it is not within `seconds`.
    int first_flag(std::uint8_t reg, std::uint8_t flag, int seconds) {
        for (int s = 1; s <= seconds; ++s) {
            this->wait(1);
            if (this->master.read(reg) & flag) return s;
        }
        return -1;
    }

    // From power-up (0 s), the first second counts `first_second` s from now, not before.
    void expect_the_oscillator_to_start_after(double first_second, const char* what) {
        const std::string at_power_up = rtc.calendar();
        this->wait(first_second - 0.05);
        EXPECT_EQ(rtc.calendar(), at_power_up) << what << ": nothing counted yet";
        this->wait(0.1);
        EXPECT_NE(rtc.calendar(), at_power_up) << what << ": the first second";
    }

    struct RefusedAction {
        const char* what;
        const char* action;
        std::vector<std::string> args;
    };
    // Each action refused, with a message that names the clock and the action; it says "only at
    // 0 s" exactly when the time is the reason.
    void expect_power_up_actions_refused(std::initializer_list<RefusedAction> cases) {
        for (const RefusedAction& c : cases) {
            try {
                rtc.handle(c.action, c.args);
                ADD_FAILURE() << c.what << ": taken";
            } catch (const std::invalid_argument& e) {
                const std::string message = e.what();
                EXPECT_EQ(message.rfind(rtc.name() + ": " + c.action, 0), 0u) << c.what << ": " << message;
                EXPECT_EQ(message.find("only at 0 s") != std::string::npos, this->chip.now() != 0) << c.what << ": " << message;
            }
        }
    }

    Model& rtc = this->model;
};

}  // namespace test
