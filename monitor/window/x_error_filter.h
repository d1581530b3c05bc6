#pragma once
// X errors that are no fault of the window's: SDL wakes its event wait by sending an event to the
// window from a second connection to the X server, and the server may take that send after the
// window's own connection destroyed the window. Xlib's default answer to the BadWindow that
// follows is to end the process (status 1) as it closes, so a window closed at the wrong moment
// made the launcher fail.

namespace pq {

// Puts a filter before Xlib's error handler that passes over BadWindow errors of sent events,
// whose target is gone and for which there is nothing to do, and hands every other error on.
// Called before SDL starts its video, so that SDL's own handler, and the one SDL puts back when
// it closes its connections, hand errors on to the filter. Does nothing without Xlib.
void filter_x_errors_of_gone_windows();

}  // namespace pq
