// Files removed when SIGINT, SIGTERM or SIGHUP ends the process: the named temporary files of
// unfinished writes, so an interrupted export leaves nothing beside its target.
#pragma once

#include <string>

namespace s3d {

// Registers the file; returns a ticket for ForgetOnInterrupt, or -1 when it cannot be
// registered (every slot taken, or the name too long), in which case it stays on an interrupt.
// The handlers act only where the signal would end the process: a program that handles the
// signal itself (SDL turns SIGINT and SIGTERM into a quit event) keeps its handler, and the
// write goes on to its end.
int RemoveOnInterrupt(const std::string& path);
// The file was renamed or removed: leave it alone from now on.
void ForgetOnInterrupt(int ticket);

}  // namespace s3d
