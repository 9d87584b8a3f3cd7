/* A driver library of the same name whose only board has a device code that
 * no program serves (0x1FF, slot 4). */
#include "regio32.h"

#include <stddef.h>

/* Writes only slot 4 of the caller's table and leaves every other entry as the caller set it; a
   null table gives -2 and 0 otherwise. */
int32_t Open_Driver(int32_t* device_table) {
  if (device_table == NULL) return -2;
  device_table[4] = 0x1FF;
  return 0;
}

int32_t Start_Driver(int32_t slot, int32_t mode, int32_t* io_base) {
  /* Only slot 4 in mode 2 with somewhere to put the base succeeds; any other call returns 3 and
     leaves *io_base untouched. */
  if (slot != 4 || mode != 2 || io_base == NULL) return 3;
  *io_base = 0x400;
  return 0;
}

/* Only the base that Start_Driver hands out stops cleanly; any other value returns 5. */
int32_t Stop_Driver(int32_t io_base) { return io_base == 0x400 ? 0 : 5; }
int32_t Close_Driver(void) { return 0; }
/* Register access does nothing: every read gives 0 and every write is dropped, so the board
   answers no check. */
int32_t ReadByte(int32_t io_base, int32_t offset) { return (void)io_base, (void)offset, 0; }
void WriteByte(int32_t io_base, int32_t offset, int32_t value) { (void)io_base, (void)offset, (void)value; }
int32_t ReadWord(int32_t io_base, int32_t offset) { return (void)io_base, (void)offset, 0; }
void WriteWord(int32_t io_base, int32_t offset, int32_t value) { (void)io_base, (void)offset, (void)value; }
void ReadByteBlock(int32_t io_base, int32_t offset, int32_t count, uint8_t* buffer) {
  (void)io_base, (void)offset, (void)count, (void)buffer;
}
void ReadWordBlock(int32_t io_base, int32_t offset, int32_t count, uint16_t* buffer) {
  (void)io_base, (void)offset, (void)count, (void)buffer;
}
