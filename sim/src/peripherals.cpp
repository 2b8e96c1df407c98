// The on-chip peripheral models every simulated chip carries, beside its ports, core timer and
// system registers. One line per model.
#include "sim/adc.h"
#include "sim/chip.h"
#include "sim/flash.h"
#include "sim/i2c.h"
#include "sim/pin_select.h"
#include "sim/spi.h"
#include "sim/uart.h"

namespace sim {

void attach_peripherals(Chip& chip) {
    chip.add<PinSelect>();
    chip.add<UartModel>(1);
    chip.add<UartModel>(2);
    chip.add<SpiModel>(1);
    chip.add<SpiModel>(2);
    chip.add<I2cModel>(1);
    chip.add<I2cModel>(2);
    chip.add<Adc>();
    chip.add<Flash>();
}

}  // namespace sim
