// The runtime as real MIPS code, in Linux o32 user mode under qemu-mipsel: reads test vectors on standard
// input, evaluates each one through the operator that GCC turns into a runtime call, and prints counts.
// Built with the images' flags: no C library, our own entry point, raw system calls.
#include <stddef.h>
#include <stdint.h>

#include "norvo_runtime.h"
#include "operators.h"

// The entry point, under the name the MIPS linker's default script starts at. The kernel enters with sp at
// argc; o32 has the caller reserve 16 bytes for the argument registers.
asm(R"(
  .pushsection .text.__start, "ax", @progbits
  .globl __start
  .type __start, @function
__start:
  li $t0, -8
  and $sp, $sp, $t0
  addiu $sp, $sp, -16
  jal checker_main
  move $a0, $v0
  li $v0, 4001
  syscall
  .popsection
)");

namespace {

constexpr long sys_read = 4003, sys_write = 4004;

long system_call(long number, long x, long y, long z) {
  register long v0 asm("$2") = number;
  register long a0 asm("$4") = x;
  register long a1 asm("$5") = y;
  register long a2 asm("$6") = z;
  register long a3 asm("$7") = 0;
  asm volatile("syscall"
               : "+r"(v0), "+r"(a3)
               : "r"(a0), "r"(a1), "r"(a2)
               : "$1", "$3", "$8", "$9", "$10", "$11", "$12", "$13", "$14", "$15", "$24", "$25", "hi", "lo",
                 "memory");
  return a3 ? -v0 : v0;
}

void print(const char* s) {
  size_t n = 0;
  while (s[n]) ++n;
  system_call(sys_write, 1, long(s), long(n));
}

void print_dec(uint32_t v) {
  char text[11];
  char* p = text + sizeof text;
  *--p = 0;
  do {
    *--p = char('0' + v % 10);
    v /= 10;
  } while (v);
  print(p);
}

void print_hex(uint64_t v) {
  char text[17];
  for (int i = 15; i >= 0; --i, v >>= 4) text[i] = "0123456789abcdef"[v & 15];
  text[16] = 0;
  print(text);
}

const char* const op_names[] = {
#define NORVO_VECTOR_OP_NAME(name, a, b) #name,
    NORVO_VECTOR_OPS(NORVO_VECTOR_OP_NAME)
#undef NORVO_VECTOR_OP_NAME
};

using vector_eval::bits;
using vector_eval::f32;
using vector_eval::f64;

// The operators, so that the calls and their registers are GCC's own. The operands are unknown to the
// compiler, so the conversions and divisions the language leaves undefined still go to the runtime routine,
// whose defined results the vectors check. Negation GCC inlines; its routines are called by name.
uint64_t evaluate(uint32_t op, uint64_t a, uint64_t b) {
  if (op == op_negsf2) return bits(NORVO_RT(negsf2)(f32(a)));
  if (op == op_negdf2) return bits(NORVO_RT(negdf2)(f64(a)));
  return vector_eval::evaluate_operators(op, a, b);
}

uint32_t checked[vector_op_count], failed[vector_op_count];
uint32_t failures_shown;

void report_failure(const char* what, uint64_t a, uint64_t b, uint64_t want, uint64_t got) {
  if (failures_shown++ >= 10) return;
  print("FAIL ");
  print(what);
  print(" a=");
  print_hex(a);
  print(" b=");
  print_hex(b);
  print(" expected ");
  print_hex(want);
  print(" got ");
  print_hex(got);
  print("\n");
}

// Block copy on the core that faults on misaligned words: every pairing of word offsets, lengths across
// the head, word and tail loops, guard bytes around the destination, overlap both ways for memmove.
uint32_t block_checks, block_failures;

void block_check(bool ok, const char* what, size_t d, size_t s, size_t n) {
  ++block_checks;
  if (ok) return;
  ++block_failures;
  report_failure(what, d, s, n, 0);
}

alignas(4) unsigned char source[96], target[96];

void check_block_routines() {
  for (size_t i = 0; i < sizeof source; ++i) source[i] = (unsigned char)(i * 37 + 11);
  for (size_t d = 0; d < 8; ++d)
    for (size_t s = 0; s < 8; ++s)
      for (size_t n = 0; n <= 40; ++n) {
        for (size_t i = 0; i < sizeof target; ++i) target[i] = 0xA5;
        bool ok = memcpy(target + d, source + s, n) == target + d;
        for (size_t i = 0; i < sizeof target; ++i)
          ok = ok && target[i] == ((i >= d && i < d + n) ? source[s + i - d] : 0xA5);
        block_check(ok, "memcpy", d, s, n);

        for (size_t i = 0; i < sizeof target; ++i) target[i] = source[i];
        ok = memmove(target + d, target + s, n) == target + d;
        for (size_t i = 0; i < sizeof target; ++i)
          ok = ok && target[i] == ((i >= d && i < d + n) ? source[s + i - d] : source[i]);
        block_check(ok, "memmove", d, s, n);
      }
  for (size_t d = 0; d < 8; ++d)
    for (size_t n = 0; n <= 40; ++n) {
      for (size_t i = 0; i < sizeof target; ++i) target[i] = 0xA5;
      bool ok = memset(target + d, 0x1C3, n) == target + d;
      for (size_t i = 0; i < sizeof target; ++i) ok = ok && target[i] == ((i >= d && i < d + n) ? 0xC3 : 0xA5);
      block_check(ok, "memset", d, 0, n);

      for (size_t i = 0; i < sizeof target; ++i) target[i] = source[i];
      target[d + n / 2] = 0x80;
      source[d + n / 2] = 0x7F;
      int order = memcmp(target + d, source + d, n);
      block_check(n == 0 ? order == 0 : order > 0, "memcmp", d, 0, n);
      source[d + n / 2] = (unsigned char)((d + n / 2) * 37 + 11);
    }
}

// Standard input in large reads; a pipe may hand over less than asked for.
unsigned char input[1 << 16];
size_t input_pos, input_end;

bool read_exact(void* dst, size_t n) {
  unsigned char* out = static_cast<unsigned char*>(dst);
  while (n) {
    if (input_pos == input_end) {
      long got = system_call(sys_read, 0, long(input), long(sizeof input));
      if (got <= 0) return false;
      input_pos = 0;
      input_end = size_t(got);
    }
    size_t take = input_end - input_pos < n ? input_end - input_pos : n;
    memcpy(out, input + input_pos, take);
    input_pos += take;
    out += take;
    n -= take;
  }
  return true;
}

}  // namespace

