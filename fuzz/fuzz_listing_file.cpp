#include <cstddef>
#include <cstdint>
#include <string_view>

#include "calculator/tally/listing_file.h"

// The input is a listing file; what it loads must format again.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  calculator::Listing listing = calculator::ParseListing(std::string_view(reinterpret_cast<const char*>(data), size));
  calculator::ParseListing(calculator::FormatListing(listing.name, listing.lines));
  return 0;
}
