// MAX6675 driver: one chip-select frame of two bytes per query on SPI1, and the fields of the
// converter's output word.
#include "max6675.h"

#include "norvo_delay.h"
#include "pic32mx_sfr.h"
#include "pic_32_bits_module_spi.h"

namespace max6675 {

constexpr sfr::IoPin CS = sfr::io_pin(MAX6675_CS_pin);
constexpr __u_int8 SPI_MODE = 1;
constexpr __u_int16 AFTER_READ_MS = 50;

constexpr unsigned TEMPERATURE_SHIFT = 3;
constexpr float CELSIUS_PER_COUNT = 0.25f;
constexpr __u_int16 OPEN_THERMOCOUPLE = 0x0004;
constexpr __u_int16 DEVICE_ID = 0x0002;

__u_int16 whole_degrees(__u_int16 word) {
    return static_cast<__u_int16>(static_cast<float>(word >> TEMPERATURE_SHIFT) * CELSIUS_PER_COUNT);
}

bool identifies_converter(__u_int16 word) { return (word & DEVICE_ID) == 0; }

bool probe_attached(__u_int16 word) { return (word & OPEN_THERMOCOUPLE) == 0; }

}  // namespace max6675

using max6675::CS;

void MAX6675_initialize(__u_int8 clock) {
    // Latch first, so that the pin goes straight to its idle level when it becomes an output.
    CS.port.LAT.set(CS.mask());
    CS.port.TRIS.clr(CS.mask());
    SPI1_mode(max6675::SPI_MODE);
    SPI1_baudrate(clock);
    SPI1_open(SPI_master);
}

__u_int16 MAX6675_read_register(void) {
    // Chip select low stops the conversion under way and presents the last result; high again
    // starts the next conversion.
    CS.port.LAT.clr(CS.mask());
    const __u_int8 high = SPI1_read_byte();
    const __u_int8 low = SPI1_read_byte();
    CS.port.LAT.set(CS.mask());
    delay_ms(max6675::AFTER_READ_MS);
    return static_cast<__u_int16>((high << 8) | low);
}

__u_int16 MAX6675_read_temperature(void) { return max6675::whole_degrees(MAX6675_read_register()); }

__u_int8 MAX6675_is_connected(void) { return max6675::identifies_converter(MAX6675_read_register()) ? 1 : 0; }

__u_int8 MAX6675_is_probe_connected(void) { return max6675::probe_attached(MAX6675_read_register()) ? 1 : 0; }
