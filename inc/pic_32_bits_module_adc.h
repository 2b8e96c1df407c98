// Polled access to the 10-bit ADC: analog pins, the input of the sample-and-hold amplifier,
// sampling timed with delay_us, a conversion started by hand and its end-of-conversion flag.
#ifndef PIC_32_BITS_MODULE_ADC_H
#define PIC_32_BITS_MODULE_ADC_H
#include "norvo_types.h"

// Channels are masks: bit n is input ANn (n = 0 to 12; AN6 to AN8 only on the 44-pin parts).
// AN0 RA0, AN1 RA1, AN2 RB0, AN3 RB1, AN4 RB2, AN5 RB3, AN6 RC0, AN7 RC1, AN8 RC2, AN9 RB15,
// AN10 RB14, AN11 RB13, AN12 RB12. Bits 13 to 31 are ignored.

void ADC_open(__u_int32 ADC_enable_channel);  // pins analog, AVDD/AVSS references, 1000 µs sampling, ON
void ADC_close(void);                         // off, and every pin of the chip digital again
void ADC_select_channel(__u_int32 ADC_channel);  // the highest set bit is the input converted
void ADC_start_conversion(void);                 // sample for the acquisition time, then convert
void ADC_abort_conversion(void);
__u_int8 ADC_is_converting(void);  // 1 until the conversion has ended; the call that sees the end clears the flag
__u_int16 ADC_read_value(void);    // the last result, 0 to 1023
void ADC_set_acquisition_time(register_size acq_time);  // microseconds, taken at the next start
void ADC_set_clock(register_size ADC_clock);            // bits ORed into AD1CON3
void ADC_set_reference(register_size ADC_reference);    // bits ORed into AD1CON2
// One complete conversion: open, select, sample 1000 µs, convert, close. Leaves every pin digital.
__u_int16 ADC_read_channel(__u_int32 ADC_channel);
__u_int8 ADC_channel_converter(__u_int32 channel_mask);  // highest set bit of 0..12, else 0

#endif
