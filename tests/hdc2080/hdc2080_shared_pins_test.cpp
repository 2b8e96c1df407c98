// The HDC2080 on I2C1 beside the ST7036 on the example board's LCD connector, as in
// hdc2080_read_demo: RB8 and RB9 are SCL1 and SDA1 and also the display's R/W and RS. While I2C1
// is on it holds both pins, and a display access is a read cycle that stops the run; switched
// off, the pins are the port's again and carry R/W and RS, and switched on again the sensor
// answers while the display, its E low, ignores the bus traffic.
#include <gtest/gtest.h>

#include "hdc2080.h"
#include "i2c_board.h"
#include "lcd.h"
#include "pic_32_bits_module_i2c.h"
#include "pic_32_bits_module_io.h"
#include "sim/board.h"
#include "sim/devices/char_lcd.h"
#include "sim/devices/hdc2080.h"

namespace {

class Hdc2080BesideTheDisplay : public test::I2cDriverBoard {
protected:
    Hdc2080BesideTheDisplay() : I2cDriverBoard({.part = sim::Part::PIC32MX150F128D, .bus = 1, .budget_seconds = 5.0}) {}
    void SetUp() override {
        I2cDriverBoard::SetUp();
        LCD_initialize(20);
        HDC2080_initialize(0x40, 100);
    }

    sim::St7036& lcd = board.add<sim::St7036>("LCD", sim::example_board_lcd_wiring());
    sim::Hdc2080& sensor = bus.attach<sim::Hdc2080>("HDC2080", 0x40);
};

TEST_F(Hdc2080BesideTheDisplay, TheDisplayCannotBeWrittenWhileI2c1HoldsItsPins) {
    EXPECT_EQ(board.pins().owner(sim::pin("RB8")), "SCL1");
    EXPECT_EQ(board.pins().owner(sim::pin("RB9")), "SDA1");
    try {
        LCD_write_char('H');
        FAIL() << "a display access went through while I2C1 held R/W high";
    } catch (const sim::Stop& stop) {
        EXPECT_EQ(stop.reason, sim::Stop::Reason::fault);
        EXPECT_NE(stop.message.find("read cycle"), std::string::npos) << stop.message;
    }
}

TEST_F(Hdc2080BesideTheDisplay, BothWorkWithI2c1OffForTheDisplayAndOnForTheSensor) {
    for (int pass = 0; pass < 2; ++pass) {
        I2C1_close();
        EXPECT_FALSE(board.pins().owner(sim::pin("RB8"))) << "the port's again";
        EXPECT_FALSE(board.pins().owner(sim::pin("RB9")));
        LCD_home();
        LCD_write_message(pass == 0 ? "first" : "again");
        const std::size_t writes = lcd.writes().size();

        I2C1_open(I2C_slew_rate_on);
        __u_int16 id = 0;
        EXPECT_EQ(HDC2080_get_device_ID(0x40, &id), 0) << "pass " << pass;
        EXPECT_EQ(id, 0x07D0);
        EXPECT_EQ(HDC2080_trigger_new_measure(0x40), 0);
        EXPECT_EQ(lcd.writes().size(), writes) << "nothing latched while I2C1 ran";
    }
    EXPECT_EQ(lcd.line(1).substr(0, 5), "again");
    EXPECT_EQ(sensor.measurements() + (sensor.converting() ? 1 : 0), 2u);
}

}  // namespace
