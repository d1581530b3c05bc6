/*
 * Writes a session's keys to a file as script tokens, straight through `write` with no buffer in
 * between. The public recording calls and `finish` take `lock_` and pass their text down to
 * `write_text`, the one place that writes to the file. The first failed write is kept in
 * `failure_` and stops all later output, until `finish` reports it.
 */
#include "monitor/session/key_recorder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "monitor/headless/key_script_writer.h"

namespace pq {
namespace {

// Line ends are only layout in a key script; they keep a long record readable.
constexpr size_t kLineLength = 72;

}  // namespace

std::unique_ptr<KeyRecorder> KeyRecorder::open(const std::string& path, std::string* error,
                                               Existing existing) {
  // With O_EXCL the system itself refuses an existing file, so no other process can create one
  // between a check and the open.
  const int how = existing == Existing::replace ? O_TRUNC : O_EXCL;
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | how | O_CLOEXEC, 0644);
  if (fd < 0 && errno == EEXIST) {
    *error = path + " is there already; the record does not replace it unless asked with "
             "--overwrite-record";
    return nullptr;
  }
  if (fd < 0) {
    *error = path + ": cannot write the record: " + std::strerror(errno);
    return nullptr;
  }
  return std::unique_ptr<KeyRecorder>(new KeyRecorder(fd, path));
}

void KeyRecorder::finish() {
  std::lock_guard<std::mutex> hold(lock_);
  if (finished_) return;
  if (column_ > 0) write_text("\n");
  // Set only after the closing newline, because `write_text` drops everything once it is true.
  finished_ = true;
  // EINVAL is let pass: it is what fsync gives for a file that cannot be synced, such as a pipe.
  if (fsync(fd_) != 0 && failure_.empty() && errno != EINVAL) failure_ = std::strerror(errno);
  close(fd_);
  if (!failure_.empty()) {
    std::fprintf(stderr, "pixelquilter: the record %s is incomplete: %s\n", path_.c_str(),
                 failure_.c_str());
  }
}

KeyRecorder::~KeyRecorder() { finish(); }

void KeyRecorder::record_key(const ScriptKey& key) {
  std::lock_guard<std::mutex> hold(lock_);
  // Enter ends a line of the record, as it ends a line typed.
  write_token(script_token_for(key), key.stroke.code == 13 && !key.is_break);
}

void KeyRecorder::record_ahead(std::span<const ScriptKey> keys) {
  // Delegates before taking `lock_`, which `record_key` takes itself; a std::mutex locked twice by
  // one thread would deadlock.
  if (keys.size() == 1) return record_key(keys[0]);
  std::lock_guard<std::mutex> hold(lock_);
  std::string group = "<ahead>";
  for (const ScriptKey& key : keys) group += script_token_for(key);
  group += "</ahead>";
  write_token(group, false);
}

void KeyRecorder::record_dump(const std::string& name) {
  std::lock_guard<std::mutex> hold(lock_);
  if (column_ > 0) write_text("\n");
  column_ = 0;
  write_token("<dump " + name + ">", true);
}

void KeyRecorder::write_token(const std::string& token, bool line_after) {
  std::string text = token;
  // Counts the token before the test, so lines may pass the limit: at column 70 a token of 5 makes
  // 75, and the break follows it.
  column_ += token.size();
  // A long line is broken after a key other than the space, which would stand unseen at its end.
  if (line_after || (column_ >= kLineLength && token != " ")) {
    text += "\n";
    column_ = 0;
  }
  write_text(text);
}

void KeyRecorder::write_text(const std::string& text) {
  // Writing on after a failure would leave a gap in the middle; this way the file holds the
  // session's beginning up to the failure.
  if (finished_ || !failure_.empty()) return;
  size_t done = 0;
  while (done < text.size()) {
    ssize_t wrote = ::write(fd_, text.data() + done, text.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      failure_ = wrote < 0 ? std::strerror(errno) : "nothing written";
      return;
    }
    done += static_cast<size_t>(wrote);
  }
}

}  // namespace pq
