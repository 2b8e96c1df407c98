// A board: the chip and what the image's wiring puts around it (LEDs, buttons, external chips),
// with timed scripts for inputs and a report of what a person would look at.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "sim/chip.h"

namespace sim {

class Board;
class I2cBus;
class SpiBus;

// Something on the board: it may take scripted actions and adds its lines to the report.
// Report lines read "<kind> <part name> <fields...>", one fact a line.
class BoardPart {
public:
    BoardPart(Board& board, std::string name) : board_(board), name_(std::move(name)) {}
    virtual ~BoardPart() = default;
    const std::string& name() const { return name_; }
    virtual void report(std::ostream&) const {}
    // A scripted action ("press", "release" ...); false if the part does not know it.
    virtual bool handle(const std::string& action, const std::vector<std::string>& args);

protected:
    Board& board_;

private:
    std::string name_;
};

class Board {
public:
    Board(Part part, std::uint32_t crystal_hz);
    Chip& chip() { return chip_; }
    Pins& pins() { return chip_.pins(); }

    template <class T, class... Args>
    T& add(Args&&... args) {
        auto part = std::make_unique<T>(*this, std::forward<Args>(args)...);
        T& ref = *part;
        parts_.push_back(std::move(part));
        return ref;
    }
    BoardPart* part(const std::string& name) const;
    // Every part of a kind, in the order they were added.
    template <class T>
    std::vector<T*> parts_of() const {
        std::vector<T*> out;
        for (const auto& p : parts_)
            if (T* t = dynamic_cast<T*>(p.get())) out.push_back(t);
        return out;
    }
    template <class T>
    T& part_as(const std::string& name) const {
        T* p = dynamic_cast<T*>(part(name));
        if (!p) throw std::invalid_argument("no such part on the board: " + name);
        return *p;
    }

    // Run `action` at an absolute virtual time.
    void at(Cycles when, std::function<void()> action) { chip_.clock().at(when, std::move(action)); }
    // A script line: "<time> <part> <action> [args...]", such as "100ms S1 press".
    void script(const std::string& line);
    void set_time_budget(Cycles budget) { chip_.clock().set_budget(budget); }

    void report(std::ostream& out) const;

    // The chip's I2C1/I2C2 and SPI1/SPI2 buses on this board, made on first use as the parts
    // "I2C1" ... "SPI2": external chips attach to them.
    I2cBus& i2c(int number);
    SpiBus& spi(int number);

private:
    Chip chip_;
    std::vector<std::unique_ptr<BoardPart>> parts_;
    I2cBus* i2c_[2] = {};
    SpiBus* spi_[2] = {};
};

// "100ms", "2.5s", "20us", "1500ns" or "12345cyc" as cycles of this chip's clock.
Cycles parse_time(const Chip& chip, const std::string& text);

// An LED on a pin, lit when the pin is at `lit_level`. It keeps a trace of its pin's levels.
class Led : public BoardPart {
public:
    Led(Board& board, std::string name, Pin pin, bool lit_level = true);
    struct Change {
        Cycles at;
        bool lit;
    };
    bool lit() const;
    const std::vector<Change>& trace() const { return trace_; }
    void report(std::ostream& out) const override;

private:
    Pin pin_;
    bool lit_level_;
    std::vector<Change> trace_;
};

// A push button between a pin and ground: pressed, it pulls the pin low; released, it leaves
// the pin to the pull-up. "bounce N PERIOD" makes the next press or release chatter N times.
class Button : public BoardPart {
public:
    Button(Board& board, std::string name, Pin pin);
    void press();
    void release();
    bool handle(const std::string& action, const std::vector<std::string>& args) override;

private:
    void set(bool pressed);
    Pin pin_;
    int bounces_ = 0;
    Cycles bounce_period_ = 0;
};

}  // namespace sim
