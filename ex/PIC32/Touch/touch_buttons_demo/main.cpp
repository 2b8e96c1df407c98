// Touch-panel calibration, then three on-screen buttons: Home shows a message, XY the coordinates
// of the last press, Draw plots every press. Each press on a button beeps.
#include "display_utilities.h"
#include "glcd_st7565.h"
#include "norvo_delay.h"
#include "pic_32_bits_module_io.h"
#include "touch.h"

namespace {

enum State : __u_int8 { idle = 0, show_mode_message = 1, coordinates = 2, drawing = 3 };

// One entry drives both the drawing and the hit test, so the outline and its touch area move
// together.
struct Button {
    __u_int8 x_origin;
    const char* text;
    State selects;
};
// Each outline spans 40 columns from its origin (2 to 42, 44 to 84, 86 to 126), so the areas never
// overlap and one press matches at most one button.
constexpr Button buttons[] = {{2, "Home", show_mode_message}, {44, "XY", coordinates}, {86, "Draw", drawing}};
constexpr __u_int8 button_y = 49, button_length = 40, button_height = 15;

void draw_GUI(void) {
    for (const Button& b : buttons) Display_draw_button(b.x_origin, button_y, button_length, button_height, b.text, 255);
}

// A press selects a button inside its outline, both bounds inclusive.
bool on_button(const point& p, const Button& b) {
    // For XY this accepts X 45 to 83 and Y 50 to 63, the panel's bottom row. The point (0, 0) lies
    // outside every button.
    return p.X >= b.x_origin + 1 && p.X <= b.x_origin + button_length - 1 && p.Y >= button_y + 1 && p.Y <= 63;
}

void blank_drawing_area(void) { Display_draw_box(0, 0, 123, 48, 0); }

}  // namespace

int main(void) {
    point touch = {0, 0};
    // Starting here makes the first pass show the prompt without a press.
    __u_int8 state = show_mode_message;

    IO_set_all_ports_as_inputs();
    delay_set_quartz(16);
    Display_initialize();
    Display_backlight(1);
    Display_set_font(5, 7);
    Display_write_message(20, 28, "Calibration...");
    Touch_initialize(128, 64);
    Touch_beep(1);
    delay_ms(500);
    Touch_calibrate();
    draw_GUI();
    for (;;) {
        touch = Touch_measure(4);
        for (const Button& b : buttons) {
            if (!on_button(touch, b)) continue;
            Touch_beep(1);
            // Home is left out because its state block below blanks and redraws in the same pass.
            if (b.selects != show_mode_message) {
                blank_drawing_area();
                draw_GUI();
            }
            state = b.selects;
        }
        if (state == show_mode_message) {
            blank_drawing_area();
            Display_write_message(20, 20, "Select a mode.");
            draw_GUI();
            // Dropping to idle draws the prompt once per selection instead of on every pass.
            state = idle;
        }
        if (state == drawing) Display_plot_xy(static_cast<__u_int8>(touch.X), static_cast<__u_int8>(touch.Y), 0xFF);
        if (state == coordinates) {
            Display_write_message(10, 5, "X: ");
            Display_write_message(10, 15, "Y: ");
            // Three digits with leading zeros kept, so 7 appears as 007 and each reading has the
            // same width.
            Display_write_integer(25, 5, static_cast<__s_int16>(touch.X), 3, 0);
            Display_write_integer(25, 15, static_cast<__s_int16>(touch.Y), 3, 0);
        }
    }
}
