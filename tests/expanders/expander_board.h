// The board of the expander driver tests: two chips of one kind on I2C2, U2 with its address
// pins at 0 and U3 with them at 7, and the bus opened and clocked by the driver's initialise.
#pragma once
#include "i2c_board.h"

template <class Model, void (*initialize)(__u_int16)>
class ExpanderBoard : public test::I2cDriverBoard {
protected:
    ExpanderBoard() : I2cDriverBoard({.budget_seconds = 2.0}) {}
    void SetUp() override {
        I2cDriverBoard::SetUp();
        initialize(100);
        bus.clear_log();
    }

    Model& u2 = bus.attach<Model>("U2", 0);
    Model& u3 = bus.attach<Model>("U3", 7);
};
