// The board of the nRF24L01 tests: a PIC32MX150F128D at 20 MHz with the radio on SPI1 (CSN RA4,
// CE RA10, IRQ RC6) and a peer on the air; the SPI log cut into commands at each CSN rise.
#pragma once
#include <gtest/gtest.h>

#include <vector>

#include "pic_32_bits_module_io.h"
#include "sim/board.h"
#include "sim/devices/nrf24l01.h"
#include "sim/spi_bus.h"

namespace test {

using Bytes = std::vector<std::uint8_t>;

class RadioBoard : public ::testing::Test {
protected:
    RadioBoard() {
        board.set_time_budget(chip.cycles(2.0));  // a wait that never ends fails the test
        board.pins().on_change(sim::pin("RA4"), [this](bool level, sim::Cycles at) {
            if (level) csn_rises.push_back(at);
        });
        IO_set_all_ports_as_inputs();
    }

    // MOSI of every command since the log was last cleared, one entry per CSN low phase.
    std::vector<Bytes> commands() const { return split(false); }
    std::vector<Bytes> replies() const { return split(true); }
    void clear() {
        spi.clear_log();
        csn_rises.clear();
    }
    bool ce() { return board.pins().level(sim::pin("RA10")); }

    sim::Board board{sim::Part::PIC32MX150F128D, 20'000'000};
    sim::Chip& chip = board.chip();
    sim::SpiBus& spi = board.spi(1);
    sim::Nrf24l01& radio = spi.attach<sim::Nrf24l01>("RADIO", sim::pin("RA4"), sim::pin("RA10"), sim::pin("RC6"));
    sim::RadioPeer& air = board.add<sim::RadioPeer>("AIR", radio);
    std::vector<sim::Cycles> csn_rises;

private:
    std::vector<Bytes> split(bool miso) const {
        std::vector<Bytes> out;
        std::size_t rise = 0;
        bool open = false;
        for (const sim::SpiTransfer& t : spi.log()) {
            while (rise < csn_rises.size() && csn_rises[rise] < t.at) {
                ++rise;
                open = false;
            }
            if (!open) out.emplace_back();
            open = true;
            out.back().push_back(miso ? t.miso : t.mosi);
        }
        return out;
    }
};

}  // namespace test
