// Polled ADC conversions. No interrupt is enabled: the end-of-conversion flag AD1IF is polled and
// cleared here. The 28-pin edition differs in how it selects analog pins and sets the clock.
#include "pic_32_bits_module_adc.h"
#include "norvo_delay.h"
#include "pic32mx_sfr.h"

#if !defined(NORVO_PACKAGE_PINS) || (NORVO_PACKAGE_PINS != 28 && NORVO_PACKAGE_PINS != 44)
#error "NORVO_PACKAGE_PINS must be 28 or 44"
#endif

namespace adc_module {

constexpr __u_int8 CHANNELS = 13;  // AN0 to AN12

// The pin of each input: its port (0 = A, 1 = B, 2 = C) and bit.
struct AnalogPin {
    __u_int8 port;
    __u_int8 bit;
};
constexpr AnalogPin channel_pin[CHANNELS] = {
    {0, 0}, {0, 1}, {1, 0}, {1, 1}, {1, 2}, {1, 3},  // AN0 RA0 to AN5 RB3
    {2, 0}, {2, 1}, {2, 2},                          // AN6 RC0 to AN8 RC2, 44-pin parts only
    {1, 15}, {1, 14}, {1, 13}, {1, 12},              // AN9 RB15 to AN12 RB12
};

constexpr __u_int16 OPEN_ACQUISITION_TIME_US = 1000;

// Sampling time of ADC_start_conversion, in microseconds.
static __u_int16 acquisition_time_us = 100;

static const sfr::IoPort& port_of(__u_int8 port) {
#if NORVO_PACKAGE_PINS == 44
    if (port == 2) return sfr::PORT_C;
#endif
    return port == 0 ? sfr::PORT_A : sfr::PORT_B;
}

}  // namespace adc_module

void ADC_open(__u_int32 ADC_enable_channel) {
    for (__u_int8 n = 0; n < adc_module::CHANNELS; n++) {
        if (!(ADC_enable_channel & sfr::bit(n))) continue;
        const adc_module::AnalogPin pin = adc_module::channel_pin[n];
#if NORVO_PACKAGE_PINS == 44
        // Analog selections made earlier stay.
        adc_module::port_of(pin.port).ANSEL.set(sfr::bit(pin.bit));
#else
        // The register is assigned: of several inputs on one port only the highest stays analog.
        if (pin.port == 2) continue;  // no port C on the 28-pin parts
        adc_module::port_of(pin.port).ANSEL.write(sfr::bit(pin.bit));
#endif
    }
    ADC_set_reference(0);
    ADC_set_acquisition_time(adc_module::OPEN_ACQUISITION_TIME_US);
    ADC_set_clock(0);
#if NORVO_PACKAGE_PINS == 44
    sfr::IFS0.clr(sfr::IFS0_::AD1IF.mask());
#endif
    sfr::AD1CON1.set(sfr::AD1CON1_::ON.mask());
}

void ADC_close(void) {
    sfr::AD1CON1.clr(sfr::AD1CON1_::ON.mask());
    sfr::PORT_A.ANSEL.write(0);
    sfr::PORT_B.ANSEL.write(0);
#if NORVO_PACKAGE_PINS == 44
    sfr::PORT_C.ANSEL.write(0);
#endif
}

void ADC_select_channel(__u_int32 ADC_channel) {
    // Positive input of multiplexer A; its negative input VREFL; multiplexer B unused.
    sfr::AD1CHS.write(sfr::AD1CHS_::CH0SA(ADC_channel_converter(ADC_channel)));
}

void ADC_start_conversion(void) {
    sfr::AD1CON1.set(sfr::AD1CON1_::SAMP.mask());
    delay_us(adc_module::acquisition_time_us);
    // With the manual trigger, ending the sampling starts the conversion.
    sfr::AD1CON1.clr(sfr::AD1CON1_::SAMP.mask());
}

void ADC_abort_conversion(void) {
    sfr::AD1CON1.clr(sfr::AD1CON1_::SAMP.mask());
    sfr::AD1CON1.clr(sfr::AD1CON1_::CLRASAM.mask());
}

__u_int8 ADC_is_converting(void) {
    if (!sfr::IFS0.test(sfr::IFS0_::AD1IF)) return 1;
    sfr::IFS0.clr(sfr::IFS0_::AD1IF.mask());
    return 0;
}

__u_int16 ADC_read_value(void) { return static_cast<__u_int16>(sfr::ADC1BUF(0).read()); }

void ADC_set_acquisition_time(register_size acq_time) {
    adc_module::acquisition_time_us = static_cast<__u_int16>(acq_time);
}

void ADC_set_clock(register_size ADC_clock) {
    // The conversion clock from the peripheral bus, with the bits asked for added.
    const __u_int32 con3 = sfr::AD1CON3.read();
#if NORVO_PACKAGE_PINS == 44
    sfr::AD1CON3.write((con3 & ~sfr::AD1CON3_::ADRC.mask()) | ADC_clock);
#else
    sfr::AD1CON3.write((con3 & sfr::AD1CON3_::ADRC.mask()) | ADC_clock);
#endif
}

void ADC_set_reference(register_size ADC_reference) { sfr::AD1CON2.write(sfr::AD1CON2.read() | ADC_reference); }

__u_int16 ADC_read_channel(__u_int32 ADC_channel) {
    ADC_open(ADC_channel);
    ADC_select_channel(ADC_channel);
    ADC_start_conversion();
    while (ADC_is_converting()) {
    }
    const __u_int16 value = ADC_read_value();
    ADC_close();
    return value;
}

__u_int8 ADC_channel_converter(__u_int32 channel_mask) {
    __u_int8 channel = 0;
    for (__u_int8 n = 0; n < adc_module::CHANNELS; n++)
        if (channel_mask & sfr::bit(n)) channel = n;
    return channel;
}
