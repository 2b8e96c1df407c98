// Broken on purpose: a static whose value is computed at run time needs a constructor.
#include <stdint.h>

static volatile uint32_t source = 7;
static uint32_t copy = source * 3;

int main() {
    for (;;) {
        source = copy;
    }
}
