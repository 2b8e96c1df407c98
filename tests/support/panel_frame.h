// The time one whole frame takes to reach a panel: the driver initialised on a board at `mhz`,
// then the double buffer pushed out once. For the panel drivers behind the Display_ API.
#pragma once
#include "display.h"
#include "norvo_delay.h"
#include "pic_32_bits_module_io.h"
#include "sim/board.h"

namespace test {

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
