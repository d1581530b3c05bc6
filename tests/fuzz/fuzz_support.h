#pragma once
// What the fuzzers share: a scratch folder that is the current folder (and so drive C:) for
// the whole run, a file put there, and the check that turns a broken rule into a finding.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pq::fuzz {

// Made and entered at the first call; removed when the process ends.
const std::string& scratch_folder();

// Writes `bytes` as the file `name` of the scratch folder.
void put_file(const std::string& name, std::string_view bytes);

// The bytes of a file of the scratch folder; empty when there is none.
std::string file_bytes(const std::string& name);

// The lines a disk file's text holds by the reading rules, worked out over the whole text at
// once (its last record filled up with bytes 0, up to its first end mark): its lines, each in
// pieces of at most 255 characters.
std::vector<std::string> lines_of_text(std::string_view bytes);

std::string_view as_text(const uint8_t* data, size_t size);

// Tells which rule broke and aborts, which libFuzzer reports as a finding with its input.
[[noreturn]] void finding(const char* rule, const char* file, int line);

}  // namespace pq::fuzz

#define FUZZ_CHECK(rule) \
  do {                   \
    if (!(rule)) ::pq::fuzz::finding(#rule, __FILE__, __LINE__); \
  } while (false)
