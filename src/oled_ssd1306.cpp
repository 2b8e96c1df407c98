// SSD1306 OLED driver of the Display_ API on I2C2: command lists behind the control byte 0x00,
// each display-data byte in a transaction of its own behind 0x40.
#include "oled_ssd1306.h"
#include "display_common.inc"
#include "norvo_delay.h"
#include "i2c_chip_bus.inc"

#if defined(SSD1306_EDITION_128X32) + defined(SSD1306_EDITION_128X64) + defined(SSD1306_EDITION_128X64_CLEAR) != 1
#error "oled_ssd1306 needs exactly one of SSD1306_EDITION_128X32, _128X64 and _128X64_CLEAR"
#endif

namespace oled_ssd1306 {

constexpr __u_int8 Display_address_RW = 0x78;  // 0x3C, write
constexpr __u_int8 COMMAND_STREAM = 0x00;       // control byte: every byte after it is a command
constexpr __u_int8 DATA_BYTE = 0x40;            // control byte: display data
// Room for the control byte and up to 31 command bytes. The longest start-up list here has 21, so
// it goes out whole.
constexpr __u_int8 COMMAND_FRAME = 32;

// Command set.
constexpr __u_int8 START_LINE = 0x40, PAGE_ADDRESS = 0xB0, COLUMN_HIGH = 0x10;
constexpr __u_int8 CONTRAST = 0x81, DISPLAY_OFF = 0xAE, DISPLAY_ON = 0xAF;
constexpr __u_int8 SEGMENT_NORMAL = 0xA0, SEGMENT_REMAP = 0xA1, COM_NORMAL = 0xC0, COM_REMAP = 0xC8;
constexpr __u_int8 NORMAL_DISPLAY = 0xA6, INVERSE_DISPLAY = 0xA7, DISPLAY_OFFSET = 0xD3;
constexpr __u_int8 NO_OPERATION = 0xE3, MULTIPLEX = 0xA8, COM_PINS = 0xDA;

// In per cent, as Display_set_contrast takes it: 60 becomes 60 * 255 / 100 = 153 in the register.
constexpr __u_int8 START_UP_CONTRAST = 60;

}  // namespace oled_ssd1306

// The tables start with page addressing (0x20 0x02): the driver moves the controller's pointer
// with the page start and column start commands, which the controller takes in that mode only.
#if defined(SSD1306_EDITION_128X32)
__u_int8 SSD1306_init_array[] = {0x20, 0x02, 0xC8, 0xA1, 0xA4, 0xD5, 0xF0, 0xD9, 0x22, 0xDB, 0x20, 0x8D, 0x14};
#elif defined(SSD1306_EDITION_128X64)
__u_int8 SSD1306_init_array[] = {0x20, 0x02, 0xB0, 0xC8, 0xA1, 0xA6, 0xA8, 0x3F, 0xA4, 0xD3, 0x00,
                                 0xD5, 0xF0, 0xD9, 0x22, 0xDA, 0x12, 0xDB, 0x20, 0x8D, 0x14};
#else
__u_int8 SSD1306_init_array[] = {0x20, 0x02, 0xB0, 0xC8, 0xA1, 0xA6, 0xA8, 0x3F, 0xDA, 0x12, 0xA4,
                                 0xD3, 0x00, 0xD5, 0xF0, 0xD9, 0x22, 0xDB, 0x20, 0x8D, 0x14};
#endif

// Copies the caller's list behind the control byte, so the whole list travels in one transaction
// and the caller's array stays unchanged. Display_double_buffer is not consulted: commands reach
// the panel even while data bytes are held back. A length of 0 sends the control byte alone.
void Display_write_command(__u_int8* command_to_send, __u_int8 length) {
    __u_int8 Command_array[oled_ssd1306::COMMAND_FRAME];
    // A longer list does not fit the frame: its tail is left out rather than written past it.
    if (length > oled_ssd1306::COMMAND_FRAME - 1) length = oled_ssd1306::COMMAND_FRAME - 1;
    Command_array[0] = oled_ssd1306::COMMAND_STREAM;
    for (__u_int8 i = 0; i < length; i++) Command_array[i + 1] = command_to_send[i];
    I2C2_write_array_to_external_device(oled_ssd1306::Display_address_RW, Command_array,
                                        static_cast<__u_int8>(length + 1));
}

void Display_write_data(__u_int8 data_to_send) {
    // With double buffering on, nothing goes over the bus here; the byte is only handed to
    // store(), which runs in both modes.
    if (Display_double_buffer == 0) {
        const __u_int8 frame[] = {oled_ssd1306::DATA_BYTE, data_to_send};
        I2C2_write_array_to_external_device(oled_ssd1306::Display_address_RW, frame, sizeof frame);
    }
    display_common::store(data_to_send);
}

