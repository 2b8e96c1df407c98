# The image table: every firmware image with its processor, configuration words (group A-D),
# delay clock, library modules and module editions. One row per image; the build reads it.
#
# Settings (compile-time editions):
#   TEXT_EDITION_LOGGER|FULL|NO_HEX8|INTEGER|MINIMAL  operation set of norvo_utilities
#   DECIMAL_COMMA                    norvo_float_to_string writes a comma instead of a full stop
#   NORVO_TYPES_FAT_NAMES            norvo_types also declares BYTE, WORD, DWORD and a 16-bit UINT
#   SPI_READ_FILLER=<byte>           byte the 44-pin SPI edition sends when it reads
#   I2C_PERIPHERAL_CLOCK_KHZ=<kHz>   I2C divider computed for this peripheral clock
#   I2C_FIXED_DIVIDER=<n>            I2C divider fixed whatever speed is asked for
#   I2C_ARRAY_WRITE                  the array-write transaction is built
#   UART_CODE_TABLE_MHZ=<MHz>        baud-rate code table of the UART module
#   UART_PIN_MAP=1|2                 1: U1TX RB15, U1RX RB13; 2: U1TX RB7, U1RX RB2
#   LCD_EDITION_FULL|BASIC_KEEP_LAST_DIGIT|BASIC      lcd_st7036 edition
#   SSD1306_EDITION_128X32|128X64|128X64_CLEAR        oled_ssd1306 edition
#   TOUCH_BEEP_TONE|PULSE            touch beeper
#   L3GD20H_EDITION_OLDER            the older l3gd20h driver
#   HDC2080_EDITION_I2C1_DOUBLE|I2C2_SINGLE           hdc2080 bus and arithmetic
# The port, SPI and ADC editions follow from the processor's package (28 or 44 pins).

# delay, text and IO, which most images carry
set(CORE_MODULES norvo_delay norvo_utilities pic_32_bits_module_io)

# name                        folder                         processor        words clock  modules / settings
norvo_image(sd_data_logger    DIR SD_card/sd_data_logger      PART PIC32MX150F128D WORDS A CLOCK 32
  MODULES norvo_delay norvo_utilities pic_32_bits_module_io pic_32_bits_module_spi pic_32_bits_module_i2c mcp7940 memory_raw fatfs lsm6dsm
  SETTINGS NORVO_TYPES_FAT_NAMES TEXT_EDITION_LOGGER DECIMAL_COMMA SPI_READ_FILLER=0xFF I2C_PERIPHERAL_CLOCK_KHZ=32000 I2C_ARRAY_WRITE
  RELOCATABLE_OBJECT)
norvo_image(imu_int_pin_demo  DIR LSM6DSM/imu_int_pin_demo    PART PIC32MX150F128D WORDS A CLOCK 32
  MODULES ${CORE_MODULES} pic_32_bits_module_spi pic_32_bits_module_i2c lsm6dsm glcd_st7565 display_utilities
  SETTINGS TEXT_EDITION_FULL SPI_READ_FILLER=0xFF I2C_PERIPHERAL_CLOCK_KHZ=32000 I2C_ARRAY_WRITE)
norvo_image(imu_accel_demo    DIR LSM6DSM/imu_accel_demo      PART PIC32MX150F128D WORDS A CLOCK 32
  MODULES ${CORE_MODULES} pic_32_bits_module_spi pic_32_bits_module_i2c lsm6dsm glcd_st7565 display_utilities
  SETTINGS TEXT_EDITION_FULL SPI_READ_FILLER=0xFF I2C_PERIPHERAL_CLOCK_KHZ=32000 I2C_ARRAY_WRITE)
norvo_image(imu_id_temp_demo  DIR LSM6DSM/imu_id_temp_demo    PART PIC32MX150F128D WORDS A CLOCK 32
  MODULES ${CORE_MODULES} pic_32_bits_module_spi pic_32_bits_module_i2c lsm6dsm glcd_st7565 display_utilities
  SETTINGS TEXT_EDITION_FULL SPI_READ_FILLER=0xFF I2C_PERIPHERAL_CLOCK_KHZ=32000 I2C_ARRAY_WRITE)
