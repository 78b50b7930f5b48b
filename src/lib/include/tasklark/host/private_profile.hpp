#pragma once
// The program's data folder holds the to-dos, the web engine's storage and the session: nobody but
// its owner may read any of it, whatever umask the program was started with.

namespace tasklark::host {

// Run first in main, before any thread or web engine process starts: every file and folder the
// program and its web engine make from then on is owner-only (the user's own umask still applies to
// the files the user saves, see shell::remember_user_umask), and what an earlier start left
// readable to others in the data folder is made owner-only.
void keep_profile_private();

}  // namespace tasklark::host
