#include "tests/support/failing_disk.h"

#define FUSE_USE_VERSION 35
#include <fuse_lowlevel.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

namespace pq::test {

namespace fs = std::filesystem;

struct FailingDisk::Server {
  fs::path folder;
  std::vector<File> files;
  fuse_session* session = nullptr;
  std::thread loop;
};

namespace {

using Server = FailingDisk::Server;

constexpr fuse_ino_t kFirstFile = FUSE_ROOT_ID + 1;
constexpr double kForever = 1e6;  // nothing on this disk ever changes

Server& server_of(fuse_req_t request) { return *static_cast<Server*>(fuse_req_userdata(request)); }

const FailingDisk::File* file_of(Server& server, fuse_ino_t inode) {
  if (inode < kFirstFile || inode - kFirstFile >= server.files.size()) return nullptr;
  return &server.files[inode - kFirstFile];
}

struct stat attributes_of(Server& server, fuse_ino_t inode) {
  struct stat attributes {};
  attributes.st_ino = inode;
  if (const FailingDisk::File* file = file_of(server, inode)) {
    attributes.st_mode = S_IFREG | 0444;
    attributes.st_nlink = 1;
    attributes.st_size = static_cast<off_t>(file->bytes.size());
  } else {
    attributes.st_mode = S_IFDIR | 0555;
    attributes.st_nlink = 2;
  }
  return attributes;
}

void look_up(fuse_req_t request, fuse_ino_t parent, const char* name) {
  Server& server = server_of(request);
  auto found = std::find_if(server.files.begin(), server.files.end(),
                            [name](const FailingDisk::File& file) { return file.name == name; });
  if (parent != FUSE_ROOT_ID || found == server.files.end()) {
    fuse_reply_err(request, ENOENT);
    return;
  }
  fuse_entry_param entry{};
  entry.ino = kFirstFile + static_cast<fuse_ino_t>(found - server.files.begin());
  entry.attr = attributes_of(server, entry.ino);
  entry.attr_timeout = kForever;
  entry.entry_timeout = kForever;
  fuse_reply_entry(request, &entry);
}

void get_attributes(fuse_req_t request, fuse_ino_t inode, fuse_file_info*) {
  Server& server = server_of(request);
  if (inode != FUSE_ROOT_ID && !file_of(server, inode)) {
    fuse_reply_err(request, ENOENT);
    return;
  }
  struct stat attributes = attributes_of(server, inode);
  fuse_reply_attr(request, &attributes, kForever);
}

void read_folder(fuse_req_t request, fuse_ino_t inode, size_t size, off_t offset, fuse_file_info*) {
  Server& server = server_of(request);
  if (inode != FUSE_ROOT_ID) {
    fuse_reply_err(request, ENOTDIR);
    return;
  }
  std::vector<std::pair<std::string, fuse_ino_t>> entries = {{".", FUSE_ROOT_ID}, {"..", FUSE_ROOT_ID}};
  for (size_t i = 0; i < server.files.size(); ++i) {
    entries.emplace_back(server.files[i].name, kFirstFile + static_cast<fuse_ino_t>(i));
  }
  std::string buffer(size, '\0');
  size_t used = 0;
  for (size_t i = static_cast<size_t>(offset); i < entries.size(); ++i) {
    struct stat attributes = attributes_of(server, entries[i].second);
    const size_t needed = fuse_add_direntry(request, buffer.data() + used, size - used, entries[i].first.c_str(),
                                            &attributes, static_cast<off_t>(i + 1));
    if (needed > size - used) break;
    used += needed;
  }
  fuse_reply_buf(request, buffer.data(), used);
}

void open_file(fuse_req_t request, fuse_ino_t inode, fuse_file_info* info) {
  if (!file_of(server_of(request), inode)) {
    fuse_reply_err(request, EISDIR);
    return;
  }
  if ((info->flags & O_ACCMODE) != O_RDONLY) {
    fuse_reply_err(request, EROFS);
    return;
  }
  // Every read comes here as it is made, so the bad spot is met exactly where it lies.
  info->direct_io = 1;
  info->keep_cache = 0;
  fuse_reply_open(request, info);
}

void read_file(fuse_req_t request, fuse_ino_t inode, size_t size, off_t offset, fuse_file_info*) {
  const FailingDisk::File* file = file_of(server_of(request), inode);
  if (!file) {
    fuse_reply_err(request, EISDIR);
    return;
  }
  const size_t from = static_cast<size_t>(offset);
  const size_t readable = std::min(file->bytes.size(), file->fails_from.value_or(file->bytes.size()));
  if (from >= readable && from < file->bytes.size()) {
    fuse_reply_err(request, EIO);
    return;
  }
  const size_t end = std::min(readable, from + size);
  fuse_reply_buf(request, file->bytes.data() + std::min(from, end), end - std::min(from, end));
}

const fuse_lowlevel_ops kOperations = [] {
  fuse_lowlevel_ops operations{};
  operations.lookup = look_up;
  operations.getattr = get_attributes;
  operations.readdir = read_folder;
  operations.open = open_file;
  operations.read = read_file;
  return operations;
}();

}  // namespace

FailingDisk::FailingDisk() : server_(std::make_unique<Server>()) {}

FailingDisk::~FailingDisk() {
  if (!server_->session) return;
  fuse_session_exit(server_->session);
  // Unmounting ends the loop's wait for the next request.
  fuse_session_unmount(server_->session);
  server_->loop.join();
  fuse_session_destroy(server_->session);
}

std::optional<std::string> FailingDisk::mount(const fs::path& folder, std::vector<File> files) {
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return "cannot make " + folder.string() + ": " + error.message();
  server_->folder = folder;
  server_->files = std::move(files);
  char program[] = "failing_disk";
  char* arguments[] = {program, nullptr};
  fuse_args args = FUSE_ARGS_INIT(1, arguments);
  fuse_session* session = fuse_session_new(&args, &kOperations, sizeof kOperations, server_.get());
  if (!session) return "no FUSE session could be made";
  if (fuse_session_mount(session, folder.c_str()) != 0) {
    fuse_session_destroy(session);
    return "cannot mount a FUSE file system on " + folder.string() + " (it needs root and /dev/fuse)";
  }
  server_->session = session;
  server_->loop = std::thread([session] { fuse_session_loop(session); });
  return std::nullopt;
}

const fs::path& FailingDisk::path() const { return server_->folder; }

}  // namespace pq::test