norvo_image(touch_buttons_demo DIR Touch/touch_buttons_demo   PART PIC32MX150F128D WORDS A CLOCK 16
  MODULES ${CORE_MODULES} pic_32_bits_module_spi pic_32_bits_module_adc glcd_st7565 display_utilities touch
  SETTINGS TEXT_EDITION_FULL SPI_READ_FILLER=0x00 TOUCH_BEEP_TONE)
norvo_image(oled_menu_fonts_demo DIR SSD1306/oled_menu_fonts_demo PART PIC32MX150F128D WORDS A CLOCK 20
  MODULES ${CORE_MODULES} pic_32_bits_module_i2c oled_ssd1306 display_utilities
  SETTINGS TEXT_EDITION_FULL I2C_PERIPHERAL_CLOCK_KHZ=32000 I2C_ARRAY_WRITE SSD1306_EDITION_128X64)
norvo_image(oled_big_digits_demo DIR SSD1306/oled_big_digits_demo PART PIC32MX150F128D WORDS A CLOCK 20
  MODULES ${CORE_MODULES} pic_32_bits_module_i2c oled_ssd1306 display_utilities
  SETTINGS TEXT_EDITION_FULL I2C_PERIPHERAL_CLOCK_KHZ=32000 I2C_ARRAY_WRITE SSD1306_EDITION_128X64)
norvo_image(oled_double_buffer_demo DIR SSD1306/oled_double_buffer_demo PART PIC32MX150F128D WORDS A CLOCK 20
  MODULES ${CORE_MODULES} pic_32_bits_module_i2c oled_ssd1306 display_utilities
  SETTINGS TEXT_EDITION_FULL I2C_PERIPHERAL_CLOCK_KHZ=32000 I2C_ARRAY_WRITE SSD1306_EDITION_128X64_CLEAR)
norvo_image(oled_128x32_demo  DIR SSD1306/oled_128x32_demo    PART PIC32MX150F128D WORDS A CLOCK 16
  MODULES ${CORE_MODULES} pic_32_bits_module_i2c oled_ssd1306 display_utilities
  SETTINGS TEXT_EDITION_FULL I2C_PERIPHERAL_CLOCK_KHZ=32000 I2C_ARRAY_WRITE SSD1306_EDITION_128X32)
norvo_image(oled_numbers_demo DIR SSD1306/oled_numbers_demo   PART PIC32MX150F128D WORDS A CLOCK 16
  MODULES ${CORE_MODULES} pic_32_bits_module_i2c oled_ssd1306 display_utilities
  SETTINGS TEXT_EDITION_FULL I2C_PERIPHERAL_CLOCK_KHZ=32000 I2C_ARRAY_WRITE SSD1306_EDITION_128X64_CLEAR)
norvo_image(touch_calibration_demo DIR Touch/touch_calibration_demo PART PIC32MX150F128D WORDS A CLOCK 16
  MODULES ${CORE_MODULES} pic_32_bits_module_spi pic_32_bits_module_adc glcd_st7565 display_utilities touch
  SETTINGS TEXT_EDITION_FULL SPI_READ_FILLER=0x00 TOUCH_BEEP_PULSE)
norvo_image(bme280_pressure_demo DIR BME280/bme280_pressure_demo PART PIC32MX150F128D WORDS A CLOCK 20
  MODULES ${CORE_MODULES} pic_32_bits_module_i2c pic_32_bits_module_uart bme280
  SETTINGS TEXT_EDITION_FULL I2C_PERIPHERAL_CLOCK_KHZ=16000 UART_CODE_TABLE_MHZ=16 UART_PIN_MAP=1)
norvo_image(hdc2080_read_demo DIR HDC2080/hdc2080_read_demo   PART PIC32MX150F128D WORDS A CLOCK 20
  MODULES ${CORE_MODULES} pic_32_bits_module_i2c lcd_st7036 hdc2080
  SETTINGS TEXT_EDITION_NO_HEX8 I2C_PERIPHERAL_CLOCK_KHZ=20000 LCD_EDITION_FULL HDC2080_EDITION_I2C1_DOUBLE)
