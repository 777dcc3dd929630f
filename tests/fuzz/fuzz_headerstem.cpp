// The header-stem writer on any chunk, into a stem of any name. Outside a running
// program the variable pool refuses every element, so what is checked is the writer's
// own work: the line end it trims, the element name it builds, the count it answers.
#include "callbacks.h"
#include "fuzz_support.h"
#include "transfer.h"

#include <memory>
#include <string>

namespace {

// The stem name the setting would have kept: the input's first line.
std::string StemName(const uint8_t *data, size_t size, size_t *used) {
  size_t length = 0;
  while (length < size && data[length] != '\n') ++length;
  *used = length < size ? length + 1 : length;
  return std::string(reinterpret_cast<const char *>(data), length);
}

void Write(Transfer &transfer, fuzz::Bytes &chunk, size_t size, size_t count) {
  if (headerstem_write_function(chunk.data(), size, count, &transfer) != size * count)
    fuzz::Fail("the writer did not take the whole chunk");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static std::unique_ptr<Transfer> transfer = Transfer::Create(fuzz::Record());
  if (!transfer) std::abort();
  size_t used = 0;
  Stream &header = transfer->header();
  header.stem = StemName(data, size, &used);
  header.kind = Stream::Kind::Stem;
  header.count = 0;
  fuzz::Bytes chunk(data + used, size - used);
  Write(*transfer, chunk, 1, chunk.size());
  Write(*transfer, chunk, chunk.size(), 1);
  if (chunk.size() % 2 == 0) Write(*transfer, chunk, 2, chunk.size() / 2);
  // A size and count whose product overflows are refused without a look at the data.
  if (headerstem_write_function(chunk.data(), SIZE_MAX / 2 + 1, 2, transfer.get()) != 0)
    fuzz::Fail("an overflowing size was taken");
  if (header.count != (chunk.size() % 2 == 0 ? 3 : 2)) fuzz::Fail("a line was not counted");
  return 0;
}
