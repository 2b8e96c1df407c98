// Maxim MAX6675 thermocouple-to-digital converter on SPI, read-only. The thermocouple's
// temperature is set in °C (0 to 1023.75, in quarters), and the thermocouple can be opened.
// Chip select low stops the conversion under way and presents the result of the last finished
// one, most significant bit first; chip select high starts a new conversion, and one after
// another while it stays high, each taking the data sheet's longest conversion time, 0.22 s (a
// test or the script can make the part a typical one, 0.17 s, from the next chip-select rise;
// before the first conversion ends the word is 0). The output word: bit 15 0, bits 14:3
// the temperature at 0.25 °C a count, bit 2 set while the thermocouple is open, bit 1 (device
// identification) 0, bit 0 undriven (read as 0). Unplugged, the converter drives nothing: its
// data line then reads as the board leaves it.
//
// The converter puts a bit out after each falling clock edge; a master that samples on a
// falling edge gets the bit from before it (the output lags the edge). In SPI mode 3 the first
// falling edge comes before the first sample, so the word arrives one bit early.
//
// Report line:
//   thermocouple <name> celsius <t> probe <attached|open> converter <fitted|unplugged>
//       conversions <n> reads <n> mode <spi mode of the last read>
// Script: "celsius <t>", "open", "attach", "unplug", "plug", "typical" (0.17 s conversions).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "sim/devices/device_timer.h"
#include "sim/spi_bus.h"

namespace sim {

class Max6675 : public SpiDevice {
public:
    Max6675(Board& board, std::string name, Pin chip_select, Pin data_out);

    void set_celsius(double celsius) { celsius_ = celsius; }
    void set_probe_open(bool open) { probe_open_ = open; }
    void set_fitted(bool fitted) { fitted_ = fitted; }
    static constexpr double longest_conversion_seconds = 0.22, typical_conversion_seconds = 0.17;
    void set_conversion_seconds(double seconds) { conversion_seconds_ = seconds; }
    std::uint64_t conversions() const { return conversion_.ended(); }
    std::uint64_t reads() const { return reads_; }

    // The output word of a finished conversion.
    static std::uint16_t word(double celsius, bool probe_open);

    std::uint8_t exchange(std::uint8_t mosi, const SpiClock& clock) override;
    void select() override;
    void deselect() override;
    bool next_output_bit() const override;
    bool handle(const std::string& action, const std::vector<std::string>& args) override;
    void report(std::ostream& out) const override;

private:
    void end_conversion();
    unsigned output_bit(unsigned bit) const;

    Pin data_out_;
    double celsius_ = 25.0;
    bool probe_open_ = false;
    bool fitted_ = true;
    double conversion_seconds_ = longest_conversion_seconds;
    std::uint16_t result_ = 0;    // of the last finished conversion (none yet: 0)
    std::uint16_t shifting_ = 0;  // the word going out in this frame
    unsigned bits_out_ = 0;
    int mode_ = -1;
    std::uint64_t reads_ = 0;
    DeviceTimer conversion_{board_.chip(), [this] { end_conversion(); }};
};

}  // namespace sim
