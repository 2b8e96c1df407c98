// Integer type names in which the whole library declares its operations.
#ifndef NORVO_TYPES_H
#define NORVO_TYPES_H

typedef unsigned char __u_int8;
typedef unsigned short __u_int16;
typedef unsigned int __u_int32;
typedef signed char __s_int8;
typedef signed short __s_int16;
typedef signed int __s_int32;
typedef signed long long __s_int64;

typedef __u_int16 port_size;      // one port image: direction, output, input or resistor mask
typedef __u_int32 register_size;  // a peripheral register setting

#if defined(NORVO_TYPES_FAT_NAMES)
// Names shared with the FAT file-system module and the SD card layer. UINT is 16-bit here,
// so the FAT byte and sector counts are 16-bit.
typedef unsigned char BYTE;
typedef unsigned short WORD;
typedef unsigned int DWORD;
typedef unsigned short UINT;
#endif

static_assert(sizeof(__u_int8) == 1 && sizeof(__u_int16) == 2 && sizeof(__u_int32) == 4, "type sizes");
static_assert(sizeof(__s_int64) == 8, "type sizes");

#endif
