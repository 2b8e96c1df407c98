// A board's side of the bench: the lock-step with the runner, the shared air for its radios and
// the ends of the wires its I2C and SPI modules are on.
//
// Messages carry the bench time at which they act on the receiving board ("effect") and, for
// those that the other side answers in hardware, the time at which that answer acts back here
// ("reply_at"). Lines on the channel:
//   board to runner  "m <effect> <reply_at> <kind> <fields...>", then "s <now> <out> <lead>"
//                    ("out": no message of its own acts earlier; "lead": the least time from a
//                    message's effect to its reply_at), or "e" when the run has ended;
//   runner to board  "m <effect> <reply_at> <kind> <fields...>", then "g <grant>".
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <utility>
#include <vector>

#include "channel.h"
#include "sim/bench.h"
#include "sim/board.h"
#include "sim/devices/nrf24l01.h"
#include "sim/i2c.h"
#include "sim/i2c_bus.h"
#include "sim/spi.h"
#include "sim/spi_bus.h"

namespace sim::bench {

namespace {

// The receiver's turnaround before its acknowledge (the chip's 130 us settling into TX).
constexpr double ack_turnaround_seconds = 130e-6;

using Fields = std::vector<std::string>;

std::string hex_byte(std::uint8_t v) {
    char b[3];
    std::snprintf(b, sizeof b, "%02X", v);
    return b;
}

std::string hex_bytes(const std::vector<std::uint8_t>& bytes) {
    if (bytes.empty()) return "-";
    std::string text;
    for (std::uint8_t v : bytes) text += hex_byte(v);
    return text;
}

std::vector<std::uint8_t> parse_hex(const std::string& text) {
    std::vector<std::uint8_t> bytes;
    if (text == "-") return bytes;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2)
        bytes.push_back(static_cast<std::uint8_t>(std::stoul(text.substr(i, 2), nullptr, 16)));
    return bytes;
}

class Link;

// Something on the board that talks over the bench: what it may still send and what it takes.
class Endpoint {
public:
    virtual ~Endpoint() = default;
    virtual Ps earliest_output() const = 0;  // no message of its own acts earlier
    virtual Ps lead() const = 0;             // least time from a message's effect to its reply
    // A message for it (fields after the kind), acting now.
    virtual void take(const Fields& fields, Ps reply_at) = 0;
    // A wire's end: "wire <kind> end master|slave module <what the board's module is>", and why
    // the board cannot be that end (its module takes the other end's part), empty while it can.
    virtual std::string role() const { return ""; }
    virtual std::string misplaced() const { return ""; }
};

// Where a board's I2C and SPI modules have their registers (the data sheet's SFR map), read
// without side effects to see what the program made of the module.
constexpr std::uint32_t ON = 1u << 15;    // I2CxCON and SPIxCON
constexpr std::uint32_t GCEN = 1u << 7;   // I2CxCON: general call (address 0) taken as slave
constexpr std::uint32_t MSTEN = 1u << 5;  // SPIxCON
std::uint32_t i2c_con(int n) { return n == 1 ? 0xBF805000 : 0xBF805100; }
std::uint32_t i2c_add(int n) { return i2c_con(n) + 0x20; }
std::uint32_t spi_con(int n) { return n == 1 ? 0xBF805800 : 0xBF805A00; }
int wire_number(const std::string& wire) { return wire.back() - '0'; }

std::string upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// An I2C module has no master or slave setting: it is a master from its first START, and a
// slave while it is on with an own address (or with the general call, address 0, enabled). On
// with neither, it can only be a master, but until it sends a START it is just "on".
std::string i2c_module_role(Chip& chip, const std::string& wire, bool mastered) {
    const int n = wire_number(wire);
    const std::uint32_t con = chip.peek(i2c_con(n));
    if (mastered) return "master";
    if (!(con & ON)) return "off";
    return (chip.peek(i2c_add(n)) != 0 || (con & GCEN)) ? "slave" : "on";
}

std::string spi_module_role(Chip& chip, const std::string& wire) {
    const std::uint32_t con = chip.peek(spi_con(wire_number(wire)));
    if (!(con & ON)) return "off";
    return (con & MSTEN) ? "master" : "slave";
}

std::string end_role(const std::string& wire, bool master_end, const std::string& module) {
    return "wire " + wire + " end " + (master_end ? "master" : "slave") + " module " + module;
}

// The refusal of a board whose module is `what` ("on as a slave" ...) on the end it is wired to.
std::string refusal(const std::string& wire, bool master_end, const std::string& what) {
    return std::string("the ") + (master_end ? "master" : "slave") + " end of " + wire + " has its " + upper(wire) +
           " module " + what + ": wire a master's board to a slave's, master first";
}

// The refusal when a board's module takes the part of the wire's other end.
std::string wrong_end(const std::string& wire, bool master_end, const std::string& module) {
    return module == (master_end ? "slave" : "master") ? refusal(wire, master_end, "on as a " + module) : "";
}

// The board's part "BENCH": the lock-step, the messages both ways and the counters.
class Link : public BoardPart {
public:
    Link(Board& board, std::string name, std::unique_ptr<LineChannel> channel)
        : BoardPart(board, std::move(name)), channel_(std::move(channel)) {}

