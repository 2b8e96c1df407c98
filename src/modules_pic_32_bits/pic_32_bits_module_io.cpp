// Whole-port access to the I/O ports. The 28-pin parts have ports A and B only; the 44-pin
// edition adds port C.
#include "pic_32_bits_module_io.h"
#include "pic32mx_sfr.h"

#if !defined(NORVO_PACKAGE_PINS) || (NORVO_PACKAGE_PINS != 28 && NORVO_PACKAGE_PINS != 44)
#error "NORVO_PACKAGE_PINS must be 28 or 44"
#endif

namespace io_module {

// The registers of the port a code names, or nullptr for a code that names no port.
static const sfr::IoPort* port_of(__u_int8 mcu_port) {
    if (mcu_port == norvo_port_A) return &sfr::PORT_A;
    if (mcu_port == norvo_port_B) return &sfr::PORT_B;
#if NORVO_PACKAGE_PINS == 44
    if (mcu_port == norvo_port_C) return &sfr::PORT_C;
#endif
    return nullptr;
}

}  // namespace io_module

void IO_set_all_ports_as_inputs(void) {
    // Latches first, so that a pin turned into an output later starts low.
    sfr::PORT_A.LAT.write(0);
    sfr::PORT_B.LAT.write(0);
#if NORVO_PACKAGE_PINS == 44
    sfr::PORT_C.LAT.write(0);
#endif
    sfr::PORT_A.TRIS.write(0xFFFF);
    sfr::PORT_B.TRIS.write(0xFFFF);
#if NORVO_PACKAGE_PINS == 44
    sfr::PORT_C.TRIS.write(0xFFFF);
#endif
    sfr::PORT_A.ANSEL.write(0);
    sfr::PORT_B.ANSEL.write(0);
#if NORVO_PACKAGE_PINS == 44
    sfr::PORT_C.ANSEL.write(0);
#endif
}

void IO_set_port_direction(__u_int8 mcu_port, port_size port_direction) {
    if (const sfr::IoPort* port = io_module::port_of(mcu_port)) port->TRIS.write(port_direction);
}

void IO_write_port(__u_int8 mcu_port, port_size port_data) {
    if (const sfr::IoPort* port = io_module::port_of(mcu_port)) port->LAT.write(port_data);
}

port_size IO_read_port(__u_int8 mcu_port) {
    const sfr::IoPort* port = io_module::port_of(mcu_port);
    return port ? static_cast<port_size>(port->PORT.read()) : 0;
}

port_size IO_read_port_bit(__u_int8 mcu_port, port_size bit_mask) {
    return (IO_read_port(mcu_port) & bit_mask) != 0 ? 1 : 0;
}

void IO_enable_pull_up_resistors(__u_int8 mcu_port, port_size resistors_to_enable) {
    if (const sfr::IoPort* port = io_module::port_of(mcu_port)) port->CNPU.write(resistors_to_enable);
}

void IO_enable_pull_down_resistors(__u_int8 mcu_port, port_size resistors_to_enable) {
    if (const sfr::IoPort* port = io_module::port_of(mcu_port)) port->CNPD.write(resistors_to_enable);
}