void Display_set_display(__u_int8 display_status) {
    __u_int8 Command_List[] = {display_status == 1 ? oled_ssd1306::DISPLAY_ON : oled_ssd1306::DISPLAY_OFF};
    // The list above turns every value other than 1 into DISPLAY_OFF, so this test is what keeps a
    // 2 from switching the panel off.
    if (display_status <= 1) Display_write_command(Command_List, 1);
}

void Display_set_orientation(__u_int8 orientation) {
    using namespace oled_ssd1306;
    __u_int8 Command_List[] = {orientation == 1 ? SEGMENT_NORMAL : SEGMENT_REMAP,
                               orientation == 1 ? COM_REMAP : COM_NORMAL};
    // Segment and COM direction go out together; values above 1 leave both as they are.
    if (orientation <= 1) Display_write_command(Command_List, 2);
}

// The page is ORed in unmasked and must be 0 to 7: a 64 would turn 0xB0 into 0xF0, a different
// command. The pointer keeps the page for the shared display code.
void Display_set_page(__u_int8 controller_page) {
    __u_int8 Command_List[] = {static_cast<__u_int8>(oled_ssd1306::PAGE_ADDRESS | controller_page)};
    Display_write_command(Command_List, 1);
    Display_page_pointer = controller_page;
}

// The column goes out as two nibbles, high one first: column 83 (0x53) becomes 0x15 and 0x03. The
// low nibble's command has base 0x00, so nothing is ORed into it.
void Display_set_column(__u_int8 controller_column) {
    __u_int8 Command_List[] = {static_cast<__u_int8>(oled_ssd1306::COLUMN_HIGH | (controller_column >> 4)),
                               static_cast<__u_int8>(controller_column & 0x0F)};
    Display_write_command(Command_List, 2);
    Display_column_pointer = controller_column;
}

void Display_set_start_line(__u_int8 controller_start_line) {
    __u_int8 Command_List[] = {static_cast<__u_int8>(oled_ssd1306::START_LINE | controller_start_line)};
    Display_write_command(Command_List, 1);
}

// The product is formed as int, so it cannot overflow before the division: 100 gives 255, while
// 101 gives 257 and is cut to 1.
void Display_set_contrast(__u_int8 contrast_value) {
    // Per cent to the 8-bit contrast register; not clamped, so above 100 the value wraps.
    __u_int8 Command_List[] = {oled_ssd1306::CONTRAST, static_cast<__u_int8>(contrast_value * 255 / 100)};
    Display_write_command(Command_List, 2);
}

#if defined(SSD1306_EDITION_128X32)
void Display_set_invert(__u_int8 invert_status) {
    using namespace oled_ssd1306;
    __u_int8 Command_List[] = {invert_status == 1 ? INVERSE_DISPLAY : NORMAL_DISPLAY};
    if (invert_status <= 1) Display_write_command(Command_List, 1);
}

void Display_set_offset(__u_int8 display_offset) {
    __u_int8 Command_List[] = {oled_ssd1306::DISPLAY_OFFSET, display_offset};
    Display_write_command(Command_List, 2);
}
#endif

void Display_backlight(__u_int8 backlight) { (void)backlight; }  // the panel emits its own light

void Display_Reset(void) {
    __u_int8 Command_List[] = {oled_ssd1306::NO_OPERATION};  // no reset line: a command that changes nothing
    Display_write_command(Command_List, 1);
    delay_ms(1);
}

void Display_initialize(void) {
    delay_ms(50);
    i2c_chip_bus::open<2>(400);
    Display_set_start_line(0);
    Display_set_column(0);
#if defined(SSD1306_EDITION_128X32)
    Display_set_page(0);
    __u_int8 Command_List[] = {oled_ssd1306::MULTIPLEX, 0x1F, oled_ssd1306::COM_PINS, 0x02};  // 32 rows, sequential
    Display_write_command(Command_List, sizeof Command_List);
    Display_write_command(SSD1306_init_array, sizeof SSD1306_init_array);
    Display_set_offset(0);
    Display_set_invert(0);
    Display_set_contrast(oled_ssd1306::START_UP_CONTRAST);
    Display_set_display(1);
    Display_clear(0);
    Display_set_font(5, 7);
    Display_set_font_color(0xFF);
    Display_column_pointer = 0;
    Display_page_pointer = 0;
#else
    Display_write_command(SSD1306_init_array, sizeof SSD1306_init_array);
    Display_set_contrast(oled_ssd1306::START_UP_CONTRAST);
    Display_set_display(1);
#if defined(SSD1306_EDITION_128X64_CLEAR)
    Display_clear(0);
#endif
    Display_column_pointer = 0;
    Display_page_pointer = 0;
    Display_set_font(5, 7);
    Display_set_font_color(0xFF);
#endif
}