extern "C" int checker_main() {
  check_block_routines();
  uint32_t total = 0, total_failed = 0;
  bool complete = false;
  VectorHeader header;
  while (read_exact(&header, sizeof header)) {
    if (header.op == vector_stream_end) {
      complete = header.count == total;
      break;
    }
    if (header.op >= vector_op_count) break;
    for (uint32_t i = 0; i < header.count; ++i) {
      Vector v;
      if (!read_exact(&v, sizeof v)) break;
      uint64_t got = evaluate(header.op, v.a, v.b);
      ++checked[header.op];
      ++total;
      if (got != v.result) {
        ++failed[header.op];
        ++total_failed;
        report_failure(op_names[header.op], v.a, v.b, v.result, got);
      }
    }
  }
  for (uint32_t op = 0; op < vector_op_count; ++op) {
    print(op_names[op]);
    print(": ");
    print_dec(checked[op]);
    print(" checked, ");
    print_dec(failed[op]);
    print(" failed\n");
  }
  print("block copy: ");
  print_dec(block_checks);
  print(" checked, ");
  print_dec(block_failures);
  print(" failed\n");
  if (!complete) print("the vector stream ended early or was malformed\n");
  print_dec(total + block_checks - total_failed - block_failures);
  print(" passed, ");
  print_dec(total_failed + block_failures);
  print(" failed\n");
  return complete && total_failed == 0 && block_failures == 0 && total > 0 ? 0 : 1;
}
