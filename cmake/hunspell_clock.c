/* The clock Hunspell's time limits read (see dependencies.cmake): it never moves, so every
   search runs to its own end and gives the same answer on every machine. */
#include <time.h>

clock_t fennel_hunspell_clock(void) {
  return 0;
}
