// I2C1 slave at 7-bit address 0x53: shows every data byte a master writes on RB0-RB3.
#include "pic32mx_sfr.h"
#include "pic_32_bits_module_i2c.h"
#include "pic_32_bits_module_io.h"

int main(void) {
    __u_int8 address;
    __u_int8 data;
    IO_set_all_ports_as_inputs();
    IO_set_port_direction(2, 0xFFF0);  // RB0-RB3 outputs
    I2C1_set_slave_address(0x53);      // the master's control byte 0xA6 shifted right by one
    I2C1_open(6);
    for (;;) {
        // The hardware acknowledges the address and the data byte; reading I2C1RCV empties the
        // receive buffer for the next one.
        while (!sfr::I2C1.STAT.test(sfr::I2CSTAT_::RBF)) {
        }
        address = static_cast<__u_int8>(sfr::I2C1.RCV.read());
        (void)address;
        if (!sfr::I2C1.STAT.test(sfr::I2CSTAT_::R_W)) {
            while (!sfr::I2C1.STAT.test(sfr::I2CSTAT_::RBF)) {
            }
            data = static_cast<__u_int8>(sfr::I2C1.RCV.read());
            IO_write_port(2, data);
        }
        while (!sfr::I2C1.STAT.test(sfr::I2CSTAT_::P)) {
        }
    }
}
