// SPI1 and SPI2 as polled 8-bit masters or slaves. The module never drives a chip-select line:
// each caller selects its chip with a port pin of its own.
#ifndef PIC_32_BITS_MODULE_SPI_H
#define PIC_32_BITS_MODULE_SPI_H
#include "norvo_pin.h"
#include "norvo_types.h"

// SPI1's data input, which the module maps: RA8 on the 44-pin parts, RA1 on the 28-pin parts.
#if NORVO_PACKAGE_PINS == 44
inline constexpr norvo_pin SPI1_SDI_pin = {norvo_port_A, 8};
#else
inline constexpr norvo_pin SPI1_SDI_pin = {norvo_port_A, 1};
#endif

// Set the mode and the divisor first (the module off), then open. Every wait is an unbounded
// busy loop on a status bit: as master a byte takes eight clocks, as slave a read waits until
// the master has sent a byte.
// device_type: SPI_master, or any other value (SPI_slave) for a slave.
inline constexpr __u_int8 SPI_master = 1, SPI_slave = 2;
void SPI1_open(__u_int8 device_type);  // maps the pins, then master or slave
void SPI1_close(void);
void SPI1_baudrate(__u_int8 baudrate);          // SPI1BRG: Fsck = Fpb / (2 x (baudrate + 1))
void SPI1_mode(__u_int8 communication_mode);    // SPI mode 0 to 3; any other value changes nothing
__s_int8 SPI1_write_byte(__u_int8 byte_to_send);  // always 0; the byte received is discarded
__u_int8 SPI1_read_byte(void);                  // sends the edition's filler byte

void SPI2_open(__u_int8 device_type);
void SPI2_close(void);
void SPI2_baudrate(__u_int8 baudrate);
void SPI2_mode(__u_int8 communication_mode);
__s_int8 SPI2_write_byte(__u_int8 byte_to_send);
__u_int8 SPI2_read_byte(void);

#if NORVO_PACKAGE_PINS == 44
// Sends write_byte and returns the byte received at the same time (44-pin editions only).
__u_int8 SPI1_write_read_byte(__u_int8 write_byte);
__u_int8 SPI2_write_read_byte(__u_int8 write_byte);
#endif

#endif
