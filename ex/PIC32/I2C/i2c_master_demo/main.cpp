// I2C1 master: while exactly one button is held, sends its code (RB4 1, RB5 2, RB3 4, RB7 8) to
// the slave at 7-bit address 0x53, one transaction per pass, as fast as the bus allows.
#include "pic32mx_sfr.h"
#include "pic_32_bits_module_i2c.h"
#include "pic_32_bits_module_io.h"

// The buttons pull their pins low. RB6, the usual pin of code 4, is no port pin on the
// PIC32MX220F032B: that button sits on RB3.
static const port_size buttons = 0x00B8;  // RB3, RB4, RB5, RB7

static __u_int8 button_code(void) {
    switch (sfr::PORT_B.PORT.read() & buttons) {
        case 0x00A8: return 1;  // RB4
        case 0x0098: return 2;  // RB5
        case 0x00B0: return 4;  // RB3
        case 0x0038: return 8;  // RB7
        default: return 0;      // none, or more than one
    }
}

// START, the control byte 0xA6, the data byte, STOP. A byte refused because the module was busy
// is written again; a slave that refuses its address gets no data byte.
static void write_data(__u_int8 data) {
    __u_int8 dummy_read;
    __s_int8 result;
    I2C1_wait_bus_IDLE();
    I2C1_start_bit();
    dummy_read = static_cast<__u_int8>(sfr::I2C1.RCV.read());
    while ((result = I2C1_write_byte(0xA6)) == -1) {
        dummy_read = static_cast<__u_int8>(sfr::I2C1.RCV.read());
        I2C1_reset_write_collision_flag();
    }
    (void)dummy_read;
    if (result == 0) {
        while (I2C1_write_byte(data) == -1) {
        }
    }
    I2C1_wait_bus_IDLE();
    I2C1_stop_bit();
}

int main(void) {
    IO_set_all_ports_as_inputs();
    IO_enable_pull_up_resistors(2, buttons);
    I2C1_baud_rate(400);  // this image's speed setting writes the fixed divider whatever is asked
    I2C1_open(I2C_slew_rate_on);
    for (;;) {
        __u_int8 code = button_code();
        if (code != 0) write_data(code);
    }
}
