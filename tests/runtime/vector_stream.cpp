// Writes the test vector stream for the MIPS checker to standard output: every edge-case pair and a
// fixed-seed sample of random pairs per operation, each with the host's result.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "vectors.hpp"

int main(int argc, char** argv) {
  const uint64_t random_per_op = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 100000;
  uint32_t total = 0;
  std::vector<Vector> block;
  auto flush = [&](uint32_t op) {
    const VectorHeader header{op, uint32_t(block.size())};
    std::fwrite(&header, sizeof header, 1, stdout);
    std::fwrite(block.data(), sizeof(Vector), block.size(), stdout);
    total += header.count;
    block.clear();
  };
  for (uint32_t i = 0; i < vector_op_count; ++i) {
    const VectorOp op = VectorOp(i);
    auto add = [&](uint64_t a, uint64_t b) {
      block.push_back({a, b, rt_test::reference(op, a, b)});
      if (block.size() == 4096) flush(op);
    };
    rt_test::edge_vectors(op, add);
    rt_test::random_vectors(op, random_per_op, 7, add);
    flush(op);
  }
  const VectorHeader end{vector_stream_end, total};
  std::fwrite(&end, sizeof end, 1, stdout);
  std::fprintf(stderr, "%u vectors\n", total);
  return std::fflush(stdout) == 0 ? 0 : 1;
}
