// Earlier name of the core types header, kept for the program-flash examples: the same definitions.
#ifndef NORVO_TYPE_H
#define NORVO_TYPE_H
#include "norvo_types.h"
#endif