    Ps ps(Cycles c) const {
        return static_cast<Ps>(static_cast<unsigned __int128>(c) * 1'000'000'000'000u / board_.chip().crystal_hz());
    }
    // The first cycle at or after a bench time.
    Cycles cycles(Ps t) const {
        const unsigned __int128 hz = board_.chip().crystal_hz();
        return static_cast<Cycles>((static_cast<unsigned __int128>(t) * hz + 999'999'999'999u) / 1'000'000'000'000u);
    }
    Ps ps_of(double seconds) const { return static_cast<Ps>(seconds * 1e12 + 0.5); }
    Ps now() const { return ps(board_.chip().now()); }

    void add(const std::string& kind, Endpoint& endpoint) {
        routes_.emplace_back(kind, &endpoint);
        if (std::find(endpoints_.begin(), endpoints_.end(), &endpoint) == endpoints_.end()) endpoints_.push_back(&endpoint);
    }
    void emit(Ps effect, Ps reply_at, const std::string& body) {
        out_ += "m " + ps_text(effect) + " " + ps_text(reply_at) + " " + body + "\n";
        ++sent_;
    }

    void start(std::size_t radios) {
        channel_->send("h " + std::to_string(radios) + "\n");
        board_.at(board_.chip().now(), [this] { sync(); });
    }
    void finish() {
        if (finished_) return;
        finished_ = true;
        channel_->send(out_ + "e\n");
        out_.clear();
    }

    // Script: "lose N" (the next N packets this board's radios send reach no one).
    bool handle(const std::string& action, const std::vector<std::string>& args) override;
    // "bench BENCH rounds <n> sent <n> received <n> lost <n>"
    // then "bench BENCH wire <kind> end master|slave module master|slave|on|off" for each wire.
    void report(std::ostream& out) const override {
        out << "bench " << name() << " rounds " << rounds_ << " sent " << sent_ << " received " << received_ << " lost "
            << lost_ << "\n";
        for (const Endpoint* e : endpoints_)
            if (!e->role().empty()) out << "bench " << name() << " " << e->role() << "\n";
    }

    // The loss a script asked for: true when a new packet is to be lost.
    bool take_loss() {
        if (lose_next_ == 0) return false;
        --lose_next_;
        return true;
    }
    void count_loss() { ++lost_; }

private:
    void sync();
    void deliver(const Fields& fields, Ps reply_at);

    std::unique_ptr<LineChannel> channel_;
    std::vector<std::pair<std::string, Endpoint*>> routes_;
    std::vector<Endpoint*> endpoints_;
    std::string out_;
    std::size_t rounds_ = 0, sent_ = 0, received_ = 0, lost_ = 0;
    int lose_next_ = 0;  // packets still to lose
    bool finished_ = false;
};

bool Link::handle(const std::string& action, const std::vector<std::string>& args) {
    if (action != "lose" || args.size() != 1) return false;
    lose_next_ += std::stoi(args[0]);
    return true;
}

// Reports, then waits for the grant; the messages that came with it act at their times, before
// the next report.
void Link::sync() {
    ++rounds_;
    // A board on the wrong end of a wire: the runner stops the bench with the reason, and this
    // board has nothing more to report.
    for (const Endpoint* e : endpoints_)
        if (const std::string why = e->misplaced(); !why.empty()) {
            channel_->send(out_ + "f " + why + "\n");
            std::_Exit(2);
        }
    Ps out = never, lead = never;
    for (const Endpoint* e : endpoints_) {
        out = std::min(out, e->earliest_output());
        lead = std::min(lead, e->lead());
    }
    channel_->send(out_ + "s " + ps_text(now()) + " " + ps_text(out) + " " + ps_text(lead) + "\n");
    out_.clear();
    for (std::string line;;) {
        if (!channel_->read_line(line)) throw std::runtime_error("the bench runner went away");
        std::istringstream in(line);
        std::string tag, a, b;
        in >> tag >> a;
        if (tag == "g") {
            const Ps grant = parse_ps(a);
            if (grant != never) board_.at(std::max(cycles(grant), board_.chip().now()), [this] { sync(); });
            return;
        }
        if (tag != "m") throw std::runtime_error("bench channel: unexpected line: " + line);
        in >> b;
        Fields fields;
        for (std::string f; in >> f;) fields.push_back(f);
        const Ps effect = parse_ps(a), reply_at = parse_ps(b);
        board_.at(cycles(effect), [this, fields, reply_at] { deliver(fields, reply_at); });
    }
}

void Link::deliver(const Fields& fields, Ps reply_at) {
    ++received_;
    for (auto& [kind, endpoint] : routes_)
        if (!fields.empty() && fields[0] == kind) return endpoint->take(Fields(fields.begin() + 1, fields.end()), reply_at);
    board_.chip().fault("bench: a message this board has no use for: " + fields.at(0));
}

// ---- The air -----------------------------------------------------------------------------------

// Every radio of the board on the bench's air. A frame acts on the other boards when it ends,
// the acknowledge of each receiver 130 us after that.
class Air : public RadioAir, public Endpoint {
public:
    Air(Link& link, std::vector<Nrf24l01*> radios) : link_(link), radios_(std::move(radios)) {
        for (Nrf24l01* r : radios_) r->connect(this);
        RadioFrame shortest;  // no address (an illegal width code), one payload byte, no CRC, 2 Mbit/s
        shortest.rate_kbps = 2000;
        shortest.crc_bytes = 0;
        shortest.payload = {0};
        shortest_ = link_.ps_of(shortest.seconds());
    }

    bool transmit(const RadioFrame& frame) override {
        const bool retransmission = losing_ && frame.pid == lost_pid_ && frame.payload == lost_payload_;
        if (!retransmission && link_.take_loss()) {
            losing_ = true;
            lost_pid_ = frame.pid;
            lost_payload_ = frame.payload;
        } else if (!retransmission) {
            losing_ = false;
        }
        if (losing_) {
            link_.count_loss();
            return false;
        }
        last_at_ = frame.at;
        last_at_ps_ = link_.ps(frame.at);
        const Ps end = last_at_ps_ + link_.ps_of(frame.seconds());
        link_.emit(end, end + link_.ps_of(ack_turnaround_seconds),
                   "frame " + std::to_string(last_at_ps_) + " " + std::to_string(frame.channel) + " " +
                       std::to_string(frame.rate_kbps) + " " + std::to_string(frame.crc_bytes) + " " +
                       std::to_string(frame.pid) + " " + hex_bytes(frame.address) + " " + hex_bytes(frame.payload));
        return false;
    }
    bool carrier_on(int) const override { return false; }  // the carrier test is not carried

    Ps earliest_output() const override {
        Ps first = never;
        for (const Nrf24l01* r : radios_) first = std::min(first, link_.ps(r->next_frame_at()) + shortest_);
        return first;
    }
    Ps lead() const override { return radios_.empty() ? never : link_.ps_of(ack_turnaround_seconds); }

    // "frame <from> <at> <channel> <rate> <crc> <pid> <address> <payload>" or "ack <at>".
    void take(const Fields& f, Ps reply_at) override {
        if (f.size() == 1) {  // an acknowledge of ours
            if (parse_ps(f[0]) == last_at_ps_)
                for (Nrf24l01* r : radios_) r->acknowledge(last_at_);
            return;
        }
        RadioFrame frame;
        frame.at = link_.cycles(parse_ps(f.at(1)));
        frame.channel = std::stoi(f.at(2));
        frame.rate_kbps = std::stoi(f.at(3));
        frame.crc_bytes = std::stoi(f.at(4));
        frame.pid = std::stoi(f.at(5));
        frame.address = parse_hex(f.at(6));
        frame.payload = parse_hex(f.at(7));
        // One acknowledge for each radio that takes the frame: two of them collide at the sender.
        for (Nrf24l01* r : radios_)
            if (r->receive(frame)) link_.emit(reply_at, never, "ack " + f[0] + " " + f[1]);
    }

private:
    Link& link_;
    std::vector<Nrf24l01*> radios_;
    Ps shortest_ = 0;
    Cycles last_at_ = 0;
    Ps last_at_ps_ = never;
    bool losing_ = false;
    int lost_pid_ = -1;
    std::vector<std::uint8_t> lost_payload_;
};

// ---- I2C wires: SCL and SDA of two boards' modules ---------------------------------------------

// On the master's board, in place of the slave: every condition and byte goes to the other board
// as it happens; the slave's hardware answers each byte within the byte's acknowledge bit, half
// a bit after its eight data bits.
class I2cWireSlave : public I2cDevice, public Endpoint {
public:
    I2cWireSlave(Board& board, std::string name, Link& link, std::string wire, I2cModel& module)
        : I2cDevice(board, std::move(name), 0), link_(link), wire_(std::move(wire)), module_(module) {}

    bool answers_to(std::uint8_t) const override { return true; }  // the other board decides
    void start() override {
        mastered_ = true;  // the only master on this board's side of the wire is its module
        char rate[32];
        std::snprintf(rate, sizeof rate, "%.3f", module_.scl_hz());
        link_.emit(link_.now(), never, wire_ + " start " + rate);
    }
    void stop() override { link_.emit(link_.now(), never, wire_ + " stop"); }
    void eight_bits(std::uint8_t byte, Cycles half_bit) override {
        answer_ = false;
        link_.emit(link_.now(), link_.now() + link_.ps(half_bit), wire_ + " byte " + hex_byte(byte));
    }
    bool addressed(std::uint8_t, bool read) override {
        if (read) board_.chip().fault(name() + ": the bench's wires carry what a master writes, not reads");
        return answer_;
    }
    bool write(std::uint8_t) override { return answer_; }
    std::uint8_t read() override { board_.chip().fault(name() + ": the bench's wires carry what a master writes, not reads"); }

    Ps earliest_output() const override { return link_.now(); }  // a condition or byte may end at any moment
    Ps lead() const override { return link_.ps(module_.half_bits(1)); }
    void take(const Fields& f, Ps) override { answer_ = f.at(0) == "ack" && f.at(1) == "1"; }
    std::string role() const override { return end_role(wire_, true, module_role()); }
    std::string misplaced() const override { return wrong_end(wire_, true, module_role()); }

private:
    std::string module_role() const { return i2c_module_role(board_.chip(), wire_, mastered_); }
    Link& link_;
    std::string wire_;
    I2cModel& module_;
    bool answer_ = false;
    bool mastered_ = false;
};

// On the slave's board, in place of the master: plays the other board's conditions and bytes on
// this board's bus, where the module answers as slave. It is on the bus as a target too, which
// answers to no address, to see a START that the board's own module makes.
class I2cWireMaster : public I2cDevice, public Endpoint {
public:
    I2cWireMaster(Board& board, std::string name, Link& link, std::string wire, I2cBus& bus)
        : I2cDevice(board, std::move(name), 0), link_(link), wire_(std::move(wire)), bus_(bus) {
        set_max_scl_hz(1e12);  // the master's rate is checked on its own board
    }

    Ps earliest_output() const override { return never; }  // it only answers
    Ps lead() const override { return never; }
    void take(const Fields& f, Ps reply_at) override {
        const std::string& what = f.at(0);
        if (what == "start") {
            // A module that is on but answers to no address when the master begins is a master's.
            addressless_ = addressless_ || module_role() == "on";
            playing_ = true;
            bus_.start(this, std::stod(f.at(1)));  // at the master's SCL rate
            playing_ = false;
        } else if (what == "stop") {
            bus_.stop(this);
        } else if (what == "byte") {
            const bool ack = bus_.write(static_cast<std::uint8_t>(std::stoul(f.at(1), nullptr, 16)));
            link_.emit(reply_at, never, wire_ + " ack " + (ack ? "1" : "0"));
        }
    }
    std::string role() const override { return end_role(wire_, false, module_role()); }
    std::string misplaced() const override {
        if (addressless_) return refusal(wire_, false, "on with no own address, as a master's");
        return wrong_end(wire_, false, module_role());
    }

    bool answers_to(std::uint8_t) const override { return false; }
    void start() override { mastered_ = mastered_ || !playing_; }
    bool write(std::uint8_t) override { return false; }
    std::uint8_t read() override { return 0xFF; }

private:
    std::string module_role() const { return i2c_module_role(board_.chip(), wire_, mastered_); }
    Link& link_;
    std::string wire_;
    I2cBus& bus_;
    bool playing_ = false;      // a condition of the other board's master under way
    bool mastered_ = false;     // the board's own module sent a START
    bool addressless_ = false;  // the module was on with no own address when the master began
};

// ---- SPI wires: SCK, the master's SDO to the slave's SDI and back -------------------------------

// On the master's board, in place of the slave: each byte goes to the other board as it begins;
// what the slave's shift register held then comes back before the last bit is sampled, with the
// clock mode the slave's module is set to, so the master takes its bits on the edges a slave in
// that mode drives them (as it would take a chip's on its own board).
class SpiWireSlave : public SpiDevice, public Endpoint {
public:
    SpiWireSlave(Board& board, std::string name, Link& link, std::string wire, SpiModel& module)
        : SpiDevice(board, std::move(name), std::nullopt), link_(link), wire_(std::move(wire)), module_(module) {}

    void begin(std::uint8_t mosi, const SpiClock& clock) override {
        answer_ = 0xFF;  // undriven until the slave answers
        const Ps now = link_.now();
        const Ps byte = link_.ps(clock.cycles_per_byte);
        link_.emit(now, now + reply_lead(clock),
                   wire_ + " byte " + hex_byte(mosi) + " " + std::to_string(clock.mode()) + " " + std::to_string(byte));
    }
    std::uint8_t exchange(std::uint8_t, const SpiClock&) override { return answer_; }

    Ps earliest_output() const override { return link_.now(); }  // the CPU may start a byte at any moment
    Ps lead() const override { return reply_lead(module_.clock()); }
    // "miso <byte> <the slave's mode>"
    void take(const Fields& f, Ps) override {
        answer_ = static_cast<std::uint8_t>(std::stoul(f.at(1), nullptr, 16));
        clocked(SpiEdges::of_slave_mode(std::stoi(f.at(2)), slave_max_hz));
    }
    std::string role() const override { return end_role(wire_, true, spi_module_role(board_.chip(), wire_)); }
    std::string misplaced() const override { return wrong_end(wire_, true, spi_module_role(board_.chip(), wire_)); }

private:
    static constexpr double slave_max_hz = 20e6;  // the module as slave, as the boards' stand-in takes it
    // The last bit is sampled half a bit before the byte ends.
    Ps reply_lead(const SpiClock& clock) const { return link_.ps(clock.cycles_per_byte - clock.cycles_per_byte / 16); }
    Link& link_;
    std::string wire_;
    SpiModel& module_;
    std::uint8_t answer_ = 0xFF;
};

// On the slave's board, in place of the master: clocks the other board's bytes into this board's
// module, in the master's mode and at its rate.
class SpiWireMaster : public BoardPart, public Endpoint {
public:
    SpiWireMaster(Board& board, std::string name, Link& link, std::string wire, SpiBus& bus)
        : BoardPart(board, std::move(name)), link_(link), wire_(std::move(wire)), bus_(bus) {}

    Ps earliest_output() const override { return never; }
    Ps lead() const override { return never; }
    // "byte <mosi> <mode> <byte time>"
    void take(const Fields& f, Ps reply_at) override {
        const Ps begun = link_.now(), length = std::stoull(f.at(3));
        SpiClock clock = SpiClock::of_mode(std::stoi(f.at(2)), 8e12 / static_cast<double>(length));
        // Whole cycles of this board, ending where the master's byte ends.
        clock.cycles_per_byte = link_.cycles(begun + length) - board_.chip().now();
        const std::uint8_t out = bus_.clock_in(static_cast<std::uint8_t>(std::stoul(f.at(1), nullptr, 16)), clock,
                                               [](std::uint8_t) {});
        link_.emit(reply_at, never, wire_ + " miso " + hex_byte(out) + " " + std::to_string(bus_.chip_mode()));
    }
    std::string role() const override { return end_role(wire_, false, spi_module_role(board_.chip(), wire_)); }
    std::string misplaced() const override { return wrong_end(wire_, false, spi_module_role(board_.chip(), wire_)); }

private:
    Link& link_;
    std::string wire_;
    SpiBus& bus_;
};

// ---- This process's place on the bench ------------------------------------------------------------

struct Setup {
    std::unique_ptr<LineChannel> channel;
    std::vector<std::pair<std::string, std::string>> wires;  // "i2c1" "master" ...
    Link* link = nullptr;
    std::vector<std::unique_ptr<Endpoint>> owned;
};
Setup* setup = nullptr;

}  // namespace

bool active() { return setup != nullptr; }

void open(int fd) {
    static Setup the_setup;
    setup = &the_setup;
    setup->channel = std::make_unique<LineChannel>(fd);
    for (std::string line;;) {
        if (!setup->channel->read_line(line)) throw std::runtime_error("bench channel closed during the set-up");
        std::istringstream in(line);
        std::string tag, a, b;
        in >> tag >> a >> b;
        if (tag == "go") break;
        if (tag != "wire" || (b != "master" && b != "slave")) throw std::runtime_error("bench set-up: " + line);
        setup->wires.emplace_back(a, b);
    }
}

void join(Board& board) {
    if (!setup) return;
    Link& link = board.add<Link>("BENCH", std::move(setup->channel));
    setup->link = &link;
    const std::vector<Nrf24l01*> radios = board.parts_of<Nrf24l01>();
    auto& air = setup->owned.emplace_back(std::make_unique<Air>(link, radios));
    link.add("frame", *air);
    link.add("ack", *air);
    for (const auto& [wire, end] : setup->wires) {
        const bool i2c = wire.rfind("i2c", 0) == 0, spi = wire.rfind("spi", 0) == 0;
        const int number = (i2c || spi) && wire.size() == 4 ? wire[3] - '0' : 0;
        if (number != 1 && number != 2) throw std::runtime_error("bench: no such wire: " + wire);
        const std::string name = upper(wire) + "-WIRE";
        Endpoint* e = nullptr;
        if (i2c && end == "master")
            e = &board.i2c(number).attach<I2cWireSlave>(name, link, wire, board.chip().get<I2cModel>(number));
        else if (i2c)
            e = &board.i2c(number).attach<I2cWireMaster>(name, link, wire, board.i2c(number));
        else if (end == "master")
            e = &board.spi(number).attach<SpiWireSlave>(name, link, wire, board.chip().get<SpiModel>(number));
        else
            e = &board.add<SpiWireMaster>(name, link, wire, board.spi(number));
        link.add(wire, *e);
    }
    link.start(radios.size());
}

void leave() {
    if (!setup || !setup->link) return;
    try {
        setup->link->finish();
    } catch (const std::exception&) {
        // The runner is gone; the report still goes out.
    }
}

}  // namespace sim::bench
