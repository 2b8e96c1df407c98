// The board of the expander driver tests: two chips of one kind on I2C2, U2 with its address
// pins at 0 and U3 with them at 7.
#pragma once
#include "i2c2_driver_board.h"

template <class Model, void (*initialize)(__u_int16)>
class ExpanderBoard : public test::I2c2DriverBoard<initialize> {
protected:
    Model& u2 = this->bus.template attach<Model>("U2", 0);
    Model& u3 = this->bus.template attach<Model>("U3", 7);
};
