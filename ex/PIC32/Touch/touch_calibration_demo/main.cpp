// Touch-panel calibration, then free drawing: every pass plots the point pressed (the top-left
// pixel while nobody touches the panel).
#include "display_utilities.h"
#include "glcd_st7565.h"
#include "norvo_delay.h"
#include "pic_32_bits_module_io.h"
#include "touch.h"

int main(void) {
    point touch = {0, 0};

    IO_set_all_ports_as_inputs();
    delay_set_quartz(16);
    Display_initialize();
    Display_backlight(1);
    Display_set_font(5, 7);
    Touch_initialize(128, 64);
    Touch_beep(5);
    Display_write_message(20, 28, "Calibration...");
    delay_s(1);
    Touch_calibrate();
    for (;;) {
        touch = Touch_measure(4);
        Display_plot_xy(static_cast<__u_int8>(touch.X), static_cast<__u_int8>(touch.Y), 0xFF);
    }
}