norvo_image(bmp280_filtered_demo DIR BMP280/bmp280_filtered_demo PART PIC32MX150F128B WORDS B CLOCK 20
  MODULES ${CORE_MODULES} pic_32_bits_module_i2c bmp280 lcd_st7036
  SETTINGS TEXT_EDITION_INTEGER I2C_FIXED_DIVIDER=96 LCD_EDITION_BASIC)
norvo_image(bmp280_read_demo  DIR BMP280/bmp280_read_demo     PART PIC32MX150F128B WORDS B CLOCK 20
  MODULES ${CORE_MODULES} pic_32_bits_module_i2c bmp280 lcd_st7036
  SETTINGS TEXT_EDITION_INTEGER I2C_FIXED_DIVIDER=96 LCD_EDITION_BASIC)
norvo_image(glcd_132x32_demo  DIR ST7565/glcd_132x32_demo     PART PIC32MX150F128D WORDS A CLOCK 16
  MODULES ${CORE_MODULES} pic_32_bits_module_spi glcd_st7565 display_utilities
  SETTINGS TEXT_EDITION_FULL SPI_READ_FILLER=0x00)
norvo_image(hdc2080_temp_alarm_demo DIR HDC2080/hdc2080_temp_alarm_demo PART PIC32MX150F128B WORDS B CLOCK 20
  MODULES ${CORE_MODULES} pic_32_bits_module_i2c lcd_st7036 hdc2080
  SETTINGS TEXT_EDITION_INTEGER I2C_FIXED_DIVIDER=96 LCD_EDITION_BASIC HDC2080_EDITION_I2C2_SINGLE)
norvo_image(hdc2080_humidity_alarm_demo DIR HDC2080/hdc2080_humidity_alarm_demo PART PIC32MX150F128B WORDS B CLOCK 20
  MODULES ${CORE_MODULES} pic_32_bits_module_i2c lcd_st7036 hdc2080
  SETTINGS TEXT_EDITION_INTEGER I2C_FIXED_DIVIDER=96 LCD_EDITION_BASIC HDC2080_EDITION_I2C2_SINGLE)
norvo_image(gyro_events_demo  DIR L3GD20H/gyro_events_demo    PART PIC32MX150F128B WORDS B CLOCK 20
  MODULES ${CORE_MODULES} pic_32_bits_module_i2c l3gd20h lcd_st7036
  SETTINGS TEXT_EDITION_INTEGER I2C_FIXED_DIVIDER=96 LCD_EDITION_BASIC_KEEP_LAST_DIGIT L3GD20H_EDITION_OLDER)
norvo_image(adxl345_read_demo DIR ADXL345/adxl345_read_demo   PART PIC32MX220F032B WORDS C CLOCK 20
  MODULES ${CORE_MODULES} pic_32_bits_module_i2c lcd_st7036 adxl345
  SETTINGS TEXT_EDITION_FULL I2C_PERIPHERAL_CLOCK_KHZ=20000 LCD_EDITION_FULL)
norvo_image(gyro_id_temp_demo DIR L3GD20H/gyro_id_temp_demo   PART PIC32MX150F128B WORDS B CLOCK 20
  MODULES ${CORE_MODULES} pic_32_bits_module_i2c l3gd20h lcd_st7036
  SETTINGS TEXT_EDITION_INTEGER I2C_FIXED_DIVIDER=96 LCD_EDITION_BASIC_KEEP_LAST_DIGIT L3GD20H_EDITION_OLDER)
norvo_image(gyro_rate_demo    DIR L3GD20H/gyro_rate_demo      PART PIC32MX150F128B WORDS B CLOCK 20
  MODULES ${CORE_MODULES} pic_32_bits_module_i2c l3gd20h lcd_st7036
  SETTINGS TEXT_EDITION_INTEGER I2C_FIXED_DIVIDER=96 LCD_EDITION_BASIC_KEEP_LAST_DIGIT)
norvo_image(mcp7940_alarm_demo DIR MCP7940/mcp7940_alarm_demo PART PIC32MX220F032B WORDS C CLOCK 20
  MODULES ${CORE_MODULES} pic_32_bits_module_i2c mcp7940 lcd_st7036
  SETTINGS TEXT_EDITION_INTEGER I2C_FIXED_DIVIDER=96 LCD_EDITION_BASIC)
