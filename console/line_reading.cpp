#include "console/console_error.h"
#include "console/file_channel.h"

namespace pq {

Text read_text_line(ByteSource& source) { return read_text_line_from(source); }

// What a channel does not allow. The operations check the mode first, so these are only the
// last word.
Text FileChannel::read_line() { raise_error(kBadFileMode); }
bool FileChannel::at_end() { raise_error(kBadFileMode); }
void FileChannel::write(const Text&, bool) { raise_error(kBadFileMode); }

}  // namespace pq
