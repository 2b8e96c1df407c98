// Writes 0xAA to memory address 0x10 of the EEPROM at control byte 0xA0 on I2C2, reads it back
// after the write cycle and shows the outcome once: RA0 lit if the byte reads back, RA1 if not.
#include "i2c_eeprom.h"
#include "norvo_delay.h"
#include "pic32mx_hw.h"
#include "pic_32_bits_module_io.h"

int main(void) {
    __u_int8 EEPROM_address = 0xA0;  // 7-bit address 0x50, address pins at 0
    __u_int16 memory_address = 0x10;
    __u_int8 write_data = 0xAA;
    __u_int8 read_data = 0;  // kept when the read fails, so a missing EEPROM shows as a mismatch

    IO_set_all_ports_as_inputs();
    IO_set_port_direction(1, 0);  // port A: the LEDs
    I2C_EEPROM_initialize(100);
    // Only the byte read back decides: the statuses are not looked at.
    (void)I2C_EEPROM_write_byte(EEPROM_address, memory_address, write_data);
    delay_ms(10);  // the EEPROM's internal write cycle
    (void)I2C_EEPROM_read_byte(EEPROM_address, memory_address, &read_data);
    if (read_data == write_data)
        IO_write_port(1, 1);  // RA0
    else
        IO_write_port(1, 2);  // RA1
    hw::idle_forever();
}
