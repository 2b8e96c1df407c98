/* Debug layout, given to the linker before the processor's script: the debugger's executive owns
 * RAM 0xA0000000-0xA00001FF and boot flash 0xBFC00490-0xBFC00BEF, and provides the debug vector. */
_norvo_debugger_ram = 0x200;
