/*
 * Opens three system libraries at run time and fills one table of pointers from them, all or
 * nothing. The first call of xcb_present_calls runs load, which fetches each entry through
 * look_up; later calls return the same answer, be it the table or null. The libraries are not
 * closed again, so the pointers stay valid for the life of the process.
 */
#include "monitor/window/xcb_present_calls.h"

#include <dlfcn.h>

namespace pq {
namespace {

// Call is deduced from the table's field, so the symbol gets the type declared there, be it a
// function or, for present_id, a data object.
template <class Call>
bool look_up(void* library, const char* name, Call& call) {
  call = reinterpret_cast<Call>(dlsym(library, name));
  return call != nullptr;
}

bool load(XcbPresentCalls& calls) {
  // SDL has loaded libX11 already; these three come with every desktop's Mesa.
  void* xlib_xcb = dlopen("libX11-xcb.so.1", RTLD_NOW | RTLD_LOCAL);
  void* xcb = dlopen("libxcb.so.1", RTLD_NOW | RTLD_LOCAL);
  void* present = dlopen("libxcb-present.so.0", RTLD_NOW | RTLD_LOCAL);
  // Tested before the lookups, because dlsym on Linux takes a null handle as RTLD_DEFAULT and
  // would search the libraries already loaded instead of failing.
  if (xlib_xcb == nullptr || xcb == nullptr || present == nullptr) return false;
  // Stops at the first missing name and leaves the later fields null, so a partly filled table
  // must not be handed out.
  return look_up(xlib_xcb, "XGetXCBConnection", calls.get_xcb_connection) &&
         look_up(xcb, "xcb_connection_has_error", calls.connection_has_error) &&
         look_up(xcb, "xcb_get_setup", calls.get_setup) &&
         look_up(xcb, "xcb_setup_pixmap_formats", calls.setup_pixmap_formats) &&
         look_up(xcb, "xcb_setup_pixmap_formats_length", calls.setup_pixmap_formats_length) &&
         look_up(xcb, "xcb_get_maximum_request_length", calls.get_maximum_request_length) &&
         look_up(xcb, "xcb_get_file_descriptor", calls.get_file_descriptor) &&
         look_up(xcb, "xcb_generate_id", calls.generate_id) &&
         look_up(xcb, "xcb_flush", calls.flush) &&
         look_up(xcb, "xcb_request_check", calls.request_check) &&
         look_up(xcb, "xcb_get_extension_data", calls.get_extension_data) &&
         look_up(xcb, "xcb_get_geometry", calls.get_geometry) &&
         look_up(xcb, "xcb_get_geometry_reply", calls.get_geometry_reply) &&
         look_up(xcb, "xcb_create_pixmap_checked", calls.create_pixmap_checked) &&
         look_up(xcb, "xcb_free_pixmap", calls.free_pixmap) &&
         look_up(xcb, "xcb_create_gc_checked", calls.create_gc_checked) &&
         look_up(xcb, "xcb_free_gc", calls.free_gc) &&
         look_up(xcb, "xcb_put_image", calls.put_image) &&
         look_up(xcb, "xcb_register_for_special_xge", calls.register_for_special_xge) &&
         look_up(xcb, "xcb_unregister_for_special_event", calls.unregister_for_special_event) &&
         look_up(xcb, "xcb_poll_for_special_event", calls.poll_for_special_event) &&
         look_up(present, "xcb_present_id", calls.present_id) &&
         look_up(present, "xcb_present_query_version", calls.present_query_version) &&
         look_up(present, "xcb_present_query_version_reply", calls.present_query_version_reply) &&
         look_up(present, "xcb_present_select_input", calls.present_select_input) &&
         look_up(present, "xcb_present_notify_msc", calls.present_notify_msc) &&
         look_up(present, "xcb_present_pixmap", calls.present_pixmap) &&
         look_up(present, "xcb_present_pixmap_checked", calls.present_pixmap_checked);
}

}  // namespace

const XcbPresentCalls* xcb_present_calls() {
  // A local static, so C++ runs the lambda once even if several threads arrive together.
  static const XcbPresentCalls* const calls = [] () -> const XcbPresentCalls* {
    static XcbPresentCalls loaded{};
    return load(loaded) ? &loaded : nullptr;
  }();
  return calls;
}

}  // namespace pq
