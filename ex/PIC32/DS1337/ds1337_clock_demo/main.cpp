// The clock example of pcf8563_clock_demo, built with the DS1337 driver: the program is the
// same, only the chip behind the RTCC_ API differs.
#include "../../PCF8563/pcf8563_clock_demo/main.cpp"
