/*
 * Answers the kernel's FUSE requests from a map of inodes to files held in memory, on one thread
 * that `mount` starts and the destructor stops. A handler gets the shared state back from its
 * request, holds the lock while it uses the nodes, and sends one reply. Some helpers reply
 * themselves when they find nothing, so a handler must return at once after such a miss. The
 * folder is not in the map: it is known by its fixed root inode, and the files are numbered after
 * it.
 */
#include "tests/support/failing_disk.h"

#define FUSE_USE_VERSION 35
#include <fuse_lowlevel.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

namespace pq::test {

namespace fs = std::filesystem;

struct FailingDisk::Server {
  struct Node {
    File file;
    mode_t mode = 0444;
  };

  fs::path folder;
  DiskFaults faults;
  std::mutex lock;  // the nodes, between the serving thread and the test's questions
  std::map<fuse_ino_t, Node> nodes;
  // Counts up and is not wound back, so the inode of a deleted file does not come to mean a new
  // one.
  fuse_ino_t next_inode = FUSE_ROOT_ID + 1;
  // Atomic because the serving thread counts and the test reads without taking the lock.
  std::atomic<int> folder_syncs{0};
  // Set only when the mount and the eventfd have both succeeded; null tells the destructor that
  // there is nothing to stop or unmount.
  fuse_session* session = nullptr;
  int stop = -1;  // an eventfd: written when the serving is to end
  std::thread loop;

  // Null for the folder as well as for an unknown inode. The pointer stays good until that node is
  // erased, so use it only while the lock is held.
  Node* node(fuse_ino_t inode) {
    auto found = nodes.find(inode);
    return found == nodes.end() ? nullptr : &found->second;
  }

  // A search in inode order. Creating and renaming keep names unique; if `mount` was given the
  // same name twice, the file listed first is found.
  std::optional<fuse_ino_t> inode_named(const char* name) const {
    for (const auto& [inode, node] : nodes) {
      if (node.file.name == name) return inode;
    }
    return std::nullopt;
  }

