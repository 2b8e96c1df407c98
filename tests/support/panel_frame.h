// For the tests of the panel drivers behind the Display_ API: the driver started as a program
// starts it, and the time one whole frame takes to reach the panel.
#pragma once
#include <cstring>

#include "display.h"
#include "norvo_delay.h"
#include "pic_32_bits_module_io.h"
#include "sim/board.h"

namespace test {

// The Display_ layer's globals back at their start-up values (one process runs every test),
// every pin made digital as the examples do first, the delay clock at `mhz`, and the driver
// initialised.
inline void start_display(unsigned mhz) {
    std::memset(Display_memory, 0, sizeof Display_memory);
    Display_font_width = Display_font_height = 0;
    Display_font_color = 0xFF;
    Display_column_pointer = Display_page_pointer = Display_double_buffer = 0;
    IO_set_all_ports_as_inputs();
    delay_set_quartz(static_cast<__u_int8>(mhz));
    Display_initialize();
}

// The time one whole frame takes to reach the panel: the driver initialised on a board at `mhz`,
// then the double buffer pushed out once.
inline double whole_frame_seconds(sim::Board& board, unsigned mhz) {
    Display_column_pointer = Display_page_pointer = 0;
    Display_double_buffer = 1;
    IO_set_all_ports_as_inputs();
    delay_set_quartz(static_cast<__u_int8>(mhz));
    Display_initialize();
    const sim::Cycles start = board.chip().now();
    Display_update_double_buffer();
    const double seconds = board.chip().seconds(board.chip().now() - start);
    Display_double_buffer = 0;
    return seconds;
}

}  // namespace test
