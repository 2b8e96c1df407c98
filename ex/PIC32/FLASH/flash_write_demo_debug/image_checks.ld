/* The debug flash_write_demo programs the row 0x9D003000-0x9D00307F: the image must end below it. */
ASSERT(_norvo_program_end <= 0x9D003000, "flash_write_demo_debug: the image reaches into the row it programs")
