// The board of a driver test for a chip that takes 16-bit words on SPI (a DAC, a waveform
// generator): the examples' PIC32MX220F032B at 20 MHz with every pin made digital as the
// examples do first, a second of virtual time after which a wait that never ends fails the test,
// the words the chip took since a mark, and each fault the chip's model found failing the test.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "pic_32_bits_module_io.h"
#include "sim/board.h"
#include "sim/spi_bus.h"

namespace test {

template <class Model>
class SpiWordBoard : public ::testing::Test {
protected:
    // The model on SPI `spi`, made of `model_args` (its name, pins and settings).
    template <class... ModelArgs>
    explicit SpiWordBoard(int spi, ModelArgs... model_args) : model(board.spi(spi).template attach<Model>(model_args...)) {}

    void SetUp() override {
        board.set_time_budget(board.chip().cycles(1.0));
        IO_set_all_ports_as_inputs();
    }
    void TearDown() override {
        for (const auto& f : model.faults().kept()) ADD_FAILURE() << "the " << model.name() << " model found: " << f.what;
    }
    // The words sent() gives start from here.
    void mark_words() { mark = model.words().size(); }
    std::vector<std::uint16_t> sent() const { return model.word_values(mark); }

    sim::Board board{sim::Part::PIC32MX220F032B, 20'000'000};
    Model& model;
    std::size_t mark = 0;
};

}  // namespace test