norvo_image(mcp7940_clock_demo DIR MCP7940/mcp7940_clock_demo PART PIC32MX220F032B WORDS C CLOCK 20
  MODULES ${CORE_MODULES} pic_32_bits_module_i2c mcp7940 lcd_st7036
  SETTINGS TEXT_EDITION_INTEGER I2C_FIXED_DIVIDER=96 LCD_EDITION_BASIC)
norvo_image(pcf8563_alarm_demo DIR PCF8563/pcf8563_alarm_demo PART PIC32MX220F032B WORDS C CLOCK 20
  MODULES ${CORE_MODULES} pic_32_bits_module_i2c pcf8563 lcd_st7036
  SETTINGS TEXT_EDITION_INTEGER I2C_FIXED_DIVIDER=96 LCD_EDITION_BASIC)
norvo_image(pcf8563_clock_demo DIR PCF8563/pcf8563_clock_demo PART PIC32MX220F032B WORDS C CLOCK 20
  MODULES ${CORE_MODULES} pic_32_bits_module_i2c pcf8563 lcd_st7036
  SETTINGS TEXT_EDITION_INTEGER I2C_FIXED_DIVIDER=96 LCD_EDITION_BASIC)
norvo_image(ds1337_alarm_demo DIR DS1337/ds1337_alarm_demo    PART PIC32MX220F032B WORDS C CLOCK 20
  MODULES ${CORE_MODULES} pic_32_bits_module_i2c ds1337 lcd_st7036
  SETTINGS TEXT_EDITION_INTEGER I2C_FIXED_DIVIDER=96 LCD_EDITION_BASIC)
norvo_image(opt3001_lux_demo  DIR OPT3001/opt3001_lux_demo    PART PIC32MX220F032B WORDS C CLOCK 20
  MODULES ${CORE_MODULES} pic_32_bits_module_i2c lcd_st7036 opt3001
  SETTINGS TEXT_EDITION_INTEGER I2C_FIXED_DIVIDER=96 LCD_EDITION_BASIC)
norvo_image(ds1337_clock_demo DIR DS1337/ds1337_clock_demo    PART PIC32MX220F032B WORDS C CLOCK 20
  MODULES ${CORE_MODULES} pic_32_bits_module_i2c ds1337 lcd_st7036
  SETTINGS TEXT_EDITION_INTEGER I2C_FIXED_DIVIDER=96 LCD_EDITION_BASIC)
norvo_image(hmc5883_field_demo DIR HMC5883/hmc5883_field_demo PART PIC32MX220F032B WORDS C CLOCK 20
  MODULES ${CORE_MODULES} pic_32_bits_module_i2c lcd_st7036 hmc5883
  SETTINGS TEXT_EDITION_INTEGER I2C_FIXED_DIVIDER=96 LCD_EDITION_BASIC)
norvo_image(radio_rx_debug_demo DIR NRF24L01/radio_rx_debug_demo PART PIC32MX150F128D WORDS A CLOCK 32
  MODULES ${CORE_MODULES} pic_32_bits_module_spi pic_32_bits_module_uart nrf24l01
  SETTINGS TEXT_EDITION_FULL SPI_READ_FILLER=0x00 UART_CODE_TABLE_MHZ=32 UART_PIN_MAP=1)
norvo_image(tmp1075_read_demo DIR TMP1075/tmp1075_read_demo   PART PIC32MX220F032B WORDS C CLOCK 20
  MODULES ${CORE_MODULES} pic_32_bits_module_i2c lcd_st7036 tmp1075
  SETTINGS TEXT_EDITION_INTEGER I2C_FIXED_DIVIDER=96 LCD_EDITION_BASIC)
norvo_image(radio_txrx_demo   DIR NRF24L01/radio_txrx_demo    PART PIC32MX150F128D WORDS A CLOCK 20
  MODULES ${CORE_MODULES} pic_32_bits_module_spi nrf24l01
  SETTINGS TEXT_EDITION_FULL SPI_READ_FILLER=0x00)
