// Sends the temperature, the pressure in kPa and the humidity of a BME280 at 0x76, with two
// decimals, and whether the chip gives its identity, on UART1 (TX on RB15, 19200 baud at the
// 16 MHz peripheral clock): one forced measurement per pass, half a second apart. Each value line
// ends with two carriage returns and no line feed; each pass begins with a backspace. RC8 lights
// while the identity is right; RC9 changes state every pass.
#include "bme280.h"
#include "norvo_delay.h"
#include "norvo_utilities.h"
#include "pic32mx_sfr.h"
#include "pic_32_bits_module_io.h"
#include "pic_32_bits_module_uart.h"

static constexpr sfr::Field RC8{8}, RC9{9};

static void end_value_line(void) {
    UART1_write_byte(0x0D);
    UART1_write_byte(0x0D);
}

int main(void) {
    __u_int8 device_ID = 0;
    __s_int32 temperature = 0;
    __u_int32 pressure = 0;
    __u_int32 humidity = 0;
    __u_int8 buffer[10];
    IO_set_all_ports_as_inputs();
    BME280_initialize(0x76, 100);
    sfr::PORT_C.TRIS.put(RC9, 0);
    sfr::PORT_C.TRIS.put(RC8, 0);
    sfr::PORT_C.LAT.put(RC9, 0);
    sfr::PORT_C.LAT.put(RC8, 0);
    UART1_open(51);  // 19200 baud
    for (;;) {
        BME280_trigger_new_measure(0x76);
        while (BME280_is_conversion_running(0x76)) {
        }
        delay_ms(500);
        UART1_write_byte(0x08);
        UART1_write_message("Temperature: ");
        BME280_get_temperature(0x76, &temperature);
        Norvo_float_to_string(buffer, static_cast<float>(static_cast<float>(temperature) / 100.0), 2);
        UART1_write_string(buffer);
        UART1_write_message(" ");
        UART1_write_message("C");
        end_value_line();
        UART1_write_message("Pressure: ");
        BME280_get_pressure(0x76, &pressure);
        Norvo_float_to_string(buffer, static_cast<float>(static_cast<float>(pressure) / 1000.0), 2);
        UART1_write_string(buffer);
        UART1_write_message(" kPa");
        end_value_line();
        UART1_write_message("Humidity: ");
        BME280_get_humidity(0x76, &humidity);
        Norvo_float_to_string(buffer, static_cast<float>(static_cast<float>(humidity) / 1024.0), 2);
        UART1_write_string(buffer);
        UART1_write_message(" ");
        UART1_write_message("%");
        end_value_line();
        UART1_write_message("Device : ");
        BME280_get_device_ID(0x76, &device_ID);
        if (device_ID == 0x60) {
            UART1_write_message("BME280");
            sfr::PORT_C.LAT.put(RC8, 1);
        } else {
            UART1_write_message("Unknown");
            sfr::PORT_C.LAT.put(RC8, 0);
        }
        sfr::PORT_C.LAT.put(RC9, !sfr::PORT_C.LAT.test(RC9));
    }
}
