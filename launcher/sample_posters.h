#pragma once
// The sample posters that the launcher's own drive folder is given, so that a first start has
// something to show and to print.

#include <filesystem>
#include <string>
#include <vector>

namespace pq {

// The record of the samples already given, beside the drive folder: one name a line.
inline constexpr const char* kSamplesGivenRecord = "samples-given";

// Copies each poster file (*.PIC) of `samples` into `drive`, each one once: a sample named in
// the record is never given again, so one the user deleted stays deleted. A file in the drive
// with the sample's DOS name, in any letter case, is the user's and is left as it is. Gives a
// line for each sample that could not be given; the suite runs without it.
std::vector<std::string> give_sample_posters(const std::filesystem::path& drive,
                                             const std::filesystem::path& samples);

}  // namespace pq