norvo_image(thermocouple_demo DIR MAX6675/thermocouple_demo   PART PIC32MX220F032B WORDS C CLOCK 20
  MODULES ${CORE_MODULES} pic_32_bits_module_spi max6675 lcd_st7036
  SETTINGS TEXT_EDITION_INTEGER LCD_EDITION_BASIC)
norvo_image(lcd_hello_demo    DIR ST7036/lcd_hello_demo       PART PIC32MX220F032B WORDS C CLOCK 20
  MODULES ${CORE_MODULES} lcd_st7036
  SETTINGS TEXT_EDITION_FULL LCD_EDITION_FULL)
norvo_image(eeprom_demo       DIR EEPROM/eeprom_demo          PART PIC32MX220F032B WORDS C CLOCK 20
  MODULES norvo_delay pic_32_bits_module_io pic_32_bits_module_i2c i2c_eeprom
  SETTINGS I2C_FIXED_DIVIDER=96)
norvo_image(expander_leds_demo DIR MCP23008/expander_leds_demo PART PIC32MX220F032B WORDS C CLOCK none
  MODULES pic_32_bits_module_io pic_32_bits_module_i2c mcp2300x
  SETTINGS I2C_FIXED_DIVIDER=96)
norvo_image(pcf8574_keys_leds_demo DIR PCF8574/pcf8574_keys_leds_demo PART PIC32MX220F032B WORDS C CLOCK none
  MODULES pic_32_bits_module_io pic_32_bits_module_i2c pcf8574
  SETTINGS I2C_FIXED_DIVIDER=96)
norvo_image(pcf8574_leds_demo DIR PCF8574/pcf8574_leds_demo   PART PIC32MX220F032B WORDS C CLOCK none
  MODULES pic_32_bits_module_io pic_32_bits_module_i2c pcf8574
  SETTINGS I2C_FIXED_DIVIDER=96)
norvo_image(i2c_master_demo   DIR I2C/i2c_master_demo         PART PIC32MX220F032B WORDS C CLOCK none
  MODULES pic_32_bits_module_io pic_32_bits_module_i2c
  SETTINGS I2C_FIXED_DIVIDER=96)
norvo_image(adc_light_temp_demo DIR ADC/adc_light_temp_demo   PART PIC32MX220F032B WORDS C CLOCK 20
  MODULES ${CORE_MODULES} pic_32_bits_module_adc lcd_st7036
  SETTINGS TEXT_EDITION_INTEGER LCD_EDITION_BASIC)
norvo_image(i2c_slave_demo    DIR I2C/i2c_slave_demo          PART PIC32MX220F032B WORDS C CLOCK none
  MODULES pic_32_bits_module_io pic_32_bits_module_i2c
  SETTINGS I2C_FIXED_DIVIDER=96)
norvo_image(adc_trimmer_demo  DIR ADC/adc_trimmer_demo        PART PIC32MX220F032B WORDS C CLOCK 20
  MODULES ${CORE_MODULES} pic_32_bits_module_adc lcd_st7036
  SETTINGS TEXT_EDITION_INTEGER LCD_EDITION_BASIC)
norvo_image(flash_id_demo     DIR FLASH/flash_id_demo         PART PIC32MX220F032B WORDS D CLOCK 20
  MODULES ${CORE_MODULES} pic_32_bits_module_flash lcd_st7036
  SETTINGS TEXT_EDITION_MINIMAL LCD_EDITION_BASIC)
norvo_image(flash_id_demo_debug DIR FLASH/flash_id_demo       PART PIC32MX220F032B WORDS D CLOCK 20 DEBUG BOARD flash_id_demo
  MODULES ${CORE_MODULES} pic_32_bits_module_flash lcd_st7036
  SETTINGS TEXT_EDITION_MINIMAL LCD_EDITION_BASIC)
norvo_image(lcd_contrast_demo DIR ST7036/lcd_contrast_demo    PART PIC32MX220F032B WORDS C CLOCK 20
  MODULES ${CORE_MODULES} lcd_st7036
  SETTINGS TEXT_EDITION_INTEGER LCD_EDITION_BASIC)
