// The counter of oled_128x32_demo on the ST7565 graphic LCD: one main for both panels.
#include "../../SSD1306/oled_128x32_demo/main.cpp"
