#pragma once

namespace nimbrel {

// Xlib's default error handler ends the process. A window can vanish between finding it and
// using it, so the program's X11 connections ignore errors instead and check the results of
// what they asked for. Installed once for the process; further calls do nothing.
void installX11ErrorHandler();

}  // namespace nimbrel