norvo_image(hd44780_hello_demo DIR HD44780/hd44780_hello_demo PART PIC32MX220F032B WORDS C CLOCK 20
  MODULES ${CORE_MODULES} lcd_44780
  SETTINGS TEXT_EDITION_INTEGER)
norvo_image(dds_sine_demo     DIR AD9833/dds_sine_demo        PART PIC32MX220F032B WORDS C CLOCK none
  MODULES pic_32_bits_module_io pic_32_bits_module_spi ad9833)
norvo_image(dac_reference_demo DIR MCP4822/dac_reference_demo PART PIC32MX220F032B WORDS C CLOCK 20
  MODULES norvo_delay pic_32_bits_module_io pic_32_bits_module_spi mcp4822)
norvo_image(uart_hello_demo   DIR UART/uart_hello_demo        PART PIC32MX150F128B WORDS B CLOCK 20
  MODULES norvo_delay pic_32_bits_module_io pic_32_bits_module_uart
  SETTINGS UART_CODE_TABLE_MHZ=20 UART_PIN_MAP=2)
norvo_image(spi_master_demo   DIR SPI/spi_master_demo         PART PIC32MX220F032B WORDS C CLOCK none
  MODULES pic_32_bits_module_io pic_32_bits_module_spi)
norvo_image(uart_echo_demo    DIR UART/uart_echo_demo         PART PIC32MX150F128D WORDS A CLOCK none
  MODULES pic_32_bits_module_io pic_32_bits_module_uart
  SETTINGS UART_CODE_TABLE_MHZ=20 UART_PIN_MAP=1)
norvo_image(spi_slave_demo    DIR SPI/spi_slave_demo          PART PIC32MX220F032B WORDS C CLOCK none
  MODULES pic_32_bits_module_io pic_32_bits_module_spi)
norvo_image(flash_write_demo  DIR FLASH/flash_write_demo      PART PIC32MX220F032B WORDS C CLOCK 20
  MODULES norvo_delay pic_32_bits_module_io pic_32_bits_module_flash)
norvo_image(flash_write_demo_debug DIR FLASH/flash_write_demo_debug PART PIC32MX220F032B WORDS C CLOCK 20 DEBUG
  MODULES norvo_delay pic_32_bits_module_io pic_32_bits_module_flash)
norvo_image(flash_erase_demo  DIR FLASH/flash_erase_demo      PART PIC32MX220F032B WORDS C CLOCK 20
  MODULES norvo_delay pic_32_bits_module_io pic_32_bits_module_flash)
norvo_image(flash_erase_demo_debug DIR FLASH/flash_erase_demo PART PIC32MX220F032B WORDS C CLOCK 20 DEBUG BOARD flash_erase_demo
  MODULES norvo_delay pic_32_bits_module_io pic_32_bits_module_flash)
norvo_image(flash_word_demo   DIR FLASH/flash_word_demo       PART PIC32MX220F032B WORDS D CLOCK 20
  MODULES norvo_delay pic_32_bits_module_io pic_32_bits_module_flash)
norvo_image(flash_word_demo_debug DIR FLASH/flash_word_demo   PART PIC32MX220F032B WORDS D CLOCK 20 DEBUG BOARD flash_word_demo
  MODULES norvo_delay pic_32_bits_module_io pic_32_bits_module_flash)
norvo_image(led_ring_demo     DIR WS2812B/led_ring_demo       PART PIC32MX220F032B WORDS C CLOCK 20
  MODULES norvo_delay ws2812b)
norvo_image(led_strip_blink_demo DIR WS2812B/led_strip_blink_demo PART PIC32MX220F032B WORDS C CLOCK 20
  MODULES norvo_delay ws2812b)
norvo_image(blink_demo        DIR IO/blink_demo               PART PIC32MX220F032B WORDS C CLOCK 20
  MODULES norvo_delay pic_32_bits_module_io)
norvo_image(io_mask_demo      DIR IO/io_mask_demo             PART PIC32MX220F032B WORDS C CLOCK none
  MODULES pic_32_bits_module_io)
norvo_image(io_buttons_demo   DIR IO/io_buttons_demo          PART PIC32MX220F032B WORDS C CLOCK none
  MODULES pic_32_bits_module_io)

norvo_images_summary()
