// What an unfinished write leaves, removed when a signal ends the process: its named temporary
// file and the folders it made for its target, so an interrupted export leaves nothing behind.
// (A signal that another thread takes between the making of a temporary name and its
// registration, two system calls, can still leave that name.)
// Every signal whose default action ends the process counts (SIGINT, SIGTERM, SIGHUP, SIGQUIT,
// SIGUSR1, SIGPIPE, SIGALRM, SIGXCPU, the real-time ones, ...; SIGKILL cannot be caught); the
// process then ends as that signal would have ended it.
#pragma once

#include <signal.h>

#include <string>

#include "platform/string.h"

namespace s3d {

// Registers the folders made for a write's target (outermost first, each a path that begins
// the next), removed innermost first while empty, and the folder open as folder (a descriptor
// that stays open until ForgetOnInterrupt) that its temporary file is in. Returns a ticket, or
// -1 when it cannot be registered (every slot taken, or a path too long), in which case they
// stay on an interrupt. The handlers act only where the signal would end the process: a
// program that handles the signal itself (SDL turns SIGINT and SIGTERM into a quit event)
// keeps its handler, and the write goes on to its end. A SIGXFSZ that the kernel sends for the
// file-size limit ends nothing: the write it stopped fails with EFBIG, to be told as such.
int RemoveOnInterrupt(int folder, const Array<std::string>& createdFolders);
// The temporary file's name within the folder, from now on (empty: none), and the descriptor it
// is open on, closed first (a FUSE file system keeps a removed file that is still open, under a
// hidden name that would keep its folder); replaces the one given before at once, with no
// moment in between when neither counts.
void RemoveFileOnInterrupt(int ticket, const std::string& name, int fd);
// The write is done or undone: leave its leftovers alone.
void ForgetOnInterrupt(int ticket);

// Holds back, while it lives, the signals that come from outside (not those of a fault): between
// two steps that must not be parted, such as linking the finished file under a temporary name
// and renaming it over the target.
class InterruptsHeld {
 public:
  InterruptsHeld();
  ~InterruptsHeld();
  InterruptsHeld(const InterruptsHeld&) = delete;
  InterruptsHeld& operator=(const InterruptsHeld&) = delete;

 private:
  sigset_t previous_{};
};

}  // namespace s3d
