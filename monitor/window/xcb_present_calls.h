#pragma once
// The X calls the blink handed to the server needs: xcb's pixmaps and images and the Present
// extension, on the connection SDL's Xlib holds. They are looked up in the system's libraries
// when a cursor first blinks, not linked: a launcher whose window never blinks a cursor, or that
// shows no window, never loads them, and a system without them keeps the window's own blink.

#include <X11/Xlib-xcb.h>
#include <xcb/present.h>
#include <xcb/xcb.h>

namespace pq {

struct XcbPresentCalls {
  decltype(&XGetXCBConnection) get_xcb_connection;
  decltype(&xcb_connection_has_error) connection_has_error;
  decltype(&xcb_get_setup) get_setup;
  decltype(&xcb_setup_pixmap_formats) setup_pixmap_formats;
  decltype(&xcb_setup_pixmap_formats_length) setup_pixmap_formats_length;
  decltype(&xcb_get_maximum_request_length) get_maximum_request_length;
  decltype(&xcb_get_file_descriptor) get_file_descriptor;
  decltype(&xcb_generate_id) generate_id;
  decltype(&xcb_flush) flush;
  decltype(&xcb_request_check) request_check;
  decltype(&xcb_get_extension_data) get_extension_data;
  decltype(&xcb_get_geometry) get_geometry;
  decltype(&xcb_get_geometry_reply) get_geometry_reply;
  decltype(&xcb_create_pixmap_checked) create_pixmap_checked;
  decltype(&xcb_free_pixmap) free_pixmap;
  decltype(&xcb_create_gc_checked) create_gc_checked;
  decltype(&xcb_free_gc) free_gc;
  decltype(&xcb_put_image) put_image;
  decltype(&xcb_register_for_special_xge) register_for_special_xge;
  decltype(&xcb_unregister_for_special_event) unregister_for_special_event;
  decltype(&xcb_poll_for_special_event) poll_for_special_event;
  xcb_extension_t* present_id;
  decltype(&xcb_present_query_version) present_query_version;
  decltype(&xcb_present_query_version_reply) present_query_version_reply;
  decltype(&xcb_present_select_input) present_select_input;
  decltype(&xcb_present_notify_msc) present_notify_msc;
  decltype(&xcb_present_pixmap) present_pixmap;
  decltype(&xcb_present_pixmap_checked) present_pixmap_checked;
};

// The calls, looked up once; null where a library or a call is missing.
const XcbPresentCalls* xcb_present_calls();

}  // namespace pq
