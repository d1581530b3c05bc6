#pragma once
// --record: the keys of a session in the window or the terminal, written as a key script that
// the headless monitor plays again. Each key is written to the file the moment it goes into the
// machine, with no buffer of ours, so a crash loses nothing that was typed.

#include <memory>
#include <mutex>
#include <span>
#include <string>

#include "monitor/headless/key_script.h"

namespace pq {

class KeyRecorder {
 public:
  // Whether a file that is already there may be replaced (--overwrite-record).
  enum class Existing { refuse, replace };
  // Creates `path`, or empties it when `existing` allows. Empty, with `error` saying why, when it
  // cannot, or when the file is there and may not be replaced: a session's record must never
  // take the place of a file that was there without being asked.
  static std::unique_ptr<KeyRecorder> open(const std::string& path, std::string* error,
                                           Existing existing = Existing::refuse);
  // Ends the record's last line and makes it lasting; says on standard error where the record
  // stopped, if a write failed. Once; the destructor does it when nobody did.
  void finish();
  ~KeyRecorder();
  KeyRecorder(const KeyRecorder&) = delete;
  KeyRecorder& operator=(const KeyRecorder&) = delete;

  void record_key(const ScriptKey& key);
  // Keys that went in together, as an <ahead> group.
  void record_ahead(std::span<const ScriptKey> keys);
  // A screenshot or a dump at this point of the session: a <dump NAME> line.
  void record_dump(const std::string& name);

  bool failed() const { return !failure_.empty(); }

 private:
  KeyRecorder(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  // Callers hold `lock_`: a demonstration records from its own thread while the person may
  // take a screenshot.
  void write_token(const std::string& token, bool line_after);
  void write_text(const std::string& text);

  std::mutex lock_;
  int fd_;
  std::string path_;
  std::string failure_;
  size_t column_ = 0;  // characters on the current line of the record
  bool finished_ = false;
};

}  // namespace pq
