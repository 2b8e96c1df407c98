// ST7565 graphic LCD driver of the Display_ API: each byte in its own chip-select frame on SPI1,
// A0 telling command from display data, and the frame buffer that mirrors the display RAM.
#include "glcd_st7565.h"
#include "display_common.inc"
#include "norvo_delay.h"
#include "pic32mx_sfr.h"
#include "pic_32_bits_module_spi.h"

namespace glcd_st7565 {

constexpr sfr::IoPin CS = sfr::io_pin(ST7565_CS_pin);    // low selects
constexpr sfr::IoPin A0 = sfr::io_pin(ST7565_A0_pin);    // 0 command, 1 display data
constexpr sfr::IoPin RST = sfr::io_pin(ST7565_RST_pin);  // low resets
constexpr sfr::IoPin BACKLIGHT = sfr::io_pin(ST7565_backlight_pin);

// Command set.
constexpr __u_int8 START_LINE = 0x40;
constexpr __u_int8 PAGE_ADDRESS = 0xB0;
constexpr __u_int8 COLUMN_HIGH = 0x10;
constexpr __u_int8 ADC_NORMAL = 0xA0, ADC_REVERSE = 0xA1;
constexpr __u_int8 COM_NORMAL = 0xC0, COM_REVERSE = 0xC8;
constexpr __u_int8 DISPLAY_NORMAL = 0xA6;
constexpr __u_int8 BIAS_1_9 = 0xA2;
constexpr __u_int8 POWER_ALL_ON = 0x2F;  // booster, voltage regulator and follower
constexpr __u_int8 BOOSTER_RATIO = 0xF8;
constexpr __u_int8 RESISTOR_RATIO_7 = 0x27;
constexpr __u_int8 ELECTRONIC_VOLUME = 0x81;
constexpr __u_int8 INDICATOR_OFF = 0xAC, INDICATOR_ON = 0xAD;
constexpr __u_int8 DISPLAY_OFF = 0xAE, DISPLAY_ON = 0xAF;
constexpr __u_int8 ALL_POINTS_NORMAL = 0xA4, ALL_POINTS_ON = 0xA5;

constexpr __u_int8 START_UP_CONTRAST = 30;

static void send_commands(const __u_int8* bytes, __u_int8 count) {
    for (__u_int8 i = 0; i < count; i++) Display_write_command(bytes[i]);
}

// The 6-bit electronic volume for a contrast in per cent; not clamped, as the panel's users know
// it (above 101 per cent the value no longer fits the register).
constexpr __u_int8 volume_of(__u_int8 contrast_value) {
    return static_cast<__u_int8>(contrast_value * 63 / 100);
}

}  // namespace glcd_st7565

using glcd_st7565::A0;
using glcd_st7565::BACKLIGHT;
using glcd_st7565::CS;
using glcd_st7565::RST;

void Display_write_command(__u_int8 command_to_send) {
    CS.port.LAT.clr(CS.mask());
    A0.port.LAT.clr(A0.mask());
    SPI1_write_byte(command_to_send);
    CS.port.LAT.set(CS.mask());
    A0.port.LAT.set(A0.mask());
}

void Display_write_data(__u_int8 data_to_send) {
    CS.port.LAT.clr(CS.mask());
    A0.port.LAT.set(A0.mask());
    if (Display_double_buffer == 0) SPI1_write_byte(data_to_send);
    display_common::store(data_to_send);
    CS.port.LAT.set(CS.mask());
    A0.port.LAT.set(A0.mask());
}

void Display_set_display(__u_int8 display_status) {
    using namespace glcd_st7565;
    static const __u_int8 on[] = {DISPLAY_ON, INDICATOR_OFF, 0x00, ALL_POINTS_NORMAL};
    // Display off with all points on is the controller's power-save combination.
    static const __u_int8 off[] = {INDICATOR_ON, 0x00, DISPLAY_OFF, ALL_POINTS_ON};
    if (display_status == 1) send_commands(on, sizeof on);
    else if (display_status == 0) send_commands(off, sizeof off);
}

void Display_set_orientation(__u_int8 orientation) {
    using namespace glcd_st7565;
    if (orientation == 1) {
        Display_write_command(ADC_NORMAL);
        Display_write_command(COM_REVERSE);
    } else if (orientation == 0) {
        Display_write_command(ADC_REVERSE);
        Display_write_command(COM_NORMAL);
    }
}

void Display_set_page(__u_int8 controller_page) {
    Display_write_command(static_cast<__u_int8>(glcd_st7565::PAGE_ADDRESS | controller_page));
    Display_page_pointer = controller_page;
}

void Display_set_column(__u_int8 controller_column) {
    Display_write_command(static_cast<__u_int8>(glcd_st7565::COLUMN_HIGH | (controller_column >> 4)));
    Display_write_command(controller_column & 0x0F);
    Display_column_pointer = controller_column;
}

void Display_set_start_line(__u_int8 controller_start_line) {
    Display_write_command(static_cast<__u_int8>(glcd_st7565::START_LINE | controller_start_line));
}

void Display_backlight(__u_int8 backlight) {
    if (backlight & 1) BACKLIGHT.port.LAT.set(BACKLIGHT.mask());
    else BACKLIGHT.port.LAT.clr(BACKLIGHT.mask());
}

void Display_Reset(void) {
    RST.port.LAT.clr(RST.mask());
    delay_ms(1);
    RST.port.LAT.set(RST.mask());
}

void Display_set_contrast(__u_int8 contrast_value) {
    Display_write_command(glcd_st7565::RESISTOR_RATIO_7);
    Display_write_command(glcd_st7565::ELECTRONIC_VOLUME);
    Display_write_command(glcd_st7565::volume_of(contrast_value));
}

void Display_initialize(void) {
    using namespace glcd_st7565;
    delay_ms(10);
    // The select latch goes high before the pin becomes an output, so that the controller is
    // never selected by the pin's reset latch value.
    CS.port.LAT.set(CS.mask());
    CS.port.TRIS.clr(CS.mask());
    RST.port.TRIS.clr(RST.mask());
    A0.port.TRIS.clr(A0.mask());
    BACKLIGHT.port.TRIS.clr(BACKLIGHT.mask());
    RST.port.LAT.set(RST.mask());
    Display_Reset();
    SPI1_baudrate(2);  // SCK = peripheral clock / 6
    SPI1_mode(0);      // the controller takes SI on rising SCL edges: data must be stable there
    SPI1_open(SPI_master);
    Display_set_start_line(0);
    Display_set_orientation(0);
    static const __u_int8 power_up[] = {DISPLAY_NORMAL, BIAS_1_9, POWER_ALL_ON, BOOSTER_RATIO, 0x00};
    send_commands(power_up, sizeof power_up);
    Display_set_contrast(START_UP_CONTRAST);
    static const __u_int8 on[] = {INDICATOR_OFF, 0x00, DISPLAY_ON};
    send_commands(on, sizeof on);
    Display_column_pointer = 0;
    Display_page_pointer = 0;
    Display_backlight(0);
    Display_clear(0);
    Display_set_display(1);
    Display_set_font(5, 7);
    Display_set_font_color(0xFF);
}
