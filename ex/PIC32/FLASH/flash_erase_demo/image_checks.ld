/* flash_erase_demo erases 0x9D006000-0x9D007FFF (erase_region in main.cpp): nothing of the image
 * may lie there. */
ASSERT(_norvo_program_end <= 0x9D006000, "flash_erase_demo: the image reaches into the 8 KB it erases")