  // Whatever is not in the map is described as the folder, so a caller must rule out unknown
  // inodes first. Owner, group and times stay zero, which makes root the owner.
  struct stat attributes_of(fuse_ino_t inode) {
    struct stat attributes {};
    attributes.st_ino = inode;
    if (Node* file = node(inode)) {
      attributes.st_mode = S_IFREG | file->mode;
      attributes.st_nlink = 1;
      attributes.st_size = static_cast<off_t>(file->file.bytes.size());
    } else {
      attributes.st_mode = S_IFDIR | (faults.writable ? 0755 : 0555);
      attributes.st_nlink = 2;
    }
    return attributes;
  }
};

namespace {

using Server = FailingDisk::Server;

// The pointer is the one `mount` hands to fuse_session_new.
Server& server_of(fuse_req_t request) { return *static_cast<Server*>(fuse_req_userdata(request)); }

void reply_entry(fuse_req_t request, Server& server, fuse_ino_t inode, fuse_file_info* created = nullptr) {
  // Zeroed, so both cache timeouts are 0 and the kernel asks again instead of trusting an old name
  // or size.
  fuse_entry_param entry{};
  entry.ino = inode;
  entry.attr = server.attributes_of(inode);
  if (created) {
    fuse_reply_create(request, &entry, created);
  } else {
    fuse_reply_entry(request, &entry);
  }
}

// The file `name` in the one folder, which is where the request looks when `in_root`; when there
// is none the request is answered ENOENT here.
std::optional<fuse_ino_t> file_or_not_found(fuse_req_t request, const Server& server, bool in_root,
                                            const char* name) {
  std::optional<fuse_ino_t> inode = in_root ? server.inode_named(name) : std::nullopt;
  if (!inode) fuse_reply_err(request, ENOENT);
  return inode;
}

// The file at `inode`; the only other node is the folder, and a request for that is answered
// EISDIR here.
Server::Node* file_or_is_folder(fuse_req_t request, Server& server, fuse_ino_t inode) {
  Server::Node* node = server.node(inode);
  if (!node) fuse_reply_err(request, EISDIR);
  return node;
}

void look_up(fuse_req_t request, fuse_ino_t parent, const char* name) {
  Server& server = server_of(request);
  std::lock_guard hold(server.lock);
  if (std::optional<fuse_ino_t> inode = file_or_not_found(request, server, parent == FUSE_ROOT_ID, name)) {
    reply_entry(request, server, *inode);
  }
}

void get_attributes(fuse_req_t request, fuse_ino_t inode, fuse_file_info*) {
  Server& server = server_of(request);
  std::lock_guard hold(server.lock);
  // Without this check an unknown inode would be reported as a folder.
  if (inode != FUSE_ROOT_ID && !server.node(inode)) {
    fuse_reply_err(request, ENOENT);
    return;
  }
  struct stat attributes = server.attributes_of(inode);
  fuse_reply_attr(request, &attributes, 0);
}

void set_attributes(fuse_req_t request, fuse_ino_t inode, struct stat* wanted, int which, fuse_file_info*) {
  Server& server = server_of(request);
  std::lock_guard hold(server.lock);
  Server::Node* file = server.node(inode);
  if (!file || !server.faults.writable) {
    // The folder's own attributes cannot be changed even on a writable disk (EPERM); a file's are
    // refused only on a read-only one (EROFS).
    fuse_reply_err(request, file ? EROFS : EPERM);
    return;
  }
  if (which & FUSE_SET_ATTR_MODE) file->mode = wanted->st_mode & 07777;
  // Growing a file this way fills the new part with zero bytes; `fails_from` stays where it was.
  if (which & FUSE_SET_ATTR_SIZE) file->file.bytes.resize(static_cast<size_t>(wanted->st_size));
  struct stat attributes = server.attributes_of(inode);
  fuse_reply_attr(request, &attributes, 0);
}

void read_folder(fuse_req_t request, fuse_ino_t inode, size_t size, off_t offset, fuse_file_info*) {
  Server& server = server_of(request);
  std::lock_guard hold(server.lock);
  if (inode != FUSE_ROOT_ID) {
    fuse_reply_err(request, ENOTDIR);
    return;
  }
  std::vector<std::pair<std::string, fuse_ino_t>> entries = {{".", FUSE_ROOT_ID}, {"..", FUSE_ROOT_ID}};
  for (const auto& [file_inode, node] : server.nodes) entries.emplace_back(node.file.name, file_inode);
  std::string buffer(size, '\0');
  size_t used = 0;
  // The offset is an index into `entries`, and each entry carries the index of the one after it.
  // If the first three fit, the last of them carries 3 and the next call starts at `i` = 3. A
  // start at or past the end gives an empty reply, which ends the listing.
  for (size_t i = static_cast<size_t>(offset); i < entries.size(); ++i) {
    struct stat attributes = server.attributes_of(entries[i].second);
    const size_t needed = fuse_add_direntry(request, buffer.data() + used, size - used, entries[i].first.c_str(),
                                            &attributes, static_cast<off_t>(i + 1));
    // fuse_add_direntry returns the size an entry needs even when it does not fit, and then writes
    // nothing, so the entry is left for the next call.
    if (needed > size - used) break;
    used += needed;
  }
  fuse_reply_buf(request, buffer.data(), used);
}

void open_file(fuse_req_t request, fuse_ino_t inode, fuse_file_info* info) {
  Server& server = server_of(request);
  std::lock_guard hold(server.lock);
  if (!file_or_is_folder(request, server, inode)) return;
  // Write access is refused here, at the open, which is why write_file does not look at `writable`
  // again.
  if ((info->flags & O_ACCMODE) != O_RDONLY && !server.faults.writable) {
    fuse_reply_err(request, EROFS);
    return;
  }
  // Every read comes here as it is made, so a bad spot is met exactly where it lies.
  info->direct_io = 1;
  fuse_reply_open(request, info);
}

void create_file(fuse_req_t request, fuse_ino_t parent, const char* name, mode_t mode, fuse_file_info* info) {
  Server& server = server_of(request);
  std::lock_guard hold(server.lock);
  if (parent != FUSE_ROOT_ID || !server.faults.writable) {
    fuse_reply_err(request, EROFS);
    return;
  }
  if (server.inode_named(name)) {
    fuse_reply_err(request, EEXIST);
    return;
  }
  const fuse_ino_t inode = server.next_inode++;
  // The node must be in the map before the reply, which looks up its attributes there. Only the
  // permission bits are kept, as attributes_of adds the file type; a new file has no bad spot.
  server.nodes[inode] = Server::Node{FailingDisk::File{name, "", std::nullopt}, mode & 07777};
  info->direct_io = 1;
  reply_entry(request, server, inode, info);
}

void read_file(fuse_req_t request, fuse_ino_t inode, size_t size, off_t offset, fuse_file_info*) {
  Server& server = server_of(request);
  std::lock_guard hold(server.lock);
  Server::Node* node = file_or_is_folder(request, server, inode);
  if (!node) return;
  const FailingDisk::File& file = node->file;
  const size_t from = static_cast<size_t>(offset);
  // The end of the good bytes: the bad spot, or the file's end when there is none or it lies
  // beyond. With 100 bytes and `fails_from` 60, a read of 50 at 40 gives the 20 bytes up to 60, a
  // read at 60 gives EIO, and a read at 100 gives no bytes, the normal end of file.
  const size_t readable = std::min(file.bytes.size(), file.fails_from.value_or(file.bytes.size()));
  if (from >= readable && from < file.bytes.size()) {
    fuse_reply_err(request, EIO);
    return;
  }
  // Clamped so that a read past the end has length zero and the pointer stays inside the bytes.
  const size_t begin = std::min(from, readable);
  const size_t end = std::min(readable, from + size);
  fuse_reply_buf(request, file.bytes.data() + begin, end - begin);
}

void write_file(fuse_req_t request, fuse_ino_t inode, const char* bytes, size_t size, off_t offset,
                fuse_file_info*) {
  Server& server = server_of(request);
  std::lock_guard hold(server.lock);
  Server::Node* node = file_or_is_folder(request, server, inode);
  if (!node) return;
  std::string& data = node->file.bytes;
  const size_t from = static_cast<size_t>(offset);
  // A write past the end leaves a gap of zeros: 5 bytes at 20 in a file of 10 make it 25 long,
  // with 10 to 19 zero.
  if (data.size() < from + size) data.resize(from + size, '\0');
  std::memcpy(data.data() + from, bytes, size);
  fuse_reply_write(request, size);
}

void rename_file(fuse_req_t request, fuse_ino_t parent, const char* name, fuse_ino_t new_parent,
                 const char* new_name, unsigned int flags) {
  Server& server = server_of(request);
  std::lock_guard hold(server.lock);
  std::optional<fuse_ino_t> inode =
      file_or_not_found(request, server, parent == FUSE_ROOT_ID && new_parent == FUSE_ROOT_ID, name);
  if (!inode) return;
  std::optional<fuse_ino_t> replaced = server.inode_named(new_name);
  if (replaced && (flags & RENAME_NOREPLACE)) {
    fuse_reply_err(request, EEXIST);
    return;
  }
  // The file that had the new name goes, so that names stay unique. A file renamed to its own name
  // must not be erased here, since the next line still needs its node.
  if (replaced && *replaced != *inode) server.nodes.erase(*replaced);
  server.nodes[*inode].file.name = new_name;
  // Error 0 is how FUSE reports success when there is nothing else to return.
  fuse_reply_err(request, 0);
}

void unlink_file(fuse_req_t request, fuse_ino_t parent, const char* name) {
  Server& server = server_of(request);
  std::lock_guard hold(server.lock);
  std::optional<fuse_ino_t> inode = file_or_not_found(request, server, parent == FUSE_ROOT_ID, name);
  if (!inode) return;
  server.nodes.erase(*inode);
  fuse_reply_err(request, 0);
}

// Nothing to flush, as the bytes live only in memory; `folder_sync_fails` does not touch this.
void sync_file(fuse_req_t request, fuse_ino_t, int, fuse_file_info*) { fuse_reply_err(request, 0); }

void sync_folder(fuse_req_t request, fuse_ino_t, int, fuse_file_info*) {
  Server& server = server_of(request);
  // Counted before the answer is chosen, so failed syncs count too. No lock is needed: `faults` is
  // set before the serving thread starts.
  ++server.folder_syncs;
  fuse_reply_err(request, server.faults.folder_sync_fails ? EIO : 0);
}

// Operations not set here stay null, and libfuse gives its own default answer for them.
const fuse_lowlevel_ops kOperations = [] {
  fuse_lowlevel_ops operations{};
  operations.lookup = look_up;
  operations.getattr = get_attributes;
  operations.setattr = set_attributes;
  operations.readdir = read_folder;
  operations.open = open_file;
  operations.create = create_file;
  operations.read = read_file;
  operations.write = write_file;
  operations.rename = rename_file;
  operations.unlink = unlink_file;
  operations.fsync = sync_file;
  operations.fsyncdir = sync_folder;
  return operations;
}();

// Requests are served until `stop` is written. The loop never waits in a read of the device:
// an unmount cannot be relied on to end such a read while the kernel still holds the file system
// for a file not yet released, so it waits in poll on both, and ends when told.
void serve(fuse_session* session, int stop) {
  // Starts empty; libfuse allocates its memory at the first receive and later ones use it again,
  // so it is freed once, after the loop.
  fuse_buf buffer{};
  pollfd waits[2] = {{fuse_session_fd(session), POLLIN, 0}, {stop, POLLIN, 0}};
  while (!fuse_session_exited(session)) {
    if (poll(waits, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    // The stop comes first, even with requests waiting. A device that reports only an error or a
    // hang-up also ends the loop, which would otherwise spin on it.
    if (waits[1].revents != 0 || (waits[0].revents & POLLIN) == 0) break;
    const int got = fuse_session_receive_buf(session, &buffer);
    if (got == -EINTR) continue;
    if (got <= 0) break;
    // Runs the handler on this thread, so requests are served one at a time.
    fuse_session_process_buf(session, &buffer);
  }
  free(buffer.mem);
}

}  // namespace

FailingDisk::FailingDisk() : server_(std::make_unique<Server>()) {}

FailingDisk::~FailingDisk() {
  if (!server_->session) return;
  const uint64_t one = 1;
  // If the stop could not be written, the join below would wait for ever.
  if (write(server_->stop, &one, sizeof one) != sizeof one) std::abort();
  // The loop uses the session and the eventfd, so it must have ended before either is taken down.
  server_->loop.join();
  // The device closed with nobody reading it ends the connection: whatever still used the file
  // system fails at once instead of waiting for an answer.
  fuse_session_unmount(server_->session);
  fuse_session_destroy(server_->session);
  close(server_->stop);
}

std::optional<std::string> FailingDisk::mount(const fs::path& folder, std::vector<File> files, DiskFaults faults) {
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return "cannot make " + folder.string() + ": " + error.message();
  server_->folder = folder;
  server_->faults = faults;
  // Filled without the lock, as no thread serves yet. These files keep the default mode 0444, on a
  // writable disk too.
  for (File& file : files) server_->nodes[server_->next_inode++] = Server::Node{std::move(file)};
  char program[] = "failing_disk";
  char* arguments[] = {program, nullptr};
  fuse_args args = FUSE_ARGS_INIT(1, arguments);
  fuse_session* session = fuse_session_new(&args, &kOperations, sizeof kOperations, server_.get());
  // The session keeps what it parsed; the arguments it may have grown are ours to free.
  fuse_opt_free_args(&args);
  if (!session) return "no FUSE session could be made";
  if (fuse_session_mount(session, folder.c_str()) != 0) {
    fuse_session_destroy(session);
    return "cannot mount a FUSE file system on " + folder.string() + " (it needs root and /dev/fuse)";
  }
  server_->stop = eventfd(0, EFD_CLOEXEC);
  if (server_->stop < 0) {
    fuse_session_unmount(session);
    fuse_session_destroy(session);
    return "no eventfd to stop the FUSE loop with";
  }
  // From here the destructor owns the cleanup; the failures above undo their own steps and leave
  // this null.
  server_->session = session;
  server_->loop = std::thread([session, stop = server_->stop] { serve(session, stop); });
  return std::nullopt;
}

const fs::path& FailingDisk::path() const { return server_->folder; }

int FailingDisk::folder_syncs() const { return server_->folder_syncs; }

}  // namespace pq::test
